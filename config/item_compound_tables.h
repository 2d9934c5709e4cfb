#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "config/cfg_family.h"
#include "config/item_read.h"
#include "config/item_rule.h"
#include "config/item_templates.h"
#include "config/tab_config.h"

// The compound tables: the compound rules "ItemCompund" (what goes in, what
// comes out), the shop list "compoundinfo", the goods of up to 100 shops
// "compound%d", up to four random result tables "compoundrandom%d" and the
// compound flag texts. All load in the first pass.
//
// The rules table derives one rule record per row at every parse (the
// filters read once, so the compound window matches items without reading
// texts) and an index of the rule ids by rule type. The client's reader
// block orders each shop's rows by the priority of their rules once at
// start-up (SCompoundCfgReaders); the compound window walks them in that
// order.

constexpr const char* kItemCompoundRuleName = "ItemCompund";
constexpr const char* kItemCompoundRulePath = "./settings/item/compound.txt";
constexpr const char* kCompoundShopInfoName = "compoundinfo";
constexpr const char* kCompoundShopInfoPath = "./settings/item/compound/info.txt";
constexpr const char* kCompoundFlagName = "CompoundFlag";
constexpr const char* kCompoundFlagPath = "./settings/item/compoundflag.txt";

constexpr int32_t kCompoundShopCount = 100;    // "compound%d", 1 to 100
constexpr int32_t kCompoundRandomCount = 4;    // "compoundrandom%d", 1 to 4

// The shops stop at the first number without a file; the random tables
// skip a missing number. Both are found in the item bundle (slot 9) unless
// the pack list asks for loose files.
extern const SCfgFamilyDesc kCompoundShopFamily;
extern const SCfgFamilyDesc kCompoundRandomFamily;

// ---------------------------------------------------------------- compound.txt

constexpr int32_t kCompoundMaterialSlots = 7;

enum : int32_t {
    kCompoundRuleId = 0,
    kCompoundRuleType = 1,
    kCompoundRuleSubType = 2,
    kCompoundRulePriority = 3,
    kCompoundRuleOperationBuff = 4,
    kCompoundRuleSrcItem = 5,            // text, item filter
    kCompoundRuleMaterialItem0 = 6,      // text, item filter, .. 12
    kCompoundRuleConfigValue0 = 13,      // .. 19
    kCompoundRuleConditionType0 = 20,    // .. 26
    kCompoundRuleIsPerfectMatch = 27,
    kCompoundRuleBind = 28,
    kCompoundRuleResultItem = 29,        // text, kind record
    kCompoundRuleResultItemCount = 30,
    kCompoundRuleResultUpperValue = 31,
    kCompoundRuleResultLowerValue = 32,
    kCompoundRuleResultRandomTable = 33,
    kCompoundRuleDesc = 34,              // text
    kCompoundRuleTipsDesc = 35,          // text
    kCompoundRuleIsImportant = 36,
    kCompoundRuleTipsBriefDesc = 37,     // text
    kCompoundRuleTipsDetailDesc = 38,    // text
    kCompoundRuleTipsOtherDesc = 39,     // text
    kCompoundBindLifeSkillId = 40,
    kCompoundBindLifeSkillLv = 41,
    kCompoundBindLifeFecency = 42,
    kCompoundRuleColumnCount = 43,
};

// What a rule row says once its texts are read. A filter that a row does
// not give is all 0 (no item has general kind 0 with every other number 0
// as a filter would need, and the compound window skips such filters).
struct SCompoundRuleRecord {
    SCompoundRuleRecord();

    SItemRule source;                                  // all 0 for an empty source text
    int32_t materialCount = 0;
    // The material texts that read as filters, packed from the front in
    // column order, with the condition type and config value of each.
    SItemRule materials[kCompoundMaterialSlots];
    int32_t conditionTypes[kCompoundMaterialSlots] = {};
    int32_t configValues[kCompoundMaterialSlots] = {};
    SItemKind resultKind{};                            // numbers that do not read stay 0
};

// A rule row with its record.
struct SCompoundRuleView {
    const SCfgSchema* schema = nullptr;
    const uint8_t* row = nullptr;
    const SCompoundRuleRecord* record = nullptr;

    bool IsValid() const { return schema != nullptr && row != nullptr && record != nullptr; }
    // Material filter k when k is below the material count and the filter
    // is not all 0; null otherwise.
    const SItemRule* GetMaterialFilter(int32_t k) const;
};

// A non-empty source text that is no item filter fails the parse (and so
// the start-up). A material text that is no filter is dropped.
class SItemCompoundRule : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;
    bool Parse(ILogicCfg* previous) override;

    // The row of rule id (1 to row count) with its record; an empty view
    // for another id, and no record when the table derived none.
    SCompoundRuleView GetRule(int32_t ruleId) const;
    // The priority of a rule that GetRule finds (-1 for an absent cell);
    // false for an id that names no rule.
    bool GetRulePriority(int32_t ruleId, int32_t* priority) const;
    // The rule ids of a rule type in row order; empty when none.
    const std::vector<int32_t>& GetRulesOfType(int32_t type) const;
    const std::map<int32_t, std::vector<int32_t>>& GetRuleTypeIndex() const { return m_byType; }

protected:
    ~SItemCompoundRule() override = default;

private:
    std::vector<SCompoundRuleRecord> m_records;
    std::map<int32_t, std::vector<int32_t>> m_byType;
};
class SItemCompoundRuleCreator : public SItemTabCreatorOf<SItemCompoundRule> {
public:
    SItemCompoundRuleCreator();
};

// ---------------------------------------------------------------- compound/info.txt

enum : int32_t {
    kCompoundShopId = 0,
    kCompoundShopName = 1,       // text
    kCompoundShopType = 2,
    kCompoundShopDesc = 3,       // text
    kCompoundShopInfoColumnCount = 4,
};

using SCompoundShopInfoCfg = SItemTabTable;
class SCompoundShopInfoCreator : public SItemTabCreatorOf<> {
public:
    SCompoundShopInfoCreator();
};

// ---------------------------------------------------------------- compound/%d.txt

enum : int32_t {
    kCompoundShopAttrRuleId = 0,
    kCompoundShopAttrCost = 1,
    kCompoundShopAttrFatigue = 2,
    kCompoundShopAttrTag = 3,        // text
    kCompoundShopAttrRuleCostRule = 4,
    kCompoundShopColumnCount = 5,
};

using SCompoundShopCfg = SItemTabTable;
class SCompoundShopCfgCreator : public SItemTabCreatorOf<> {
public:
    SCompoundShopCfgCreator();
};

// ---------------------------------------------------------------- compound/random%d.txt

enum : int32_t {
    kCompoundRandomId = 0,
    kCompoundRandomItem = 1,         // text, kind record
    kCompoundRandomItemCount = 2,
    kCompoundRandomItemArea = 3,
    kCompoundRandomItemDesc = 4,     // text
    kCompoundRandomColumnCount = 5,
};

using SCompoundItemRandomCfg = SItemTabTable;
class SCompoundItemRandomCreator : public SItemTabCreatorOf<> {
public:
    SCompoundItemRandomCreator();
};

// ---------------------------------------------------------------- compoundflag.txt

enum : int32_t {
    kCompoundFlagAttrId = 0,
    kCompoundFlagAttrName = 1,       // text
    kCompoundFlagColumnCount = 2,
};

using SItemCompoundFlagCfg = SItemTabTable;
class SItemCompoundFlagCfgCreator : public SItemTabCreatorOf<> {
public:
    SItemCompoundFlagCfgCreator();
};

// ---------------------------------------------------------------- registration

// "compoundinfo", then "compound%d" from 1 while the file is there (up to
// 100). False at a refused registration.
bool SRegisterCompoundCfgs(ILogicCfgMgr* mgr);
// "compoundrandom%d" for each of 1 to 4 whose file is there. False at a
// refused registration.
bool SRegisterCompoundRandomCfgs(ILogicCfgMgr* mgr);

// ---------------------------------------------------------------- the reader block's part

// One row of a shop's table in the order the compound window walks.
struct SCompoundShopEntry {
    int32_t row = 0;        // 0-based row of the shop's table
    int32_t ruleId = -1;    // its "compound_shop_attr_rule_id", -1 when absent
};

// Orders a shop's entries by the priority of their rules, smallest first.
// Entries whose rule id names no rule of `rules` go last; entries of equal
// priority (and the entries without a rule) keep their row order.
void SSortCompoundShopEntries(std::vector<SCompoundShopEntry>& entries, const SItemCompoundRule* rules);

// The compound readers of the client's reader block: shop n and its entry
// list at index n - 1, random table n at index n - 1.
struct SCompoundCfgReaders {
    ILogicCfgReader* info = nullptr;
    ILogicCfgReader* shops[kCompoundShopCount] = {};
    std::vector<SCompoundShopEntry> entries[kCompoundShopCount];
    // The random tables are taken with the others; no step of the client
    // reads their cells.
    ILogicCfgReader* randoms[kCompoundRandomCount] = {};

    // Takes the "compoundinfo" and "compound%d" readers into their slots
    // and the name map, and builds the entry list of every shop that has a
    // table, ordered by the rules of `rules` (the current "ItemCompund").
    void FetchShops(ILogicCfgMgr* mgr, SCfgReaderMap* nameMap, ILogicCfg* rules);
    // Takes the "compoundrandom%d" readers into their slots and the name
    // map.
    void FetchRandoms(ILogicCfgMgr* mgr, SCfgReaderMap* nameMap);

    // The current table of shop 1 to 100; null otherwise.
    ILogicCfg* Shop(int32_t shop) const;
    // Row shop - 1 of "compoundinfo" for shop 1 to 100; empty otherwise.
    SCfgRow GetShopInfoRow(int32_t shop) const;
    // Size of the shop's entry list; 0 for a shop outside 1 to 100.
    int32_t GetShopEntryCount(int32_t shop) const;
    // Cells of a shop's row; 0 ("" for the tag) for a shop outside 1 to
    // 100, a shop without a table or a row outside its rows.
    int32_t GetShopRuleId(int32_t shop, int32_t row) const;
    int32_t GetShopCost(int32_t shop, int32_t row) const;
    int32_t GetShopFatigue(int32_t shop, int32_t row) const;
    int32_t GetShopCostRule(int32_t shop, int32_t row) const;
    const char* GetShopTag(int32_t shop, int32_t row) const;
};

// ---------------------------------------------------------------- declarations

extern SItemCompoundRuleCreator gItemCompoundRuleCreator;
extern SCompoundShopInfoCreator gCompoundShopInfoCreator;
extern SCompoundShopCfgCreator gCompoundShopCfgCreators[kCompoundShopCount];
extern SCompoundItemRandomCreator gCompoundItemRandomCreators[kCompoundRandomCount];
extern SItemCompoundFlagCfgCreator gItemCompoundFlagCfgCreator;
