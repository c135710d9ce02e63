<link rel="stylesheet" href="^root^style.css">
<a href="^root^index.html">Home</a>
