~t.tpl>i^e^.html
