/*
 * Handles instance sweeping for the local player. Each map's rule row comes from the
 * instance-clean table, found through a rule column of the map's template row. Costs, times,
 * experience and award items are read from that row per level and payment type. ChkInstClean
 * checks a start against the player's level, combat value, money, fatigue, enter limit, items and
 * bag space. The state of one running sweep is kept in CleanMapId, CleanLv, CleanType, CleanCnt,
 * UseItemCnt and BeginTime: server sync and success messages replace it, stop and finish reset it,
 * and each raises OnInstanceEvent. A start or speed-finish request is sent only after its check
 * returns kInstCleanErrNull.
 */
#include "map/instance_clean.h"

#include <algorithm>

#include "config/cfg_list.h"
#include "config/cfg_numbers.h"
#include "config/ini_config.h"
#include "config/map_tables.h"
#include "config/player_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/player_item_list.h"
#include "map/instance_choice.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "player/player_set.h"

namespace {

// The rule row: per level a block of 26 columns from column 2; in it the
// enable flag, then per payment type a block of 12 columns (type 0 from
// offset 2, type 1 from offset 14): cost, combat value, seconds per run,
// experience factor, four award item texts, four award chances.
constexpr int32_t kRuleFirstLvColumn = 2;
// Each level block has 26 columns: the enable flag and one more column, then two type blocks of
// 12.
constexpr int32_t kRuleLvColumns = 26;
constexpr int32_t kRuleIsEnable = 0;
constexpr int32_t kRuleFirstType = 2;
constexpr int32_t kRuleTypeColumns = 12;
constexpr int32_t kRuleCost = 0;
constexpr int32_t kRuleFightVal = 1;
constexpr int32_t kRuleCostTime = 2;
constexpr int32_t kRuleExpCfg = 3;
constexpr int32_t kRuleAwardItem0 = 4;
// Award items sit at offsets 4 .. 7. The award chances at 8 .. 11 are not read in this file.
constexpr int32_t kRuleAwardItems = 4;

constexpr int32_t kMaxLv = 2;
// Payment types run from 0 up to the IB type.
constexpr int32_t kMaxType = kInstCleanCostIB;

// The rule row of a map; empty when the map has no template row, no rule
// (0), no rule column (read as -1) or the rule names no row.
SCfgRow RuleRowOf(int32_t mapId)
{
    const SCfgRow tpl = SGetMapTemplateRow(SGetFixedCfg(SCfgSlotOf(kMapTemplateName)), mapId);
    if (tpl.row == nullptr)
        return {};
    // The rule id comes from the template row's kMapTplInstanceCleanRule column.
    return SGetInstanceCleanRow(SGetFixedCfg(SCfgSlotOf(kInstanceCleanName)),
                                SCfgRow::GetInt(kMapTplInstanceCleanRule, tpl));
}

bool IsLevel(int32_t level) { return level >= 0 && level <= kMaxLv; }
bool IsType(int32_t type) { return type >= 0 && type <= kMaxType; }

// The rule row of a valid (map, level, type) with the column of `offset`
// in the type's block; false for the answers "nothing".
bool TypeColumn(int32_t mapId, int32_t level, int32_t type, int32_t offset, SCfgRow* row, int32_t* column)
{
    if (mapId <= 0 || !IsLevel(level) || !IsType(type))
        return false;
    *row = RuleRowOf(mapId);
    if (row->row == nullptr)
        return false;
    *column = kRuleFirstLvColumn + kRuleLvColumns * level + kRuleFirstType + kRuleTypeColumns * type + offset;
    return true;
}

int32_t TypeInt(int32_t mapId, int32_t level, int32_t type, int32_t offset)
{
    SCfgRow row;
    int32_t column = 0;
    // Any invalid input gives 0, so callers cannot tell a missing value from a real 0.
    return TypeColumn(mapId, level, type, offset, &row, &column) ? SCfgRow::GetInt(column, row) : 0;
}

// A key of "PlayerInstClean".
int32_t CleanCfgInt(const char* key) { return SPlayerCfgIntNamed(kPlayerInstClean, key); }

const char* CleanCfgStr(const char* key)
{
    // The key's index is found by name in the section definitions, then the value is read by that
    // index. A missing section or key gives "".
    const auto& sections = gPlayerCfgCreator.GetSections();
    if (static_cast<size_t>(kPlayerInstClean) >= sections.size())
        return "";
    const auto& keys = sections[kPlayerInstClean].keys;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].name == key)
            return SIniCfgGetStr(SGetPlayerCfgTable(), kPlayerInstClean, static_cast<int32_t>(i));
    return "";
}

// The item code "%d,%d,%d,%d" of a key; false when it is not one.
bool CleanCfgItem(const char* key, int32_t code[4])
{
    // Exactly four numbers are required; a shorter text fails.
    return SParseNumberList(CleanCfgStr(key), ',', code, 4) == 4;
}

// The number of an item in the bag; 0 for an item code that cannot be read.
int32_t BagCountOf(const SPlayer& me, const char* key)
{
    int32_t code[4] = {};
    // Only the first three numbers of the code are used for counting.
    return CleanCfgItem(key, code) ? me.CountItemInBox(code[0], code[1], code[2]) : 0;
}

// Plain and bound IB are added in 64 bits, so the sum cannot wrap.
int64_t AvailableIB(const SPlayer& me) { return int64_t{me.GetIB()} + me.GetBindIB(); }

int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void SendRequest(const char* name)
{
    SRpcMsg msg;
    if (msg.Begin(name))
        msg.Send();
}

} // namespace

void SPlayerInstanceClean::Init(int32_t owner)
{
    Owner = owner;
    // A level of -1 and the invalid type mark that no sweep is running.
    SetState(0, -1, kInstCleanTypeInvalid, 0, 0, 0);
}

void SPlayerInstanceClean::Clear()
{
    Owner = -1;
    SetState(0, -1, kInstCleanTypeInvalid, 0, 0, 0);
}

// ---------------------------------------------------------------- rules

int32_t SPlayerInstanceClean::CanCleanInstanceLv(int32_t mapId, int32_t level) const
{
    if (!IsLevel(level))
        return 0;
    const SCfgRow row = RuleRowOf(mapId);
    // Reads the enable flag at the start of the level's block.
    return row.row != nullptr ? SCfgRow::GetInt(kRuleFirstLvColumn + kRuleLvColumns * level + kRuleIsEnable, row) : 0;
}

int32_t SPlayerInstanceClean::GetInstCleanNeedFightVal(int32_t mapId, int32_t level, int32_t type) const
{
    return TypeInt(mapId, level, type, kRuleFightVal);
}

int32_t SPlayerInstanceClean::GetInstCleanCostTime(int32_t mapId, int32_t level, int32_t type) const
{
    return TypeInt(mapId, level, type, kRuleCostTime);
}

int32_t SPlayerInstanceClean::GetInstCleanCostMoney(int32_t mapId, int32_t level, int32_t type) const
{
    return TypeInt(mapId, level, type, kRuleCost);
}

int32_t SPlayerInstanceClean::GetInstCleanGainExp(int32_t mapId, int32_t level, int32_t type) const
{
    SCfgRow row;
    int32_t column = 0;
    if (!TypeColumn(mapId, level, type, kRuleExpCfg, &row, &column))
        return 0;
    // The table factor is in tenths. For example, factor 15 with base experience 1000 gives 1500.
    const int64_t product = int64_t{SCfgRow::GetInt(column, row)} *
                            SGetMapTemplateLevelInt(mapId, "map_instance_base_exp_%d", level);
    return Saturate(product / 10);
}

SItem* SPlayerInstanceClean::GetInstCleanGainItem(int32_t mapId, int32_t level, int32_t type, int32_t n) const
{
    SCfgRow row;
    int32_t column = 0;
    // Only award slots 0 .. 3 exist.
    if (n < 0 || n >= kRuleAwardItems || !TypeColumn(mapId, level, type, kRuleAwardItem0 + n, &row, &column))
        return nullptr;
    return SInstanceWorld().GetDescItemByItemIdStr(SCfgRow::GetStr(column, row));
}

// ---------------------------------------------------------------- configuration

int32_t SPlayerInstanceClean::GetInstCleanMemAddExpPro(int32_t n) const
{
    static const char* const kKeys[] = {"instclean_member_addexp0", "instclean_member_addexp1",
                                        "instclean_member_addexp2"};
    // Only member counts 0 .. 2 have a key; any other n gives 0.
    return n >= 0 && n < 3 ? CleanCfgInt(kKeys[n]) : 0;
}

SItem* SPlayerInstanceClean::GetInstCleanAddExpProItem() const
{
    return SInstanceWorld().GetDescItemByItemIdStr(CleanCfgStr("instclean_addexp_item"));
}

SItem* SPlayerInstanceClean::GetInstCleanFshItem() const
{
    return SInstanceWorld().GetDescItemByItemIdStr(CleanCfgStr("instclean_fshclean_item"));
}

int32_t SPlayerInstanceClean::GetInstCleanFshExchangeCfg() const { return CleanCfgInt("instclean_fsh_minute_cost"); }

// ---------------------------------------------------------------- state

int32_t SPlayerInstanceClean::IsInstCleaning() const
{
    // All four fields must describe a real sweep; any reset value makes this 0.
    return CleanMapId != 0 && IsLevel(CleanLv) && CleanType != kInstCleanTypeInvalid && CleanCnt >= 1 ? 1 : 0;
}

void SPlayerInstanceClean::SetState(int32_t mapId, int32_t level, int32_t type, int32_t count, int32_t itemCount,
                                    int32_t beginTime)
{
    CleanMapId = mapId;
    CleanLv = level;
    CleanType = type;
    CleanCnt = count;
    UseItemCnt = itemCount;
    BeginTime = beginTime;
}

void SPlayerInstanceClean::OnSyncInstCleanAll(int32_t mapId, int32_t level, int32_t type, int32_t count,
                                              int32_t itemCount, int32_t beginTime, uint32_t v)
{
    // The state is set before the event, so handlers read the new values.
    SetState(mapId, level, type, count, itemCount, beginTime);
    SRaiseLuaEvent("OnInstanceEvent", "OnSyncInstCleanAll", {v});
}

void SPlayerInstanceClean::OnInstCleanSucess(int32_t mapId, int32_t level, int32_t type, int32_t count,
                                             int32_t itemCount, int32_t beginTime, uint32_t v)
{
    SetState(mapId, level, type, count, itemCount, beginTime);
    SRaiseLuaEvent("OnInstanceEvent", "OnInstCleanSucess", {v});
}

void SPlayerInstanceClean::OnInstCleanStop(int32_t v)
{
    // Resets to the same idle values as Init.
    SetState(0, -1, kInstCleanTypeInvalid, 0, 0, 0);
    SRaiseLuaEvent("OnInstanceEvent", "OnInstCleanStop", {v});
}

void SPlayerInstanceClean::OnInstCleanFinish(int32_t v)
{
    SetState(0, -1, kInstCleanTypeInvalid, 0, 0, 0);
    SRaiseLuaEvent("OnInstanceEvent", "OnInstCleanFinish", {v});
}

// ---------------------------------------------------------------- checks

int32_t SPlayerInstanceClean::ChkInstClean(int32_t mapId, int32_t level, int32_t type, int32_t count,
                                           int32_t itemCount) const
{
    const SPlayer* me = SGetMe();
    IInstanceWorld& world = SInstanceWorld();
    SInstMapFacts here;
    // A negative count would turn every cost below into a credit.
    if (me == nullptr || mapId <= 0 || !IsLevel(level) || !IsType(type) || count < 0 || itemCount > count ||
        CanCleanInstanceLv(mapId, level) == 0 || !world.GetAvatarMap(&here))
        return kInstCleanErrFailed;
    // A sweep cannot start while the avatar stands in an instance-category map.
    if (here.instanceCate)
        return kInstCleanErrInInstance;
    if (IsInstCleaning())
        return kInstCleanErrCleaning;
    if (world.GetAvatarLevel() < world.GetInstanceMinLv(mapId, level))
        return kInstCleanErrLessLv;
    if (me->GetPointVal(1) < GetInstCleanNeedFightVal(mapId, level, type))
        return kInstCleanErrLessFight;
    // Products of a count and a table value in 64 bits: neither may wrap.
    const int64_t price = int64_t{count} * GetInstCleanCostMoney(mapId, level, type);
    // For the gold type, only the money in the bag box is counted.
    if (type == kInstCleanCostGold && me->GetItemList().GetItemboxMoney(SPlayerItemList::kBagBox) < price)
        return kInstCleanErrLessGold;
    if (type == kInstCleanCostIB && AvailableIB(*me) < price)
        return kInstCleanErrLessIB;
    if (me->GetTotalFatigue() < int64_t{count} * world.GetFatigueCost(mapId, level))
        return kInstCleanErrLessFatigue;
    const SPlayerInstanceChoicer& choicer = me->GetInstanceChoicer();
    const int32_t limit = choicer.GetEnterTimesLimit(mapId, level);
    // A limit of -1 skips this check. For example, limit 5, entered 3, count 3: 2 < 3 fails.
    if (limit != -1 && int64_t{limit} - choicer.GetEnterTimes(mapId, level) < count)
        return kInstCleanErrLessEnterTimes;
    // The bonus item is checked only when some are to be used.
    if (itemCount > 0) {
        int32_t code[4] = {};
        if (!CleanCfgItem("instclean_addexp_item", code))
            return kInstCleanErrFailed;
        if (me->CountItemInBox(code[0], code[1], code[2]) < itemCount)
            return kInstCleanErrLessUseItemCnt;
    }
    // Each run needs two free slots, so count 4 needs 8.
    if (world.GetFreeBagSlots() < 2 * int64_t{count})
        return kInstCleanErrLessBagSpace;
    return kInstCleanErrNull;
}

int32_t SPlayerInstanceClean::CalcInstCleanResidueTime() const
{
    if (!IsInstCleaning())
        return 0;
    const int32_t perRun = CleanMapId > 0 ? GetInstCleanCostTime(CleanMapId, CleanLv, CleanType) : 0;
    // Unix times as the server's unsigned seconds; the sum in 64 bits.
    const int64_t end = int64_t{static_cast<uint32_t>(BeginTime)} + int64_t{perRun} * CleanCnt;
    // For example, begin 1000, 60 s per run, count 3 ends at 1180; at server time 1100, 80
    // remains. After the end the result is negative.
    return Saturate(end - int64_t{SSvrUnixTimeStamp()});
}

int32_t SPlayerInstanceClean::FinishCost() const
{
    const int64_t left = CalcInstCleanResidueTime();
    const int64_t minuteCost = GetInstCleanFshExchangeCfg();
    // Minutes are rounded up, priced per minute, then divided by 10. For example, 80 s becomes 2
    // minutes; at 25 per minute, 50/10 = 5. A time of 0 or below still costs 1.
    const int64_t cost = (left + 59) / 60 * minuteCost / 10;
    return Saturate(std::max<int64_t>(cost, 1));
}

int32_t SPlayerInstanceClean::ChkSpeedInstClean() const
{
    const SPlayer* me = SGetMe();
    if (me == nullptr)
        return kInstCleanErrFailed;
    if (!IsInstCleaning())
        return kInstCleanErrNoClean;
    // Each finishing item in the bag covers one unit of the cost.
    const int64_t due = int64_t{FinishCost()} - BagCountOf(*me, "instclean_fshclean_item");
    // When the bag items cover the whole cost, no IB is needed at all.
    if (due > 0 && AvailableIB(*me) < due)
        return kInstCleanErrLessFshIB;
    return kInstCleanErrNull;
}

// ---------------------------------------------------------------- requests

void SPlayerInstanceClean::ReqStartInstClean(int32_t mapId, int32_t level, int32_t type, int32_t count,
                                             int32_t itemCount) const
{
    if (ChkInstClean(mapId, level, type, count, itemCount) != kInstCleanErrNull)
        return;
    SRpcMsg msg;
    // The map id is sent as unsigned, followed by level, type, count and item count.
    if (msg.Begin("ReqStartInstClean") && msg.Args().PutUInt(static_cast<uint32_t>(mapId)) &&
        msg.Args().PutIntX4(level, type, count, itemCount))
        msg.Send();
}

void SPlayerInstanceClean::ReqStopInstClean() const
{
    // Nothing is sent unless a sweep is running.
    if (IsInstCleaning())
        SendRequest("ReqStopInstClean");
}

void SPlayerInstanceClean::ReqSpeedFshInstClean() const
{
    if (ChkSpeedInstClean() == kInstCleanErrNull)
        SendRequest("ReqSFInstClean");
}
