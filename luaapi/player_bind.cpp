/*
 * Lua-facing player wrappers: most forward straight to SPlayer, its instance results or static
 * logic calls, and a few compute their answer here from map flags, item boxes or the application
 * table. The map's leave and revive choices combine two sources. One is the special flags of the
 * avatar map from the player world, read by MapFlags. The other is the revive detail and cost of
 * the map reached through the character's NPC. Application numbers are 1-based and become table
 * rows through AppRow. Instance-result calls go through GetInstResults, with the player's own Id
 * passed where the logic takes a reporter.
 */
#include "luaapi/player_bind.h"

#include <string>

#include "config/cfg_list.h"
#include "config/tab_config.h"
#include "item/item_box.h"
#include "item/player_item_list.h"
#include "map/map.h"
#include "player/player_world.h"
#include "player/prayer.h"
#include "task/task_request.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace zk_luaplayer {

namespace {

// Special flags of a map as the revive and leave choices read them.
constexpr int32_t kMapNoRevive = 0x4;
constexpr int32_t kMapNoLeave = 0x10;
// When set, IsDefReviveChoice answers 0; the other two flags gate leaving and every revive kind.
constexpr int32_t kMapNoDefRevive = 0x4000;

// Columns of the application table.
constexpr int32_t kAppName = 1;
constexpr int32_t kAppImage = 2;
constexpr int32_t kAppPriority = 5;
constexpr int32_t kAppEffectShowType = 7;
constexpr int32_t kAppEnable = 8;
constexpr int32_t kAppEffect = 9;

// The table is looked up by its slot name on every call, so readers always see what the config
// list currently holds there.
ILogicCfg* AppTable() { return SGetFixedCfg(SCfgSlotOf("app")); }

// Application n is row n - 1; the subtraction is done wide so that the
// smallest number does not overflow.
int32_t AppRow(int32_t app)
{
    // For example, app 1 gives row 0, app 0 gives -1, and app INT32_MIN gives -2147483649 as a
    // 64-bit value; both of the last two become -1, so AppText answers "" and AppInt answers -1.
    const int64_t row = int64_t{app} - 1;
    return row < 0 || row > INT32_MAX ? -1 : static_cast<int32_t>(row);
}

const char* AppText(int32_t column, int32_t app)
{
    const int32_t row = AppRow(app);
    return row < 0 ? "" : SCfgGetStr(column, AppTable(), row);
}

int32_t AppInt(int32_t column, int32_t app)
{
    const int32_t row = AppRow(app);
    return row < 0 ? -1 : SCfgGetInt(column, AppTable(), row);
}

// The special flags of the character's map; false without one.
bool MapFlags(int32_t* flags)
{
    // MapFlags writes *flags only on success, so every caller presets its flags to 0 before
    // calling.
    SPlayerMapFacts facts;
    IPlayerWorld* world = SGetPlayerWorld();
    if (world == nullptr || !world->GetAvatarMap(&facts))
        return false;
    *flags = facts.flags;
    return true;
}

// Bit `bit` of the map's revive detail; a map without the column (-1)
// allows every kind.
int32_t ReviveAllowed(SPlayer* self, int32_t bit)
{
    int32_t flags = 0;
    // No map facts, or the no-revive flag, refuses every kind before the revive detail is
    // consulted.
    if (!MapFlags(&flags) || (flags & kMapNoRevive) != 0)
        return 0;
    const SMap* map = GetMap(self);
    const int32_t detail = map != nullptr ? map->GetUserReviveDetail() : -1;
    // The detail is shifted as unsigned, so -1 becomes 0xFFFFFFFF and every bit reads 1. A detail
    // of 2 (binary 10) allows bit 1, the default-position revive, but not bit 0, the local revive.
    return (static_cast<uint32_t>(detail) >> bit) & 1u;
}

const SItemBox* TaskBox(SPlayer* self)
{
    const SItemBox& box = self->m_ItemList.Box(kPosTaskBox - 1);
    // A task box with zero capacity counts as absent, so the task-box count reads 0 for it.
    return box.capacity > 0 ? &box : nullptr;
}

} // namespace

SNpc* GetNpc(SPlayer* self) { return SGetNpc(self->NpcIndex); }

SMap* GetMap(SPlayer* self)
{
    // Null both when the NPC index resolves to no NPC and when the NPC has no map.
    const SNpc* npc = SGetNpc(self->NpcIndex);
    return npc != nullptr ? npc->GetMap() : nullptr;
}

int32_t GetEnergyPLimit(SPlayer*) { return SPrayer::GetEnergyPLimit(); }

int32_t GetMoneyInBox(SPlayer* self) { return self->m_ItemList.GetMoney(SPlayerItemList::kBagBox); }

int32_t GetCommonMoneyInBox(SPlayer* self)
{
    const uint32_t bag = static_cast<uint32_t>(self->m_ItemList.GetMoney(SPlayerItemList::kBagBox));
    const uint32_t store = static_cast<uint32_t>(self->m_ItemList.GetMoney(SPlayerItemList::kStoreBox));
    // The addition is done unsigned so the wrap is defined. For example, 2,000,000,000 in each box
    // gives 4,000,000,000, which reads back as -294,967,296 as a signed value.
    return static_cast<int32_t>(bag + store);
}

int32_t GetBagSpace(SPlayer* self)
{
    const SItemBox& bag = self->m_ItemList.Box(SPlayerItemList::kBagBox);
    // Clamped so that a box holding more than its capacity reports 0 free slots, never a negative
    // count.
    return bag.capacity > bag.used ? bag.capacity - bag.used : 0;
}

int32_t CountItemInBox(SPlayer* self, int32_t general, int32_t detail, int32_t particular, int32_t)
{
    // The script's fourth number is dropped here; the logic counts with three keys.
    return self->CountItemInBox(general, detail, particular);
}

int32_t CountItemInTaskBox(SPlayer* self, int32_t general, int32_t detail, int32_t particular, int32_t)
{
    const SItemBox* box = TaskBox(self);
    return box != nullptr ? SCountItemsInBox(*box, general, detail, particular) : 0;
}

int32_t CountItemInAllBox(SPlayer* self, int32_t general, int32_t detail, int32_t particular, int32_t unused)
{
    // Both counts are stack sums of 32-bit counts: added without overflow.
    const uint32_t bag = static_cast<uint32_t>(CountItemInBox(self, general, detail, particular, unused));
    const uint32_t task = static_cast<uint32_t>(CountItemInTaskBox(self, general, detail, particular, unused));
    return static_cast<int32_t>(bag + task);
}

void ReqRevive(SPlayer* self, int32_t kind) { self->ReqRevive(kind); }
void ChgMapChnl(SPlayer* self, uint32_t channel) { self->ChgMapChnl(channel); }

void ReqReviveOrLeave(SPlayer* self)
{
    int32_t flags = 0;
    // Without map facts the player is sent a remote revive instead of a leave request. The same
    // happens when the map forbids leaving.
    if (!MapFlags(&flags) || (flags & kMapNoLeave) != 0)
        self->ReqRemoteRevive();
    else
        self->ReqLeaveInstance();
}

void ReqStopMovie(SPlayer* self) { self->ReqStopMovie(); }
void ReqLeaveInstance(SPlayer* self) { self->ReqLeaveInstance(); }
void ReqChgNewroleFlag(SPlayer* self, int32_t bits) { self->ReqChgNewroleFlag(bits); }
void ReqChgNewroleFlagEx(SPlayer* self, int32_t bits) { self->ReqChgNewroleFlagEx(1, bits); }
void ReqTrans(SPlayer* self, uint32_t mapId) { self->ReqTrans(mapId); }
void ReqRemoteRevive(SPlayer* self) { self->ReqRemoteRevive(); }
void ReqEnterTeach(SPlayer* self) { self->ReqEnterTeach(); }
void OnChkSys(SPlayer* self) { self->OnChkSys(); }
void TriggerApp(SPlayer* self, int32_t app) { self->TriggerApp(app); }
void TranActivityToApp(SPlayer* self, int32_t) { self->TranActivityToApp(); }
// A task-request object is built over the player's task state for this one call.
void CancelRcv(SPlayer* self, uint32_t taskId) { SPlayerTaskRequests(self->GetTask()).CancelRcv(taskId); }
void ReqLeaveCurMap(SPlayer* self) { self->ReqLeaveCurMap(); }
void ReqLocalRevive(SPlayer* self) { self->ReqLocalRevive(); }
void ReqDefPosRevive(SPlayer* self) { self->ReqDefPosRevive(); }
void ReqSetEnableShowVip(SPlayer* self, uint32_t show) { self->ReqSetEnableShowVip(show); }
SNpc* GetLastDlger(SPlayer* self) { return SGetNpc(self->GetLastDlgerIndex()); }

void OnInstResult(SPlayer* self, uint32_t playerId, int32_t rank, int32_t exp, int32_t total)
{
    // The player's own Id goes along with the reported player's id and figures.
    self->GetInstResults().OnInstResult(self->Id, playerId, rank, exp, total);
}
void ShowInsResult(SPlayer* self) { self->GetInstResults().ShowInsResult(self->Id); }
// A static call, so the player passed by the script plays no part; the same holds for the gift and
// completed-instance calls below.
void HideInsResult(SPlayer*) { SPlayerInstResults::HideInsResult(); }
void OnSelfResult(SPlayer* self, int32_t opCnt, int32_t skillCnt, int32_t dmgedCnt, int32_t time, int32_t teamExp)
{
    self->GetInstResults().OnSelfResult(self->Id, opCnt, skillCnt, dmgedCnt, time, teamExp);
}
SInsResultCache* GetInsResult(SPlayer* self, uint32_t playerId)
{
    return self->GetInstResults().GetInsResult(playerId);
}
uint32_t GetInsBoss(SPlayer* self) { return static_cast<uint32_t>(self->GetInstResults().GetInsBoss()); }
int32_t GetInsSpecialCnt(SPlayer* self) { return self->GetInstResults().GetInsSpecialCnt(); }
uint32_t GetInsSpecial(SPlayer* self, int32_t index)
{
    return static_cast<uint32_t>(self->GetInstResults().GetInsSpecial(index));
}
void ReqBeginInstGift(SPlayer*) { SPlayerInstResults::ReqBeginInstGift(); }
void ReqInstGift(SPlayer*) { SPlayerInstResults::ReqInstGift(); }
void AcceptInstGift(SPlayer*) { SPlayerInstResults::AcceptInstGift(); }
void OnSpecialKilled(SPlayer* self, int32_t templateId) { self->GetInstResults().OnSpecialKilled(templateId); }
int32_t CanInstReGift(SPlayer*) { return SPlayerInstResults::CanInstReGift(); }
int32_t GetCompInstCnt(SPlayer*) { return SPlayerInstResults::GetCompInstCnt(); }
int32_t GetCompInstId(SPlayer*, int32_t row) { return SPlayerInstResults::GetCompInstId(row); }
int32_t GetCompInstAveTimes(SPlayer*, int32_t row) { return SPlayerInstResults::GetCompInstAveTimes(row); }
int32_t GetCompInstTotalTimes(SPlayer*, int32_t row) { return SPlayerInstResults::GetCompInstTotalTimes(row); }
int32_t GetCompInstLv(SPlayer*, int32_t row) { return SPlayerInstResults::GetCompInstLv(row); }
void SetInstGiftColor(SPlayer* self, int32_t row, int32_t column, int32_t colour)
{
    self->GetInstResults().SetInstGiftColor(row, column, colour);
}
void SetInstGiftSeed(SPlayer* self, int32_t index, int32_t seed) { self->GetInstResults().SetInstGiftSeed(index, seed); }

int32_t CanUserLeave(SPlayer*)
{
    int32_t flags = 0;
    // Without map facts this answers 0 (cannot leave), while IsDefReviveChoice answers 1 in that
    // case.
    return MapFlags(&flags) && (flags & kMapNoLeave) == 0 ? 1 : 0;
}
int32_t IsCurCanLeaveMap(SPlayer* self) { return CanUserLeave(self); }
int32_t IsCurCanLocalRevive(SPlayer* self) { return ReviveAllowed(self, 0); }
int32_t IsCurCanDefPRevive(SPlayer* self) { return ReviveAllowed(self, 1); }
int32_t IsDefReviveChoice(SPlayer*)
{
    int32_t flags = 0;
    return !MapFlags(&flags) || (flags & kMapNoDefRevive) == 0 ? 1 : 0;
}
int32_t GetReviveCostItemCnt(SPlayer* self, int32_t kind)
{
    const SMap* map = GetMap(self);
    // 0 when the character has no NPC or map, so scripts see no cost rather than an error.
    return map != nullptr ? map->GetReviveCostIB(kind) : 0;
}

const char* GetAppName(SPlayer*, int32_t app) { return AppText(kAppName, app); }
const char* GetAppImage(SPlayer*, int32_t app) { return AppText(kAppImage, app); }
const char* GetAppTips(SPlayer* self, int32_t app)
{
    // The text may be built by a script; kept until the next call, which is
    // after the binding has copied it into Lua.
    static std::string tips;
    tips = self->GetAppTips(app);
    return tips.c_str();
}
int32_t GetAppPriority(SPlayer*, int32_t app) { return AppInt(kAppPriority, app); }
int32_t GetAppEffectShowType(SPlayer*, int32_t app) { return AppInt(kAppEffectShowType, app); }
uint32_t IsAppEnable(SPlayer*, int32_t app) { return static_cast<uint32_t>(AppInt(kAppEnable, app)); }
const char* GetAppEffect(SPlayer*, int32_t app) { return AppText(kAppEffect, app); }
// Applications 1 to this count map to real rows; any other number reads "" or -1.
int32_t GetTotalAppNum(SPlayer*) { return SCfgGetRowCount(AppTable()); }

SItem* GetLvUpGift(SPlayer* self, int32_t level, int32_t slot)
{
    // The logic's method takes the slot first and the level second, the reverse of the script's
    // order.
    return slot < 0 ? nullptr : self->GetLvUpGift(slot, level);
}

} // namespace zk_luaplayer
