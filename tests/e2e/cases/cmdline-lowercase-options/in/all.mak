~t.tpl>out.html
