#lf.mak
#crlf.mak
#cr.mak
; notex

#last.mak