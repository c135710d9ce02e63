<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>^head_title^</title>
  <link rel="stylesheet" href="^root^style.css">
  <link rel="alternate" type="application/atom+xml" title="^site_name^" href="^root^feed.xml">
</head>
<body>
  <header>
    <p class="site-name"><a href="^root^index.html">^site_name^</a></p>
    <p class="tagline">^site_tagline^</p>
  </header>
  <main>
