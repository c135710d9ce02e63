~page.tpl>
~page.tpl>copy.html
~page.tpl>
