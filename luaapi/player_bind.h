#pragma once
// The C++ side of the player bindings (luaapi/pkg/player.pkg).
#include "player/player.h"
#include "player/player_set.h"

namespace zk_luaapi {

// The 64-bit experience as a Lua number (exact up to 2^53).
inline double PlayerGetExp(SPlayer* self) { return self != nullptr ? static_cast<double>(self->GetExp()) : 0.0; }

} // namespace zk_luaapi
