~header~
    <article>
      <h1>^title^</h1>
^body^    </article>
~footer~
