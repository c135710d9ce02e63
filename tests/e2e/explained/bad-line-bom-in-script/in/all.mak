; the site
~index.tpl>index.html
