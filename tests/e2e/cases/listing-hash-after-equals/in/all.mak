@e=#item.mak
