; Run once per post for the sitemap: its address there.
%defaults.var
%^each_post^
%site.var
%postend.var
