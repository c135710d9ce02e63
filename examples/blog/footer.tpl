  </main>
  <footer>
    <p>^author^ · <a href="feed.xml">Feed</a></p>
  </footer>
</body>
</html>
