; Run once per line of posts.lst: out/SLUG.html from the post's values.
; The defaults come first, so a post never shows a value of the post
; before it, even for a key that no post has.
%defaults.var
%^post^
~post.tpl>out/^slug^.html
