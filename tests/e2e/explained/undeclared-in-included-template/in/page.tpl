<body>
~menu~
</body>
