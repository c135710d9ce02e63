%v.var
~t.tpl>first.html
%
~t.tpl>second.html
