%v.var
~t1.tpl>one.html
~t2.tpl>two.html
