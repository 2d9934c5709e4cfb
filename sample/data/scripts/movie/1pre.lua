-- The opening movie needs nothing loaded ahead. As the start screen's
-- background movie, its scene is loaded behind the start screen: the client
-- calls Load1PreDo while that scene loads and Load1Pre once it stands.
MovieEnv = MovieEnv or {}

function MovieEnv:Load1PreDo()
  print("[sample movie] MovieEnv:Load1PreDo: the opening scene loads behind the start screen")
end

function MovieEnv:Load1Pre()
  print("[sample movie] MovieEnv:Load1Pre: the opening scene stands behind the start screen")
end
