/*
 * Reads league rules from the LeagueCfg ini table and building figures from the LeagueBuild and
 * upgrade tables. From them it derives the limits, upkeep costs, building upgrade details and
 * exchange or war award items of SLeagueObj. Text lookups return "" outside their range, so
 * callers only test the first character; integer lookups return -1 (common keys) or 0 (building
 * rows). Exchange items are stored as comma-separated keys that SLeagueParseItemKeys splits; war
 * award items are item-id strings passed straight to the item manager.
 */
#include "social/league_config.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "config/cfg_family.h"
#include "config/cfg_list.h"
#include "config/league_tables.h"
#include "item/item_mgr.h"
#include "social/league_lists.h"
#include "social/league_obj.h"

namespace {

// Columns of the building attribute table ("leaguebuild.txt").
enum : int32_t {
    // BuildFigure reads these columns from the row whose id is a building's level.
    kBuildMemCntLmt = 1,
    kBuildResourceLmt = 2,
    kBuildMoneyLmt = 3,
    kBuildDiscuss = 4,
    kBuildMedicineRfh = 5,
    kBuildExchangeCnt = 6,
};

// Columns of the building upgrade table ("leaguebuildupgrade.txt"): the
// league hall's own, then those the other buildings share.
enum : int32_t {
    kUpScaleCostGold = 4,
    kUpScaleCostProsperity = 5,
    kUpScaleCostPopularity = 6,
    kUpScaleNeedProgress = 7,
    // The gold column for building b is 9 + b - 1: building 1 reads column 9, building 3 column
    // 11, building 5 column 13.
    kUpCoffersCostGold = 9,  // .. 13 for buildings 1 to 5
    kUpBuildCostProsperity = 14,
    kUpBuildCostPopularity = 15,
    kUpBuildNeedProgress = 16,
};

ILogicCfg* LeagueCfg() { return SGetFixedCfg(SCfgSlotOf("LeagueCfg")); }

const char* CfgText(int32_t section, int32_t key) { return SIniCfgGetStr(LeagueCfg(), section, key); }

// A column of the building table at a level; 0 for a level without a row.
int32_t BuildFigure(int32_t column, int32_t level)
{
    // The row id is the level itself, so a level the table lacks yields 0 rather than an error.
    const SCfgRow row = SCfgRowById(SGetFixedCfg(SCfgSlotOf("LeagueBuild")), level);
    return row.row != nullptr ? SCfgRow::GetInt(column, row) : 0;
}

} // namespace

int32_t SGetLeagueCfgInt(int32_t index)
{
    if (index < 0 || index >= kLgCfgCommonCount)
        return -1;
    return SIniCfgGetInt(LeagueCfg(), kLeagueSecCommon, index);
}

const char* SLeagueCfgKeyName(int32_t index)
{
    if (index < 0 || index >= kLgCfgCommonCount)
        return nullptr;
    const auto& sections = gLeagueCfgCreator.GetSections();
    // The name comes from the creator's section description. A table with no sections, or fewer
    // keys than the index, gives null.
    if (sections.empty() || static_cast<size_t>(index) >= sections[kLeagueSecCommon].keys.size())
        return nullptr;
    return sections[kLeagueSecCommon].keys[static_cast<size_t>(index)].name.c_str();
}

const char* SLeagueCfgDefPosName(int32_t position)
{
    return position >= 0 && position < kLgPositions ? CfgText(kLeagueSecPosition, position) : "";
}

const char* SLeagueCfgBuildName(int32_t building)
{
    return building >= 0 && building < kLeagueBuildings ? CfgText(kLeagueSecBuild, building) : "";
}

const char* SLeagueCfgPrayItem(int32_t index)
{
    return index >= 0 && index < kLeaguePrayItems ? CfgText(kLeagueSecPray, index) : "";
}

const char* SLeagueCfgWarAwardItem(int32_t index)
{
    return index >= 0 && index < 8 ? CfgText(kLeagueSecWarAwardItem, index) : "";
}

void SLeagueParseItemKeys(const char* text, int32_t (&values)[4])
{
    // Every slot is zeroed first, so an early return leaves the unparsed numbers at 0.
    for (int32_t& v : values)
        v = 0;
    if (text == nullptr)
        return;
    const char* p = text;
    for (int32_t i = 0; i < 4; ++i) {
        if (i > 0) {
            // A comma must follow a number directly. Spaces are skipped only after it, so "1, 2"
            // parses both numbers, while "1 ,2" stops after the first, giving {1,0,0,0}.
            if (*p != ',')
                return;
            ++p;
        }
        while (*p == ' ' || *p == '\t')
            ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return;
        int64_t n = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
            n = std::min<int64_t>(n * 10 + (*p - '0'), int64_t{1} << 32);
        n = negative ? -n : n;
        values[i] = static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
    }
}

// ---------------------------------------------------------------- figures of the league object

int32_t SLeagueObj::GetGoldLimit() const { return BuildFigure(kBuildMoneyLmt, m_attrs[kLgAttrCoffers]); }
int32_t SLeagueObj::GetResourceLimit() const { return BuildFigure(kBuildResourceLmt, m_attrs[kLgAttrStore]); }
int32_t SLeagueObj::GetMemLimit() const { return BuildFigure(kBuildMemCntLmt, m_attrs[kLgAttrHouse]); }
int32_t SLeagueObj::GetMedicinalRef() const { return BuildFigure(kBuildMedicineRfh, m_attrs[kLgAttrShop]); }
int32_t SLeagueObj::GetExchangeCntLmt() const { return BuildFigure(kBuildExchangeCnt, m_attrs[kLgAttrShop]); }
int32_t SLeagueObj::GetDiscuss() const { return BuildFigure(kBuildDiscuss, m_attrs[kLgAttrCollege]); }

int32_t SLeagueObj::GetBaseMaintainGold() const
{
    // The upkeep is hall level × key 28 + key 29, computed in 64 bits and clamped. Level 3 with
    // 100 and 50 gives 350.
    const int64_t gold = int64_t{m_attrs[kLgAttrLevel]} * SGetLeagueCfgInt(kLgCfgScaleCfg0) + SGetLeagueCfgInt(kLgCfgScaleCfg1);
    return static_cast<int32_t>(std::clamp<int64_t>(gold, INT32_MIN, INT32_MAX));
}

int32_t SLeagueObj::GetNormalMaintainGold() const
{
    int64_t levels = m_attrs[kLgAttrLevel];
    // The hall level is added to the level of every attribute from kLgAttrCoffers through
    // kLgAttrCollege; the sum is then priced by keys 30 and 31 on top of the base upkeep.
    for (int32_t b = kLgAttrCoffers; b <= kLgAttrCollege; ++b)
        levels += m_attrs[b];
    const int64_t gold =
        levels * SGetLeagueCfgInt(kLgCfgBuildCfg0) + SGetLeagueCfgInt(kLgCfgBuildCfg1) + GetBaseMaintainGold();
    return static_cast<int32_t>(std::clamp<int64_t>(gold, INT32_MIN, INT32_MAX));
}

int32_t SLeagueObj::GetExchangeNeedContribute() const { return SGetLeagueCfgInt(kLgCfgPrayCostConb); }

SLeagueBuildInfo* SLeagueObj::GetBuildInfoByIdx(int32_t building)
{
    if (building < 0 || building >= kLeagueBuildings)
        return nullptr;
    // One member is reused: each call overwrites the same SLeagueBuildInfo, so any pointer from an
    // earlier call then shows the new building.
    m_buildInfo = SLeagueBuildInfo{};
    SLgCopyText(m_buildInfo.Name, SLeagueCfgBuildName(building));
    const int32_t level = GetLeagueBuildLv(building);
    m_buildInfo.Level = level;
    const SCfgRow row = SCfgRowById(SGetLeagueBuildUpgradeTable(), level);
    // Building 0, the hall, reads its own four columns. The others share the progress, prosperity
    // and popularity columns but each has its own gold column.
    const bool hall = building == 0;
    m_buildInfo.ConsumeGold = SCfgRow::GetInt(hall ? kUpScaleCostGold : kUpCoffersCostGold + building - 1, row);
    m_buildInfo.NeedProgress = SCfgRow::GetInt(hall ? kUpScaleNeedProgress : kUpBuildNeedProgress, row);
    m_buildInfo.ConsumeProsperity = SCfgRow::GetInt(hall ? kUpScaleCostProsperity : kUpBuildCostProsperity, row);
    m_buildInfo.ConsumePopularity = SCfgRow::GetInt(hall ? kUpScaleCostPopularity : kUpBuildCostPopularity, row);
    return &m_buildInfo;
}

SItem* SLeagueObj::GetExchangeItemByIdx(int32_t index)
{
    const char* text = SLeagueCfgPrayItem(index);
    SItemMgr* items = SGetItemMgr();
    // Empty text means the index is outside 0 to 4 or the key is missing.
    if (text[0] == '\0' || items == nullptr)
        return nullptr;
    int32_t k[4];
    SLeagueParseItemKeys(text, k);
    return items->GetDescItem(k[0], k[1], k[2], k[3]);
}

SItem* SLeagueObj::GetWarAwardItem(int32_t index)
{
    const char* text = SLeagueCfgWarAwardItem(index);
    SItemMgr* items = SGetItemMgr();
    if (text[0] == '\0' || items == nullptr)
        return nullptr;
    return items->GetDescItemByItemIdStr(text);
}
