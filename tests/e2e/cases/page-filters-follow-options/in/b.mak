~f.tpl>c1.html
