body {
  max-width: 40em;
  margin: 0 auto;
  padding: 1em;
  font-family: Georgia, serif;
  line-height: 1.5;
}
header {
  border-bottom: 2px solid ^accent^;
}
.site-name {
  font-size: 1.6em;
  margin: 0;
}
.tagline {
  margin: 0;
  font-style: italic;
}
nav ul {
  padding: 0;
  list-style: none;
}
nav li {
  display: inline;
  margin-right: 1em;
}
a {
  color: ^accent^;
}
footer {
  margin-top: 2em;
  font-size: 0.9em;
}
