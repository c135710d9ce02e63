; The blog. Run "prsloom-md @prsloom-md.args", then "prsloom" in this folder:
; the first turns posts/*.md into posts/*.var and writes posts.lst, newest
; first; the second makes the pages in out/.
%site.var
; First pass over the posts: each adds its item to the index and its entry
; to the feed.
@post=posts.lst#gather.mak
~index.tpl>out/index.html
~feed.tpl>out/feed.xml
; Second pass: one page per post.
@post=posts.lst#post.mak
~style.tpl>out/style.css
