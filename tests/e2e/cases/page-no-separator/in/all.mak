%v.var
~^n^.html
