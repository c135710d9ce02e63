; Run once per term of a post, with "each_term" set to the term's slug.
%^taxonomy_folder^/^each_term^.var
%termlink.var
