~f.tpl>c0.html
