; Run once per post of a tag: adds the post's item to the tag's list.
%defaults.var
%^post^
%tagpost.var
