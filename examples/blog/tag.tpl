~header~
    <h1>^title^</h1>
    <p class="meta">^term_count^ posts · <a href="tags.html">All tags</a></p>
    <ul class="posts">
^tagposts^    </ul>
~footer~
