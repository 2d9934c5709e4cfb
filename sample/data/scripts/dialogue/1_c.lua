-- Dialogue script 1: the valley keeper's greeting.
DiagEnv.scripts[1] = { npc = "keeper", text = "Welcome to the valley." }
