<main>
~part~
</main>
