-- Calls from the game server: S2CGate.<name>(...) for every server call.
S2CGate = S2CGate or {}
