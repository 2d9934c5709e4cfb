-- Loaded by the NPC set when the logic starts (and by NpcSet:ReloadScripts()),
-- before the client-side AI scripts ai/1_c.lua to ai/4_c.lua. It sets up the
-- table the AI scripts fill, one entry per AI kind.
NpcAi = NpcAi or {}

print("npc scripts loaded")
