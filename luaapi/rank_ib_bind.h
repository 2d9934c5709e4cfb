#pragma once
// Rankings as the scripts see them: the calls whose binding takes an
// argument the module's own operation has no use for. Each takes the
// object first, never null (the binding checks self first), and carries the
// Lua name; the package sees them through a using-directive.
#include <cstdint>

class SClientRankingMgr;

namespace zk_luarank {

// The number is checked by the binding and not used.
void OnNotifyFirstKill(SClientRankingMgr* mgr, int32_t ignored);
void OnNotifyInstTime(SClientRankingMgr* mgr, int32_t ignored);

}  // namespace zk_luarank
