  </main>
  <footer>
    <p>&copy; ^year^ ^name^</p>
  </footer>
</body>
</html>
