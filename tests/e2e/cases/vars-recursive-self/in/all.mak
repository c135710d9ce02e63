%v.var
#inc.mak
