#pragma once
// The C++ side of the login bindings (luaapi/pkg/login.pkg): the wrappers
// carry the Lua names, because tolua++ names the C++ function in its
// argument errors and the scripts must read the name they called.
#include <cstdint>

#include "login/login_mgr.h"

namespace zk_lualogin {

inline void SelectRole(SClientLoginMgr* self, const char* name, int32_t unused)
{
    SLuaSelectRole(self, name, unused);
}
inline void ShowNewRole(SClientLoginMgr* self, int32_t slot, int32_t unused)
{
    SLuaShowNewRole(self, slot, unused);
}
inline void MouseDBClick(SClientLoginMgr* self, int32_t x, int32_t y, int32_t unused)
{
    SLuaMouseDBClick(self, x, y, unused);
}

} // namespace zk_lualogin
