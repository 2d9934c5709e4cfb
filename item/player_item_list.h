#pragma once
#include <cstdint>

// The local player's item boxes. For now only each box's money and bound
// money; the items themselves come with the item module.
class SPlayerItemList {
public:
    static constexpr int32_t kBoxCount = 13;
    // Box 0 is the bag, box 1 the store, box 2 the trade box.
    static constexpr int32_t kBagBox = 0;
    static constexpr int32_t kStoreBox = 1;
    static constexpr int32_t kTradeBox = 2;
    // No box holds more than this; larger amounts are stored as this.
    static constexpr int32_t kMaxMoney = 2000000000;

    // Empties every box and takes the owner's pool index (-1: none).
    void Reset(int32_t owner);
    // Empties every box; the owner becomes -1.
    void Clear() { Reset(-1); }
    int32_t GetOwner() const { return m_nOwner; }

    // The money of bag, store and trade box, each clamped; a negative amount
    // leaves that box as it was. OnItemEvent.MoneyChged fires for places 1,
    // 2 and 3 in that order, changed or not.
    void SetMoney(int32_t bag, int32_t store, int32_t trade);
    // The bound money of bag and store, the same way, with
    // OnItemEvent.BindMoneyChged for places 1 and 2.
    void SetBindMoney(int32_t bag, int32_t store);
    // One box: stores the clamped amount (negative: unchanged) and fires its
    // event. Nothing for a box outside 0..12.
    void SetBoxMoney(int32_t box, int32_t money);
    void SetBoxBindMoney(int32_t box, int32_t money);

    // OnItemEvent.MoneyChged(box + 1, money) / BindMoneyChged(box + 1, bound money).
    void FireMoneyChged(int32_t box) const;
    void FireBindMoneyChged(int32_t box) const;

    // 0 for a box outside 0..12.
    int32_t GetItemboxMoney(int32_t box) const { return IsBox(box) ? m_aMoney[box] : 0; }
    int32_t GetItemboxBindMoney(int32_t box) const { return IsBox(box) ? m_aBindMoney[box] : 0; }

    static bool IsBox(int32_t box) { return box >= 0 && box < kBoxCount; }

private:
    int32_t m_nOwner = -1;
    int32_t m_aMoney[kBoxCount] = {};
    int32_t m_aBindMoney[kBoxCount] = {};
};
