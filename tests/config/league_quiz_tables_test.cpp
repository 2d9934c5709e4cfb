/*
 * Checks the league, battle-race and quiz config creators against fixed expectations. It covers
 * the position of keys and the counts of sections and columns, the pray weight total read from a
 * parsed `[LeaguePray]` section, and the upgrade cost lookups on a one-row table. Parsing goes
 * through the `cfgtest` fixture helpers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/league_tables.h"
#include "config/quiz_race_tables.h"
#include "tests/config/table_fixture.h"

namespace {

using cfgtest::ParseRows;
using cfgtest::Row;
using cfgtest::TablePtr;

// Uses `at`, so a section or key index past the end throws and fails the test instead of reading
// outside the vectors.
std::string KeyName(const SIniConfigCreator& c, int32_t section, int32_t key)
{
    return c.GetSections().at(static_cast<size_t>(section)).keys.at(static_cast<size_t>(key)).name;
}

TEST(LeagueQuizTables, KeyOrder)
{
    // Each case names one key by creator, section and key index.
    const struct {
        const SIniConfigCreator* creator;
        int32_t section, key;
        const char* name;
    } cases[] = {
        {&gBattleRaceCfgCreator, 2, 0, "finalsrace_mapid"},
        {&gBattleRaceCfgCreator, 2, 2, "finalswatch_maxnum0"},
        {&gBattleRaceCfgCreator, 2, 4, "finalswatch_revivepos00"},
        {&gBattleRaceCfgCreator, 2, 5, "finalswatch_revivepos01"},
        {&gBattleRaceCfgCreator, 2, 7, "finalswatch_costnum1"},
        {&gBattleRaceCfgCreator, 2, 9, "finalswatch_revivepos11"},
        {&gBattleRaceCfgCreator, 2, 10, "finals_work_week0"},
        {&gBattleRaceCfgCreator, 3, 16, "op_award_item00"},
        {&gBattleRaceCfgCreator, 3, 26, "op_award_item_isbind00"},
        {&gBattleRaceCfgCreator, 3, 36, "op_award_item10"},
        {&gBattleRaceCfgCreator, 1, 6, "qualify_work_time0"},
        {&gAnswerCommonCfgCreator, 0, 6, "gold_param_b"},
        {&gLeagueCfgCreator, 0, 39, "league_applyleader_duration"},
        {&gLeagueCfgCreator, 5, 5, "pray_item_weight0"},
        {&gLeagueCfgCreator, 8, 4, "rule1_league0_against"},
        {&gLeagueCfgCreator, 9, 10, "announce_warrule_type0_time0"},
        {&gLeagueCfgCreator, 9, 11, "announce_warrule_type1_time0"},
        {&gLeagueCfgCreator, 9, 13, "announce_warrule_type0_time1"},
        {&gLeagueCfgCreator, 9, 19, "admission_warrule_type0_time0"},
        {&gLeagueCfgCreator, 9, 55, "signup_need_createtime"},
        {&gLeagueCfgCreator, 12, 8, "war_leader_arawditem0"},
        {&gLeagueCfgCreator, 12, 15, "war_leader1_arawditem0"},
        {&gLeagueCfgCreator, 12, 21, "war_leader7_arawditem0"},
        {&gLeagueCfgCreator, 13, 15, "war_rank7_score_cfg1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyName(*c.creator, c.section, c.key), c.name);
    EXPECT_EQ(gLeagueCfgCreator.GetSections().size(), 14u);
    EXPECT_EQ(gLeagueCfgCreator.GetSections()[13].name, "LeagueWarScoreCfg");
    // Section 3 has 16 leading keys, then 40 more starting with `op_award_item00` at index 16.
    EXPECT_EQ(gBattleRaceCfgCreator.GetSections()[3].keys.size(), 16u + 40u);
    EXPECT_EQ(gAnswerQuestCfgCreator.GetSchema().columns.size(), 10u);
    EXPECT_EQ(gQuestionRewardCfgCreator.GetSchema().columns.size(), 4u);
    EXPECT_EQ(gLeagueWarAwardCfgCreator.GetSchema().columns.at(16).name, "leaguewar_member_award7");
    EXPECT_EQ(gLeagueBuildUpgradeSetCreator.GetSchema().columns.size(), 17u);
}

// Worked totals: 5+6+7+8+9 = 35. With only weight0 = 5 present, the total is 5 + 4·(−1) = 1. Two
// weights of INT32_MAX plus zeros are expected to total INT32_MAX, not wrap.
TEST(LeagueQuizTables, PrayWeightTotal)
{
    const struct {
        const char* pray;
        int32_t total;
    } cases[] = {
        {"pray_item_weight0=5\r\npray_item_weight1=6\r\npray_item_weight2=7\r\npray_item_weight3=8\r\npray_item_weight4=9\r\n", 35},
        {"pray_item_weight0=5\r\n", 1},  // four missing keys count -1 each
        {"pray_item_weight0=2147483647\r\npray_item_weight1=2147483647\r\npray_item_weight2=0\r\npray_item_weight3=0\r\n"
         "pray_item_weight4=0\r\n",
         INT32_MAX},
    };
    for (const auto& c : cases) {
        // The header with CRLF is prepended so each case's keys parse inside the `[LeaguePray]`
        // section.
        TablePtr t = cfgtest::ParseIni(gLeagueCfgCreator, std::string("[LeaguePray]\r\n") + c.pray);
        ASSERT_TRUE(t) << c.pray;
        EXPECT_EQ(dynamic_cast<SLeagueCfg*>(t.get())->GetPrayWeightTotal(), c.total) << c.pray;
    }
}

TEST(LeagueQuizTables, UpgradeCosts)
{
    Row row;
    // Column c holds 100 + c, so every returned cost names the column it came from. Filling 17
    // columns matches the schema size checked above.
    for (int32_t c = 0; c < 17; ++c)
        row[c] = std::to_string(100 + c);
    TablePtr t = ParseRows(gLeagueBuildUpgradeSetCreator, {row});
    ASSERT_TRUE(t);
    // For level 1, building 0 reads column 4 and buildings 1 to 5 read columns 9 to 13.
    const int32_t gold[] = {104, 109, 110, 111, 112, 113};
    for (int32_t b = 0; b < 6; ++b) {
        EXPECT_EQ(SLeagueBuildUpgradeSet::GetCostGold(t.get(), 1, b), gold[b]) << b;
        // Prosperity comes from column 5 for building 0 and from column 14 for buildings 1 to 5.
        EXPECT_EQ(SLeagueBuildUpgradeSet::GetCostProsperity(t.get(), b, 1), b == 0 ? 105 : 114) << b;
    }
    // Building indices 6 and −1 fall outside 0..5, and both lookups answer −1.
    for (int32_t b : {6, -1}) {
        EXPECT_EQ(SLeagueBuildUpgradeSet::GetCostGold(t.get(), 1, b), -1);
        EXPECT_EQ(SLeagueBuildUpgradeSet::GetCostProsperity(t.get(), b, 1), -1);
    }
    // With a single row loaded, only level 1 is found; levels 2 and 0 give −1.
    EXPECT_EQ(SLeagueBuildUpgradeSet::GetCostGold(t.get(), 2, 0), -1);
    EXPECT_EQ(SLeagueBuildUpgradeSet::GetCostGold(t.get(), 0, 0), -1);
}

} // namespace
