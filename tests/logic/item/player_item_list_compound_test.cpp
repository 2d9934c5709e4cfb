// The compound test over a small rule table: which materials satisfy a rule
// and what each of them is used for.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/item_compound_tables.h"
#include "tests/logic/item/player_item_list_fixture.h"

namespace {

using itemtest::Cells;
using listtest::kHerb;
using listtest::kNote;
using listtest::kPotion;
using listtest::kRobe;


// Rules by id (row id - 1):
//   1  two potions needed (cost 100), a herb optional (cost 50)
//   2  the same, every material must match a filter
//   3  a robe as the source item, one potion needed (cost 30)
//   4  rule type -1
//   5  only optional materials
Cells Rule(int id, const char* type, const char* source, std::vector<std::pair<std::string, int>> materials,
           std::vector<int> costs, int perfect)
{
    // A rule row holds id, type, source filter and perfect-match flag. Material k fills the k-th
    // material, condition-type and cost columns, offset from their column-0 constants, so costs
    // needs at least as many entries as materials.
    Cells row{{kCompoundRuleId, std::to_string(id)},
              {kCompoundRuleType, type},
              {kCompoundRuleSrcItem, source},
              {kCompoundRuleIsPerfectMatch, std::to_string(perfect)}};
    for (size_t k = 0; k < materials.size(); ++k) {
        row[kCompoundRuleMaterialItem0 + static_cast<int>(k)] = materials[k].first;
        row[kCompoundRuleConditionType0 + static_cast<int>(k)] = std::to_string(materials[k].second);
        row[kCompoundRuleConfigValue0 + static_cast<int>(k)] = std::to_string(costs[k]);
    }
    return row;
}

class ItemListCompound : public listtest::ItemListWorld {
protected:
    void SetUp() override
    {
        ItemListWorld::SetUp();
        SItemCompoundRuleCreator creator;
        const std::string potions = "1|3|0|-1|2|-1|-1|-1|-1";
        const std::string herb = "1|1|0|-1|1|-1|-1|-1|-1";
        const std::vector<Cells> rows = {
            Rule(1, "1", "", {{potions, 1}, {herb, 0}}, {100, 50}, 0),
            Rule(2, "1", "", {{potions, 1}, {herb, 0}}, {100, 50}, 1),
            Rule(3, "2", "0|2|1|-1|-1|-1|-1|-1|-1", {{"1|3|0|-1|1|-1|-1|-1|-1", 1}}, {30}, 0),
            Rule(4, "-1", "", {{potions, 1}}, {1}, 0),
            Rule(5, "1", "", {{potions, 0}}, {1}, 0),
        };
        // The parsed rule table is put in the config slot named for compound rules, where
        // CheckCompound and CheckCompoundRule read it.
        InstallFixed(SCfgSlotOf(kItemCompoundRuleName),
                     itemtest::Parse<STabConfigHelper>(creator, itemtest::TabText(creator, rows)));
        // Potions usable for rule 1 are stack 11 (3) and stacks 12 and 13 (1 each); stack 14 sits
        // in the store and stack 15 gets locked. Stack 16 holds 4 herbs, 17 is a note, and 18 is
        // the equipped robe.
        ASSERT_TRUE(Give(kPotion, 3, 11, kPosItemBox, 0));
        ASSERT_TRUE(Give(kPotion, 1, 12, kPosItemBox, 1));
        ASSERT_TRUE(Give(kPotion, 1, 13, kPosTaskBox, 0));
        ASSERT_TRUE(Give(kPotion, 5, 14, kPosStore, 0));
        ASSERT_TRUE(Give(kPotion, 5, 15, kPosItemBox, 2));
        // A lock count of 1 makes stack 15 unusable as material.
        List().SearchID(15)->fields[kItemFldLockCount] = 1;
        ASSERT_TRUE(Give(kHerb, 4, 16, kPosItemBox, 3));
        ASSERT_TRUE(Give(kNote, 1, 17, kPosTaskBox, 1));
        ASSERT_TRUE(Give(kRobe, 1, 18, kPosEquip, 2));
    }
};

TEST_F(ItemListCompound, MaterialsAgainstRules)
{
    struct Case {
        const char* name;
        int32_t rule;
        uint32_t source;
        std::vector<uint32_t> materials;
        int32_t code;
        int32_t cost;
        std::vector<int32_t> used;   // per material slot
    } cases[] = {
        {"one stack covers the need", 1, 0, {11}, 0, 100, {2}},
        {"two small stacks together", 1, 0, {12, 13}, 0, 100, {1, 1}},
        {"too few", 1, 0, {12}, 1, 0, {0}},
        {"optional material adds its cost", 1, 0, {16, 11}, 0, 150, {1, 2}},
        {"a store stack is not usable", 1, 0, {14}, 1, 0, {0}},
        {"a locked stack is not usable", 1, 0, {15}, 1, 0, {0}},
        {"unknown ids only", 1, 0, {99, 98}, 1, 0, {0, 0}},
        {"an unmatched material is fine", 1, 0, {17, 11}, 0, 100, {0, 2}},
        {"an unmatched material refuses a perfect match", 2, 0, {17, 11}, 1, 0, {0, 0}},
        {"source item missing", 3, 77, {11}, 2, 0, {0}},
        {"source item of another kind", 3, 11, {12}, 1, 0, {0}},
        {"source item matches", 3, 18, {12}, 0, 30, {1}},
        {"rule type -1", 4, 0, {11}, 4, 0, {0}},
        {"no such rule", 9, 0, {11}, 4, 0, {0}},
        // Refused at the first material, keeping what it filled.
        {"nothing required", 5, 0, {11}, 1, 1, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unused material slots stay 0.
        uint32_t mats[SCompoundCheckResult::kSlots] = {};
        for (size_t i = 0; i < c.materials.size(); ++i)
            mats[i] = c.materials[i];
        SCompoundCheckResult result;
        // -7 is a marker, so a check that leaves totalCost unset fails on the compare below.
        result.totalCost = -7;
        EXPECT_EQ(List().CheckCompoundRule(c.rule, 0, &result, c.source, mats, 0), c.code);
        // Codes 4 (rule missing or of type -1) and 2 (source item missing) stop the check before
        // the result is filled, so their results are not compared.
        if (c.code == 4 || c.code == 2)
            continue;
        EXPECT_EQ(result.totalCost, c.cost);
        for (size_t i = 0; i < c.used.size(); ++i)
            EXPECT_EQ(result.usedCounts[i], c.used[i]) << i;
    }
}

TEST_F(ItemListCompound, RecordOfAnUnmetNeedKeepsWhatIsStillMissing)
{
    // Stack 12 holds one potion, one short of the two that rule 1 needs.
    const uint32_t mats[SCompoundCheckResult::kSlots] = {12};
    SCompoundCheckResult result;
    EXPECT_EQ(List().CheckCompound(1, 0, &result, 0, mats, 0), 1);
    EXPECT_EQ(result.entries[0].condType, 1);
    EXPECT_EQ(result.entries[0].satisfied, 0);
    // remaining is 2 needed minus 1 given, which is 1.
    EXPECT_EQ(result.entries[0].remaining, 1);
    // Entry 1 is the optional herb, whose condition type is 0.
    EXPECT_EQ(result.entries[1].condType, 0);
    // Without a live owner nothing is looked at.
    EXPECT_EQ(List().CheckCompound(1, 5, &result, 0, mats, 0), 1);
    EXPECT_EQ(List().CheckCompoundRule(1, 5, &result, 0, mats, 0), 1);
}

} // namespace
