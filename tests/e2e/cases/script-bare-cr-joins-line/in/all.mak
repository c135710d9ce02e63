;x
#a.mak
