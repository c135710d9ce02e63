%v.var
#^b^.mak
