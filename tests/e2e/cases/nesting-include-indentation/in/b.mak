#c.mak
