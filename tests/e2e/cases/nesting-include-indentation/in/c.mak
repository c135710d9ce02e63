; deepest
