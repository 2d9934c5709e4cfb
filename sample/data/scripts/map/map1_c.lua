-- The sample's map scripts: what the map set tells the scripts on a switch
-- and with the server's markers, written to the script log.
local log, list = SampleMap.Log, SampleMap.List

function OnMapEvent.OnMapReload(resName, spawns, traps, previousType)
  local name, id = "(no map)", 0
  if CurMap ~= nil then
    name, id = CurMap:GetName(), CurMap:GetTemplateID()
  end
  log("OnMapReload", string.format("%q", resName), "spawns", list(spawns), "traps", list(traps),
      "previous type", previousType, "- CurMap", id, name)
end

function OnMapEvent.RmvTabImage(marker) log("RmvTabImage", marker) end
function OnMapEvent.UpdateTabImage(marker, x, y, text)
  log("UpdateTabImage", marker, "at", x, y, string.format("%q", text))
end
function OnMapEvent.StopTimer(value) log("StopTimer", value) end
function OnMapEvent.CloseVs() log("CloseVs") end
function OnTaskEvent.OnSwitchShortcut(flag) log("OnSwitchShortcut", flag) end
function OnInstanceEvent.CancelRwd() log("CancelRwd") end

log("map1_c.lua loaded: map 1 is", MapSet:GetMapName(1))
