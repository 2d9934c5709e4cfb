/*
 * Tests the player feature tables: declared column and key names, per-row weight totals, star
 * lists grouped by type, house-level limits and upgrade costs, and cooldown lookup. Each test
 * builds rows as column-to-cell maps, parses them with ParseRows, then downcasts the result to its
 * set type to query it. The cases rely on missing or empty integer cells reading -1, and on
 * out-of-range indexes answering 0, -1 or kHouseCostNone.
 */
#include "config/player_feature_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/config/table_fixture.h"

namespace {

using cfgtest::ParseRows;
using cfgtest::Row;
using cfgtest::TablePtr;

TEST(PlayerFeatureTables, DeclaredColumnsAndKeys)
{
    cfgtest::ExpectColumns({
        {&gConstellationSetCreator, 27, 17, "constellation_speedmatch_weight_11"},
        {&gConstellationSetCreator, 27, 26, "constellation_stamp_addattrval2"},
        {&gConstellBuffSetCreator, 2, 1, "constell_buff_weight"},
        {&gConstellStarSetCreator, 11, 10, "constellstar_cooldown"},
        {&gPlayerHouseLvCreator, 18, 17, "house_lv_isplantlmt"},
        {&gCoolDownCreator, 6, 5, "cooldowncfg_cost_ib_cfg1"},
        {&gFuncSwitchCfgCreator, 3, 2, "funcswitch_notifyclient"},
        {&gLifeResSetCreator, 12, 11, "life_skill_res_skillid"},
        {&gChatImageSetCreator, 2, 1, "chat_face_image"},
        {&gPlantSetCreator, 14, 13, "plant_dephydration_persist"},
    });
    const auto& wedding = gMarriageCfgCreator.GetSections().at(1).keys;
    // The section holds 58 keys: 14 leading keys, then a 40-key knight figure block, then 4
    // trailing keys starting at 54. The block's 20 index keys come first, so figureval_0 sits at
    // 14 + 20 = 34.
    ASSERT_EQ(wedding.size(), 14u + 40u + 4u);
    EXPECT_EQ(wedding[14].name, "wedding_knight_figureidx_0");
    EXPECT_EQ(wedding[14 + 5 * 4].name, "wedding_knight_figureval_0");
    EXPECT_EQ(wedding[54].name, "wedding_rolename_man");
    EXPECT_EQ(gMarriageCfgCreator.GetSections().at(0).keys.size(), 16u);
    const auto& constell = gConstellCfgCreator.GetSections().at(0).keys;
    ASSERT_EQ(constell.size(), 10u);
    EXPECT_EQ(constell[2].name, "etched_max_usecnt");
    EXPECT_EQ(constell[8].name, "openfunc_lv");
}

TEST(PlayerFeatureTables, ConstellationWeightTotals)
{
    std::vector<Row> rows;
    // Row r starts with all 12 weight cells at r + 1, so its total is 12 * (r + 1) before the
    // edits below.
    for (int32_t r = 0; r < 13; ++r) {
        Row row;
        for (int32_t c = 0; c < 12; ++c)
            row[kConstellSpeedMatchWeight0 + c] = std::to_string(r + 1);
        rows.push_back(row);
    }
    rows[1][kConstellSpeedMatchWeight0 + 3] = "-100";  // negative: left out
    rows[2][kConstellSpeedMatchWeight0 + 5] = "";      // empty: -1, left out
    for (int32_t c = 0; c < 12; ++c)
        rows[3][kConstellSpeedMatchWeight0 + c] = "2147483647";
    TablePtr t = ParseRows(gConstellationSetCreator, rows);
    ASSERT_TRUE(t);
    auto* set = dynamic_cast<SConstellationSet*>(t.get());
    // Each total adds one row's 12 cells. Row 1 drops its -100 cell for 11 * 2 = 22, row 2 drops
    // its empty cell for 11 * 3 = 33, and row 3 stops at INT32_MAX. Only rows 0..11 get a total,
    // yet the row count stays 13.
    EXPECT_EQ(set->GetWeightTotal(0), 12);
    EXPECT_EQ(set->GetWeightTotal(1), 2 * 11);
    EXPECT_EQ(set->GetWeightTotal(2), 3 * 11);
    EXPECT_EQ(set->GetWeightTotal(3), INT32_MAX);
    EXPECT_EQ(set->GetWeightTotal(11), 12 * 12);
    EXPECT_EQ(set->GetWeightTotal(12), 0) << "a thirteenth row gets no total";
    EXPECT_EQ(set->GetWeightTotal(-1), 0);
    EXPECT_EQ(SCfgGetRowCount(t.get()), 13);

    // The total skips -9, and 5 plus INT32_MAX clamps at INT32_MAX. In the second table the empty
    // row reads -1 and is skipped as well, leaving 5.
    TablePtr buffs = ParseRows(gConstellBuffSetCreator, {{{kConstellBuffWeight, "5"}}, {{kConstellBuffWeight, "-9"}},
                                                         {{kConstellBuffWeight, "2147483647"}}});
    EXPECT_EQ(dynamic_cast<SConstellBuffSet*>(buffs.get())->GetWeightTotal(), INT32_MAX);
    TablePtr few = ParseRows(gConstellBuffSetCreator, {{{kConstellBuffWeight, "5"}}, {{kConstellBuffWeight, "-9"}}, {}});
    EXPECT_EQ(dynamic_cast<SConstellBuffSet*>(few.get())->GetWeightTotal(), 5);
}

TEST(PlayerFeatureTables, StarListsByType)
{
    auto star = [](const char* id, const char* type, const char* order) {
        return Row{{kConstellStarId, id}, {kConstellStarType, type}, {kConstellStarOrderId, order}};
    };
    // Type 0 has stars 1, 2 and 6 with orders 30, 10 and 20, so its list reads 2, 6, 1. Stars 5
    // and 7 have type -1 (star 7 through its empty cell) and join no list.
    TablePtr t = ParseRows(gConstellStarSetCreator, {star("1", "0", "30"), star("2", "0", "10"), star("3", "11", "1"),
                                                     star("4", "12", "0"), star("5", "-1", "0"), star("6", "0", "20"),
                                                     star("7", "", "0")});
    ASSERT_TRUE(t);
    auto* stars = dynamic_cast<SConstellStarSet*>(t.get());
    const struct {
        int32_t type, index, star;
    } cases[] = {
        {0, 0, 2}, {0, 1, 6}, {0, 2, 1}, {0, 3, 0}, {0, -1, 0}, {11, 0, 3}, {11, 1, 0},
        {12, 0, 0}, {-1, 0, 0}, {5, 0, 0}, {-2147483647 - 1, 0, 0},
    };
    // Type 12 is expected to have no list, although star 4 stores 12, as the row read below
    // confirms. A bad index or type gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(stars->GetStarOfType(c.type, c.index), c.star) << c.type << "/" << c.index;
    EXPECT_EQ(SCfgRow::GetInt(kConstellStarType, SGetConstellStarRow(4, t.get())), 12);
    EXPECT_EQ(SGetConstellStarRow(8, t.get()).row, nullptr);
}

// Column 2 is the house flag, 7 and 5 the land flag and limit, 12 and 10 the output flag and
// limit, and 17 and 15 the plant flag and text. Columns 1, 3/4, 8/9 and 13/14 hold fixed upgrade
// values.
Row House(const char* isHouse, const char* isLand, const char* land, const char* isOutput, const char* output,
          const char* isPlant, const char* plant)
{
    return {{1, "100"}, {2, isHouse}, {3, "1"}, {4, "40"}, {5, land}, {7, isLand}, {8, "2"}, {9, "90"},
            {10, output}, {12, isOutput}, {13, "3"}, {14, "140"}, {15, plant}, {17, isPlant}};
}

TEST(PlayerFeatureTables, HouseLimits)
{
    const std::string longPlant(50, 'p');
    TablePtr t = ParseRows(gPlayerHouseLvCreator, {
                                                      House("0", "0", "11", "0", "21", "0", "a"),
                                                      House("0", "1", "12", "0", "22", "0", "b"),
                                                      House("1", "1", "13", "0", "23", "1", longPlant.c_str()),
                                                  });
    ASSERT_TRUE(t);
    auto* h = dynamic_cast<SPlayerHouseLv*>(t.get());
    // Each limit comes from the first flagged row: the house flag is set only on row 3, land is
    // first flagged on row 2 (limit 12), and output is never flagged, so its limit is 0. The
    // 50-character plant text is cut to 34, and the markers for parts 0..3 give those levels: 3,
    // 2, 0, 3.
    EXPECT_EQ(h->GetHouseLimitLevel(), 3);
    EXPECT_EQ(h->GetPlantLandLimit(), 12);
    EXPECT_EQ(h->GetOutputLimit(), 0);
    EXPECT_EQ(h->GetPlantLimit(), std::string(34, 'p'));
    const int32_t markers[] = {3, 2, 0, 3};
    for (int32_t p = 0; p < 4; ++p)
        EXPECT_EQ(h->GetLimitMarker(p), markers[p]) << p;
    EXPECT_EQ(h->GetLimitMarker(4), 0);
    EXPECT_EQ(h->GetLimitMarker(-1), 0);

    // An empty flag cell reads -1 and counts as set.
    TablePtr empty = ParseRows(gPlayerHouseLvCreator, {House("", "0", "5", "0", "6", "0", "c")});
    EXPECT_EQ(dynamic_cast<SPlayerHouseLv*>(empty.get())->GetHouseLimitLevel(), 1);
    TablePtr none = ParseRows(gPlayerHouseLvCreator, {House("0", "0", "5", "0", "6", "0", "c")});
    auto* n = dynamic_cast<SPlayerHouseLv*>(none.get());
    EXPECT_EQ(n->GetHouseLimitLevel(), 0);
    EXPECT_EQ(n->GetPlantLimit(), "");
    EXPECT_EQ(n->GetLimitMarker(3), 0);

    // Part 0 costs column 1's 100 and needs the level asked. Parts 1..3 read need and cost from
    // columns 3/4, 8/9 and 13/14, five apart. Levels outside 1..3 and parts outside 0..3 give
    // kHouseCostNone.
    const struct {
        int32_t level, part, cost, need;
    } cases[] = {
        {1, 0, 100, 1}, {3, 0, 100, 3}, {2, 1, 40, 1}, {2, 2, 90, 2}, {2, 3, 140, 3},
        {0, 0, kHouseCostNone, kHouseCostNone}, {4, 0, kHouseCostNone, kHouseCostNone},
        {1, 4, kHouseCostNone, kHouseCostNone}, {1, -1, kHouseCostNone, kHouseCostNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SPlayerHouseLv::GetUpLvCost(t.get(), c.level, c.part), c.cost) << c.level << "/" << c.part;
        EXPECT_EQ(SPlayerHouseLv::GetUpLvNeedHouseLv(t.get(), c.level, c.part), c.need) << c.level << "/" << c.part;
    }
    // With only two rows there is no level 3, so the lookup gives kHouseCostNone.
    TablePtr two = ParseRows(gPlayerHouseLvCreator, {House("0", "0", "", "0", "", "0", ""), House("0", "0", "", "0", "", "0", "")});
    EXPECT_EQ(SPlayerHouseLv::GetUpLvNeedHouseLv(two.get(), 3, 0), kHouseCostNone);
}

TEST(PlayerFeatureTables, CoolDownRows)
{
    // Row id 1 is found, while ids 0 and 2 leave the row view null.
    TablePtr t = ParseRows(gCoolDownCreator, {{{0, "1"}, {1, "potions"}}});
    EXPECT_STREQ(SCfgRow::GetStr(1, SGetCoolDownRow(1, t.get())), "potions");
    EXPECT_EQ(SGetCoolDownRow(0, t.get()).row, nullptr);
    EXPECT_EQ(SGetCoolDownRow(2, t.get()).row, nullptr);
}

} // namespace
