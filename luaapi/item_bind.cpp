/*
 * Implements the item script calls as small adapters over SItem and its neighbours. Most read one
 * template cell through TemplateInt or TemplateStr, or test genre and particular through
 * IsMaterial. The batch accessors check position and index with InBatch before they index the
 * fixed arrays, and Flag turns each boolean into the 0 or 1 the scripts receive. One group returns
 * constants whatever the item. The armour-set calls receive an SArmorsetView under the
 * SArmorsetQueryer type and cast it back through View before each call, so AsQueryer and View must
 * stay exact inverses.
 */
#include "luaapi/item_bind.h"

#include "config/item_improve_tables.h"
#include "config/item_settings.h"
#include "config/item_templates.h"
#include "item/compound.h"
#include "item/item.h"
#include <lua.hpp>

#include "core/client_core.h"
#include "world/obj/obj_set.h"

namespace {

// Booleans leave as ints, 1 for true and 0 for false, so scripts get numbers rather than Lua
// booleans.
int Flag(bool value) { return value ? 1 : 0; }

bool IsMaterial(const SItem* item, int32_t particular)
{
    // A material is recognised by its particular within the materials genre: IsMaterial(item, 1)
    // holds for genre kItemGenreMaterials with particular 1, the case IsGemStone tests.
    return item->GetGeneral() == kItemGenreMaterials && item->GetParticular() == particular;
}

bool InBatch(int32_t position, int32_t index)
{
    // Position indexes the batch arrays and index the attribute arrays, so both are bounded;
    // callers that need only a position check pass index 0.
    return position >= 0 && position < kItemBatchCount && index >= 0 && index < kItemRandomAttrCount;
}

// The view was pushed under the scripts' class name; the pointer still
// addresses the item manager's SArmorsetView.
const SArmorsetView* View(SArmorsetQueryer* queryer) { return reinterpret_cast<const SArmorsetView*>(queryer); }

}  // namespace

namespace zk_luaitem {

// ---- template cells

int32_t GetItemQuality(SItem* item) { return item->TemplateInt(kItemAttrQuality); }
uint32_t CanOverdataDiscard(SItem* item)
{
    return static_cast<uint32_t>(item->TemplateInt(kItemAttrOverdataCanDiscard));
}
int32_t GetDeathDropType(SItem* item) { return item->TemplateInt(kItemAttrDropMode); }
uint32_t GetDlgId(SItem* item) { return static_cast<uint32_t>(item->TemplateInt(kItemAttrDlgId)); }
int32_t GetSellPrice(SItem* item) { return item->TemplateInt(kItemAttrSellPrice); }
const char* GetIntro(SItem* item) { return item->TemplateStr(kItemAttrIntro); }
int32_t GetGroup(SItem* item) { return item->TemplateInt(kItemAttrGroup); }
int32_t GetCDTime(SItem* item) { return item->TemplateInt(kItemAttrCdTime); }
int32_t GetDurStyle(SItem* item) { return item->TemplateInt(kItemAttrDurabilityDisplayStyle); }
int32_t GetLevelRequirementFromTemplate(SItem* item) { return item->TemplateInt(kItemAttrLvReq); }
int32_t GetActivateAttrCnt(SItem* item) { return item->TemplateInt(kItemAttrActiveCnt); }
int32_t GetOverDateLeftTime(SItem* item) { return item->TemplateInt(kItemAttrOverdateTime); }
// The upgrade and feed counts read the same cell as GetActivateAttrCnt, so all three always give
// the same answer.
int32_t GetUpgradeAttrCnt(SItem* item) { return item->TemplateInt(kItemAttrActiveCnt); }
int32_t GetFeedAttrCnt(SItem* item) { return item->TemplateInt(kItemAttrActiveCnt); }
int32_t GetTipsParamType(SItem* item) { return item->TemplateInt(kItemAttrTipsParamType); }
int32_t GetGuidShortcut(SItem* item) { return item->TemplateInt(kItemAttrReqUsPos); }
int32_t GetResType(SItem* item) { return item->TemplateInt(kItemAttrFigurePart); }
int32_t GetUseItemCostIB(SItem* item) { return item->TemplateInt(kItemAttrPackItemUseIb); }
int32_t GetStoneRuleIdx(SItem* item) { return item->TemplateInt(kItemAttrFatigue); }

int32_t GetMaxStackCount(SItem* item)
{
    // A level-1 task item answers 0 before the template is read.
    if (item->GetGeneral() == kItemGenreTask && item->GetLevel() == 1)
        return 0;
    return item->TemplateInt(kItemAttrStack);
}

int32_t GetFeedAttrType(SItem* item, int32_t index)
{
    // The range guard keeps kItemAttrActiveType0 + index among the active-type cells; an index at
    // or past kItemActiveCount answers -1 instead of reading a later cell.
    if (index < 0 || index >= kItemActiveCount)
        return -1;
    return item->TemplateInt(kItemAttrActiveType0 + index);
}

// ---- the template id and stored fields

int32_t GetGenre(SItem* item) { return item->GetGeneral(); }
int32_t GetDetailType(SItem* item) { return item->GetDetail(); }
uint32_t IsBind(SItem* item) { return static_cast<uint32_t>(item->GetBind()); }
int IsLocked(SItem* item) { return Flag(item->GetLockCount() > 0); }
int IsBroken(SItem* item) { return Flag(item->GetDurability() == 0); }
// A target item is one flagged neither as no-target nor as NPC-target.
int IsItemTarget(SItem* item) { return Flag(!item->IsNoTarget() && !item->IsNpcTarget()); }
int IsEquip(SItem* item) { return Flag(item->GetGeneral() == kItemGenreEquip); }
int IsDress(SItem* item)
{
    const int32_t detail = item->GetDetail();
    // Example: equipment with detail 20 is not dress, while detail 10 or 30 is; any other genre
    // never is.
    return Flag(item->GetGeneral() == kItemGenreEquip && (detail < 16 || detail > 26));
}
int32_t GetValue(SItem* item) { return item->GetCachedValue(); }
// Compared with 15 rather than with zero: any requirement value except 15 counts as having one.
int HasProfRequire(SItem* item) { return Flag(item->HasProfRequire() != 15); }
int IsMatchProfRequire(SItem* item, int32_t profession)
{
    // Professions outside 0 to 4 answer 0 before the item is asked.
    return Flag(profession >= 0 && profession <= 4 && item->IsMatchProfRequire(profession));
}
int IsPersuiting(SItem* item, SPlayer* player) { return Flag(player != nullptr && item->IsPersuiting(player)); }
int IsOverdate(SItem* item)
{
    const uint32_t expiry = item->GetExpiry();
    // An expiry of 0 means none; otherwise the item is expired once the server time passes it,
    // e.g. expiry 1000 with server time 1001.
    return Flag(expiry != 0 && SSvrUnixTimeStamp() > expiry);
}
int IsShowMaxAppendVal(SItem* item)
{
    if (IsMaterial(item, 1))
        return 0;
    // Gems answer 0 first, then equipment of sub type 2 hides the maximum append value while
    // everything else shows it.
    return Flag(!(item->GetGeneral() == kItemGenreEquip && item->GetEquipSubType() == 2));
}
int IsShowRangeVal(SItem* item) { return Flag(!IsMaterial(item, 1)); }
int32_t GetEquipPartType(SItem* item)
{
    // Anything that is not equipment answers -1 without asking the item for a part type.
    return item->GetGeneral() == kItemGenreEquip ? item->GetEquipPartType() : -1;
}
// The level of a reset-valuable material, and -1 for any other item.
int32_t GetResetValuableFunc(SItem* item) { return IsMaterial(item, 5) ? item->GetLevel() : -1; }

// ---- materials

int IsUpgradeStone(SItem* item) { return Flag(IsMaterial(item, 4)); }
int IsGemStone(SItem* item) { return Flag(IsMaterial(item, 1)); }
int IsUninlayRune(SItem* item) { return Flag(IsMaterial(item, 2)); }
int IsCreateSlotChisel(SItem* item) { return Flag(IsMaterial(item, 7)); }
int IsResetValuable(SItem* item) { return Flag(IsMaterial(item, 5)); }
int IsUnbindStone(SItem* item) { return Flag(IsMaterial(item, 9)); }
int IsCrtSkillItem(SItem* item) { return Flag(IsMaterial(item, 6)); }
int IsRideSkillItem(SItem* item) { return Flag(IsMaterial(item, 10)); }
int IsStoneCompound(SItem* item) { return Flag(IsMaterial(item, 12)); }
int IsInheritRund(SItem* item, int32_t level) { return Flag(IsMaterial(item, 3) && item->GetLevel() == level); }

// ---- attributes and batches

int32_t GetRandomAttrType(SItem* item, int32_t index) { return index < 0 ? -1 : item->GetRandomAttrType(index); }
int32_t GetRandomAttrVal(SItem* item, int32_t index, int32_t second)
{
    return index < 0 ? -1 : item->GetRandomAttrVal(index, second);
}
int IsRandomBatchValid(SItem* item, int32_t position)
{
    // Passes index 0 so InBatch tests only the position; a batch whose id is 0 counts as empty.
    return Flag(InBatch(position, 0) && item->batches[position].id != 0);
}
int32_t GetRandomBatchAttrVal(SItem* item, int32_t position, int32_t index)
{
    return InBatch(position, index) ? item->batchVals[position][index] : 0;
}
int32_t GetRandomBatchAttrFullVal(SItem* item, int32_t position, int32_t index)
{
    // The batch must be in range and filled, because the stored batch id, not the position, is
    // what GetBatchAttrFullVal receives.
    if (!InBatch(position, index) || item->batches[position].id == 0)
        return 0;
    return item->GetBatchAttrFullVal(item->batches[position].id, index);
}
int IsResetType(SItem* item, int32_t type) { return Flag(type >= 0 && item->IsResetType(type)); }
int32_t GetResetBatchAttrVal(SItem* item, int32_t position, int32_t index)
{
    // Reads the reset copy of the batch values, with the same range guard as
    // GetRandomBatchAttrVal.
    return InBatch(position, index) ? item->resetBatchVals[position][index] : 0;
}
int IsResetBatchValid(SItem* item, int32_t position)
{
    return Flag(InBatch(position, 0) && item->resetBatches[position].id != 0);
}

// ---- settings

int32_t GetFullProbCostIB(SItem*) { return SItemCfgInt(kItemCfgCommonVar, kItemUpgradeFullibCost); }
// Both settings come from the common section of the item configuration, so every item returns the
// same number and the argument is unused.
int32_t GetUnBindCntLmt(SItem*) { return SItemCfgInt(kItemCfgCommonVar, kItemUnbindCntLmt); }

// ---- fixed answers

int32_t GetMaxBasicStatusCount(SItem*) { return 1; }
int32_t IsType(SItem*, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t GetMaxInlayStatusCount(SItem*) { return 1; }
SStatus* GetDescInlayStatus(SItem*, int32_t, int32_t) { return nullptr; }
int32_t GetMaxInlayArrangeStatusNum(SItem*) { return 1; }
int32_t IsIdentified(SItem*, int32_t) { return 1; }
int32_t CanRoll(SItem*) { return 1; }
int32_t GetCurActivateAttrVal(SItem*, int32_t) { return 0; }
int32_t GetFeedMoney(SItem*, int32_t) { return 0; }
int32_t GetFeedIB(SItem*, int32_t) { return 0; }
int32_t GetSelectableAttrCnt(SItem*) { return 3; }
int32_t GetCurFeedAttrVal(SItem*, int32_t) { return 0; }
// The batch counts report the bounds InBatch enforces, so a script looping up to them never
// reaches the zero answers of the guard.
int32_t GetMaxRandomBatchCnt(SItem*) { return kItemBatchCount; }
int32_t GetMaxRandomBatchAttrCnt(SItem*, int32_t) { return kItemRandomAttrCount; }
int32_t GetModAttr(SItem*, int32_t) { return 0; }
int32_t GetUpgradeAttrModVal(SItem*, int32_t) { return 0; }
int32_t GetPotencyAttrCnt(SItem*) { return 5; }

// ---- SClientCompound

int32_t GetMoneyVal(SClientCompound* list, int32_t position, int32_t) { return list->GetMoneyVal(position); }

// ---- SObj

void CastEF(SObj* obj, const char* effect, lua_State* L)
{
    // Looks at Lua stack slot 2 directly because effect alone cannot show whether the script
    // passed nil; with nil the effect is left as it is.
    if (effect != nullptr && !lua_isnil(L, 2))
        obj->CastEF(effect);
}

// ---- SArmorsetQueryer

SArmorsetQueryer* AsQueryer(SArmorsetView* view) { return reinterpret_cast<SArmorsetQueryer*>(view); }
// Each call casts back through View, which is correct only for a pointer made by AsQueryer from a
// real SArmorsetView.
int IsValid(SArmorsetQueryer* view) { return View(view)->IsValid(); }
const char* GetDesc(SArmorsetQueryer* view) { return View(view)->GetDesc(); }
int32_t GetTotalPartsNum(SArmorsetQueryer* view) { return View(view)->GetTotalPartsNum(); }
const char* GetArmorName(SArmorsetQueryer* view) { return View(view)->GetArmorName(); }
const char* GetAttrDesc(SArmorsetQueryer* view, int32_t worn) { return View(view)->GetAttrDesc(worn); }
uint32_t GetCountStatusId(SArmorsetQueryer* view, int32_t worn) { return View(view)->GetCountStatusId(worn); }

}  // namespace zk_luaitem
