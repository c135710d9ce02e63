#leaf.mak
