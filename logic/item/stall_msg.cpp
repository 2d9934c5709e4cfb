// Message 111, the sale stall's goods: read whole before the stall sees it.
#include "item/item_mgr.h"
#include "item/stall.h"
#include "player/player.h"
#include "player/player_set.h"

// Byte 1 picks the kind; a message shorter than its kind's layout (kind 0
// needs 483 bytes, kind 2 185, kinds 1 and 3 six) or of an unknown kind is
// refused whole. The goods always go to the local player's stall.
int SItemMgr::OnSaleStall(const uint8_t* data, uint32_t length)
{
    if (length < 2)
        return 0;
    const uint8_t kind = data[1];
    const uint32_t need = SSaleMsgLength(kind);
    if (need == 0 || length < need)
        return 0;
    SPlayer* me = SGetMe();
    if (me == nullptr)
        return 1;
    SPlayerSale& sale = me->GetPlayerSale();
    switch (kind) {
    case kSaleMsgItemAdded:
        sale.OnSaleItemAdded(data, length);
        break;
    case kSaleMsgItemRemoved:
        sale.OnSaleItemRemoved(data, length);
        break;
    case kSaleMsgCreatureAdded:
        sale.OnSaleCreatureAdded(data, length);
        break;
    default:
        sale.OnSaleCreatureRemoved(data, length);
        break;
    }
    return 1;
}
