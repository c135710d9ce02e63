
; b
#leaf.mak
