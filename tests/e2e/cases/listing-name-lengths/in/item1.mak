~t.tpl>a.html
