; Run once per page of the index, with "each_page" set to the page's
; variable file: page_list lists its posts, page_path is where it goes, and
; prev_link, next_link, first_link and last_link lead to the other pages.
%^each_page^
%indexstart.var
@each_post=^page_list^#gather.mak
; The posts' values are gone again: the site's, then the page's.
%site.var
%^each_page^
%indexend.var
~index.tpl>out/^page_path^
