a  b 
   c
