  </main>
  <footer>
    <p>^site_author^ · <a href="^root^^tags_link^">Tags</a> · <a href="^root^search.html">Search</a> · <a href="^root^about.html">About</a> · <a href="^root^feed.xml">Feed</a></p>
  </footer>
</body>
</html>
