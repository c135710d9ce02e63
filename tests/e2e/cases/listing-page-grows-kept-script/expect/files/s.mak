;abcdefghi
%w.var
