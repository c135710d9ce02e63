<h1>Site</h1>
