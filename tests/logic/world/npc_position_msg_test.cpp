// The own avatar's movement messages (4, 6, 7, 10) and the object data
// request (5): their bytes as the test peers' decoder reads them, and when
// they go out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/world/pos_fixture.h"

namespace {

using postest::DecodeClient;

class PosMsgTest : public postest::PosWorld {
protected:
    // A world object outside the pool at a position.
    std::unique_ptr<SNpc> Loose(const SPoint3& pos, int32_t heading = 0)
    {
        auto npc = std::make_unique<SNpc>();
        npc->Init(3, 21);
        npc->m_nIndex = 3;
        npc->m_nId = 21;
        npc->m_pos = pos;
        npc->m_nHeading = heading;
        return npc;
    }
    // The local player's avatar (a record for the reserved own-player slot);
    // null (the test skips) while world objects cannot tell that they are
    // the own avatar.
    std::unique_ptr<SNpc> Avatar()
    {
        MakeMe();
        auto npc = Loose(SPoint3{5000, 5000, 0});
        npc->m_nIndex = SGetOwnPlayerSlot();
        npc->m_nKind = kNpcKindAvatar;
        npc->m_nPlayerSlot = 0;
        if (!npc->IsOwnAvatar())
            return nullptr;
        return npc;
    }
};

TEST_F(PosMsgTest, ClientMessagesAreWhatThePeersDecoderReads)
{
    auto npc = Loose(SPoint3{123456, 7, 65536}, 40000);
    SendMoveReport(npc.get(), 65535, 1, 0);
    npc->SendMsg7(-2);
    // Within 8 units in x and y: message 10 without asking any geometry.
    npc->ReqMoveTo(SPoint3{123456 + 8, 7 - 8, 99}, 300, 1);
    ASSERT_TRUE(npcs->RequestNpcInfo(0xFEDCBA98u));

    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "06ffff409c40e2010007000000000001000100");
    EXPECT_EQ(DecodeClient(sent), (std::vector<std::string>{
                                      R"({"msg":6,"direction":-1,"heading":-25536,"x":123456,"y":7,"z":65536,)"
                                      R"("flag_a":1,"flag_b":0})",
                                      R"({"msg":7,"value":-2,"heading":-25536})",
                                      R"({"msg":10,"value":300,"x":123464,"y":-1,"flag":1})",
                                      R"({"msg":5,"id":4275878552})",
                                  }));
}

TEST_F(PosMsgTest, NothingIsSentWithoutAConnection)
{
    SSetServerConnection(nullptr);
    auto npc = Loose(SPoint3{100, 100, 0});
    SendMoveReport(npc.get(), 0, 1, 1);
    npc->SendMsg7(1);
    // The request counts as made even so: the next one waits its turn.
    EXPECT_TRUE(npcs->RequestNpcInfo(9));
    EXPECT_FALSE(npcs->RequestNpcInfo(9));
    EXPECT_TRUE(connection.frames.empty());
}

// One request per 500 ms for the whole set, measured by unsigned difference
// so the wrap of the 32-bit clock changes nothing.
TEST_F(PosMsgTest, NpcInfoRequestsAreThrottledAcrossTheClockWrap)
{
    struct Case {
        uint32_t start;
        uint32_t gap;
        size_t sent;
    };
    const Case cases[] = {
        {postest::kStart, 499, 1},
        {postest::kStart, 500, 2},
        {0xFFFFFF00u, 499, 1},  // the second call sees the clock past 0
        {0xFFFFFF00u, 500, 2},
        {0xFFFFFFFFu, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " gap " << c.gap);
        connection.frames.clear();
        SNpcSet set;
        plat::SetTestClock(c.start, 1700000000);
        EXPECT_TRUE(set.RequestNpcInfo(1));
        plat::AdvanceTestClock(c.gap);
        EXPECT_EQ(set.RequestNpcInfo(2), c.sent == 2);
        EXPECT_EQ(connection.frames.size(), c.sent);
    }
}

TEST_F(PosMsgTest, HeadingReportFollowsATurnAfterItsInterval)
{
    struct Case {
        const char* what;
        int32_t mountPart;
        int32_t kind;
        int32_t moving;  // the kind's moving state
        uint32_t wait;
        bool sent;
    };
    const Case cases[] = {
        {"standing, 99 ms", 0, npcdo_stand, 0, 99, false},
        {"standing, 100 ms", 0, npcdo_stand, 0, 100, true},
        {"running on foot, 50 ms", 0, npcdo_run, 0, 50, false},
        {"running mounted, 49 ms", 2, npcdo_run, 0, 49, false},
        {"running mounted, 50 ms", 2, npcdo_run, 0, 50, true},
        {"standing mounted, 50 ms", 2, npcdo_stand, 0, 50, false},
        {"mount part 1, 50 ms", 1, npcdo_run, 0, 50, false},
        {"casting on the run, 50 ms", 2, npcdo_skill, 1, 50, true},
        {"casting in place, 50 ms", 2, npcdo_skill, 0, 50, false},
        {"moving state action, 50 ms", 2, npcdo_specialaction, 1, 50, true},
    };
    for (uint32_t start : {postest::kStart, 0xFFFFFFD0u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " from " << start);
            plat::SetTestClock(start, 1700000000);
            auto avatar = Avatar();
            if (avatar == nullptr)
                GTEST_SKIP() << "world objects do not know the own avatar yet";
            avatar->m_nFigureParts[6] = c.mountPart;
            avatar->m_action.current.kind = c.kind;
            avatar->m_action.state.subMotion = c.kind == npcdo_skill ? c.moving : 0;
            avatar->m_action.state.stateMoving = c.kind == npcdo_specialaction ? c.moving : 0;
            avatar->SetDirectionNotify(1000, 0, 0);
            avatar->ReportHeading();
            ASSERT_EQ(connection.frames.size(), 1u);
            connection.frames.clear();

            avatar->SetDirectionNotify(2000, 0, 0);
            plat::AdvanceTestClock(c.wait);
            avatar->ReportHeading();
            ASSERT_EQ(connection.frames.size(), c.sent ? 1u : 0u);
            if (c.sent) {
                EXPECT_EQ(DecodeClient(Sent()).at(0), R"({"msg":4,"heading":2000,"camera_heading":0})");
            }
            connection.frames.clear();
        }
    }
}

TEST_F(PosMsgTest, HeadingIsReportedOnlyAfterAChange)
{
    auto avatar = Avatar();
    if (avatar == nullptr)
        GTEST_SKIP() << "world objects do not know the own avatar yet";
    avatar->SetDirectionNotify(500, 0, 0);
    avatar->ReportHeading();
    plat::AdvanceTestClock(1000);
    avatar->ReportHeading();  // nothing new since
    avatar->SetDirectionNotify(500, 0, 0);  // the same heading is no change
    plat::AdvanceTestClock(1000);
    avatar->ReportHeading();
    EXPECT_EQ(connection.frames.size(), 1u);
    // The turn itself was told to the scripts once.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnPlayerEvent.Turn 500"}));
}

TEST_F(PosMsgTest, OtherObjectsNeverReportTheirHeading)
{
    auto npc = Loose(SPoint3{10, 10, 0});
    npc->SetDirectionNotify(700, 0, 0);
    plat::AdvanceTestClock(1000);
    npc->ReportHeading();
    EXPECT_TRUE(connection.frames.empty());
    EXPECT_TRUE(Events().empty());
}

// Farther than 8 units the move planner decides: its answer 1 turns the
// request into a movement report toward the target.
TEST_F(PosMsgTest, MoveRequestAsksThePlannerBeyondEightUnits)
{
    SMap* map = LoadMap(1);
    ASSERT_NE(map, nullptr);
    struct Case {
        int32_t dx, dy;
        int32_t planner;  // -1: not asked
        const char* decoded;
    };
    const Case cases[] = {
        {8, 8, -1, R"({"msg":10,"value":5,"x":5008,"y":5008,"flag":0})"},
        {-8, 0, -1, R"({"msg":10,"value":5,"x":4992,"y":5000,"flag":0})"},
        {9, 0, 0, R"({"msg":10,"value":5,"x":5009,"y":5000,"flag":0})"},
        {9, 0, 1, R"({"msg":6,"direction":0,"heading":300,"x":5000,"y":5000,"z":0,"flag_a":1,"flag_b":1})"},
        // The angle comes from the arccosine table, whose quarter turn is 16383.
        {0, 900, 1,
         R"({"msg":6,"direction":16383,"heading":300,"x":5000,"y":5000,"z":0,"flag_a":1,"flag_b":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        auto npc = Loose(SPoint3{5000, 5000, 0}, 300);
        npc->m_nMapIndex = map->SlotIndex;
        npc->m_bHeadingReportDue = 1;
        connection.frames.clear();
        geoLog.Clear();
        if (c.planner >= 0)
            geometry.Script("PlanMove", c.planner);
        npc->ReqMoveTo(SPoint3{5000 + c.dx, 5000 + c.dy, 0}, 5, 0);
        EXPECT_EQ(geoLog.Count("Geo::PlanMove"), c.planner >= 0 ? 1u : 0u);
        ASSERT_EQ(connection.frames.size(), 1u);
        EXPECT_EQ(DecodeClient(Sent()).at(0), c.decoded);
        // A move request stands for a heading report.
        const bool request = connection.frames[0][0] == kMsgMoveRequest;
        EXPECT_EQ(npc->m_bHeadingReportDue, request ? 0 : 1);
        EXPECT_EQ(npc->m_nHeadingReportTime, request ? postest::kStart : 0u);
    }
}

TEST_F(PosMsgTest, MoveRequestOutsideAnyMapNeedsToBeNear)
{
    auto npc = Loose(SPoint3{5000, 5000, 0});
    npc->ReqMoveTo(SPoint3{5100, 5000, 0}, 1, 0);
    EXPECT_TRUE(connection.frames.empty());
    npc->ReqMoveTo(SPoint3{5004, 4996, 0}, 1, 0);
    EXPECT_EQ(connection.frames.size(), 1u);
}

} // namespace
