~f.tpl>lower.html
