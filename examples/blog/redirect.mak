; Run once per old address, with "each_redirect" set to its variable file:
; path is the old address, target the way to the post from there.
%^each_redirect^
%site.var
~redirect.tpl>out/^path^
