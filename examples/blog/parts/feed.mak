; The feed of the whole blog.
%
%site.var
%tags.taxonomy.var
%start.var
@each_post=posts.lst#feedentry.mak
%site.var
~feed.tpl>out/feed.xml
