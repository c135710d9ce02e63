; Run once per post of a feed: adds its entry. The list is newest first, so
; the first post gives the feed its date: feedfirst.var sets it and then
; points "feed.once" at nothing.var for the others.
%defaults.var
%^each_post^
%site.var
%^feed.once^
%feedentry.var
