%v.var
