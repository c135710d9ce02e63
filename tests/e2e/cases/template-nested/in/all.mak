%v.var
~page.tpl>out.html
