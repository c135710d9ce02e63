~page.tpl>out
