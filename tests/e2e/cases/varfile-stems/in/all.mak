%site.var
%dir\site.en.var
%web/site.var
%nodot
%lib:page.var
~t.tpl>stems.html
