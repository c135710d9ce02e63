@e=list.txt#all.mak
