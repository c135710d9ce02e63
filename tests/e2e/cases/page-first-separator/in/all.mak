%v.var
~^tpl^>a>b.html
