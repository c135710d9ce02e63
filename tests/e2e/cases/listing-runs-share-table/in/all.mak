%init.var
@e=list.txt#item.mak
~t.tpl>after.html
