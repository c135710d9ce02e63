%site.var
~t.tpl>out.html
