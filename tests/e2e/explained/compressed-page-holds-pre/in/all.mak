%site.var
~code.tpl>first.html
~code.tpl>second.html
