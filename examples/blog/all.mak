; The blog. Run "prsloom-md @prsloom-md.args", then "prsloom" in this folder:
; the first turns posts/*.md into posts/*.var and writes posts.lst, newest
; first, the pages of the index in posts.pages.lst, the taxonomies (tags) in
; taxonomies.lst, the redirects of old addresses in redirects.lst and the
; search index; the second makes the pages in out/.
%site.var
; The tags' index: tags.html, or tags/ with addresses that end in "/".
%tags.taxonomy.var
%start.var
; The index, ten posts a page: index.mak makes each page.
@each_page=posts.pages.lst#index.mak
; The feed of the whole blog.
@each_post=posts.lst#feedentry.mak
%site.var
~feed.tpl>out/feed.xml
; One page per post, with links to its terms.
@each_post=posts.lst#post.mak
; Every taxonomy: its index, and per term its pages and its feed.
@each_taxonomy=taxonomies.lst#taxonomy.mak
; A redirect page at each old address of a post (aliases: or redirect_from:).
@each_redirect=redirects.lst#redirect.mak
; The about page is Markdown too, kept out of the lists by "list: false".
%defaults.var
%pages/about.var
%site.var
%pagestart.var
~page.tpl>out/^path^
%site.var
%toplevel.var
~search.tpl>out/search.html
~sitemap.tpl>out/sitemap.xml
~style.tpl>out/style.css
