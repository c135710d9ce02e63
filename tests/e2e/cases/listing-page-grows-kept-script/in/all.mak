@e=list.txt#s.mak
