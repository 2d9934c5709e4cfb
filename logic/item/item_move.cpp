// The checks and requests of item moves, splits, use and throw.
#include "item/item_move.h"

#include <cstdint>

#include "base/byte_order.h"
#include "core/client_core.h"
#include "control/robot_mgr.h"
#include "item/item.h"
#include "item/item_box.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "player/player.h"
#include "social/sys_message.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

// Places 1..kBoxCount are boxes; IsPlace below also admits 0.
bool IsBoxPlace(int32_t place) { return place >= 1 && place <= SPlayerItemList::kBoxCount; }
bool IsPlace(int32_t place) { return place >= 0 && place <= SPlayerItemList::kBoxCount; }
bool IsItemBoxOrStore(int32_t place) { return place == kPosItemBox || place == kPosStore; }

// The second slot of the parts that have one; -1 for the others.
int32_t SecondPart(int32_t part)
{
    switch (part) {
    // Parts with a second slot: 20 pairs with 26, 24 with 25 and 29 with 30.
    case 20: return 26;
    case 24: return 25;
    case 29: return 30;
    default: return -1;
    }
}

// The value is cut to its low 16 bits, so -1 is written as 0xFFFF.
void StoreLe16s(uint8_t* p, int32_t v) { StoreLe16(p, static_cast<uint16_t>(v)); }

// True when the packet layer reports non-zero.
bool Send(const uint8_t* data, uint32_t length) { return SSendPacket(data, length) != 0; }

} // namespace

// ---------------------------------------------------------------- messages

void SBuildItemUseMsg(uint8_t out[kClientItemUseLen], uint32_t itemId, uint32_t targetId, int32_t value)
{
    // Layout: type byte, then item id at 1, target id at 5 and value at 9, each as 4 little-endian
    // bytes.
    out[0] = kMsgClientItemUse;
    StoreLe32(out + 1, itemId);
    StoreLe32(out + 5, targetId);
    StoreLe32(out + 9, static_cast<uint32_t>(value));
}

void SBuildItemMoveMsg(uint8_t out[kClientItemMoveLen], int32_t srcPlace, int32_t srcColumn, int32_t srcRow,
                       int32_t dstPlace, int32_t dstColumn, int32_t dstRow)
{
    // Layout: type, source place at 1, column at 2 and row at 4 as 16-bit values, destination
    // place at 6, column at 7 and row at 9.
    out[0] = kMsgClientItemMove;
    out[1] = static_cast<uint8_t>(srcPlace);
    StoreLe16s(out + 2, srcColumn);
    StoreLe16s(out + 4, srcRow);
    out[6] = static_cast<uint8_t>(dstPlace);
    StoreLe16s(out + 7, dstColumn);
    StoreLe16s(out + 9, dstRow);
}

void SBuildItemSplitMsg(uint8_t out[kClientItemSplitLen], int32_t srcPlace, int32_t srcColumn, int32_t srcRow,
                        int32_t dstPlace, int32_t dstColumn, int32_t dstRow, int32_t count)
{
    // The slots as in a move (the server reads them unsigned here), then
    // the count.
    SBuildItemMoveMsg(out, srcPlace, srcColumn, srcRow, dstPlace, dstColumn, dstRow);
    // The move layout is built first and only the type byte is replaced, so the count at 11
    // follows the same slots.
    out[0] = kMsgClientItemSplit;
    StoreLe32(out + 11, static_cast<uint32_t>(count));
}

void SBuildItemThrowMsg(uint8_t out[kClientItemThrowLen], uint32_t itemId)
{
    out[0] = kMsgClientItemThrow;
    StoreLe32(out + 1, itemId);
}

SPendingUseItem& SGetPendingUseItem()
{
    // A function-local static: created on first call and shared by every caller, such as CheckUse.
    static SPendingUseItem pending;
    return pending;
}

// ---------------------------------------------------------------- equipment parts

bool SPlayerItemList::PartAccepts(const SItem& item, int32_t part)
{
    // A part outside the equipment range is refused before the item is looked at.
    if (part < 0 || part >= kEquipCount)
        return false;
    if (part == item.GetEquipPartType())
        return true;
    // Rings, the right-hand parts and the second ride drop fit a second slot.
    switch (item.GetDetail()) {
    // Detail 6 fits part 6, 19 fits 26, 23 fits 25 and 26 fits 30, besides each item's own part.
    case 6: return part == 6;
    case 19: return part == 26;
    case 23: return part == 25;
    case 26: return part == 30;
    default: return false;
    }
}

bool SPlayerItemList::CanEquipAt(int32_t poolIndex, int32_t part) const
{
    // Only live items of the equipment genre, with an owner, can be checked against the part and
    // the owner's needs.
    const SItem* item = SGetLiveItem(poolIndex);
    if (OwnerPlayer() == nullptr || item == nullptr || item->GetGeneral() != kItemGenreEquip)
        return false;
    return PartAccepts(*item, part) && item->CanEquipBy(m_nOwner);
}

int32_t SPlayerItemList::ResolveEquipPart(const SItem& item, int32_t part) const
{
    if (!item.IsLive() || item.GetGeneral() != kItemGenreEquip)
        return -1;
    // An explicit part is kept; only -1 asks for the slot to be chosen.
    if (part != -1)
        return part;
    const int32_t own = item.GetEquipPartType();
    const int32_t second = SecondPart(own);
    SItem* first = GetEquipment(own);
    // Parts without a second slot, or whose first slot is empty, take the item's own part.
    if (second < 0 || first == nullptr)
        return own;
    // Both slots in use: the weaker of the two worn items is replaced.
    SItem* other = GetEquipment(second);
    // An empty second slot is filled first; otherwise the second slot is chosen if its item has a
    // lower colour or a lower value, each test alone deciding.
    if (other == nullptr || other->GetColor() < first->GetColor() || other->GetValue() < first->GetValue())
        return second;
    return own;
}

// ---------------------------------------------------------------- the move check

bool SPlayerItemList::CanMove(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t dstPlace,
                              int32_t dstColumn, int32_t dstRow) const
{
    // Both places must lie in 0..kBoxCount before any box is read.
    if (OwnerPlayer() == nullptr || !IsPlace(srcPlace) || !IsPlace(dstPlace))
        return false;

    // The items on both sides, each recorded in the id map exactly there.
    const auto recordedAt = [this](const SItem* item, int32_t place, int32_t column, int32_t row) {
        const SItemPlace* entry = FindEntry(item->GetID());
        return entry != nullptr && entry->poolIndex == item->GetPoolIndex() && entry->place == place &&
               entry->column == column && entry->row == row;
    };
    SItem* src = nullptr;
    // An equipment source is taken by part index with no id map check; every other source must
    // hold an item.
    if (srcPlace == kPosEquip) {
        src = GetEquipment(srcColumn);
    } else {
        src = BoxOfPlace(srcPlace)->ItemAt(srcColumn, srcRow);
        if (src == nullptr || !recordedAt(src, srcPlace, srcColumn, srcRow))
            return false;
    }
    SItem* dst = nullptr;
    const SItemBox* dstBox = BoxOfPlace(dstPlace);
    // Places without a box, such as equipment, leave dst null and skip the slot check.
    if (dstBox != nullptr) {
        if (!dstBox->IsValidSlot(dstColumn, dstRow))
            return false;
        dst = dstBox->ItemAt(dstColumn, dstRow);
        if (dst != nullptr && !recordedAt(dst, dstPlace, dstColumn, dstRow))
            return false;
    }

    // The trade box takes only what may change hands, in both directions.
    if (dstPlace == kPosTrade && (src == nullptr || !src->CurCanExchange()))
        return false;
    if (srcPlace == kPosTrade && dst != nullptr && !dst->CurCanExchange())
        return false;
    // Locked items cannot go into the store or its extension.
    if ((dstPlace == kPosStore || dstPlace == kPosStoreExtend) && src != nullptr && src->GetLockCount() >= 1)
        return false;

    // Bags: the open size of the item box or store follows what lies in the
    // extension slots, and no occupied slot may be cut off.
    const SItemBox& itemBox = m_aBoxes[kBagBox];
    const SItemBox& store = m_aBoxes[kStoreBox];
    // Putting a bag from the item box into an extension slot: the gain is how many slots it opens;
    // it must open at least one and fit under the box capacity.
    if (srcPlace == kPosItemBox && dstPlace == kPosItemBoxExtend) {
        const int32_t gain = BagSlots(src, true);
        if (gain < 1 || static_cast<int64_t>(itemBox.openSize) + gain > itemBox.capacity)
            return false;
        const int32_t d = gain - BagSlots(dst, true);
        // A bag smaller than the one it replaces needs that many empty trailing slots, for example
        // a gain of 10 over 16 needs the last 6 empty.
        if (d < 0 && !itemBox.AreLastSlotsEmpty(-d))
            return false;
    } else if ((srcPlace == kPosItemBoxExtend && dstPlace == kPosItemBox) ||
               (srcPlace == kPosStoreExtend && dstPlace == kPosStore)) {
        const bool forItemBox = dstPlace == kPosItemBox;
        const SItemBox& box = forItemBox ? itemBox : store;
        const int32_t kept = BagSlots(dst, forItemBox);
        // A non-bag dropped back into an extension slot opens no slots and is refused.
        if (dst != nullptr && kept == 0)
            return false;
        const int32_t d = kept - BagSlots(src, forItemBox);
        if (d < 0) {
            if (!box.AreLastSlotsEmpty(-d))
                return false;
            // The slot index is row times columns plus column, and it must lie inside the box as
            // shrunk: columns 8, row 2, column 3 gives 19, allowed when the open size 40 shrinks
            // by 8 to 32.
            const int64_t index = static_cast<int64_t>(dstRow) * box.columns + dstColumn;
            if (index >= static_cast<int64_t>(box.openSize) + d)
                return false;
        }
    } else if ((srcPlace == kPosStore || srcPlace == kPosItemBox) && dstPlace == kPosStoreExtend) {
        // No capacity test: a store bag that does not fit is caught by the
        // bag adjustment, which leaves the open size as it is.
        const int32_t gain = BagSlots(src, false);
        // Only an item that opens store slots may go into the store extension.
        if (gain < 1)
            return false;
        const int32_t d = gain - BagSlots(dst, false);
        if (d < 0 && !store.AreLastSlotsEmpty(-d))
            return false;
    }

    if (IsItemBoxOrStore(srcPlace) && dstPlace == kPosEquip) {
        // src is non-null here, since a box source without an item was refused above.
        if (src->GetGeneral() != kItemGenreEquip)
            return false;
        int32_t part = dstColumn;
        // -1 picks the second slot when the item's own part is already worn, the same choice
        // ResolveEquipPart makes less fully.
        if (part == -1) {
            part = src->GetEquipPartType();
            const int32_t second = SecondPart(part);
            if (second >= 0 && GetEquipment(part) != nullptr)
                part = second;
        }
        if (!CanEquipAt(src->GetPoolIndex(), part))
            return false;
    }
    if (srcPlace == kPosEquip && IsItemBoxOrStore(dstPlace)) {
        // What lies in the box slot is swapped into the part.
        if (src == nullptr || (dst != nullptr && !CanEquipAt(dst->GetPoolIndex(), srcColumn)))
            return false;
    }
    // Stones never move directly between the stone place and the item box or store.
    if ((IsItemBoxOrStore(srcPlace) && dstPlace == kPosStone) || (srcPlace == kPosStone && IsItemBoxOrStore(dstPlace)))
        return false;
    return true;
}

bool SPlayerItemList::ResolveEquipTarget(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t dstPlace,
                                         int32_t* dstColumn) const
{
    // Only moves from the item box or store to equipment need a part resolved; all others pass
    // unchanged.
    if (!IsItemBoxOrStore(srcPlace) || dstPlace != kPosEquip)
        return true;
    SItem* item = BoxOfPlace(srcPlace)->ItemAt(srcColumn, srcRow);
    if (item == nullptr || item->GetGeneral() != kItemGenreEquip)
        return false;
    *dstColumn = ResolveEquipPart(*item, *dstColumn);
    if (CanEquipAt(item->GetPoolIndex(), *dstColumn))
        return true;
    // A refused equip tells the player, and adds the overdue message when the item has expired.
    SSysMessageId(kItemEquipRefusedString, 1);
    if (item->IsOverdue())
        SSysMessageId(kItemOverdueString, 1);
    return false;
}

// ---------------------------------------------------------------- requests

bool SPlayerItemList::SendMove(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t dstPlace,
                               int32_t dstColumn, int32_t dstRow)
{
    // The part is resolved before CanMove so both the check and the message use the same slot.
    if (!ResolveEquipTarget(srcPlace, srcColumn, srcRow, dstPlace, &dstColumn))
        return false;
    if (!CanMove(srcPlace, srcColumn, srcRow, dstPlace, dstColumn, dstRow))
        return false;
    uint8_t msg[kClientItemMoveLen];
    SBuildItemMoveMsg(msg, srcPlace, srcColumn, srcRow, dstPlace, dstColumn, dstRow);
    return Send(msg, sizeof msg);
}

bool SPlayerItemList::ReqMoveItem(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t dstPlace,
                                  int32_t dstColumn, int32_t dstRow, int32_t count)
{
    // A split is sent only between boxes and only for a count strictly between 0 and the stack
    // size: a stack of 20 with count 5 splits, count 20 or 0 moves the whole stack.
    if (IsBoxPlace(srcPlace) && IsBoxPlace(dstPlace)) {
        const SItem* item = BoxOfPlace(srcPlace)->ItemAt(srcColumn, srcRow);
        if (item != nullptr && count > 0 && count < item->GetItemCount()) {
            uint8_t msg[kClientItemSplitLen];
            SBuildItemSplitMsg(msg, srcPlace, srcColumn, srcRow, dstPlace, dstColumn, dstRow, count);
            return Send(msg, sizeof msg);
        }
    }
    return SendMove(srcPlace, srcColumn, srcRow, dstPlace, dstColumn, dstRow);
}

bool SPlayerItemList::ReqAutoMoveItem(int32_t column, int32_t srcPlace, int32_t dstPlace)
{
    // Equipment is addressed by part, any other place by its column alone with row 0.
    const SItem* item = srcPlace == kPosEquip ? GetEquipment(column) : GetItemByPlace(srcPlace, column);
    if (item == nullptr)
        return false;
    // For equipment the column stays -1, leaving the part to ResolveEquipTarget.
    int32_t dstColumn = -1;
    int32_t dstRow = 0;
    if (dstPlace != kPosEquip) {
        const SItemBox* box = BoxOfPlace(dstPlace);
        if (box == nullptr ||
            !box->FindSlotFor(item->kind, item->GetStackLimit(), item->GetItemCount(), item, &dstColumn, &dstRow))
            return false;
    }
    return ReqMoveItem(srcPlace, column, 0, dstPlace, dstColumn, dstRow, 0);
}

bool SPlayerItemList::CanUseNow(const SItem* item, uint32_t targetId)
{
    // CheckUseOn must return -1 for the item to be usable.
    if (item == nullptr || !item->IsLive() || item->CheckUseOn(m_nOwner, targetId) != -1)
        return false;
    // The automatic guide waits until the item's action is over.
    if (SClientRobotMgr* robot = SGetRobotMgr()) {
        const uint32_t now = plat::TickCount();
        // The signed difference keeps the wait test right across a tick count wrap: waitUntil 500
        // ticks ahead gives -500, so the guide is still waiting.
        const bool waiting = robot->waitUntil != 0 && static_cast<int32_t>(now - robot->waitUntil) <= 0;
        // An enabled guide that is not already waiting is held for the item's action time plus
        // 1000 ticks.
        if (robot->IsEnabled() != 0 && !waiting)
            robot->waitUntil = now + static_cast<uint32_t>(item->TemplateInt(kItemAttrActionTime)) + 1000u;
    }
    return true;
}

// Returns a code ReqUseItem switches on: 0 refused, 1 equip, 2 use, 3 put into an extension slot,
// 4 stone.
int32_t SPlayerItemList::CheckUse(uint32_t itemId, uint32_t targetId)
{
    SItem* item = SearchID(itemId);
    if (OwnerPlayer() == nullptr || item == nullptr)
        return 0;
    switch (item->GetGeneral()) {
    case kItemGenreEquip:
        return 1;
    case kItemGenreMedicine:
    case kItemGenreTask:
    case kItemGenreTarget:
    case kItemGenreHorse:
        // The pending use is recorded before the usability check, so it is set even when this use
        // is refused.
        if (item->IsCate(kItemPendingUseCategory)) {
            SGetPendingUseItem().itemId = itemId;
            SGetPendingUseItem().pending = 1;
        }
        // Task items of level 1 are bags: they go to an extension slot instead of being used.
        if (item->GetGeneral() == kItemGenreTask && item->GetLevel() == 1)
            return 3;
        return CanUseNow(item, targetId) ? 2 : 0;
    case kItemGenreStone:
        return 4;
    default:
        return 0;
    }
}

bool SPlayerItemList::ReqUseItem(uint32_t targetId, uint32_t itemId, int32_t value)
{
    SPlayer* owner = OwnerPlayer();
    // A target of 0 means the owner's own avatar, whose NPC id is sent instead.
    if (owner != nullptr && targetId == 0) {
        const SNpc* avatar = SGetNpc(owner->NpcIndex);
        targetId = avatar != nullptr ? avatar->m_nId : 0;
    }
    int32_t place = -1, column = -1, row = -1;
    switch (CheckUse(itemId, targetId)) {
    case 1:
        if (!FindItemLocation(itemId, &place, &column, &row))
            return false;
        // Equipping is a move to part -1, so the usual part choice and equip checks apply.
        return SendMove(place, column, row, kPosEquip, -1, 0);
    case 2: {
        uint8_t msg[kClientItemUseLen];
        SBuildItemUseMsg(msg, itemId, targetId, value);
        return Send(msg, sizeof msg);
    }
    case 3: {
        const SItem* bag = SearchID(itemId);
        int32_t slotColumn = -1, slotRow = 0;
        // The bag goes to the first extension slot FindSlotFor accepts; with none free the use
        // fails without a message.
        if (!FindItemLocation(itemId, &place, &column, &row) ||
            !BoxOfPlace(kPosItemBoxExtend)
                 ->FindSlotFor(bag->kind, bag->GetStackLimit(), bag->GetItemCount(), bag, &slotColumn, &slotRow))
            return false;
        return SendMove(place, column, row, kPosItemBoxExtend, slotColumn, slotRow);
    }
    case 0: {
        SSysMessageId(kItemUseRefusedString, 1);
        const SItem* item = SearchID(itemId);
        if (item != nullptr && item->IsOverdue())
            SSysMessageId(kItemOverdueString, 1);
        return false;
    }
    // Code 4 and any other code send nothing here.
    default:
        return false;
    }
}

bool SPlayerItemList::ReqThrow(uint32_t itemId)
{
    const SItemPlace* entry = FindEntry(itemId);
    const SItem* item = SearchID(itemId);
    if (entry == nullptr || item == nullptr)
        return false;
    // Only items in the item box, task box or treasure bag can be thrown.
    if (entry->place != kPosItemBox && entry->place != kPosTaskBox && entry->place != kPosTreasureBag)
        return false;
    // CanDiscard tells the player why not.
    if (item->GetLockCount() >= 1 || item->CanDiscard() == 0)
        return false;
    uint8_t msg[kClientItemThrowLen];
    SBuildItemThrowMsg(msg, itemId);
    return Send(msg, sizeof msg);
}
