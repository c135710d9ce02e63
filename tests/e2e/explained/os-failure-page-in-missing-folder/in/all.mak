~page.tpl>out/index.html
