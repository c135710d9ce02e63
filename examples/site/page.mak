; Run once for every line of pages.lst: out/NAME.html from pages/NAME.var.
%pages/^page^.var
~page.tpl>out/^page^.html
