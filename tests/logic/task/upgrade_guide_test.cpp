// The upgrade guide's table queries and the cool-down clearing costs and
// request of the local player.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/activity_tables.h"
#include "config/player_feature_tables.h"
#include "player/player.h"
#include "player/player_set.h"
#include "task/upgrade_guide.h"
#include "tests/logic/player/feature_test_util.h"

namespace {

using playertest::NamedRow;

// Each test starts with a local player entered and held in me. Every table a test needs is
// installed by that test.
class UpgradeGuideTest : public playertest::FeatureCore {
protected:
    void SetUp() override
    {
        FeatureCore::SetUp();
        Enter();
        me = SGetMe();
        ASSERT_NE(me, nullptr);
    }

    // An upgrade table of `rows` rows; row r (level r + 1) names function
    // icons up to `funcs[r]` and activities up to `acts[r]`.
    void UseUpgradeRows(int32_t rows)
    {
        // Row r is level r + 1. Its text cells are named after row and entry, so level 2 entry 3
        // reads "hard13". Activity ids are 100 * r + k + 1, so level 2 entry 4 is 105.
        std::vector<NamedRow> named;
        for (int32_t r = 0; r < rows; ++r) {
            NamedRow row{{"upgradecommend_grade_lv", std::to_string(r + 1)}};
            for (int32_t k = 0; k < 4; ++k) {
                row["upgradecommend_instance_hardlv" + std::to_string(k)] = "hard" + std::to_string(r) + std::to_string(k);
                row["upgradecommend_instance_describing" + std::to_string(k)] = "inst" + std::to_string(r) + std::to_string(k);
                row["upgradecommend_function_describ" + std::to_string(k)] = "desc" + std::to_string(r) + std::to_string(k);
            }
            // Row 0: two icons, then a gap; three activities, then a 0.
            // Other rows: every icon and activity.
            for (int32_t k = 0; k < 4; ++k)
                if (r != 0 || k != 2)
                    row["upgradecommend_function_icon" + std::to_string(k)] = "icon" + std::to_string(r) + std::to_string(k);
            for (int32_t k = 0; k < 5; ++k)
                row["upgradecommend_activity_id" + std::to_string(k)] = r == 0 && k == 3 ? "0" : std::to_string(100 * r + k + 1);
            named.push_back(row);
        }
        // The rows become the table in the "upgradecommend" slot of the fixed tables.
        UseFixedTable(SCfgSlotOf("upgradecommend"), gUpgradeCommendCfgCreator, named);
    }

    SPlayerUpgrade& Guide() { return me->m_TaskAgents.Upgrade; }
    SPlayerCoolDownAgent& CoolDown() { return me->m_TaskAgents.CoolDown; }

    SPlayer* me = nullptr;
};

// A level row (the level table wants its experience) with its guide cell.
NamedRow Level(const char* guide)
{
    return {{"lv_exp_low", "100"}, {"lv_exp_high", "0"}, {"lv_guide_enable", guide}};
}

// Null becomes "nil", so a missing entry (null) and a missing row (empty text) can be told apart.
std::string Text(const char* text) { return text == nullptr ? "nil" : text; }

// Entries run from 0 to 3. An entry outside that range gives null at any level, a level without a
// row gives empty texts, and the icon gap of level 1 gives an empty icon.
TEST_F(UpgradeGuideTest, TextsOfALevel)
{
    UseUpgradeRows(60);
    const struct {
        int32_t level, k;
        const char* hard;
        const char* inst;
        const char* icon;
        const char* desc;
    } cases[] = {
        {1, 0, "hard00", "inst00", "icon00", "desc00"},
        {2, 3, "hard13", "inst13", "icon13", "desc13"},
        {1, 2, "hard02", "inst02", "", "desc02"},
        {61, 3, "", "", "", ""},                       // no such row
        {0, 0, "", "", "", ""},
        {INT32_MIN, 0, "", "", "", ""},
        {1, 4, "nil", "nil", "nil", "nil"},            // no such entry
        {61, 4, "nil", "nil", "nil", "nil"},
        {1, -1, "nil", "nil", "nil", "nil"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(Guide().GetInstanHardlv(c.level, c.k)), c.hard) << c.level << "/" << c.k;
        EXPECT_EQ(Text(Guide().GetInstanDescrib(c.level, c.k)), c.inst) << c.level << "/" << c.k;
        EXPECT_EQ(Text(Guide().GetFuncIcon(c.level, c.k)), c.icon) << c.level << "/" << c.k;
        EXPECT_EQ(Text(Guide().GetFunDescrib(c.level, c.k)), c.desc) << c.level << "/" << c.k;
    }
}

// Activity entries run from 0 to 4. A level without a row gives -1 for a valid entry and 0 for an
// entry outside, and the stored "0" of level 1 entry 3 comes back as 0.
TEST_F(UpgradeGuideTest, ActivitiesAndCounts)
{
    UseUpgradeRows(60);
    const struct {
        int32_t level, k, id;
    } ids[] = {{1, 0, 1}, {1, 3, 0}, {2, 4, 105}, {1, 5, 0}, {1, -1, 0}, {61, 0, -1}, {0, 0, -1}, {0, 5, 0}};
    for (const auto& c : ids)
        EXPECT_EQ(Guide().GetActivId(c.level, c.k), c.id) << c.level << "/" << c.k;

    // Counts stop at the first empty icon or 0 id. Level 1 has icons 0 and 1 before the gap, so
    // its count is 2. Its activities are 1, 2 and 3 before the 0, so that count is 3.
    const struct {
        int32_t level, funcs, acts;
    } counts[] = {
        {1, 2, 3},     // the first row: stops at the first gap
        {2, 4, 5},
        {60, 4, 5},
        {61, 0, 5},    // beyond the file: unreadable ids count as -1
        {255, 0, 5},
        {256, 0, 0},
        {0, 0, 0},
        {-1, 0, 0},
        {INT32_MIN, 0, 0},
    };
    for (const auto& c : counts) {
        EXPECT_EQ(Guide().GetFuncNum(c.level), c.funcs) << c.level;
        EXPECT_EQ(Guide().GetActivNum(c.level), c.acts) << c.level;
    }
}

TEST_F(UpgradeGuideTest, WithoutTheTableEverythingIsEmpty)
{
    // Without the table a valid entry still gives empty text, and an entry outside the range gives
    // null.
    EXPECT_EQ(Text(Guide().GetFuncIcon(1, 0)), "");
    EXPECT_EQ(Text(Guide().GetFuncIcon(1, 4)), "nil");
    EXPECT_EQ(Guide().GetActivId(1, 0), -1);
    EXPECT_EQ(Guide().GetFuncNum(1), 0);
    EXPECT_EQ(Guide().GetActivNum(1), 0);
}

TEST_F(UpgradeGuideTest, NeedGuideReadsTheLevelTableOfTheProfession)
{
    // world.prof chooses which level table NeedGuide reads. Level n reads the guide cell of row n
    // - 1, so level 3 gives 7, and levels 0, 4 and -1 give 0.
    world.prof = 2;
    UseLevelTable({Level("1"), Level("0"), Level("7")}, 2);
    UseLevelTable({Level("9")}, 0);
    const struct {
        int32_t level, guide;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 7}, {4, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Guide().NeedGuide(c.level), c.guide) << c.level;
    // Only the tables of second index 0 exist.
    me->m_TaskAgents.PlayerLvSub = 1;
    EXPECT_EQ(Guide().NeedGuide(1), 0);
    me->m_TaskAgents.PlayerLvSub = 0;
    world.prof = 0;
    EXPECT_EQ(Guide().NeedGuide(1), 9);
}

TEST_F(UpgradeGuideTest, ClearingCostsAndName)
{
    UseFixedTable(SCfgSlotOf("CoolDownCfg"), gCoolDownCreator,
                  {{{"cooldowncfg_name", "Jump"}, {"cooldowncfg_cost_ib_cfg0", "10"}, {"cooldowncfg_cost_ib_cfg1", "30"}},
                   {{"cooldowncfg_name", "Huge"}, {"cooldowncfg_cost_ib_cfg0", "2147483647"},
                    {"cooldowncfg_cost_ib_cfg1", "-2147483648"}},
                   {{"cooldowncfg_name", "Neg"}, {"cooldowncfg_cost_ib_cfg0", "-2147483648"},
                    {"cooldowncfg_cost_ib_cfg1", "2147483647"}}});
    EXPECT_EQ(std::string(CoolDown().GetCoolDownName(1)), "Jump");
    EXPECT_EQ(std::string(CoolDown().GetCoolDownName(4)), "");
    EXPECT_EQ(std::string(CoolDown().GetCoolDownName(0)), "");
    // Cost is (cfg0 x (cleared + 1) - cfg1) x 10 in 64 bits, and negative results give 0. Id names
    // rows from 1, so ids 0 and 4 find none.
    const struct {
        int32_t id, cleared;
        int64_t cost;
    } cases[] = {
        {1, 0, 0},      // (10 x 1 - 30) x 10 is negative
        {1, 2, 0},      // exactly 0
        {1, 3, 100},    // (10 x 4 - 30) x 10
        {1, -5, 0},
        {1, INT32_MAX, (10 * (int64_t{INT32_MAX} + 1) - 30) * 10},  // no 32-bit wrap of c + 1
        {2, 0, (int64_t{INT32_MAX} + 2147483648LL) * 10},
        // Past the 64-bit range: held at the limit, never wrapped.
        {2, INT32_MAX, INT64_MAX},
        {3, INT32_MIN, INT64_MAX},
        {3, 0, 0},
        {4, 3, 0},      // no row
    };
    for (const auto& c : cases) {
        // The clear count read by GetClearCDCost lives in the player's task agents.
        me->m_TaskAgents.CoolDownClearCnt = c.cleared;
        EXPECT_EQ(CoolDown().GetClearCDCost(c.id), c.cost) << c.id << "/" << c.cleared;
    }
}

TEST_F(UpgradeGuideTest, ClearingRequestNeedsPlayerAvatarAndRow)
{
    UseFixedTable(SCfgSlotOf("CoolDownCfg"), gCoolDownCreator, {{{"cooldowncfg_name", "Jump"}}});
    me->m_TaskAgents.CoolDownClearCnt = 1000000;  // the price is the server's to check
    // Returns 1 and queues one ClearCD request whose argument is the id as an unsigned integer. It
    // is compared byte for byte with a message built the same way.
    EXPECT_EQ(CoolDown().ReqClearCDTime(1), 1);
    ASSERT_EQ(TakeRequests(), std::vector<std::string>{"ClearCD"});
    SRpcMsg want;
    want.Begin("ClearCD");
    want.Args().PutUInt(1);
    EXPECT_EQ(sentFrames[0], playertest::Bytes(want.Data(), want.Data() + want.Length()));

    EXPECT_EQ(CoolDown().ReqClearCDTime(2), 0);  // no row
    // With no avatar the request is refused with 0, and nothing is sent.
    world.avatar = false;
    EXPECT_EQ(CoolDown().ReqClearCDTime(1), 0);
    EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(UpgradeGuideTest, AnAbsentPlayerAnswersTheDefaults)
{
    UseFixedTable(SCfgSlotOf("CoolDownCfg"), gCoolDownCreator,
                  {{{"cooldowncfg_cost_ib_cfg0", "10"}, {"cooldowncfg_cost_ib_cfg1", "0"}}});
    UseLevelTable({Level("1")}, 0);
    SPlayerTaskAgents detached;
    // Agents set up for slot 5 belong to no player, so every query gets the default answer and
    // nothing is sent.
    detached.Init(5);  // a slot no player holds
    EXPECT_EQ(detached.CoolDown.GetClearCDCost(1), 0);
    EXPECT_EQ(detached.CoolDown.ReqClearCDTime(1), 0);
    EXPECT_EQ(detached.Upgrade.NeedGuide(1), 0);
    EXPECT_TRUE(TakeRequests().empty());
    // The local player's agents still read the table with a clear count of 0: (10 x 1 - 0) x 10 =
    // 100.
    EXPECT_EQ(me->m_TaskAgents.CoolDown.GetClearCDCost(1), 100);
}

} // namespace
