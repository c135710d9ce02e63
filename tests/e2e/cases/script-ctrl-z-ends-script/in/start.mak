; a
#never.mak
x
