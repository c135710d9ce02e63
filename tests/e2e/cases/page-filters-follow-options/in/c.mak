~f.tpl>c2.html
