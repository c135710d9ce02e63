%posts/^post^.var
~post.tpl>^post^.html
