@e=list.txt
