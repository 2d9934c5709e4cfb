#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "config/item_templates.h"
#include "item/item_box.h"
#include "item/treasure.h"

class SItem;
class SPlayer;
struct SNpc;
class SArmorsetMonitor;
struct SArmorSetState;

// Places: 0 the equipment, 1 to 13 the boxes (box index = place - 1).
enum : int32_t {
    kPosEquip = 0,
    kPosItemBox = 1,
    kPosStore = 2,
    kPosTrade = 3,
    kPosTradeOpsite = 4,
    kPosItemBoxExtend = 5,
    kPosStoreExtend = 6,
    kPosTaskBox = 7,
    kPosIBBox = 8,
    kPosSellBox = 9,
    kPosStone = 10,
    kPosIBShopTry = 11,
    kPosRideBag = 12,
    kPosTreasureBag = 13,
    kPosRoomNum = 14,
};

// Place masks of the scripts' iteration.
enum : int32_t {
    kPosMaskAll = -1,
    kPosMaskEquip = 2,
    kPosMaskItemBox = 4,
};

// Gain types of an added item that matter to the list.
enum : int32_t {
    kItemGainInit = 0,
    kItemGainPickup = 3,
    kItemGainBuy = 5,
};

// Where an item of the list is.
struct SItemPlace {
    int32_t poolIndex = -1;
    int32_t place = -1;
    int32_t column = -1;
    int32_t row = -1;
};

// What the compound test found for each material filter of a rule.
struct SCompoundCheckResult {
    static constexpr int32_t kSlots = 7;
    struct Entry {
        int32_t condType = 0;
        int32_t satisfied = 0;
        int32_t used = 0;        // a material was marked used for it
        int32_t remaining = 0;   // count still needed
    };
    Entry entries[kSlots];
    int32_t totalCost = 0;
    int32_t usedCounts[kSlots] = {};
};

// Everything a player owns as items: 31 equipment slots, 13 boxes with
// their money, and an id map from every item id to its place. The item
// objects live in the item pool; the list refers to them by pool index.
// Only the local player's list is filled by the server (the item module's
// messages change it through the add and removal steps and the move step),
// and every change is told to the scripts through OnItemEvent.
//
// Everything runs on the thread that ticks the client core.
class SPlayerItemList {
public:
    static constexpr int32_t kBoxCount = 13;
    static constexpr int32_t kEquipCount = 31;
    // The id map holds at most this many items.
    static constexpr int32_t kMaxItems = 810;
    // Box 0 is the bag (item box), box 1 the store, box 2 the trade box.
    static constexpr int32_t kBagBox = 0;
    static constexpr int32_t kStoreBox = 1;
    static constexpr int32_t kTradeBox = 2;
    // No box holds more than this; larger amounts are stored as this.
    static constexpr int32_t kMaxMoney = SItemBox::kMaxMoney;
    static constexpr int32_t kReclaimTotal = 40;
    static constexpr int32_t kArmorsetRecords = 11;
    static constexpr int32_t kTreasureRecords = 9;
    static constexpr int32_t kTreasureRecordBytes = 24;

    using IdMap = std::map<uint32_t, SItemPlace>;
    using Suit = std::array<int32_t, kEquipCount>;

    SPlayerItemList();
    ~SPlayerItemList();
    SPlayerItemList(const SPlayerItemList&) = delete;
    SPlayerItemList& operator=(const SPlayerItemList&) = delete;

    // ======== lifecycle

    // Prepares the list for a player in pool slot `owner`: equipment and
    // boxes empty with their opening sizes, money 0, the side states
    // cleared. The id map is left as it is (Clear empties it). 1.
    int32_t Reset(int32_t owner);
    // Releases every item of the id map to the pool and empties the map, the
    // saved suits and the item box, store, ride bag and treasure bag.
    void Clear();
    int32_t GetOwner() const { return m_nOwner; }
    // The owner when it is a live player; null otherwise.
    SPlayer* OwnerPlayer() const;

    // ======== money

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
    int32_t GetMoney(int32_t box) const { return IsBox(box) ? m_aBoxes[box].money : 0; }
    int32_t GetBindMoney(int32_t box) const { return IsBox(box) ? m_aBoxes[box].bindMoney : 0; }
    int32_t GetItemboxMoney(int32_t box = kBagBox) const { return GetMoney(box); }
    int32_t GetItemboxBindMoney(int32_t box = kBagBox) const { return GetBindMoney(box); }
    // The money of the box of place 1..13; 0 for other places.
    int32_t GetMoneyByPlace(int32_t place) const { return GetMoney(place - 1); }

    // The gain of money shown to the player: nothing below 1; else the
    // text "string 83, amount, string 84" as a system message,
    // OnCombatEvent.Money(text, amount) and the earn sound. The bound money
    // the same with string 85 and OnCombatEvent.BindMoney.
    void OnMoneyGained(int32_t amount);
    void OnBindMoneyGained(int32_t amount);
    // Moves money (bind money) between the item box (place 1) and the store
    // (place 2) at once and sends "StoreG" ("StoreBG"). 1 when moved.
    int32_t ReqMoveMoney(int32_t srcPlace, int32_t amount, int32_t dstPlace);
    int32_t ReqMoveBindMoney(int32_t srcPlace, int32_t amount, int32_t dstPlace);

    // ======== places and lookups

    static bool IsBox(int32_t box) { return box >= 0 && box < kBoxCount; }
    // The box of place 1..13; null for other places.
    SItemBox* BoxOfPlace(int32_t place) { return place >= 1 && place <= kBoxCount ? &m_aBoxes[place - 1] : nullptr; }
    const SItemBox* BoxOfPlace(int32_t place) const
    {
        return place >= 1 && place <= kBoxCount ? &m_aBoxes[place - 1] : nullptr;
    }
    SItemBox& Box(int32_t box) { return m_aBoxes[box]; }
    const SItemBox& Box(int32_t box) const { return m_aBoxes[box]; }
    // The pool index in an equipment slot (-1 for an empty slot or a part
    // outside 0..30).
    int32_t EquipSlot(int32_t part) const { return part >= 0 && part < kEquipCount ? m_aEquip[part] : -1; }
    void SetEquipSlot(int32_t part, int32_t poolIndex)
    {
        if (part >= 0 && part < kEquipCount)
            m_aEquip[part] = poolIndex;
    }
    const int32_t* EquipSlots() const { return m_aEquip; }
    IdMap& GetIdMap() { return m_idMap; }
    const IdMap& GetIdMap() const { return m_idMap; }
    // The entry of an id whose item is live; null otherwise.
    SItemPlace* FindEntry(uint32_t itemId);
    const SItemPlace* FindEntry(uint32_t itemId) const;

    SItem* SearchID(uint32_t itemId) const;
    // Place, column and row (and the pool index) of an item; false when the
    // id is absent or its item not live. Any pointer may be null.
    bool FindItemLocation(uint32_t itemId, int32_t* place, int32_t* column, int32_t* row,
                          int32_t* poolIndex = nullptr) const;
    int32_t GetItemPlaceByID(uint32_t itemId) const;
    int32_t GetItemUIPosByID(uint32_t itemId) const;
    // The live item in (column, row 0) of a place 1..13.
    SItem* GetItemByPlace(int32_t place, int32_t column) const;
    // The level word of the weapon (part 0); -1 when the part is empty.
    int32_t GetWeaponType() const;
    SItem* GetEquipment(int32_t part) const;
    // The script iterator: BeginIter goes to the first entry; NextIter
    // answers the next item whose place matches the mask (bit 2 place 0,
    // bit 4 place 1, -1 any) and stops on an entry whose item is not live.
    void BeginIter();
    SItem* NextIter(int32_t mask);
    // Place 0: 31. Places 1..13 by kind: 0 capacity, 1 open size, 2 used,
    // 3 open size - used. 0 otherwise.
    int32_t GetSizeByPlace(int32_t place, int32_t kind) const;
    int32_t GetSuitCnt() const { return static_cast<int32_t>(m_vSuits.size()); }
    // Open size - used of the item box; 0 when it has no slots.
    int32_t GetFreeSlotCount() const;
    bool IsItemBoxFull() const { return GetFreeSlotCount() == 0; }

    // ======== searches and counts

    SItem* FindItemInItemBox(int32_t general, int32_t detail, int32_t particular, int32_t level) const;
    SItem* FindItemInTaskBox(int32_t general, int32_t detail, int32_t particular, int32_t level) const;
    SItem* FindInAllbox(int32_t general, int32_t detail, int32_t particular, int32_t level) const;
    SItem* MatchItemInItemBox(int32_t general, int32_t detail, int32_t particular, int32_t level) const;
    SItem* FindSameItemInItemBox(const SItem* item) const;
    SItem* FindIBCostItemInItemBox(int32_t general, int32_t detail, int32_t particular, int32_t level,
                                   int32_t colour) const;
    // Walks the id map (the script iterator goes back to its start) over
    // the item box's items with a count of at least 1 that match (and are
    // unlocked when asked): upward 0 keeps colours up to c, else from c
    // (c -1: 5 or 0); of those the lowest colour, the first id on a tie.
    SItem* FindColorInItemBox(int32_t colour, int32_t general, int32_t detail, int32_t particular, int32_t level,
                              uint32_t unlockedOnly, uint32_t upward);
    SItem* FindCateItemWithMostTime(int32_t category) const;
    SItem* FindCateItemInBoxes(int32_t category) const;
    int32_t CountItemInBox(int32_t general, int32_t detail, int32_t particular) const;
    int32_t CountItemIBBuyItemInBox(int32_t general, int32_t detail, int32_t particular) const;
    int32_t CountItemInBoxes(int32_t general, int32_t detail, int32_t particular, int32_t allBoxes) const;
    int32_t CountUnlockedItemInBox(int32_t general, int32_t detail, int32_t particular, int32_t level) const;
    // n >= 0: the ride bag can open n more slots; n < 0: its last -n open
    // slots are empty.
    bool CanResizeRideBag(int32_t n) const;

    // ======== free-move uses

    int32_t GetFreeMoveUses() const { return m_nFreeMoveUses; }
    // The free-move uses when "item_freemove_cate" is above 0, else 0.
    int32_t GetTotalFreerunTimes() const;
    // Free-move uses + delta when the item is of the free-move category.
    void AddFreeMoveUses(const SItem* item, int32_t delta);

    // ======== add and removal steps

    // Places a live item of the pool at (place, column, row), enters it in
    // the id map and tells the scripts by gain type. False (nothing changed)
    // without a live owner, for a dead item, a full id map or a place that
    // cannot take it; the caller then releases the item.
    bool AddItem(int32_t poolIndex, int32_t place, int32_t column, int32_t row, int32_t gainType);
    // Takes the item with that id out of its place and the id map, telling
    // the scripts. The item is not released. False for an absent id, a dead
    // item or a bag in an extension slot.
    bool RemoveByID(uint32_t itemId);
    // RemoveByID, then, for an item that was in the trade box while the
    // owner trades, the trade is cancelled.
    bool RemoveByIDCancelTrade(uint32_t itemId);
    // Removes and releases the item at a place (equipment: part = column);
    // nothing when the slot holds no live item of the list.
    void RemoveAndReleaseAt(int32_t place, int32_t column, int32_t row);
    // OnItemEvent.ItemBoxChged(place, column, item or nil), after the derived
    // lists of the place are refreshed.
    void FireItemBoxChged(SItem* item, int32_t place, int32_t column);
    // OnItemEvent.OnBagStateChged(full).
    void FireBagStateChged() const;
    // OnItemEvent.OnBagSized(place), then OnBagStateChged.
    void FireBagSized(int32_t place) const;
    // The bag changed: the owner's bag notice, with 1 as its counter while
    // the item box has no free open slot, else 0.
    void NoticeBagSpace() const;
    // The extra slots a bag gives to the item box (forItemBox) or the store;
    // 0 for anything else.
    static int32_t BagSlots(const SItem* item, bool forItemBox);

    // ======== lock box, UI lock, repair and degrade

    int32_t GetProtectState() const { return m_nProtectState; }
    uint32_t IsProtectPwdExist() const { return static_cast<uint32_t>(m_nProtectState & 1); }
    // Stores the state; OnItemEvent.SwitchLock(0) when bit 2 went off.
    void SetProtectState(int32_t state);
    int32_t GetLockMask() const { return m_nUILockMask; }
    void SetLockMaskVal(int32_t value) { m_nUILockMask = value; }
    // Whether the lock mask holds the bit of a lock type 0..5.
    bool IsUILocked(int32_t type) const;
    // The passwords go out once, in "ReqRstBoxPwd", "ReqBoxUL" and "ReqOpPS"; they are
    // neither logged nor kept, and the request buffer is wiped once sent.
    // 1 when sent.
    int32_t ReqResetPwd(const char* oldPassword, const char* newPassword);
    int32_t ReqUnlock(const char* password);
    int32_t ReqChgLockUIState(int32_t a, uint32_t b);
    int32_t ReqOpenProtectSetting(const char* text);
    // "Repair" for equipment that needs it and can be paid (string 76 when
    // the item box's money and bind money fall short). 1 when sent.
    int32_t ReqRepair(uint32_t itemId);
    void ReqRepaireAll();
    int32_t ReqDegrade(uint32_t itemId, int32_t value);

    // ======== compound

    // 0 passed, 1 refused, 2 source item missing, 4 rule or skill missing.
    int32_t CheckCompound(int32_t ruleId, int32_t ownerSlot, SCompoundCheckResult* result, uint32_t sourceId,
                          const uint32_t materials[SCompoundCheckResult::kSlots], uint32_t creatureId);
    int32_t CheckCompoundRule(int32_t ruleId, int32_t ownerSlot, SCompoundCheckResult* result, uint32_t sourceId,
                              const uint32_t materials[SCompoundCheckResult::kSlots], uint32_t creatureId);

    // ======== the side states' fields, for their own files

    std::vector<Suit>& SavedSuits() { return m_vSuits; }
    const std::vector<Suit>& SavedSuits() const { return m_vSuits; }
    // Null while cleared (after Reset, before the first recomputation).
    SArmorsetMonitor* ArmorsetMonitor() const { return m_pArmorset.get(); }

    // ---- side lists (item_side*.cpp)

    // The upgrade lists follow the items of places 0 and 1.
    void OnUpgradableAdd(IdMap::iterator position);
    void OnUpgradableRmv(IdMap::iterator position);
    void OnUpgradableUpdate(IdMap::iterator position);
    void OnUpgradeStoneAdd(const SItemKind& kind);
    void OnUpgradeStoneRmv(const SItemKind& kind);
    void OnUpgradeStoneUpdate(const SItemKind& kind);
    // The buy-back order of the sell box (the global BuyBackItems).
    void RefreshBuyBack();
    // Recomputes the armour-set monitor from the equipment; called after
    // every change of it. The monitor is made here when the list has none
    // (m_pArmorset with its own deleter); Reset drops it, and no monitor
    // reads as a cleared one.
    void RecalcArmorset();
    // The other party's trade box is emptied when a trade ends.
    void ClearOpsiteTradeBox();
    // The scripts' way to ask for the recomputation (the argument is not
    // used).
    void OnEquipChanged(int32_t unused = 0);

    // Upgrade lists by index: null, 14 (kPosRoomNum) or 0 out of range.
    int32_t GetUpgradableCnt() const { return static_cast<int32_t>(m_vUpgradable.size()); }
    int32_t GetUpgradeStoneCnt() const { return static_cast<int32_t>(m_vUpgradeStones.size()); }
    SItem* GetUpgradableByIdx(int32_t i) const;
    int32_t GetUpgradablePlaceByIdx(int32_t i) const;
    // The first unlocked item of that stone kind in the item box, and the
    // summed count of the unlocked ones.
    SItem* GetUpgradeStoneByIdx(int32_t i) const;
    int32_t GetUpgradeStoneCntByIdx(int32_t i) const;

    // Upgrade values the scripts store from the server's answers.
    // The cool-down starts now (millisecond timer) and lasts `seconds`;
    // OnItemEvent.UpgradeCD(ms).
    void UpgradeCDChg(int32_t seconds);
    // The cash cost of skipping the rest of the cool-down: the remaining
    // whole seconds divided by "item_upgrade_ignorecdib_cost", rounded up.
    int32_t GetUpgradeCDCost() const;
    // Whole seconds left of the cool-down; 0 without one or once passed.
    int32_t GetUpgradeCDRemainSeconds() const;
    void UpgradeProbChg(int32_t probability, uint32_t direction);
    int32_t GetUpgradeProb() const { return m_aUpgradeProb[0]; }
    uint32_t GetUpgradeProbDir() const { return static_cast<uint32_t>(m_aUpgradeProb[1]); }
    // OnItemEvent.UpgResult, then the success or failure sound (played
    // even while a movie holds the screen).
    void OnUpgradeResult(uint32_t a, uint32_t success, int32_t c, int32_t d, int32_t e);
    static int32_t GetUpgradeOnceTime();
    static int32_t GetUpgradeMaxCDTime();
    void StoneBasic(int32_t value) { m_nStoneFeedResult = value; }
    int32_t GetStoneFeedResult() const { return m_nStoneFeedResult; }
    // Kept for the scripts that still call them: they send nothing.
    void ReqActiveStone(int32_t) {}
    void RequireFeed(int32_t, int32_t) {}
    void ReqUprade(int32_t, int32_t, int32_t, int32_t) {}
    void AcceptFeed(int32_t) {}
    void ReqRenew(int32_t, int32_t) {}
    // Stores the value; an item of the list with that id is shown to the
    // scripts as OnItemEvent.ItemFeedPresult(copy) through a temporary
    // copy made from its net record.
    void StoneFeedResult(int32_t value, uint32_t itemId);

    // Equipment reclaim: 0 when the item may be added, else the reason
    // (1 not in the item box, 2 player level, 3 not reclaimable equipment,
    // 4 equipment level, 5 too many).
    int32_t ChkCanReclaim(uint32_t itemId) const;
    void ReqAddEquipReclaim(uint32_t itemId);
    void ReqRmvEquipReclaim(uint32_t itemId);
    int32_t GetCurEquipReclaimTimes() const;
    static int32_t GetReclaimTotalNum() { return kReclaimTotal; }
    void ClearReclaimSet() { m_vReclaim.clear(); }
    const std::vector<uint32_t>& GetReclaimSet() const { return m_vReclaim; }
    // "ReqRecE" with the listed ids; 1 when sent.
    int32_t ReqReclaimExchange();

    // The fitting box (place 11) of the cash shop.
    void AddTryItem(const SItem* desc);
    void RemoveTryItem(int32_t column);
    void ClearTryBox();
    // Every tried item goes to the cash shop's box as a gift to `data`.
    void BuyAllTried(const char* data);

    // ---- moves and use (item_move*.cpp)

    // Whether the part accepts the item and the owner may wear it.
    bool CanEquipAt(int32_t poolIndex, int32_t part) const;
    // The part is the item's own part, or the second ring, shield or
    // ride-drop slot its detail kind also fits.
    static bool PartAccepts(const SItem& item, int32_t part);
    // The part an equipment item goes to when none is named (-1): its own,
    // or the second slot of parts 20, 24 and 29 when that one is the better
    // place. -1 for anything that is not live equipment.
    int32_t ResolveEquipPart(const SItem& item, int32_t part) const;

    // Whether the server may move what is at the source to the target
    // (places, columns, rows; equipment: column = part).
    bool CanMove(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t dstPlace, int32_t dstColumn,
                 int32_t dstRow) const;
    // Resolves an equipment target (part -1 and the second slots) for a
    // move from place 1 or 2 to place 0; shows strings 2135 (2794 overdue)
    // and answers false when the part refuses the item.
    bool ResolveEquipTarget(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t dstPlace,
                            int32_t* dstColumn) const;
    // The move request: resolved, checked, then message 13. True when sent.
    bool SendMove(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t dstPlace, int32_t dstColumn,
                  int32_t dstRow);
    // A split of `count` between two boxes (message 14), else a whole move.
    // True when a message went out.
    bool ReqMoveItem(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t dstPlace, int32_t dstColumn,
                     int32_t dstRow, int32_t count);
    // The item at (column, row 0) of the source place to where the target
    // place can take it (place 0: its own equipment part).
    bool ReqAutoMoveItem(int32_t column, int32_t srcPlace, int32_t dstPlace);
    // Target 0 is the owner's avatar. By CheckUse: equip, message 12, a bag
    // into the first extension slot that takes it, or string 7 (and 2794
    // for an overdue item). True when a message went out.
    bool ReqUseItem(uint32_t targetId, uint32_t itemId, int32_t value);
    // 0 refused, 1 equip, 2 use, 3 bag, 4 stone.
    int32_t CheckUse(uint32_t itemId, uint32_t targetId);
    bool CanUseNow(const SItem* item, uint32_t targetId);
    // Message 15 for an unlocked item of places 1, 7 or 13 that may be
    // thrown away. True when sent.
    bool ReqThrow(uint32_t itemId);
    // Sorts the box of a place (1..13) by move requests: stacks first, then
    // by reserved value, general, detail, colour and pool index (ascending
    // when `order` is not 0). The box changes when the server answers.
    void ReqArrange(int32_t place, int32_t order);
    // The stacking pass of ReqArrange over the item box for one kind; the
    // number of merge moves it got sent.
    int32_t StackUpKind(const SItemKind& kind);

    // The server's move (message 108): equip, unequip or box move, with the
    // bag sizes adjusted. Nothing for a move CanMove refuses or the table of
    // moves does not hold.
    void ApplyMove(int32_t dstPlace, int32_t dstColumn, int32_t dstRow, int32_t srcPlace, int32_t srcColumn,
                   int32_t srcRow);
    // Parts of the move step; false when nothing was moved.
    bool BoxMove(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t dstPlace, int32_t dstColumn,
                 int32_t dstRow);
    bool EquipFromBox(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t part);
    bool UnequipToBox(int32_t part, int32_t dstPlace, int32_t dstColumn, int32_t dstRow);
    void AdjustBagSizes(int32_t srcPlace, int32_t srcColumn, int32_t srcRow, int32_t dstPlace, int32_t dstColumn,
                        int32_t dstRow);

    // ---- upgrade (item_upgrade*.cpp)

    // Result codes of the equipment operations; the inlay and suit tests
    // share the numbering (the scripts see them as Itemdef constants).
    enum EItemOpResult : int32_t {
        kOpNoError = 0,
        kOpLessMoney = 1,
        kOpNoEquip = 2,
        kOpNoItem = 3,
        kOpUpgradeNoStone = 4,
        kOpUpgradeCannotUp = 5,
        kOpUpgradeLessStoneCnt = 6,
        kOpUpgradeLvNoAccord = 7,
        kOpUpgradeMaxUpLv = 8,
        kOpUnbindIsNotBind = 9,
        kOpUnbindNoStone = 10,
        kOpUnbindLessStoneCnt = 11,
        kOpResetAttrNoValuable = 12,
        kOpResetAttrNoAccord = 13,
        kOpResetAttrMaxAttr = 14,
        kOpGemCommonNoSlot = 15,
        kOpCrtSlotNoChisel = 16,
        kOpCrtSlotCannotCrt = 17,
        kOpCrtSlotSlotLmt = 18,
        kOpCrtSlotLessChiselCnt = 19,
        kOpInlayNoGemstone = 20,
        kOpInlayCannotInlay = 21,
        kOpInlayHaveGemstone = 22,
        kOpInlayHaveSameStone = 23,
        kOpInlayNoIdleSlot = 24,
        kOpDisinlayNoUninlay = 25,
        kOpDisinlayCannotDisinlay = 26,
        kOpDisinlayNoGemstone = 27,
        kOpDisinlayNoBagSpace = 28,
        kOpInheritNoSrcEquip = 29,
        kOpInheritNoDstEquip = 30,
        kOpInheritNoSolRune = 31,
        kOpInheritSrcLessLv = 32,
        kOpInheritDstCannotInherit = 33,
        kOpInheritDstHaveUpgrade = 34,
        kOpInheritDstLessUpgLv = 35,
        kOpBatchInheritAlreadyInherit = 36,
        kOpBatchInheritAlreadyBeInherit = 37,
        kOpBatchInheritInsufficientProp = 38,
        kOpBatchInheritInsufficientIB = 39,
        kOpBatchInheritDifferentPart = 40,
        kOpBatchInheritDifferentColor = 41,
        kOpBatchInheritInsufficientBatchCnt = 42,
        kOpUnbindCntLmt = 43,
        kOpUpgradeInsufficientIB = 44,
        kOpSuitUpgradeTimeLimit = 45,
        kOpSuitUpgradeMaxLv = 46,
        kOpSuitUpgradeDiffPart = 47,
        kOpSuitUpgradeNoSuit = 48,
        kOpSuitUpgradeLowAttr = 49,
        kOpSuitUpgradeCantUpgrade = 50,
    };

    // Each test answers the code of its first failing check; each request
    // runs its test and sends only when it passes. Money costs are 32-bit
    // values that wrap like the server's; 0 when a named item is absent.

    // Upgrade of equipment with stones of a kind record (-1 any).
    int32_t ChkUpgradeExc(uint32_t equipId, int32_t general, int32_t detail, int32_t particular, int32_t level,
                          int32_t count) const;
    // 1 when the test fails (nothing sent), 0 when "ReqUpgrade" went out.
    int32_t ReqUpgradeExc(uint32_t equipId, int32_t general, int32_t detail, int32_t particular, int32_t level,
                          int32_t count);
    int32_t GetUpgradeCost(uint32_t stoneId, uint32_t equipId) const;
    // n x "item_upgrade_pro_cfg", kept within 0..100.
    int32_t GetUpgradeProability(int32_t n) const;

    int32_t ChkUnBind(uint32_t itemId) const;
    void ReqUnBind(uint32_t itemId);
    // The unbind stones the item's colour needs; -1 for an absent item.
    int32_t GetNeedUnBindStoneCnt(uint32_t itemId) const;
    int32_t GetUnbindCost(uint32_t itemId) const;

    int32_t ChkResetAttr(uint32_t equipId, uint32_t stoneId) const;
    void ReqResetAttr(uint32_t equipId, uint32_t stoneId);
    // Answers a reset or inheritance result the server left pending.
    void ReqReplaceAttr(uint32_t itemId, uint32_t choice);
    int32_t GetResetAttrCost(uint32_t equipId) const;

    // The source passes its upgrade level to a target without one; mode 0
    // loses levels by the rule table, mode 1 none.
    int32_t ChkInherit(uint32_t sourceId, uint32_t targetId, uint32_t mode) const;
    void ReqInherit(uint32_t sourceId, uint32_t targetId, uint32_t mode);
    int32_t GetInheritCost(uint32_t targetId) const;

    int32_t ChkBatchInherit(uint32_t sourceId, uint32_t targetId) const;
    void ReqRandomInheritBatch(uint32_t sourceId, uint32_t targetId);
    // Refusing (accept 0) drops the target's pending batches at once.
    void ReplyReplaceBatchInherit(uint32_t sourceId, uint32_t targetId, uint32_t accept);
    int32_t GetBatchInheritCost() const;

    // The cost of slot work on equipment (the inlay tests use it).
    int32_t GetInlayCost(uint32_t equipId) const;

    // Rapid upgrade buys the stones of a whole grade. The kind record text
    // is the table's ("" out of range).
    const char* GetUpgradeStoneTmpId(int32_t grade) const;
    int32_t GetUpgradeStoneSinglePrice(int32_t grade) const;
    int32_t GetRapidUpgradeStoneCost(int32_t grade, uint32_t whole) const;
    int32_t GetCurMaxUpgradeLv() const;
    int32_t GetRapidUpgradeGoldCost(uint32_t itemId, int32_t grade, uint32_t whole) const;
    void ReqRapidUpgrade(uint32_t itemId, int32_t grade, uint32_t option);

    // Price-fix goods, by goods id (row id - 1): the description item of
    // the goods (null when none), its IB price, whether bind IB may pay.
    SItem* GetPriceFixCfgItem(int32_t goodsId) const;
    int32_t GetPriceFixCfgIB(int32_t goodsId) const;
    int32_t CanPriceFixUseBindIB(int32_t goodsId) const;
    // Whether the owner can pay `count` goods: unlocked goods in the item
    // box count first, the rest in IB (and bind IB when allowed).
    bool CanAffordPriceFixGoods(int32_t goodsId, int32_t count) const;
    // A live owner whose item box holds at least that much money.
    bool HasMoney(int64_t amount) const;

    int32_t CalcRepairMoney(uint32_t itemId) const;
    int32_t CalcRepaireAllMoney() const;
    // The price of buying one item of the sell box back; 0 when absent.
    uint32_t CalcBuybackPrice(uint32_t itemId) const;
    // Whether `count` of a sell-box item can be bought back: the bind money
    // pays the total (64-bit, also given back when `total` is not null) and
    // the item box (the task box for quest items) has room.
    bool ChkBuyBack(uint32_t itemId, int32_t count, int64_t* total) const;

    // ---- inlay and suits (item_inlay*.cpp, item_suit*.cpp)

    // Slot work on attribute equipment. Each request answers the code of
    // its first failing check (EItemOpResult) and sends only on 0.
    int32_t ReqCreateSlot(uint32_t equipId);
    // slot -1 asks for the first empty slot (and goes out as -1).
    int32_t ReqInlay(uint32_t equipId, uint32_t stoneId, int32_t slot);
    int32_t ReqDistilInlay(uint32_t equipId, int32_t slot);
    // The chisel ReqCreateSlot would use; null when none fits.
    SItem* GetCrtSlotChiselByEquip(uint32_t equipId) const;
    // The un-inlay tool ReqDistilInlay would use; null when none.
    SItem* GetDistilTool() const;
    // Message 116 (294 bytes): an equipment item's slots and the stones in
    // them. A shorter message, a slot count above the six records it
    // carries or an unknown id changes nothing.
    bool OnInlaySlots(const uint8_t* message, uint32_t length);

    // Saved suits: 31 pool indices each (-1 empty).
    void ReqSaveSuit(int32_t suit);
    void ReqSwitchSuit(int32_t suit);
    void OnSaveSuitSucess(int32_t suit);
    uint32_t ChkEquipBelongSuit(uint32_t itemId, int32_t suit) const;
    int32_t ChkSuitUpgrade(uint32_t mainId, uint32_t materialId) const;
    void ReqSuitUpgrade(uint32_t mainId, uint32_t materialId);
    // Message 119: a count, then records of 31 item ids; ids not held
    // become -1. The suits become the records lying wholly inside the
    // message, at most the count; false only for a message without a count.
    bool OnSavedSuits(const uint8_t* message, uint32_t length);
    // The armour-set monitor's record of a set; null when it has none.
    const SArmorSetState* FindArmorSetState(int32_t setId) const;

    // ---- treasure exploration, cost rewards and lottery (item/treasure.cpp, item/lottery.cpp)

    // Area rows 0..5 of "TreasureAreaCfg", draw type 0..2. An area outside
    // 0..5 answers 0 ("" for the name); a type outside 0..2 names no column
    // and answers -1.
    int32_t GetTreasureCost(int32_t area, int32_t type) const;
    int32_t GetTreasureTimesCnt(int32_t area, int32_t type) const;
    // which 0: the lowest level, 1: the highest; 0 for anything else.
    int32_t GetTreasureAreaLvLimit(int32_t area, int32_t which) const;
    static int32_t GetTreasureAreaTypeCnt() { return 6; }
    const char* GetTreasureAreaNameByIdx(int32_t area) const;
    int32_t GetTreasureAreaIsSort(int32_t area) const;
    // "ReqTrea" (area, type) when the owner lives, area and type are in
    // range, the treasure bag has room for the draws, the level is high
    // enough and the IB pays; nothing otherwise.
    void ReqExploreTreasure(int32_t area, int32_t type);
    // Fills the show entries from the treasure table for the local
    // player's profession and level range; nothing without a local player.
    void RandomTreasureReward(int32_t area);
    // Common entry 0..7 (null otherwise); the middle entry is never null.
    STreasureInfo* GetCommonTreasureByIdx(int32_t i);
    STreasureInfo* GetMiddleTreasure() { return &m_treasure.middle; }
    // Link record i; null outside 0..count - 1.
    SLinkInfo* GetTreasureLinkInfoByIdx(int32_t i);
    int32_t GetTreasureLinkCnt() const { return static_cast<int32_t>(m_treasure.links.size()); }
    // Message 120 (see item/treasure.h): false, with nothing changed, when
    // the message does not carry every record its count names.
    bool OnTreasureLinkInfo(const uint8_t* message, uint32_t length);
    // Free open places of the treasure bag; 0 when it has no slots.
    int32_t GetTreasureBagRoom() const;

    // Cost rewards, by 0-based row of "ItemCostReward".
    int32_t GetCurRewardCost(int32_t row) const;
    // The spending in IB: the count times the goods' price, saturated to 32
    // bits.
    int32_t GetCurRewardCostIB(int32_t row) const;
    static int32_t GetCostRewardTypeMaxCnt(double = 0) { return 5; }
    static int32_t GetCostRewardItemMaxNum(double = 0, double = 0) { return 3; }
    int32_t GetNeedCostCnt(int32_t row, int32_t type) const;
    // The description item of a gift (shared with every description query).
    SItem* GetCostRewardItemByIdx(int32_t row, int32_t type, uint32_t gift) const;
    int32_t GetCostRewardItemCnt(int32_t row, int32_t type, uint32_t gift) const;

    // Lottery panels 0..3, pages 0..4. The arguments come in the scripts'
    // order (panel first).
    int32_t GetLotteryPageCnt(int32_t panel) const;
    uint32_t GetLotteryAreaID(int32_t panel, int32_t page) const;
    int32_t GetLotteryItemCnt(int32_t panel, int32_t page) const;
    const char* GetLotteryPageName(int32_t panel, int32_t page) const;
    SItem* GetLotteryItemByIdx(int32_t panel, int32_t page, uint32_t i) const;
    int32_t GetLotteryItemCost(int32_t panel, int32_t page) const;
    int32_t GetLotteryItemSinglePrice(int32_t panel, int32_t page) const;
    SItem* GetLotteryDeductionItem(int32_t panel, int32_t page) const;
    // "ReqLottery" (panel, page, draws, option) when the owner lives, the
    // panel is 0..3, draws at most 12 and within the treasure bag's room,
    // and the IB pays for the goods the item box does not hold.
    void ReqLottery(int32_t panel, int32_t page, int32_t draws, int32_t option);

    STreasureState& TreasureState() { return m_treasure; }
    const STreasureState& TreasureState() const { return m_treasure; }

    // ---- end of blocks

private:
    using ArmorsetPtr = std::unique_ptr<SArmorsetMonitor, void (*)(SArmorsetMonitor*)>;

    bool RemoveEntry(IdMap::iterator it);
    void OnItemGained(SItem* item, int32_t place, int32_t column, int32_t gainType, bool wasFull);
    bool IsDeathItem(const SItem* item) const;
    bool SendPasswordRequest(const char* name, const char* first, const char* second);

    // Fields, in order.
    int32_t m_nOwner = -1;
    int32_t m_aEquip[kEquipCount];
    SItemBox m_aBoxes[kBoxCount];
    IdMap m_idMap;
    IdMap::iterator m_scriptIter;
    ArmorsetPtr m_pArmorset{nullptr, nullptr};
    std::vector<Suit> m_vSuits;
    std::vector<uint32_t> m_vReclaim;
    int32_t m_nStoneFeedResult = 0;
    int32_t m_aUpgradeProb[2] = {};
    int32_t m_nUILockMask = 127;
    int32_t m_nProtectState = 0;
    // Millisecond stamps compared by unsigned difference.
    uint32_t m_nUpgradeCDStart = 0;
    int32_t m_nUpgradeCDLength = 0;
    int32_t m_nFreeMoveUses = 0;
    STreasureState m_treasure;
    std::vector<IdMap::iterator> m_vUpgradable;
    std::vector<SItemKind> m_vUpgradeStones;
};

// Free open slots of the player's item box; 0 without a player.
int32_t SGetFreeSlotCount(const SPlayer* player);
// Each live item among the 16 pool indices adds its part to the dress
// composition result.
void SApplyDressItems(const int32_t poolIndices[16], SNpc* result);
// OnItemEvent.SyncEnd(): the initial items of the local player are in.
void SFireItemSyncEnd();
// TaskEnv:OnBagChged() (a method call on the table): the bag or the task
// box changed.
void SFireTaskBagChged();

// Tests watch the lock-box requests: the hook gets the request's buffer
// after it was sent and wiped, while it still exists. Null uninstalls.
using SWipedRequestHook = void (*)(const uint8_t* buffer, uint32_t size);
void SSetWipedRequestHook(SWipedRequestHook hook);

// Integer key of "PlayerCommonVar" of the player configuration by its name;
// -1 when the key or the table is missing.
int32_t SPlayerCommonIntByName(const char* name);

// The local player's item list as the world objects' ports see it (the
// mounts' ride bag and items); registered by the client wiring.
class IWorldRideItemsPort;
class IWorldItemBoxPort;
IWorldRideItemsPort* SItemListRidePort();
IWorldItemBoxPort* SItemListBoxPort();
// A player's weapon, power energy and main talent as the skill checks read
// them (SSetCasterPort).
class IWorldCasterPort;
IWorldCasterPort* SPlayerCasterPort();
