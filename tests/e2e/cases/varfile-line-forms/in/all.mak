%forms.var
~show.tpl>show.html
%again.var
~again.tpl>again.html
