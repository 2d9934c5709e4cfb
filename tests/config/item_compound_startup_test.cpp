/*
 * Runs the client's start-up, SInitLogicCfg and then SInitClientCfgList, over the sample game
 * folder. It checks that the compound, lottery and star-soul tables reach the client config list
 * and answer its lookups. The parameterised suite runs once with loose files and once with
 * bundles, and TearDown releases the list before the logic tables. A separate case writes a
 * compound rules file whose source cell is not an item filter and expects the start-up to fail
 * with exactly one log line.
 */
#include "config/cfg_startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/item_compound_tables.h"
#include "config/item_lottery_tables.h"
#include "config/item_starsoul_tables.h"
#include "tests/config/cfg_test_util.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

// The compound, lottery and star-soul tables in the client's own start-up
// over the sample game folder, in loose and bundle mode, and a compound
// rules file that the start-up refuses.

namespace {

using zktest::GameFolder;

class ItemTablesStartup : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override
    {
        // Releases in the reverse of the order the test initialises.
        SReleaseClientCfgList();
        SReleaseLogicCfg();
    }
    zktest::CfgLogCapture m_log;
};

INSTANTIATE_TEST_SUITE_P(Modes, ItemTablesStartup, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Loose" : "Bundles"; });

TEST_P(ItemTablesStartup, SampleTablesReachTheReaderBlock)
{
    GameFolder game(GetParam());
    // On failure, the first captured log line is shown.
    ASSERT_TRUE(SInitLogicCfg()) << (m_log.Lines().empty() ? "" : m_log.Lines()[0]);
    ASSERT_TRUE(SInitClientCfgList());
    const SClientCfgList& list = SGetClientCfgList();

    // The sample shop lists rule 1 (priority 2) on row 0 and rule 2
    // (priority 1) on row 1: the window walks row 1 first.
    ASSERT_EQ(list.GetCompoundShopEntryCount(1), 2);
    // Shop n's entries live at index n - 1, so entries[0] is shop 1.
    EXPECT_EQ(list.m_compound.entries[0][0].row, 1);
    EXPECT_EQ(list.m_compound.entries[0][1].row, 0);
    EXPECT_EQ(list.GetCompoundShopEntryCount(2), 0);
    EXPECT_EQ(list.GetCompoundShopCost(1, 1), 500);
    EXPECT_STREQ(list.GetCompoundShopTag(1, 0), "herb");
    EXPECT_NE(list.GetCompoundShopInfoRow(1).row, nullptr);
    // The sample's first random table fills slot 0, and slot 1 stays null.
    EXPECT_NE(SCfgSlotTable(list.m_compound.randoms, kCompoundRandomCount, 0), nullptr);
    EXPECT_EQ(list.m_compound.randoms[1], nullptr);
    for (const char* name : {"compoundinfo", "compound1", "compoundrandom1", "CompoundFlag", "starsoulquery",
                             "starsoulattr", "LotteryCfg"})
        EXPECT_NE(SGetCfgByName(name), nullptr) << name;

    auto* lottery = dynamic_cast<SLotteryCfg*>(SGetCfgByName("LotteryCfg"));
    ASSERT_NE(lottery, nullptr);
    ASSERT_NE(SGetLotteryAreaCfgTable(), nullptr);
    EXPECT_EQ(lottery->GetPageArea(0, 1), 2);
    EXPECT_EQ(lottery->GetPageItemCount(0, 0), 2);

    auto* souls = dynamic_cast<SStarSoulQueryCfg*>(SGetCfgByName("starsoulquery"));
    ASSERT_NE(souls, nullptr);
    SStarSoulQuery q;
    q.part = 3;
    // A query that sets only part 3 finds star soul 1 in the sample data.
    EXPECT_EQ(souls->FindStarSouls(q), std::vector<int32_t>{1});
}

TEST(ItemTablesStartupFailure, CompoundSourceThatIsNoFilterIsReported)
{
    zktest::CfgLogCapture log;
    GameFolder game(true);
    // Row 0 is empty. Row 1's source text is not an item filter, which fails the rules table and
    // with it the whole start-up.
    std::vector<cfgtest::Row> rows = {{}, {{kCompoundRuleSrcItem, "two helms"}}};
    zktest::WriteFile("settings/item/compound.txt", cfgtest::TabText(gItemCompoundRuleCreator, rows));
    EXPECT_FALSE(SInitLogicCfg());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"ItemCompund Cfg Load Failed"});
    SReleaseLogicCfg();
}

} // namespace
