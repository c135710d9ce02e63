<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom">
  <title>^site_name^</title>
  <subtitle>^site_tagline^</subtitle>
  <link href="^site_url^feed.xml" rel="self"/>
  <link href="^site_url^"/>
  <id>^site_url^</id>
  <updated>^feed.updated^</updated>
  <author><name>^site_author^</name></author>
^feed.entries^</feed>
