  </main>
  <footer>
    <p>^author^ · <a href="tags.html">Tags</a> · <a href="about.html">About</a> · <a href="feed.xml">Feed</a></p>
  </footer>
</body>
</html>
