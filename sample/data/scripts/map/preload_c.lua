-- Loaded by the map set when the logic starts (and by MapSet:ReloadScripts()),
-- before the scripts of the single maps (map1_c.lua, ...). It sets up the
-- event table the map scripts fill and a helper that writes a line to the
-- script log.
OnMapEvent = OnMapEvent or {}
OnTaskEvent = OnTaskEvent or {}
OnInstanceEvent = OnInstanceEvent or {}

SampleMap = SampleMap or {}

-- A list table {[1] = a, [2] = b, ...} as "{a,b,...}".
function SampleMap.List(t)
  local parts = {}
  for i = 1, #t do parts[#parts + 1] = tostring(t[i]) end
  return "{" .. table.concat(parts, ",") .. "}"
end

function SampleMap.Log(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  print("[sample map] " .. table.concat(parts, " "))
end

SampleMap.Log("preload_c.lua loaded")
