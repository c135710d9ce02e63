~header~
    <h1>Search</h1>
    <p><input id="search-box" type="search" placeholder="A word or two" aria-label="Search the posts" autofocus></p>
    <p id="search-count" class="meta"></p>
    <ul id="search-results" class="posts"></ul>
    <script type="application/json" id="search-data">~search_data~</script>
    <script>
      // Every word typed must be in the post's title, tags, summary or text.
      (function () {
        var root = '^root^';
        var posts = JSON.parse(document.getElementById('search-data').textContent);
        var box = document.getElementById('search-box');
        var list = document.getElementById('search-results');
        var count = document.getElementById('search-count');
        function show() {
          var words = box.value.toLowerCase().split(/\s+/).filter(Boolean);
          list.textContent = '';
          count.textContent = '';
          if (words.length === 0) return;
          var found = posts.filter(function (post) {
            var text = [post.title, post.tags.join(' '), post.summary, post.text].join(' ').toLowerCase();
            return words.every(function (word) { return text.indexOf(word) >= 0; });
          });
          found.forEach(function (post) {
            var item = document.createElement('li');
            var link = document.createElement('a');
            link.href = root + post.link;
            link.textContent = post.title;
            var summary = document.createElement('p');
            summary.textContent = post.summary;
            item.appendChild(link);
            item.appendChild(summary);
            list.appendChild(item);
          });
          count.textContent = found.length === 1 ? '1 post' : found.length + ' posts';
        }
        box.addEventListener('input', show);
        show();
      })();
    </script>
~footer~
