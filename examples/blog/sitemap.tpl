<?xml version="1.0" encoding="utf-8"?>
<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">
  <url><loc>^site_url^</loc></url>
  <url><loc>^site_url^about.html</loc></url>
  <url><loc>^site_url^^tags_link^</loc></url>
  <url><loc>^site_url^search.html</loc></url>
^sitemap.urls^</urlset>
