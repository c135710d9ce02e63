%v.var
@e=^job^
