~header~
    <h1>^taxonomy_title^</h1>
    <ul class="tags">
^termitems^    </ul>
~footer~
