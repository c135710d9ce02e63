~t.tpl>^e^.html
