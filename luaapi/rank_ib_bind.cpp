/*
 * Adapts two ranking notifications to scripts by dropping a script-supplied number the manager
 * never reads.
 */
#include "luaapi/rank_ib_bind.h"

#include "task/ranking.h"

namespace zk_luarank {

void OnNotifyFirstKill(SClientRankingMgr* mgr, int32_t) { mgr->OnNotifyFirstKill(); }
void OnNotifyInstTime(SClientRankingMgr* mgr, int32_t) { mgr->OnNotifyInstTime(); }

}  // namespace zk_luarank
