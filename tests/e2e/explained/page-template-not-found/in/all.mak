%v.var
~^tpl^>index.html
