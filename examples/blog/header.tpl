<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>^title^ — ^name^</title>
  <link rel="stylesheet" href="style.css">
  <link rel="alternate" type="application/atom+xml" title="^name^" href="feed.xml">
</head>
<body>
  <header>
    <p class="site-name"><a href="index.html">^name^</a></p>
    <p class="tagline">^tagline^</p>
  </header>
  <main>
