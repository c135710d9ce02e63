; Run once per term of a share, with "each_term" set to its slug: its pages
; (term_pages lists them) and its feed.
%^taxonomy_folder^/^each_term^.var
@each_page=^term_pages^#termpage.mak
%termfeedstart.var
@each_post=^taxonomy_folder^/^each_term^.lst#feedentry.mak
%site.var
%^taxonomy_folder^/^each_term^.var
~termfeed.tpl>out/^term_feed_path^
