~page.tpl>out.html
