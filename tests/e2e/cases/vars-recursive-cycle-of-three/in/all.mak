%v.var
#^one^
