# store request operation tests
