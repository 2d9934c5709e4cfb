/*
 * Sends the local player's trade actions as named requests and applies the server's trade steps to
 * the owner's item, pet and mount lists, raising OnTradeEvent for the scripts. Each notification
 * looks up the owner by the stored pool slot and skips its list updates when no owner is found.
 * The stored tax record feeds both tax queries. A static port object hands item-list callbacks to
 * the trade and task of the player in a slot.
 */
#include "item/trade.h"

#include <algorithm>
#include <initializer_list>

#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/player_item_list.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_set.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/pet/creature.h"
#include "world/pet/ride.h"
#include "world/ports.h"

namespace {

// The Lua table that every trade notification raises its event on.
constexpr const char* kTradeEventTable = "OnTradeEvent";
// Place numbers of the two trade boxes (box index + 1).
constexpr int32_t kOpsiteBox = kPosTradeOpsite - 1;

// Puts the arguments in order and stops at the first failed put; the message is sent only when
// Begin and every put succeeded, so a request never goes out with missing arguments.
void SendNamed(const char* name, std::initializer_list<uint32_t> args)
{
    SRpcMsg msg;
    bool ok = msg.Begin(name) != 0;
    for (uint32_t a : args)
        ok = ok && msg.Args().PutUInt(a) != 0;
    if (ok)
        msg.Send();
}

// The avatar of a player when it is in view; null otherwise.
SNpc* AvatarInView(uint32_t playerId, int32_t* npcIndex = nullptr)
{
    // Without an NPC set, npcIndex is left at the caller's value.
    const SNpcSet* set = SGetNpcSet();
    if (set == nullptr)
        return nullptr;
    // The index is handed back even when negative, so RequestTo can compare it with the local
    // avatar's index.
    const int32_t index = set->FindPlayerNpcIndex(playerId);
    if (npcIndex != nullptr)
        *npcIndex = index;
    return index < 0 ? nullptr : SGetNpc(index);
}

// Caps an amount at 2,000,000,000: 2,100,000,000 is stored as 2,000,000,000. Callers store only
// non-negative amounts.
int32_t StoredAmount(int32_t amount) { return std::min(amount, kTradeMoneyCap); }

} // namespace

int32_t SCalcTaxedAmount(int64_t amount, const STaxRecord& tax)
{
    // Zero and negative amounts pay nothing, not even the fixed fee.
    if (amount < 1)
        return 0;
    // Callers pass 32-bit amounts, whose product with the rate fits in 64
    // bits; anything larger saturates rather than overflowing.
    int64_t product = 0;
    // With a positive amount, the product takes the sign of the rate, which picks which bound it
    // saturates to.
    if (__builtin_mul_overflow(amount, int64_t{tax.rate}, &product))
        return tax.rate > 0 ? static_cast<int32_t>(kTaxCap) : INT32_MIN;
    // Example: amount 1,000, rate 500, fee 10 gives 500,000 / 10,000 = 50, plus 10 = 60.
    const int64_t taxed = product / kTaxRateUnit + tax.fee;
    return static_cast<int32_t>(std::clamp<int64_t>(taxed, INT32_MIN, kTaxCap));
}

// ---------------------------------------------------------------- requests

void SPlayerTrade::RequestTo(uint32_t playerId)
{
    int32_t npcIndex = -1;
    // No request goes to a player whose avatar is out of view.
    if (AvatarInView(playerId, &npcIndex) == nullptr)
        return;
    const SPlayer* me = SOwnerPlayer(0);
    // Keeps the player from sending a trade request to their own avatar.
    if (me != nullptr && me->NpcIndex == npcIndex)
        return;
    SendNamed("TradeReq", {playerId});
}

void SPlayerTrade::Respons(uint32_t playerId, uint32_t answer, uint32_t option)
{
    SendNamed("TradeRes", {playerId, answer, option});
}

void SPlayerTrade::ReqestLock() { SendNamed("TradeLock", {}); }
void SPlayerTrade::ReqestDecide() { SendNamed("TradeDcid", {}); }
void SPlayerTrade::ReqestCancel() { SendNamed("TradeCancel", {}); }

void SPlayerTrade::ReqChgMoney(int32_t amount)
{
    SPlayer* me = SGetMe();
    if (me == nullptr)
        return;
    SPlayerItemList& items = me->GetItemList();
    // Nothing is sent, and the box is not touched, when the bag money is below the amount.
    if (items.GetItemboxMoney() < amount)
        return;
    SRpcMsg msg;
    if (msg.Begin("TradeMoney") != 0 && msg.Args().PutInt(amount) != 0)
        msg.Send();
    // The own box shows the amount at once, without waiting for the server. A negative amount is
    // still sent but leaves the box as it was, and MoneyChged fires either way.
    if (amount >= 0)
        items.Box(SPlayerItemList::kTradeBox).money = StoredAmount(amount);
    items.FireMoneyChged(SPlayerItemList::kTradeBox);
}

void SPlayerTrade::ReqChgSelfTradeCrt(uint32_t creatureId, uint32_t flag)
{
    SPlayer* owner = SOwnerPlayer(m_nOwner);
    // The request is sent only for a pet in the owner's creature list.
    if (owner == nullptr || owner->GetCreatureList().SearchID(creatureId) == nullptr)
        return;
    SendNamed("ChgTrdCrt", {creatureId, flag});
}

void SPlayerTrade::ReqChgSelfTradeRide(uint32_t rideId, uint32_t flag)
{
    SPlayer* owner = SOwnerPlayer(m_nOwner);
    if (owner == nullptr || owner->GetRideList().FindRideByID(rideId) == nullptr)
        return;
    SendNamed("ChgTrdRide", {rideId, flag});
}

// ---------------------------------------------------------------- notifications

void SPlayerTrade::NotiReq(uint32_t playerId)
{
    const SNpc* avatar = AvatarInView(playerId);
    if (avatar == nullptr)
        return;
    SRaiseLuaEvent(kTradeEventTable, "Requested", {playerId, avatar->m_szName});
}

bool SPlayerTrade::ClearOpsiteItems()
{
    SPlayer* owner = SOwnerPlayer(m_nOwner);
    if (owner == nullptr)
        return false;
    // Each item leaves the box and the id map and goes back to the pool:
    // emptying the slots alone would leave them live with nobody to free them.
    owner->GetItemList().ClearOpsiteTradeBox();
    return true;
}

void SPlayerTrade::Start(uint32_t playerId, int32_t fee, int32_t rate)
{
    m_tax.fee = fee;
    m_tax.rate = rate;
    // The tax is stored even without an owner. Both boxes' money is zeroed only when the owner
    // exists.
    if (ClearOpsiteItems()) {
        SPlayerItemList& items = SOwnerPlayer(m_nOwner)->GetItemList();
        items.Box(SPlayerItemList::kTradeBox).money = 0;
        items.Box(kOpsiteBox).money = 0;
        items.Box(kOpsiteBox).bindMoney = 0;
    }
    // If the partner is out of view, a cancel request goes out and the scripts get no Started
    // event.
    SNpc* avatar = AvatarInView(playerId);
    if (avatar == nullptr) {
        ReqestCancel();
        return;
    }
    SRaiseLuaEvent(kTradeEventTable, "Started", {playerId, SLuaUserArg{avatar, "SNpc"}});
}

void SPlayerTrade::SelfLock()
{
    // The state changes before the event, so handlers read the new state.
    m_nState = kStateSelfLocked;
    SRaiseLuaEvent(kTradeEventTable, "SelfLock");
}

void SPlayerTrade::SelfUnlock()
{
    m_nState = kStateTrading;
    SRaiseLuaEvent(kTradeEventTable, "SelfUnlock");
}

void SPlayerTrade::OpsiteLock() { SRaiseLuaEvent(kTradeEventTable, "OpsiteLock"); }
void SPlayerTrade::OpsiteUnlock() { SRaiseLuaEvent(kTradeEventTable, "OpsiteUnlock"); }

void SPlayerTrade::SelfDecide()
{
    // The event comes before the state change, so SelfDecide handlers still read the old state.
    SRaiseLuaEvent(kTradeEventTable, "SelfDecide");
    m_nState = kStateSelfDecided;
}

void SPlayerTrade::OpsiteDecide() { SRaiseLuaEvent(kTradeEventTable, "OpsiteDecide"); }

void SPlayerTrade::NotiMoveMoney(int32_t amount)
{
    SPlayer* owner = SOwnerPlayer(m_nOwner);
    if (owner == nullptr)
        return;
    SPlayerItemList& items = owner->GetItemList();
    if (amount >= 0)
        items.Box(kOpsiteBox).money = StoredAmount(amount);
    items.FireMoneyChged(kOpsiteBox);
}

void SPlayerTrade::Done()
{
    // Runs only when ClearOpsiteItems found the owner.
    if (ClearOpsiteItems())
        SOwnerPlayer(m_nOwner)->GetCreatureList().targetTradePets.clear();
    SRaiseLuaEvent(kTradeEventTable, "Done");
    // The state turns idle only after Done, so handlers still see IsTrading as true.
    m_nState = kStateIdle;
}

void SPlayerTrade::Cancel(uint32_t a, uint32_t b)
{
    if (ClearOpsiteItems()) {
        SPlayer* owner = SOwnerPlayer(m_nOwner);
        owner->GetCreatureList().ClearTradeSets();
        owner->GetRideList().ClearSelfTradeRides();
    }
    // Canceled is raised even without an owner, and the state is left unchanged.
    SRaiseLuaEvent(kTradeEventTable, "Canceled", {a, b});
}

// ---------------------------------------------------------------- queries

int32_t SPlayerTrade::CalcTradeTax() const
{
    const SPlayer* owner = SOwnerPlayer(m_nOwner);
    if (owner == nullptr)
        return 0;
    // The tax is taken on the money in the owner's own trade box.
    return SCalcTaxedAmount(owner->GetItemList().GetMoney(SPlayerItemList::kTradeBox), m_tax);
}

int32_t SPlayerTrade::CalcMaxTradeMoney() const
{
    const SPlayer* owner = SOwnerPlayer(m_nOwner);
    const int64_t money = owner != nullptr ? owner->GetItemList().GetItemboxMoney() : 0;
    // Example: bag money 10,600, fee 100, rate 500 gives (10,600 - 100) x 10,000 / 500 = 210,000.
    // With rate 0 the result is the money minus the fee.
    int64_t result = money - m_tax.fee;
    if (m_tax.rate != 0)
        result = result * kTaxRateUnit / m_tax.rate;
    if (result < 0)
        return 0;
    // A small factor makes the quotient larger than any amount a trade can
    // carry: it stays at the top of the range rather than wrapping into a
    // small or negative amount that a later check would pass.
    return static_cast<int32_t>(std::min<int64_t>(result, INT32_MAX));
}

// ---------------------------------------------------------------- item list port

namespace {

// Finds the player in a slot for each item-list callback. An empty slot answers false or does
// nothing.
class STradeItemListPort final : public IWorldItemListPort {
public:
    bool IsTrading(int32_t playerSlot) override
    {
        SPlayer* player = SOwnerPlayer(playerSlot);
        return player != nullptr && player->GetTrade().IsTrading();
    }
    void CancelTrade(int32_t playerSlot, int32_t a, int32_t b) override
    {
        if (SPlayer* player = SOwnerPlayer(playerSlot))
            player->GetTrade().Cancel(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    }
    void OnCondItemChg(int32_t playerSlot, const SItemKind& key) override
    {
        if (SPlayer* player = SOwnerPlayer(playerSlot))
            player->GetTask().OnCondItemChg(key);
    }
};

// The single port instance; SGetTradeItemListPort returns its address on every call.
STradeItemListPort g_tradePort;

} // namespace

IWorldItemListPort* SGetTradeItemListPort() { return &g_tradePort; }
