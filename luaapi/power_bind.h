#pragma once
// The power module as the scripts see it: the calls whose binding adds
// something to the module's own method. Each takes the module first, never
// null (the binding checks self first), and carries the Lua name; the
// package sees them through a using-directive.
#include <cstdint>

class SPowerMgr;

namespace zk_luapower {

// The experience cap of the level, kept within the 32-bit range the
// scripts receive (the module computes it in 64 bits).
int32_t GetMaxExpByLv(SPowerMgr* mgr, int32_t templateId, int32_t level);

}  // namespace zk_luapower
