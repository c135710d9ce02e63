%posts/^post^.var
