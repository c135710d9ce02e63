~header~
    <article>
      <h1>^title^</h1>
      <p class="meta"><time datetime="^date_iso^">^date_display^</time> · ^reading_minutes^ min read ·^taglinks^</p>
      <nav class="toc">
^toc^      </nav>
^body^    </article>
    <nav class="neighbours">
      ^prev_link^
      ^next_link^
    </nav>
~footer~
