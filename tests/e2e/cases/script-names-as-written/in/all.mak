%v.var
#^dir^/^Name^.mak
# b.mak
#été ^dir^.mak
