<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>^title^ — ^name^</title>
  <link rel="stylesheet" href="^stylesheet^">
</head>
<body>
  <header>
    <p class="site-name">^name^</p>
    <p class="tagline">^tagline^</p>
    <nav>
      <ul>
^menu^      </ul>
    </nav>
  </header>
  <main>
