; Run once per line of posts.lst: out/SLUG.html from the post's values.
; The defaults come first, so a post never shows a value of the post
; before it, even for a key that no post has. tags/of/SLUG.lst lists the
; post's tags, one slug a line; taglink.mak adds a link for each.
%defaults.var
%^post^
@tag=tags/of/^slug^.lst#taglink.mak
~post.tpl>out/^slug^.html
