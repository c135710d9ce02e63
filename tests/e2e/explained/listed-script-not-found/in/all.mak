%v.var
@post=posts.lst#^kind^.mak
