~header~
    <h1>All posts</h1>
^notice^    <ul class="posts">
^items^    </ul>
~pager~
~footer~
