;

	x
