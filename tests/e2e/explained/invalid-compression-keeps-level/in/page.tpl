<p>a  b</p>
