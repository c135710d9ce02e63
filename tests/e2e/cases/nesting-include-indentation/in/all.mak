#a.mak
#d.mak
