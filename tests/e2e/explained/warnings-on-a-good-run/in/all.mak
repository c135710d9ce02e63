%site.var
@post=posts.lst#post.mak
~page.tpl>index.html
~wide.tpl>wide.html
