<p>x</p>
