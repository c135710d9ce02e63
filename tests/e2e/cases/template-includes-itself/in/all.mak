%v.var
~self.tpl>out.html
