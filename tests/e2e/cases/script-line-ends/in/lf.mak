; a

#leaf.mak
