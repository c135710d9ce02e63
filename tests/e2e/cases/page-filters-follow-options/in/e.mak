~f.tpl>both.html
