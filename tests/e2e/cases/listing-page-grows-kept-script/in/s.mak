~t.tpl>^e^
