~t.tpl>all.mak
~t.tpl>second.html
