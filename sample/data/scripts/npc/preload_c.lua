-- Loaded by the NPC set when the logic starts (and by NpcSet:ReloadScripts()),
-- before the client-side AI scripts ai/1_c.lua to ai/4_c.lua. It sets up the
-- table the AI scripts fill, one entry per AI kind.
NpcAi = NpcAi or {}

-- The client calls NpcAi:OnRevive(aiType, npc), NpcAi:OnTimeTrigger(aiType,
-- npc, value) and NpcAi:OnAtomOpEnd(aiType, npc, id, ok, result); each is
-- handed on to the entry of its AI kind as kind:Event(npc, ...), when that
-- entry has the event.
local function hand_on(event)
  return function(self, aiType, npc, ...)
    local kind = self[aiType]
    local handler = type(kind) == "table" and kind[event] or nil
    if handler ~= nil then
      return handler(kind, npc, ...)
    end
  end
end
for _, event in ipairs({"OnRevive", "OnTimeTrigger", "OnAtomOpEnd"}) do
  NpcAi[event] = hand_on(event)
end

print("npc scripts loaded")
