~t.tpl>ok.html
~t.tpl>nofolder/out.html
~t.tpl>never.html
