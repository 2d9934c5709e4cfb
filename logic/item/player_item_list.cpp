/*
 * Implements the item list's bookkeeping around the id map and the thirteen boxes: Reset and Clear
 * set up and tear down a player's items, the money setters clamp amounts and report each change
 * through OnItemEvent, and the lookups resolve an item id through m_idMap to a pool index that
 * must still be live. The searches and counts mostly hand the work to the bag's SItemBox helpers.
 * The lock-box, repair and degrade requests check local state before building an SRpcMsg. Reset
 * must run before the list is used, and the script iterator m_scriptIter is shared by BeginIter,
 * NextIter and FindColorInItemBox.
 */
#include "item/player_item_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "config/cfg_list.h"
#include "config/item_settings.h"
#include "config/player_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/item.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_task.h"
#include "social/sys_message.h"

namespace {

// Called by SendPasswordRequest after the request buffer has been zeroed; set through
// SSetWipedRequestHook, and null means no call.
SWipedRequestHook g_wipedHook = nullptr;

// Box capacities by box index.
constexpr int32_t kBoxCapacity[SPlayerItemList::kBoxCount] = {120, 240, 5, 5, 6, 8, 60, 60, 10, 1, 30, 48, 280};
// Places number boxes from 1, so the ride bag's box index is its place minus one.
constexpr int32_t kRideBagBox = kPosRideBag - 1;

// A negative amount from the server means "no change".
void StoreClamped(int32_t& slot, int32_t money)
{
    // A negative amount leaves the slot as it was; anything above kMaxMoney is stored as
    // kMaxMoney, so a stored amount always lies in 0..kMaxMoney.
    if (money < 0)
        return;
    slot = money > SPlayerItemList::kMaxMoney ? SPlayerItemList::kMaxMoney : money;
}

} // namespace

// The key list is long and only a key's name is stable, so the index is
// looked up in the declaration.
int32_t SPlayerCommonIntByName(const char* name)
{
    // The section list is empty until the player configuration is loaded, which gives -1 just like
    // a missing key.
    const auto& sections = gPlayerCfgCreator.GetSections();
    if (sections.empty() || name == nullptr)
        return -1;
    const auto& keys = sections[kPlayerCommonVar].keys;
    // The key's position in the section's declaration is the index that SGetPlayerCfgInt reads.
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k].name == name)
            return SGetPlayerCfgInt(static_cast<int32_t>(k));
    return -1;
}

// ---------------------------------------------------------------- lifecycle

SPlayerItemList::SPlayerItemList()
{
    // -1 marks an empty equipment slot; EquipSlot and GetEquipment rely on it.
    for (int32_t& slot : m_aEquip)
        slot = -1;
    for (int32_t b = 0; b < kBoxCount; ++b)
        m_aBoxes[b] = SItemBox(kBoxCapacity[b]);
    // The map is still empty here, so begin equals end and NextIter answers null until items
    // arrive and BeginIter runs.
    m_scriptIter = m_idMap.begin();
    m_vReclaim.reserve(kReclaimTotal);
}

SPlayerItemList::~SPlayerItemList() = default;

SPlayer* SPlayerItemList::OwnerPlayer() const { return SOwnerPlayer(m_nOwner); }

int32_t SPlayerItemList::Reset(int32_t owner)
{
    // Reset leaves the id map as it is, so the iterator goes back to its first entry instead of
    // pointing into an earlier walk.
    m_scriptIter = m_idMap.begin();
    m_nOwner = owner;
    m_nStoneFeedResult = 0;
    m_aUpgradeProb[0] = m_aUpgradeProb[1] = 0;
    // 127 sets the low seven bits, which cover every bit in IsUILocked's table (1, 2, 12, 16, 32,
    // 64). Every lock type therefore reads as locked until SetLockMaskVal stores the server's
    // value.
    m_nUILockMask = 127;
    for (int32_t& slot : m_aEquip)
        slot = -1;
    for (int32_t b = 0; b < kBoxCount; ++b) {
        int32_t size = -1;
        // Only the bag and the store take their opening size from the configuration; the ride bag
        // opens with 0 slots and every other box keeps size -1.
        if (b == kBagBox)
            size = SPlayerCommonIntByName("player_box_initsize");
        else if (b == kStoreBox)
            size = SPlayerCommonIntByName("player_store_initsize");
        else if (b == kRideBagBox)
            size = 0;
        // A missing key (or one beyond the box) opens the whole box.
        if (size < 0 || size > kBoxCapacity[b])
            size = -1;
        // Example: with player_box_initsize 60 the bag (capacity 120) opens 60 slots; with 200, or
        // with the key missing, the size becomes -1 and all 120 slots open.
        m_aBoxes[b].Reset(size);
    }
    m_vSuits.clear();
    const int32_t suits = SItemCfgInt(kItemCfgCommonVar, kItemShortcutDressup);
    Suit empty;
    empty.fill(-1);
    // A suit count of 0 or less leaves no saved suits; a larger count is capped at 1024, and every
    // slot of each suit reads -1 (empty).
    if (suits > 0)
        m_vSuits.assign(static_cast<size_t>(std::min(suits, 1024)), empty);
    m_nProtectState = 0;
    m_nUpgradeCDStart = 0;
    m_nUpgradeCDLength = 0;
    m_nFreeMoveUses = 0;
    m_treasure.ClearShow();
    // No monitor reads as a cleared one.
    m_pArmorset.reset();
    // The hook captures nothing and always works on the player in pool slot 0, whatever this
    // list's owner is. It changes the free-move uses only for an item whose id is in that player's
    // list. Each Reset installs it again.
    SSetItemUsesChangedHook([](SItem* item, int32_t delta) {
        if (SPlayer* me = SOwnerPlayer(0))
            if (item != nullptr && me->GetItemList().FindEntry(item->GetID()) != nullptr)
                me->GetItemList().AddFreeMoveUses(item, delta);
    });
    return 1;
}

void SPlayerItemList::Clear()
{
    // Every id map entry's pool index is released before the map is emptied; afterwards nothing in
    // the list refers to those pool slots.
    for (auto& [id, place] : m_idMap)
        SReleaseItem(place.poolIndex);
    m_vSuits.clear();
    m_vUpgradable.clear();
    // Only the bag, the store, the ride bag and the treasure bag lose their slot contents and
    // money; the other boxes keep theirs.
    for (int32_t b : {kBagBox, kStoreBox, kRideBagBox, static_cast<int32_t>(kPosTreasureBag - 1)}) {
        std::fill(m_aBoxes[b].slots.begin(), m_aBoxes[b].slots.end(), -1);
        m_aBoxes[b].money = 0;
        m_aBoxes[b].bindMoney = 0;
    }
    m_idMap.clear();
    // Clearing the map invalidates the old iterator, so it is set again to the empty map's begin.
    m_scriptIter = m_idMap.begin();
    m_nOwner = -1;
}

// ---------------------------------------------------------------- money

void SPlayerItemList::SetMoney(int32_t bag, int32_t store, int32_t trade)
{
    // The events fire for places 1, 2 and 3 in that order, even when an amount was negative and
    // nothing changed.
    SetBoxMoney(kBagBox, bag);
    SetBoxMoney(kStoreBox, store);
    SetBoxMoney(kTradeBox, trade);
}

void SPlayerItemList::SetBindMoney(int32_t bag, int32_t store)
{
    SetBoxBindMoney(kBagBox, bag);
    SetBoxBindMoney(kStoreBox, store);
}

void SPlayerItemList::SetBoxMoney(int32_t box, int32_t money)
{
    if (!IsBox(box))
        return;
    StoreClamped(m_aBoxes[box].money, money);
    FireMoneyChged(box);
}

void SPlayerItemList::SetBoxBindMoney(int32_t box, int32_t money)
{
    if (!IsBox(box))
        return;
    StoreClamped(m_aBoxes[box].bindMoney, money);
    FireBindMoneyChged(box);
}

void SPlayerItemList::FireMoneyChged(int32_t box) const
{
    if (IsBox(box))
        SRaiseLuaEvent("OnItemEvent", "MoneyChged", {box + 1, m_aBoxes[box].money});
}

void SPlayerItemList::FireBindMoneyChged(int32_t box) const
{
    if (IsBox(box))
        SRaiseLuaEvent("OnItemEvent", "BindMoneyChged", {box + 1, m_aBoxes[box].bindMoney});
}

namespace {

void MoneyGainStep(int32_t amount, int32_t tailString, const char* event)
{
    if (amount < 1)
        return;
    // The shown text joins string 83, the amount and the tail string. The same text goes to the
    // system message and to the script event.
    const std::string text = std::string(SGetStringResText(83)) + std::to_string(amount) + SGetStringResText(tailString);
    SSysMessage(text.c_str(), kSysMessageKind, 1);
    SRaiseLuaEvent("OnCombatEvent", event, {text.c_str(), amount});
    SPlayItemSound(SItemCfgStr(kItemCfgStrVar, kItemEarnSound), true);
}

// Moves an amount between the item box and the store of a list's boxes at
// once; the request tells the server afterwards.
int32_t MoveMoney(SPlayerItemList& list, int32_t src, int32_t amount, int32_t dst, bool bound, const char* request)
{
    const auto isBankPlace = [](int32_t p) { return p == kPosItemBox || p == kPosStore; };
    // Only the item box (place 1) and the store (place 2) qualify, in either direction. The same
    // place on both sides, or an amount of 0 or less, moves nothing.
    if (src == dst || !isBankPlace(src) || !isBankPlace(dst) || amount <= 0)
        return 0;
    // Both places were checked to be 1 or 2, so BoxOfPlace cannot answer null here.
    SItemBox& from = *list.BoxOfPlace(src);
    SItemBox& to = *list.BoxOfPlace(dst);
    // Example: moving 100 from the item box while it holds 80 answers 0 and both boxes stay as
    // they were.
    if (amount > (bound ? from.bindMoney : from.money))
        return 0;
    if (!(bound ? from.AddBindMoney(-amount) : from.AddMoney(-amount)))
        return 0;
    // The source has already been debited at this point, so a refusal by the target must credit
    // the amount back before answering 0.
    if (!(bound ? to.AddBindMoney(amount) : to.AddMoney(amount))) {
        // The target cannot take it: the source gets it back, nothing goes
        // out.
        if (bound)
            from.AddBindMoney(amount);
        else
            from.AddMoney(amount);
        return 0;
    }
    SRpcMsg msg;
    msg.Begin(request);
    // The first argument is 1 for a move out of the item box and 0 for a move out of the store;
    // the amount follows.
    msg.Args().PutUInt(src == kPosItemBox ? 1u : 0u);
    msg.Args().PutInt(amount);
    msg.Send();
    return 1;
}

} // namespace

void SPlayerItemList::OnMoneyGained(int32_t amount) { MoneyGainStep(amount, 84, "Money"); }
void SPlayerItemList::OnBindMoneyGained(int32_t amount) { MoneyGainStep(amount, 85, "BindMoney"); }

int32_t SPlayerItemList::ReqMoveMoney(int32_t srcPlace, int32_t amount, int32_t dstPlace)
{
    return MoveMoney(*this, srcPlace, amount, dstPlace, false, "StoreG");
}

int32_t SPlayerItemList::ReqMoveBindMoney(int32_t srcPlace, int32_t amount, int32_t dstPlace)
{
    return MoveMoney(*this, srcPlace, amount, dstPlace, true, "StoreBG");
}

// ---------------------------------------------------------------- lookups

SItemPlace* SPlayerItemList::FindEntry(uint32_t itemId)
{
    auto it = m_idMap.find(itemId);
    // An entry whose pool item is no longer live counts as absent, so every lookup built on
    // FindEntry ignores stale entries.
    return it != m_idMap.end() && SGetLiveItem(it->second.poolIndex) != nullptr ? &it->second : nullptr;
}

const SItemPlace* SPlayerItemList::FindEntry(uint32_t itemId) const
{
    // The non-const FindEntry only reads, so the const overload can share it.
    return const_cast<SPlayerItemList*>(this)->FindEntry(itemId);
}

SItem* SPlayerItemList::SearchID(uint32_t itemId) const
{
    const SItemPlace* entry = FindEntry(itemId);
    return entry != nullptr ? SGetLiveItem(entry->poolIndex) : nullptr;
}

bool SPlayerItemList::FindItemLocation(uint32_t itemId, int32_t* place, int32_t* column, int32_t* row,
                                       int32_t* poolIndex) const
{
    const SItemPlace* entry = FindEntry(itemId);
    if (entry == nullptr)
        return false;
    if (place != nullptr)
        *place = entry->place;
    if (column != nullptr)
        *column = entry->column;
    if (row != nullptr)
        *row = entry->row;
    if (poolIndex != nullptr)
        *poolIndex = entry->poolIndex;
    return true;
}

int32_t SPlayerItemList::GetItemPlaceByID(uint32_t itemId) const
{
    const SItemPlace* entry = FindEntry(itemId);
    return entry != nullptr ? entry->place : -1;
}

int32_t SPlayerItemList::GetItemUIPosByID(uint32_t itemId) const
{
    const SItemPlace* entry = FindEntry(itemId);
    return entry != nullptr ? entry->column : -1;
}

SItem* SPlayerItemList::GetItemByPlace(int32_t place, int32_t column) const
{
    const SItemBox* box = BoxOfPlace(place);
    // Only row 0 of the column is read.
    return box != nullptr ? box->ItemAt(column, 0) : nullptr;
}

int32_t SPlayerItemList::GetWeaponType() const
{
    const SItem* weapon = GetEquipment(0);
    // The weapon type is the level word of the item in equipment part 0.
    return weapon != nullptr ? weapon->GetLevel() : -1;
}

SItem* SPlayerItemList::GetEquipment(int32_t part) const { return SGetLiveItem(EquipSlot(part)); }

void SPlayerItemList::BeginIter() { m_scriptIter = m_idMap.begin(); }

SItem* SPlayerItemList::NextIter(int32_t mask)
{
    // The walk goes in ascending item id order, because IdMap is an ordered std::map.
    while (m_scriptIter != m_idMap.end()) {
        const SItemPlace& entry = m_scriptIter->second;
        SItem* item = SGetLiveItem(entry.poolIndex);
        // A dead entry stops the walk where it stands.
        if (item == nullptr)
            return nullptr;
        // The iterator moves on before the mask test, so the next call continues after this entry
        // whether it matched or not.
        ++m_scriptIter;
        // Mask -1 takes every place. Otherwise bit 2 admits place 0 and bit 4 admits place 1, and
        // items in other places are skipped.
        if (mask == kPosMaskAll || (entry.place == kPosEquip && (mask & kPosMaskEquip) != 0) ||
            (entry.place == kPosItemBox && (mask & kPosMaskItemBox) != 0))
            return item;
    }
    return nullptr;
}

int32_t SPlayerItemList::GetSizeByPlace(int32_t place, int32_t kind) const
{
    if (place == kPosEquip)
        return kEquipCount;
    const SItemBox* box = BoxOfPlace(place);
    if (box == nullptr)
        return 0;
    switch (kind) {
    case 0:
        return box->capacity;
    case 1:
        return box->openSize;
    case 2:
        return box->used;
    case 3:
        // Kind 3 is the number of free open slots; a box without slots answers 0 instead of a size
        // difference.
        return box->slots.empty() ? 0 : box->openSize - box->used;
    default:
        return 0;
    }
}

int32_t SPlayerItemList::GetFreeSlotCount() const
{
    const SItemBox& bag = m_aBoxes[kBagBox];
    return bag.slots.empty() ? 0 : bag.openSize - bag.used;
}

int32_t SGetFreeSlotCount(const SPlayer* player)
{
    return player != nullptr ? player->GetItemList().GetFreeSlotCount() : 0;
}

// ---------------------------------------------------------------- searches

SItem* SPlayerItemList::FindItemInItemBox(int32_t general, int32_t detail, int32_t particular, int32_t level) const
{
    return m_aBoxes[kBagBox].FindItem(general, detail, particular, level);
}

SItem* SPlayerItemList::FindItemInTaskBox(int32_t general, int32_t detail, int32_t particular, int32_t level) const
{
    return m_aBoxes[kPosTaskBox - 1].FindItem(general, detail, particular, level);
}

SItem* SPlayerItemList::FindInAllbox(int32_t general, int32_t detail, int32_t particular, int32_t level) const
{
    // The task box is searched before the item box, so a match there wins.
    SItem* item = FindItemInTaskBox(general, detail, particular, level);
    return item != nullptr ? item : FindItemInItemBox(general, detail, particular, level);
}

SItem* SPlayerItemList::MatchItemInItemBox(int32_t general, int32_t detail, int32_t particular, int32_t level) const
{
    return m_aBoxes[kBagBox].MatchItem(general, detail, particular, level);
}

SItem* SPlayerItemList::FindSameItemInItemBox(const SItem* item) const
{
    if (item == nullptr)
        return nullptr;
    return MatchItemInItemBox(item->GetGeneral(), item->GetDetail(), item->GetParticular(), item->GetLevel());
}

SItem* SPlayerItemList::FindIBCostItemInItemBox(int32_t general, int32_t detail, int32_t particular, int32_t level,
                                                int32_t colour) const
{
    return m_aBoxes[kBagBox].FindIBCostItem(general, detail, particular, level, colour);
}

SItem* SPlayerItemList::FindColorInItemBox(int32_t colour, int32_t general, int32_t detail, int32_t particular,
                                           int32_t level, uint32_t unlockedOnly, uint32_t upward)
{
    const auto keyOk = [](int32_t want, int32_t have) { return want == -1 || want == have; };
    // Without a colour limit, upward 0 keeps colours up to 5 and any other value keeps colours
    // from 0 upward.
    if (colour == -1)
        colour = upward == 0 ? 5 : 0;
    // This search moves the scripts' iterator back to the start, so a NextIter walk in progress
    // starts over.
    m_scriptIter = m_idMap.begin();
    SItem* best = nullptr;
    for (const auto& [id, entry] : m_idMap) {
        if (entry.place != kPosItemBox)
            continue;
        SItem* item = SGetLiveItem(entry.poolIndex);
        if (item == nullptr || item->GetItemCount() < 1 || !keyOk(general, item->GetGeneral()) ||
            !keyOk(detail, item->GetDetail()) || !keyOk(particular, item->GetParticular()) ||
            !keyOk(level, item->GetLevel()))
            continue;
        if (unlockedOnly != 0 && item->GetLockCount() >= 1)
            continue;
        const int32_t c = item->GetColor();
        // Example: upward 0 with colour 3 skips an item of colour 4, and of the remaining colours
        // 1 and 2 the item of colour 1 wins.
        if (upward == 0 ? c > colour : c < colour)
            continue;
        // The strict comparison keeps the first item in id order when two items share the lowest
        // colour.
        if (best == nullptr || c < best->GetColor())
            best = item;
    }
    return best;
}

SItem* SPlayerItemList::FindCateItemWithMostTime(int32_t category) const
{
    return m_aBoxes[kBagBox].FindCateItemWithMostTime(category);
}

SItem* SPlayerItemList::FindCateItemInBoxes(int32_t category) const
{
    // Every place in this list is between 1 and 13, so BoxOfPlace is not null; the item box is
    // searched first.
    for (int32_t place : {kPosItemBox, kPosTaskBox, kPosStore, kPosRideBag, kPosTreasureBag})
        if (SItem* item = BoxOfPlace(place)->FindCateItem(category))
            return item;
    return nullptr;
}

int32_t SPlayerItemList::CountItemInBox(int32_t general, int32_t detail, int32_t particular) const
{
    return SCountItemsInBox(m_aBoxes[kBagBox], general, detail, particular);
}

int32_t SPlayerItemList::CountItemIBBuyItemInBox(int32_t general, int32_t detail, int32_t particular) const
{
    return m_aBoxes[kBagBox].CountIBItems(general, detail, particular);
}

int32_t SPlayerItemList::CountItemInBoxes(int32_t general, int32_t detail, int32_t particular,
                                          int32_t allBoxes) const
{
    // The sum is kept in 64 bits and capped at INT32_MAX. With allBoxes 0 only the item box and
    // the task box count.
    int64_t sum = 0;
    for (int32_t place : {kPosItemBox, kPosTaskBox, kPosStore, kPosRideBag, kPosTreasureBag}) {
        if (allBoxes == 0 && place != kPosItemBox && place != kPosTaskBox)
            continue;
        sum += SCountItemsInBox(*BoxOfPlace(place), general, detail, particular);
    }
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

int32_t SPlayerItemList::CountUnlockedItemInBox(int32_t general, int32_t detail, int32_t particular,
                                                int32_t level) const
{
    return m_aBoxes[kBagBox].CountUnlocked(general, detail, particular, level);
}

bool SPlayerItemList::CanResizeRideBag(int32_t n) const
{
    const SItemBox& ride = m_aBoxes[kRideBagBox];
    // The sum is formed in 64 bits, so a large n cannot overflow past the capacity test.
    if (n >= 0)
        return static_cast<int64_t>(ride.openSize) + n <= ride.capacity;
    // INT32_MIN has no positive 32-bit negation, so INT32_MAX slots are asked for instead.
    return ride.AreLastSlotsEmpty(n == INT32_MIN ? INT32_MAX : -n);
}

// ---------------------------------------------------------------- free-move uses

int32_t SPlayerItemList::GetTotalFreerunTimes() const
{
    return SItemCfgInt(kItemCfgCommonVar, kItemFreemoveCate) > 0 ? m_nFreeMoveUses : 0;
}

void SPlayerItemList::AddFreeMoveUses(const SItem* item, int32_t delta)
{
    const int32_t category = SItemCfgInt(kItemCfgCommonVar, kItemFreemoveCate);
    if (item == nullptr || category <= 0 || !item->IsCate(category))
        return;
    // Uses come from the server; a sum past the 32-bit range stays at its
    // edge instead of wrapping.
    const int64_t sum = static_cast<int64_t>(m_nFreeMoveUses) + delta;
    // Example: with INT32_MAX - 1 uses, a delta of 5 leaves INT32_MAX.
    m_nFreeMoveUses = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// ---------------------------------------------------------------- lock box and requests

void SPlayerItemList::SetProtectState(int32_t state)
{
    const int32_t old = m_nProtectState;
    m_nProtectState = state;
    // The event fires only when bit 2 goes from set to clear, so its payload, state & 2, is always
    // 0.
    if ((old & 2) != 0 && (state & 2) == 0)
        SRaiseLuaEvent("OnItemEvent", "SwitchLock", {static_cast<uint32_t>(state & 2)});
}

bool SPlayerItemList::IsUILocked(int32_t type) const
{
    // Type 2 tests two bits at once (4 and 8), so either bit being set makes it locked.
    static constexpr int32_t kBits[] = {1, 2, 12, 16, 32, 64};
    if (type < 0 || type > 5)
        return false;
    return (m_nUILockMask & kBits[type]) != 0;
}

bool SPlayerItemList::SendPasswordRequest(const char* name, const char* first, const char* second)
{
    SRpcMsg msg;
    // A null first password is sent as an empty string. The second string is added only when it is
    // given, so ReqBoxUL and ReqOpPS carry a single string.
    bool built = msg.Begin(name) == 1 && msg.Args().PutString(first != nullptr ? first : "") == 1;
    if (built && second != nullptr)
        built = msg.Args().PutString(second) == 1;
    const bool sent = built && msg.Send() == 1;
    // The passwords must not linger in the stack copy of the request.
    volatile uint8_t* bytes = msg.m_Buffer;
    for (uint32_t i = 0; i < sizeof msg.m_Buffer; ++i)
        bytes[i] = 0;
    // The hook sees the buffer only after it has been zeroed, while msg still exists.
    if (g_wipedHook != nullptr)
        g_wipedHook(msg.m_Buffer, sizeof msg.m_Buffer);
    return sent;
}

int32_t SPlayerItemList::ReqResetPwd(const char* oldPassword, const char* newPassword)
{
    // A null new password goes out as an empty string, so ReqRstBoxPwd always carries two strings.
    return SendPasswordRequest("ReqRstBoxPwd", oldPassword, newPassword != nullptr ? newPassword : "") ? 1 : 0;
}

int32_t SPlayerItemList::ReqUnlock(const char* password)
{
    return SendPasswordRequest("ReqBoxUL", password, nullptr) ? 1 : 0;
}

int32_t SPlayerItemList::ReqChgLockUIState(int32_t a, uint32_t b)
{
    SRpcMsg msg;
    msg.Begin("ReqChgLUS");
    msg.Args().PutInt(a);
    msg.Args().PutUInt(b);
    return msg.Send();
}

// The text is the box password: it goes out like the other two.
int32_t SPlayerItemList::ReqOpenProtectSetting(const char* text)
{
    return SendPasswordRequest("ReqOpPS", text, nullptr) ? 1 : 0;
}

int32_t SPlayerItemList::ReqRepair(uint32_t itemId)
{
    SItem* item = SearchID(itemId);
    // Repair is asked only for equipment whose durability is not negative, is below its maximum
    // and is reported as not full.
    if (item == nullptr || item->GetGeneral() != kItemGenreEquip || item->GetDurability() < 0 ||
        item->GetDurability() == item->GetMaxDurability() || !item->IsDurabilityNotFull())
        return 0;
    const SItemBox& bag = m_aBoxes[kBagBox];
    // Money and bind money are added in 64 bits. Example: 30 money and 20 bind money against a
    // cost of 60 shows string 76 and sends nothing.
    if (static_cast<int64_t>(bag.money) + bag.bindMoney < item->GetRepairCost()) {
        SSysMessageId(76, 1);
        return 0;
    }
    SRpcMsg msg;
    msg.Begin("Repair");
    msg.Args().PutUInt(itemId);
    return msg.Send();
}

void SPlayerItemList::ReqRepaireAll()
{
    // Each equipped part is checked and sent separately, so each one that cannot be paid shows
    // string 76 on its own.
    for (int32_t part = 0; part < kEquipCount; ++part)
        if (const SItem* item = GetEquipment(part))
            ReqRepair(item->GetID());
}

int32_t SPlayerItemList::ReqDegrade(uint32_t itemId, int32_t value)
{
    const SItem* item = SearchID(itemId);
    // Only an item that can be upgraded and already has at least one upgrade level can be
    // degraded.
    if (item == nullptr || !item->CanbeUpgrade() || item->GetUpgrade() < 1)
        return 0;
    SRpcMsg msg;
    msg.Begin("ReqDegrade");
    msg.Args().PutUInt(itemId);
    msg.Args().PutInt(value);
    return msg.Send();
}

// ---------------------------------------------------------------- free functions

int32_t SPlayer::HaveItemEquiped(int32_t general, int32_t detail, int32_t particular, int32_t level) const
{
    (void)general;
    // The general argument is ignored; detail, particular and level must all match for any
    // equipped part to answer 1.
    for (int32_t part = 0; part < SPlayerItemList::kEquipCount; ++part) {
        const SItem* item = m_ItemList.GetEquipment(part);
        if (item != nullptr && item->GetDetail() == detail && item->GetParticular() == particular &&
            item->GetLevel() == level)
            return 1;
    }
    return 0;
}

void SApplyDressItems(const int32_t poolIndices[16], SNpc* result)
{
    if (poolIndices == nullptr || result == nullptr)
        return;
    // All 16 indices are read; those without a live item are skipped.
    for (int32_t i = 0; i < 16; ++i)
        if (SItem* item = SGetLiveItem(poolIndices[i]))
            item->ApplyToNpc(result);
}

void SFireItemSyncEnd() { SRaiseLuaEvent("OnItemEvent", "SyncEnd"); }

void SFireTaskBagChged() { SPlayerTask::SFireTaskBagChged(); }

// Passing null removes the hook.
void SSetWipedRequestHook(SWipedRequestHook hook) { g_wipedHook = hook; }
