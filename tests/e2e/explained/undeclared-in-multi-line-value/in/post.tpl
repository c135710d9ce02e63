<h1>^title^</h1>
<p>^body^</p>
