; first
#
#never.mak
