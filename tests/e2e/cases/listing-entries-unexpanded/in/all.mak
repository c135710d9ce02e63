%old.var
@e=list.txt#item.mak
