@e=empty.txt#item.mak
@e=ctrlz.txt#item.mak
~t.tpl>out.html
