;
#gone.mak
