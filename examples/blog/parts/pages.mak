; The pages made once: each taxonomy's index, the redirects, the about page,
; the search page, the sitemap and the style sheet.
%
%site.var
; The tags' index: tags.html, or tags/ with addresses that end in "/".
%tags.taxonomy.var
%start.var
; The sitemap's address of every post; then every taxonomy's index, which
; adds its terms' addresses.
@each_post=posts.lst#sitemappost.mak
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
