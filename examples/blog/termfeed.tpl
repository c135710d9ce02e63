<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom">
  <title>^site_name^: ^term^</title>
  <link href="^site_url^^term_feed_link^" rel="self"/>
  <link href="^site_url^^term_link^"/>
  <id>^site_url^^term_feed_link^</id>
  <updated>^feed.updated^</updated>
  <author><name>^site_author^</name></author>
^feed.entries^</feed>
