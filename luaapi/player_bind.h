#pragma once
// The C++ side of the player bindings (luaapi/pkg/player.pkg).
#include "player/player.h"
#include "player/player_set.h"

// Wrappers carry the Lua names: tolua++ names the C++ function in its
// argument errors, and the scripts must read the name they called.
namespace zk_luaplayer {

// The 64-bit experience as a Lua number (exact up to 2^53).
inline double GetExp(SPlayer* self) { return self != nullptr ? static_cast<double>(self->GetExp()) : 0.0; }

} // namespace zk_luaplayer
