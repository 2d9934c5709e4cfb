/*
 * Tests SConstellationMgr against small config tables that the fixture installs: a star table, a
 * twelve-row sign table with only sign 3 filled, and an ini with the etching step and the opening
 * level. Each fixture test builds a fresh manager after the tables are in place, so Init reads
 * them, and destroys it before the core. The tests cover the static birth-date lookup, table
 * queries with out-of-range arguments, and the success-chance arithmetic. They also send incoming
 * messages, checked by the player state they set and the script events they raise.
 */
#include "task/constellation_mgr.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/player_feature_tables.h"
#include "player/constellation.h"
#include "player/player.h"
#include "tests/logic/task/activity_test_util.h"
#include "tolua++.h"

namespace {

using activitytest::Bytes;
using activitytest::Events;

// Sign 3 has stars 1 (chance 40, attribute 2 +10) and 2 (chance 55,
// attribute 16 +20, outside the attributes); sign 4 has star 3 (attribute 2
// +7). Sign 3's row names its texts and three stamp bonuses.
class ConstellationMgrTest : public activitytest::ActivityCore {
protected:
    void SetUp() override
    {
        ActivityCore::SetUp();
        // Registers the type with tolua before the manager is built; SignTableQueries later
        // expects Lua to see a ConstellaMgr global.
        tolua_usertype(L(), "SConstellationMgr");
        // Columns per row are id, name, owning sign, a per-sign number, chance, attribute type and
        // value. Stars are queried by their zero-based order within a sign, so Beta is sign 3's
        // index 1.
        ASSERT_TRUE(InstallFixed(SCfgSlotOf("constellstar"), gConstellStarSetCreator,
                                 {
                                     {{0, "1"}, {1, "Alpha"}, {2, "3"}, {3, "1"}, {4, "40"}, {5, "2"}, {6, "10"}},
                                     {{0, "2"}, {1, "Beta"}, {2, "3"}, {3, "2"}, {4, "55"}, {5, "16"}, {6, "20"}},
                                     {{0, "3"}, {1, "Gamma"}, {2, "4"}, {3, "1"}, {4, "60"}, {5, "2"}, {6, "7"}},
                                 }));
        // One row per sign 0 to 11, all empty but row 3. Column 20 is the stamp status id, 21 to
        // 23 the three stamp attribute types and 24 to 26 their values, so bonus index 2 is type 6
        // worth 300.
        std::vector<cfgtest::Row> rows(12);
        rows[3] = {{1, "Aries"}, {3, "3/21-4/20"}, {4, "base"}, {5, "detail"}, {18, "stamp"}, {19, "func"},
                   {20, "66"}, {21, "4"}, {22, "5"}, {23, "6"}, {24, "100"}, {25, "200"}, {26, "300"}};
        ASSERT_TRUE(InstallFixed(SCfgSlotOf("constellation"), gConstellationSetCreator, rows));
        // The step 7 is what GetUseItemAddSucPro returns and the level 30 what GetOpenFuncLv
        // returns.
        ASSERT_TRUE(InstallIni(SCfgSlotOf("constellcfg"), gConstellCfgCreator,
                               "[ConstellCommonVar]\r\netched_addpro=7\r\nopenfunc_lv=30\r\n"));
        mgr = std::make_unique<SConstellationMgr>();
        ASSERT_TRUE(mgr->Init());
        // Drops events raised while installing and initialising, so each test compares only its
        // own.
        ClearRaised();
    }
    void TearDown() override
    {
        // The manager goes away while the core it was set up in still exists.
        mgr.reset();
        ActivityCore::TearDown();
    }

    std::unique_ptr<SConstellationMgr> mgr;
};

// The day comes first and the month is zero-based. Sign 0 runs from 12/22 to 1/19 and each
// boundary moves one sign on, e.g. 3/20 gives 2 and 3/21 gives 3. A day past the month's length
// (2/29 is allowed) or a day or month out of range gives -1.
TEST(ConstellationSigns, BirthDatesAtEveryMonthsEdges)
{
    struct Case {
        int32_t month, day, sign;
    } cases[] = {
        {1, 1, 0},   {1, 19, 0},  {1, 20, 1},  {1, 31, 1},  {1, 32, -1},
        {2, 18, 1},  {2, 19, 2},  {2, 29, 2},  {2, 30, -1},
        {3, 20, 2},  {3, 21, 3},  {3, 31, 3},
        {4, 20, 3},  {4, 21, 4},  {4, 30, 4},  {4, 31, -1},
        {5, 20, 4},  {5, 21, 5},  {5, 31, 5},
        {6, 21, 5},  {6, 22, 6},  {6, 30, 6},  {6, 31, -1},
        {7, 22, 6},  {7, 23, 7},  {7, 31, 7},
        {8, 22, 7},  {8, 23, 8},  {8, 31, 8},
        {9, 22, 8},  {9, 23, 9},  {9, 30, 9},  {9, 31, -1},
        {10, 23, 9}, {10, 24, 10}, {10, 31, 10},
        {11, 21, 10}, {11, 22, 11}, {11, 30, 11}, {11, 31, -1},
        {12, 21, 11}, {12, 22, 0}, {12, 31, 0},  {12, 32, -1},
        {1, 0, -1},  {5, -3, -1}, {0, 10, -1}, {13, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SConstellationMgr::GetConstellByDataTime(c.day, c.month - 1), c.sign)
            << c.month << "/" << c.day;
}

TEST_F(ConstellationMgrTest, SignTableQueries)
{
    EXPECT_EQ(LuaText("ConstellaMgr ~= nil"), "true");
    EXPECT_STREQ(mgr->GetName(3), "Aries");
    EXPECT_STREQ(mgr->GetDateDesc(3), "3/21-4/20");
    EXPECT_STREQ(mgr->GetDetailDesc(3), "detail");
    EXPECT_STREQ(mgr->GetStampFuncPresent(3), "func");
    EXPECT_EQ(mgr->GetStampFshStatusId(3), 66);
    // -1 and 12 lie just outside the twelve signs: texts come back empty, ids and values 0,
    // attribute types -1.
    for (int32_t c : {-1, 12}) {
        EXPECT_STREQ(mgr->GetName(c), "");
        EXPECT_STREQ(mgr->GetStampPresent(c), "");
        EXPECT_EQ(mgr->GetStampFshStatusId(c), 0);
        EXPECT_EQ(mgr->GetStampAddAttrType(c, 0), -1);
        EXPECT_EQ(mgr->GetStampAddAttrVal(c, 0), 0);
    }
    EXPECT_EQ(mgr->GetStampAddAttrType(3, 2), 6);
    EXPECT_EQ(mgr->GetStampAddAttrVal(3, 2), 300);
    // Sign 3 has only three stamp bonuses, so index 3 is out of range.
    EXPECT_EQ(mgr->GetStampAddAttrType(3, 3), -1);
    EXPECT_EQ(mgr->GetStampAddAttrVal(3, 3), 0);
    EXPECT_EQ(mgr->GetUseItemAddSucPro(), 7);
    EXPECT_EQ(mgr->GetOpenFuncLv(), 30);
}

TEST_F(ConstellationMgrTest, StarQueries)
{
    // Sign 3 owns Alpha and Beta; sign 12 has no row at all.
    EXPECT_EQ(SConstellationMgr::GetStarNum(3), 2);
    EXPECT_EQ(SConstellationMgr::GetStarNum(12), 0);
    EXPECT_STREQ(mgr->GetStarName(3, 1), "Beta");
    EXPECT_STREQ(mgr->GetStarName(3, 2), "");
    // The star's own chance; n etching items add n times the step.
    EXPECT_EQ(mgr->GetSucessPro(3, 0, -1), 40);
    EXPECT_EQ(mgr->GetSucessPro(3, 0, 0), 40);
    // 40 + 2 × 7 = 54.
    EXPECT_EQ(mgr->GetSucessPro(3, 0, 2), 54);
    // Sign 3 has no star at index 5, so the chance is 0.
    EXPECT_EQ(mgr->GetSucessPro(3, 5, 2), 0);
    // Many items cannot wrap the chance around.
    EXPECT_EQ(mgr->GetSucessPro(3, 0, INT32_MAX), INT32_MAX);
    EXPECT_EQ(mgr->GetStarAddAttrType(3, 0), 2);
    EXPECT_EQ(mgr->GetStarAddAttrType(3, 9), -1);
    EXPECT_EQ(mgr->GetStarAddAttrVal(4, 0), 7);
    EXPECT_EQ(mgr->GetStarAddAttrVal(4, 1), 0);
    // Only stars of the attribute count; a type outside 0-15 never does.
    EXPECT_EQ(SConstellationMgr::GetStarTotalUpAttrVal(2, 3, 2), 10);
    // A first argument of 0 sums nothing; with 2, Alpha's +10 counts while Beta's attribute 16
    // does not.
    EXPECT_EQ(SConstellationMgr::GetStarTotalUpAttrVal(0, 3, 2), 0);
    EXPECT_EQ(SConstellationMgr::GetStarTotalUpAttrVal(9, 3, 16), 0);
    // Sign 12 has no stars to sum.
    EXPECT_EQ(SConstellationMgr::GetStarTotalUpAttrVal(9, 12, 2), 0);
}

TEST_F(ConstellationMgrTest, MessagesGoToTheLocalPlayer)
{
    // Byte 1 is the sub-id and byte 2 the wealth fortune, read back as 7 after the loop.
    Bytes fortune{kMsgConstellation, 0, 7, 9, 0, 0, 0, 0, 1, 0, 0, 0, 4, 2, 11};
    Bytes fourth = fortune;
    fourth[1] = 4;
    struct Case {
        const char* what;
        Bytes msg;
        int answer;
        Events events;
    } cases[] = {
        {"sub-id 4 is ignored", fourth, 0, {}},
        {"a fortune one byte short", Bytes(fortune.begin(), fortune.end() - 1), 0, {}},
        {"id alone", Bytes{kMsgConstellation}, 0, {}},
        {"a fortune", fortune, 1, {"OnPlayerEvent.OnChgFortune"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRaised();
        EXPECT_EQ(SendExact(*mgr, c.msg), c.answer);
        EXPECT_EQ(Raised(), c.events);
    }
    EXPECT_EQ(me->GetConstellation().GetWealthFortune(), 7);
    // After me->Clear() the same fortune is no longer accepted: it is answered 0 and raises
    // nothing.
    me->Clear();
    ClearRaised();
    EXPECT_EQ(SendExact(*mgr, fortune), 0);
    EXPECT_TRUE(Raised().empty());
}

} // namespace

namespace {

TEST_F(ConstellationMgrTest, PeerMessages)
{
    // The helper turns each JSON text into one wire message; they are sent in order and each must
    // raise exactly the events at its index in want.
    const auto msgs = activitytest::PeerMessages({
        R"({"msg": "fortune", "wealth": 3, "love": 4, "refreshed": 1, "match": [5, 6, 7]})",
        R"({"msg": "speed_match", "players": [[2, 40, "Ann"], [1, 30, "Bobby Bobby Bobby Bo"]]})",
        R"({"msg": "stamp_state", "level": 2, "used": 1, "stars": [0, 0, 0, 2]})",
        R"({"msg": "stamp_changes", "changes": [[6, 1]], "extra": 2})",
        R"({"msg": "speed_match", "cut": 85})",
    });
    ASSERT_EQ(msgs.size(), 5u);
    // The fifth message, a speed_match built with cut, must raise no event.
    const Events want[] = {
        {"OnPlayerEvent.OnChgFortune"},
        {"OnPlayerEvent.OnSpeedMatch"},
        {"OnPlayerEvent.OnSyncStampData"},
        {"OnPlayerEvent.OnStampStarChged 3"},
        {},
    };
    for (size_t i = 0; i < msgs.size(); ++i) {
        ClearRaised();
        SendExact(*mgr, msgs[i]);
        EXPECT_EQ(Raised(), want[i]) << i;
    }
    // Love 4 and match entry 2 come from the fortune message, the stamp level and star count from
    // the stamp messages.
    const SPlayerConstellation& sign = me->GetConstellation();
    EXPECT_EQ(sign.GetLoveFortune(), 4);
    EXPECT_EQ(sign.GetSpeedMatchByIdx(2), 7);
    // A name that fills its 20 bytes is kept whole.
    EXPECT_STREQ(sign.GetSMPlayerDataByIdx(1)->Name, "Bobby Bobby Bobby Bo");
    EXPECT_EQ(sign.GetStampLv(), 2);
    EXPECT_EQ(sign.GetStampStarNum(3), 1);
}

} // namespace
