%site.var 
