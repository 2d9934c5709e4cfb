// Inlay slots: opening a slot with a chisel, setting a stone, taking stones
// out, and the server's account of an equipment item's slots (message 116).
#include "item/item_inlay.h"

#include "base/byte_order.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"

// ---------------------------------------------------------------- slot list

void SItemIndexList::ReleaseAll(std::vector<int32_t>& slots)
{
    // Released one by one from a copy: a release may reach back into the
    // list through the stone's own slots.
    const std::vector<int32_t> held = slots;
    // The list is cleared before any release runs, so a release that reaches back into it finds it
    // already empty. Entries of -1 and indices of items that are no longer live are skipped by the
    // SGetLiveItem check.
    slots.clear();
    for (const int32_t index : held)
        if (SGetLiveItem(index) != nullptr)
            SReleaseItem(index);
}

void SItemIndexList::Reset(std::vector<int32_t>& slots, int32_t n)
{
    ReleaseAll(slots);
    // For example, Reset(slots, 3) releases the old stones and leaves {-1, -1, -1}. An n of 0 or
    // below leaves the list empty.
    if (n > 0)
        slots.assign(static_cast<size_t>(n), -1);
}

void SItemIndexList::Resize(std::vector<int32_t>& slots, int32_t n, int32_t fill)
{
    // A negative n is treated as 0, which cuts and releases every entry.
    const size_t wanted = n > 0 ? static_cast<size_t>(n) : 0;
    if (wanted >= slots.size()) {
        slots.resize(wanted, fill);
        return;
    }
    // For example, {5, -1, 9} cut to 1 keeps {5}, and pool index 9 is released if it is still
    // live. Growing the same list to 5 with fill -1 gives {5, -1, 9, -1, -1}.
    std::vector<int32_t> tail(slots.begin() + static_cast<std::ptrdiff_t>(wanted), slots.end());
    // The list is shortened before the tail is released, for the same re-entry reason as
    // ReleaseAll.
    slots.resize(wanted);
    ReleaseAll(tail);
}

int32_t SItemIndexList::FindEmpty(const std::vector<int32_t>& slots)
{
    // Only the value -1 counts as empty here. An entry naming an item that is no longer live is
    // not returned, although SetAt would accept it.
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] == -1)
            return static_cast<int32_t>(i);
    return -1;
}

bool SItemIndexList::IsEmptyAt(const std::vector<int32_t>& slots, int32_t i)
{
    // An index outside the list answers true, the same as an empty slot.
    return i < 0 || static_cast<size_t>(i) >= slots.size() || slots[static_cast<size_t>(i)] == -1;
}

bool SItemIndexList::SetAt(std::vector<int32_t>& slots, int32_t i, int32_t poolIndex)
{
    // A slot whose entry names an item that is no longer live counts as free and is overwritten.
    // On success the list owns poolIndex.
    if (i < 0 || static_cast<size_t>(i) >= slots.size() || SGetLiveItem(poolIndex) == nullptr ||
        SGetLiveItem(slots[static_cast<size_t>(i)]) != nullptr)
        return false;
    slots[static_cast<size_t>(i)] = poolIndex;
    return true;
}

int32_t SItemIndexList::At(const std::vector<int32_t>& slots, int32_t i)
{
    // The entry may name an item that is no longer live; callers such as GetSlotItem have to check
    // it themselves.
    return i >= 0 && static_cast<size_t>(i) < slots.size() ? slots[static_cast<size_t>(i)] : -1;
}

// ---------------------------------------------------------------- materials

namespace {

// A chisel or un-inlay tool can be used while some are left and none of
// them is locked.
bool IsUsableTool(const SItem& item, int32_t particular)
{
    // The lock count must be 0 or below, and the stack must hold at least one item.
    return item.GetGeneral() == kItemGenreMaterials && item.GetParticular() == particular &&
           item.GetItemCount() > 0 && item.GetLockCount() <= 0;
}

// The usable tool of the item box with the lowest colour of at least
// `minColour`, the first in id order on a tie.
SItem* LowestColourTool(const SPlayerItemList& list, int32_t particular, int32_t minColour)
{
    SItem* best = nullptr;
    // Only items of the item box are considered. Because the comparison is strict, the first tool
    // met in the id map's order is kept on a tie; for example, with colours 3, 1, 1 and minColour
    // 1, the first colour-1 tool wins.
    for (const auto& [id, place] : list.GetIdMap()) {
        if (place.place != kPosItemBox)
            continue;
        SItem* item = SGetLiveItem(place.poolIndex);
        if (item == nullptr || !IsUsableTool(*item, particular) || item->GetColor() < minColour)
            continue;
        if (best == nullptr || item->GetColor() < best->GetColor())
            best = item;
    }
    return best;
}

int32_t SendSlotRequest(const char* name, uint32_t equipId, uint32_t second, int32_t slot, bool slotSecond)
{
    SRpcMsg msg;
    msg.Begin(name);
    msg.Args().PutUInt(equipId);
    // slotSecond sets the argument order: false sends equip, second, slot (ReqInlay), and true
    // sends equip, slot, second (ReqUnInlay).
    if (slotSecond) {
        msg.Args().PutInt(slot);
        msg.Args().PutUInt(second);
    } else {
        msg.Args().PutUInt(second);
        msg.Args().PutInt(slot);
    }
    return msg.Send();
}

} // namespace

SItem* SPlayerItemList::GetCrtSlotChiselByEquip(uint32_t equipId) const
{
    const SItem* equip = SearchID(equipId);
    if (equip == nullptr)
        return nullptr;
    // A colour of -1 counts as 0, so any usable chisel qualifies; for a colour-2 item, only
    // chisels of colour 2 or more are candidates.
    const int32_t colour = equip->GetColor() == -1 ? 0 : equip->GetColor();
    return LowestColourTool(*this, kChiselParticular, colour);
}

// There is no colour floor: the lowest-coloured usable tool of the item box is chosen.
SItem* SPlayerItemList::GetDistilTool() const { return LowestColourTool(*this, kDistilToolParticular, 0); }

// ---------------------------------------------------------------- requests

int32_t SPlayerItemList::ReqCreateSlot(uint32_t equipId)
{
    const SItem* equip = SearchID(equipId);
    if (equip == nullptr)
        return kOpNoEquip;
    // The checks run in a fixed order and the first failure's code is returned; nothing is sent
    // unless every check passes.
    if (const int32_t code = equip->CheckCreateSlot(); code != kOpNoError)
        return code;
    const SItem* chisel = GetCrtSlotChiselByEquip(equipId);
    if (chisel == nullptr)
        return kOpCrtSlotNoChisel;
    SRpcMsg msg;
    msg.Begin("ReqCrtSlot");
    msg.Args().PutUInt(equipId);
    msg.Args().PutUInt(chisel->GetID());
    msg.Send();
    return kOpNoError;
}

int32_t SPlayerItemList::ReqInlay(uint32_t equipId, uint32_t stoneId, int32_t slot)
{
    const SItem* equip = SearchID(equipId);
    if (equip == nullptr)
        return kOpNoEquip;
    if (const int32_t code = equip->CheckInlay(slot); code != kOpNoError)
        return code;
    const SItem* stone = SearchID(stoneId);
    if (stone == nullptr || stone->GetGeneral() != kItemGenreMaterials ||
        stone->GetParticular() != kInlayStoneParticular || stone->GetItemCount() < 1)
        return kOpInlayNoGemstone;
    // Two stones of one kind and level never sit in one equipment item, whatever
    // their detail kinds.
    for (size_t i = 0; i < equip->slots.size(); ++i) {
        const SItem* inlaid = equip->GetSlotItem(static_cast<int32_t>(i));
        if (inlaid != nullptr && inlaid->GetGeneral() == stone->GetGeneral() &&
            inlaid->GetParticular() == stone->GetParticular() && inlaid->GetLevel() == stone->GetLevel())
            return kOpInlayHaveSameStone;
    }
    // The cost is paid from the bag box's money only.
    if (GetMoney(kBagBox) < GetInlayCost(equipId))
        return kOpLessMoney;
    SendSlotRequest("ReqInlay", equipId, stoneId, slot, false);
    return kOpNoError;
}

int32_t SPlayerItemList::ReqDistilInlay(uint32_t equipId, int32_t slot)
{
    const SItem* equip = SearchID(equipId);
    if (equip == nullptr)
        return kOpNoEquip;
    if (const int32_t code = equip->CheckDisinlay(slot); code != kOpNoError)
        return code;
    // An empty bag gets the same code as a missing tool.
    if (Box(kBagBox).used <= 0)
        return kOpDisinlayNoUninlay;
    const SItem* tool = GetDistilTool();
    if (tool == nullptr)
        return kOpDisinlayNoUninlay;
    SendSlotRequest("ReqUnInlay", equipId, tool->GetID(), slot, true);
    return kOpNoError;
}

int32_t SReportInlayResult(int32_t code)
{
    // A result of 0 raises no event; every other value, negative ones included, is told to the
    // scripts.
    if (code != 0)
        SRaiseLuaEvent("OnItemEvent", "OnInlayErrorCode", {code});
    return code;
}

// ---------------------------------------------------------------- message 116

namespace {

constexpr uint32_t kSlotsMsgLen = 294;
constexpr uint32_t kSlotsMsgRecordsAt = 6;
constexpr uint32_t kSlotsMsgIdsAt = 270;
constexpr int32_t kSlotsMsgRecords = 6;

} // namespace

bool SPlayerItemList::OnInlaySlots(const uint8_t* m, uint32_t length)
{
    // The six ids start at byte 270 and end exactly at 294 (270 + 6 × 4), so this length covers
    // every read below.
    if (m == nullptr || length < kSlotsMsgLen)
        return false;
    // The message carries six records; a larger slot count names stones it
    // does not hold, so the message is refused whole.
    const int32_t count = m[5];
    // The count is one unsigned byte, so it is never negative; only 0 to 6 pass.
    if (count > kSlotsMsgRecords)
        return false;
    // The item id is read little-endian from byte 1; an item the list does not hold refuses the
    // message before anything changes.
    SItem* item = SearchID(LoadLe32(m + 1));
    if (item == nullptr)
        return false;
    uint32_t ids[kSlotsMsgRecords];
    // All six ids are read whatever the count; LoadInlays gets only `count` records.
    for (int32_t i = 0; i < kSlotsMsgRecords; ++i)
        ids[i] = LoadLe32(m + kSlotsMsgIdsAt + 4 * static_cast<uint32_t>(i));
    // Reset releases the stones that were inlaid before, then opens `count` empty slots for
    // LoadInlays to fill; a count of 0 leaves the item without slots.
    SItemIndexList::Reset(item->slots, count);
    item->LoadInlays(m + kSlotsMsgRecordsAt, count, ids);
    // GetValue runs only after the new stones are in place, so it reads the message's slot state.
    item->GetValue();
    return true;
}
