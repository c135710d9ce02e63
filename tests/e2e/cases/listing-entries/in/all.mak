@e=list.txt#item.mak
~t.tpl>last^e^.html
