; Run once per page of a term, with "each_page" set to its variable file.
%^each_page^
%indexstart.var
@each_post=^page_list^#gather.mak
%site.var
%^taxonomy_folder^/^each_term^.var
%^each_page^
%termpageend.var
~term.tpl>out/^page_path^
