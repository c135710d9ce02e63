#start.mak
#inside.mak
#empty.mak
