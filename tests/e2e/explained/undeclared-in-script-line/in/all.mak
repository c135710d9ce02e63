%site.var
~page.tpl>^outdir^/index.html
