%defaults.var ; reset values
