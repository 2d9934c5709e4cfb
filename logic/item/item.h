#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/item_templates.h"

struct SNpc;
struct SStatus;
struct SItemRule;
class SPlayer;
class ILogicCfg;

// One item as the client knows it: an item of the local player, a stone
// inlaid in another item, an item of another player's equipment, a shop or
// stall item, or a description item that exists only to be looked at.
//
// It joins the fixed properties of its template row with the per-instance
// state the server sends. Items live in the item pool (item/item_pool.h) and
// refer to each other by pool index; the item module keeps three scratch
// items of its own for descriptions. The object is a plain record with two
// owned containers (the slot list and the content list) and is never
// copied.
//
// Everything runs on the thread that runs the client core; only the local
// id counter (item/item_pool.h) is atomic.

// ---------------------------------------------------------------- sizes

inline constexpr int32_t kItemFieldCount = 44;
inline constexpr int32_t kItemBatchCount = 10;
// kItemRandomAttrCount (5) comes with the template columns.
inline constexpr int32_t kItemUpgradeGradeCount = 24;
// Attribute types of the numeric attributes, 0 to 117.
inline constexpr int32_t kItemAttrTypeCount = 118;
inline constexpr int32_t kItemTextSize = 256;
inline constexpr int32_t kItemNameSize = 32;
// The inlay effect keeps match marks for this many stones.
inline constexpr int32_t kItemInlayEffectStones = 6;
// Statuses an arrangement of inlaid stones can give.
inline constexpr int32_t kItemInlayArrangeStatusCount = 5;

// ---------------------------------------------------------------- records

// The item net record (mail, auction, another player's view, the sale stall,
// the stone feeding result).
inline constexpr uint32_t kItemNetRecordLen = 473;
// The stone of one slot.
inline constexpr uint32_t kItemInlayRecordLen = 44;
// A net record carries seven inlay records (five at 137, two at 381); an
// update record six.
inline constexpr int32_t kItemNetInlayRecords = 7;
inline constexpr int32_t kItemUpdateInlayRecords = 6;
inline constexpr uint32_t kItemNetInlayAt = 137;
inline constexpr uint32_t kItemNetInlayTailAt = 381;
inline constexpr uint32_t kItemNetUpgradeGainsAt = 357;
// The content text of a repackaged item runs from 134 up to the unbind
// count at 469 (its NUL at 468 at the latest).
inline constexpr uint32_t kItemNetContentAt = 134;
inline constexpr uint32_t kItemNetContentEnd = 469;
// The buffer SaveInlays fills: six records.
inline constexpr uint32_t kItemSavedInlaysLen = 6 * kItemInlayRecordLen;

// Sections of the item update record, in the order they follow the flags
// byte, with their sizes.
enum : uint8_t {
    kItemUpdKind = 0x01,
    kItemUpdBase = 0x02,
    kItemUpdInlays = 0x04,
    kItemUpdGainSum = 0x08,
    kItemUpdBatches = 0x10,
};
inline constexpr uint32_t kItemUpdKindLen = 7;
inline constexpr uint32_t kItemUpdBaseLen = 30;
inline constexpr uint32_t kItemUpdGainSumLen = 4;
inline constexpr uint32_t kItemUpdInlaysLen = 1 + kItemUpdateInlayRecords * kItemInlayRecordLen;
inline constexpr uint32_t kItemUpdBatchesLen = 30;

// The item add record: the item list reads the first 17 bytes and the
// count; the item the rest. The content text starts at 130.
inline constexpr uint32_t kItemAddRecordFixedLen = 130;

// The attribute result messages and the field-update message (offsets from
// the start of the message, id byte included).
inline constexpr uint32_t kItemResetResultLen = 43;
inline constexpr uint32_t kItemReplaceResultLen = 39;
inline constexpr uint32_t kItemFieldUpdateLen = 10;

// ---------------------------------------------------------------- fields

// The numeric block, by the index the server's field-update message uses.
enum EItemField : int32_t {
    kItemFldMaxDurability = 0,
    kItemFldDurability = 1,
    kItemFldBind = 2,
    kItemFldLockCount = 3,
    kItemFldCount = 4,
    kItemFldUpgradeLevel = 5,
    kItemFldSellPrice = 6,
    kItemFldReserved7 = 7,
    kItemFldCompoundFlag = 8,
    kItemFldFlags = 9,
    kItemFldExpiry = 10,
    kItemFldSelectedAttr = 11,
    kItemFldUpgradeGain1 = 12,   // 12 to 35: grades 1 to 24
    kItemFldUpgradeGainSum = 36,
    kItemFldUsesLeft = 37,
    kItemFldOrdinaryBonus = 38,
    kItemFldLevelReq = 39,
    kItemFldUnbindCount = 40,
    kItemFldPotency = 41,
    kItemFldReserved42 = 42,
    kItemFldReserved43 = 43,
};

// Bits of the flags field.
enum : int32_t {
    kItemFlagActivated = 0x01,
    kItemFlagPacked = 0x08,        // repackaged content present
    kItemFlagGainByCostIB = 0x10,  // must agree for two items to stack
    kItemFlagInheritBatch = 0x20,
    kItemFlagBeInheritBatch = 0x40,
    // What a net record carries back to the server.
    kItemFlagsSaved = 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40,
};

// Bits of the reset flags.
enum : int32_t {
    kItemResetBaseApplied = 0x01,
    kItemResetBatchKind1 = 0x02,
    kItemResetBatchKind2 = 0x04,
};

// Bit 0 of the gain flags: the item counts as bound when gained.
inline constexpr int32_t kItemGainBind = 0x01;

// One random attribute batch: a row id of the random-batch table of the
// item's kind (0 none) and the percent of the batch's full values.
struct SItemBatch {
    int32_t id = 0;
    int32_t percent = 0;
};

// One entry of a repackaged item's content.
struct SItemPackEntry {
    int32_t general = 0;
    int32_t detail = 0;
    int32_t particular = 0;
    int32_t level = 0;
    int32_t count = 0;
    int32_t bind = 0;
};

// ---------------------------------------------------------------- SItem

class SItem {
public:
    SItem();
    // Frees the containers; inlaid items are not released (SReleaseItem is).
    ~SItem();
    SItem(const SItem&) = delete;
    SItem& operator=(const SItem&) = delete;

    // ======== construction, loading and saving

    // (Re)initialises the item from its kind record. False when the kind has
    // no template row; only the template position is stored then.
    bool InitFromDesc(const SItemKind& kind, int32_t poolIndex, uint32_t itemId, int32_t count);
    // The content text of a repackaged item: up to 255 characters kept; a
    // non-empty text rebuilds the content list and sets the packed flag when
    // entries result.
    void ParseRepackagedContent(const char* text);
    // The next content entry as the item module's pack description item;
    // null at the end, without an item module, or for a kind without
    // template. Valid until the next description query.
    SItem* NextPackItemIter();
    void BeginPackItemIter() { packIter = 0; }

    // A net record of kItemNetRecordLen bytes; false (nothing applied) when
    // `length` is shorter. The item must have been initialised.
    bool LoadFromNetData(const uint8_t* record, uint32_t length);
    // Writes the item into a kItemNetRecordLen-byte record.
    void SaveToNetData(uint8_t record[kItemNetRecordLen]) const;
    // An update record: the bytes used, or 0 for an empty record or when a
    // present section is cut short (the sections before it stay applied).
    int32_t LoadFromUpdate(const uint8_t* data, uint32_t length);
    // The item part of an add record, then its content text and the value.
    // False (nothing applied) when shorter than kItemAddRecordFixedLen; the
    // content text is read within `length`.
    bool LoadFromAddRecord(const uint8_t* record, uint32_t length);
    // The field-update message (index at 5, value at 6). An index above 43
    // changes nothing.
    void SetFieldByIndex(const uint8_t* message, uint32_t length);
    void SetFieldByIndex(int32_t index, int32_t value);
    // The attribute result messages of the item module.
    void OnResetAttrResult(const uint8_t* message, uint32_t length);
    void OnReplaceAttrResult(const uint8_t* message, uint32_t length);

    // Six inlay records from the first min(slots, 6) slots, zeroed first.
    void SaveInlays(uint8_t records[kItemSavedInlaysLen]) const;
    // `count` inlay records (at most the slots the item may have); `ids`
    // null or `count` ids. Slots beyond the records given stay as they are.
    void LoadInlays(const uint8_t* records, int32_t count, const uint32_t* ids);
    // Releases every live inlaid item (recursively); the slot entries stay.
    void ReleaseInlays();

    void SetRandomRoll(int32_t roll);
    void SetResetRoll(int32_t roll);
    void CalcBatchValues();
    void CalcResetBatchValues();
    void CalcLevelRequirement();
    void CalcInlayEffect();
    void InitDefaultBatches();
    void RollDescRandoms();

    // ======== derived values

    int32_t GetMaxCreateSlot() const;
    int32_t GetRandomAttrVal(int32_t i, int32_t flag) const;
    int32_t GetBaseAppendAttr(int32_t type, int32_t flag) const;
    int32_t GetAppendAttr(int32_t type) const;
    int32_t GetBatchAttrSum(int32_t type) const;
    int32_t GetBatchAttrFullVal(int32_t batchId, int32_t j) const;
    // Computes the value and stores it in the value cache.
    int32_t GetValue();

    // ======== template reads

    bool HasTemplate() const;
    // A cell of the template row: 0 or "" without template, else as the
    // table getters (-1 or "" for an absent cell).
    int32_t TemplateInt(int32_t column) const;
    const char* TemplateStr(int32_t column) const;
    // The template row.
    int32_t TemplateRow() const { return tmplPos.row; }
    // The random-batch table of the item's kind; null when it has none.
    ILogicCfg* BatchCfg() const;

    // ======== fields

    int32_t GetGeneral() const { return kind.general; }
    int32_t GetDetail() const { return kind.detail; }
    int32_t GetParticular() const { return kind.particular; }
    int32_t GetLevel() const { return kind.level; }
    uint32_t GetID() const { return id; }
    int32_t GetPoolIndex() const { return poolIndex; }
    bool IsLive() const { return id != 0; }
    int32_t Field(int32_t index) const { return index >= 0 && index < kItemFieldCount ? fields[index] : 0; }

    int32_t GetMaxDurability() const { return fields[kItemFldMaxDurability]; }
    int32_t GetDurability() const { return fields[kItemFldDurability]; }
    int32_t GetContainOfflineTime() const { return fields[kItemFldDurability]; }
    uint32_t GetContainOfflineTimeUpLimit() const { return static_cast<uint32_t>(fields[kItemFldMaxDurability]); }
    int32_t GetBind() const { return fields[kItemFldBind]; }
    void ChgBind(int32_t state) { fields[kItemFldBind] = state; }
    int32_t GetLockCount() const { return fields[kItemFldLockCount]; }
    int32_t GetItemCount() const { return fields[kItemFldCount]; }
    void SetItemCount(int32_t count) { fields[kItemFldCount] = count; }
    int32_t GetUpgrade() const { return fields[kItemFldUpgradeLevel]; }
    int32_t GetCompoundFlag() const { return fields[kItemFldCompoundFlag]; }
    int32_t GetFlagBits() const { return fields[kItemFldFlags]; }
    uint32_t GetExpiry() const { return static_cast<uint32_t>(fields[kItemFldExpiry]); }
    int32_t GetSelectedAttr() const { return fields[kItemFldSelectedAttr]; }
    // Gain of grade 1 to 24; 0 outside.
    int32_t GetUpgradeLvAttrP(int32_t grade) const
    {
        return grade >= 1 && grade <= kItemUpgradeGradeCount ? fields[kItemFldUpgradeGain1 + grade - 1] : 0;
    }
    int32_t GetTotalUpgradeLvAttrP() const { return fields[kItemFldUpgradeGainSum]; }
    int32_t GetUseTimes() const { return fields[kItemFldUsesLeft]; }
    int32_t GetOrdinaryBonus() const { return fields[kItemFldOrdinaryBonus]; }
    int32_t GetLevelRequirement() const { return fields[kItemFldLevelReq]; }
    int32_t GetUnBindCnt() const { return fields[kItemFldUnbindCount]; }
    int32_t GetPotency() const { return fields[kItemFldPotency]; }

    int32_t GetSlotCount() const { return static_cast<int32_t>(slots.size()); }
    int32_t GetInlayEffectStatus() const { return inlayEffectStatus; }
    int32_t GetColor() const { return colour; }
    void SetColor(int32_t c)
    {
        if (c >= 0 && c <= 5)
            colour = c;
    }
    int32_t GetRandomRoll() const { return randomRoll; }
    int32_t GetBatchAttrCnt() const { return batchCount; }
    int32_t GetRandomSkill() const { return randomSkill; }
    int32_t GetActiveElem() const { return kind.general == 0 && kind.detail == 16 ? activeElem : -1; }
    uint32_t GetSellId() const { return sellId; }
    uint32_t IsRandomBatchMore() const { return static_cast<uint32_t>(defaultBatchMark); }
    int32_t GetUserPrice() const { return displayPrice; }
    int32_t GetUIParam() const { return uiParam; }
    int32_t GetPackItemNum() const { return static_cast<int32_t>(contents.size()); }
    bool IsPackItem() const { return !contents.empty(); }
    const char* GetContentText() const { return contentText; }
    bool IsActivated() const { return (fields[kItemFldFlags] & kItemFlagActivated) != 0; }
    bool IsGainByCostIB() const { return (fields[kItemFldFlags] & kItemFlagGainByCostIB) != 0; }
    bool IsInheritBatch() const { return (fields[kItemFldFlags] & kItemFlagInheritBatch) != 0; }
    bool IsBeInheritBatch() const { return (fields[kItemFldFlags] & kItemFlagBeInheritBatch) != 0; }
    // The live item in a slot; null for a slot out of range, empty or dead.
    SItem* GetSlotItem(int32_t slot) const;

    // ======== queries
    // The scripts' questions and what the other item code asks (their
    // bodies live in the query files).

    const char* GetName() const;
    const char* GetImage() const;
    const char* GetMiniImage() const;
    uint32_t GetBasicStatusID(int32_t flag) const;
    // The shared description status {0, id, 0, 0}; null when flag is
    // nonzero or the template status is not positive.
    SStatus* GetDescBaseStatus(int32_t flag) const;
    const char* GetCompoundFlagName() const;
    bool IsNoTarget() const;
    bool IsNpcTarget() const;
    int32_t GetMaxBuyCont() const;
    int32_t GetBasicAttr(int32_t type) const;
    int32_t GetRandomAttrType(int32_t i) const;
    int32_t GetSelectableAttrType(int32_t i) const;
    int32_t GetSelectableAttrVal(int32_t i) const;
    int32_t GetActivateAttrType(int32_t i) const;
    int32_t GetUpgradeAttrType(int32_t i) const;
    int32_t GetUpgradeAttrVal(int32_t i) const;
    uint32_t GetRandomBatchStatus(int32_t b) const;
    int32_t GetRandomBatchAttrType(int32_t b, int32_t j) const;
    // Null above 9; "" without table. Written into the batch text.
    const char* GetRandomBatchUserDesc(int32_t b);
    const char* GetRandomBatchUserIcon(int32_t b) const;
    int32_t CalcBatchRandomResultCnt() const;
    int32_t GetResetAppendAttr(int32_t type) const;
    int32_t GetResetBatchAttrType(int32_t b, int32_t j) const;
    bool IsResetBatchValDiff(int32_t b, int32_t j) const;
    const char* GetResetBatchUserDesc(int32_t b);
    const char* GetResetBatchUserIcon(int32_t b) const;
    bool IsResetType(int32_t kind) const;
    int32_t GetMaxTotalUpgradeLvAttrP() const;
    int32_t GetMaxUpgradeLv() const;
    int32_t GetUpgradeCost() const;
    int32_t GetUpgradeLvNeed() const;
    int32_t GetDegradeGain(int32_t levels) const;
    SItem* GetInlayStoneByIdx(int32_t slot) const;
    SItem* GetDescInlayItem(int32_t slot) const;
    int32_t GetInlayedCount() const;
    int32_t GetEquipPartType() const;
    bool CanbeUpgrade() const;
    int32_t GetEquipSubType() const;
    uint32_t GetArmorsetID() const;
    bool IsEquipBind() const;
    bool IsGainBind() const;
    bool IsUsedBind() const;
    bool ChkCanBeEquipBind() const;
    bool IsUnique() const;
    // May show a system message (2736, 2734).
    uint32_t CanDiscard() const;
    bool CanSell() const;
    bool CurCanSell() const;
    bool CanExchange() const;
    bool CurCanExchange() const;
    const char* GetEquipSpecName() const;
    const char* GetEquipMarkType() const;
    bool IsCate(int32_t category) const;
    bool IsPersuiting(const SPlayer* player) const;
    bool IsMatchProfRequire(int32_t profession) const;
    int32_t HasProfRequire() const;
    uint32_t IsMatchTalentRequirement(const SPlayer* player) const;
    uint32_t GetResidueTime() const;
    const char* GetOverdateTime() const;
    int32_t GetElementEnum() const;
    void PlayRelSound() const;
    bool ChkCanUseItem() const;
    bool CanGreedy() const;
    int32_t GetStoneCompRuleIdx() const;
    int32_t GetMaxPotency() const;
    int32_t GetPotencyAttrMappingID(int32_t i) const;
    int32_t GetPotencyAttrVal(int32_t i) const;
    uint32_t GetFeedSkillID() const;
    bool IsCostIBUsedItem() const;
    void ProcRepackagedItem(const char* text) { ParseRepackagedContent(text); }
    void ReqSetModel(int32_t flag);

    bool IsOverdue() const;
    int32_t GetQuality() const;
    int32_t GetStackLimit() const;
    int32_t GetSellPrice() const;
    int32_t GetActiveType() const;
    int32_t GetArmorCategory() const;
    int32_t GetRestrictCount() const;
    int32_t GetFlags() const;
    int32_t GetFigurePart() const;
    int32_t GetResId(int32_t profession, int32_t sex) const;
    int32_t GetDoubleRandType() const;
    const char* GetRpRepresent() const;
    int32_t GetTemplateInt130() const;
    bool IsUpgradeStone() const;
    bool IsUsableKind() const;
    int32_t CountUnfullBatches() const;
    // The value cache, computed first when it holds -1.
    int32_t GetCachedValue();
    bool IsDurabilityNotFull() const;
    int32_t GetRepairCost() const;
    int32_t CheckCreateSlot() const;
    int32_t CheckInlay(int32_t slot) const;
    int32_t CheckDisinlay(int32_t slot) const;
    bool CanEquipBy(int32_t playerIndex) const;
    bool IsEquipEffective() const;
    bool IsLevelMet(int32_t playerIndex) const;
    int32_t CheckUseOn(int32_t playerIndex, uint32_t targetId) const;
    int32_t CheckTargetItem(const SItem* target, int32_t playerIndex) const;
    bool CanStackWith(const SItem* other) const;
    bool CurCanAuction() const;
    void ApplyToNpc(SNpc* npc);
    void RemoveFromNpc(SNpc* npc);
    void ApplyResetBaseAttr(int32_t roll);
    void ApplyReplaceBaseAttr(int32_t roll);

    // ---- queries (additions by the query files go below this line)

    // The arrangement status at position 0..4; 0 outside.
    uint32_t GetInlayArrangeStatusID(int32_t index) const
    {
        return index >= 0 && index < kItemInlayArrangeStatusCount ? inlayArrangeStatus[index] : 0u;
    }
    // The shared description status of that arrangement status; null for a
    // position outside 0..4 or an id below 1.
    SStatus* GetDescInlayArrangeStatus(int32_t index) const;
    const char* GetInlayArrangeDesc() const { return inlayArrangeDesc; }

    // ======== data, in order

    int32_t poolIndex = -1;
    uint32_t id = 0;
    SItemKind kind{};
    SCfgRowPos tmplPos{};
    int32_t fields[kItemFieldCount] = {};

    std::vector<int32_t> slots;
    int32_t inlayEffectStatus = 0;

    int32_t randomRoll = 0;
    int32_t colour = 0;
    int32_t batchCount = 0;
    SItemBatch batches[kItemBatchCount] = {};
    int32_t randomVals[kItemRandomAttrCount] = {};
    int32_t randomFullVals[kItemRandomAttrCount] = {};
    int32_t batchVals[kItemBatchCount][kItemRandomAttrCount] = {};
    int32_t randomSkill = 0;
    int32_t activeElem = 0;
    int32_t valueCache = -1;
    int32_t resetRoll = 0;
    SItemBatch resetBatches[kItemBatchCount] = {};
    int32_t resetFlags = 0;

    std::vector<SItemPackEntry> contents;
    // Position of NextPackItemIter in the content list; at the end until
    // BeginPackItemIter.
    size_t packIter = SIZE_MAX;
    char contentText[kItemTextSize] = {};
    uint32_t sellId = 0;
    int32_t defaultBatchMark = 0;
    char batchText[kItemTextSize] = {};
    int32_t displayPrice = 0;
    int32_t uiParam = -1;
    int32_t gainFlags = 0;
    char nameOverride[kItemNameSize] = {};
    int32_t resetRandomVals[kItemRandomAttrCount] = {};
    int32_t resetBatchVals[kItemBatchCount][kItemRandomAttrCount] = {};
    // The statuses and text of the stones' arrangement.
    uint32_t inlayArrangeStatus[kItemInlayArrangeStatusCount] = {};
    char inlayArrangeDesc[kItemTextSize] = {};

private:
    void ResetState();
    void ApplyInlayRecord(SItem* stone, const uint8_t* record, const uint32_t* id);
};

// "item_unbind_cnt_lmt" of the item settings.
int32_t SGetUnbindCountLimit();

// Whether a live item meets an item rule: every number of the rule that is
// not -1 equals the item's general, detail, particular, level, count (only
// with `withCount`), template quality, colour, bind state and upgrade level.
bool SItemMatchesRule(const SItemRule& rule, const SItem& item, bool withCount);
