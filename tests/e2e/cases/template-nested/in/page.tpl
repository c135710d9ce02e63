<body>~menu~[~none~]</body>
