~page.tpl>index.html
