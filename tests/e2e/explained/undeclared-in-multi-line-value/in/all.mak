%site.var
@post=posts.lst#post.mak
