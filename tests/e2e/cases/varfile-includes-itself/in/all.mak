%self.var
