%v.var
@~V~=~^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^L~R~~^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^#~^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^^e^S~
