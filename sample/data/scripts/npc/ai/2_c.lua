-- Client-side AI kind 2 of the sample: the valley's merchant. It says in the
-- script log when it comes to life (its template is applied, it enters the
-- view).
NpcAi[2] = NpcAi[2] or {}
local merchant = NpcAi[2]

function merchant:OnRevive(npc)
  print("[sample npc ai] merchant revived, kind 2, " .. (npc ~= nil and "with" or "without") .. " its object")
end
