#pragma once
// The team module's calls whose Lua form differs from the module's own
// method; each takes the module first (the binding checks self first) and
// carries the Lua name. The package sees them through a using-directive.
#include <cstdint>

#include "social/team_mgr.h"

namespace zk_luateam {

// The scripts pass the eleven values one by one; the module takes them as
// one array, in the same order.
inline void ReqTeamRandomInstance(SClientTeamMgr* team, int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5,
                                  int32_t v6, int32_t v7, int32_t v8, int32_t v9, int32_t v10, int32_t v11)
{
    const int32_t values[11] = {v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11};
    team->ReqTeamRandomInstance(values);
}

} // namespace zk_luateam
