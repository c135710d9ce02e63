<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>^title^ — ^site_name^</title>
  <link rel="canonical" href="^site_url^^target_link^">
  <meta http-equiv="refresh" content="0; url=^target^">
  <meta name="robots" content="noindex">
</head>
<body>
  <p>This page has moved: <a href="^target^">^title^</a>.</p>
</body>
</html>
