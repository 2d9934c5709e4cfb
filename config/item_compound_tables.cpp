/*
 * Declares the compound tables' columns, turns each row of the rule table into a record of parsed
 * item filters with an index of rule ids by rule type, registers the shop and random-table
 * families, and builds per-shop entry lists. The order of the Add calls in each creator fixes the
 * column indices, which must match the column enums used with SCfgGetInt and SCfgGetStr.
 * SItemCompoundRule::Parse runs the base table parse before deriving records, and GetRule and
 * GetRulePriority read both. FetchShops needs the current rule table to order each shop's entries,
 * and the shop cell getters go through ShopCell's bounds checks.
 */
#include "config/item_compound_tables.h"

#include <algorithm>
#include <cstdio>

#include "config/item_read.h"
#include "config/item_shop_tables.h"
#include "config/res_bundle.h"

// Name and path patterns of the shop family, numbered up to kCompoundShopCount and found through
// the item bundle.
const SCfgFamilyDesc kCompoundShopFamily = {"compound%d", "./settings/item/compound/%d.txt", 1,
                                            kCompoundShopCount, 1, ECfgFamilyRule::kBundled, kBundleItem,
                                            true};
// The random-table family, numbered up to kCompoundRandomCount; it differs from the shop family
// only in its patterns, count and last field.
const SCfgFamilyDesc kCompoundRandomFamily = {"compoundrandom%d", "./settings/item/compound/random%d.txt", 1,
                                              kCompoundRandomCount, 1, ECfgFamilyRule::kBundled, kBundleItem,
                                              false};

SItemCompoundRuleCreator gItemCompoundRuleCreator;
SCompoundShopInfoCreator gCompoundShopInfoCreator;
// One creator for each shop number and each random-table number. These are built with an empty
// path, while the family descriptors carry the path patterns.
SCompoundShopCfgCreator gCompoundShopCfgCreators[kCompoundShopCount];
SCompoundItemRandomCreator gCompoundItemRandomCreators[kCompoundRandomCount];
SItemCompoundFlagCfgCreator gItemCompoundFlagCfgCreator;

// ---------------------------------------------------------------- rules

SCompoundRuleRecord::SCompoundRuleRecord() : source(SItemRule::Zero())
{
    // Every material slot starts all 0, which GetMaterialFilter treats as no filter.
    for (SItemRule& m : materials)
        m = SItemRule::Zero();
}

SItemCompoundRuleCreator::SItemCompoundRuleCreator() : SItemTabCreatorOf<SItemCompoundRule>(kItemCompoundRulePath)
{
    // Columns 0 to 4; each later call appends in enum order, with the numbered groups covering
    // materials 6 to 12, config values 13 to 19 and condition types 20 to 26.
    SAddIntColumns(*this, {"item_compound_rule_id", "item_compound_rule_type", "item_compound_rule_sub_type",
                           "item_compound_rule_priority", "item_compound_rule_operation_buff"});
    AddStrColumn("item_compound_rule_src_item");
    SAddStrColumns(*this, "item_compound_rule_material_item_%d", 0, kCompoundMaterialSlots - 1);
    SAddIntColumns(*this, "item_compound_rule_config_value_%d", 0, kCompoundMaterialSlots - 1);
    SAddIntColumns(*this, "item_compound_rule_condition_type_%d", 0, kCompoundMaterialSlots - 1);
    SAddIntColumns(*this, {"item_compound_rule_is_perfect_match", "item_compound_rule_bind"});
    AddStrColumn("item_compound_rule_result_item");
    SAddIntColumns(*this, {"item_compound_rule_result_item_count", "item_compound_rule_result_item_upper_value",
                           "item_compound_rule_result_item_lower_value", "item_compound_rule_result_random_table"});
    SAddStrColumns(*this, {"item_compound_rule_desc", "item_compound_rule_tips_desc"});
    AddIntColumn("item_compound_rule_is_important");
    SAddStrColumns(*this, {"item_compound_rule_tips_brief_desc", "item_compound_rule_tips_detail_desc",
                           "item_compound_rule_tips_other_desc"});
    SAddIntColumns(*this, {"item_compound_bindlifeskill_id", "item_compound_bindlifeskill_lv",
                           "item_compound_bindlifefecency"});
}

bool SItemCompoundRule::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // Derived data is rebuilt from scratch only after the base parse has succeeded.
    m_records.clear();
    m_byType.clear();
    const int32_t rows = GetRowCount();
    if (rows == 0)
        return true;
    // One record per row, so a rule id r finds its record at r - 1.
    m_records.assign(static_cast<size_t>(rows), SCompoundRuleRecord{});
    for (int32_t r = 0; r < rows; ++r) {
        SCompoundRuleRecord& rec = m_records[static_cast<size_t>(r)];
        const char* source = SCfgGetStr(kCompoundRuleSrcItem, this, r);
        // An empty source keeps the all-0 filter, while an unreadable one fails the whole parse.
        if (*source != '\0' && !SParseItemRule(source, &rec.source))
            return RefuseCell(r, kCompoundRuleSrcItem, "not an item rule");
        for (int32_t k = 0; k < kCompoundMaterialSlots; ++k) {
            const char* text = SCfgGetStr(kCompoundRuleMaterialItem0 + k, this, r);
            if (*text == '\0')
                continue;
            const int32_t n = rec.materialCount;
            rec.conditionTypes[n] = SCfgGetInt(kCompoundRuleConditionType0 + k, this, r);
            rec.configValues[n] = SCfgGetInt(kCompoundRuleConfigValue0 + k, this, r);
            // The condition and config value of column k are stored at the packed slot n. For
            // example, with slot 0 empty, slot 1 valid, slot 2 unreadable and slot 3 valid, slot 1
            // goes to index 0, slot 2 is written to index 1 and zeroed, and slot 3 then overwrites
            // index 1, leaving a count of 2.
            if (SParseItemRule(text, &rec.materials[n])) {
                ++rec.materialCount;
            } else {
                // The next kept material takes this place.
                rec.materials[n] = SItemRule::Zero();
                rec.conditionTypes[n] = 0;
                rec.configValues[n] = 0;
            }
        }
        const char* result = SCfgGetStr(kCompoundRuleResultItem, this, r);
        if (*result != '\0')
            SParseKindRecordText(result, &rec.resultKind);
        // Stores the 1-based rule id, the same numbering GetRule takes.
        m_byType[SCfgGetInt(kCompoundRuleType, this, r)].push_back(r + 1);
    }
    return true;
}

SCompoundRuleView SItemCompoundRule::GetRule(int32_t ruleId) const
{
    SCompoundRuleView view;
    // Rule ids are 1-based row numbers.
    if (ruleId < 1 || ruleId > GetRowCount())
        return view;
    view.schema = GetSchema();
    view.row = RowAt(ruleId - 1);
    // The record is attached only when m_records has an entry for this id.
    if (static_cast<size_t>(ruleId) <= m_records.size())
        view.record = &m_records[static_cast<size_t>(ruleId - 1)];
    return view;
}

bool SItemCompoundRule::GetRulePriority(int32_t ruleId, int32_t* priority) const
{
    const SCompoundRuleView view = GetRule(ruleId);
    if (!view.IsValid())
        return false;
    *priority = SCfgRow::GetInt(kCompoundRulePriority, SCfgRow{view.schema, view.row});
    return true;
}

const std::vector<int32_t>& SItemCompoundRule::GetRulesOfType(int32_t type) const
{
    // A function-local static lets the method return a reference even when the type is absent.
    static const std::vector<int32_t> kNone;
    auto it = m_byType.find(type);
    return it == m_byType.end() ? kNone : it->second;
}

const SItemRule* SCompoundRuleView::GetMaterialFilter(int32_t k) const
{
    if (record == nullptr || k < 0 || k >= record->materialCount || k >= kCompoundMaterialSlots)
        return nullptr;
    const SItemRule& rule = record->materials[k];
    // An all-0 filter counts as no filter.
    return rule == SItemRule::Zero() ? nullptr : &rule;
}

// ---------------------------------------------------------------- plain tables

SCompoundShopInfoCreator::SCompoundShopInfoCreator() : SItemTabCreatorOf<>(kCompoundShopInfoPath)
{
    AddIntColumn("compound_shopid");
    AddStrColumn("compound_shopname");
    AddIntColumn("compound_shop_type");
    AddStrColumn("compound_shop_desc");
}
SCompoundShopCfgCreator::SCompoundShopCfgCreator() : SItemTabCreatorOf<>("")
{
    SAddIntColumns(*this, {"compound_shop_attr_rule_id", "compound_shop_attr_cost", "compound_shop_attr_fatigue"});
    AddStrColumn("compound_shop_attr_tag");
    AddIntColumn("compound_shop_attr_rule_cost_rule");
}
SCompoundItemRandomCreator::SCompoundItemRandomCreator() : SItemTabCreatorOf<>("")
{
    AddIntColumn("compound_random_id");
    AddStrColumn("compound_random_item");
    SAddIntColumns(*this, {"compound_random_item_count", "compound_random_item_area"});
    AddStrColumn("compound_random_item_desc");
}
SItemCompoundFlagCfgCreator::SItemCompoundFlagCfgCreator() : SItemTabCreatorOf<>(kCompoundFlagPath)
{
    AddIntColumn("item_compound_flag_attr_id");
    AddStrColumn("item_compound_flag_attr_name");
}
// ---------------------------------------------------------------- registration

bool SRegisterCompoundCfgs(ILogicCfgMgr* mgr)
{
    // The info table must register before the shop family; if it fails, the family is not tried.
    if (mgr == nullptr || !mgr->Register(kCompoundShopInfoName, &gCompoundShopInfoCreator, 1))
        return false;
    return SRegisterCfgFamily(mgr, kCompoundShopFamily, gCompoundShopCfgCreators);
}

bool SRegisterCompoundRandomCfgs(ILogicCfgMgr* mgr)
{
    return mgr != nullptr && SRegisterCfgFamily(mgr, kCompoundRandomFamily, gCompoundItemRandomCreators);
}


// ---------------------------------------------------------------- the reader block's part

void SSortCompoundShopEntries(std::vector<SCompoundShopEntry>& entries, const SItemCompoundRule* rules)
{
    // The key is computed once per entry: an entry without a rule sorts
    // after every entry with one, which keeps the order a strict weak
    // ordering whatever the table holds.
    struct Keyed {
        bool noRule;
        int32_t priority;
        SCompoundShopEntry entry;
    };
    // Each key is computed once, so every entry's priority lookup happens only one time.
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (const SCompoundShopEntry& e : entries) {
        int32_t priority = 0;
        const bool has = rules != nullptr && rules->GetRulePriority(e.ruleId, &priority);
        keyed.push_back({!has, has ? priority : 0, e});
    }
    // stable_sort keeps row order among equal keys. For example, row 0 with priority 5, row 1
    // without a rule, row 2 with priority 2 and row 3 with priority 5 sort as 2, 0, 3, 1.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.noRule != b.noRule)
            return !a.noRule;
        return a.priority < b.priority;
    });
    // Copies back into the caller's vector; keyed has the same length as entries.
    for (size_t i = 0; i < keyed.size(); ++i)
        entries[i] = keyed[i].entry;
}

void SCompoundCfgReaders::FetchShops(ILogicCfgMgr* mgr, SCfgReaderMap* nameMap, ILogicCfg* rules)
{
    info = mgr != nullptr ? mgr->GetReader(kCompoundShopInfoName) : nullptr;
    if (info != nullptr && nameMap != nullptr)
        (*nameMap)[kCompoundShopInfoName] = info;
    SFetchCfgFamily(mgr, kCompoundShopFamily, shops, nameMap);
    // If the table is not an SItemCompoundRule, ruleTable is null, every entry counts as ruleless
    // and row order is kept.
    const auto* ruleTable = dynamic_cast<const SItemCompoundRule*>(rules);
    for (int32_t i = 0; i < kCompoundShopCount; ++i) {
        // Every list is cleared, so a shop without a table ends up with an empty list.
        entries[i].clear();
        ILogicCfg* shop = shops[i] != nullptr ? shops[i]->GetCfg() : nullptr;
        if (shop == nullptr)
            continue;
        const int32_t rows = SCfgGetRowCount(shop);
        entries[i].reserve(static_cast<size_t>(rows));
        for (int32_t r = 0; r < rows; ++r)
            entries[i].push_back({r, SCfgGetInt(kCompoundShopAttrRuleId, shop, r)});
        SSortCompoundShopEntries(entries[i], ruleTable);
    }
}

void SCompoundCfgReaders::FetchRandoms(ILogicCfgMgr* mgr, SCfgReaderMap* nameMap)
{
    SFetchCfgFamily(mgr, kCompoundRandomFamily, randoms, nameMap);
}

ILogicCfg* SCompoundCfgReaders::Shop(int32_t shop) const
{
    // Widening to 64 bits before subtracting keeps shop = INT32_MIN from overflowing.
    return SCfgSlotTable(shops, kCompoundShopCount, int64_t{shop} - 1);
}

SCfgRow SCompoundCfgReaders::GetShopInfoRow(int32_t shop) const
{
    SCfgRow row;
    if (shop < 1 || shop > kCompoundShopCount || info == nullptr)
        return row;
    // Returns a fresh empty row on failure, discarding anything SCfgGetRow may have written.
    if (!SCfgGetRow(info->GetCfg(), shop - 1, &row))
        return SCfgRow{};
    return row;
}

int32_t SCompoundCfgReaders::GetShopEntryCount(int32_t shop) const
{
    if (shop < 1 || shop > kCompoundShopCount)
        return 0;
    // Counts the sorted entries, which is 0 for a shop whose table was missing at FetchShops.
    return static_cast<int32_t>(entries[shop - 1].size());
}

namespace {

// A cell of a shop's row, or `none` when the shop or row is not there.
template <class T, class Get>
T ShopCell(const SCompoundCfgReaders& readers, int32_t shop, int32_t row, T none, Get get)
{
    ILogicCfg* table = readers.Shop(shop);
    // Checks the row against the current table's row count, not against the entry list.
    if (table == nullptr || row < 0 || row >= SCfgGetRowCount(table))
        return none;
    return get(table, row);
}

} // namespace

int32_t SCompoundCfgReaders::GetShopRuleId(int32_t shop, int32_t row) const
{
    return ShopCell(*this, shop, row, 0, [](ILogicCfg* t, int32_t r) { return SCfgGetInt(kCompoundShopAttrRuleId, t, r); });
}

int32_t SCompoundCfgReaders::GetShopCost(int32_t shop, int32_t row) const
{
    return ShopCell(*this, shop, row, 0, [](ILogicCfg* t, int32_t r) { return SCfgGetInt(kCompoundShopAttrCost, t, r); });
}

int32_t SCompoundCfgReaders::GetShopFatigue(int32_t shop, int32_t row) const
{
    return ShopCell(*this, shop, row, 0,
                    [](ILogicCfg* t, int32_t r) { return SCfgGetInt(kCompoundShopAttrFatigue, t, r); });
}

int32_t SCompoundCfgReaders::GetShopCostRule(int32_t shop, int32_t row) const
{
    return ShopCell(*this, shop, row, 0,
                    [](ILogicCfg* t, int32_t r) { return SCfgGetInt(kCompoundShopAttrRuleCostRule, t, r); });
}

const char* SCompoundCfgReaders::GetShopTag(int32_t shop, int32_t row) const
{
    // The cast makes T deduce as const char* rather than an array type.
    return ShopCell(*this, shop, row, static_cast<const char*>(""),
                    [](ILogicCfg* t, int32_t r) { return SCfgGetStr(kCompoundShopAttrTag, t, r); });
}
