; Run once per tag of a post, with "tag" set to the tag's slug.
%tags/^tag^.var
%taglink.var
