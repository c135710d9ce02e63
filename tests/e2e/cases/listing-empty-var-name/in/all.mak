@=names#item.mak
@names#item.mak
