~ok.tpl>ok.html
~bad.tpl>bad.html
~ok.tpl>never.html
