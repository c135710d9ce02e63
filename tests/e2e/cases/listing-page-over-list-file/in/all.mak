@e=list.txt#item.mak
