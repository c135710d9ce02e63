body {
  max-width: 40em;
  margin: 0 auto;
  padding: 1em;
  font-family: Georgia, serif;
  line-height: 1.5;
}
header {
  border-bottom: 2px solid #b8860b;
}
.site-name {
  font-size: 1.6em;
  margin: 0;
}
.tagline, .meta {
  margin: 0;
  font-style: italic;
}
.neighbours {
  display: flex;
  justify-content: space-between;
}
a[rel="prev"]::before {
  content: "\2190  Newer: ";
}
a[rel="next"]::before {
  content: "Older: ";
}
a[rel="next"]::after {
  content: " \2192";
}
table {
  border-collapse: collapse;
}
td, th {
  border: 1px solid #ccc;
  padding: 0.2em 0.5em;
}
