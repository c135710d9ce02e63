<nav>~menu~</nav>
