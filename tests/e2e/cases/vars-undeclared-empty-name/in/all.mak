#x^^.mak
