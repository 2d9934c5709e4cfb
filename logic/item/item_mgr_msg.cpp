// The item module's message handlers. Each reads its message with the
// bounded reader and checks the whole message before it changes anything:
// a message too short for its layout, or whose count does not fit in what
// it carries, is dropped whole.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/le_reader.h"
#include "config/item_settings.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "item/item_viewer.h"
#include "item/npc_shop.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// The local player's item list; null without a live local player.
SPlayerItemList* MyList()
{
    SPlayer* me = SGetMe();
    return me != nullptr ? &me->GetItemList() : nullptr;
}

// Takes an item out of the list and gives its pool entry back. An item the
// list refuses to let go (a bag in an extension slot) stays: releasing it
// would leave the list pointing at a free entry.
bool RemoveAndRelease(SPlayerItemList& list, SItem* item)
{
    if (item == nullptr)
        return false;
    const int32_t index = item->GetPoolIndex();
    if (!list.RemoveByID(item->GetID()))
        return false;
    SReleaseItem(index);
    return true;
}

// A difference of two amounts the server sends, as the 32-bit amount the
// gain step shows (a difference of two int32 values may not fit).
int32_t Gain(int32_t now, int32_t before)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(now) - before));
}

} // namespace

// 104: the item of a place replaced. The content text from 130 must end
// inside the message.
int SItemMgr::OnItemAdd(const uint8_t* data, uint32_t length)
{
    if (length <= kItemAddRecordFixedLen ||
        std::memchr(data + kItemAddRecordFixedLen, 0, length - kItemAddRecordFixedLen) == nullptr)
        return 0;
    SLeReader in(data, length);
    in.U8();
    const int32_t gainType = in.U8();
    const uint32_t itemId = in.U32();
    const int32_t general = in.U8();
    const int32_t detail = in.U16();
    const int32_t particular = in.U16();
    const int32_t level = in.U16();
    const int32_t place = in.U8();
    const int32_t column = in.U16();
    const int32_t row = in.U8();
    const int32_t count = LoadLe16(data + 26);
    if (!in.Ok())
        return 0;

    SPlayerItemList* list = MyList();
    if (list == nullptr)
        return 1;
    list->RemoveAndReleaseAt(place, column, row);
    // Id 0 or a count below 1 leaves the place empty (the key's creation
    // refuses the count).
    if (itemId == 0)
        return 1;
    const int32_t index = SCreateItemFromKey(count, general, detail, particular, level, itemId);
    if (index < 0)
        return 1;
    SGetItem(index)->LoadFromAddRecord(data, length);
    if (!list->AddItem(index, place, column, row, gainType))
        SReleaseItem(index);
    return 1;
}

// 105: one numeric field of a held item.
int SItemMgr::OnItemField(const uint8_t* data, uint32_t length)
{
    if (length < kItemFieldUpdateLen)
        return 0;
    const uint32_t itemId = LoadLe32(data + 1);
    SPlayerItemList* list = MyList();
    SItem* item = list != nullptr ? list->SearchID(itemId) : nullptr;
    if (item == nullptr)
        return 1;
    item->SetFieldByIndex(data, length);
    item->GetValue();
    SFireTaskBagChged();
    int32_t place = -1, column = -1, row = -1;
    if (list->FindItemLocation(itemId, &place, &column, &row))
        list->FireItemBoxChged(item, place, column);
    return 1;
}

// 106: a held item deleted; reason 4 is a drop.
int SItemMgr::OnItemDelete(const uint8_t* data, uint32_t length)
{
    if (length < kItemDeleteMsgLen)
        return 0;
    const uint32_t itemId = LoadLe32(data + 1);
    const int32_t reason = data[5];
    SPlayerItemList* list = MyList();
    SItem* item = list != nullptr ? list->SearchID(itemId) : nullptr;
    if (item == nullptr)
        return 1;
    RemoveAndRelease(*list, item);
    SPlayItemSoundKey(reason == kItemDelReasonDrop ? kItemDropSound : kItemDelSound);
    return 1;
}

// 107: whatever a place holds is gone.
int SItemMgr::OnClearPlace(const uint8_t* data, uint32_t length)
{
    if (length < kItemClearPlaceMsgLen)
        return 0;
    if (SPlayerItemList* list = MyList())
        list->RemoveAndReleaseAt(data[1], data[2], data[3]);
    return 1;
}

// 108: the server's move.
int SItemMgr::OnItemMove(const uint8_t* data, uint32_t length)
{
    if (length < kItemMoveMsgLen)
        return 0;
    SLeReader in(data + 1, length - 1);
    const int32_t srcPlace = in.U8();
    const int32_t srcColumn = in.I16();
    const int32_t srcRow = in.U8();
    const int32_t dstPlace = in.U8();
    const int32_t dstColumn = in.I16();
    const int32_t dstRow = in.U8();
    SPlayerItemList* list = MyList();
    if (list == nullptr)
        return 1;
    list->ApplyMove(dstPlace, dstColumn, dstRow, srcPlace, srcColumn, srcRow);
    SPlayItemSoundKey(kItemExchangeSound);
    return 1;
}

int SItemMgr::OnResetAttr(const uint8_t* data, uint32_t length)
{
    if (length < kItemResetResultLen)
        return 0;
    SPlayerItemList* list = MyList();
    if (SItem* item = list != nullptr ? list->SearchID(LoadLe32(data + 1)) : nullptr)
        item->OnResetAttrResult(data, length);
    return 1;
}

int SItemMgr::OnReplaceAttr(const uint8_t* data, uint32_t length)
{
    if (length < kItemReplaceResultLen)
        return 0;
    SPlayerItemList* list = MyList();
    if (SItem* item = list != nullptr ? list->SearchID(LoadLe32(data + 1)) : nullptr)
        item->OnReplaceAttrResult(data, length);
    return 1;
}

// 112: money of item box, store and trade box; a rise of the item box's is
// announced when the server asks for it.
int SItemMgr::OnMoney(const uint8_t* data, uint32_t length)
{
    if (length < kItemMoneyMsgLen)
        return 0;
    SLeReader in(data + 1, length - 1);
    const int32_t bag = in.I32();
    const int32_t store = in.I32();
    const int32_t trade = in.I32();
    const bool announce = in.U8() != 0;
    SPlayerItemList* list = MyList();
    if (list == nullptr)
        return 1;
    const int32_t before = list->GetMoney(SPlayerItemList::kBagBox);
    if (bag > before && announce)
        list->OnMoneyGained(Gain(bag, before));
    list->SetMoney(bag, store, trade);
    return 1;
}

// 113: the same for the bind money of item box and store.
int SItemMgr::OnBindMoney(const uint8_t* data, uint32_t length)
{
    if (length < kItemBindMoneyMsgLen)
        return 0;
    SLeReader in(data + 1, length - 1);
    const int32_t bag = in.I32();
    const int32_t store = in.I32();
    const bool announce = in.U8() != 0;
    SPlayerItemList* list = MyList();
    if (list == nullptr)
        return 1;
    const int32_t before = list->GetBindMoney(SPlayerItemList::kBagBox);
    if (bag > before && announce)
        list->OnBindMoneyGained(Gain(bag, before));
    list->SetBindMoney(bag, store);
    return 1;
}

// 114: an item to look at; the viewer needs its 13-byte head at least.
int SItemMgr::OnItemView(const uint8_t* data, uint32_t length)
{
    if (length < kItemViewMsgHeadLen)
        return 0;
    if (SPlayer* me = SGetMe())
        me->GetItemViewer().OnItemView(data, length);
    return 1;
}

// 115: another player's equipment; the viewer checks the sections.
int SItemMgr::OnEquipView(const uint8_t* data, uint32_t length)
{
    if (SPlayer* me = SGetMe())
        me->GetItemViewer().OnEquipView(data, length);
    return 1;
}

// 116: the slots of a held item and the stones in them. The message holds
// six records, so a slot count above six names records it does not carry:
// the message is refused whole.
int SItemMgr::OnItemSlots(const uint8_t* data, uint32_t length)
{
    if (length < kItemSlotsMsgLen || data[5] > kItemSlotsMsgRecords)
        return 0;
    if (SPlayerItemList* list = MyList())
        list->OnInlaySlots(data, length);
    return 1;
}

// 117: a shop opens; under its 21-byte head there are no row states to
// count.
int SItemMgr::OnShopOpen(const uint8_t* data, uint32_t length)
{
    if (length < kItemShopOpenHeadLen)
        return 0;
    if (SPlayer* me = SGetMe())
        me->GetBuySell().OnOpenShop(data, length);
    return 1;
}

int SItemMgr::OnShopRow(const uint8_t* data, uint32_t length)
{
    if (length < kItemShopRowMsgLen)
        return 0;
    if (SPlayer* me = SGetMe())
        me->GetBuySell().OnRowStateChanged(data);
    return 1;
}

// 119: the saved suits, each 31 item ids turned into pool indices. The
// suits are replaced by the records that lie wholly inside the message, at
// most its count; a record cut off by the message's end is not read.
int SItemMgr::OnSuits(const uint8_t* data, uint32_t length)
{
    if (length < kItemSuitsHeadLen)
        return 0;
    if (SPlayerItemList* list = MyList())
        list->OnSavedSuits(data, length);
    return 1;
}

// 122: who holds which hidden item. The records are copied out of the
// message (the 17-byte name cut with a NUL) into the module, where they stay
// until the next message 122: nothing the scripts keep points into the
// receive buffer or into freed memory. The scripts get the records that lie
// wholly inside the message, at most its count.
int SItemMgr::OnSecretItems(const uint8_t* data, uint32_t length)
{
    if (length < kItemSecretMinLen)
        return 0;
    const uint32_t count = std::min<uint32_t>(data[1], (length - 2) / kItemSecretRecordLen);
    std::vector<SPlayerSecretItemInfo> records(count);
    SLeReader in(data + 2, length - 2);
    for (SPlayerSecretItemInfo& r : records) {
        in.FixedText(r.PlayerName, kItemSecretNameLen);
        r.Prof = in.U8();
        r.ItemCnt = in.U16();
        r.ItemID.general = in.I32();
        r.ItemID.detail = in.I32();
        r.ItemID.particular = in.I32();
        r.ItemID.level = in.I32();
    }
    if (!in.Ok())
        return 0;
    std::copy(records.begin(), records.end(), m_secretItems.begin());
    m_secretCount = count;

    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || env->GetLuaState() == nullptr)
        return 1;
    SScriptCall call(env, "OnItemEvent", "SerectItemInfo");
    if (!call.IsFound())
        return 1;
    env->NewTable();
    for (uint32_t i = 0; i < count; ++i) {
        env->PushInt(static_cast<int32_t>(i + 1));
        if (!env->PushUserType({&m_secretItems[i], "SPlayerSecretItemInfo"}))
            env->PushNil();
        env->SetTable(-3);
    }
    call.Call();
    return 1;
}

// 123: a cool-down; the scripts get the second value plus 18.
int SItemMgr::OnCoolDown(const uint8_t* data, uint32_t length)
{
    if (length < kItemCoolDownMsgLen)
        return 0;
    const int32_t a = static_cast<int32_t>(LoadLe32(data + 2));
    const uint32_t b = LoadLe32(data + 6) + 18u;
    SRaiseLuaEvent("OnItemEvent", "ItemCoolDown", {a, b});
    return 1;
}
