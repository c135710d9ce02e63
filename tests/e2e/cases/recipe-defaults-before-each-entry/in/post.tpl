<h1>^title^</h1><p>^subtitle^</p>
