-- The opening movie needs nothing loaded ahead.
MovieEnv = MovieEnv or {}
