// The server's item move (message 108): equip, unequip, box moves with
// stacking and swapping, and the bag sizes that follow the extension slots.
#include <cstdint>

#include "core/lua_event.h"
#include "item/item.h"
#include "item/item_box.h"
#include "item/item_move.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"

namespace {

// Upgradable items are tracked only while they are worn or in the item box, so moving between
// these two places changes no upgrade list.
bool IsUpgradePlace(int32_t place) { return place == kPosEquip || place == kPosItemBox; }

// Keeps the upgrade lists in step with an item that went from one place to
// another (its id map entry already names the new place).
void NotePlaceChange(SPlayerItemList& list, SItem* item, int32_t from, int32_t to)
{
    // `item` can be null here, for example when EquipFromBox had no worn item to swap out.
    if (item == nullptr || from == to)
        return;
    // An item with no id map entry is left out of the upgrade lists. The lists take the map
    // iterator.
    auto it = list.GetIdMap().find(item->GetID());
    if (it == list.GetIdMap().end())
        return;
    if (item->CanbeUpgrade()) {
        if (IsUpgradePlace(from) && !IsUpgradePlace(to))
            list.OnUpgradableRmv(it);
        else if (!IsUpgradePlace(from) && IsUpgradePlace(to))
            list.OnUpgradableAdd(it);
    } else if (item->IsUpgradeStone()) {
        // Stones count only while in the item box. A move between two other places reaches neither
        // branch.
        if (from == kPosItemBox)
            list.OnUpgradeStoneRmv(item->kind);
        else if (to == kPosItemBox)
            list.OnUpgradeStoneAdd(item->kind);
    }
}

// Rewrites the id map entry with the item's pool index and new place. An item with no entry is
// ignored.
void SetEntry(SPlayerItemList& list, const SItem* item, int32_t place, int32_t column, int32_t row)
{
    auto it = list.GetIdMap().find(item->GetID());
    if (it != list.GetIdMap().end())
        it->second = SItemPlace{item->GetPoolIndex(), place, column, row};
}

// Which box moves the move step carries out, by source place.
bool IsBoxMoveAllowed(int32_t src, int32_t dst)
{
    // Equipment is absent from this table because ApplyMove handles it separately. The task box
    // only moves within itself, and the extension places only move to their own box.
    switch (src) {
    case kPosItemBox:
        return dst == kPosItemBox || dst == kPosStore || dst == kPosTrade || dst == kPosItemBoxExtend ||
               dst == kPosStoreExtend || dst == kPosRideBag;
    case kPosStore: return dst == kPosItemBox || dst == kPosStore || dst == kPosStoreExtend;
    case kPosTrade: return dst == kPosItemBox || dst == kPosTrade;
    case kPosItemBoxExtend: return dst == kPosItemBox || dst == kPosItemBoxExtend;
    case kPosStoreExtend: return dst == kPosStore || dst == kPosStoreExtend;
    case kPosTaskBox: return dst == kPosTaskBox;
    case kPosRideBag: return dst == kPosItemBox || dst == kPosRideBag;
    case kPosTreasureBag: return dst == kPosItemBox || dst == kPosTreasureBag;
    default: return false;
    }
}

} // namespace

void SPlayerItemList::ApplyMove(int32_t dstPlace, int32_t dstColumn, int32_t dstRow, int32_t srcPlace,
                                int32_t srcColumn, int32_t srcRow)
{
    // Moving an item onto its own slot does nothing; no check or event runs.
    if (srcPlace == dstPlace && srcColumn == dstColumn && srcRow == dstRow)
        return;
    // CanMove decides first. The branches below only choose how the move is carried out.
    if (!CanMove(srcPlace, srcColumn, srcRow, dstPlace, dstColumn, dstRow))
        return;
    bool moved = false;
    // An equipped item can only come off into the item box or the store. Any other destination
    // leaves `moved` false, so bag sizes are not touched.
    if (srcPlace == kPosEquip) {
        if (dstPlace == kPosItemBox || dstPlace == kPosStore)
            moved = UnequipToBox(srcColumn, dstPlace, dstColumn, dstRow);
    } else if (dstPlace == kPosEquip) {
        if (srcPlace == kPosItemBox || srcPlace == kPosStore)
            moved = EquipFromBox(srcPlace, srcColumn, srcRow, dstColumn);
    } else if (IsBoxMoveAllowed(srcPlace, dstPlace)) {
        // Moves between places that are not the equipment follow the table in IsBoxMoveAllowed.
        moved = BoxMove(srcPlace, srcColumn, srcRow, dstPlace, dstColumn, dstRow);
    }
    // Bag sizes are read from the slots as they are after the move, and only when a move really
    // happened.
    if (moved)
        AdjustBagSizes(srcPlace, srcColumn, srcRow, dstPlace, dstColumn, dstRow);
}

bool SPlayerItemList::BoxMove(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t dstPlace,
                              int32_t dstColumn, int32_t dstRow)
{
    // BoxOfPlace gives null for a place without a box, and that refuses the move.
    SItemBox* srcBox = BoxOfPlace(srcPlace);
    SItemBox* dstBox = BoxOfPlace(dstPlace);
    if (srcBox == nullptr || dstBox == nullptr)
        return false;
    const int32_t srcSlot = srcBox->SlotIndex(srcColumn, srcRow);
    const int32_t dstSlot = dstBox->SlotIndex(dstColumn, dstRow);
    SItem* src = srcBox->ItemAt(srcColumn, srcRow);
    SItem* dst = dstBox->ItemAt(dstColumn, dstRow);
    // The move is refused when the source slot is empty, the destination slot is invalid, or both
    // slots hold the same item.
    if (src == nullptr || dstSlot < 0 || src == dst)
        return false;
    // The pool index is taken before Remove so it can be put into the destination.
    const int32_t srcIndex = src->GetPoolIndex();

    bool srcMoved = false, dstMoved = false;
    // For an empty destination the item is taken out of its slot first and then put into the new
    // one.
    if (dst == nullptr) {
        srcBox->Remove(srcColumn, srcIndex, srcRow);
        if (!dstBox->Put(dstColumn, dstRow, srcIndex, m_nOwner)) {
            // Cannot happen for a slot the move check found free; put the
            // item back rather than lose it.
            srcBox->slots[static_cast<size_t>(srcSlot)] = srcIndex;
            ++srcBox->used;
            return false;
        }
        // Only here and in the swap does an item change place. The stacking branch only changes
        // counts.
        SetEntry(*this, src, dstPlace, dstColumn, dstRow);
        srcMoved = true;
    } else if (dst->CanStackWith(src) && dst->GetStackLimit() >= 2) {
        const int64_t limit = dst->GetStackLimit();
        const int64_t sum = static_cast<int64_t>(src->GetItemCount()) + dst->GetItemCount();
        // With a limit of 20 and a source of 15: onto a full destination of 20 the counts trade
        // places, giving 15 and 20; onto a destination of 10 they become 20 and 5.
        if (sum > limit) {
            if (dst->GetItemCount() == limit) {
                dst->SetItemCount(src->GetItemCount());
                src->SetItemCount(static_cast<int32_t>(limit));
            } else {
                dst->SetItemCount(static_cast<int32_t>(limit));
                src->SetItemCount(static_cast<int32_t>(sum - limit));
            }
        } else {
            // When the sum fits, for example 5 onto 10 giving 15, the source item is removed from
            // the list before its pool entry is released.
            dst->SetItemCount(static_cast<int32_t>(sum));
            RemoveByIDCancelTrade(src->GetID());
            SReleaseItem(srcIndex);
        }
    } else {
        // Both slots stay occupied in a swap, so the slot arrays are exchanged directly and the
        // used counts stay the same.
        srcBox->slots[static_cast<size_t>(srcSlot)] = dst->GetPoolIndex();
        dstBox->slots[static_cast<size_t>(dstSlot)] = srcIndex;
        SetEntry(*this, src, dstPlace, dstColumn, dstRow);
        SetEntry(*this, dst, srcPlace, srcColumn, srcRow);
        srcMoved = dstMoved = true;
    }

    if (srcMoved)
        NotePlaceChange(*this, src, srcPlace, dstPlace);
    if (dstMoved)
        NotePlaceChange(*this, dst, dstPlace, srcPlace);
    // The task bag event fires only when the move crosses into or out of the item box or the task
    // box. For example, item box to store fires it, and store to store extension does not.
    if ((srcPlace == kPosItemBox) != (dstPlace == kPosItemBox) || (srcPlace == kPosTaskBox) != (dstPlace == kPosTaskBox))
        SFireTaskBagChged();
    // Each slot is reported with the item it holds now. After a full merge the source slot reads
    // as empty.
    FireItemBoxChged(srcBox->ItemAt(srcColumn, srcRow), srcPlace, srcColumn);
    FireItemBoxChged(dstBox->ItemAt(dstColumn, dstRow), dstPlace, dstColumn);
    FireBagStateChged();
    return true;
}

bool SPlayerItemList::EquipFromBox(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t part)
{
    SItemBox* box = BoxOfPlace(srcPlace);
    SItem* item = box != nullptr ? box->ItemAt(srcColumn, srcRow) : nullptr;
    // Only items of the equipment genre can be put on.
    if (item == nullptr || item->GetGeneral() != kItemGenreEquip)
        return false;
    // ResolveEquipPart chooses the part from the item and the requested part. A part outside 0 ..
    // kEquipCount - 1 is refused.
    part = ResolveEquipPart(*item, part);
    if (part < 0 || part >= kEquipCount)
        return false;
    const int32_t index = item->GetPoolIndex();
    // The box slot is freed first so the worn item can take it.
    box->Remove(srcColumn, index, srcRow);
    SItem* worn = GetEquipment(part);
    if (worn != nullptr) {
        // If the worn item does not fit, the new item goes back into its slot and the equipment
        // stays as it was.
        if (!box->Put(srcColumn, srcRow, worn->GetPoolIndex(), m_nOwner)) {
            box->Put(srcColumn, srcRow, index, m_nOwner);
            return false;
        }
        SetEntry(*this, worn, srcPlace, srcColumn, srcRow);
    }
    // `m_aEquip` holds pool indices; -1 marks an empty part.
    m_aEquip[part] = index;
    SetEntry(*this, item, kPosEquip, part, 0);
    NotePlaceChange(*this, item, srcPlace, kPosEquip);
    // A null `worn` returns at once inside NotePlaceChange.
    NotePlaceChange(*this, worn, kPosEquip, srcPlace);

    // The armour set is recalculated only after the equipment array has changed.
    RecalcArmorset();
    SFireTaskBagChged();
    FireItemBoxChged(item, kPosEquip, part);
    FireItemBoxChged(box->ItemAt(srcColumn, srcRow), srcPlace, srcColumn);
    // The Lua event gets the source place and column, the part and the item.
    SRaiseLuaEvent("OnItemEvent", "OnEquipMov", {srcPlace, srcColumn, part, SLuaUserArg{item, "SItem"}});
    return true;
}

bool SPlayerItemList::UnequipToBox(int32_t part, int32_t dstPlace, int32_t dstColumn, int32_t dstRow)
{
    SItem* item = GetEquipment(part);
    SItemBox* box = BoxOfPlace(dstPlace);
    // Every check is made before anything changes.
    if (item == nullptr || box == nullptr || !box->IsValidSlot(dstColumn, dstRow))
        return false;
    // An item in the box slot is put on in exchange.
    if (box->ItemAt(dstColumn, dstRow) != nullptr)
        return EquipFromBox(dstPlace, dstColumn, dstRow, part);
    // The part is cleared before Put. If Put fails the index goes back, so the item is not lost.
    m_aEquip[part] = -1;
    if (!box->Put(dstColumn, dstRow, item->GetPoolIndex(), m_nOwner)) {
        m_aEquip[part] = item->GetPoolIndex();
        return false;
    }
    SetEntry(*this, item, dstPlace, dstColumn, dstRow);
    NotePlaceChange(*this, item, kPosEquip, dstPlace);

    RecalcArmorset();
    SFireTaskBagChged();
    // Null reports that the equipment part is now empty.
    FireItemBoxChged(nullptr, kPosEquip, part);
    FireItemBoxChged(item, dstPlace, dstColumn);
    return true;
}

void SPlayerItemList::AdjustBagSizes(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t dstPlace,
                                     int32_t dstColumn, int32_t dstRow)
{
    const SItemBox* srcBox = BoxOfPlace(srcPlace);
    const SItemBox* dstBox = BoxOfPlace(dstPlace);
    if (srcBox == nullptr || dstBox == nullptr)
        return;
    const SItem* atSrc = srcBox->ItemAt(srcColumn, srcRow);
    const SItem* atDst = dstBox->ItemAt(dstColumn, dstRow);
    int32_t delta = 0;
    // A `sized` of -1 means the move touched no extension slot, so no size changes.
    int32_t sized = -1;
    // The delta is the bag now in the extension slot minus the item that went back to the item
    // box. If BagSlots gives 10 and 6, the item box grows by 4.
    if (srcPlace == kPosItemBox && dstPlace == kPosItemBoxExtend) {
        delta = BagSlots(atDst, true) - BagSlots(atSrc, true);
        sized = kPosItemBox;
    } else if (srcPlace == kPosItemBoxExtend && dstPlace == kPosItemBox) {
        delta = BagSlots(atSrc, true) - BagSlots(atDst, true);
        sized = kPosItemBox;
    } else if ((srcPlace == kPosStore || srcPlace == kPosItemBox) && dstPlace == kPosStoreExtend) {
        delta = BagSlots(atDst, false) - BagSlots(atSrc, false);
        sized = kPosStore;
    } else if (srcPlace == kPosStoreExtend && dstPlace == kPosStore) {
        delta = BagSlots(atSrc, false) - BagSlots(atDst, false);
        sized = kPosStore;
    }
    if (sized < 0)
        return;
    // A size outside minimum .. capacity is not applied (Resize refuses it).
    BoxOfPlace(sized)->Resize(delta);
    // The size event names the box whose size the move was meant to change.
    FireBagSized(sized);
}
