; Run once per line of tags.lst, with "tag" set to the tag's slug: its
; variable file gives term, term_slug and term_count, and tags/SLUG.lst
; lists its posts in the order of posts.lst.
%tags/^tag^.var
%tagstart.var
@post=tags/^tag^.lst#tagpost.mak
%tagend.var
~tag.tpl>out/tag-^term_slug^.html
