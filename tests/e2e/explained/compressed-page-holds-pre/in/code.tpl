<h1>^title^</h1>
<pre>
  indented code
</pre>
