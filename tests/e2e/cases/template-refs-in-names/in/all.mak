%v.var
#~sub~
