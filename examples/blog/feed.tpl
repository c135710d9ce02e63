<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom">
  <title>^name^</title>
  <subtitle>^tagline^</subtitle>
  <link href="^url^feed.xml" rel="self"/>
  <link href="^url^"/>
  <id>^url^</id>
  <updated>^updated^</updated>
  <author><name>^author^</name></author>
^entries^</feed>
