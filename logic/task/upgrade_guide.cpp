/*
 * Answers upgrade-guide and cool-down queries from two config tables. Each object reads its table
 * through Table(): the table given to SetTable once that has run, otherwise the named fixed table,
 * looked up on every call. Text and activity getters map a level to row level - 1 through
 * RowOfLevel, while the count getters let unsigned wrap push level 0 out of range. Queries that
 * need player data resolve the owner index with SOwnerPlayer each time, so Init must have set that
 * index.
 */
#include "task/upgrade_guide.h"

#include "config/activity_tables.h"
#include "config/cfg_family.h"
#include "config/cfg_list.h"
#include "config/player_feature_tables.h"
#include "config/tab_config.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/owner_ref.h"
#include "player/player.h"

namespace {

// Columns of "upgradecommend": entry n of a group at first + 2n.
enum : int32_t {
    kInstanceHardLv0 = 1,
    kInstanceDescribing0 = 2,
    kFunctionIcon0 = kUpgradeFuncIcon0,
    kFunctionDescrib0 = kUpgradeFuncIcon0 + 1,
    kActivityId0 = kUpgradeActivityId0,
};
// Bounds k in Text to entries 0 to 3; a negative k, cast to unsigned, also fails the test.
constexpr uint32_t kTextEntries = 4;
constexpr uint32_t kActivityEntries = 5;

// Columns of "CoolDownCfg".
enum : int32_t {
    kCoolDownName = 1,
    kCoolDownCost0 = 4,
    kCoolDownCost1 = 5,
};

// Row level - 1; -1 for a level with no row below it (level 0 and the
// lowest integer, which would overflow).
int32_t RowOfLevel(int32_t level) { return level > INT32_MIN ? level - 1 : -1; }

} // namespace

// ---------------------------------------------------------------- upgrade guide

ILogicCfg* SPlayerUpgrade::Table() const
{
    // After SetTable its pointer is returned as given, even a null one; otherwise the named fixed
    // table is looked up again on each call.
    return m_bTableGiven ? m_pTable : SGetFixedCfg(SCfgSlotOf("upgradecommend"));
}

const char* SPlayerUpgrade::Text(int32_t level, int32_t k, int32_t column0, int32_t step) const
{
    if (static_cast<uint32_t>(k) >= kTextEntries)
        return nullptr;
    // The column is column0 + step × k: GetFunDescrib with k = 1 reads kUpgradeFuncIcon0 + 1 + 2.
    return SCfgGetStr(column0 + step * k, Table(), RowOfLevel(level));
}

const char* SPlayerUpgrade::GetInstanHardlv(int32_t level, int32_t k) const
{
    return Text(level, k, kInstanceHardLv0, 2);
}
const char* SPlayerUpgrade::GetInstanDescrib(int32_t level, int32_t k) const
{
    return Text(level, k, kInstanceDescribing0, 2);
}
const char* SPlayerUpgrade::GetFuncIcon(int32_t level, int32_t k) const { return Text(level, k, kFunctionIcon0, 2); }
const char* SPlayerUpgrade::GetFunDescrib(int32_t level, int32_t k) const
{
    return Text(level, k, kFunctionDescrib0, 2);
}

int32_t SPlayerUpgrade::GetActivId(int32_t level, int32_t k) const
{
    if (static_cast<uint32_t>(k) >= kActivityEntries)
        return 0;
    return SCfgGetInt(kActivityId0 + k, Table(), RowOfLevel(level));
}

int32_t SPlayerUpgrade::GetFuncNum(int32_t level) const
{
    const auto* table = dynamic_cast<const SUpgradeCommendCfg*>(Table());
    const uint32_t row = static_cast<uint32_t>(level) - 1u;  // level 0 wraps out of range
    // Any level from kUpgradeRows on fails this bound and returns 0, as level 0 does; a table that
    // is not an SUpgradeCommendCfg also gives 0.
    if (table == nullptr || row >= static_cast<uint32_t>(kUpgradeRows) - 1u)
        return 0;
    return table->GetFuncCount(static_cast<int32_t>(row));
}

int32_t SPlayerUpgrade::GetActivNum(int32_t level) const
{
    const auto* table = dynamic_cast<const SUpgradeCommendCfg*>(Table());
    const uint32_t row = static_cast<uint32_t>(level) - 1u;
    if (table == nullptr || row >= static_cast<uint32_t>(kUpgradeRows) - 1u)
        return 0;
    return table->GetActivityCount(static_cast<int32_t>(row));
}

int32_t SPlayerUpgrade::NeedGuide(int32_t level) const
{
    const SPlayer* player = SOwnerPlayer(m_nOwner);
    // Level 0 is refused before the lookup, and a missing row also gives 0, so each failure reads
    // as no guide.
    if (level == 0 || player == nullptr)
        return 0;
    const SCfgRow row =
        SGetPlayerLvRow(SPlayerFeatureWorld().AvatarProf(), player->m_TaskAgents.PlayerLvSub, level);
    if (row.row == nullptr)
        return 0;
    return SCfgRowIntNamed(row, "lv_guide_enable");
}

// ---------------------------------------------------------------- cool-down clearing

ILogicCfg* SPlayerCoolDownAgent::Table() const
{
    return m_bTableGiven ? m_pTable : SGetFixedCfg(SCfgSlotOf("CoolDownCfg"));
}

const char* SPlayerCoolDownAgent::GetCoolDownName(int32_t id) const
{
    return SCfgRow::GetStr(kCoolDownName, SGetCoolDownRow(id, Table()));
}

int64_t SPlayerCoolDownAgent::GetClearCDCost(int32_t id) const
{
    const SPlayer* player = SOwnerPlayer(m_nOwner);
    if (player == nullptr)
        return 0;
    const SCfgRow row = SGetCoolDownRow(id, Table());
    if (row.row == nullptr)
        return 0;
    const __int128 cost0 = SCfgRow::GetInt(kCoolDownCost0, row);
    const __int128 cost1 = SCfgRow::GetInt(kCoolDownCost1, row);
    // All three are widened to 128 bits so the product and the × 10 cannot overflow. Example:
    // cost0 = 10, cost1 = 5 and 2 clears give (10 × 3 - 5) × 10 = 250.
    const __int128 cleared = player->m_TaskAgents.CoolDownClearCnt;
    const __int128 cost = (cost0 * (cleared + 1) - cost1) * 10;
    if (cost <= 0)
        return 0;
    return cost > INT64_MAX ? INT64_MAX : static_cast<int64_t>(cost);
}

int32_t SPlayerCoolDownAgent::ReqClearCDTime(int32_t id) const
{
    if (SOwnerPlayer(m_nOwner) == nullptr || !SPlayerFeatureWorld().HasAvatar())
        return 0;
    if (SGetCoolDownRow(id, Table()).row == nullptr)
        return 0;
    SRpcMsg msg;
    // A message that cannot be started or cannot take the id as an unsigned 32-bit argument
    // returns 0 unsent; otherwise Send's result is returned.
    if (!msg.Begin("ClearCD") || !msg.Args().PutUInt(static_cast<uint32_t>(id)))
        return 0;
    return msg.Send();
}
