%outer.var
