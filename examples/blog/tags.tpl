~header~
    <h1>Tags</h1>
    <ul class="tags">
^tagitems^    </ul>
~footer~
