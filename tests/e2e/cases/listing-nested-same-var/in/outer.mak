~t.tpl>o^e^.html
@e=inner.txt#inner.mak
~t.tpl>after^e^.html
