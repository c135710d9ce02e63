%lang-de.var
~page.tpl>de/index.html
%lang-en.var
~page.tpl>en/index.html
