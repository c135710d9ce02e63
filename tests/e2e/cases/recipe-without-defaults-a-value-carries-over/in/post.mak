%posts/^post^.var
~post.tpl>out/^post^.html
