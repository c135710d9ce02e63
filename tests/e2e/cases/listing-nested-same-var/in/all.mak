@e=outer.txt#outer.mak
