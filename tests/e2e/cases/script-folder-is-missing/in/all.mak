#sub.mak
