%new.var
~t.tpl>out.html
