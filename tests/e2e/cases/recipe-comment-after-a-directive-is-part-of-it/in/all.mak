%site.var ; the values
