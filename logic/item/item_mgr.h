#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "config/item_improve_tables.h"
#include "config/item_templates.h"
#include "core/client_modules.h"
#include "item/item.h"

class SMeshUnit;

// The item module: server messages 104 to 123, the script global ItemMgr,
// the description items and the scripts' table questions about items.
//
// It keeps no per-player state. Each message goes to the object that keeps
// what it changes (almost always the local player's item list); the module
// only reads the message with the bounded reader and rejects a message that
// is too short, or whose counts do not fit, before anything is applied.
//
// The scratch items are re-initialised by every description query and stay
// valid until the next one of the same kind. Everything runs on the thread
// that ticks the client core.

// ---------------------------------------------------------------- messages

inline constexpr uint8_t kMsgItemFirst = 104;
inline constexpr uint8_t kMsgItemLast = 123;
inline constexpr int32_t kItemMsgHandlerCount = kMsgItemLast - kMsgItemFirst + 1;  // 20

inline constexpr uint8_t kMsgItemAdd = 104;          // variable, add record from 17
inline constexpr uint8_t kMsgItemField = 105;        // 10
inline constexpr uint8_t kMsgItemDelete = 106;       // 6
inline constexpr uint8_t kMsgItemClearPlace = 107;   // 4
inline constexpr uint8_t kMsgItemMove = 108;         // 9
inline constexpr uint8_t kMsgItemResetAttr = 109;    // 43
inline constexpr uint8_t kMsgItemReplaceAttr = 110;  // 39
inline constexpr uint8_t kMsgItemStall = 111;        // the sale stall's goods (item/stall.h)
inline constexpr uint8_t kMsgItemMoney = 112;        // 14
inline constexpr uint8_t kMsgItemBindMoney = 113;    // 10
inline constexpr uint8_t kMsgItemView = 114;         // variable, at least 13
inline constexpr uint8_t kMsgItemEquipView = 115;    // variable
inline constexpr uint8_t kMsgItemSlots = 116;        // 294
inline constexpr uint8_t kMsgItemShopOpen = 117;     // variable, at least 21
inline constexpr uint8_t kMsgItemShopRow = 118;      // 4
inline constexpr uint8_t kMsgItemSuits = 119;        // variable: 5 + 124 per suit
inline constexpr uint8_t kMsgItemTreasure = 120;     // variable: 21 + 256 per link record
inline constexpr uint8_t kMsgItemWelfare = 121;      // variable: 2 + 12 per entry
inline constexpr uint8_t kMsgItemSecret = 122;       // variable: 2 + 36 per record, at least 38
inline constexpr uint8_t kMsgItemCoolDown = 123;     // 10

inline constexpr uint32_t kItemAddMsgHeadLen = 17;   // the item list's part of 104
inline constexpr uint32_t kItemMoveMsgLen = 9;
inline constexpr uint32_t kItemDeleteMsgLen = 6;
inline constexpr uint32_t kItemClearPlaceMsgLen = 4;
inline constexpr uint32_t kItemMoneyMsgLen = 14;
inline constexpr uint32_t kItemBindMoneyMsgLen = 10;
inline constexpr uint32_t kItemViewMsgHeadLen = 13;
inline constexpr uint32_t kItemSlotsMsgLen = 294;
inline constexpr int32_t kItemSlotsMsgRecords = 6;
inline constexpr uint32_t kItemSlotsMsgIdsAt = 270;
inline constexpr uint32_t kItemShopOpenHeadLen = 21;
inline constexpr uint32_t kItemShopRowMsgLen = 4;
inline constexpr uint32_t kItemSuitsHeadLen = 5;     // id and the int32 count
inline constexpr uint32_t kItemSuitRecordLen = 124;  // 31 item ids
inline constexpr int32_t kItemSuitSlots = 31;
inline constexpr uint32_t kItemSecretMinLen = 38;
inline constexpr uint32_t kItemSecretRecordLen = 36;
inline constexpr uint32_t kItemSecretNameLen = 17;
inline constexpr uint32_t kItemSecretMaxRecords = 255;   // the count is one byte
inline constexpr uint32_t kItemCoolDownMsgLen = 10;

// Removal reason of message 106 that plays the drop sound.
inline constexpr int32_t kItemDelReasonDrop = 4;

// One record of message 122, copied out of the message for the scripts
// (Lua type SPlayerSecretItemInfo), with the message's field widths. The
// name always ends in a NUL.
struct SPlayerSecretItemInfo {
    char PlayerName[kItemSecretNameLen] = {};
    uint8_t Prof = 0;
    uint16_t ItemCnt = 0;
    SItemKind ItemID{};
};

// ---------------------------------------------------------------- what the handlers call elsewhere
//
// The handlers call these on the local player's objects; their owners
// implement them (declared in their own headers):
//
//   item list (item/player_item_list.h)
//     SItem* SPlayerItemList::SearchID(uint32_t itemId);              null: not held
//     bool SPlayerItemList::FindItemLocation(uint32_t itemId, int32_t* place, int32_t* column,
//                                            int32_t* row, int32_t* poolIndex = nullptr);
//     SItem* SPlayerItemList::GetEquipment(int32_t part);             parts 0..30
//     SItem* SPlayerItemList::GetItemByPlace(int32_t place, int32_t column);  row 0 of place 1..13
//     bool SPlayerItemList::AddItem(int32_t poolIndex, int32_t place, int32_t column, int32_t row,
//                                   int32_t gainType);                the add step
//     bool SPlayerItemList::RemoveByID(uint32_t itemId);              the removal step (no release)
//     void SPlayerItemList::FireItemBoxChged(SItem* item, int32_t place, int32_t column);
//     int32_t SPlayerItemList::GetMoney(int32_t box), GetBindMoney(int32_t box);
//     void SPlayerItemList::SetMoney(int32_t bag, int32_t store, int32_t trade);
//     void SPlayerItemList::SetBindMoney(int32_t bag, int32_t store);
//     void SPlayerItemList::OnMoneyGained(int32_t amount);           the money gain step
//     void SPlayerItemList::OnBindMoneyGained(int32_t amount);       the bind money gain step
//     void SFireTaskBagChged();                                      TaskEnv.OnBagChged
//   inlay and suits (item_inlay*.cpp, item_suit*.cpp), after the module's own checks
//     bool SPlayerItemList::OnInlaySlots(const uint8_t* message, uint32_t length);   116
//     bool SPlayerItemList::OnSavedSuits(const uint8_t* message, uint32_t length);   119
//   moves (item_move*.cpp)
//     void SPlayerItemList::ApplyMove(int32_t dstPlace, int32_t dstColumn, int32_t dstRow,
//                                     int32_t srcPlace, int32_t srcColumn, int32_t srcRow);
//   viewer (item/item_viewer.h, the player's GetItemViewer())
//     void SPlayerItemViewer::OnItemView(const uint8_t* message, uint32_t length);   114, >= 13 bytes
//     void SPlayerItemViewer::OnEquipView(const uint8_t* message, uint32_t length);  115
//   shop (item/npc_shop.h, the player's GetBuySell())
//     void SPlayerBuySell::OnOpenShop(const uint8_t* message, uint32_t length);      117, >= 21 bytes
//     void SPlayerBuySell::OnRowStateChanged(const uint8_t* message);                118, 4 bytes

// ---------------------------------------------------------------- module

class SItemMgr final : public IClientLogicModule {
public:
    SItemMgr();
    ~SItemMgr() override;
    SItemMgr(const SItemMgr&) = delete;
    SItemMgr& operator=(const SItemMgr&) = delete;

    // Publishes the module as the script global ItemMgr; false without a
    // core or script environment, or when publishing failed.
    bool Init() override;
    void Shutdown() override {}
    void Reset() override {}
    // Messages 104 to 123 by data[0]; 0 for ids without a handler (111,
    // 120, 121 and every id outside the range) and for a message rejected
    // as malformed; 1 when it was read.
    int OnMessage(const uint8_t* data, uint32_t length) override;

    // ---- description items (null when the kind has no template)

    // The description item of a kind record (bind state 0).
    SItem* GetDescItem(int32_t general, int32_t detail, int32_t particular, int32_t level);
    // As GetDescItem, with the random roll, batches and skill a shown item
    // gets (SItem::RollDescRandoms).
    SItem* GetDisplyItem(int32_t general, int32_t detail, int32_t particular, int32_t level);
    // The same on the pack description item (the content of repackaged
    // items).
    SItem* GetPackDescItem(int32_t general, int32_t detail, int32_t particular, int32_t level);
    // "g,d,p,l" (numbers that do not parse count as 0); null for null or "".
    SItem* GetDescItemByItemIdStr(const char* text);
    // The death item of the player settings.
    SItem* GetReviveDescItem();
    // The member gains item (check item) n of 0..2 from the item settings.
    SItem* GetMemGainsItem(int32_t n);
    SItem* GetMemGainsChkItem(int32_t n);
    // The description item with bind state 1, the potency level given (at
    // most the item's maximum) and its ordinary bonus raised so that the
    // shown base value reaches `wanted`.
    SItem* GetDescSuit(int32_t general, int32_t detail, int32_t particular, int32_t level, int32_t potency,
                       int32_t wanted);

    // ---- table questions
    int32_t GetItemDlgId(int32_t general, int32_t detail, int32_t particular, int32_t level) const;
    const char* GetAttrMappingStr(int32_t groupId) const;
    int32_t GetAttrMappintAttr(int32_t groupId, int32_t n) const;
    const char* GetArmorPartName(int32_t setId, int32_t part);
    // Fills the module's armour-set view with set `setId` (row id - 1) and
    // returns it; null, the view emptied, when the id is not a row of the
    // armour-set table. GetArmorPartName refills the same view.
    SArmorsetView* GetDescArmorset(int32_t setId);
    // Null for a part outside 0 to 30.
    const char* GetItemPartDesc(int32_t part) const;
    // "" for a type outside the 118 item attributes.
    const char* ItemAttrFeedShowTransName(int32_t type) const;
    static int32_t GetItemRangeLowAttrType(int32_t type);
    static int32_t GetItemRangeHighAttrType(int32_t type);
    static bool ItemAttrIsRangeLowType(int32_t type);
    const char* GetItemRangeAttrDesc(int32_t type) const;
    static bool ItemAttrIsRangeType(int32_t type);
    static bool ItemAttrNeedFeedShow(int32_t type);
    static int32_t GetAppendAttrSubType(int32_t type);
    static int32_t GetEquipPosSubType(int32_t part);
    static const char* GetFeedMethodDesc(int32_t n);
    int32_t GetComparedResultAttr(int32_t type) const;
    int32_t GetMinUpgradeStoneCnt(int32_t ruleId) const;
    int32_t GetMinUpgradeAttrP(int32_t ruleId) const;
    int32_t GetMaxUpgradeAttrP(int32_t ruleId) const;
    int32_t GetSvrMinUpgradeAttrP(int32_t ruleId) const;
    int32_t GetSvrMaxUpgradeAttrP(int32_t ruleId) const;
    int32_t GetMaxUpgradeStoneCnt() const;
    int32_t GetResetBatchUpgradeLvNeed(int32_t n) const;
    bool CanRandomValidBatchData(int32_t colour, int32_t batch) const;
    // Fills the comparison result with y - x per attribute type.
    void PreCompare(const SItem* x, const SItem* y);
    // The text of a renew method (0..2); kept in the module's text buffer.
    const char* GetItemRenewMethordDesc(int32_t n);
    int32_t GetItemRenewMethordCost(int32_t n) const;
    int32_t GetMembershipCardFuncCnt() const;
    const char* GetMembershipCardFuncName(int32_t row) const;
    int32_t GetMembershipCardFuncType(int32_t row) const;
    const char* GetMembershipCardFuncDesc(int32_t n, int32_t row) const;

    // ---- the global item representation (a preview model)
    void ReCreateGlobalItemRp(SItem* item);
    int32_t GetGlobalItemRp() const;
    void DestroyGlobalItemRp();

    // ---- name search
    // The kind records of the exchangeable templates whose name contains
    // the text; 0 and the previous result kept for null or "".
    int32_t SearchItemsByName(const char* text);
    const std::vector<SItemKind>& GetSearchResult() const { return m_searchResult; }

    // ---- the scratch items themselves
    SItem& DescItem() { return m_descItem; }
    SItem& PackDescItem() { return m_packDescItem; }
    const SPlayerSecretItemInfo* SecretItems() const { return m_secretItems.data(); }
    uint32_t SecretItemCount() const { return m_secretCount; }

private:
    using Handler = int (SItemMgr::*)(const uint8_t*, uint32_t);
    static const Handler kHandlers[kItemMsgHandlerCount];

    int OnItemAdd(const uint8_t* data, uint32_t length);
    int OnItemField(const uint8_t* data, uint32_t length);
    int OnItemDelete(const uint8_t* data, uint32_t length);
    int OnClearPlace(const uint8_t* data, uint32_t length);
    int OnItemMove(const uint8_t* data, uint32_t length);
    int OnResetAttr(const uint8_t* data, uint32_t length);
    int OnReplaceAttr(const uint8_t* data, uint32_t length);
    int OnSaleStall(const uint8_t* data, uint32_t length);  // item/stall_msg.cpp
    int OnMoney(const uint8_t* data, uint32_t length);
    int OnBindMoney(const uint8_t* data, uint32_t length);
    int OnItemView(const uint8_t* data, uint32_t length);
    int OnEquipView(const uint8_t* data, uint32_t length);
    int OnItemSlots(const uint8_t* data, uint32_t length);
    int OnShopOpen(const uint8_t* data, uint32_t length);
    int OnShopRow(const uint8_t* data, uint32_t length);
    int OnSuits(const uint8_t* data, uint32_t length);
    int OnSecretItems(const uint8_t* data, uint32_t length);
    int OnCoolDown(const uint8_t* data, uint32_t length);
    // 120 (item/treasure.cpp) and 121 (item/welfare_house.cpp).
    int OnTreasureLinks(const uint8_t* data, uint32_t length);
    int OnWelfareItems(const uint8_t* data, uint32_t length);

    // Makes a scratch item a description of the kind; false without
    // template.
    static bool MakeDesc(SItem& item, const SItemKind& kind, bool roll);

    SItem m_descItem;
    SItem m_packDescItem;
    std::vector<SItemKind> m_searchResult;
    // The records of the last message 122 handed to the scripts, in storage
    // that lives as long as the module: a script that keeps one past its
    // event reads a copy (the next message 122 overwrites them), never freed
    // memory nor the receive buffer.
    std::array<SPlayerSecretItemInfo, kItemSecretMaxRecords> m_secretItems{};
    uint32_t m_secretCount = 0;
    // The armour set GetArmorPartName looked up last.
    SArmorsetView m_armorsetRow{};
    // Constructed and destroyed with the module; nothing fills it yet.
    SItem m_spareItem;
    int32_t m_compared[kItemAttrTypeCount] = {};
    char m_text[1024] = {};
    std::unique_ptr<SMeshUnit> m_preview;
};

// The process's item module: the one constructed last (the module
// container's), or what a test installs. Null uninstalls.
void SSetItemMgr(SItemMgr* mgr);
SItemMgr* SGetItemMgr();

// The module's global item representation re-created for an item (null
// clears it); nothing without the module (SSetItemModelHook).
void SRecreateGlobalItemRp(SItem* item);

// The display items the maps show in reward lists (SSetMapItems).
class IMapItems;
IMapItems* SItemMgrMapItems();
std::unique_ptr<IClientLogicModule> SMakeItemMgr();

// The kind record of the death item (the player settings' keys; a missing
// key counts as -1).
SItemKind SGetDeathItemKind();

// The sound of a key of "ItemStrVar" ("item_exchange_sound", ...) played
// once at full volume; nothing without an audio device or while a movie
// holds the screen. A missing key plays the empty name.
void SPlayItemSoundKey(int32_t key);

// Whether a cut-scene movie holds the screen for the item sounds: the movie
// manager's scene exists and the movie plays in a scene of its own (or the
// movie editor is present, which this client never is).
bool SItemSoundsSilencedByMovie();
// Plays a named item sound once at full volume through the audio device
// (nothing without one); with `respectMovie` nothing while a movie holds the
// screen.
void SPlayItemSound(const char* name, bool respectMovie);

// The local player's item list follows the uses left of its items (the
// free-move uses): the item tells it of every change through this hook,
// which the item list installs. Without it the change is reported absent
// once.
using SItemUsesChangedHook = void (*)(SItem* item, int32_t delta);
void SSetItemUsesChangedHook(SItemUsesChangedHook hook);
void SNotifyItemUsesChanged(SItem* item, int32_t delta);
