; Run once per taxonomy (each --taxonomy of prsloom-md), with "each_taxonomy"
; set to its variable file: its terms in taxonomy_terms, its index page at
; taxonomy_path. Works for any taxonomy: tags, categories, series...
%^each_taxonomy^
%taxonomystart.var
@each_term=^taxonomy_terms^#termitem.mak
%site.var
%^each_taxonomy^
%taxonomyend.var
~terms.tpl>out/^taxonomy_path^
