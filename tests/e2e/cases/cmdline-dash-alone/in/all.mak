never run
