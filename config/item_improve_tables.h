#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "config/cfg_family.h"
#include "config/item_read.h"
#include "config/item_rule.h"
#include "config/tab_config.h"

// The item tables of equipment improvement and item display, all under
// "./settings/item/", all loaded in the first pass and read like every
// item table (the item bundle, or the loose file in loose-file mode):
//
//   "SuitUpgradeCfg"      suit upgrades, indexed by part id
//   "ItemCostReward"      cost rewards
//   "ItemInlay"           inlay arrangements, indexed by group code
//   "InlayEffect"         inlay effect rules, one rule record per row
//   "inlayeffectcfg%d"    inlay effect lists, n = 1..9 where the file is there
//   "enhance_base"        enhance base values, indexed by value type
//   "enhance_prof%d"      enhance deltas of profession p = 0..4, indexed by value type
//   "enhance_weight"      enhance level weights
//   "enhance_rule"        enhance rules per stone grade, with the current top grade
//   "EquipAttrDescCfg"    equipment attribute texts, indexed by attribute id
//   "armorset"            armour sets, one part record per row
//   "armormapping"        armour categories
//   "PriceFix"            price-fix goods
//   "SmeltGoldCfg"        gold smelting
//   "obj"                 ground-object templates
//
// Entry n of a table addressed by id is row n - 1. Every index is rebuilt
// by each parse, so a reload never keeps entries of the previous text.
// Lookups never fail: an id without a row gives an empty view, -1, 0 or "".

// ---------------------------------------------------------------- names

constexpr const char* kSuitUpgradeName = "SuitUpgradeCfg";
constexpr const char* kItemCostRewardName = "ItemCostReward";
constexpr const char* kItemInlayName = "ItemInlay";
constexpr const char* kInlayEffectName = "InlayEffect";
constexpr const char* kEnhanceBaseName = "enhance_base";
constexpr const char* kEnhanceWeightName = "enhance_weight";
constexpr const char* kEnhanceRuleName = "enhance_rule";
constexpr const char* kEquipAttrDescName = "EquipAttrDescCfg";
constexpr const char* kArmorsetName = "armorset";
constexpr const char* kArmorMappingName = "armormapping";
constexpr const char* kPriceFixName = "PriceFix";
constexpr const char* kSmeltGoldName = "SmeltGoldCfg";
constexpr const char* kObjTemplateName = "obj";

constexpr const char* kSuitUpgradePath = "./settings/item/suitupgradecfg.txt";
constexpr const char* kItemCostRewardPath = "./settings/item/itemcostreward.txt";
constexpr const char* kItemInlayPath = "./settings/item/inlay.txt";
constexpr const char* kInlayEffectPath = "./settings/item/inlayeffect.txt";
constexpr const char* kEnhanceBasePath = "./settings/item/enhance_base.txt";
constexpr const char* kEnhanceWeightPath = "./settings/item/enhance_weight.txt";
constexpr const char* kEnhanceRulePath = "./settings/item/enhance_rule.txt";
constexpr const char* kEquipAttrDescPath = "./settings/item/equipattrdesc.txt";
constexpr const char* kArmorsetPath = "./settings/item/armorset.txt";
constexpr const char* kArmorMappingPath = "./settings/item/armormapping.txt";
constexpr const char* kPriceFixPath = "./settings/item/pricefix.txt";
constexpr const char* kSmeltGoldPath = "./settings/item/smeltgoldcfg.txt";
constexpr const char* kObjTemplatePath = "./settings/item/obj.txt";

// The two families.
constexpr int32_t kInlayEffectListCount = 9;     // "inlayeffectcfg1" .. "inlayeffectcfg9"
constexpr int32_t kEnhanceProfCount = 5;         // "enhance_prof0" .. "enhance_prof4"
extern const SCfgFamilyDesc kInlayEffectListFamily;
extern const SCfgFamilyDesc kEnhanceProfFamily;

// ---------------------------------------------------------------- suit upgrades

// Columns of "suitupgradecfg.txt" (23). Attribute i (0..4) has four
// columns from 3 + 4i: id, param0, param1, limit level.
enum : int32_t {
    kSuitUpgradePartId = 0,
    kSuitUpgradeMaxLv = 1,
    kSuitUpgradeCanUpgrade = 2,
    kSuitUpgradeAttr0 = 3,
    kSuitUpgradeColumnCount = 23,
};
constexpr int32_t kSuitUpgradeAttrCount = 5;
constexpr int32_t SSuitUpgradeAttrIdColumn(int32_t i) { return kSuitUpgradeAttr0 + 4 * i; }
constexpr int32_t SSuitUpgradeParam0Column(int32_t i) { return kSuitUpgradeAttr0 + 4 * i + 1; }
constexpr int32_t SSuitUpgradeParam1Column(int32_t i) { return kSuitUpgradeAttr0 + 4 * i + 2; }
constexpr int32_t SSuitUpgradeLimitLvColumn(int32_t i) { return kSuitUpgradeAttr0 + 4 * i + 3; }

// The part index: part id to the last row of that part that can be
// upgraded (rows whose "suitupgrade_canupgrade" is 0 are left out).
class SSuitUpgradeCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;
    bool Parse(ILogicCfg* previous) override;

    // Row view of a 0-based row; empty outside the rows.
    SCfgRow GetRow(int64_t row) const;
    // The row indexed for a part; -1 when none.
    int32_t FindPartRow(int32_t partId) const;
    // GetRow(FindPartRow(partId)).
    SCfgRow GetPartRow(int32_t partId) const;
    const std::map<int32_t, int32_t>& GetPartIndex() const { return m_byPart; }

protected:
    ~SSuitUpgradeCfg() override = default;

private:
    std::map<int32_t, int32_t> m_byPart;
};

class SSuitUpgradeCfgCreator : public SItemTabCreatorOf<SSuitUpgradeCfg> {
public:
    SSuitUpgradeCfgCreator();
};

// ---------------------------------------------------------------- cost rewards

// Columns of "itemcostreward.txt" (54). Reward type t (0..4) has its cost
// count at 4 + t; its gift g (0..2) the kind record text at 9 + 3t + g, the
// count at 24 + 3t + g and the bind flag at 39 + 3t + g.
enum : int32_t {
    kCostRewardTypeId = 0,
    kCostRewardName = 1,          // text
    kCostRewardItemId = 2,        // price-fix goods id
    kCostRewardSaveTaskId = 3,
    kCostRewardCostCnt0 = 4,
    kCostRewardGift0 = 9,         // text
    kCostRewardCnt0 = 24,
    kCostRewardIsBind0 = 39,
    kCostRewardColumnCount = 54,
};
constexpr int32_t kCostRewardTypeCount = 5;
constexpr int32_t kCostRewardGiftCount = 3;
constexpr int32_t SCostRewardCostCntColumn(int32_t t) { return kCostRewardCostCnt0 + t; }
constexpr int32_t SCostRewardGiftColumn(int32_t t, int32_t g) { return kCostRewardGift0 + 3 * t + g; }
constexpr int32_t SCostRewardCntColumn(int32_t t, int32_t g) { return kCostRewardCnt0 + 3 * t + g; }
constexpr int32_t SCostRewardIsBindColumn(int32_t t, int32_t g) { return kCostRewardIsBind0 + 3 * t + g; }

class SItemCostRewardCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;

protected:
    ~SItemCostRewardCfg() override = default;
};

class SItemCostRewardCfgCreator : public SItemTabCreatorOf<SItemCostRewardCfg> {
public:
    SItemCostRewardCfgCreator();
};

// ---------------------------------------------------------------- inlay arrangements

// Columns of "inlay.txt" (16).
enum : int32_t {
    kInlayArId = 0,
    kInlayArGroupId0 = 1,         // .. 6
    kInlayArStatusId0 = 7,        // .. 11
    kInlayArFilterId0 = 12,       // .. 14, text (item rule)
    kInlayArDesc = 15,            // text
    kInlayArColumnCount = 16,
};
constexpr int32_t kInlayArGroupCount = 6;
constexpr int32_t kInlayArStatusCount = 5;
constexpr int32_t kInlayArFilterCount = 3;

// What the arrangement map keeps for a group code: the row and its three
// item filters (an empty or unreadable filter text is kept as all zeros).
struct SInlayArrangeEntry {
    int32_t row = -1;
    std::array<SItemRule, kInlayArFilterCount> filters{};
};

// The group code of six group ids: their decimal texts one after the other
// without a separator ("%d%d%d%d%d%d"), so ids 12, 3 and ids 1, 23 give the
// same code.
std::string SInlayGroupCode(const int32_t (&groups)[kInlayArGroupCount]);

// The arrangement map: group code to entry, a later row replacing an
// earlier one with the same code.
class SItemInlayArrange : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;
    bool Parse(ILogicCfg* previous) override;

    // The entry of a code; null when no row has it.
    const SInlayArrangeEntry* Find(const std::string& code) const;
    const SInlayArrangeEntry* Find(const int32_t (&groups)[kInlayArGroupCount]) const;
    const std::map<std::string, SInlayArrangeEntry>& GetArrangements() const { return m_byCode; }

protected:
    ~SItemInlayArrange() override = default;

private:
    std::map<std::string, SInlayArrangeEntry> m_byCode;
};

class SItemInlayArrangeCreator : public SItemTabCreatorOf<SItemInlayArrange> {
public:
    SItemInlayArrangeCreator();
};

// ---------------------------------------------------------------- inlay effect rules

// Columns of "inlayeffect.txt" (12).
enum : int32_t {
    kInlayEffectRuleId = 0,
    kInlayEffectStone0 = 1,       // .. 6, text (item rule)
    kInlayEffectStatusId0 = 7,    // .. 11
    kInlayEffectColumnCount = 12,
};
constexpr int32_t kInlayEffectStoneCount = 6;
constexpr int32_t kInlayEffectStatusCount = 5;

// The rule record of a row: the stone conditions that read as rules, packed
// from the front in column order; the status ids by level 1..5 at their
// column's position (0 where the cell is not above 0).
struct SInlayEffectRule {
    int32_t stoneCount = 0;
    std::array<SItemRule, kInlayEffectStoneCount> stones{};
    int32_t statusCount = 0;
    std::array<int32_t, kInlayEffectStatusCount> statusIds{};
};

// A row view with the row's rule record (null when the table has none).
struct SInlayEffectRuleView : SCfgRow {
    const SInlayEffectRule* rule = nullptr;
};

class SItemInlayEffectArrange : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;
    bool Parse(ILogicCfg* previous) override;

    // Rule `ruleId` (row id - 1) with its record; empty outside 1..rows.
    SInlayEffectRuleView GetRule(int64_t ruleId) const;

protected:
    ~SItemInlayEffectArrange() override = default;

private:
    std::unique_ptr<SInlayEffectRule[]> m_rules;
    int32_t m_ruleCount = 0;
};

class SItemInlayEffectArrangeCreator : public SItemTabCreatorOf<SItemInlayEffectArrange> {
public:
    SItemInlayEffectArrangeCreator();
};

// ---------------------------------------------------------------- inlay effect lists

// "inlayeffectcfg%d.txt": one column, the rule ids of the list in order.
enum : int32_t {
    kInlayEffectCfgId = 0,
    kInlayEffectCfgColumnCount = 1,
};

class SItemInlayEffectCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;

protected:
    ~SItemInlayEffectCfg() override = default;
};

class SItemInlayEffectCfgCreator : public SItemTabCreatorOf<SItemInlayEffectCfg> {
public:
    SItemInlayEffectCfgCreator();
};

// Registers "inlayeffectcfg%d" for n = 1..9 whose file is there (loose-file
// mode: the pack manager; otherwise the item bundle), each with creator
// n - 1; a missing number is skipped. False when a registration is refused.
bool SRegisterInlayEffectCfgs(ILogicCfgMgr* mgr);

// ---------------------------------------------------------------- enhance values

// Columns of "enhance_base.txt" and "enhance_main%d.txt" (7): the value
// type, then one value per quality (colour) 0..5 (a base or a delta).
enum : int32_t {
    kEnhanceValTypeId = 0,
    kEnhanceQuality0 = 1,         // .. 6
    kEnhanceColumnCount = 7,
};
constexpr int32_t kEnhanceQualityCount = 6;
constexpr int32_t kEnhanceValTypeCount = 27;     // value types 0..26

// Both enhance value tables keep the value-type index: the last row of each
// value type 0..26; -1 for a type without a row.
class SEnhanceValueTable : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;
    bool Parse(ILogicCfg* previous) override;

    // -1 for a type outside 0..26 or without a row.
    int32_t FindValueTypeRow(int32_t valueType) const;
    SCfgRow GetValueTypeRow(int32_t valueType) const;

protected:
    ~SEnhanceValueTable() override = default;

private:
    std::array<int32_t, kEnhanceValTypeCount> m_rowOfType = MakeEmptyIndex();
    static std::array<int32_t, kEnhanceValTypeCount> MakeEmptyIndex();
};

class SItemUpgradeCostBaseCfg : public SEnhanceValueTable {
public:
    using SEnhanceValueTable::SEnhanceValueTable;

protected:
    ~SItemUpgradeCostBaseCfg() override = default;
};

class SItemUpgradeCostBaseCfgCreator : public SItemTabCreatorOf<SItemUpgradeCostBaseCfg> {
public:
    SItemUpgradeCostBaseCfgCreator();
};

class SItemUpgradeMainCfg : public SEnhanceValueTable {
public:
    using SEnhanceValueTable::SEnhanceValueTable;

protected:
    ~SItemUpgradeMainCfg() override = default;
};

class SItemUpgradeMainCreator : public SItemTabCreatorOf<SItemUpgradeMainCfg> {
public:
    SItemUpgradeMainCreator();
};

// Registers "enhance_prof%d" for p = 0..4 with "./settings/item/enhance_main%d.txt",
// file or not; false at the first refused registration.
bool SRegisterEnhanceProfCfgs(ILogicCfgMgr* mgr);

// ---------------------------------------------------------------- enhance weights and rules

enum : int32_t {
    kEnhanceWeightLv = 0,
    kEnhanceWeightValue = 1,
    kEnhanceWeightColumnCount = 2,
};

class SItemUpgradeLvWeightCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;

protected:
    ~SItemUpgradeLvWeightCfg() override = default;
};

class SItemUpgradeLvWeightCfgCreator : public SItemTabCreatorOf<SItemUpgradeLvWeightCfg> {
public:
    SItemUpgradeLvWeightCfgCreator();
};

// Columns of "enhance_rule.txt" (10); stone grade g is row g - 1.
enum : int32_t {
    kEnhanceRuleId = 0,
    kEnhanceEquipNeedLv = 1,
    kEnhanceMinStoneNum = 2,
    kEnhanceMinUpgrade = 3,
    kEnhanceMaxUpgrade = 4,
    kEnhanceUpgradeInheritLoss = 5,
    kEnhanceIsActive = 6,
    kEnhanceSvrMinUpgrade = 7,
    kEnhanceSvrMaxUpgrade = 8,
    kEnhanceGoodsId = 9,
    kEnhanceRuleColumnCount = 10,
};

// The current top grade: the grade before the first grade that is not
// active; 0 when every grade is active (an empty cell counts as active) or
// there are no rows.
class SItemUpgradeRuleCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;
    bool Parse(ILogicCfg* previous) override;

    int32_t GetCurMaxUpgradeLv() const { return m_curMaxGrade; }
    // Cells of grade g (row g - 1): -1 outside 1..rows (IsActive: 0).
    int32_t GetMinStoneNum(int64_t grade) const;
    int32_t GetSvrMaxUpgrade(int64_t grade) const;
    int32_t IsActive(int64_t grade) const;
    // Any column of grade g; `outside` for a grade outside 1..rows.
    int32_t GradeCell(int32_t column, int64_t grade, int32_t outside) const;

protected:
    ~SItemUpgradeRuleCfg() override = default;

private:
    int32_t m_curMaxGrade = 0;
};

class SItemUpgradeRuleCfgCreator : public SItemTabCreatorOf<SItemUpgradeRuleCfg> {
public:
    SItemUpgradeRuleCfgCreator();
};

// ---------------------------------------------------------------- equipment attribute texts

enum : int32_t {
    kEquipAttrId = 0,
    kEquipAttrUiDesc = 1,         // text
    kEquipAttrUiIcon = 2,         // text
    kEquipAttrUiGroupDesc = 3,    // text
    kEquipAttrUiGroupIcon = 4,    // text
    kEquipAttrColumnCount = 5,
};

// The attribute index: attribute id (above 0) to its last row.
class SEquipAttrDescCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;
    bool Parse(ILogicCfg* previous) override;

    // The group text when `group` is not 0, else the single one; "" for an
    // attribute without a row.
    const char* GetAttrDescByBatchID(int32_t attrId, int32_t group) const;
    const char* GetArrtIconByBatchID(int32_t attrId, int32_t group) const;
    // The row of an attribute; -1 when none.
    int32_t FindAttrRow(int32_t attrId) const;

protected:
    ~SEquipAttrDescCfg() override = default;

private:
    const char* AttrText(int32_t attrId, int32_t column) const;

    std::map<int32_t, int32_t> m_byAttr;
};

class SEquipAttrDescCfgCreator : public SItemTabCreatorOf<SEquipAttrDescCfg> {
public:
    SEquipAttrDescCfgCreator();
};

// ---------------------------------------------------------------- armour sets

// Columns of "armorset.txt" (36). Part columns count from 0, the count and
// text columns of the worn-part effects from 1: "armorset_efid_count%d" of
// n is column 13 + n, "armorset_efid_desc%d" of n column 24 + n.
enum : int32_t {
    kArmorsetId = 0,
    kArmorsetNameCol = 1,         // text
    kArmorsetDesc = 2,            // text
    kArmorsetPart0CateId = 3,     // .. 13
    kArmorsetEfidCount1 = 14,     // .. 24
    kArmorsetEfidDesc1 = 25,      // .. 35, text
    kArmorsetColumnCount = 36,
};
constexpr int32_t kArmorsetPartCount = 11;

// The part record of a row: the parts whose category id is above 0, and
// the category ids at their part's position (0 where not above 0).
struct SArmorsetParts {
    int32_t partCount = 0;
    std::array<int32_t, kArmorsetPartCount> cateIds{};
};

// A row view with the row's part record, and what the scripts read of an
// armour set through it (empty answers for an empty view).
struct SArmorsetView : SCfgRow {
    const SArmorsetParts* parts = nullptr;

    int32_t IsValid() const { return row != nullptr ? 1 : 0; }
    const char* GetArmorName() const { return GetStr(kArmorsetNameCol, *this); }
    const char* GetDesc() const;
    // The parts of the set; 0 without a part record.
    int32_t GetTotalPartsNum() const { return parts != nullptr ? parts->partCount : 0; }
    // The effect text for worn + 1 parts worn; "" for worn outside 0..10.
    const char* GetAttrDesc(int32_t worn) const;
    // The status for `worn` parts worn (1..11) when at least 1; else 0.
    uint32_t GetCountStatusId(int32_t worn) const;
};

class SArmorsetCfgs : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;
    bool Parse(ILogicCfg* previous) override;

    // Fills `out` with set `setId` (row id - 1) and its part record; false,
    // the view left as it was, when the id is outside 1..rows or the table
    // has no part records.
    bool GetArmorset(int64_t setId, SArmorsetView* out) const;

protected:
    ~SArmorsetCfgs() override = default;

private:
    std::unique_ptr<SArmorsetParts[]> m_parts;
    int32_t m_partsCount = 0;
};

class SArmorsetCfgCreator : public SItemTabCreatorOf<SArmorsetCfgs> {
public:
    SArmorsetCfgCreator();
};

// ---------------------------------------------------------------- armour categories

enum : int32_t {
    kArmorCateId = 0,
    kArmorCateName = 1,           // text
    kArmorCateDesc = 2,           // text
    kArmorsetMappingId = 3,
    kArmorMappingColumnCount = 4,
};

class SArmorMappingCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;

    // Category `cateId` (row id - 1); empty outside the rows.
    SCfgRow GetRow(int64_t cateId) const;

protected:
    ~SArmorMappingCfg() override = default;
};

class SArmorMappingCfgCreator : public SItemTabCreatorOf<SArmorMappingCfg> {
public:
    SArmorMappingCfgCreator();
};

// ---------------------------------------------------------------- price-fix goods

enum : int32_t {
    kPriceFixGoodsId = 0,
    kPriceFixItemName = 1,        // text
    kPriceFixItemDesc = 2,        // text
    kPriceFixItemTemplate = 3,    // text (kind record)
    kPriceFixIbPrice = 4,
    kPriceFixCanUseBindIb = 5,
    kPriceFixColumnCount = 6,
};

class SPriceFixCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;

    // Goods `goodsId` (row id - 1); empty outside the rows.
    SCfgRow GetRow(int64_t goodsId) const;

protected:
    ~SPriceFixCfg() override = default;
};

class SPriceFixCfgCreator : public SItemTabCreatorOf<SPriceFixCfg> {
public:
    SPriceFixCfgCreator();
};

// ---------------------------------------------------------------- gold smelting

// The n-th smelting is row n - 1.
enum : int32_t {
    kSmeltGoldTimes = 0,
    kSmeltGoldCostIb = 1,
    kSmeltGoldGainGold = 2,
    kSmeltGoldGainBindMoney = 3,
    kSmeltGoldColumnCount = 4,
};

class SSmeltGoldCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;

protected:
    ~SSmeltGoldCfg() override = default;
};

class SSmeltGoldCfgCreator : public SItemTabCreatorOf<SSmeltGoldCfg> {
public:
    SSmeltGoldCfgCreator();
};

// ---------------------------------------------------------------- ground-object templates

// Columns of "obj.txt" (9): what a ground object of template t (row t - 1)
// is called, how long it lies, what it looks and sounds like.
enum : int32_t {
    kObjAttrId = 0,
    kObjAttrName = 1,             // text
    kObjAttrLifetime = 2,         // seconds
    kObjAttrRepresent = 3,        // text
    kObjAttrShowEf = 4,           // text
    kObjAttrDestroyEf = 5,        // text
    kObjAttrSelectEf = 6,         // text
    kObjAttrPickSound = 7,        // text
    kObjAttrDropSound = 8,        // text
    kObjAttrColumnCount = 9,
};

class SObjTemplateCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;

protected:
    ~SObjTemplateCfg() override = default;
};

class SObjTemplateCreator : public SItemTabCreatorOf<SObjTemplateCfg> {
public:
    SObjTemplateCreator();
};

// ---------------------------------------------------------------- declarations

extern SSuitUpgradeCfgCreator gSuitUpgradeCfgCreator;
extern SItemCostRewardCfgCreator gItemCostRewardCfgCreator;
extern SItemInlayArrangeCreator gItemInlayArrangeCreator;
extern SItemInlayEffectArrangeCreator gItemInlayEffectArrangeCreator;
extern SItemInlayEffectCfgCreator gItemInlayEffectCfgCreators[kInlayEffectListCount];
extern SItemUpgradeCostBaseCfgCreator gItemUpgradeCostBaseCfgCreator;
extern SItemUpgradeMainCreator gItemUpgradeMainCreators[kEnhanceProfCount];
extern SItemUpgradeLvWeightCfgCreator gItemUpgradeLvWeightCfgCreator;
extern SItemUpgradeRuleCfgCreator gItemUpgradeRuleCfgCreator;
extern SEquipAttrDescCfgCreator gEquipAttrDescCfgCreator;
extern SArmorsetCfgCreator gArmorsetCfgCreator;
extern SArmorMappingCfgCreator gArmorMappingCfgCreator;
extern SPriceFixCfgCreator gPriceFixCfgCreator;
extern SSmeltGoldCfgCreator gSmeltGoldCfgCreator;
extern SObjTemplateCreator gObjTemplateCreator;

// ---------------------------------------------------------------- lookups

// The loaded tables through the client's reader block (null when absent).
ILogicCfg* SGetSuitUpgradeCfgTable();
ILogicCfg* SGetItemCostRewardTable();
ILogicCfg* SGetInlayEffectTable();
ILogicCfg* SGetEnhanceBaseTable();
ILogicCfg* SGetEnhanceWeightTable();
ILogicCfg* SGetEnhanceRuleTable();
ILogicCfg* SGetEquipAttrDescTable();
ILogicCfg* SGetArmorsetTable();
ILogicCfg* SGetArmorMappingTable();
ILogicCfg* SGetPriceFixTable();
ILogicCfg* SGetSmeltGoldTable();
// List n (1..9) of "inlayeffectcfg%d"; null outside or when not registered.
ILogicCfg* SGetInlayEffectListTable(int64_t n);

// The same as their classes (null when absent or of another class).
SSuitUpgradeCfg* SGetSuitUpgradeCfg();
SItemInlayEffectArrange* SGetItemInlayEffectArrange();
SItemUpgradeCostBaseCfg* SGetEnhanceBaseCfg();
SItemUpgradeRuleCfg* SGetEnhanceRuleCfg();
SEquipAttrDescCfg* SGetEquipAttrDescCfg();
SArmorsetCfgs* SGetArmorsetCfgs();
SArmorMappingCfg* SGetArmorMappingCfg();
SPriceFixCfg* SGetPriceFixCfg();

// The row the suit upgrade table keeps for a part; empty when none.
SCfgRow SGetSuitUpgradeRowOfPart(int32_t partId);
// The enhance base row of a value type; empty for a type outside 0..26,
// without a row, or without the table.
SCfgRow SGetEnhanceBaseRow(int32_t valueType);
// Rule `ruleId` of "InlayEffect" with its record; empty when none.
SInlayEffectRuleView SGetInlayEffectRule(int64_t ruleId);
// Armour set `setId` with its part record; false when none.
bool SGetArmorsetView(int64_t setId, SArmorsetView* out);
// Attribute icon of "EquipAttrDescCfg" (the batch icons of items); "" when
// none.
const char* SGetEquipAttrIcon(int32_t attrId, int32_t group);
// Row id - 1 of the tables addressed by id; empty when none.
SCfgRow SGetArmorMappingRow(int64_t cateId);
SCfgRow SGetPriceFixRow(int64_t goodsId);
SCfgRow SGetSmeltGoldRow(int64_t n);
// The current top enhance grade; 0 without the table.
int32_t SGetCurMaxUpgradeLv();
