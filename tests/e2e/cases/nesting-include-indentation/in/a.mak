#b.mak
#d.mak
