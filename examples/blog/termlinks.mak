; Run once per taxonomy for a post: TAXONOMY/of/SLUG.lst lists its terms.
%^each_taxonomy^
@each_term=^taxonomy_folder^/of/^slug^.lst#termlink.mak
