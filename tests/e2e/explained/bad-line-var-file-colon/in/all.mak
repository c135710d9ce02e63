%posts/bees.var
