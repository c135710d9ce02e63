~t.tpl>^e^.html
%
%next.var
