; Run once per post of a page of the index or of a term: adds its item.
%defaults.var
%^each_post^
%site.var
%gather.var
