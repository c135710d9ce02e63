
#all.mak
