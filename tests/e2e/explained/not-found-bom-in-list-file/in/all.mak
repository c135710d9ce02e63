@post=posts.lst#post.mak
