#pragma once
// Items, compound lists, ground objects and armour sets as the scripts see
// them: the calls whose binding adds something to the logic's own method (a
// template cell read on the spot, a range test before an array, a constant
// the scripts still ask for, a nil argument). Each takes the object first,
// never null (the binding checks self first), and carries the Lua name so
// that a binding's messages name the function the script called; the
// package sees them through a using-directive.
#include <cstdint>

class SItem;
class SPlayer;
class SClientCompound;
struct SObj;
struct SStatus;
struct SArmorsetQueryer;
struct SArmorsetView;
struct lua_State;

namespace zk_luaitem {

// ---- SItem: template cells (0, or "" for a text, without a template)
int32_t GetItemQuality(SItem* item);
uint32_t CanOverdataDiscard(SItem* item);
int32_t GetDeathDropType(SItem* item);
uint32_t GetDlgId(SItem* item);
int32_t GetSellPrice(SItem* item);
const char* GetIntro(SItem* item);
int32_t GetGroup(SItem* item);
int32_t GetCDTime(SItem* item);
int32_t GetDurStyle(SItem* item);
int32_t GetLevelRequirementFromTemplate(SItem* item);
int32_t GetActivateAttrCnt(SItem* item);
int32_t GetOverDateLeftTime(SItem* item);
int32_t GetUpgradeAttrCnt(SItem* item);
int32_t GetFeedAttrCnt(SItem* item);
int32_t GetTipsParamType(SItem* item);
int32_t GetGuidShortcut(SItem* item);
int32_t GetResType(SItem* item);
int32_t GetUseItemCostIB(SItem* item);
int32_t GetStoneRuleIdx(SItem* item);
// 0 for a task item of level 1, whatever its template says.
int32_t GetMaxStackCount(SItem* item);
// -1 outside positions 0 to 4.
int32_t GetFeedAttrType(SItem* item, int32_t index);

// ---- SItem: the template id and stored fields
int32_t GetGenre(SItem* item);
int32_t GetDetailType(SItem* item);
uint32_t IsBind(SItem* item);
int IsLocked(SItem* item);
int IsBroken(SItem* item);
int IsItemTarget(SItem* item);
int IsEquip(SItem* item);
// Equipment outside the attribute parts 16 to 26.
int IsDress(SItem* item);
// The cached value; computed (and kept) while it reads -1.
int32_t GetValue(SItem* item);
// 1 when the requirement leaves out one of the four professions.
int HasProfRequire(SItem* item);
// 0 for a profession outside 0 to 4.
int IsMatchProfRequire(SItem* item, int32_t profession);
// 0 for a nil player.
int IsPersuiting(SItem* item, SPlayer* player);
// Expired: an expiry time is set and the server clock is past it.
int IsOverdate(SItem* item);
int IsShowMaxAppendVal(SItem* item);
int IsShowRangeVal(SItem* item);
int32_t GetEquipPartType(SItem* item);
int32_t GetResetValuableFunc(SItem* item);

// ---- SItem: materials of genre 2 told by their particular
int IsUpgradeStone(SItem* item);
int IsGemStone(SItem* item);
int IsUninlayRune(SItem* item);
int IsCreateSlotChisel(SItem* item);
int IsResetValuable(SItem* item);
int IsUnbindStone(SItem* item);
int IsCrtSkillItem(SItem* item);
int IsRideSkillItem(SItem* item);
int IsStoneCompound(SItem* item);
int IsInheritRund(SItem* item, int32_t level);

// ---- SItem: attributes and batches, with their ranges
int32_t GetRandomAttrType(SItem* item, int32_t index);
int32_t GetRandomAttrVal(SItem* item, int32_t index, int32_t second);
int IsRandomBatchValid(SItem* item, int32_t position);
int32_t GetRandomBatchAttrVal(SItem* item, int32_t position, int32_t index);
// Attribute `index` of the batch at `position` (not a batch id).
int32_t GetRandomBatchAttrFullVal(SItem* item, int32_t position, int32_t index);
int IsResetType(SItem* item, int32_t type);
int32_t GetResetBatchAttrVal(SItem* item, int32_t position, int32_t index);
int IsResetBatchValid(SItem* item, int32_t position);

// ---- SItem: settings of the item configuration file
int32_t GetFullProbCostIB(SItem* item);
int32_t GetUnBindCntLmt(SItem* item);

// ---- SItem: questions the scripts still ask, with fixed answers
int32_t GetMaxBasicStatusCount(SItem* item);
int32_t IsType(SItem* item, int32_t a, int32_t b, int32_t c, int32_t d);
int32_t GetMaxInlayStatusCount(SItem* item);
SStatus* GetDescInlayStatus(SItem* item, int32_t a, int32_t b);
int32_t GetMaxInlayArrangeStatusNum(SItem* item);
int32_t IsIdentified(SItem* item, int32_t x);
int32_t CanRoll(SItem* item);
int32_t GetCurActivateAttrVal(SItem* item, int32_t index);
int32_t GetFeedMoney(SItem* item, int32_t x);
int32_t GetFeedIB(SItem* item, int32_t x);
int32_t GetSelectableAttrCnt(SItem* item);
int32_t GetCurFeedAttrVal(SItem* item, int32_t index);
int32_t GetMaxRandomBatchCnt(SItem* item);
int32_t GetMaxRandomBatchAttrCnt(SItem* item, int32_t x);
int32_t GetModAttr(SItem* item, int32_t x);
int32_t GetUpgradeAttrModVal(SItem* item, int32_t index);
int32_t GetPotencyAttrCnt(SItem* item);

// ---- SClientCompound
// The second argument is checked by the binding but does not enter the
// result.
int32_t GetMoneyVal(SClientCompound* list, int32_t position, int32_t second);

// ---- SObj
// Nil leaves the effect name as it is (the runtime hands a nil text on as
// "", which clears it, so the call's state tells the two apart: the effect
// is argument 2).
void CastEF(SObj* obj, const char* effect, lua_State* L);

// ---- SArmorsetQueryer: the item manager's armour-set view
// (SArmorsetView), published under the scripts' class name: push
// AsQueryer(view) with the type "SArmorsetQueryer".
SArmorsetQueryer* AsQueryer(SArmorsetView* view);
int IsValid(SArmorsetQueryer* view);
const char* GetDesc(SArmorsetQueryer* view);
int32_t GetTotalPartsNum(SArmorsetQueryer* view);
const char* GetArmorName(SArmorsetQueryer* view);
const char* GetAttrDesc(SArmorsetQueryer* view, int32_t worn);
uint32_t GetCountStatusId(SArmorsetQueryer* view, int32_t worn);

}  // namespace zk_luaitem
