; Run once per term of a taxonomy's index: its item there, and its page in
; the sitemap.
%^taxonomy_folder^/^each_term^.var
%termend.var
