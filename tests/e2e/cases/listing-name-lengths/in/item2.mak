~t.tpl>b.html
