%v.var
%^e^
