<title>^sitename^</title>
