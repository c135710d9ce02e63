~header~
    <h1>All posts</h1>
    <ul class="posts">
^items^    </ul>
~footer~
