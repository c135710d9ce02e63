; The example site. Run "prsloom /c1" in this folder; the pages go to out/.
%site.var
; First pass over the list: every entry adds its page to the menu.
@page=pages.lst#menu.mak
; Second pass: one page per entry, each showing the whole menu.
@page=pages.lst#page.mak
; The stylesheet is made from a template like any page.
~style.tpl>out/^stylesheet^
