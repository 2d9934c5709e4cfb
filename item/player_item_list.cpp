/*
 * Keeps the money and bound money of each of the 13 boxes and reports each stored amount to the
 * scripts. The group setters call the per-box setters in a fixed order. Each per-box setter
 * clamps, stores and then fires that box's event.
 */
#include "item/player_item_list.h"

#include "core/lua_event.h"

namespace {

// A negative amount from the server means "no change".
void StoreClamped(int32_t& slot, int32_t money)
{
    // Example: -1 keeps the old amount, 2100000000 is stored as 2000000000, 500 is stored as 500.
    if (money < 0)
        return;
    slot = money > SPlayerItemList::kMaxMoney ? SPlayerItemList::kMaxMoney : money;
}

} // namespace

void SPlayerItemList::Reset(int32_t owner)
{
    m_nOwner = owner;
    for (int32_t i = 0; i < kBoxCount; ++i) {
        m_aMoney[i] = 0;
        m_aBindMoney[i] = 0;
    }
}

void SPlayerItemList::SetMoney(int32_t bag, int32_t store, int32_t trade)
{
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
    StoreClamped(m_aMoney[box], money);
    // Fires even when a negative amount left the box unchanged, reporting the stored amount.
    FireMoneyChged(box);
}

void SPlayerItemList::SetBoxBindMoney(int32_t box, int32_t money)
{
    if (!IsBox(box))
        return;
    StoreClamped(m_aBindMoney[box], money);
    FireBindMoneyChged(box);
}

void SPlayerItemList::FireMoneyChged(int32_t box) const
{
    // Scripts number places from 1: the bag (box 0) fires as place 1.
    if (IsBox(box))
        SRaiseLuaEvent("OnItemEvent", "MoneyChged", {box + 1, m_aMoney[box]});
}

void SPlayerItemList::FireBindMoneyChged(int32_t box) const
{
    if (IsBox(box))
        SRaiseLuaEvent("OnItemEvent", "BindMoneyChged", {box + 1, m_aBindMoney[box]});
}
