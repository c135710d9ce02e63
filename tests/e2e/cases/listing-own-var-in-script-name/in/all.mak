%v.var
@e=list.txt#s^e^.mak
