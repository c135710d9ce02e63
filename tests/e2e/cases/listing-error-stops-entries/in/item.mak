%^e^.var
~t.tpl>^e^.html
