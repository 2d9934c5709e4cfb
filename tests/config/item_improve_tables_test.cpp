/*
 * Tests the item improvement and display tables. It covers the SParseItemRule text form, the
 * declared columns, and, for each table, the index or packed record it derives on load, together
 * with the lookups that read through them at bad and extreme ids. ItemFamilyFolder builds a
 * temporary working folder whose pack list selects loose files or the item bundle, so that the
 * inlay effect list family and the per-profession enhance family can be registered and loaded both
 * ways. The last suite runs the client's start-up over the sample folder and reaches each table
 * through the client config list and its global lookups.
 */
#include "config/item_improve_tables.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "config/cfg_list.h"
#include "config/cfg_startup.h"
#include "config/item_rule.h"
#include "config/res_bundle.h"
#include "pak/pak_manager.h"
#include "tests/config/cfg_test_util.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

// The improvement and display item tables: item rule texts, columns in
// order, the indexes and records each table derives, the lookups over them,
// and the two families registered in loose-file and bundle mode.

namespace {

using cfgtest::Row;

template <class Table>
const Table* As(const cfgtest::TablePtr& t)
{
    // Gives null when the table is of another type, which the tests assert against.
    return dynamic_cast<const Table*>(t.get());
}

SItemRule Rule(std::initializer_list<int32_t> fields)
{
    SItemRule r;
    // Sets fields in order from 0. The fields not given keep what a default SItemRule holds.
    int32_t i = 0;
    for (int32_t v : fields)
        r.SetField(i++, v);
    return r;
}

// ---------------------------------------------------------------- item rules

TEST(ItemRuleText, ReadsAsFarAsTheNumbersGo)
{
    struct Case {
        const char* text;
        bool isRule;
        SItemRule rule;
    };
    // Each case starts from Zero() and checks both the answer and the rule left behind. Reading
    // stops at the first field that is not a number: '1,2,3,4' gives only 1, '3 |4' only 3, and
    // '1||3' only 1. Leading spaces and '+' are accepted, a tenth field is ignored, and numbers
    // beyond int32 clamp to INT32_MAX and INT32_MIN.
    const Case cases[] = {
        {"1|2|3|4|5|6|7|8|9", true, Rule({1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"6|-1|-1|-1|-1|-1|-1|-1|-1", true, Rule({6})},
        {"0|1", true, Rule({0, 1})},
        {"-1|-1|-1|-1|-1|-1|-1|-1|-1", false, SItemRule{}},
        {"", false, SItemRule{}},
        {"stone", false, SItemRule{}},
        // A literal of the form matches only itself: the comma ends it.
        {"1,2,3,4", true, Rule({1})},
        {" 3| 4|+5", true, Rule({3, 4, 5})},
        {"3 |4", true, Rule({3})},
        {"1||3", true, Rule({1})},
        {"1|2|3|4|5|6|7|8|9|10", true, Rule({1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"99999999999|-99999999999", true, Rule({INT32_MAX, INT32_MIN})},
    };
    for (const Case& c : cases) {
        SItemRule rule = SItemRule::Zero();
        EXPECT_EQ(SParseItemRule(c.text, &rule), c.isRule) << c.text;
        EXPECT_EQ(rule, c.rule) << c.text;
    }
    SItemRule rule = SItemRule::Zero();
    // A null text is not a rule and leaves the rule empty.
    EXPECT_FALSE(SParseItemRule(nullptr, &rule));
    EXPECT_TRUE(rule.IsEmpty());
}

// ---------------------------------------------------------------- declarations

TEST(ItemImproveTables, ColumnsInOrder)
{
    // The S...Column helpers give the indexes within repeated column groups. Entries without a
    // type check only the name.
    cfgtest::ExpectColumns({
        {&gSuitUpgradeCfgCreator, 23, kSuitUpgradeCanUpgrade, "suitupgrade_canupgrade", kCfgColInt},
        {&gSuitUpgradeCfgCreator, 23, SSuitUpgradeAttrIdColumn(0), "suitupgrade_attrid0"},
        {&gSuitUpgradeCfgCreator, 23, SSuitUpgradeParam1Column(2), "suitupgrade_attr2_param1"},
        {&gSuitUpgradeCfgCreator, 23, SSuitUpgradeLimitLvColumn(4), "suitupgrade_attr4_limitlv"},
        {&gItemCostRewardCfgCreator, 54, kCostRewardName, "itemcost_name", kCfgColStr},
        {&gItemCostRewardCfgCreator, 54, SCostRewardCostCntColumn(4), "itemcost_rewardtype4_costcnt"},
        {&gItemCostRewardCfgCreator, 54, SCostRewardGiftColumn(0, 0), "itemcost_rewardtype0_gift0", kCfgColStr},
        {&gItemCostRewardCfgCreator, 54, SCostRewardGiftColumn(1, 2), "itemcost_rewardtype1_gift2", kCfgColStr},
        {&gItemCostRewardCfgCreator, 54, SCostRewardCntColumn(2, 1), "itemcost_rewardtype2_cnt1", kCfgColInt},
        {&gItemCostRewardCfgCreator, 54, SCostRewardIsBindColumn(4, 2), "itemcost_rewardtype4_isbind2"},
        {&gItemInlayArrangeCreator, 16, kInlayArGroupId0 + 5, "item_inlay_ar_group_id_5", kCfgColInt},
        {&gItemInlayArrangeCreator, 16, kInlayArStatusId0 + 4, "item_inlay_ar_status_id_4"},
        {&gItemInlayArrangeCreator, 16, kInlayArFilterId0, "item_inlay_ar_filter_id_0", kCfgColStr},
        {&gItemInlayArrangeCreator, 16, kInlayArDesc, "item_inlay_ar_desc", kCfgColStr},
        {&gItemInlayEffectArrangeCreator, 12, kInlayEffectStone0 + 5, "item_inlayeffect_rule_stone5", kCfgColStr},
        {&gItemInlayEffectArrangeCreator, 12, kInlayEffectStatusId0, "item_inlayeffect_rule_status_id_0"},
        {&gItemInlayEffectCfgCreators[8], 1, kInlayEffectCfgId, "inlay_effect_cfg_id", kCfgColInt},
        {&gItemUpgradeCostBaseCfgCreator, 7, kEnhanceQuality0 + 5, "enhance_quality_5_base"},
        {&gItemUpgradeMainCreators[4], 7, kEnhanceQuality0, "enhance_quality_0_delta"},
        {&gItemUpgradeLvWeightCfgCreator, 2, kEnhanceWeightValue, "enhance_weight"},
        {&gItemUpgradeRuleCfgCreator, 10, kEnhanceIsActive, "enhance_is_active"},
        {&gItemUpgradeRuleCfgCreator, 10, kEnhanceGoodsId, "enhance_goods_id"},
        {&gEquipAttrDescCfgCreator, 5, kEquipAttrUiGroupIcon, "equip_attr_uigroupicon", kCfgColStr},
        {&gArmorsetCfgCreator, 36, kArmorsetPart0CateId + 10, "armorset_part10_cateid", kCfgColInt},
        {&gArmorsetCfgCreator, 36, kArmorsetEfidCount1, "armorset_efid_count1", kCfgColInt},
        {&gArmorsetCfgCreator, 36, kArmorsetEfidDesc1 + 10, "armorset_efid_desc11", kCfgColStr},
        {&gArmorMappingCfgCreator, 4, kArmorsetMappingId, "armorset_mapping_id", kCfgColInt},
        {&gPriceFixCfgCreator, 6, kPriceFixItemTemplate, "pricefix_item_template", kCfgColStr},
        {&gPriceFixCfgCreator, 6, kPriceFixCanUseBindIb, "pricefix_item_canuse_bindib", kCfgColInt},
        {&gSmeltGoldCfgCreator, 4, kSmeltGoldGainBindMoney, "smeltgold_gain_bindmoney"},
        {&gObjTemplateCreator, 9, kObjAttrLifetime, "obj_attr_lifetime", kCfgColInt},
        {&gObjTemplateCreator, 9, kObjAttrSelectEf, "obj_attr_select_ef", kCfgColStr},
        {&gObjTemplateCreator, 9, kObjAttrDropSound, "obj_attr_dropsound", kCfgColStr},
    });
}

// ---------------------------------------------------------------- suit upgrades

TEST(SuitUpgradeCfg, PartIndexSkipsRowsThatCannotUpgrade)
{
    // Column 2 holds the upgrade flag in these rows. The last row has a flag but no part id.
    const auto t = cfgtest::ParseRows(gSuitUpgradeCfgCreator,
                                      {
                                          {{kSuitUpgradePartId, "16"}, {kSuitUpgradeMaxLv, "10"}, {2, "1"}},
                                          {{kSuitUpgradePartId, "17"}, {kSuitUpgradeMaxLv, "5"}, {2, "0"}},
                                          {{kSuitUpgradePartId, "16"}, {kSuitUpgradeMaxLv, "12"}, {2, "2"}},
                                          // No flag at all: the row stays in.
                                          {{kSuitUpgradePartId, "18"}, {kSuitUpgradeMaxLv, "3"}},
                                          {{kSuitUpgradeMaxLv, "4"}, {2, "1"}},
                                      });
    ASSERT_NE(t, nullptr);
    const auto* suit = As<SSuitUpgradeCfg>(t);
    ASSERT_NE(suit, nullptr);
    // Part 16 is on rows 0 and 2, both flagged non-zero, and the later row 2 is kept. Part 17's
    // flag 0 keeps it out (-1). The index holds 16, 18 and -1.
    EXPECT_EQ(suit->FindPartRow(16), 2);
    EXPECT_EQ(suit->FindPartRow(17), -1);
    EXPECT_EQ(suit->FindPartRow(18), 3);
    EXPECT_EQ(suit->FindPartRow(-1), 4);  // a row without a part id keeps -1
    EXPECT_EQ(suit->GetPartIndex().size(), 3u);
    EXPECT_EQ(SCfgRow::GetInt(kSuitUpgradeMaxLv, suit->GetPartRow(16)), 12);
    EXPECT_EQ(suit->GetPartRow(17).row, nullptr);
    // The shut-out row is still there by its index.
    EXPECT_EQ(SCfgRow::GetInt(kSuitUpgradeMaxLv, suit->GetRow(1)), 5);
    // GetRow takes a 64-bit index. -1, one past the five rows and a value above INT32_MAX all give
    // an empty row.
    for (int64_t row : {int64_t{-1}, int64_t{5}, int64_t{INT32_MAX} + 1})
        EXPECT_EQ(suit->GetRow(row).row, nullptr) << row;
}

// ---------------------------------------------------------------- inlay arrangements

Row Arrangement(std::vector<const char*> groups, std::vector<const char*> filters = {})
{
    Row r;
    // Group cells run from kInlayArGroupId0 and filter cells from kInlayArFilterId0. Cells not
    // given stay absent.
    for (size_t k = 0; k < groups.size(); ++k)
        r[kInlayArGroupId0 + static_cast<int32_t>(k)] = groups[k];
    for (size_t k = 0; k < filters.size(); ++k)
        r[kInlayArFilterId0 + static_cast<int32_t>(k)] = filters[k];
    return r;
}

TEST(ItemInlayArrange, CollidingGroupCodesKeepTheLaterRow)
{
    // Rows 0 and 2 have equal groups, and rows 1 and 3 join to equal codes, so three arrangements
    // remain.
    const auto t = cfgtest::ParseRows(
        gItemInlayArrangeCreator,
        {
            Arrangement({"1", "2", "0", "0", "0", "0"}, {"6|1|-1|-1|-1|-1|-1|-1|-1"}),
            Arrangement({"12", "3", "0", "0", "0", "0"}),
            Arrangement({"1", "2", "0", "0", "0", "0"}, {"6|2|-1|-1|-1|-1|-1|-1|-1"}),
            Arrangement({"1", "23", "0", "0", "0", "0"}),
            // Absent cells write -1 into the code.
            Arrangement({"4"}, {"", "not a rule", "-1|-1|-1|-1|-1|-1|-1|-1|-1"}),
        });
    ASSERT_NE(t, nullptr);
    const auto* ar = As<SItemInlayArrange>(t);
    ASSERT_NE(ar, nullptr);
    EXPECT_EQ(ar->GetArrangements().size(), 3u);

    const SInlayArrangeEntry* same = ar->Find({1, 2, 0, 0, 0, 0});
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->row, 2);
    EXPECT_EQ(same->filters[0], Rule({6, 2}));

    // 12, 3 and 1, 23 write the same digits: the later row wins.
    EXPECT_EQ(SInlayGroupCode({12, 3, 0, 0, 0, 0}), "1230000");
    const SInlayArrangeEntry* joined = ar->Find({12, 3, 0, 0, 0, 0});
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->row, 3);
    EXPECT_EQ(ar->Find({1, 23, 0, 0, 0, 0}), joined);

    // Only group 0 is set on row 4. Each of the five absent groups adds -1, giving '4-1-1-1-1-1'.
    const SInlayArrangeEntry* partial = ar->Find("4-1-1-1-1-1");
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->row, 4);
    // Filters that are empty, unreadable or accept anything are kept as zeros.
    for (const SItemRule& f : partial->filters)
        EXPECT_EQ(f, SItemRule::Zero());

    // The code depends on order, so 2, 1 was never written. The empty code finds nothing.
    EXPECT_EQ(ar->Find({2, 1, 0, 0, 0, 0}), nullptr);
    EXPECT_EQ(ar->Find(""), nullptr);
}

// ---------------------------------------------------------------- inlay effect rules

TEST(ItemInlayEffectArrange, RuleRecordsPackStonesAndKeepStatusPlaces)
{
    // Rule 1 sets stones in slots 0, 2 and 4, the last one unreadable, and status ids 0, 5, 0, 7
    // and -2.
    const auto t = cfgtest::ParseRows(gItemInlayEffectArrangeCreator,
                                      {
                                          {{kInlayEffectRuleId, "1"},
                                           {kInlayEffectStone0, "6|1|-1|-1|-1|-1|-1|-1|-1"},
                                           {kInlayEffectStone0 + 2, "6|3|-1|-1|-1|-1|-1|-1|-1"},
                                           {kInlayEffectStone0 + 4, "gem"},
                                           {kInlayEffectStatusId0, "0"},
                                           {kInlayEffectStatusId0 + 1, "5"},
                                           {kInlayEffectStatusId0 + 2, "0"},
                                           {kInlayEffectStatusId0 + 3, "7"},
                                           {kInlayEffectStatusId0 + 4, "-2"}},
                                          {{kInlayEffectRuleId, "2"}},
                                      });
    ASSERT_NE(t, nullptr);
    const auto* effects = As<SItemInlayEffectArrange>(t);
    ASSERT_NE(effects, nullptr);

    const SInlayEffectRuleView first = effects->GetRule(1);
    ASSERT_NE(first.row, nullptr);
    ASSERT_NE(first.rule, nullptr);
    EXPECT_EQ(SCfgRow::GetInt(kInlayEffectRuleId, first), 1);
    // Stones pack to the front: the two readable filters become stones 0 and 1, and 'gem' is
    // dropped.
    EXPECT_EQ(first.rule->stoneCount, 2);
    EXPECT_EQ(first.rule->stones[0], Rule({6, 1}));
    EXPECT_EQ(first.rule->stones[1], Rule({6, 3}));
    // Status ids keep their slots. 5 and 7 are counted, 0 holds its place, and -2 is stored as 0
    // and not counted, so the result is {0, 5, 0, 7, 0} with a count of 2.
    EXPECT_EQ(first.rule->statusCount, 2);
    EXPECT_EQ(first.rule->statusIds, (std::array<int32_t, 5>{0, 5, 0, 7, 0}));

    const SInlayEffectRuleView empty = effects->GetRule(2);
    ASSERT_NE(empty.rule, nullptr);
    EXPECT_EQ(empty.rule->stoneCount, 0);
    EXPECT_EQ(empty.rule->statusCount, 0);

    // The lowest id once overflowed on its way to a row.
    for (int64_t id : {int64_t{0}, int64_t{3}, int64_t{-1}, int64_t{INT32_MIN}, INT64_MIN}) {
        // Both the row and the record are null for every id outside rules 1 to 2.
        const SInlayEffectRuleView none = effects->GetRule(id);
        EXPECT_EQ(none.row, nullptr) << id;
        EXPECT_EQ(none.rule, nullptr) << id;
    }
}

// ---------------------------------------------------------------- enhance values

TEST(EnhanceValueTables, ValueTypeIndexKeepsTheLastRowOfTypesZeroToTwentySix)
{
    // The base table and profession 0's delta table are both SEnhanceValueTable and index the same
    // way.
    STabConfigCreator* const creators[] = {&gItemUpgradeCostBaseCfgCreator, &gItemUpgradeMainCreators[0]};
    for (STabConfigCreator* creator : creators) {
        SCOPED_TRACE(creator->GetSchema().columns[1].name);
        const auto t = cfgtest::ParseRows(*creator, {
                                                        {{kEnhanceValTypeId, "3"}, {kEnhanceQuality0, "10"}},
                                                        {{kEnhanceValTypeId, "27"}, {kEnhanceQuality0, "20"}},
                                                        {{kEnhanceValTypeId, "-3"}, {kEnhanceQuality0, "30"}},
                                                        {{kEnhanceValTypeId, "3"}, {kEnhanceQuality0, "40"}},
                                                        {{kEnhanceValTypeId, "0"}, {kEnhanceQuality0, "50"}},
                                                        {{kEnhanceValTypeId, "26"}, {kEnhanceQuality0, "60"}},
                                                        {{kEnhanceQuality0, "70"}},
                                                    });
        ASSERT_NE(t, nullptr);
        const auto* values = As<SEnhanceValueTable>(t);
        ASSERT_NE(values, nullptr);
        // Types 3, 27, -3, 3, 0, 26 and none. Only 0 to 26 enter the index, and the second 3
        // replaces the first, so 3 maps to row 3, 0 to row 4 and 26 to row 5. 1 never appears, and
        // 27, -3, the absent -1 and INT32_MIN all give -1.
        const std::pair<int32_t, int32_t> expected[] = {{3, 3}, {0, 4}, {26, 5}, {1, -1}, {27, -1}, {-3, -1},
                                                        {-1, -1}, {INT32_MIN, -1}};
        for (const auto& [type, row] : expected)
            EXPECT_EQ(values->FindValueTypeRow(type), row) << type;
        EXPECT_EQ(SCfgRow::GetInt(kEnhanceQuality0, values->GetValueTypeRow(3)), 40);
        EXPECT_EQ(values->GetValueTypeRow(27).row, nullptr);
    }
}

TEST(EnhanceRuleCfg, TopGradeStopsBeforeTheFirstInactiveGrade)
{
    struct Case {
        std::vector<const char*> active;  // "enhance_is_active" of grades 1..n
        int32_t top;
    };
    // The top counts the grades from 1 before the first '0', so 1, 1, 0, 1 gives 2. With no '0' at
    // all, a '0' first, or no rows, the top is 0. An empty cell does not stop the count.
    const Case cases[] = {
        {{"1", "1", "0", "1"}, 2},
        {{"0", "1", "1"}, 0},
        {{"1", "1", "1"}, 0},
        {{"1", "", "0"}, 2},  // an empty cell counts as active
        {{}, 0},
    };
    for (const Case& c : cases) {
        std::vector<Row> rows;
        for (size_t g = 0; g < c.active.size(); ++g)
            rows.push_back({{kEnhanceRuleId, std::to_string(g + 1)},
                            {kEnhanceMinStoneNum, std::to_string(10 + g)},
                            {kEnhanceSvrMaxUpgrade, std::to_string(20 + g)},
                            {kEnhanceIsActive, c.active[g]}});
        const auto t = cfgtest::ParseRows(gItemUpgradeRuleCfgCreator, rows);
        ASSERT_NE(t, nullptr);
        const auto* rule = As<SItemUpgradeRuleCfg>(t);
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->GetCurMaxUpgradeLv(), c.top) << c.active.size();
    }

    // These rows have no rule id, yet grades 1 and 2 still reach rows 0 and 1 in order.
    const auto t = cfgtest::ParseRows(gItemUpgradeRuleCfgCreator,
                                      {{{kEnhanceMinStoneNum, "2"}, {kEnhanceSvrMaxUpgrade, "6"}, {kEnhanceIsActive, "1"}},
                                       {{kEnhanceMinStoneNum, "3"}, {kEnhanceSvrMaxUpgrade, "9"}, {kEnhanceIsActive, "0"}}});
    const auto* rule = As<SItemUpgradeRuleCfg>(t);
    ASSERT_NE(rule, nullptr);
    struct Grade {
        int64_t grade;
        int32_t minStones, svrMax, active;
    };
    // Grades outside 1 to 2 give -1 for both numbers and 0 for the flag.
    const Grade grades[] = {{1, 2, 6, 1}, {2, 3, 9, 0}, {0, -1, -1, 0}, {3, -1, -1, 0}, {-5, -1, -1, 0}};
    for (const Grade& g : grades) {
        EXPECT_EQ(rule->GetMinStoneNum(g.grade), g.minStones) << g.grade;
        EXPECT_EQ(rule->GetSvrMaxUpgrade(g.grade), g.svrMax) << g.grade;
        EXPECT_EQ(rule->IsActive(g.grade), g.active) << g.grade;
    }
}

// ---------------------------------------------------------------- attribute texts

TEST(EquipAttrDescCfg, TextsByAttributeIdAboveZero)
{
    const auto t = cfgtest::ParseRows(
        gEquipAttrDescCfgCreator,
        {
            {{kEquipAttrId, "0"}, {kEquipAttrUiDesc, "zero"}, {kEquipAttrUiIcon, "zero_icon"}},
            {{kEquipAttrId, "3"}, {kEquipAttrUiDesc, "old"}},
            {{kEquipAttrId, "3"}, {kEquipAttrUiDesc, "attack"}, {kEquipAttrUiIcon, "atk"},
             {kEquipAttrUiGroupDesc, "attacks"}, {kEquipAttrUiGroupIcon, "atk_group"}},
            {{kEquipAttrId, "-4"}, {kEquipAttrUiDesc, "negative"}},
        });
    ASSERT_NE(t, nullptr);
    const auto* attrs = As<SEquipAttrDescCfg>(t);
    ASSERT_NE(attrs, nullptr);
    struct Case {
        int32_t id, group;
        const char* desc;
        const char* icon;
    };
    // Only ids above 0 are kept, and the second id-3 row replaces the first. Group 0 reads the ui
    // desc and icon, while any other group, 1 or -7, reads the group columns. Ids 0, -4 and the
    // unknown 5 give empty texts.
    const Case cases[] = {
        {3, 0, "attack", "atk"}, {3, 1, "attacks", "atk_group"}, {3, -7, "attacks", "atk_group"},
        {0, 0, "", ""},          {-4, 0, "", ""},                {5, 0, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(attrs->GetAttrDescByBatchID(c.id, c.group), c.desc) << c.id << "/" << c.group;
        EXPECT_STREQ(attrs->GetArrtIconByBatchID(c.id, c.group), c.icon) << c.id << "/" << c.group;
    }
}

// ---------------------------------------------------------------- armour sets

TEST(ArmorsetCfgs, PartRecordsCountPositiveCategoriesInPlace)
{
    Row set{{kArmorsetId, "1"},          {kArmorsetNameCol, "Valley Guard"}, {kArmorsetEfidDesc1 + 1, "two worn"},
            {kArmorsetEfidDesc1 + 10, "last"}, {kArmorsetEfidCount1 + 1, "30"},      {kArmorsetEfidCount1 + 2, "-5"},
            {kArmorsetEfidCount1 + 10, "40"}};
    // Of the eleven categories, 5, 7, 9 and 11 are positive, so partCount is 4. 0, the empty cell
    // and -2 each store 0 in place.
    const char* cates[] = {"5", "0", "7", "-2", "", "9", "0", "0", "0", "0", "11"};
    for (int32_t j = 0; j < kArmorsetPartCount; ++j)
        set[kArmorsetPart0CateId + j] = cates[j];
    const auto t = cfgtest::ParseRows(gArmorsetCfgCreator, {set, {{kArmorsetId, "2"}}});
    ASSERT_NE(t, nullptr);
    const auto* sets = As<SArmorsetCfgs>(t);
    ASSERT_NE(sets, nullptr);

    SArmorsetView view;
    ASSERT_TRUE(sets->GetArmorset(1, &view));
    ASSERT_NE(view.parts, nullptr);
    EXPECT_STREQ(SCfgRow::GetStr(kArmorsetNameCol, view), "Valley Guard");
    EXPECT_STREQ(SCfgRow::GetStr(kArmorsetEfidDesc1 + 1, view), "two worn");
    EXPECT_EQ(view.parts->partCount, 4);
    EXPECT_EQ(view.parts->cateIds, (std::array<int32_t, 11>{5, 0, 7, 0, 0, 9, 0, 0, 0, 0, 11}));

    // What the scripts read: worn counts from 1 for the status, the text
    // of worn + 1 parts for worn from 0.
    EXPECT_EQ(view.IsValid(), 1);
    EXPECT_EQ(view.GetTotalPartsNum(), 4);
    EXPECT_STREQ(view.GetArmorName(), "Valley Guard");
    struct Worn {
        int32_t worn;
        const char* desc;
        uint32_t status;
    };
    // GetAttrDesc(w) reads the desc column w after kArmorsetEfidDesc1, so 1 gives 'two worn' and
    // 10 gives 'last'. GetCountStatusId(w) reads the count column w - 1 after kArmorsetEfidCount1,
    // so 2 gives 30 and 11 gives 40, while the -5 cell at 3 gives 0.
    const Worn worn[] = {{-1, "", 0}, {0, "", 0}, {1, "two worn", 0}, {2, "", 30}, {3, "", 0},
                         {10, "last", 0}, {11, "", 40}, {12, "", 0}};
    for (const Worn& w : worn) {
        EXPECT_STREQ(view.GetAttrDesc(w.worn), w.desc) << w.worn;
        EXPECT_EQ(view.GetCountStatusId(w.worn), w.status) << w.worn;
    }

    ASSERT_TRUE(sets->GetArmorset(2, &view));
    EXPECT_EQ(view.parts->partCount, 0);

    // A failed lookup leaves the view empty, not pointing at the last set.
    for (int64_t id : {int64_t{0}, int64_t{3}, int64_t{-1}, INT64_MIN}) {
        ASSERT_TRUE(sets->GetArmorset(1, &view));
        EXPECT_FALSE(sets->GetArmorset(id, &view)) << id;
        EXPECT_EQ(view.row, nullptr) << id;
        EXPECT_EQ(view.parts, nullptr) << id;
        EXPECT_EQ(view.IsValid(), 0) << id;
        EXPECT_EQ(view.GetTotalPartsNum(), 0) << id;
        EXPECT_STREQ(view.GetAttrDesc(1), "") << id;
    }
    // A null view is refused even for an id that exists.
    EXPECT_FALSE(sets->GetArmorset(1, nullptr));
}

TEST(ItemImproveTables, RowsAddressedById)
{
    const auto mapping = cfgtest::ParseRows(gArmorMappingCfgCreator,
                                            {{{kArmorCateId, "1"}, {kArmorsetMappingId, "4"}},
                                             {{kArmorCateId, "2"}, {kArmorsetMappingId, "7"}}});
    const auto price = cfgtest::ParseRows(gPriceFixCfgCreator, {{{kPriceFixGoodsId, "1"}, {kPriceFixIbPrice, "20"}}});
    ASSERT_NE(mapping, nullptr);
    ASSERT_NE(price, nullptr);
    const auto* m = As<SArmorMappingCfg>(mapping);
    const auto* p = As<SPriceFixCfg>(price);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(p, nullptr);
    // GetRow(2) reaches the mapping row whose cate id is 2. Ids outside the rows given all give an
    // empty row.
    EXPECT_EQ(SCfgRow::GetInt(kArmorsetMappingId, m->GetRow(2)), 7);
    EXPECT_EQ(SCfgRow::GetInt(kPriceFixIbPrice, p->GetRow(1)), 20);
    for (int64_t id : {int64_t{0}, int64_t{3}, int64_t{-1}, INT64_MIN}) {
        EXPECT_EQ(m->GetRow(id).row, nullptr) << id;
        EXPECT_EQ(p->GetRow(id).row, nullptr) << id;
    }
}

// ---------------------------------------------------------------- families in both modes

// A game folder of the two families' files, in loose-file mode or with the
// files in the item bundle; the pack manager published for the test.
class ItemFamilyFolder {
public:
    // Moves into a fresh temporary folder and writes the pack list for the mode. It then writes
    // each file at its path without the leading './', or loads them all as the item bundle, and
    // publishes a new pack manager initialised from the list.
    ItemFamilyFolder(bool local, const std::vector<std::pair<std::string, std::string>>& files) : m_cwd(m_dir.path())
    {
        zktest::WriteFile("paklist.txt", zktest::PakListText(local));
        if (local) {
            for (const auto& [path, text] : files)
                zktest::WriteFile(path.substr(2), text);
        } else {
            EXPECT_TRUE(cfgtest::LoadBundle(kBundleItem, files));
        }
        m_pak = SCreatePakfileMgr();
        EXPECT_TRUE(m_pak->Init("./paklist.txt", kPakMgrOpenRead, nullptr));
        SSetPakfileMgr(m_pak);
    }
    ~ItemFamilyFolder()
    {
        // The bundles are freed and the manager unpublished before it is shut down and released.
        // The members are destroyed afterwards, m_cwd before m_dir.
        SFreeAllFileBundles();
        SSetPakfileMgr(nullptr);
        m_pak->Shutdown();
        m_pak->Release();
    }
    ItemFamilyFolder(const ItemFamilyFolder&) = delete;
    ItemFamilyFolder& operator=(const ItemFamilyFolder&) = delete;

private:
    zktest::TempDir m_dir;
    zktest::ScopedCwd m_cwd;
    IPakfileMgr* m_pak = nullptr;
};

bool Registered(ILogicCfgMgr* mgr, const std::string& name)
{
    // Only the reader's presence is checked. It is released at once.
    ILogicCfgReader* reader = mgr->GetReader(name.c_str());
    if (reader == nullptr)
        return false;
    reader->Release();
    return true;
}

std::string InlayListText(int32_t firstId)
{
    // One row whose id is firstId. FamilyFiles passes 10 * n so that list n can be told apart.
    return cfgtest::TabText(gItemInlayEffectCfgCreators[0], {{{kInlayEffectCfgId, std::to_string(firstId)}}});
}

std::string EnhanceProfText(int32_t prof)
{
    // Value type 16 with a quality-0 value of 100 + prof, so each profession's table can be
    // recognised.
    return cfgtest::TabText(gItemUpgradeMainCreators[0], {{{kEnhanceValTypeId, "16"},
                                                           {kEnhanceQuality0, std::to_string(100 + prof)}}});
}

// The value-type row of profession p's delta table in the reader block;
// empty when the profession has no table.
SCfgRow ProfDeltaRow(int64_t prof, int32_t valueType)
{
    // Picks slot prof of kCfgEnhanceProfSlots. An empty row comes back when no table is found
    // there.
    const auto* table = dynamic_cast<const SItemUpgradeMainCfg*>(
        SCfgSlotTable(SGetClientCfgList().m_enhanceProfs, kCfgEnhanceProfSlots, prof));
    return table != nullptr ? table->GetValueTypeRow(valueType) : SCfgRow{};
}

std::vector<std::pair<std::string, std::string>> FamilyFiles(std::initializer_list<int32_t> lists)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (int32_t n : lists)
        files.emplace_back("./settings/item/inlayeffectcfg" + std::to_string(n) + ".txt", InlayListText(10 * n));
    for (int32_t p = 0; p < kEnhanceProfCount; ++p)
        files.emplace_back("./settings/item/enhance_main" + std::to_string(p) + ".txt", EnhanceProfText(p));
    return files;
}

TEST(ItemImproveFamilies, MissingInlayListIsSkippedInBothModes)
{
    for (bool local : {true, false}) {
        SCOPED_TRACE(local ? "loose files" : "item bundle");
        // Lists 4, 6, 7 and 8 have no file. In both modes the fetched slots, the reader lookup and
        // SGetInlayEffectListTable must agree on which lists exist.
        ItemFamilyFolder folder(local, FamilyFiles({1, 2, 3, 5, 9}));
        cfgtest::ScopedCfgMgr mgr;
        ASSERT_TRUE(SRegisterInlayEffectCfgs(mgr.get()));
        ASSERT_TRUE(SRegisterEnhanceProfCfgs(mgr.get()));
        ASSERT_TRUE(mgr->LoadAll());

        SClientCfgList& list = SGetClientCfgList();
        // The test fills the global list's slots from this manager itself, and empties them with
        // ReleaseAll at the end of each pass.
        list.FetchInlayEffectCfgs(list.m_inlayEffects);
        list.FetchEnhanceProfCfgs(list.m_enhanceProfs);
        for (int32_t n = 1; n <= kInlayEffectListCount; ++n) {
            const bool present = n == 1 || n == 2 || n == 3 || n == 5 || n == 9;
            EXPECT_EQ(list.m_inlayEffects[n - 1] != nullptr, present) << n;
            EXPECT_EQ(list.FindReader(("inlayeffectcfg" + std::to_string(n)).c_str()) != nullptr, present) << n;
            ILogicCfg* table = SGetInlayEffectListTable(n);
            EXPECT_EQ(table != nullptr, present) << n;
            if (present) {
                EXPECT_EQ(SCfgGetInt(kInlayEffectCfgId, table, 0), 10 * n) << n;
            }
        }
        // List numbers start at 1. 0, 10 and INT64_MIN give null.
        EXPECT_EQ(SGetInlayEffectListTable(0), nullptr);
        EXPECT_EQ(SGetInlayEffectListTable(10), nullptr);
        EXPECT_EQ(SGetInlayEffectListTable(INT64_MIN), nullptr);

        for (int32_t p = 0; p < kEnhanceProfCount; ++p) {
            const SCfgRow row = ProfDeltaRow(p, 16);
            EXPECT_EQ(SCfgRow::GetInt(kEnhanceQuality0, row), 100 + p) << p;
        }
        // Professions 5 and -1 have no slot, and value type 17 was never written.
        EXPECT_EQ(ProfDeltaRow(5, 16).row, nullptr);
        EXPECT_EQ(ProfDeltaRow(-1, 16).row, nullptr);
        EXPECT_EQ(ProfDeltaRow(0, 17).row, nullptr);
        list.ReleaseAll();
    }
}

TEST(ItemImproveFamilies, LooseListOutsideTheBundleIsNotRegisteredInBundleMode)
{
    ItemFamilyFolder folder(false, FamilyFiles({2}));
    // List 1 is written loose only after the bundle is loaded with list 2. In bundle mode,
    // registration does not pick up the loose file.
    zktest::WriteFile("settings/item/inlayeffectcfg1.txt", InlayListText(1));
    cfgtest::ScopedCfgMgr mgr;
    ASSERT_TRUE(SRegisterInlayEffectCfgs(mgr.get()));
    EXPECT_FALSE(Registered(mgr.get(), "inlayeffectcfg1"));
    EXPECT_TRUE(Registered(mgr.get(), "inlayeffectcfg2"));
}

TEST(ItemImproveFamilies, EnhanceProfessionsRegisterWithoutFilesAndOnlyOnce)
{
    ItemFamilyFolder folder(true, {});
    cfgtest::ScopedCfgMgr mgr;
    // With no files, the profession family still registers one name per profession, each with its
    // fixed path.
    ASSERT_TRUE(SRegisterEnhanceProfCfgs(mgr.get()));
    for (int32_t p = 0; p < kEnhanceProfCount; ++p) {
        EXPECT_TRUE(Registered(mgr.get(), "enhance_prof" + std::to_string(p))) << p;
        EXPECT_EQ(gItemUpgradeMainCreators[p].GetPath(), "./settings/item/enhance_main" + std::to_string(p) + ".txt");
    }
    // Without its files the family does not load, and a second registration
    // of the same names is refused.
    EXPECT_FALSE(mgr->LoadAll());
    EXPECT_FALSE(SRegisterEnhanceProfCfgs(mgr.get()));
    // Both registrations refuse a null manager.
    EXPECT_FALSE(SRegisterEnhanceProfCfgs(nullptr));
    EXPECT_FALSE(SRegisterInlayEffectCfgs(nullptr));
}

// ---------------------------------------------------------------- the sample tables

class ItemImproveStartup : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override
    {
        SReleaseClientCfgList();
        SReleaseLogicCfg();
    }
};

INSTANTIATE_TEST_SUITE_P(Modes, ItemImproveStartup, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Loose" : "Bundles"; });

// The start-up registers and loads every table of the group from the sample
// data, and the lookups the items call reach them through the reader block.
TEST_P(ItemImproveStartup, SampleTablesAnswerTheItemLookups)
{
    // The whole start-up runs once per mode.
    zktest::GameFolder game(GetParam());
    ASSERT_TRUE(SInitLogicCfg());
    ASSERT_TRUE(SInitClientCfgList());
    for (const char* name : {kSuitUpgradeName, kItemCostRewardName, kItemInlayName, kInlayEffectName,
                             kEnhanceBaseName, kEnhanceWeightName, kEnhanceRuleName, kEquipAttrDescName, kArmorsetName,
                             kArmorMappingName, kPriceFixName, kSmeltGoldName, kObjTemplateName, "inlayeffectcfg1",
                             "enhance_prof0", "enhance_prof4"}) {
        EXPECT_NE(SGetCfgByName(name), nullptr) << name;
        // Every name must be loaded, and any name with a start-up entry must be in stage 1.
        if (const SCfgStartupEntry* e = SFindCfgStartupEntry(name)) {
            EXPECT_EQ(e->stage, 1) << name;
        }
    }
    // The sample has no inlay effect list 2.
    EXPECT_EQ(SGetCfgByName("inlayeffectcfg2"), nullptr);

    // In the sample, part 16 has max level 10 and part 17 has no row, and the top grade is 2.
    EXPECT_EQ(SCfgRow::GetInt(kSuitUpgradeMaxLv, SGetSuitUpgradeRowOfPart(16)), 10);
    EXPECT_EQ(SGetSuitUpgradeRowOfPart(17).row, nullptr);
    EXPECT_EQ(SGetCurMaxUpgradeLv(), 2);
    ASSERT_NE(SGetEnhanceRuleCfg(), nullptr);
    EXPECT_EQ(SGetEnhanceRuleCfg()->GetMinStoneNum(3), 3);
    EXPECT_GT(SCfgRow::GetInt(kEnhanceQuality0, SGetEnhanceBaseRow(16)), 0);
    for (int32_t p = 0; p < kEnhanceProfCount; ++p)
        EXPECT_GT(SCfgRow::GetInt(kEnhanceQuality0, ProfDeltaRow(p, 16)), 0) << p;
    EXPECT_GT(SCfgGetRowCount(SGetEnhanceWeightTable()), 0);

    ILogicCfg* list = SGetInlayEffectListTable(1);
    ASSERT_NE(list, nullptr);
    // The id in list 1's first row reaches an inlay effect rule with two stones.
    const SInlayEffectRuleView rule = SGetInlayEffectRule(SCfgGetInt(kInlayEffectCfgId, list, 0));
    ASSERT_NE(rule.rule, nullptr);
    EXPECT_EQ(rule.rule->stoneCount, 2);
    const auto* arrangements = dynamic_cast<const SItemInlayArrange*>(SGetCfgByName(kItemInlayName));
    ASSERT_NE(arrangements, nullptr);
    // The arrangement of the single group 1 has a first filter whose general field is 6.
    const SInlayArrangeEntry* single = arrangements->Find({1, 0, 0, 0, 0, 0});
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->filters[0].general, 6);

    SArmorsetView set;
    ASSERT_TRUE(SGetArmorsetView(1, &set));
    EXPECT_EQ(set.parts->partCount, 2);
    // Set 1 has two parts, and the category of its second part maps to mapping id 1.
    EXPECT_EQ(SCfgRow::GetInt(kArmorsetMappingId, SGetArmorMappingRow(set.parts->cateIds[1])), 1);
    ASSERT_NE(SGetEquipAttrDescCfg(), nullptr);
    EXPECT_STRNE(SGetEquipAttrDescCfg()->GetAttrDescByBatchID(1, 0), "");
    EXPECT_STRNE(SGetEquipAttrIcon(2, 1), "");
    EXPECT_STREQ(SCfgRow::GetStr(kPriceFixItemTemplate, SGetPriceFixRow(1)), "1,3,0,0");
    EXPECT_GT(SCfgRow::GetInt(kSmeltGoldCostIb, SGetSmeltGoldRow(1)), 0);
    // SCfgRowById reaches the object template row with id 1, whose lifetime is 60.
    EXPECT_EQ(SCfgRow::GetInt(kObjAttrLifetime, SCfgRowById(SGetCfgByName(kObjTemplateName), 1)), 60);
    EXPECT_GT(SCfgRow::GetInt(SCostRewardCostCntColumn(0), SCfgRowById(SGetItemCostRewardTable(), 1)), 0);
}

} // namespace
