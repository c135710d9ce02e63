%v.var
#~T~
