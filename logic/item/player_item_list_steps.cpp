// The add and removal steps of the item list and the events they raise.
#include <cstdint>

#include "base/checked_format.h"
#include "config/cfg_list.h"
#include "config/item_settings.h"
#include "config/player_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "item/item.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "social/sys_message.h"
#include "world/ports.h"

namespace {

// Wraps an item for the Lua events together with the type name "SItem", so scripts receive a typed
// object.
SLuaUserArg ItemArg(SItem* item) { return SLuaUserArg{item, "SItem"}; }

// The string of a gain type's text; 0 for the types that show none.
int32_t GainTextId(int32_t gainType)
{
    // The nonzero results are string ids that OnItemGained looks up in the string table. Pickups
    // use 11, buys use 12, and every other type not listed as silent uses 10.
    switch (gainType) {
    case 0:
    case 1:
    case 7:
    case 21:
        return 0;
    case kItemGainPickup:
        return 11;
    case kItemGainBuy:
        return 12;
    default:
        return 10;
    }
}

bool IsUpgradeStoneKind(const SItem& item)
{
    return item.GetGeneral() == kItemGenreMaterials && item.GetParticular() == 4;
}

} // namespace

// Lives with the steps: a stacking put removes the given item from the
// owner's list.
bool SItemBox::Put(int32_t column, int32_t row, int32_t poolIndex, int32_t ownerSlot)
{
    // An empty slot takes the pool index and the used count rises by one. An occupied slot only
    // stacks. A false return leaves both items and the list as they were.
    SPlayer* owner = SOwnerPlayer(ownerSlot);
    const int32_t slot = SlotIndex(column, row);
    SItem* item = SGetLiveItem(poolIndex);
    if (owner == nullptr || slot < 0 || item == nullptr)
        return false;
    SItem* held = LiveAt(slot);
    if (held == nullptr) {
        slots[static_cast<size_t>(slot)] = poolIndex;
        ++used;
        return true;
    }
    // Putting an item onto itself, or onto an item of another genre, detail or particular, is
    // refused.
    if (held == item || held->GetGeneral() != item->GetGeneral() || held->GetDetail() != item->GetDetail() ||
        held->GetParticular() != item->GetParticular())
        return false;
    const int32_t limit = held->GetStackLimit();
    const int64_t sum = static_cast<int64_t>(held->GetItemCount()) + item->GetItemCount();
    // Only items with a stack limit of at least 2 stack, and only when the sum fits. Trace: 15
    // held plus 5 with a limit of 20 gives 20; the incoming item then leaves the owner's list and
    // its pool slot is released, which AddItem detects by the index no longer being live.
    if (limit < 2 || sum > limit)
        return false;
    held->SetItemCount(static_cast<int32_t>(sum));
    owner->GetItemList().RemoveByID(item->GetID());
    SReleaseItem(poolIndex);
    return true;
}

// Only a live task-genre item of level 1 counts as a bag. Its quality is the slot count it opens,
// and a quality of zero or below gives 0.
int32_t SPlayerItemList::BagSlots(const SItem* item, bool forItemBox)
{
    if (item == nullptr || !item->IsLive() || item->GetGeneral() != kItemGenreTask || item->GetLevel() != 1)
        return 0;
    // A bag names the box it fits by its user value: 1 never fits the item
    // box, 0 never the store.
    const int32_t owner = item->TemplateInt(kItemAttrUserDefinedVal);
    if ((forItemBox && owner == 1) || (!forItemBox && owner == 0))
        return 0;
    const int32_t slots = item->GetQuality();
    return slots > 0 ? slots : 0;
}

bool SPlayerItemList::IsDeathItem(const SItem* item) const
{
    if (item == nullptr)
        return false;
    // An item is a death item when its kind equals the configured death kind exactly.
    const SItemKind death = SGetDeathItemKind();
    return item->kind == death;
}

void SPlayerItemList::FireBagStateChged() const
{
    // The event argument is 1 while the item box is full and 0 otherwise, and the space notice is
    // refreshed with the same state.
    SRaiseLuaEvent("OnItemEvent", "OnBagStateChged", {static_cast<uint32_t>(IsItemBoxFull() ? 1 : 0)});
    NoticeBagSpace();
}

void SPlayerItemList::NoticeBagSpace() const
{
    if (SPlayer* owner = OwnerPlayer())
        owner->UpdateSpaceNotice(IsItemBoxFull() ? 1 : 0);
}

void SPlayerItemList::FireBagSized(int32_t place) const
{
    SRaiseLuaEvent("OnItemEvent", "OnBagSized", {place});
    FireBagStateChged();
}

// At most one side update runs, chosen in this order: the sell box refreshes the buy-back list, an
// upgradable item in the equipment or bag updates its tracked entry, and an upgrade stone in the
// bag updates its stone count. The Lua event is raised in every case.
void SPlayerItemList::FireItemBoxChged(SItem* item, int32_t place, int32_t column)
{
    if (place == kPosSellBox) {
        RefreshBuyBack();
    } else if (item != nullptr && item->IsLive() && (place == kPosEquip || place == kPosItemBox) &&
               item->CanbeUpgrade()) {
        auto it = m_idMap.find(item->GetID());
        if (it != m_idMap.end())
            OnUpgradableUpdate(it);
    } else if (item != nullptr && place == kPosItemBox && IsUpgradeStoneKind(*item)) {
        OnUpgradeStoneUpdate(item->kind);
    }
    SRaiseLuaEvent("OnItemEvent", "ItemBoxChged", {place, column, ItemArg(item)});
    // Every change of a bag slot passes here (adds, removals, moves,
    // equipping), also those that leave the full state as it was.
    if (place == kPosItemBox)
        NoticeBagSpace();
}

bool SPlayerItemList::AddItem(int32_t poolIndex, int32_t place, int32_t column, int32_t row, int32_t gainType)
{
    SPlayer* owner = OwnerPlayer();
    SItem* item = SGetLiveItem(poolIndex);
    // The list holds at most kMaxItems entries; a full list refuses every add before anything is
    // placed.
    if (owner == nullptr || item == nullptr || static_cast<int32_t>(m_idMap.size()) >= kMaxItems)
        return false;
    // An id the list holds already would leave the new item in a slot that
    // no entry names, never to be released.
    if (m_idMap.count(item->GetID()) != 0)
        return false;
    // The full state is read before placement so that OnItemGained can raise the bag-state event
    // only on a real change.
    const bool wasFull = IsItemBoxFull();

    if (place == kPosEquip) {
        // An equipment slot must be in range and empty. Equipping never swaps an item out.
        if (column < 0 || column >= kEquipCount || GetEquipment(column) != nullptr)
            return false;
        // The initial synchronisation puts items on without asking.
        if (gainType != kItemGainInit && !CanEquipAt(poolIndex, column))
            return false;
        m_aEquip[column] = poolIndex;
    } else if (place >= 1 && place <= kBoxCount && place != kPosStone) {
        SItemBox& box = *BoxOfPlace(place);
        if (!box.Put(column, row, poolIndex, m_nOwner))
            return false;
        if (SGetLiveItem(poolIndex) == nullptr) {
            // Stacked onto the slot's item and released: the stack changed.
            FireItemBoxChged(box.ItemAt(column, row), place, column);
            return true;
        }
        // A bag put into an extend slot resizes its box with the BagSlots value of that bag and
        // announces the new size under the box's own place.
        if (place == kPosItemBoxExtend) {
            m_aBoxes[kBagBox].Resize(BagSlots(item, true));
            FireBagSized(kPosItemBox);
        } else if (place == kPosStoreExtend) {
            m_aBoxes[kStoreBox].Resize(BagSlots(item, false));
            FireBagSized(kPosStore);
        }
    } else {
        return false;
    }

    // The id entry is written only after placement succeeded, and tracking of upgradable items and
    // stones starts only when the entry is new.
    auto [it, entered] = m_idMap.emplace(item->GetID(), SItemPlace{poolIndex, place, column, row});
    if (entered) {
        if ((place == kPosEquip || place == kPosItemBox) && item->CanbeUpgrade())
            OnUpgradableAdd(it);
        else if (place == kPosItemBox && item->IsUpgradeStone())
            OnUpgradeStoneAdd(item->kind);
    }

    // The gain events run after the entry exists, so a script handling them can already find the
    // item by its id.
    OnItemGained(item, place, column, gainType, wasFull);

    if (place == kPosEquip)
        RecalcArmorset();
    else if (place == kPosItemBox || place == kPosTaskBox)
        SFireTaskBagChged();
    return true;
}

void SPlayerItemList::OnItemGained(SItem* item, int32_t place, int32_t column, int32_t gainType, bool wasFull)
{
    FireItemBoxChged(item, place, column);
    if (IsItemBoxFull() != wasFull)
        FireBagStateChged();

    const int32_t textId = GainTextId(gainType);
    const int32_t category = SItemCfgInt(kItemCfgCommonVar, kItemFreemoveCate);
    // Items of the configured free-move category add their use times to the free-move count.
    // OnIBTransGained fires only when the count rises from 0 and the gain type shows a text.
    if (category > 0 && item->IsCate(category)) {
        const int32_t before = m_nFreeMoveUses;
        AddFreeMoveUses(item, item->GetUseTimes());
        if (before == 0 && m_nFreeMoveUses > 0 && textId != 0)
            SRaiseLuaEvent("OnItemEvent", "OnIBTransGained");
    }
    // The silent gain types skip the message, the sound and the special-item event.
    if (textId == 0)
        return;

    const char* format = SGetStringResText(textId);
    if (format != nullptr && format[0] != '\0') {
        // The text comes from the string table: its conversions are checked
        // against the one name it gets.
        const std::string text = SFormatChecked(format, {item->GetName()});
        SSysMessage(text.c_str(), kSysMessageKind, 1);
        SRaiseLuaEvent("OnItemEvent", "OnItemGained", {ItemArg(item), gainType});
        SPlayer* owner = OwnerPlayer();
        SRaiseLuaEvent("OnCombatEvent", "Item", {ItemArg(item), owner != nullptr ? owner->GetID() : 0u});
    }
    // The sound plays for every gain type that shows a text, even when the text itself is empty.
    SPlayItemSound(SItemCfgStr(kItemCfgStrVar, kItemGainSound), true);
    if (IsDeathItem(item))
        SRaiseLuaEvent("OnItemEvent", "OnSpecialItemGained", {ItemArg(item), 1});
}

bool SPlayerItemList::RemoveByID(uint32_t itemId)
{
    auto it = m_idMap.find(itemId);
    return it != m_idMap.end() && RemoveEntry(it);
}

// Moving the script iterator off this entry before any event runs keeps a script that walks the
// map from landing on a node about to be erased.
bool SPlayerItemList::RemoveEntry(IdMap::iterator it)
{
    if (m_scriptIter == it)
        ++m_scriptIter;
    // The entry and id are copied because the iterator is erased before the final events.
    const SItemPlace entry = it->second;
    const uint32_t itemId = it->first;
    SItem* item = SGetLiveItem(entry.poolIndex);
    // Items in the extend slots are never removed here, so a bag that sizes a box stays in place.
    if (item == nullptr || entry.place == kPosItemBoxExtend || entry.place == kPosStoreExtend)
        return false;

    const bool wasFull = IsItemBoxFull();
    if (entry.place == kPosEquip) {
        if (entry.column >= 0 && entry.column < kEquipCount)
            m_aEquip[entry.column] = -1;
    } else if (entry.place >= 1 && entry.place <= kBoxCount && entry.place != kPosStone) {
        BoxOfPlace(entry.place)->Remove(entry.column, entry.poolIndex, entry.row);
    }

    if ((entry.place == kPosEquip || entry.place == kPosItemBox) && item->CanbeUpgrade())
        OnUpgradableRmv(it);
    else if (entry.place == kPosItemBox && item->IsUpgradeStone())
        OnUpgradeStoneRmv(item->kind);

    // With a null item, only the sell-box refresh and the Lua event can run in FireItemBoxChged.
    FireItemBoxChged(nullptr, entry.place, entry.column);
    if (IsDeathItem(item))
        SRaiseLuaEvent("OnItemEvent", "OnSpecialItemLose", {ItemArg(item), 1});
    SRaiseLuaEvent("OnItemEvent", "OnItemRmv", {itemId});
    // Losing a task item tells the item-list port of that kind, so task conditions can be counted
    // again. A missing port is reported once, through the static flag.
    if (item->GetGeneral() == kItemGenreTask) {
        if (IWorldItemListPort* port = SGetItemListPort()) {
            port->OnCondItemChg(m_nOwner, SItemKind{kItemGenreTask, item->GetDetail(), item->GetParticular(),
                                                     item->GetLevel()});
        } else {
            static bool reported = false;
            SReportPortAbsent("item list (task conditions)", &reported);
        }
    }
    if (IsItemBoxFull() != wasFull)
        FireBagStateChged();
    // Takes back the free-move uses the item added when it was gained; the count is the negated
    // use count.
    AddFreeMoveUses(item, -item->GetUseTimes());

    // Clears any suit slot that still names the removed pool index, so a suit never refers to a
    // slot that may be reused.
    for (Suit& suit : m_vSuits)
        for (int32_t& slot : suit)
            if (slot == entry.poolIndex)
                slot = -1;
    // The script iterator may have been moved onto the entry by a script
    // running in one of the events above.
    if (m_scriptIter == it)
        ++m_scriptIter;
    m_idMap.erase(it);

    if (entry.place == kPosEquip)
        RecalcArmorset();
    else if (entry.place == kPosItemBox || entry.place == kPosTaskBox)
        SFireTaskBagChged();
    SRaiseLuaEvent("OnItemEvent", "OnItemPostRmv", {itemId});
    return true;
}

bool SPlayerItemList::RemoveByIDCancelTrade(uint32_t itemId)
{
    // The place is read first because the entry is gone once RemoveByID succeeds.
    const int32_t place = GetItemPlaceByID(itemId);
    if (!RemoveByID(itemId))
        return false;
    // Removing an item from the trade place cancels a trade in progress.
    if (place == kPosTrade) {
        if (IWorldItemListPort* port = SGetItemListPort()) {
            if (port->IsTrading(m_nOwner))
                port->CancelTrade(m_nOwner, 1, 1);
        } else {
            static bool reported = false;
            SReportPortAbsent("item list (trade)", &reported);
        }
    }
    return true;
}

// Resolves the pool index held at a position and releases it only after RemoveByID succeeded, so a
// pool slot is never freed while an entry still names it.
void SPlayerItemList::RemoveAndReleaseAt(int32_t place, int32_t column, int32_t row)
{
    int32_t poolIndex = -1;
    if (place == kPosEquip) {
        poolIndex = EquipSlot(column);
    } else if (const SItemBox* box = BoxOfPlace(place)) {
        poolIndex = box->At(column, row);
    }
    SItem* item = SGetLiveItem(poolIndex);
    if (item == nullptr)
        return;
    const uint32_t itemId = item->GetID();
    const SItemPlace* entry = FindEntry(itemId);
    // Only an item the list holds at that very place is taken out.
    if (entry == nullptr || entry->poolIndex != poolIndex)
        return;
    if (RemoveByID(itemId))
        SReleaseItem(poolIndex);
}
