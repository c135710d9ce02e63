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
.neighbours a[rel="prev"]::before {
  content: "\2190  Newer: ";
}
.neighbours a[rel="next"]::before {
  content: "Older: ";
}
.neighbours a[rel="next"]::after {
  content: " \2192";
}
.pager {
  display: flex;
  justify-content: space-between;
  margin-top: 1em;
}
/* A page without a neighbour has an empty link: it keeps its place unseen. */
.pager a[href=""] {
  visibility: hidden;
}
.math.display {
  display: block;
  text-align: center;
  margin: 1em 0;
}
table {
  border-collapse: collapse;
}
td, th {
  border: 1px solid #ccc;
  padding: 0.2em 0.5em;
}
.tag {
  font-style: normal;
}
.toc:empty {
  display: none;
}
.toc {
  border-left: 3px solid #b8860b;
  padding-left: 0.5em;
  font-size: 0.9em;
}
.anchor {
  margin-left: 0.3em;
  color: #ccc;
  text-decoration: none;
}
pre {
  background: #faf8f0;
  padding: 0.5em;
  overflow-x: auto;
}
/* Code highlighted by prsloom-md: one class per kind of token. */
pre code .hl-keyword, pre code .hl-preproc { color: #0033b3; font-weight: bold; }
pre code .hl-type, pre code .hl-classname, pre code .hl-usertype { color: #00627a; }
pre code .hl-string, pre code .hl-regexp, pre code .hl-value { color: #067d17; }
pre code .hl-specialchar { color: #0037a6; }
pre code .hl-comment { color: #8c8c8c; font-style: italic; }
pre code .hl-todo { color: #8c8c8c; font-weight: bold; }
pre code .hl-number, pre code .hl-atom { color: #1750eb; }
pre code .hl-function, pre code .hl-predef_func { color: #00627a; font-weight: bold; }
pre code .hl-variable, pre code .hl-predef_var, pre code .hl-property { color: #871094; }
pre code .hl-symbol, pre code .hl-cbracket { color: #5c3d00; }
pre code .hl-label, pre code .hl-selector { color: #9e880d; }
pre code .hl-url, pre code .hl-path { color: #0033b3; text-decoration: underline; }
pre code .hl-oldfile { color: #a31515; background: #ffebe9; }
pre code .hl-newfile { color: #116329; background: #e6ffec; }
pre code .hl-difflines { color: #6639ba; }
