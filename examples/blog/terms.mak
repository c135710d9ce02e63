; Run once per taxonomy of a share, with "each_taxonomy" set to the share's
; variable file, whose taxonomy_terms lists the share's terms: per term its
; pages and its feed.
%^each_taxonomy^
@each_term=^taxonomy_terms^#term.mak
