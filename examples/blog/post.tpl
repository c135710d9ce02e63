~header~
    <article>
      <h1>^title^</h1>
      <p class="meta"><time datetime="^date^">^date^</time> · ^tags^</p>
^body^    </article>
    <nav class="neighbours">
      ^prev_link^
      ^next_link^
    </nav>
~footer~
