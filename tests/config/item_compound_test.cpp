/*
 * Tests the compound tables. On load, the rules table turns each row into a record: the source
 * filter, the materials packed with their config values and condition types, and the result kind.
 * It also indexes rule ids by rule type, and GetRule takes ids from 1. SSortCompoundShopEntries
 * orders a shop's entries by their rule's priority and puts entries that name no rule last, in row
 * order. The family test registers the shop and random tables whose numbered files exist, loose or
 * in the item bundle, loads them, and fetches readers into slots indexed from 0 for table 1.
 */
#include "config/item_compound_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "config/res_bundle.h"
#include "tests/config/cfg_test_util.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

// The compound tables: the rule records and the rule-type index every load
// of the rules derives, the order of a shop's entries, and the shop and
// random families registered and fetched in both start-up modes.

namespace {

using cfgtest::ParseRows;
using cfgtest::Row;
using cfgtest::TablePtr;
using cfgtest::TabText;

// The rule of a filter text, as a table cell writes it.
SItemRule Rule(const char* text)
{
    SItemRule r;
    // Fails the test when the text is not a filter, so an expected value cannot silently be empty.
    EXPECT_TRUE(SParseItemRule(text, &r)) << text;
    return r;
}

const SItemCompoundRule* AsRules(const TablePtr& t) { return static_cast<const SItemCompoundRule*>(t.get()); }

TEST(CompoundTables, DeclaredColumns)
{
    // Each entry gives a creator, its column count, a column index, the column name and, where
    // present, its type. Members 0 and 99 of the shop family and 0 and 3 of the random family are
    // checked against the same columns.
    cfgtest::ExpectColumns({
        {&gItemCompoundRuleCreator, 43, 5, "item_compound_rule_src_item", kCfgColStr},
        {&gItemCompoundRuleCreator, 43, 12, "item_compound_rule_material_item_6", kCfgColStr},
        {&gItemCompoundRuleCreator, 43, 13, "item_compound_rule_config_value_0", kCfgColInt},
        {&gItemCompoundRuleCreator, 43, 26, "item_compound_rule_condition_type_6", kCfgColInt},
        {&gItemCompoundRuleCreator, 43, 29, "item_compound_rule_result_item", kCfgColStr},
        {&gItemCompoundRuleCreator, 43, 36, "item_compound_rule_is_important", kCfgColInt},
        {&gItemCompoundRuleCreator, 43, 42, "item_compound_bindlifefecency", kCfgColInt},
        {&gCompoundShopInfoCreator, 4, 3, "compound_shop_desc", kCfgColStr},
        {&gCompoundShopCfgCreators[0], 5, 3, "compound_shop_attr_tag", kCfgColStr},
        {&gCompoundShopCfgCreators[99], 5, 4, "compound_shop_attr_rule_cost_rule", kCfgColInt},
        {&gCompoundItemRandomCreators[3], 5, 1, "compound_random_item", kCfgColStr},
        {&gCompoundItemRandomCreators[0], 5, 4, "compound_random_item_desc", kCfgColStr},
        {&gItemCompoundFlagCfgCreator, 2, 1, "item_compound_flag_attr_name", kCfgColStr},
    });
}

TEST(CompoundRules, RecordsAndTypeIndex)
{
    // Rule 1 fills material slots 0 to 4 and slot 6, with configs 10 to 14 and 16 and conditions
    // 20 to 24. Slot 5 stays empty, and slot 6 has no condition cell.
    Row first{{kCompoundRuleType, "2"}, {kCompoundRuleResultItem, "1,3"}};
    const char* materials[] = {"1|2|3|4|5", "not a filter", "6|1", "0|0|0|0|0|0|0|0|0", ""};
    for (int32_t k = 0; k < 5; ++k) {
        first[kCompoundRuleMaterialItem0 + k] = materials[k];
        first[kCompoundRuleConfigValue0 + k] = std::to_string(10 + k);
        first[kCompoundRuleConditionType0 + k] = std::to_string(20 + k);
    }
    first[kCompoundRuleMaterialItem0 + 6] = "7|7";
    first[kCompoundRuleConfigValue0 + 6] = "16";
    // Rules number from 1 in row order, so the empty last row is rule 4.
    TablePtr t = ParseRows(gItemCompoundRuleCreator,
                           {first,
                            {{kCompoundRuleType, "1"}, {kCompoundRuleSrcItem, "0|1|5|1"}},
                            {{kCompoundRuleType, "2"}, {kCompoundRuleResultItem, "x,1,1,1"}},
                            {}});
    ASSERT_TRUE(t);
    const SItemCompoundRule* rules = AsRules(t);

    const SCompoundRuleView r1 = rules->GetRule(1);
    ASSERT_TRUE(r1.IsValid());
    // Materials 0, 2, 3 and 6 read (the one that does not is dropped and
    // the empty one skipped), packed with their numbers.
    EXPECT_EQ(r1.record->materialCount, 4);
    // Trace: '1|2|3|4|5' is kept as material 0 and 'not a filter' is dropped. '6|1' becomes
    // material 1, the nine zeros become material 2 (Zero), the empty slot 4 is skipped and '7|7'
    // becomes material 3. Configs follow the kept slots (10, 12, 13, 16), and so do conditions
    // (20, 22, 23), with -1 for slot 6 because its cell was absent.
    const SItemRule kept[] = {Rule("1|2|3|4|5"), Rule("6|1"), SItemRule::Zero(), Rule("7|7")};
    const int32_t configs[] = {10, 12, 13, 16, 0, 0, 0};
    const int32_t conditions[] = {20, 22, 23, -1, 0, 0, 0};
    for (int32_t k = 0; k < kCompoundMaterialSlots; ++k) {
        SCOPED_TRACE(k);
        if (k < 4)
            EXPECT_EQ(r1.record->materials[k], kept[k]);
        else
            EXPECT_EQ(r1.record->materials[k], SItemRule::Zero());
        EXPECT_EQ(r1.record->configValues[k], configs[k]);
        EXPECT_EQ(r1.record->conditionTypes[k], conditions[k]);
    }
    // A kept filter of nine zeros is no filter to the window.
    ASSERT_NE(r1.GetMaterialFilter(1), nullptr);
    EXPECT_EQ(*r1.GetMaterialFilter(1), Rule("6|1"));
    // A null result comes back for the zero filter at 2, for 4 (which is past materialCount) and
    // for -1.
    EXPECT_EQ(r1.GetMaterialFilter(2), nullptr);
    EXPECT_NE(r1.GetMaterialFilter(3), nullptr);
    EXPECT_EQ(r1.GetMaterialFilter(4), nullptr);
    EXPECT_EQ(r1.GetMaterialFilter(-1), nullptr);
    // No source text: all 0; the result kind as far as it reads.
    EXPECT_EQ(r1.record->source, SItemRule::Zero());
    EXPECT_EQ(r1.record->resultKind, (SItemKind{1, 3, 0, 0}));

    EXPECT_EQ(rules->GetRule(2).record->source, Rule("0|1|5|1"));
    EXPECT_EQ(rules->GetRule(2).record->materialCount, 0);
    EXPECT_EQ(rules->GetRule(2).record->resultKind, SItemKind{});
    // Rule 3's 'x,1,1,1' stops at its first field, so the kind stays all 0.
    EXPECT_EQ(rules->GetRule(3).record->resultKind, SItemKind{});

    // Ids 0 and 5 lie just outside rules 1 to 4. The int32 extremes must also give an invalid view
    // with no material filter.
    for (int32_t id : {0, 5, -1, INT32_MIN, INT32_MAX}) {
        const SCompoundRuleView v = rules->GetRule(id);
        EXPECT_FALSE(v.IsValid()) << id;
        EXPECT_EQ(v.GetMaterialFilter(0), nullptr) << id;
    }

    // Rule ids by type in row order; a row without a type under -1.
    EXPECT_EQ(rules->GetRuleTypeIndex(), (std::map<int32_t, std::vector<int32_t>>{{-1, {4}}, {1, {2}}, {2, {1, 3}}}));
    EXPECT_EQ(rules->GetRulesOfType(2), (std::vector<int32_t>{1, 3}));
    EXPECT_TRUE(rules->GetRulesOfType(7).empty());
}

TEST(CompoundRules, SourceTextMustBeAFilter)
{
    // Each source goes on row 1. Empty text, a single number and a full filter all load.
    // Unreadable text, nine -1 fields and a text starting with '|' fail the table.
    const struct {
        const char* source;
        bool loads;
    } cases[] = {
        {"", true},
        {"6", true},
        {"0|1|5|1|1|-1|-1|-1|-1", true},
        {"not a filter", false},
        {"-1|-1|-1|-1|-1|-1|-1|-1|-1", false},
        {"|6|1", false},
    };
    for (const auto& c : cases) {
        // The bad text on the second row fails the whole table.
        TablePtr t = ParseRows(gItemCompoundRuleCreator, {{}, {{kCompoundRuleSrcItem, c.source}}});
        EXPECT_EQ(t != nullptr, c.loads) << c.source;
    }
}

TEST(CompoundRules, NoRowsNoRecords)
{
    // A table without rows still loads, with no rules and an empty type index.
    TablePtr t = ParseRows(gItemCompoundRuleCreator, {});
    ASSERT_TRUE(t);
    EXPECT_FALSE(AsRules(t)->GetRule(1).IsValid());
    EXPECT_TRUE(AsRules(t)->GetRuleTypeIndex().empty());
}

// ---------------------------------------------------------------- shop order

// Rules 1 to 6 with priorities 5, 1, none (-1), 5, 3, 1.
TablePtr PriorityRules()
{
    std::vector<Row> rows;
    // An empty priority cell reads as -1, which ranks rule 3 ahead of the rest.
    for (const char* p : {"5", "1", "", "5", "3", "1"})
        rows.push_back({{kCompoundRulePriority, p}});
    return ParseRows(gItemCompoundRuleCreator, rows);
}

std::vector<SCompoundShopEntry> Entries(const std::vector<int32_t>& ruleIds)
{
    std::vector<SCompoundShopEntry> entries;
    // Entry i sits on row i and names ruleIds[i].
    for (size_t i = 0; i < ruleIds.size(); ++i)
        entries.push_back({static_cast<int32_t>(i), ruleIds[i]});
    return entries;
}

std::vector<int32_t> Rows(const std::vector<SCompoundShopEntry>& entries)
{
    std::vector<int32_t> rows;
    for (const SCompoundShopEntry& e : entries)
        rows.push_back(e.row);
    return rows;
}

TEST(CompoundShopOrder, ByRulePriorityEntriesWithoutRuleLast)
{
    TablePtr rules = PriorityRules();
    ASSERT_TRUE(rules);
    // Rows:          0  1  2   3  4   5  6  7
    auto entries = Entries({1, 0, 2, 99, 3, -1, 5, 6});
    SSortCompoundShopEntries(entries, AsRules(rules));
    // Rule 3's absent priority (-1) first, then 1 (rows 2, 7), 3, 5; rule
    // ids 0, 99 and -1 name no rule and follow in row order.
    EXPECT_EQ(Rows(entries), (std::vector<int32_t>{4, 2, 7, 6, 0, 1, 3, 5}));

    // Without a rules table nothing has a rule: row order.
    entries = Entries({1, 0, 2, 99});
    SSortCompoundShopEntries(entries, nullptr);
    EXPECT_EQ(Rows(entries), (std::vector<int32_t>{0, 1, 2, 3}));
}

// A shop long enough for the sort's partitioning, with entries lacking a
// rule spread through it: the order is still total (the sort never reads
// outside the list, which the address checker of the test build sees).
TEST(CompoundShopOrder, LongShopWithGaps)
{
    TablePtr rules = PriorityRules();
    ASSERT_TRUE(rules);
    // Twelve ids that include 0, 99 and -1, which name no rule. Stepping by 7 mod 12 over 500 rows
    // spreads them through the list.
    const int32_t pattern[] = {1, 0, 2, 99, 3, -1, 4, 5, 6, 0, 0, 2};
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 500; ++i)
        ids.push_back(pattern[(i * 7) % 12]);
    auto entries = Entries(ids);
    SSortCompoundShopEntries(entries, AsRules(rules));

    // Index 0 is unused, so a rule id indexes the array directly. The values match PriorityRules.
    const int32_t priorityOf[] = {0, 5, 1, -1, 5, 3, 1};  // by rule id 1..6
    auto hasRule = [](int32_t id) { return id >= 1 && id <= 6; };
    ASSERT_EQ(entries.size(), ids.size());
    std::vector<int32_t> rows = Rows(entries);
    // The sorted rows must be exactly 0 to 499, so nothing is lost or duplicated.
    std::sort(rows.begin(), rows.end());
    for (int32_t i = 0; i < 500; ++i)
        ASSERT_EQ(rows[static_cast<size_t>(i)], i);
    // For each adjacent pair: after an entry without a rule only such entries follow, in rising
    // row order. Between entries with rules the priority never falls, and equal priorities keep
    // row order.
    for (size_t i = 1; i < entries.size(); ++i) {
        const SCompoundShopEntry& a = entries[i - 1];
        const SCompoundShopEntry& b = entries[i];
        // Each entry still carries the rule id of its own row.
        ASSERT_EQ(a.ruleId, ids[static_cast<size_t>(a.row)]);
        if (!hasRule(a.ruleId)) {
            ASSERT_FALSE(hasRule(b.ruleId)) << i;
            ASSERT_LT(a.row, b.row) << i;
        } else if (hasRule(b.ruleId)) {
            ASSERT_LE(priorityOf[a.ruleId], priorityOf[b.ruleId]) << i;
            if (priorityOf[a.ruleId] == priorityOf[b.ruleId]) {
                ASSERT_LT(a.row, b.row) << i;
            }
        }
    }
}

// ---------------------------------------------------------------- families

using Files = std::vector<std::pair<std::string, std::string>>;

std::string ShopText(std::initializer_list<const char*> ruleIds)
{
    std::vector<Row> rows;
    // Cost is increased before it is written, so the rows cost 110, 120, 130 and so on. Fatigue 3
    // and tag 'tag' hold on every row.
    int32_t cost = 100;
    for (const char* id : ruleIds)
        rows.push_back({{kCompoundShopAttrRuleId, id}, {kCompoundShopAttrCost, std::to_string(cost += 10)},
                        {kCompoundShopAttrFatigue, "3"}, {kCompoundShopAttrTag, "tag"}});
    return TabText(gCompoundShopCfgCreators[0], rows);
}

// Shops 1, 2 and 4 and random tables 1 and 3 exist; shop 3 does not.
Files FamilyFiles()
{
    // Rules 1 and 2 get priorities 4 and 2. One random text serves both random1 and random3.
    const std::string random = TabText(gCompoundItemRandomCreators[0], {{{kCompoundRandomItem, "1,3,0,0"}}});
    return {
        {kItemCompoundRulePath, TabText(gItemCompoundRuleCreator, {{{kCompoundRulePriority, "4"}},
                                                                   {{kCompoundRulePriority, "2"}}})},
        {kCompoundShopInfoPath, TabText(gCompoundShopInfoCreator, {{{kCompoundShopName, "Herbalist"}}})},
        {"./settings/item/compound/1.txt", ShopText({"1", "2", "7"})},
        {"./settings/item/compound/2.txt", ShopText({"2"})},
        {"./settings/item/compound/4.txt", ShopText({"1"})},
        {"./settings/item/compound/random1.txt", random},
        {"./settings/item/compound/random3.txt", random},
    };
}

class CompoundFamilies : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Modes, CompoundFamilies, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Loose" : "Bundle"; });

TEST_P(CompoundFamilies, RegisteredAndFetched)
{
    const bool loose = GetParam();
    zktest::GameFolder game(loose);
    // The sample's own compound files go; the test's take their place in
    // the mode's source.
    std::filesystem::remove_all(game / "settings/item/compound");
    std::filesystem::create_directories(game / "settings/item/compound");
    const Files files = FamilyFiles();
    // In loose mode the files are written under their paths. Otherwise they load as the item
    // bundle only.
    if (loose) {
        for (const auto& [path, text] : files)
            zktest::WriteFile(path, text);
    } else {
        ASSERT_TRUE(cfgtest::LoadBundle(kBundleItem, files));
    }

    cfgtest::ScopedCfgMgr mgr;
    // The rules table is registered first, because FetchShops later sorts each shop by its current
    // version.
    ASSERT_TRUE(mgr->Register(kItemCompoundRuleName, &gItemCompoundRuleCreator, 1));
    ASSERT_TRUE(SRegisterCompoundCfgs(mgr.get()));
    ASSERT_TRUE(SRegisterCompoundRandomCfgs(mgr.get()));
    const struct {
        const char* name;
        bool registered;
    } names[] = {
        {"compoundinfo", true},     {"compound1", true},        {"compound2", true},
        {"compound3", false},       {"compound4", false},       {"compoundrandom1", true},
        {"compoundrandom2", false}, {"compoundrandom3", true},  {"compoundrandom4", false},
    };
    for (const auto& n : names) {
        // GetReader hands back a reader that the caller releases. Shop 4 has a file yet is
        // expected unregistered, while random 3 is registered past the missing random 2.
        ILogicCfgReader* r = mgr->GetReader(n.name);
        EXPECT_EQ(r != nullptr, n.registered) << n.name;
        if (r)
            r->Release();
    }
    // A second registration is refused.
    EXPECT_FALSE(SRegisterCompoundCfgs(mgr.get()));
    ASSERT_TRUE(mgr->LoadAll());

    SCfgReaderMap nameMap;
    SCompoundCfgReaders readers;
    // Every reader fetched is added to nameMap, which ends with 5: the info table, shops 1 and 2,
    // and randoms 1 and 3.
    readers.FetchShops(mgr.get(), &nameMap, cfgtest::Current(mgr.get(), kItemCompoundRuleName));
    readers.FetchRandoms(mgr.get(), &nameMap);
    EXPECT_EQ(nameMap.size(), 5u);

    // Shop 1: rule 2 (priority 2) before rule 1 (priority 4), rule 7 names
    // no rule.
    ASSERT_EQ(readers.GetShopEntryCount(1), 3);
    EXPECT_EQ(Rows(readers.entries[0]), (std::vector<int32_t>{1, 0, 2}));
    EXPECT_EQ(readers.entries[0][0].ruleId, 2);
    const struct {
        int32_t shop, entries;
    } counts[] = {{0, 0}, {1, 3}, {2, 1}, {3, 0}, {4, 0}, {100, 0}, {101, 0}, {-1, 0}};
    for (const auto& c : counts)
        EXPECT_EQ(readers.GetShopEntryCount(c.shop), c.entries) << c.shop;

    // Shop 1's third row names 7, and its second row costs 120, the second cost ShopText wrote.
    EXPECT_EQ(readers.GetShopRuleId(1, 2), 7);
    EXPECT_EQ(readers.GetShopCost(1, 1), 120);
    EXPECT_EQ(readers.GetShopFatigue(2, 0), 3);
    EXPECT_STREQ(readers.GetShopTag(2, 0), "tag");
    // Outside the shops or the rows: 0 and "".
    for (auto [shop, row] : {std::pair{1, 3}, {1, -1}, {3, 0}, {4, 0}, {0, 0}, {101, 0}}) {
        EXPECT_EQ(readers.GetShopRuleId(shop, row), 0) << shop << "/" << row;
        EXPECT_EQ(readers.GetShopCost(shop, row), 0) << shop << "/" << row;
        EXPECT_STREQ(readers.GetShopTag(shop, row), "") << shop << "/" << row;
    }
    // Shop 1 reads the info table's only row. Shop 2 and shop 0 get an empty row.
    EXPECT_STREQ(SCfgRow::GetStr(kCompoundShopName, readers.GetShopInfoRow(1)), "Herbalist");
    EXPECT_EQ(readers.GetShopInfoRow(2).row, nullptr);
    EXPECT_EQ(readers.GetShopInfoRow(0).row, nullptr);

    // Random tables 1 and 3 in slots 0 and 2.
    EXPECT_NE(readers.randoms[0], nullptr);
    EXPECT_EQ(readers.randoms[1], nullptr);
    EXPECT_NE(readers.randoms[2], nullptr);
    EXPECT_EQ(readers.randoms[3], nullptr);
    // SCfgSlotTable picks slot 2 of the kCompoundRandomCount slots, which is random3's table.
    EXPECT_STREQ(SCfgGetStr(kCompoundRandomItem, SCfgSlotTable(readers.randoms, kCompoundRandomCount, 2), 0),
                 "1,3,0,0");

    // The test owns every reader collected in nameMap.
    for (auto& [name, reader] : nameMap)
        reader->Release();
}

} // namespace
