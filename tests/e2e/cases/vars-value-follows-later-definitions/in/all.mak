%a.var
#^page^
%b.var
#^page^
