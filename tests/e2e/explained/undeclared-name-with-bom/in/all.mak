%site.var
~header.tpl>index.html
