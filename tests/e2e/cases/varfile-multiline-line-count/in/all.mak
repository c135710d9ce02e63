%e.var
