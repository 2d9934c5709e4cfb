#pragma once

struct lua_State;

// Registers the UI's own Lua modules on the client's Lua state: "GameUI"
// (label types, the label parser, the text translator) and "SUITooltip"
// (tooltip element and attribute types, the element classes and the tooltip
// generator). Answers 1.
int SRegisterGameUI(lua_State* L);
