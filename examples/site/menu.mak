; Run once for every line of pages.lst, with "page" set to that line.
%menu.var
