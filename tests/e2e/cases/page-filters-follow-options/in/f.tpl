   lead
one  
    two
   
	x	 	
A   B
<DIV CLASS="X">text TEXT</DIV> <H1>h</H1> <TD2X> <1B> <!DOCTYPE HTML> <?XML?> <<B> <A HREF="<B>"> <!-- <I> --> <ÄB> <A/B>
last   