@e=list.txt#item.mak
~t.tpl>never.html
