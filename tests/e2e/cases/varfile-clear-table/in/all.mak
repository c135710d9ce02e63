%v.var
~t.tpl>before.html
%
%w.var
~t.tpl>after.html
~u.tpl>gone.html
