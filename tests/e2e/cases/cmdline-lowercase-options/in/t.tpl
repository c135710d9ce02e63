<B CLASS=X>Hi</B><BR/>
