%v.var
~t.tpl>out.html
~u.tpl>lines.html
