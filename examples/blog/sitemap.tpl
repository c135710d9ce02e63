<?xml version="1.0" encoding="utf-8"?>
<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">
  <url><loc>^url^</loc></url>
  <url><loc>^url^about.html</loc></url>
  <url><loc>^url^tags.html</loc></url>
^urls^</urlset>
