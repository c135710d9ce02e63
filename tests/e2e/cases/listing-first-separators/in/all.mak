@e=a=b.txt#c#d.mak
