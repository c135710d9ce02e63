; Run once per line of posts.lst, with "post" set to that line.
%defaults.var
%^post^
%gather.var
; The list is newest first, so the first post gives the feed its date:
; first.var sets it and then points "once" at nothing.var for the others.
%^once^
