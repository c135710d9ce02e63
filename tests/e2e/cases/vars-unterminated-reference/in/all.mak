#a.mak
#^a.mak
