; here
