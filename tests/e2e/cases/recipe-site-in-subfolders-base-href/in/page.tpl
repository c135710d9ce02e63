<head><base href="^base^"><link rel="stylesheet" href="style.css"></head>
<a href="index.html">Home</a>
