%v.var
~t.tpl>new.html
~new.html>copy.html
