; note

x
#never.mak
