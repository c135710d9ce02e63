;top
#b.mak
