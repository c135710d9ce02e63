~t.tpl>p^e^.html
