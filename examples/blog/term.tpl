~header~
    <h1>^title^</h1>
    <p class="meta">^term_count^ posts · <a href="^root^^term_feed_link^">Feed</a> · <a href="^root^^taxonomy_link^">All ^taxonomy^</a></p>
    <ul class="posts">
^list.items^    </ul>
~pager~
~footer~
