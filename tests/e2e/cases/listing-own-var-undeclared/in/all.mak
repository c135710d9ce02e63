@e=list.txt#s^e^.mak
