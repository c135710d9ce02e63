%v.var
~page.tpl>index.html
