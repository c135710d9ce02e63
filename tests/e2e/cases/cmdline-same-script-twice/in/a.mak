#b.mak
