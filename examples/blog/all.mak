; The blog. Run "prsloom-md @prsloom-md.args", then "prsloom" in this folder:
; the first turns posts/*.md into posts/*.var and writes posts.lst, newest
; first, and the tag lists in tags.lst and tags/; the second makes the pages
; in out/.
%site.var
; First pass over the posts: each adds its item to the index, its entry to
; the feed and its address to the sitemap.
@post=posts.lst#gather.mak
~index.tpl>out/index.html
~feed.tpl>out/feed.xml
; Second pass: one page per post, with links to its tags.
@post=posts.lst#post.mak
; A page per tag, and the index of the tags with their counts.
@tag=tags.lst#tag.mak
%tags.var
~tags.tpl>out/tags.html
; The about page is Markdown too, kept out of the list by "list: false".
%defaults.var
%pages/about.var
~page.tpl>out/about.html
~sitemap.tpl>out/sitemap.xml
~style.tpl>out/style.css
