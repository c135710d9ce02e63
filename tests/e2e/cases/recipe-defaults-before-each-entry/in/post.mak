; the defaults first, so no value of the previous post is left
%defaults.var
%posts/^post^.var
~post.tpl>out/^post^.html
