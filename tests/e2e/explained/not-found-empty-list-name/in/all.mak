@post=#post.mak
