#pragma once
// The player's achievements and titles, votes, marriage, faces, life plant
// and stall as the scripts see them: the calls whose binding adds something
// to the logic's own method (a table cell read on the spot, a truth value as
// a number, an unsigned view of a signed value, a call that only checks its
// arguments). Each takes the object first, never null (the binding checks
// self first), and carries the Lua name so that a binding's messages name
// the function the script called; the package sees them through a
// using-directive.
#include <cstdint>

#include "config/player_tables.h"
#include "item/stall.h"
#include "player/achievement_title.h"
#include "player/func_switch.h"
#include "social/marriage.h"

class SItem;
class SCreature;

namespace zk_luafeat {

// ---- SPlayerAchievement: ids 1 to 512 keep a state; rows are id - 1
uint32_t IsGained(SPlayerAchievement* self, int32_t id);
uint32_t IsRwded(SPlayerAchievement* self, int32_t id);
int32_t GetTotalAchievementCnt(SPlayerAchievement* self);
uint32_t GetAchParentId(SPlayerAchievement* self, int32_t id);
const char* GetAchName(SPlayerAchievement* self, int32_t id);
const char* GetAchGroup(SPlayerAchievement* self, int32_t id);
int32_t GetAchColor(SPlayerAchievement* self, int32_t id);
const char* GetAchCond(SPlayerAchievement* self, int32_t id);
const char* GetAchDesc(SPlayerAchievement* self, int32_t id);
const char* GetAchExtraDesc(SPlayerAchievement* self, int32_t id);
int32_t GetAchExp(SPlayerAchievement* self, int32_t id);
uint32_t GetAchStatusId(SPlayerAchievement* self, int32_t id);
int32_t GetAchBindMoney(SPlayerAchievement* self, int32_t id);
int32_t GetAchMoney(SPlayerAchievement* self, int32_t id);
// Null for a negative slot, a slot past the four reward columns or an
// empty cell; else the item module's one description item.
SItem* GetAchRwdItem(SPlayerAchievement* self, int32_t id, int32_t slot);
int32_t GetAchRwdMaxCnt(SPlayerAchievement* self, int32_t id);
// The table declares no priority column: the cell past the last one, -1.
int32_t GetAchPriority(SPlayerAchievement* self, int32_t id);
const char* GetColorDescStr(SPlayerAchievement* self, int32_t colour);
const char* GetColorDescName(SPlayerAchievement* self, int32_t colour);
int32_t GetMaxColorNum(SPlayerAchievement* self);
// Row id, not id - 1: the effect of the next achievement.
const char* GetAchEFName(SPlayerAchievement* self, int32_t id);
const char* GetSimpDesc(SPlayerAchievement* self, int32_t id);
uint32_t IsEnabled(SPlayerAchievement* self, int32_t id);

// ---- SPlayerAchieveCfg and SPlayerTitleSet: the table itself
int32_t GetRowNum(SPlayerAchieveCfg* self);
const char* GetGroup(SPlayerAchieveCfg* self, int32_t id);
int32_t GetColor(SPlayerAchieveCfg* self, int32_t id);
int32_t GetTemplateNum(SPlayerTitleSet* self);
int32_t GetColor(SPlayerTitleSet* self, int32_t id);

// ---- SPlayerTitleObj
uint32_t GetParentTitle(SPlayerTitleObj* self);

// ---- SPlayerTitle
uint32_t HaveTitle(SPlayerTitle* self, int32_t id);
uint32_t GetTitleByColor(SPlayerTitle* self, int32_t colour);
const char* GetColorDescStr(SPlayerTitle* self, int32_t colour);
const char* GetColorDescName(SPlayerTitle* self, int32_t colour);
int32_t GetMaxColorNum(SPlayerTitle* self);
int32_t GetTitleCnt(SPlayerTitle* self);
int32_t GetTotalTitleCnt(SPlayerTitle* self);
uint32_t IsEnabled(SPlayerTitle* self, int32_t id);

// ---- SPlayerFaceSet: faces 1 to the row count
int32_t GetFaceNum(const SPlayerFaceSet* self);
uint32_t IsValidFace(const SPlayerFaceSet* self, int32_t id);
const char* GetFaceImage(const SPlayerFaceSet* self, int32_t id);

// ---- SPlayerMarriager: the calls the server no longer answers check
// their arguments and do nothing else
void ReqMarriage(SPlayerMarriager* self, int32_t a, int32_t b);
void ChoiceWedding(SPlayerMarriager* self, int32_t a, int32_t b, int32_t c);
void WeddingGift(SPlayerMarriager* self, int32_t a, const char* text);
uint32_t GetWeddingGoldCost(SPlayerMarriager* self, int32_t type);
uint32_t GetWeddingIBCost(SPlayerMarriager* self, int32_t type);
uint32_t GetLuxuryWeddingDisCount(SPlayerMarriager* self);

// ---- SPlayerMarriageCooper: the number is not used
void ReqCloseWeddingChoose(SPlayerMarriageCooper* self, int32_t unused);

// ---- SPlayerLifePlant
uint32_t CanHarvest(SPlayerLifePlant* self);

// ---- SPlayerSale
// The stall renamed; the scripts get no result.
void Rename(SPlayerSale* self, const char* name);

} // namespace zk_luafeat
