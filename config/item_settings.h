#pragma once
#include <cstdint>

#include "config/ini_config.h"
#include "config/item_read.h"
#include "config/logic_cfg.h"

// The item system's two settings files under "./settings/item/":
// "itemcfg.ini" (registered "ItemCfg") and "abrade.ini" (registered
// "Abrade"). Both load in the first pass and read their text like the item
// tab tables: the loose file when the client runs on loose files, else the
// file's entry in the item bundle (slot 9).
//
// Readers address a key by section index and key index, so the order of the
// declarations below is what every caller relies on; a key missing from the
// file reads -1 (or the empty text) and the keys after it keep their
// indices. The key names keep the spellings the data files use.

constexpr const char* kItemCfgName = "ItemCfg";
constexpr const char* kItemAbradeCfgName = "Abrade";
constexpr const char* kItemCfgPath = "./settings/item/itemcfg.ini";
constexpr const char* kItemAbradeCfgPath = "./settings/item/abrade.ini";

// Text keys hold at most this many characters.
constexpr int32_t kItemCfgTextMax = 64;
// Item colours 0..5 (quality grades) used by the per-colour runs.
constexpr int32_t kItemCfgColorCount = 6;

// ---------------------------------------------------------------- itemcfg.ini sections

enum : int32_t {
    kItemCfgCommonVar = 0,          // "ItemCommonVar"
    kItemCfgStrVar = 1,             // "ItemStrVar" (texts)
    kItemCfgRandBatch = 2,          // "ItemRandBatch"
    kItemCfgResetRandBatch = 3,     // "ItemResetRandBatch"
    kItemCfgValueSettings = 4,      // "ValueSettings"
    kItemCfgRandCreateSlot = 5,     // "ItemRandCreateSlot"
    kItemCfgAffectRandom = 6,       // "ItemAffectRandomCfg"
    kItemCfgDurabilityVar = 7,      // "ItemDurabilityVar"
    kItemCfgPrayItems = 8,          // "PrayItems" (texts)
    kItemCfgVipItems = 9,           // "VipItems"
    kItemCfgEquipLight = 10,        // "ItemEquipLight"
    kItemCfgOperate = 11,           // "ItemOperate"
    kItemCfgOpCost = 12,            // "ItemOpCost"
    kItemCfgCreateSlot = 13,        // "ItemCreateSlot"
    kItemCfgMemberGains = 14,       // "ItemMemberGains"
    kItemCfgMoneyAuction = 15,      // "MoneyAuction"
    kItemCfgLogLevel = 16,          // "ItemLogLevel"
    kItemCfgValidAttrId = 17,       // "ValidAttrId"
    kItemCfgTreasure = 18,          // "ItemTreasure"
    kItemCfgBatchInherit = 19,      // "ItemBatchInherit"
    kItemCfgSectionCount = 20,
};

// ---------------------------------------------------------------- "ItemCommonVar" (integers)

// A run of numbered keys is named by its first key.
enum : int32_t {
    kItemLogLvMin = 0,
    kItemLogStatisticMoneyInterval = 1,
    kItemTeamShareColor = 2,
    kItemTeamGambleInterval = 3,
    kItemTeamAssignInterval = 4,
    kItemTeamGambleLsMaxLong = 5,
    kItemTeamAssignLsMaxLong = 6,
    kItemBuybackFix = 7,
    kItemBuybackOvertime = 8,
    kItemBuyPriceFix = 9,
    kItemBuyPriceLvFix0 = 10,           // .. 17
    kItemStoneFeedRefresh = 18,
    kItemStoneFeedLimitA = 19,
    kItemStoneFeedLimitB = 20,
    kItemUpgradeLvRate = 21,
    kItemUpgradeRefreshInterval = 22,
    kItemUpgradeRate0 = 23,             // .. 27
    kItemUpgradeCdTime = 28,
    kItemUpgradeCdMaxTime = 29,
    kItemUpgradeFullibCost = 30,
    kItemUpgradeIgnorecdibCost = 31,
    kItemUpgradeDeltaProf0 = 32,        // .. 36
    kItemDegradeP = 37,
    kItemRenewMethordTime0 = 38,        // .. 40
    kItemRenewMethordCost0 = 41,        // .. 43
    kItemAbradeDamagedTimes = 44,
    kItemRandomQualityGenParam0 = 45,   // .. 50
    kItemRandomBasePDef = 51,
    kItemValueParam = 52,
    kItemCominstanceObjLifetime = 53,
    kItemUpgradeProCfg = 54,
    kItemUpgradeMaxStone = 55,
    kItemInheritMinUplv = 56,
    kItemFreemoveCate = 57,
    kItemUnbindCntLmt = 58,
    kItemShortcutDressup = 59,
    kItemReclaimProportion0 = 60,       // .. 65
    kItemCommonVarKeys = 66,
};
constexpr int32_t kItemBuyPriceLvFixCount = 8;
constexpr int32_t kItemUpgradeRateCount = 5;
constexpr int32_t kItemUpgradeDeltaProfCount = 5;
constexpr int32_t kItemRenewMethordCount = 3;
constexpr int32_t kItemRandomQualityGenParamCount = 6;
constexpr int32_t kItemReclaimProportionCount = 6;

// ---------------------------------------------------------------- "ItemStrVar" (texts)

enum : int32_t {
    kItemObjColorEf0 = 0,               // .. 5
    kItemExchangeSound = 6,
    kItemDelSound = 7,
    kItemEarnSound = 8,
    kItemDropSound = 9,
    kItemNumberedSound0 = 10,           // .. 23, the numbered sound keys
    kItemGainSound = 24,
    kItemEnhanceSuc = 25,
    kItemEnhanceFailed = 26,
    kItemDegradeSound = 27,
    kItemInstLuckyCoin = 28,
    kItemRideReviveItem = 29,
    kItemRideLockcolrItem = 30,
    kItemRideFeedItem = 31,
    kItemRideLockskillItem = 32,
    kItemStrVarKeys = 33,
};
constexpr int32_t kItemNumberedSoundCount = 14;

// ---------------------------------------------------------------- random batches

constexpr int32_t kItemRandBatchCount = 10;   // batches 0..9 per colour
// "ItemRandBatch": colour c, batch b.
constexpr int32_t SItemRandBatchKey(int32_t color, int32_t batch) { return 10 * color + batch; }
constexpr int32_t kItemRandBatchKeys = 60;
// "ItemResetRandBatch": two level limits, then the same grid shifted by 2.
enum : int32_t {
    kItemRandUpgradeLvLimit0 = 0,       // .. 1
};
constexpr int32_t SItemResetRandBatchKey(int32_t color, int32_t batch) { return 2 + 10 * color + batch; }
constexpr int32_t kItemResetRandBatchKeys = 62;

// ---------------------------------------------------------------- "ValueSettings"

constexpr int32_t kItemValEntryCount = 118;
constexpr int32_t SItemValAttrTypeKey(int32_t i) { return 3 * i; }
constexpr int32_t SItemValTypeKey(int32_t i) { return 3 * i + 1; }
constexpr int32_t SItemValValueKey(int32_t i) { return 3 * i + 2; }
constexpr int32_t kItemValueSettingsKeys = 3 * kItemValEntryCount;

// ---------------------------------------------------------------- smaller sections

// "ItemRandCreateSlot": itemrand_create_slot_<n>; "ItemAffectRandomCfg":
// color_<n>_affect_random_cfg; "ItemLogLevel": item_loglv_batchcnt_color<n>;
// n = colour 0..5 at key n.

// "ItemDurabilityVar".
enum : int32_t {
    kItemReduceMinPro = 0,
    kItemReduceMaxPro = 1,
    kItemNoRepairPro = 2,
    kItemMaxBreakCnt = 3,
    kItemRepairMaxDurPro = 4,
};

// "PrayItems": item_pray_<n> (text, a kind record), n 0..2.
constexpr int32_t kItemPrayCount = 3;

// "VipItems": vip_item_<i> (text, a kind record) and vip_req_<i>, i 0..7.
constexpr int32_t kItemVipCount = 8;
constexpr int32_t SItemVipItemKey(int32_t i) { return 2 * i; }
constexpr int32_t SItemVipReqKey(int32_t i) { return 2 * i + 1; }

// "ItemEquipLight": five arms levels, five equipment levels, then four
// single buffs.
constexpr int32_t kItemLightLevelCount = 5;
constexpr int32_t SItemArmsLightBuffKey(int32_t i) { return 2 * i; }
constexpr int32_t SItemArmsLightUpgradeKey(int32_t i) { return 2 * i + 1; }
constexpr int32_t SItemEquipLightBuffKey(int32_t i) { return 10 + 2 * i; }
constexpr int32_t SItemEquipLightUpgradeKey(int32_t i) { return 11 + 2 * i; }
enum : int32_t {
    kItemArmsStoneLightBuff = 20,
    kItemArmsSoulLightBuff = 21,
    kItemEquipStoneLightBuff = 22,
    kItemEquipSoulLightBuff = 23,
};

// "ItemOperate".
enum : int32_t {
    kItemUpgradeBuffId = 0,
    kItemResetAttrBuffId = 1,
    kItemCompoundStoneBuffId = 2,
};

// "ItemOpCost".
enum : int32_t {
    kItemUpgradeCostCfg0 = 0,
    kItemUpgradeCostCfg1 = 1,
    kItemInlayCostCfg0 = 2,
    kItemInlayCostCfg1 = 3,
    kItemResetAttrCfg0 = 4,
    kItemResetAttrCfg1 = 5,
    kItemUnbindCfg0 = 6,
    kItemUnbindCfg1 = 7,
    kItemInheritCfg0 = 8,
    kItemInheritCfg1 = 9,
    kItemUnbindStoneColor0 = 10,        // .. 15
};

// "ItemCreateSlot": the slot creation limit of each equipment class.
enum : int32_t {
    kItemArmsCreateSlotLmt = 0,
    kItemDefenderCreateSlotLmt = 1,
    kItemHeadwearCreateSlotLmt = 2,
    kItemHandguardCreateSlotLmt = 3,
    kItemShoesCreateSlotLmt = 4,
    kItemLiferCreateSlotLmt = 5,
    kItemMagicerCreateSlotLmt = 6,
    kItemProtectorCreateSlotLmt = 7,
    kItemRecoverCreateSlotLmt = 8,
};

// "ItemMemberGains".
enum : int32_t {
    kItemMemberGainsItem0 = 0,          // .. 2, texts (kind records)
    kItemMemberGainsItemCnt0 = 3,       // .. 5
    kItemMemberCheckItem0 = 6,          // .. 8, texts (kind records)
    kItemMemberGainsTimestamp = 9,
};
constexpr int32_t kItemMemberGainsCount = 3;

// "MoneyAuction": the cash shop's exchange amounts.
enum : int32_t {
    kItemBuyMoneyType0 = 0,             // .. 3
    kItemBuyIbType0 = 4,                // .. 9
};
constexpr int32_t kItemBuyMoneyTypeCount = 4;
constexpr int32_t kItemBuyIbTypeCount = 6;

// "ValidAttrId": equip_detail_type<n>, n 0..8.
constexpr int32_t kItemValidDetailTypeCount = 9;

// "ItemTreasure".
enum : int32_t {
    kItemExploreTreasureMinLv = 0,
    kItemExploreTreasureLvRange0 = 1,   // .. 10
};
constexpr int32_t kItemExploreTreasureLvRangeCount = 10;

// "ItemBatchInherit".
enum : int32_t {
    kItemBatchInheritMinNum = 0,
    kItemBatchInheritAbradeNum = 1,
    kItemBatchInheritCost = 2,
};

// ---------------------------------------------------------------- abrade.ini

// Section 0 holds the repair factors; durability mode m (0..3) is section
// m + 1, each with the same three keys.
enum : int32_t {
    kAbradeRepairSection = 0,
    kAbradeModeCount = 4,
    kAbradeSectionCount = 5,
};
constexpr int32_t SAbradeModeSection(int32_t mode) { return mode + 1; }
enum : int32_t {
    kAbradeRepairFactor = 0,
    kAbradeRepairMaxDurDropFactor = 1,
};
enum : int32_t {
    kAbradeLine = 0,
    kAbradeValType = 1,
    kAbradeVal = 2,
};

// ---------------------------------------------------------------- declarations

class SItemCfg : public SItemIniTable {
public:
    using SItemIniTable::SItemIniTable;

protected:
    ~SItemCfg() override = default;
};

class SItemCfgCreator : public SItemIniCreatorOf<SItemCfg> {
public:
    SItemCfgCreator();
};

class SItemAbradeCfg : public SItemIniTable {
public:
    using SItemIniTable::SItemIniTable;

protected:
    ~SItemAbradeCfg() override = default;
};

class SItemAbradeCfgCreator : public SItemIniCreatorOf<SItemAbradeCfg> {
public:
    SItemAbradeCfgCreator();
};

extern SItemCfgCreator gItemCfgCreator;
extern SItemAbradeCfgCreator gItemAbradeCfgCreator;

// ---------------------------------------------------------------- lookups

// The loaded tables through the client's reader block (null when absent).
ILogicCfg* SGetItemCfgTable();
ILogicCfg* SGetAbradeCfgTable();

// Keys of "ItemCfg" and "Abrade" by section and key index: -1 or the empty
// text when the table, section or key is missing (the table form serves
// tests and callers holding their own version).
int32_t SItemCfgInt(int32_t section, int32_t key);
const char* SItemCfgStr(int32_t section, int32_t key);
int32_t SAbradeCfgInt(int32_t section, int32_t key);

// The cash shop's exchange amounts: key i of "MoneyAuction" (i 0..3) and
// key 4 + i (i 0..5); -1 for an index outside those runs.
int32_t SItemCfgMoneyAmount(ILogicCfg* table, int32_t i);
int32_t SItemCfgIbAmount(ILogicCfg* table, int32_t i);
