/*
 * Drives the server-open and festival award lists and the player's first-gift and award claims.
 * SFirstGiftMgr registers itself as the single global instance when constructed. It keeps a list
 * of server-open task ids ordered by the table's order column, pruned by a scheduled tick once
 * SyncSvrOpenTime has supplied the opening time. It also keeps a set of active festival ids that
 * NotifyFTChg toggles. SPlayerFirstGift reads the player's task bits to tell whether an award
 * group is finished or already received, shows the check result, and sends an RPC only when the
 * check passes. Festival claims also need the festival to be in the manager's active set.
 */
#include "task/first_gift.h"

#include <algorithm>

#include "config/activity_tables.h"
#include "config/cfg_list.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/frame_scheduler.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/item.h"
#include "item/item_mgr.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_set.h"
#include "task/result_msg.h"
#include "task/task_time.h"
#include "world/represent/represent_unit.h"

namespace {

// Set by the constructor and cleared by the destructor only while it still points to that object,
// so the most recently constructed manager is the one returned.
SFirstGiftMgr* g_firstGiftMgr = nullptr;

// The scheduler group Init registers OnTick in.
constexpr int32_t kTickGroup1000Ms = 8;
// The bit of the player's kAttrFlags attribute that CanGetGift tests.
constexpr int32_t kFirstGiftFlagBit = 0x10;

// Columns of the server-open table.
enum : int32_t {
    kSotId = 0,
    kSotName = 1,
    kSotDesc = 2,
    kSotOrder = 3,
    kSotTaskBegin = 4,
    kSotTaskEnd = 5,
    kSotAwardBegin = 6,
    kSotAwardEnd = 7,
    kSotAwardMode = 8,
    // Each per-group column block starts here and adds the group number, so group 2's description
    // is column 12 and its receive bit is column 62.
    kSotGroupDesc0 = 10,
    kSotFinishVal0 = 30,
    kSotFinishBit0 = 40,
    kSotReceiveVal0 = 50,
    kSotReceiveBit0 = 60,
    // Award item `item` of group g is read from column 70 + kActivityAwardItems * g + item. Its
    // count is 50 columns later and its bind flag 100 columns later.
    kSotItem0 = 70,
    kSotItemCnt0 = 120,
    kSotItemBind0 = 170,
};

// Columns of the festival table.
enum : int32_t {
    kFtName = 1,
    kFtDesc = 2,
    kFtLimitLv = 4,
    kFtBeginMonth = 6,
    kFtBeginDay = 7,
    kFtEndMonth = 8,
    kFtEndDay = 9,
    kFtCloseTime = 10,
    kFtAppId = 11,
    kFtSubName0 = 12,
    kFtSubRule0 = 18,
    kFtSubBeginHour0 = 24,
    kFtSubBeginMinute0 = 30,
    kFtSubEndHour0 = 36,
    kFtSubEndMinute0 = 42,
    kFtSubCanReceive0 = 72,
    kFtSubItem0 = 78,
    kFtSubItemCnt0 = 108,
    kFtSubItemBind0 = 138,
    kFtSubScript0 = 168,
    kFtSubButton0 = 174,
    kFtSubAwardVal0 = 180,
    kFtSubAwardBit0 = 186,
};

// Columns of the first-gift table: two models, then per goods its item
// text and count.
constexpr int32_t kGiftModel0 = 0;
// Goods g reads its item text from column 2 + 2g and its count from column 3 + 2g.
constexpr int32_t kGiftGoodsName0 = 2;
constexpr int32_t kGiftGoodsNum0 = 3;

ILogicCfg* SvrOpenTable() { return SGetFixedCfg(SCfgSlotOf("SvrOpenTask")); }
ILogicCfg* FestivalTable() { return SGetFixedCfg(SCfgSlotOf("FestivalTask")); }

// The id is cast to int32 for the row lookup.
SCfgRowRecord SvrOpenRow(uint32_t id) { return SGetSvrOpenTaskRow(static_cast<int32_t>(id), SvrOpenTable()); }
SCfgRowRecord FestivalRow(uint32_t id) { return SGetFestivalTaskRow(static_cast<int32_t>(id), FestivalTable()); }

bool ValidGroup(int32_t g) { return g >= 0 && g < kSvrOpenAwardGroups; }
bool ValidSub(int32_t s) { return s >= 0 && s < kFestivalSubTaskCount; }
bool ValidItem(int32_t k) { return k >= 0 && k < kActivityAwardItems; }

// A cell of a row; the default when the row is missing. Missing rows give
// 0 here (the table getters would read -1).
int32_t IntOr0(const SCfgRowRecord& r, int32_t column) { return r.row.row != nullptr ? SCfgRow::GetInt(column, r.row) : 0; }

// The display item of an item text with the row's count and bind state.
SItem* AwardItem(const char* text, int32_t count, int32_t bind)
{
    // Returns null without an item manager, on an empty text, or when the text names no item.
    SItemMgr* items = SGetItemMgr();
    if (items == nullptr || text == nullptr || *text == '\0')
        return nullptr;
    SItem* item = items->GetDescItemByItemIdStr(text);
    if (item == nullptr)
        return nullptr;
    // The row's count and bind state are written onto the item the manager hands back, before it
    // is returned.
    item->SetItemCount(count);
    item->ChgBind(bind);
    return item;
}

// Item `item` of award group `group` of a row: the texts, counts and bind
// flags of all groups stand in three blocks of five columns per group.
SItem* RowAwardItem(const SCfgRow& row, int32_t text0, int32_t count0, int32_t bind0, int32_t group, int32_t item)
{
    if (row.row == nullptr)
        return nullptr;
    // The block offset is the same for all three blocks, so text, count and bind stay aligned.
    const int32_t at = kActivityAwardItems * group + item;
    return AwardItem(SCfgRow::GetStr(text0 + at, row), SCfgRow::GetInt(count0 + at, row),
                     SCfgRow::GetInt(bind0 + at, row));
}

// Entry i of a row's counts; 0 without the row.
int32_t RecordAt(const SCfgRowRecord& r, int32_t i) { return r.record != nullptr ? r.record[i] : 0; }

// Bit b of task value v of a player; 0 when either is out of range.
bool TaskBit(const SPlayer& player, int32_t value, int32_t bit)
{
    // Reads the player's task value and tests one bit of it.
    return player.GetTask().GetTaskValBit(value, bit) != 0;
}

// The scheduler hands back the context Init registered, which is the manager.
void TickThunk(void* context) { static_cast<SFirstGiftMgr*>(context)->OnTick(); }

} // namespace

// ---------------------------------------------------------------- module

SFirstGiftMgr::SFirstGiftMgr() { g_firstGiftMgr = this; }

SFirstGiftMgr::~SFirstGiftMgr()
{
    if (g_firstGiftMgr == this)
        g_firstGiftMgr = nullptr;
}

SFirstGiftMgr* SGetFirstGiftMgr() { return g_firstGiftMgr; }

std::unique_ptr<IClientLogicModule> SMakeFirstGiftMgr() { return std::make_unique<SFirstGiftMgr>(); }

bool SFirstGiftMgr::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    // The object is published to the scripts before the tick is registered. A failed registration
    // returns false after publishing.
    if (!SSetLuaGlobalObject("FirstGiftMgr", this, "SFirstGiftMgr"))
        return false;
    m_tick = 0;
    m_festivals.reserve(3);
    if (core->GetScheduler().Register(kTickGroup1000Ms, TickThunk, this) == 0)
        return false;
    // The opening time is 0 after Init, so the first ticks do not prune anything.
    BuildSvrOpenList();
    m_openTime = 0;
    return true;
}

void SFirstGiftMgr::Reset()
{
    // With the opening time at 0, refreshes stay idle until the next SyncSvrOpenTime. The list is
    // rebuilt from the whole table.
    m_openTime = 0;
    m_festivals.clear();
    BuildSvrOpenList();
}

void SFirstGiftMgr::BuildSvrOpenList()
{
    m_svrOpen.clear();
    ILogicCfg* table = SvrOpenTable();
    const int32_t rows = SCfgGetRowCount(table);
    for (int32_t r = 0; r < rows; ++r) {
        // Rows with both task begin and task end at 0 never enter the list.
        if (SCfgGetInt(kSotTaskBegin, table, r) == 0 && SCfgGetInt(kSotTaskEnd, table, r) == 0)
            continue;
        m_svrOpen.push_back({static_cast<uint32_t>(SCfgGetInt(kSotId, table, r)), SCfgGetInt(kSotOrder, table, r)});
    }
    // Equal orders keep table order: the scripts list the tasks as the
    // table gives them.
    std::stable_sort(m_svrOpen.begin(), m_svrOpen.end(),
                     [](const SSvrOpenTaskEntry& a, const SSvrOpenTaskEntry& b) { return a.Order < b.Order; });
}

bool SFirstGiftMgr::IsSvrOpenEntryDone(uint32_t id) const
{
    const SCfgRowRecord r = SvrOpenRow(id);
    // A task without a row counts as done, so it is dropped from the list.
    if (r.row.row == nullptr)
        return true;
    const SClientCore* core = SGetClientCore();
    // Without a core, now is 0.
    const int64_t now = core != nullptr ? int64_t{core->GetClock()} : 0;
    // Opening time and table offsets are summed in 64 bits: a late opening
    // plus a long period must not wrap into the past.
    const int64_t open = m_openTime;
    // Example: open at 1000, task end 500, award end 900. At now 2000 the task is done, because
    // 1900 < 2000. At now 1400 it is kept, because 1400 <= 1500. At now 1600 the group loop
    // decides.
    if (open + SCfgRow::GetInt(kSotAwardEnd, r.row) < now)
        return true;
    if (now <= open + SCfgRow::GetInt(kSotTaskEnd, r.row))
        return false;
    SPlayer* me = SGetMe();
    // In the award-only window, the entry is kept while any group's receive bit is set, and
    // removed when none is.
    for (int32_t g = 0; g < kSvrOpenAwardGroups; ++g)
        if (me != nullptr && me->GetFirstGift().IsReceiveSOTItem(id, g) != 0)
            return false;
    return true;
}

void SFirstGiftMgr::RefSvrOpenTaskList()
{
    // Does nothing until both the opening time and the local player are known.
    if (m_openTime == 0 || SGetMe() == nullptr)
        return;
    for (size_t i = 0; i < m_svrOpen.size();) {
        if (!IsSvrOpenEntryDone(m_svrOpen[i].TaskId)) {
            ++i;
            continue;
        }
        // i is not advanced after an erase, because the next entry has moved into slot i. The
        // event is raised once for each removed entry.
        m_svrOpen.erase(m_svrOpen.begin() + static_cast<std::ptrdiff_t>(i));
        SRaiseLuaEvent("OnPlayerEvent", "RefSvrOpenTaskList");
    }
}

void SFirstGiftMgr::OnTick()
{
    // Tick 0 qualifies, so the first tick after Init refreshes at once, then every
    // kSvrOpenRefreshTicks ticks.
    if (m_tick % kSvrOpenRefreshTicks == 0)
        RefSvrOpenTaskList();
    // Counted without overflow: after 2^31 seconds it starts again at 0.
    m_tick = m_tick == INT32_MAX ? 0 : m_tick + 1;
}

void SFirstGiftMgr::SyncSvrOpenTime(uint32_t time)
{
    m_openTime = time;
    RefSvrOpenTaskList();
    if (!m_svrOpen.empty())
        SRaiseLuaEvent("OnPlayerEvent", "ShowSOTAppIcon");
}

// ---------------------------------------------------------------- server-open queries

int32_t SFirstGiftMgr::GetSOTNum() const { return SCfgGetRowCount(SvrOpenTable()); }

uint32_t SFirstGiftMgr::GetSOTTaskId(int32_t i) const
{
    // The index is into the pruned, sorted list. GetSOTNum counts all table rows, so it can be
    // larger than the list.
    return i >= 0 && static_cast<size_t>(i) < m_svrOpen.size() ? m_svrOpen[static_cast<size_t>(i)].TaskId : 0;
}

const char* SFirstGiftMgr::GetSOTName(uint32_t id) const { return SCfgRow::GetStr(kSotName, SvrOpenRow(id).row); }
const char* SFirstGiftMgr::GetSOTDesc(uint32_t id) const { return SCfgRow::GetStr(kSotDesc, SvrOpenRow(id).row); }
// These return 0 for a missing row through IntOr0.
int32_t SFirstGiftMgr::GetSOTBeginTime(uint32_t id) const { return IntOr0(SvrOpenRow(id), kSotTaskBegin); }
int32_t SFirstGiftMgr::GetSOTEndTime(uint32_t id) const { return IntOr0(SvrOpenRow(id), kSotTaskEnd); }
int32_t SFirstGiftMgr::GetSOTBeginAwardTime(uint32_t id) const { return IntOr0(SvrOpenRow(id), kSotAwardBegin); }
int32_t SFirstGiftMgr::GetSOTEndAwardTime(uint32_t id) const { return IntOr0(SvrOpenRow(id), kSotAwardEnd); }
int32_t SFirstGiftMgr::GetSOTReceiveMode(uint32_t id) const { return IntOr0(SvrOpenRow(id), kSotAwardMode); }

// Entry 0 of the row's record is the rule count, and entry 1 + g is group g's item count.
int32_t SFirstGiftMgr::GetSOTRuleNum(uint32_t id) const { return RecordAt(SvrOpenRow(id), 0); }

const char* SFirstGiftMgr::GetSOTAwardDesc(int32_t group, uint32_t id) const
{
    return ValidGroup(group) ? SCfgRow::GetStr(kSotGroupDesc0 + group, SvrOpenRow(id).row) : "";
}

int32_t SFirstGiftMgr::GetSOTAwardItemCnt(int32_t group, uint32_t id) const
{
    return ValidGroup(group) ? RecordAt(SvrOpenRow(id), 1 + group) : 0;
}

SItem* SFirstGiftMgr::GetSOTAwardItem(uint32_t id, int32_t group, int32_t item) const
{
    if (!ValidGroup(group) || !ValidItem(item))
        return nullptr;
    return RowAwardItem(SvrOpenRow(id).row, kSotItem0, kSotItemCnt0, kSotItemBind0, group, item);
}

// ---------------------------------------------------------------- festival queries

int32_t SFirstGiftMgr::GetTotalFestivalTaskNum() const { return SCfgGetRowCount(FestivalTable()); }

uint32_t SFirstGiftMgr::GetCurFestivalTaskId(int32_t i) const
{
    // The index follows the order in which festivals were activated.
    return i >= 0 && static_cast<size_t>(i) < m_festivals.size() ? m_festivals[static_cast<size_t>(i)] : 0;
}

const char* SFirstGiftMgr::GetFTName(uint32_t id) const { return SCfgRow::GetStr(kFtName, FestivalRow(id).row); }
const char* SFirstGiftMgr::GetFTDesc(uint32_t id) const { return SCfgRow::GetStr(kFtDesc, FestivalRow(id).row); }
int32_t SFirstGiftMgr::GetFTLimitLv(uint32_t id) const { return IntOr0(FestivalRow(id), kFtLimitLv); }
int32_t SFirstGiftMgr::GetFTBeginMonth(uint32_t id) const { return IntOr0(FestivalRow(id), kFtBeginMonth); }
int32_t SFirstGiftMgr::GetFTBeginDay(uint32_t id) const { return IntOr0(FestivalRow(id), kFtBeginDay); }
int32_t SFirstGiftMgr::GetFTEndMonth(uint32_t id) const { return IntOr0(FestivalRow(id), kFtEndMonth); }
int32_t SFirstGiftMgr::GetFTEndDay(uint32_t id) const { return IntOr0(FestivalRow(id), kFtEndDay); }
int32_t SFirstGiftMgr::GetTaskAppID(uint32_t id) const { return IntOr0(FestivalRow(id), kFtAppId); }

int32_t SFirstGiftMgr::GetSubTaskNum(uint32_t id) const { return RecordAt(FestivalRow(id), 0); }

namespace {

// An invalid sub-task gives "" without a lookup. Sub-task s reads column column0 + s.
const char* SubText(uint32_t id, int32_t s, int32_t column0)
{
    return ValidSub(s) ? SCfgRow::GetStr(column0 + s, FestivalRow(id).row) : "";
}
int32_t SubInt(uint32_t id, int32_t s, int32_t column0)
{
    // An invalid sub-task or a missing row gives 0.
    return ValidSub(s) ? IntOr0(FestivalRow(id), column0 + s) : 0;
}

} // namespace

const char* SFirstGiftMgr::GetSubFTName(int32_t s, uint32_t id) const { return SubText(id, s, kFtSubName0); }
const char* SFirstGiftMgr::GetSubFTRule(int32_t s, uint32_t id) const { return SubText(id, s, kFtSubRule0); }
const char* SFirstGiftMgr::GetSubFTScript(int32_t s, uint32_t id) const { return SubText(id, s, kFtSubScript0); }
const char* SFirstGiftMgr::GetSubFTButtonName(int32_t s, uint32_t id) const { return SubText(id, s, kFtSubButton0); }
int32_t SFirstGiftMgr::GetSubFTBeginHour(int32_t s, uint32_t id) const { return SubInt(id, s, kFtSubBeginHour0); }
int32_t SFirstGiftMgr::GetSubFTBeginMinute(int32_t s, uint32_t id) const { return SubInt(id, s, kFtSubBeginMinute0); }
int32_t SFirstGiftMgr::GetSubFTEndHour(int32_t s, uint32_t id) const { return SubInt(id, s, kFtSubEndHour0); }
int32_t SFirstGiftMgr::GetSubFTEndMinute(int32_t s, uint32_t id) const { return SubInt(id, s, kFtSubEndMinute0); }

int32_t SFirstGiftMgr::GetSubFTAwardItemCnt(int32_t s, uint32_t id) const
{
    return ValidSub(s) ? RecordAt(FestivalRow(id), 1 + s) : 0;
}

SItem* SFirstGiftMgr::GetSubFTAwardItem(int32_t item, int32_t s, uint32_t id) const
{
    if (!ValidSub(s) || !ValidItem(item))
        return nullptr;
    return RowAwardItem(FestivalRow(id).row, kFtSubItem0, kFtSubItemCnt0, kFtSubItemBind0, s, item);
}

int32_t SFirstGiftMgr::ChkIsNeedAppShow(uint32_t id) const
{
    const SCfgRowRecord r = FestivalRow(id);
    if (r.row.row == nullptr)
        return 0;
    // Compares the server's Unix timestamp with the row's begin and end month and day and its
    // close time.
    return SChkFestivalDates(int64_t{SSvrUnixTimeStamp()}, SCfgRow::GetInt(kFtBeginMonth, r.row),
                             SCfgRow::GetInt(kFtBeginDay, r.row), SCfgRow::GetInt(kFtEndMonth, r.row),
                             SCfgRow::GetInt(kFtEndDay, r.row), SCfgRow::GetInt(kFtCloseTime, r.row));
}

int32_t SFirstGiftMgr::ChkActiveFestivalTask(uint32_t id) const
{
    return std::find(m_festivals.begin(), m_festivals.end(), id) != m_festivals.end() ? 1 : 0;
}

int32_t SFirstGiftMgr::ChgCurFestivalSet(uint32_t id, int32_t flag)
{
    // An absent id is added whatever the flag. A present id is removed only when the flag is
    // nonzero. The return is 1 on a change and 0 when a present id meets flag 0.
    const auto it = std::find(m_festivals.begin(), m_festivals.end(), id);
    if (it == m_festivals.end()) {
        m_festivals.push_back(id);
        return 1;
    }
    if (flag == 0)
        return 0;
    m_festivals.erase(it);
    return 1;
}

void SFirstGiftMgr::NotifyFTChg(uint32_t id, int32_t flag)
{
    ChgCurFestivalSet(id, flag);
    // The scripts are told of the change even when the set was left as it was.
    SRaiseLuaEvent("OnPlayerEvent", "OnFestivalTaskChged", {id, static_cast<uint32_t>(flag)});
}

// ---------------------------------------------------------------- the player's side

SPlayerFirstGift::SPlayerFirstGift() = default;
SPlayerFirstGift::~SPlayerFirstGift() = default;

SItem* SPlayerFirstGift::GetFirstGiftGoods(int32_t row, int32_t goods)
{
    // Only the nine goods of the row are read, whatever the scripts pass.
    if (row < 0 || row >= kFirstGiftRows || goods < 0 || goods >= kFirstGiftRows)
        return nullptr;
    SItemMgr* items = SGetItemMgr();
    ILogicCfg* table = SGetFirstGiftTable();
    const char* text = SCfgGetStr(kGiftGoodsName0 + 2 * goods, table, row);
    // An empty goods text or a missing item manager gives null.
    if (items == nullptr || *text == '\0')
        return nullptr;
    SItem* item = items->GetDescItemByItemIdStr(text);
    if (item != nullptr)
        item->SetItemCount(SCfgGetInt(kGiftGoodsNum0 + 2 * goods, table, row));
    return item;
}

int32_t SPlayerFirstGift::GetGiftRPId(int32_t column, int32_t row)
{
    if (column < 0 || column >= kFirstGiftModels || row < 0 || row >= kFirstGiftRows)
        return 0;
    // One model is kept per column. The row is only used when the model is first created, so later
    // calls with another row return the same handle.
    std::unique_ptr<SMeshUnit>& unit = m_models[column];
    if (!unit) {
        unit = std::make_unique<SMeshUnit>();
        unit->Create(nullptr, 0, 0);
        unit->LoadResource(SCfgGetStr(kGiftModel0 + column, SGetFirstGiftTable(), row));
        // Created hidden and set to play the "stand" animation before its handle is handed out.
        unit->SetVisible(0, 0);
        unit->PlayAnimation("stand", 0, -1, 1.0f, 2, 0, 0, 0);
    }
    return unit->m_nHandle;
}

int32_t SPlayerFirstGift::CanGetGift() const
{
    const SPlayer* player = SOwnerPlayer(Owner);
    // A missing player counts as not allowed.
    return player != nullptr && (player->GetAttr(kAttrFlags) & kFirstGiftFlagBit) != 0 ? 1 : 0;
}

int32_t SPlayerFirstGift::ReqFirstGift()
{
    if (CanGetGift() == 0)
        return 0;
    SRpcMsg msg;
    // The request carries no arguments and is sent only after CanGetGift passes.
    return msg.Begin("ReqGetGift") != 0 ? msg.Send() : 0;
}

int32_t SPlayerFirstGift::IsReceiveSOTItem(uint32_t id, int32_t group) const
{
    const SPlayer* player = SOwnerPlayer(Owner);
    if (player == nullptr || !ValidGroup(group))
        return 0;
    const SCfgRowRecord r = SvrOpenRow(id);
    if (r.row.row == nullptr)
        return 0;
    // A negative bit in the table means the group is never reported as received.
    const int32_t bit = SCfgRow::GetInt(kSotReceiveBit0 + group, r.row);
    return bit >= 0 && TaskBit(*player, SCfgRow::GetInt(kSotReceiveVal0 + group, r.row), bit) ? 1 : 0;
}

int32_t SPlayerFirstGift::CheckSvrOpenReceive(uint32_t id, int32_t group) const
{
    const SPlayer* player = SOwnerPlayer(Owner);
    // The return is kGiftCheckRefused without a player, a row or a valid group. With the finish
    // bit set, it is kGiftCheckReceived if the group was already taken, else 0. Otherwise it is
    // kGiftCheckNotFinished.
    if (player == nullptr)
        return kGiftCheckRefused;
    const SCfgRowRecord r = SvrOpenRow(id);
    if (r.row.row == nullptr || !ValidGroup(group))
        return kGiftCheckRefused;
    const int32_t bit = SCfgRow::GetInt(kSotFinishBit0 + group, r.row);
    if (bit >= 0 && TaskBit(*player, SCfgRow::GetInt(kSotFinishVal0 + group, r.row), bit))
        return IsReceiveSOTItem(id, group) != 0 ? kGiftCheckReceived : 0;
    return kGiftCheckNotFinished;
}

int32_t SPlayerFirstGift::ReqReceiveAward(uint32_t id, int32_t group)
{
    if (!ValidGroup(group))
        return 0;
    const int32_t result = CheckSvrOpenReceive(id, group);
    // Any nonzero check result is shown to the player, and nothing is sent.
    if (result != 0) {
        SShowResultMsg(result, 0);
        return 0;
    }
    SRpcMsg msg;
    if (msg.Begin("SOTReqRA") == 0 || msg.Args().PutUInt(id) == 0 || msg.Args().PutInt(group) == 0)
        return 0;
    return msg.Send();
}

int32_t SPlayerFirstGift::CanReceiveSOTItem(uint32_t id, int32_t group, int32_t show) const
{
    const int32_t result = CheckSvrOpenReceive(id, group);
    if (result == 0)
        return 1;
    // A refusal is shown only when `show` is nonzero. The answer is 1 only for a zero check
    // result.
    if (show != 0)
        SShowResultMsg(result, 0);
    return 0;
}

int32_t SPlayerFirstGift::CheckFestivalReceive(uint32_t id, int32_t s) const
{
    const SPlayer* player = SOwnerPlayer(Owner);
    if (player == nullptr)
        return kGiftCheckRefused;
    const SCfgRowRecord r = FestivalRow(id);
    // A sub-task whose can-receive column is 0 is refused outright.
    if (r.row.row == nullptr || !ValidSub(s) || SCfgRow::GetInt(kFtSubCanReceive0 + s, r.row) == 0)
        return kGiftCheckRefused;
    const int32_t bit = SCfgRow::GetInt(kFtSubAwardBit0 + s, r.row);
    // A set award bit means the award was already taken.
    if (bit >= 0 && TaskBit(*player, SCfgRow::GetInt(kFtSubAwardVal0 + s, r.row), bit))
        return kGiftCheckFestivalReceived;
    const SFirstGiftMgr* mgr = SGetFirstGiftMgr();
    // A claimable sub-task still needs its festival in the manager's active set, and the check is
    // refused when there is no manager.
    return mgr == nullptr || mgr->ChkActiveFestivalTask(id) == 0 ? kGiftCheckRefused : 0;
}

int32_t SPlayerFirstGift::ReqReceiveFTAward(uint32_t id, int32_t s)
{
    // An invalid sub-task returns 0 without a message.
    if (!ValidSub(s))
        return 0;
    const int32_t result = CheckFestivalReceive(id, s);
    if (result != 0) {
        SShowResultMsg(result, 0);
        return 0;
    }
    SRpcMsg msg;
    if (msg.Begin("FTReqRA") == 0 || msg.Args().PutUInt(id) == 0 || msg.Args().PutInt(s) == 0)
        return 0;
    return msg.Send();
}
