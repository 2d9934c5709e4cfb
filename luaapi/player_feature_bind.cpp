/*
 * Wrappers that present the player's achievements, titles, faces, marriage, life plant and stall
 * to the scripts. Most read one cell of a config table on the spot, turn a truth value into 1 or
 * 0, or give a signed value as unsigned. Achievement and title ids reach their rows through
 * SCfgRowOfId. Colour numbers and the effect lookup use their number as the row itself. The table
 * classes passed as self are read directly as the config table they derive from. The three
 * marriage requests have empty bodies, so a script's call does nothing beyond the binding's own
 * argument checks.
 */
#include "luaapi/player_feature_bind.h"

#include "config/cfg_list.h"
#include "config/cfg_row.h"

namespace {

// Achievement table columns the scripts read cell by cell.
enum : int32_t {
    kAchName = 1,
    kAchGroup = 2,
    kAchColor = 3,
    kAchCond = 4,
    kAchDesc = 6,
    kAchExtraDesc = 7,
    kAchBuffId = 8,
    kAchExp = 9,
    kAchMoney = 10,
    kAchBindMoney = 11,
    kAchEf = 16,
    kAchSimpDesc = 17,
    kAchValid = 18,
    // One past the table's last column: no such cell.
    kAchPriority = 20,
};
// Both colour tables: the name, then the colour value.
enum : int32_t { kColourName = 0, kColourVal = 1 };
// Title table columns.
enum : int32_t { kTitleColor = 3, kTitleValid = 125 };
// Face table columns.
enum : int32_t { kFaceImage = 1 };

// Each table is fetched by its slot name on every call rather than kept, so a replaced table is
// seen at once.
ILogicCfg* AchTable() { return SGetFixedCfg(SCfgSlotOf(kPlayerAchieveName)); }
ILogicCfg* AchColourTable() { return SGetFixedCfg(SCfgSlotOf(kAchieveColorGroupName)); }
ILogicCfg* TitleTable() { return SGetFixedCfg(SCfgSlotOf(kPlayerTitleName)); }
ILogicCfg* TitleColourTable() { return SGetFixedCfg(SCfgSlotOf(kTitleColorGroupName)); }

int32_t AchInt(int32_t column, int32_t id) { return SCfgGetInt(column, AchTable(), SCfgRowOfId(id)); }
const char* AchStr(int32_t column, int32_t id) { return SCfgGetStr(column, AchTable(), SCfgRowOfId(id)); }

// A table class is a tab table: its object is the table the readers take.
ILogicCfg* Table(const STabConfigHelper* table) { return const_cast<STabConfigHelper*>(table); }

} // namespace

namespace zk_luafeat {

// ---------------------------------------------------------------- achievements

uint32_t IsGained(SPlayerAchievement* self, int32_t id) { return self->IsGained(id) ? 1 : 0; }
// The logic's bool becomes 1 or 0 so the scripts get a number.
uint32_t IsRwded(SPlayerAchievement* self, int32_t id) { return self->IsRwded(id) ? 1 : 0; }
int32_t GetTotalAchievementCnt(SPlayerAchievement*) { return SCfgGetRowCount(AchTable()); }
uint32_t GetAchParentId(SPlayerAchievement*, int32_t id)
{
    // Static lookup: the achievement object passed by the script is not consulted.
    return static_cast<uint32_t>(SPlayerAchievement::GetAchParentId(id));
}
const char* GetAchName(SPlayerAchievement*, int32_t id) { return AchStr(kAchName, id); }
const char* GetAchGroup(SPlayerAchievement*, int32_t id) { return AchStr(kAchGroup, id); }
int32_t GetAchColor(SPlayerAchievement*, int32_t id) { return AchInt(kAchColor, id); }
const char* GetAchCond(SPlayerAchievement*, int32_t id) { return AchStr(kAchCond, id); }
const char* GetAchDesc(SPlayerAchievement*, int32_t id) { return AchStr(kAchDesc, id); }
const char* GetAchExtraDesc(SPlayerAchievement*, int32_t id) { return AchStr(kAchExtraDesc, id); }
int32_t GetAchExp(SPlayerAchievement*, int32_t id) { return AchInt(kAchExp, id); }
uint32_t GetAchStatusId(SPlayerAchievement*, int32_t id) { return static_cast<uint32_t>(AchInt(kAchBuffId, id)); }
int32_t GetAchBindMoney(SPlayerAchievement*, int32_t id) { return AchInt(kAchBindMoney, id); }
int32_t GetAchMoney(SPlayerAchievement*, int32_t id) { return AchInt(kAchMoney, id); }

SItem* GetAchRwdItem(SPlayerAchievement*, int32_t id, int32_t slot)
{
    // The negative check comes first, and the static method takes the slot before the id, the
    // reverse of the script's order.
    return slot < 0 ? nullptr : SPlayerAchievement::GetAchRwdItem(slot, id);
}

// The same count for every id, whatever its filled reward cells.
int32_t GetAchRwdMaxCnt(SPlayerAchievement*, int32_t) { return kAchieveItemCount; }
int32_t GetAchPriority(SPlayerAchievement*, int32_t id) { return AchInt(kAchPriority, id); }
const char* GetColorDescStr(SPlayerAchievement*, int32_t colour)
{
    // The colour number is the row itself, not passed through SCfgRowOfId. Column 1 holds the
    // value and column 0 the name.
    return SCfgGetStr(kColourVal, AchColourTable(), colour);
}
const char* GetColorDescName(SPlayerAchievement*, int32_t colour)
{
    return SCfgGetStr(kColourName, AchColourTable(), colour);
}
int32_t GetMaxColorNum(SPlayerAchievement*) { return SCfgGetRowCount(AchColourTable()); }
// For example, id 5 reads row 5 here, while GetAchName(5) reads the row SCfgRowOfId(5) gives.
const char* GetAchEFName(SPlayerAchievement*, int32_t id)
{
    // Row id itself; a negative id has no row.
    return SCfgGetStr(kAchEf, AchTable(), id < 0 ? -1 : id);
}
const char* GetSimpDesc(SPlayerAchievement*, int32_t id) { return AchStr(kAchSimpDesc, id); }
uint32_t IsEnabled(SPlayerAchievement*, int32_t id) { return static_cast<uint32_t>(AchInt(kAchValid, id)); }

// ---------------------------------------------------------------- tables

int32_t GetRowNum(SPlayerAchieveCfg* self) { return SCfgGetRowCount(Table(self)); }
const char* GetGroup(SPlayerAchieveCfg* self, int32_t id)
{
    // Reads the table object the script holds, not the one AchTable fetches by name, with the same
    // column layout.
    return SCfgGetStr(kAchGroup, Table(self), SCfgRowOfId(id));
}
int32_t GetColor(SPlayerAchieveCfg* self, int32_t id) { return SCfgGetInt(kAchColor, Table(self), SCfgRowOfId(id)); }
int32_t GetTemplateNum(SPlayerTitleSet* self) { return SCfgGetRowCount(Table(self)); }
// Overloads are told apart by the self type; titles keep their colour in column 3.
int32_t GetColor(SPlayerTitleSet* self, int32_t id) { return SCfgGetInt(kTitleColor, Table(self), SCfgRowOfId(id)); }

// ---------------------------------------------------------------- titles

uint32_t GetParentTitle(SPlayerTitleObj* self) { return static_cast<uint32_t>(self->GetParentTitle()); }

uint32_t HaveTitle(SPlayerTitle* self, int32_t id) { return self->HaveTitle(id) ? 1 : 0; }
uint32_t GetTitleByColor(SPlayerTitle*, int32_t colour)
{
    return static_cast<uint32_t>(SPlayerTitle::GetTitleByColor(colour));
}
const char* GetColorDescStr(SPlayerTitle*, int32_t colour)
{
    return SCfgGetStr(kColourVal, TitleColourTable(), colour);
}
const char* GetColorDescName(SPlayerTitle*, int32_t colour)
{
    return SCfgGetStr(kColourName, TitleColourTable(), colour);
}
int32_t GetMaxColorNum(SPlayerTitle*) { return SCfgGetRowCount(TitleColourTable()); }
// The count of titles this player holds, narrowed to 32 bits, as against GetTotalTitleCnt's table
// rows.
int32_t GetTitleCnt(SPlayerTitle* self) { return static_cast<int32_t>(self->Titles.size()); }
int32_t GetTotalTitleCnt(SPlayerTitle*) { return SCfgGetRowCount(TitleTable()); }
uint32_t IsEnabled(SPlayerTitle*, int32_t id)
{
    // Reads the title table's kTitleValid column; the stored number is handed back as unsigned.
    return static_cast<uint32_t>(SCfgGetInt(kTitleValid, TitleTable(), SCfgRowOfId(id)));
}

// ---------------------------------------------------------------- faces

int32_t GetFaceNum(const SPlayerFaceSet* self) { return SCfgGetRowCount(Table(self)); }
// With a 30-row face table, ids 1 and 30 are valid while 0 and 31 are not.
uint32_t IsValidFace(const SPlayerFaceSet* self, int32_t id) { return id >= 1 && id <= GetFaceNum(self) ? 1 : 0; }
const char* GetFaceImage(const SPlayerFaceSet* self, int32_t id)
{
    // Does not check IsValidFace first; the id goes straight to SCfgRowOfId.
    return SCfgGetStr(kFaceImage, Table(self), SCfgRowOfId(id));
}

// ---------------------------------------------------------------- marriage

void ReqMarriage(SPlayerMarriager*, int32_t, int32_t) {}
// Arguments are accepted and discarded; nothing is sent or changed.
void ChoiceWedding(SPlayerMarriager*, int32_t, int32_t, int32_t) {}
void WeddingGift(SPlayerMarriager*, int32_t, const char*) {}
uint32_t GetWeddingGoldCost(SPlayerMarriager* self, int32_t type)
{
    // The logic's signed cost is handed back as unsigned, with no range check here.
    return static_cast<uint32_t>(self->GetWeddingGoldCost(type));
}
uint32_t GetWeddingIBCost(SPlayerMarriager* self, int32_t type)
{
    return static_cast<uint32_t>(self->GetWeddingIBCost(type));
}
uint32_t GetLuxuryWeddingDisCount(SPlayerMarriager* self)
{
    return static_cast<uint32_t>(self->GetLuxuryWeddingDisCount());
}

// Static call; both the cooper object and the script's number are ignored.
void ReqCloseWeddingChoose(SPlayerMarriageCooper*, int32_t) { SPlayerMarriageCooper::ReqCloseWeddingChoose(); }

// ---------------------------------------------------------------- life plant and stall

uint32_t CanHarvest(SPlayerLifePlant*) { return static_cast<uint32_t>(SPlayerLifePlant::CanHarvest()); }

// The name goes to the logic unchanged, with no empty-name check here, unlike the mount's Rename.
void Rename(SPlayerSale* self, const char* name) { self->Rename(name); }

} // namespace zk_luafeat
