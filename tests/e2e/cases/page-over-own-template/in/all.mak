~t.tpl>t.tpl
