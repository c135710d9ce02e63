; Share 11 of 16 of the posts and of every taxonomy's terms (prsloom-md
; --parts 16): the page of each post, and per term its pages and its feed.
%
%site.var
%tags.taxonomy.var
%start.var
@each_post=posts.parts/11.lst#post.mak
@each_taxonomy=taxonomies.parts/11.lst#terms.mak
