// The scripts' questions about maps, instance-choice groups and the per-map
// tables. Every index that comes from a script is checked at both ends: a
// level, point or sub-map index out of range answers as a map without a row
// would, never as a neighbouring column.
#include <string>

#include "config/cfg_numbers.h"
#include "map/map.h"
#include "map/map_set.h"
#include "map/map_set_tables.h"

using namespace mapsettables;

namespace {

// Template columns read per instance level (level l at first + l) and per
// large-map point (x, y, desc at first + 3 p).
enum : int32_t {
    kColLvMin0 = 13,
    kColFatigue0 = 16,
    kColReqCount0 = 19,
    kColRecommend0 = 22,
    kColBaseExp0 = 25,
    kColDropItem0 = 134,  // four per level: 134 + 4 l .. 137 + 4 l
    kColItemDesc0 = 146,
    kColTotalDesc0 = 149,
    kColTimesLimit0 = 180,  // three per level: limit, limit type, player limit
    kTabPoints = 8,
    kDropItemsPerLevel = 4,
};

bool IsLevel(int32_t level)
{
    return level >= 0 && level < kMaxInstanceLv;
}

// An integer of the map's row at first + level; `none` when the map has no
// row or the level is outside 0..2.
int32_t LevelInt(int32_t mapId, int32_t level, int32_t firstCol, int32_t none)
{
    const SCfgRow row = TemplateRow(mapId);
    if (!row.row || !IsLevel(level))
        return none;
    return SCfgRow::GetInt(firstCol + level, row);
}

// A text of the map's row at first + level; null when the map has no row or
// the level is outside 0..2.
const char* LevelText(int32_t mapId, int32_t level, int32_t firstCol)
{
    const SCfgRow row = TemplateRow(mapId);
    if (!row.row || !IsLevel(level))
        return nullptr;
    return SCfgRow::GetStr(firstCol + level, row);
}

// The column of point p's field (0 x, 1 y, 2 desc); -1 outside 0..7.
int32_t TabPointColumn(int32_t point, int32_t field)
{
    if (point < 0 || point >= kTabPoints)
        return -1;
    return kMapTplTabPoint0 + 3 * point + field;
}

int32_t TabPointInt(int32_t mapId, int32_t point, int32_t field)
{
    const int32_t col = TabPointColumn(point, field);
    const SCfgRow row = TemplateRow(mapId);
    if (!row.row || col < 0)
        return 0;
    return SCfgRow::GetInt(col, row);
}

// The sub-map's integer; `none` when the group has no row or k is outside
// 0..14.
int32_t SubMapInt(int32_t g, int32_t k, int32_t offset, int32_t none = 0)
{
    const SCfgRow row = GroupRow(g);
    const int32_t col = SubMapColumn(k, offset);
    if (!row.row || col < 0)
        return none;
    return SCfgRow::GetInt(col, row);
}

std::string SubMapText(int32_t g, int32_t k, int32_t offset)
{
    return SCfgRow::GetStr(SubMapColumn(k, offset), GroupRow(g));
}

// The template row of sub-map k's map; empty when there is none.
SCfgRow SubMapTemplateRow(int32_t g, int32_t k)
{
    const SCfgRow group = GroupRow(g);
    const int32_t col = SubMapColumn(k, kInstChoiceMapId);
    if (!group.row || col < 0)
        return SCfgRow{};
    return TemplateRow(SCfgRow::GetInt(col, group));
}

// The drop-item text of an item (0..3) and level of sub-map k's map; null
// when either index is out of range or the map has no row.
const char* DropItemText(int32_t g, int32_t k, int32_t item, int32_t level)
{
    if (item < 0 || item >= kDropItemsPerLevel || !IsLevel(level))
        return nullptr;
    const SCfgRow row = SubMapTemplateRow(g, k);
    if (!row.row)
        return nullptr;
    return SCfgRow::GetStr(kColDropItem0 + kDropItemsPerLevel * level + item, row);
}

const SInstChoiceMapInfo* ChoiceInfo(int32_t mapId)
{
    const SInstanceChoice* choice = SAsInstanceChoice(InstanceChoices());
    return choice ? choice->GetMapInfo(mapId) : nullptr;
}

// A cell of a per-map table (1..512), row n 1-based; 0 for anything else.
int32_t TrapInt(int32_t m, int32_t n, int32_t column)
{
    ILogicCfg* table = TrapTable(m);
    return table ? SMapSpawnCfg::GetInt(table, n, column) : 0;
}

int32_t ReviveInt(int32_t m, int32_t n, int32_t column)
{
    ILogicCfg* table = SGetMapReviveTable(m);
    return table ? SMapSpawnCfg::GetInt(table, n, column) : 0;
}

} // namespace

// ---------------------------------------------------------------- map templates

std::string SMapSet::GetMapName(int32_t mapId) const
{
    return SCfgRow::GetStr(kMapTplName, TemplateRow(mapId));
}

std::string SMapSet::GetMapDesc(int32_t mapId) const
{
    return SCfgRow::GetStr(kMapTplDesc, TemplateRow(mapId));
}

int32_t SMapSet::GetMapType(int32_t mapId) const
{
    const SCfgRow row = TemplateRow(mapId);
    return row.row ? SCfgRow::GetInt(kMapTplType, row) : 0;
}

int32_t SMapSet::GetInstanceMinLv(int32_t mapId, int32_t level) const
{
    // The table has three levels; any higher one asks for the last.
    return LevelInt(mapId, level < kMaxInstanceLv ? level : kMaxInstanceLv - 1, kColLvMin0, 0);
}

int32_t SMapSet::GetFatigueCost(int32_t mapId, int32_t level) const
{
    return LevelInt(mapId, level, kColFatigue0, 0);
}

int32_t SMapSet::GetReqPlayerCount(int32_t mapId, int32_t level) const
{
    return LevelInt(mapId, level, kColReqCount0, 0);
}

int32_t SMapSet::GetRecommendLv(int32_t mapId, int32_t level) const
{
    return LevelInt(mapId, level, kColRecommend0, 0);
}

int32_t SMapSet::GetInstExtraGiftCost(int32_t mapId, int32_t level) const
{
    if (level >= kMaxInstanceLv)
        return 0;
    // A parent of 0 in the table means the map itself (SGetParentMapId).
    const int32_t parent = SGetParentMapId(Templates(), mapId);
    if (parent == 0)
        return 0;
    // A negative level reads like a parent without a row: -1.
    return LevelInt(parent, level, kMapTplRwdCoinLv0, -1);
}

const char* SMapSet::GetMapItemRwdDesc(int32_t mapId, int32_t level) const
{
    return LevelText(mapId, level, kColItemDesc0);
}

const char* SMapSet::GetMapRwdDesc(int32_t mapId, int32_t level) const
{
    return LevelText(mapId, level, kColTotalDesc0);
}

int32_t SMapSet::GetMapCondRefreshType(int32_t mapId, int32_t level) const
{
    const SCfgRow row = TemplateRow(mapId);
    if (!row.row || !IsLevel(level))
        return 0;
    return SCfgRow::GetInt(kColTimesLimit0 + 3 * level + 1, row);
}

int32_t SMapSet::GetRecMinLv(int32_t mapId) const
{
    return SCfgRow::GetInt(kMapTplRecLvMin, TemplateRow(mapId));
}

int32_t SMapSet::GetRecMaxLv(int32_t mapId) const
{
    return SCfgRow::GetInt(kMapTplRecLvMax, TemplateRow(mapId));
}

int32_t SMapSet::GetTabPX(int32_t mapId, int32_t point) const
{
    return TabPointInt(mapId, point, 0);
}

int32_t SMapSet::GetTabPY(int32_t mapId, int32_t point) const
{
    return TabPointInt(mapId, point, 1);
}

std::string SMapSet::GetTabPDesc(int32_t mapId, int32_t point) const
{
    return SCfgRow::GetStr(TabPointColumn(point, 2), TemplateRow(mapId));
}

// ---------------------------------------------------------------- instance-choice groups

std::string SMapSet::GetInstanceGroupName(int32_t g) const
{
    return SCfgRow::GetStr(kInstChoiceGroupName, GroupRow(g));
}

std::string SMapSet::GetInstanceGroupDesc(int32_t g) const
{
    return SCfgRow::GetStr(kInstChoiceGroupDesc, GroupRow(g));
}

std::string SMapSet::GetInstanceGroupImage(int32_t g) const
{
    return SCfgRow::GetStr(kInstChoiceGroupImage, GroupRow(g));
}

int32_t SMapSet::GetInstacneGroupMapNum(int32_t g) const
{
    const SCfgRow row = GroupRow(g);
    return row.row ? SCfgRow::GetInt(kInstChoiceGroupMapCount, row) : 0;
}

int32_t SMapSet::GetInstanceGroupMapSubId(int32_t g, int32_t k) const
{
    return SubMapInt(g, k, kInstChoiceMapId);
}

int32_t SMapSet::GetInstanceGroupMapSubPosX(int32_t g, int32_t k) const
{
    return SubMapInt(g, k, kInstChoicePosX);
}

int32_t SMapSet::GetInstanceGroupMapSubPosY(int32_t g, int32_t k) const
{
    return SubMapInt(g, k, kInstChoicePosY);
}

int32_t SMapSet::GetInstanceGroupMapSubPriority(int32_t g, int32_t k) const
{
    return SubMapInt(g, k, kInstChoiceCondPriority);
}

std::string SMapSet::GetInstanceGroupMapSubDesc(int32_t g, int32_t k) const
{
    return SubMapText(g, k, kInstChoiceDesc);
}

std::string SMapSet::GetInstanceGroupMapSubBossImage(int32_t g, int32_t k) const
{
    return SubMapText(g, k, kInstChoiceBossImage);
}

std::string SMapSet::GetInstanceGroupMapSubBossMiniDisable(int32_t g, int32_t k) const
{
    return SubMapText(g, k, kInstChoiceBossMiniDisable);
}

std::string SMapSet::GetInstanceGroupMapSubBossMiniEnable(int32_t g, int32_t k) const
{
    return SubMapText(g, k, kInstChoiceBossMiniEnable);
}

std::string SMapSet::GetInstanceGroupMapSubPageName(int32_t g, int32_t k) const
{
    return SubMapText(g, k, kInstChoicePage);
}

std::string SMapSet::GetInstanceGroupMapSubFlag(int32_t g, int32_t k) const
{
    // The flag is an integer column; the scripts take it as text, so the
    // number is handed over in decimal ("" when there is no such sub-map;
    // an empty cell reads -1 like every integer cell).
    const SCfgRow row = GroupRow(g);
    const int32_t col = SubMapColumn(k, kInstChoiceFlag);
    if (!row.row || col < 0)
        return {};
    return std::to_string(SCfgRow::GetInt(col, row));
}

bool SMapSet::IsInstanceGroupMapSubLvEnabled(int32_t g, int32_t k, int32_t level) const
{
    if (level < 0 || level >= 32)
        return false;
    // A missing mask reads -1: every level enabled.
    const uint32_t mask = static_cast<uint32_t>(SubMapInt(g, k, kInstChoiceLvMask, 0));
    return (mask >> level) & 1u;
}

int32_t SMapSet::GetInstanceGroupMapSubRwdItemCnt(int32_t g, int32_t k, int32_t level) const
{
    int32_t count = 0;
    while (count < kDropItemsPerLevel) {
        const char* text = DropItemText(g, k, count, level);
        if (!text || !*text)
            break;
        ++count;
    }
    return count;
}

bool SMapSet::GetInstanceGroupMapSubRwdItemCode(int32_t g, int32_t k, int32_t item, int32_t level,
                                                int32_t code[4]) const
{
    const char* text = DropItemText(g, k, item, level);
    int32_t v[4] = {};
    if (!text || !code || SParseNumberList(text, ',', v, 4) != 4)
        return false;
    for (int32_t i = 0; i < 4; ++i)
        code[i] = v[i];
    return true;
}

int32_t SMapSet::GetInstanceGroupMapSubRwdExp(int32_t g, int32_t k, int32_t level) const
{
    const SCfgRow row = SubMapTemplateRow(g, k);
    if (!row.row || !IsLevel(level))
        return 0;
    return SCfgRow::GetInt(kColBaseExp0 + level, row);
}

int32_t SMapSet::GetInstSelId(int32_t mapId) const
{
    const SInstChoiceMapInfo* info = ChoiceInfo(mapId);
    return info && info->groupRow != 0 ? info->subMapIndex : 0;
}

int32_t SMapSet::GetInstanceChoiceGroup(int32_t mapId) const
{
    const SInstChoiceMapInfo* info = ChoiceInfo(mapId);
    return info ? info->groupRow : 0;
}

// ---------------------------------------------------------------- per-map tables

int32_t SMapSet::GetRevPosX(int32_t m, int32_t n) const
{
    return ReviveInt(m, n, kReviveX);
}

int32_t SMapSet::GetRevPosY(int32_t m, int32_t n) const
{
    return ReviveInt(m, n, kReviveY);
}

int32_t SMapSet::GetRevPosZ(int32_t m, int32_t n) const
{
    return ReviveInt(m, n, kReviveZ);
}

int32_t SMapSet::GetTrapPosX(int32_t m, int32_t n) const
{
    return TrapInt(m, n, kTrapX);
}

int32_t SMapSet::GetTrapPosY(int32_t m, int32_t n) const
{
    return TrapInt(m, n, kTrapY);
}

int32_t SMapSet::GetTrapPosZ(int32_t m, int32_t n) const
{
    return TrapInt(m, n, kTrapZ);
}

int32_t SMapSet::GetTrapInstanceGroupId(int32_t m, int32_t n) const
{
    return TrapInt(m, n, kTrapInsChoiceId);
}

int32_t SMapSet::GetTrapStyle(int32_t m, int32_t n) const
{
    const int32_t style = TrapInt(m, n, kTrapStyle);
    return style < 0 ? 0 : style;
}
