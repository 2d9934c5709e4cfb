#pragma once
#include <cstdint>

// The local player's side of a trade with another player (Lua class
// SPlayerTrade, reached through the player's GetTrade). The request methods
// send the player's actions to the server; the notification methods are
// called by the scripts when the server reports a step, update the local
// copy (the trade boxes of the item list, the creature and ride trade sets)
// and tell the scripts through OnTradeEvent. A member of the player object;
// everything runs on the logic thread.

// The fixed and proportional parts of a tax (the rate in 1/10,000).
struct STaxRecord {
    int32_t fee = 0;
    int32_t rate = 0;
};

inline constexpr int32_t kTaxRateUnit = 10000;
inline constexpr int64_t kTaxCap = 2147483647;
// Offered amounts are stored capped at this.
inline constexpr int32_t kTradeMoneyCap = 2000000000;

// 0 for an amount below 1; else amount x rate / 10,000 (64-bit, truncated
// toward zero) plus the fee, capped at 2,147,483,647 (and never below the
// 32-bit minimum). Also serves the mail and auction fees.
int32_t SCalcTaxedAmount(int64_t amount, const STaxRecord& tax);

class SPlayerTrade {
public:
    enum : int32_t {
        kStateIdle = 0,
        kStateTrading = 1,
        kStateSelfLocked = 2,
        kStateSelfDecided = 3,
    };

    SPlayerTrade() = default;

    // The owner's pool slot; the state and the tax are left as they are.
    void Reset(int32_t owner) { m_nOwner = owner; }

    // ---- requests (each sends one named request when its condition holds)
    // "TradeReq": the player's avatar is in view and is not the local one.
    void RequestTo(uint32_t playerId);
    // "TradeRes" (id, answer, option).
    void Respons(uint32_t playerId, uint32_t answer, uint32_t option = 1);
    void ReqestLock();    // "TradeLock"
    void ReqestDecide();  // "TradeDcid"
    void ReqestCancel();  // "TradeCancel"
    // "TradeMoney": the local player exists and its bag money covers the
    // amount. Afterwards the own trade box shows the amount (capped; a
    // negative amount leaves it) and MoneyChged fires for that box.
    void ReqChgMoney(int32_t amount);
    // "ChgTrdCrt" / "ChgTrdRide": the pet or mount is the owner's.
    void ReqChgSelfTradeCrt(uint32_t creatureId, uint32_t flag = 1);
    void ReqChgSelfTradeRide(uint32_t rideId, uint32_t flag = 1);

    // ---- notifications
    // Requested(id, avatar name) when the avatar is in view.
    void NotiReq(uint32_t playerId);
    // Stores the tax, empties both boxes' money and the other side's items
    // (released to the pool, their id-map entries dropped); Started(id,
    // avatar) when the partner is in view, else sends "TradeCancel".
    void Start(uint32_t playerId, int32_t fee, int32_t rate);
    void SelfLock();
    void SelfUnlock();
    void OpsiteLock();
    void OpsiteUnlock();
    void SelfDecide();
    void OpsiteDecide();
    // The other side's money (capped; a negative amount leaves it);
    // MoneyChged for that box in any case.
    void NotiMoveMoney(int32_t amount);
    // Releases the other side's items, empties the other side's pet set;
    // Done(); state 0 last.
    void Done();
    // Releases the other side's items, empties both pet sets and the mount
    // set; Canceled(a, b). The state keeps its value.
    void Cancel(uint32_t a, uint32_t b);

    // ---- queries
    // The rate in whole percent.
    int32_t GetTradeTaxP() const { return m_tax.rate / 100; }
    // The tax of the own trade box's money / of an amount.
    int32_t CalcTradeTax() const;
    int32_t CalcTradeTax(int32_t amount) const { return SCalcTaxedAmount(amount, m_tax); }
    // The most the owner can offer so that offer plus tax stays within the
    // bag money: m - fee, or (m - fee) x 10,000 / rate, 0 when negative.
    int32_t CalcMaxTradeMoney() const;

    int32_t GetState() const { return m_nState; }
    bool IsTrading() const { return m_nState != kStateIdle; }
    int32_t GetOwner() const { return m_nOwner; }
    const STaxRecord& GetTax() const { return m_tax; }

private:
    // Releases the items of the opposite box; true when the owner exists.
    bool ClearOpsiteItems();

    int32_t m_nOwner = -1;
    int32_t m_nState = kStateIdle;
    STaxRecord m_tax;
};

// The trade side of the item list's port: IsTrading / CancelTrade on the
// player of a slot, OnCondItemChg handed to that player's tasks. Installed
// by the application wiring.
class IWorldItemListPort;
IWorldItemListPort* SGetTradeItemListPort();
