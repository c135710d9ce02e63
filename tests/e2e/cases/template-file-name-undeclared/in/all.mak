%v.var
~t.tpl>out.html
