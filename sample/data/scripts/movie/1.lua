-- The opening movie of the sample: a camera glides along the valley while
-- the player's own character stands in view, one second long.
MovieEnv = MovieEnv or {}

function MovieEnv:Load1()
  MovieMgr:CreateScene(1)
  MovieMgr:ChgTotalFrames(20)
  MovieMgr:CreateCameraRole("cam")
  MovieMgr:CreateRefNpcRole("hero", 0)
  MovieMgr:ChgRoleKeyFrame("cam", 0, 1, 8000, 7600, 600, 0, 0, 0, "", 1, "", "")
  MovieMgr:ChgRoleKeyFrame("cam", 19, 1, 8400, 7600, 600, 0, 0, 0, "", 0, "", "")
  MovieMgr:ChgRoleKeyFrame("hero", 0, 1, 8000, 8000, 0, 0, 0, 0, "", 0, "", "")
end
