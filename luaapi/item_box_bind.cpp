/*
 * Fits SPlayerItemList, the NPC shop and the item viewer to the argument lists of the scripts.
 * Most functions reorder arguments into the list's own order, ignore trailing doubles or fill
 * fixed zeros, and several requests have empty bodies. The slot creation, distilling, inheritance
 * and chisel calls reset the list's cursor with BeginIter before the list searches, and slot and
 * inlay results go to SReportInlayResult. The calls that work on one item find it by id through
 * SearchID and do nothing when no item matches.
 */
#include "luaapi/item_box_bind.h"

#include "item/armorset_monitor.h"
#include "item/item.h"
#include "item/item_inlay.h"
#include "item/item_viewer.h"
#include "item/npc_shop.h"
#include "item/player_item_list.h"

namespace zk_luabox {

void ReqUseItem(SPlayerItemList* list, uint32_t id, uint32_t target, int32_t value)
{
    // The list takes the target before the id, so the script's id and target are swapped here.
    list->ReqUseItem(target, id, value);
}

void ReqMoveItem(SPlayerItemList* list, int32_t place, int32_t position, int32_t targetPlace,
                 int32_t targetPosition, int32_t count)
{
    // The scripts cannot set the third and sixth arguments of the list's move, which always
    // receive 0.
    list->ReqMoveItem(place, position, 0, targetPlace, targetPosition, 0, count);
}

void ReqAutoMoveItem(SPlayerItemList* list, int32_t place, int32_t position, int32_t targetPlace, double)
{
    // The list wants the position before the place, the reverse of the script's order; the
    // trailing double is ignored.
    list->ReqAutoMoveItem(position, place, targetPlace);
}

int32_t ReqMoveMoney(SPlayerItemList* list, int32_t place, int32_t targetPlace, int32_t amount)
{
    // The amount moves to second place, ahead of the target place, for both money moves.
    return list->ReqMoveMoney(place, amount, targetPlace);
}

int32_t ReqMoveBindMoney(SPlayerItemList* list, int32_t place, int32_t targetPlace, int32_t amount)
{
    return list->ReqMoveBindMoney(place, amount, targetPlace);
}

void ReqArrange(SPlayerItemList* list, int32_t place, uint32_t ascending)
{
    // Only zero or not matters to the sort.
    list->ReqArrange(place, ascending != 0 ? 1 : 0);
}

int32_t CountItemInBox(SPlayerItemList* list, int32_t general, int32_t detail, int32_t particular, double)
{
    return list->CountItemInBox(general, detail, particular);
}

int32_t CountItemIBBuyItemInBox(SPlayerItemList* list, int32_t general, int32_t detail, int32_t particular, double)
{
    return list->CountItemIBBuyItemInBox(general, detail, particular);
}

SItem* FindColorInItemBox(SPlayerItemList* list, int32_t general, int32_t detail, int32_t particular,
                          int32_t level, int32_t colour, uint32_t skipLocked, uint32_t atLeast)
{
    // The colour goes first in the list's search, ahead of the item's general, detail, particular
    // and level.
    return list->FindColorInItemBox(colour, general, detail, particular, level, skipLocked, atLeast);
}

const SArmorSetState* FindArmorSetState(SPlayerItemList* list, uint32_t id)
{
    // The script's unsigned id is reinterpreted as the signed set id the list expects.
    return list->FindArmorSetState(static_cast<int32_t>(id));
}

// These requests accept the script's arguments and do nothing; OnEquipChanged below forwards,
// always with 0.
void ReqActiveStone(SPlayerItemList*, double) {}
void RequireFeed(SPlayerItemList*, double, double) {}
void ReqUprade(SPlayerItemList*, double, double, double, double) {}
void AcceptFeed(SPlayerItemList*, double) {}
void ReqRenew(SPlayerItemList*, double, double) {}
void OnEquipChanged(SPlayerItemList* list, double) { list->OnEquipChanged(0); }

void StoneFeedResult(SPlayerItemList* list, uint32_t id, double, double, double, double, int32_t value)
{
    // Of the script's seven arguments only the value and the id reach the list, value first.
    list->StoneFeedResult(value, id);
}

int32_t GetUpgradeOnceTime(SPlayerItemList*) { return SPlayerItemList::GetUpgradeOnceTime(); }
int32_t GetUpgradeMaxCDTime(SPlayerItemList*) { return SPlayerItemList::GetUpgradeMaxCDTime(); }

void ProcessResetBaseAttr(SPlayerItemList* list, uint32_t id, int32_t choice)
{
    // An unknown id does nothing; otherwise the item applies the chosen reset itself.
    if (SItem* item = list->SearchID(id))
        item->ApplyResetBaseAttr(choice);
}

void ProcessReplaceBaseAttr(SPlayerItemList* list, uint32_t id, int32_t choice)
{
    if (SItem* item = list->SearchID(id))
        item->ApplyReplaceBaseAttr(choice);
}

void ProcRepackagedItem(SPlayerItemList* list, uint32_t id, const char* content)
{
    // A null content string reaches the parser as empty text.
    if (SItem* item = list->SearchID(id))
        item->ParseRepackagedContent(content != nullptr ? content : "");
}

// The slot work, the inheritance and the colour search look for their tools
// and materials with the list's one cursor: each leaves it at the start, so
// a script's walk around such a call starts over rather than going on from
// wherever the search stopped.
void ReqCreateSlot(SPlayerItemList* list, uint32_t id)
{
    list->BeginIter();
    SReportInlayResult(list->ReqCreateSlot(id));
}

void ReqInlay(SPlayerItemList* list, uint32_t id, uint32_t stoneId, int32_t slot)
{
    SReportInlayResult(list->ReqInlay(id, stoneId, slot));
}

void ReqDistilInlay(SPlayerItemList* list, uint32_t id, int32_t slot)
{
    list->BeginIter();
    SReportInlayResult(list->ReqDistilInlay(id, slot));
}

int32_t ChkInherit(SPlayerItemList* list, uint32_t sourceId, uint32_t targetId, int32_t mode)
{
    list->BeginIter();
    return list->ChkInherit(sourceId, targetId, static_cast<uint32_t>(mode));
}

void ReqInherit(SPlayerItemList* list, uint32_t sourceId, uint32_t targetId, int32_t mode)
{
    list->BeginIter();
    list->ReqInherit(sourceId, targetId, static_cast<uint32_t>(mode));
}

SItem* GetCrtSlotChiselByEquip(SPlayerItemList* list, uint32_t id)
{
    list->BeginIter();
    return list->GetCrtSlotChiselByEquip(id);
}

int32_t GetReclaimTotalNum(SPlayerItemList*) { return SPlayerItemList::GetReclaimTotalNum(); }
int32_t GetTreasureAreaTypeCnt(SPlayerItemList*) { return SPlayerItemList::GetTreasureAreaTypeCnt(); }

int32_t GetTreasureCost(SPlayerItemList* list, int32_t area, int32_t kind)
{
    // A negative area answers 0 without asking the list; the same holds for the two calls below.
    return area < 0 ? 0 : list->GetTreasureCost(area, kind);
}

int32_t GetTreasureTimesCnt(SPlayerItemList* list, int32_t area, int32_t kind)
{
    return area < 0 ? 0 : list->GetTreasureTimesCnt(area, kind);
}

int32_t GetTreasureAreaLvLimit(SPlayerItemList* list, int32_t area, int32_t bound)
{
    return area < 0 ? 0 : list->GetTreasureAreaLvLimit(area, bound);
}

int32_t GetCostRewardTypeMaxCnt(SPlayerItemList*, double) { return SPlayerItemList::GetCostRewardTypeMaxCnt(); }
int32_t GetCostRewardItemMaxNum(SPlayerItemList*, double, double)
{
    return SPlayerItemList::GetCostRewardItemMaxNum();
}

SSellItemInfo* GetSaleInfoByIdx(SPlayerBuySell* shop, int32_t index)
{
    // Script indices start at 0 and are checked against the shop's current item count; the shop
    // numbers its entries from 1, so index 0 asks for entry 1.
    if (index < 0 || index >= shop->GetCurShopItemNum())
        return nullptr;
    return shop->GetSaleInfo(static_cast<uint32_t>(index) + 1u);
}

const SArmorSetState* GetArmorsetState(SPlayerItemViewer* viewer, uint32_t id)
{
    const auto setId = static_cast<int32_t>(id);
    // Ids of 0 or less, including any id above INT32_MAX once cast to int32_t, answer nullptr
    // without asking the viewer.
    return setId > 0 ? viewer->GetArmorsetState(setId) : nullptr;
}

}  // namespace zk_luabox
