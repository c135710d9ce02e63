<a href="^home^">Home</a>
<a href="^root^about.html">About</a>
