%v.var
#^title^.mak
#^^.mak
#^a~b^.mak
#^ x ^.mak
