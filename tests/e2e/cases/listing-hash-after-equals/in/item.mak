; never run
