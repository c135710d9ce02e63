    <nav class="pager">
      <a rel="prev" href="^prev_link^">Newer posts</a>
      <span>Page ^page_number^ of ^page_count^</span>
      <a rel="next" href="^next_link^">Older posts</a>
    </nav>
