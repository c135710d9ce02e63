%site.var
~page.tpl>index.html
~page.tpl>posts/bees.html
