#^next^
