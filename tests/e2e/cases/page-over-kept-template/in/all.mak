%v.var
~a.tpl>one.html
~b.tpl>a.tpl
~a.tpl>two.html
~a.tpl>a.tpl
~c.tpl>three.html
