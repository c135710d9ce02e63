%top.var
~page.tpl>index.html
%sub.var
~page.tpl>posts/bees.html
