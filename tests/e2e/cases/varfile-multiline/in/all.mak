%m.var
%open.var
%last.var
~t.tpl>out.html
