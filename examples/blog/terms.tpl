~header~
    <h1>^taxonomy_title^</h1>
    <ul class="tags">
^terms.items^    </ul>
~footer~
