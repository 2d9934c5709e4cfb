// The item list's side lists: the upgrade lists and values, equipment
// reclaim, the buy-back order of the sell box, the fitting box, the other
// party's trade box and the armour-set state of the worn equipment.
#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "config/item_settings.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/armorset_monitor.h"
#include "item/item.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "player/player.h"
#include "script/script_env.h"
#include "social/sys_message.h"
#include "sys/clock.h"
#include "world/ports.h"

namespace {

// The refusal of every reclaim request.
constexpr int32_t kStrReclaimRefused = 44;
// Reclaim needs this player level, and equipment within this many levels.
constexpr int32_t kReclaimMinLevel = 15;
// Example: a player of level 30 may reclaim equipment whose required value lies in 25..35.
constexpr int32_t kReclaimLevelSpan = 5;
// The only equipment sub type that ChkCanReclaim accepts.
constexpr int32_t kEquipSubTypeReclaimable = 1;

// Tags the pointer with its type name for a Lua event argument; it is not given to the script to
// keep.
SLuaUserArg ItemArg(SItem* item) { return SLuaUserArg{item, "SItem"}; }

} // namespace

// ---------------------------------------------------------------- upgrade lists

void SPlayerItemList::OnUpgradableAdd(IdMap::iterator position)
{
    // There is no duplicate check here, unlike the stone list, so each position must be added
    // once.
    m_vUpgradable.push_back(position);
    SRaiseLuaEvent("OnItemEvent", "OnUpgradableAdd");
}

void SPlayerItemList::OnUpgradableRmv(IdMap::iterator position)
{
    // An unknown position is ignored and raises no event.
    auto it = std::find(m_vUpgradable.begin(), m_vUpgradable.end(), position);
    if (it == m_vUpgradable.end())
        return;
    m_vUpgradable.erase(it);
    SRaiseLuaEvent("OnItemEvent", "OnUpgradableRmv");
}

void SPlayerItemList::OnUpgradableUpdate(IdMap::iterator position)
{
    auto it = std::find(m_vUpgradable.begin(), m_vUpgradable.end(), position);
    if (it != m_vUpgradable.end())
        SRaiseLuaEvent("OnItemEvent", "OnUpgradableUpdate", {static_cast<int32_t>(it - m_vUpgradable.begin())});
}

void SPlayerItemList::OnUpgradeStoneAdd(const SItemKind& kind)
{
    // Stone kinds stay unique, so a second stack of a known kind raises nothing.
    if (std::find(m_vUpgradeStones.begin(), m_vUpgradeStones.end(), kind) != m_vUpgradeStones.end())
        return;
    m_vUpgradeStones.push_back(kind);
    SRaiseLuaEvent("OnItemEvent", "OnUpgradeStoneAdd");
}

void SPlayerItemList::OnUpgradeStoneRmv(const SItemKind& kind)
{
    auto it = std::find(m_vUpgradeStones.begin(), m_vUpgradeStones.end(), kind);
    if (it == m_vUpgradeStones.end())
        return;
    // Another stack of the kind is still in the bag: the entry stays.
    if (SCountItemsInBox(m_aBoxes[kBagBox], kind.general, kind.detail, kind.particular) > 0) {
        OnUpgradeStoneUpdate(kind);
        return;
    }
    m_vUpgradeStones.erase(it);
    SRaiseLuaEvent("OnItemEvent", "OnUpgradeStoneRmv");
}

void SPlayerItemList::OnUpgradeStoneUpdate(const SItemKind& kind)
{
    auto it = std::find(m_vUpgradeStones.begin(), m_vUpgradeStones.end(), kind);
    if (it != m_vUpgradeStones.end())
        SRaiseLuaEvent("OnItemEvent", "OnUpgradeStoneUpdate", {static_cast<int32_t>(it - m_vUpgradeStones.begin())});
}

SItem* SPlayerItemList::GetUpgradableByIdx(int32_t i) const
{
    if (i < 0 || i >= GetUpgradableCnt())
        return nullptr;
    // The stored id-map entry gives the pool index, which is resolved to the live item.
    return SGetLiveItem(m_vUpgradable[static_cast<size_t>(i)]->second.poolIndex);
}

int32_t SPlayerItemList::GetUpgradablePlaceByIdx(int32_t i) const
{
    // kPosRoomNum stands for an index out of range.
    if (i < 0 || i >= GetUpgradableCnt())
        return kPosRoomNum;
    return m_vUpgradable[static_cast<size_t>(i)]->second.place;
}

SItem* SPlayerItemList::GetUpgradeStoneByIdx(int32_t i) const
{
    if (i < 0 || i >= GetUpgradeStoneCnt())
        return nullptr;
    const SItemKind& k = m_vUpgradeStones[static_cast<size_t>(i)];
    // Answers some item in the item box that matches all four kind numbers, not a particular
    // stack.
    return MatchItemInItemBox(k.general, k.detail, k.particular, k.level);
}

int32_t SPlayerItemList::GetUpgradeStoneCntByIdx(int32_t i) const
{
    if (i < 0 || i >= GetUpgradeStoneCnt())
        return 0;
    const SItemKind& k = m_vUpgradeStones[static_cast<size_t>(i)];
    // Only unlocked items are counted.
    return CountUnlockedItemInBox(k.general, k.detail, k.particular, k.level);
}

// ---------------------------------------------------------------- upgrade values

void SPlayerItemList::UpgradeCDChg(int32_t seconds)
{
    // Zero clears the cooldown; a length of 0 makes GetUpgradeCDRemainSeconds answer 0.
    if (seconds == 0) {
        m_nUpgradeCDStart = 0;
        m_nUpgradeCDLength = 0;
    } else {
        m_nUpgradeCDStart = plat::TickCount();
        // The server's seconds are outside input: the product must not wrap.
        const int64_t ms = static_cast<int64_t>(seconds) * 1000;
        // Example: 3,000,000 seconds give 3e9 ms, which is clamped to INT32_MAX. A negative length
        // is read as no cooldown by the remain check.
        m_nUpgradeCDLength = ms > INT32_MAX ? INT32_MAX : ms < INT32_MIN ? INT32_MIN : static_cast<int32_t>(ms);
    }
    SRaiseLuaEvent("OnItemEvent", "UpgradeCD", {m_nUpgradeCDLength});
}

int32_t SPlayerItemList::GetUpgradeCDRemainSeconds() const
{
    if (m_nUpgradeCDLength <= 0)
        return 0;
    // The millisecond timer wraps after 49.7 days: only the unsigned
    // difference from the start is meaningful.
    const uint32_t elapsed = plat::TicksSince(plat::TickCount(), m_nUpgradeCDStart);
    const uint32_t length = static_cast<uint32_t>(m_nUpgradeCDLength);
    if (elapsed >= length)
        return 0;
    // Truncated: a length of 90000 ms with 30500 elapsed gives 59500 / 1000 = 59 seconds.
    return static_cast<int32_t>((length - elapsed) / 1000);
}

int32_t SPlayerItemList::GetUpgradeCDCost() const
{
    const int32_t step = SItemCfgInt(kItemCfgCommonVar, kItemUpgradeIgnorecdibCost);
    // A step below 1 makes skipping the cooldown free.
    if (step < 1)
        return 0;
    const int64_t remaining = GetUpgradeCDRemainSeconds();
    // One unit per started step: with step 60, 61 seconds cost 2, 60 cost 1 and 0 cost 0.
    return static_cast<int32_t>((remaining + step - 1) / step);
}

void SPlayerItemList::UpgradeProbChg(int32_t probability, uint32_t direction)
{
    m_aUpgradeProb[0] = probability;
    m_aUpgradeProb[1] = static_cast<int32_t>(direction);
    SRaiseLuaEvent("OnItemEvent", "OnUpgradeProbChged");
}

void SPlayerItemList::OnUpgradeResult(uint32_t a, uint32_t success, int32_t c, int32_t d, int32_t e)
{
    // The arguments keep the server's order, with success second.
    SRaiseLuaEvent("OnItemEvent", "UpgResult", {a, success, c, d, e});
    // The result sound is heard even while a movie holds the screen.
    SPlayItemSound(SItemCfgStr(kItemCfgStrVar, success != 0 ? kItemEnhanceSuc : kItemEnhanceFailed), false);
}

// Both values are read from the configuration on each call.
int32_t SPlayerItemList::GetUpgradeOnceTime() { return SItemCfgInt(kItemCfgCommonVar, kItemUpgradeCdTime); }
int32_t SPlayerItemList::GetUpgradeMaxCDTime() { return SItemCfgInt(kItemCfgCommonVar, kItemUpgradeCdMaxTime); }

void SPlayerItemList::StoneFeedResult(int32_t value, uint32_t itemId)
{
    // The result is stored before the lookup, so it is kept even when the id is unknown.
    m_nStoneFeedResult = value;
    const SItem* item = SearchID(itemId);
    if (item == nullptr)
        return;
    // The item is copied by saving its net record and loading it into a freshly created item,
    // which gives the Lua event a copy apart from the list.
    uint8_t record[kItemNetRecordLen] = {};
    item->SaveToNetData(record);
    const int32_t count = LoadLe16(record + 104);
    // A record whose count reads 0 makes no copy and raises no event.
    if (count == 0)
        return;
    const SItemKind kind{record[2], LoadLe16(record + 3), LoadLe16(record + 5), LoadLe16(record + 7)};
    const int32_t index = SCreateItem(0, kind, count);
    SItem* copy = SGetLiveItem(index);
    if (copy == nullptr)
        return;
    copy->LoadFromNetData(record, kItemNetRecordLen);
    SRaiseLuaEvent("OnItemEvent", "ItemFeedPresult", {ItemArg(copy)});
    // The copy is released once the event returns, so handlers must not keep its pointer.
    SReleaseItem(index);
}

// ---------------------------------------------------------------- equipment reclaim

int32_t SPlayerItemList::ChkCanReclaim(uint32_t itemId) const
{
    // Codes in check order: 1 is no item in the item box or no owner, 2 is a level below 15, 5 is
    // used times plus queued ids reaching kReclaimTotal, 3 is not reclaimable equipment, 4 is a
    // required value out of range, and 0 passes.
    const SItemPlace* entry = FindEntry(itemId);
    const SPlayer* owner = OwnerPlayer();
    const SItem* item = entry != nullptr ? SGetLiveItem(entry->poolIndex) : nullptr;
    if (item == nullptr || entry->place != kPosItemBox || owner == nullptr || owner->GetID() == 0)
        return 1;
    const int32_t level = owner->GetLevel();
    if (level < kReclaimMinLevel)
        return 2;
    // Example: 3 used times and 2 queued ids reach a total of 5.
    if (static_cast<int64_t>(owner->EquipReclaimTimes) + static_cast<int64_t>(m_vReclaim.size()) >= kReclaimTotal)
        return 5;
    if (item->GetGeneral() != kItemGenreEquip || item->GetEquipSubType() != kEquipSubTypeReclaimable)
        return 3;
    const int64_t required = SItemCfgRef::GetCol34(item->tmplPos);
    if (required > static_cast<int64_t>(level) + kReclaimLevelSpan ||
        required < static_cast<int64_t>(level) - kReclaimLevelSpan)
        return 4;
    return 0;
}

void SPlayerItemList::ReqAddEquipReclaim(uint32_t itemId)
{
    // An id already queued is ignored, with no refusal message.
    if (std::find(m_vReclaim.begin(), m_vReclaim.end(), itemId) != m_vReclaim.end())
        return;
    if (ChkCanReclaim(itemId) != 0) {
        SSysMessageId(kStrReclaimRefused, 1);
        return;
    }
    m_vReclaim.push_back(itemId);
    SRaiseLuaEvent("OnItemEvent", "EquipReclaimAdded", {itemId});
}

void SPlayerItemList::ReqRmvEquipReclaim(uint32_t itemId)
{
    // Every copy of the id is removed; finding none gives the refusal message.
    const auto end = std::remove(m_vReclaim.begin(), m_vReclaim.end(), itemId);
    if (end == m_vReclaim.end()) {
        SSysMessageId(kStrReclaimRefused, 1);
        return;
    }
    m_vReclaim.erase(end, m_vReclaim.end());
    SRaiseLuaEvent("OnItemEvent", "EquipReclaimRmved", {itemId});
}

int32_t SPlayerItemList::GetCurEquipReclaimTimes() const
{
    const SPlayer* owner = OwnerPlayer();
    return owner != nullptr ? owner->EquipReclaimTimes : 0;
}

int32_t SPlayerItemList::ReqReclaimExchange()
{
    // Returns 0 for an empty list or a failing message step, else what Send returns. The list is
    // not cleared here.
    if (m_vReclaim.empty()) {
        SSysMessageId(kStrReclaimRefused, 1);
        return 0;
    }
    SRpcMsg msg;
    if (msg.Begin("ReqRecE") == 0)
        return 0;
    for (uint32_t id : m_vReclaim)
        if (msg.Args().PutUInt(id) == 0)
            return 0;
    return msg.Send();
}

// ---------------------------------------------------------------- buy-back order

void SPlayerItemList::RefreshBuyBack()
{
    // Collects the live items of the open sell-box slots, sorts them and publishes a Lua table
    // that maps each 1-based rank to its column; the row is not published.
    struct Entry {
        int32_t column;
        const SItem* item;
        int32_t poolIndex;
    };
    const SItemBox& box = m_aBoxes[kPosSellBox - 1];
    std::vector<Entry> entries;
    const int32_t open = box.OpenCount();
    for (int32_t slot = 0; slot < open; ++slot) {
        // Example: with 6 columns, slot 13 is column 1, row 2. With no columns, each slot is its
        // own column in row 0.
        const int32_t column = box.columns > 0 ? slot % box.columns : slot;
        const int32_t row = box.columns > 0 ? slot / box.columns : 0;
        const int32_t index = box.At(column, row);
        if (const SItem* item = SGetLiveItem(index))
            entries.push_back({column, item, index});
    }
    // The order of an arranged box, the pool index last.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const uint32_t va = static_cast<uint32_t>(a.item->Field(kItemFldReserved7));
        const uint32_t vb = static_cast<uint32_t>(b.item->Field(kItemFldReserved7));
        if (va != vb)
            return va < vb;
        if (a.item->GetGeneral() != b.item->GetGeneral())
            return a.item->GetGeneral() < b.item->GetGeneral();
        if (a.item->GetDetail() != b.item->GetDetail())
            return a.item->GetDetail() < b.item->GetDetail();
        if (a.item->GetColor() != b.item->GetColor())
            return a.item->GetColor() < b.item->GetColor();
        return a.poolIndex < b.poolIndex;
    });

    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return;
    // Restoring the saved top leaves the script stack as it was found.
    const int top = env->GetTop();
    env->NewTable();
    for (size_t i = 0; i < entries.size(); ++i) {
        env->PushInt(static_cast<int32_t>(i + 1));
        env->PushInt(entries[i].column);
        // The table sits below the key and the value, hence -3.
        env->SetTable(-3);
    }
    SStoreLuaGlobal("BuyBackItems");
    env->SetTop(top);
}

// ---------------------------------------------------------------- fitting box

void SPlayerItemList::AddTryItem(const SItem* desc)
{
    if (desc == nullptr)
        return;
    const int32_t figure = desc->GetFigurePart();
    // An item with figure part -1 cannot be tried on.
    if (figure == -1)
        return;
    SItemBox& box = m_aBoxes[kPosIBShopTry - 1];
    const int32_t open = box.OpenCount();
    int32_t target = -1;
    // First a shown item of the same figure part is replaced; otherwise the first empty column is
    // taken. A full box without a match changes nothing.
    for (int32_t column = 0; column < open && target < 0; ++column) {
        const SItem* shown = box.ItemAt(column, 0);
        if (shown != nullptr && shown->GetFigurePart() == figure)
            target = column;
    }
    for (int32_t column = 0; column < open && target < 0; ++column)
        if (box.ItemAt(column, 0) == nullptr)
            target = column;
    if (target < 0)
        return;

    const int32_t old = box.At(target, 0);
    // The old item is released before the new one is made, so a count below 1 leaves the column
    // empty.
    if (old >= 0) {
        box.Remove(target, old, 0);
        FireItemBoxChged(nullptr, kPosIBShopTry, target);
        SReleaseItem(old);
    }
    const int32_t count = desc->GetItemCount();
    if (count < 1)
        return;
    const int32_t index = SCreateItem(0, desc->kind, count);
    SItem* item = SGetLiveItem(index);
    if (item == nullptr)
        return;
    // Only the sell id and the user price are copied from the description onto the fresh item.
    item->sellId = desc->GetSellId();
    item->displayPrice = desc->GetUserPrice();
    // If Put fails, the new item is released rather than left in the pool.
    if (!box.Put(target, 0, index, m_nOwner)) {
        SReleaseItem(index);
        return;
    }
    FireItemBoxChged(item, kPosIBShopTry, target);
}

void SPlayerItemList::RemoveTryItem(int32_t column)
{
    SItemBox& box = m_aBoxes[kPosIBShopTry - 1];
    const int32_t index = box.At(column, 0);
    // A negative index marks an empty column.
    if (index < 0)
        return;
    box.Remove(column, index, 0);
    FireItemBoxChged(nullptr, kPosIBShopTry, column);
    SReleaseItem(index);
}

void SPlayerItemList::ClearTryBox()
{
    SItemBox& box = m_aBoxes[kPosIBShopTry - 1];
    // OpenCount is read again on each pass.
    for (int32_t column = 0; column < box.OpenCount(); ++column)
        RemoveTryItem(column);
}

void SPlayerItemList::BuyAllTried(const char* data)
{
    SItemBox& box = m_aBoxes[kPosIBShopTry - 1];
    for (int32_t column = 0; column < box.OpenCount(); ++column) {
        const int32_t index = box.At(column, 0);
        const SItem* item = SGetLiveItem(index);
        if (item == nullptr)
            continue;
        // The goods id is read before removal, since the item is released at the end of the pass.
        const uint32_t goodsId = item->GetSellId();
        box.Remove(column, index, 0);
        FireItemBoxChged(nullptr, kPosIBShopTry, column);
        // Every tried item is removed and released, whether or not a cash shop port exists to take
        // the order.
        if (IWorldCashShopPort* shop = SGetCashShopPort()) {
            shop->AddToBox(goodsId, data, 1, 0);
        } else {
            static bool reported = false;
            SReportPortAbsent("cash shop", &reported);
        }
        SReleaseItem(index);
    }
}

// ---------------------------------------------------------------- trade box, armour sets

void SPlayerItemList::ClearOpsiteTradeBox()
{
    SItemBox& box = m_aBoxes[kPosTradeOpsite - 1];
    for (int32_t column = 0; column < box.OpenCount(); ++column) {
        const SItem* item = box.ItemAt(column, 0);
        if (item == nullptr)
            continue;
        // The pool index is read before removal because the release below needs it.
        const int32_t index = item->GetPoolIndex();
        // The removal step takes it out of the box and the id map.
        if (!RemoveByID(item->GetID()))
            box.Remove(column, index, 0);
        SReleaseItem(index);
    }
}

void SPlayerItemList::RecalcArmorset()
{
    // The monitor is created on the first recalculation and deleted through the stored deleter.
    if (!m_pArmorset)
        m_pArmorset = ArmorsetPtr(new SArmorsetMonitor, [](SArmorsetMonitor* m) { delete m; });
    m_pArmorset->OnEquipChanged(m_aEquip);
}

// The column is ignored, and any change recalculates the whole set.
void SPlayerItemList::OnEquipChanged(int32_t) { RecalcArmorset(); }
