~header~
    <h1>All posts</h1>
^notice^    <ul class="posts">
^list.items^    </ul>
~pager~
~footer~
