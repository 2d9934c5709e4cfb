/*
 * Answers the scripts' questions about star signs and their stars and applies the constellation
 * message to the local player. Sign texts and stamp bonuses come from the sign table, whose row is
 * the sign number itself. Stars come from the star set, which lists star ids per sign and maps
 * each id to a star table row. Numbers such as the etching step and the opening level come from
 * the sign settings. Init must succeed first, because it publishes the object to the scripts as
 * ConstellaMgr.
 */
#include "task/constellation_mgr.h"

#include <algorithm>

#include "config/cfg_list.h"
#include "config/cfg_numbers.h"
#include "config/ini_config.h"
#include "config/player_feature_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "player/constellation.h"
#include "player/owner_ref.h"
#include "player/player.h"

namespace {

// Columns of the sign table and of the star table.
enum : int32_t {
    kSignName = 1,
    kSignDateDesc = 3,
    kSignBaseDesc = 4,
    kSignDetailDesc = 5,
    kSignStampPresent = 18,
    kSignStampFuncPresent = 19,
    kSignStampFinishStatus = 20,
    // Bonus k of a sign reads its attribute from column 21 + k and its value from column 24 + k,
    // so k = 0..2 uses columns 21-23 and 24-26.
    kSignStampAddAttr0 = 21,
    kSignStampAddAttrVal0 = 24,
    kStarName = 1,
    kStarSucessPro = 4,
    kStarAddAttr = 5,
    kStarAddAttrVal = 6,
};

ILogicCfg* SignTable() { return SGetFixedCfg(SCfgSlotOf("constellation")); }
ILogicCfg* SignCfg() { return SGetFixedCfg(SCfgSlotOf("constellcfg")); }
int32_t SignCfgInt(int32_t key) { return SIniCfgGetInt(SignCfg(), 0, key); }

// When the star table is not an SConstellStarSet, the dynamic_cast gives null, and every caller
// then treats the sign as having no stars.
const SConstellStarSet* StarSet() { return dynamic_cast<const SConstellStarSet*>(SGetConstellStarTable()); }

bool ValidSign(int32_t c) { return c >= 0 && c < kConstellationSigns; }

// An out-of-range sign returns "" without reading the table.
const char* SignText(int32_t column, int32_t c) { return ValidSign(c) ? SCfgGetStr(column, SignTable(), c) : ""; }

// The star table's row of entry i of sign c; empty when there is none.
SCfgRow StarRow(int32_t c, int32_t i)
{
    // Star id 0 means there is no such entry, and an empty row is returned. Callers test it
    // through row.row or pass it to the SCfgRow getters.
    const int32_t id = SConstellationMgr::GetStarId(c, i);
    return id != 0 ? SGetConstellStarRow(id, SGetConstellStarTable()) : SCfgRow{};
}

// Per month: the last day of the first sign, the first sign, the last day
// of the month (29 February included).
struct MonthSplit {
    int32_t boundary;
    int32_t first;
    int32_t lastDay;
};
// Each entry is traced by GetConstellByDataTime. For month 0, day 19 gives sign 0 and day 20 gives
// sign 1. For month 11 (boundary 21, first 11), day 22 wraps to (11 + 1) % 12 = 0.
constexpr MonthSplit kMonths[kConstellationSigns] = {
    {19, 0, 31}, {18, 1, 29}, {20, 2, 31}, {20, 3, 30}, {20, 4, 31},  {21, 5, 30},
    {22, 6, 31}, {22, 7, 31}, {22, 8, 30}, {23, 9, 31}, {21, 10, 30}, {21, 11, 31},
};

} // namespace

SConstellationMgr::SConstellationMgr() = default;

SConstellationMgr::~SConstellationMgr() = default;

std::unique_ptr<IClientLogicModule> SMakeConstellationMgr() { return std::make_unique<SConstellationMgr>(); }

bool SConstellationMgr::Init()
{
    SClientCore* core = SGetClientCore();
    // Publishing needs both the core and its script environment, and Init fails without either.
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    return SSetLuaGlobalObject("ConstellaMgr", this, "SConstellationMgr");
}

int32_t SConstellationMgr::GetStarNum(int32_t c)
{
    const SConstellStarSet* set = StarSet();
    return set != nullptr && ValidSign(c) ? static_cast<int32_t>(set->GetStarsOfType(c).size()) : 0;
}

int32_t SConstellationMgr::GetStarId(int32_t c, int32_t i)
{
    const SConstellStarSet* set = StarSet();
    return set != nullptr ? set->GetStarOfType(c, i) : 0;
}

int32_t SConstellationMgr::GetStarTotalUpAttrVal(int32_t count, int32_t c, int32_t attr)
{
    if (!ValidSign(c) || attr < 0 || attr >= kStampAttrs)
        return 0;
    // A negative count makes n negative, so the loop never runs and the result is 0.
    const int32_t n = std::min(count, GetStarNum(c));
    // The sum is built in 64 bits and clamped at the end. Two stars of 2,000,000,000 each would
    // overflow int32, so they return the clamped value instead of a wrapped one.
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        const SCfgRow row = StarRow(c, i);
        if (row.row != nullptr && SCfgRow::GetInt(kStarAddAttr, row) == attr)
            sum += SCfgRow::GetInt(kStarAddAttrVal, row);
    }
    return SClampToInt32(sum);
}

int32_t SConstellationMgr::GetConstellByDataTime(int32_t day, int32_t month0)
{
    if (month0 < 0 || month0 >= kConstellationSigns)
        return -1;
    const MonthSplit& m = kMonths[month0];
    if (day <= 0 || day > m.lastDay)
        return -1;
    return day <= m.boundary ? m.first : (m.first + 1) % kConstellationSigns;
}

bool SConstellationMgr::ApplyMessage(const uint8_t* data, uint32_t length)
{
    // The sub-id is data[1], so at least two bytes are needed. Byte 0 is not checked here.
    if (data == nullptr || length < 2)
        return false;
    SPlayer* me = SOwnerPlayer(0);
    if (me == nullptr)
        return false;
    SPlayerConstellation& sign = me->GetConstellation();
    switch (data[1]) {
    case 0:
        return sign.OnChgFortune(data, length);
    case 1:
        return sign.OnSpeedMatch(data, length);
    case 2:
        return sign.OnSyncStampData(data, length);
    case 3:
        // Sub-id 3 counts as applied whatever OnStampChanges does, because its result is not used.
        sign.OnStampChanges(data, length);
        return true;
    default:
        return false;
    }
}

const char* SConstellationMgr::GetName(int32_t c) const { return SignText(kSignName, c); }
const char* SConstellationMgr::GetDateDesc(int32_t c) const { return SignText(kSignDateDesc, c); }
const char* SConstellationMgr::GetBaseDesc(int32_t c) const { return SignText(kSignBaseDesc, c); }
const char* SConstellationMgr::GetDetailDesc(int32_t c) const { return SignText(kSignDetailDesc, c); }
const char* SConstellationMgr::GetStampPresent(int32_t c) const { return SignText(kSignStampPresent, c); }
const char* SConstellationMgr::GetStampFuncPresent(int32_t c) const { return SignText(kSignStampFuncPresent, c); }

int32_t SConstellationMgr::GetStampFshStatusId(int32_t c) const
{
    return ValidSign(c) ? SCfgGetInt(kSignStampFinishStatus, SignTable(), c) : 0;
}

int32_t SConstellationMgr::GetStampAddAttrType(int32_t c, int32_t k) const
{
    if (!ValidSign(c) || k < 0 || k >= kConstellStampBonuses)
        return -1;
    // k is already range-checked, so the column stays within the three attribute columns.
    return SCfgGetInt(kSignStampAddAttr0 + k, SignTable(), c);
}

int32_t SConstellationMgr::GetStampAddAttrVal(int32_t c, int32_t k) const
{
    if (!ValidSign(c) || k < 0 || k >= kConstellStampBonuses)
        return 0;
    return SCfgGetInt(kSignStampAddAttrVal0 + k, SignTable(), c);
}

const char* SConstellationMgr::GetStarName(int32_t c, int32_t i) const
{
    return SCfgRow::GetStr(kStarName, StarRow(c, i));
}

int32_t SConstellationMgr::GetSucessPro(int32_t c, int32_t i, int32_t n) const
{
    const SCfgRow row = StarRow(c, i);
    if (row.row == nullptr)
        return 0;
    int64_t pro = SCfgRow::GetInt(kStarSucessPro, row);
    // Many etching items and a large table step must not wrap the chance.
    if (n >= 0)
        pro += int64_t{n} * SignCfgInt(kConstellEtchedAddPro);
    return SClampToInt32(pro);
}

int32_t SConstellationMgr::GetStarAddAttrType(int32_t c, int32_t i) const
{
    return SCfgRow::GetInt(kStarAddAttr, StarRow(c, i));
}

int32_t SConstellationMgr::GetStarAddAttrVal(int32_t c, int32_t i) const
{
    const SCfgRow row = StarRow(c, i);
    // This getter tests the row itself, so a missing star gives 0. GetStarAddAttrType instead
    // hands the empty row to GetInt.
    return row.row != nullptr ? SCfgRow::GetInt(kStarAddAttrVal, row) : 0;
}

int32_t SConstellationMgr::GetUseItemAddSucPro() const { return SignCfgInt(kConstellEtchedAddPro); }

int32_t SConstellationMgr::GetOpenFuncLv() const { return SignCfgInt(kConstellOpenFuncLv); }
