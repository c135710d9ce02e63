~t.tpl>list.txt
