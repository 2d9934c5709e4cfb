#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/social/league_fixture.h"

namespace {

using leaguetest::Bytes;
using leaguetest::Lines;
using leaguetest::Peer1;

class LeagueMgrTest : public leaguetest::LeagueCore {};

// The object's and the member's state, to see that a message left them be.
std::string State(SLeagueObj& o, SPlayerLeague& l)
{
    return std::string(o.GetName()) + " " + std::to_string(o.GetGold()) + " " +
           std::to_string(o.GetApplyInInfoNum()) + " " + std::to_string(o.CanApplyLeader()) + " | " +
           std::to_string(l.IsInLeague()) + " " + std::to_string(l.GetPosition());
}

TEST_F(LeagueMgrTest, SubIdsWithoutAHandlerChangeNothing)
{
    ApplyJson(R"({"msg": 134, "sub": 0, "name": "Oaks", "gold": 9, "state": 1})");
    ApplyJson(R"({"msg": 134, "sub": 30, "records": [{"id": 1}]})");
    const std::string before = State(obj(), local());
    ASSERT_EQ(before, "Oaks 9 1 0 | 1 -1");
    for (int sub : {11, 12, 21, 22, 37, 100, 255}) {
        SCOPED_TRACE(sub);
        // The empty sub-ids with a body that would mean something elsewhere.
        Bytes m = Peer1(R"({"msg": 134, "sub": 19, "flag": 1})");
        m[1] = static_cast<uint8_t>(sub);
        ClearRaised();
        EXPECT_EQ(SendExact(*mgr, m), 0);
        EXPECT_EQ(Raised(), Lines{});
        EXPECT_EQ(State(obj(), local()), before);
    }
    EXPECT_EQ(Apply({134}), Lines{});
    EXPECT_EQ(mgr->OnMessage(nullptr, 0), 0);
}

// Sub-ids 14, 20 and 23 go to the local player's membership.
TEST_F(LeagueMgrTest, LocalPlayerMessagesReachTheMembership)
{
    ApplyJson(R"({"msg": 134, "sub": 0, "name": "Oaks", "state": 1})");
    ApplyJson(R"({"msg": 134, "sub": 20, "position": 2})");
    EXPECT_EQ(local().GetPosition(), 2);
    EXPECT_EQ(local().IsInLeague(), 1);
    ApplyJson(R"({"msg": 134, "sub": 23})");
    EXPECT_EQ(local().IsInLeague(), 0);
    EXPECT_EQ(local().GetPosition(), 2);
}

TEST_F(LeagueMgrTest, WithoutALocalPlayerOnlyTheLeagueChanges)
{
    SPlayerLeague& old = local();
    set->Reset();
    ASSERT_EQ(SGetMe(), nullptr);
    ClearRaised();
    for (const char* json : {R"({"msg": 134, "sub": 20, "position": 2})", R"({"msg": 134, "sub": 23})",
                             R"({"msg": 134, "sub": 14, "type": 1, "value": 1})"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(ApplyJson(json), Lines{});
    }
    // The league's own state follows; the state sync has no player to move.
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 2, "records": [[8, 1]]})"), Lines{"OnLeagueEnv.OnRefBaseInfo"});
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 8, "position": 1, "power": 6})"), Lines{"OnLeagueEnv.OnRefPosPower 1"});
    EXPECT_EQ(obj().GetPositionPower(1), 6u);
    EXPECT_EQ(old.GetEditPower(1), 766u);
    EXPECT_EQ(obj().GetState(), 1);
}

TEST_F(LeagueMgrTest, PositionNamesAreCheckedInOrder)
{
    InstallFilter();
    struct Case {
        std::vector<std::string> names;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {{"a", "b", "a", "c", "d"}, 34},
        {{"a", "b", "c", "", "d"}, 33},
        {{"a", "b", "c", "d", "e"}, 0},
        // The first failing name decides: an empty one before a repeat.
        {{"", "b", "b", "c", "d"}, 33},
        {{"a", "b", "b", "", "e"}, 34},
        // A repeat comes before the filter of the same name.
        {{"bad", "b", "bad", "c", "d"}, 34},
        {{"a", "bad", "c", "d", "e"}, 54},
        {{"a", "b", "c", "d", "gm"}, 54},
        // Stored as eight characters: names equal in them are the same.
        {{"Guardian1", "Guardian2", "c", "d", "e"}, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names[0] + "," + c.names[1] + "," + c.names[2] + "," + c.names[3] + "," + c.names[4]);
        EXPECT_EQ(mgr->CheckPosNames(c.names[0].c_str(), c.names[1].c_str(), c.names[2].c_str(), c.names[3].c_str(),
                                     c.names[4].c_str()),
                  c.code);
        EXPECT_EQ(mgr->GetCheckedPosName(4), c.names[4].substr(0, 8));
    }
    EXPECT_EQ(mgr->CheckPosNames("a", nullptr, "c", "d", "e"), 33);
    EXPECT_STREQ(mgr->GetCheckedPosName(5), "");
}

TEST_F(LeagueMgrTest, ResetAndShutdownEmptyTheListsOnly)
{
    ApplyJson(R"({"msg": 134, "sub": 0, "name": "Oaks", "gold": 9, "skills": [[3, 1]]})");
    ApplyJson(R"({"msg": 134, "sub": 30, "records": [{"id": 1}]})");
    mgr->Reset();
    EXPECT_EQ(obj().GetApplyInInfoNum(), 0);
    EXPECT_EQ(obj().GetSkillLv(3), 0);
    EXPECT_STREQ(obj().GetName(), "Oaks");
    ApplyJson(R"({"msg": 134, "sub": 30, "records": [{"id": 1}]})");
    mgr->Shutdown();
    EXPECT_EQ(obj().GetApplyInInfoNum(), 0);
    EXPECT_EQ(obj().GetGold(), 9);
    EXPECT_EQ(SGetLeagueMgr(), mgr.get());
}

// Without a client core there is nothing to publish the module to.
TEST(LeagueMgrAlone, InitNeedsACore)
{
    ASSERT_EQ(SGetClientCore(), nullptr);
    SLeagueMgr mgr;
    EXPECT_FALSE(mgr.Init());
    EXPECT_EQ(SGetLeagueMgr(), &mgr);
}

} // namespace
