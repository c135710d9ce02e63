; Run once per post: its page at the path that prsloom-md gives it, with
; links to its terms in every taxonomy.
%defaults.var
%^each_post^
%site.var
%pagestart.var
@each_taxonomy=taxonomies.lst#termlinks.mak
~post.tpl>out/^path^
