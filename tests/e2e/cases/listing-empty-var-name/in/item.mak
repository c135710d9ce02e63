~t.tpl>^^.html
