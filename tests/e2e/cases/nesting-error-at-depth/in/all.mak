#a.mak
