%site.var
~page.tpl>index.html
