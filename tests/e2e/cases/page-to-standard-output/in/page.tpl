<P>Hi</P>
