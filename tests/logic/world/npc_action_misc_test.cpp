// The other kinds of a world object's action: the state action's packing
// and play counts, the idle-show choice against a model of the logic random
// generator, the pick-up's request at its trigger, the approach's catching
// up and the timed turn's heading.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/client_core.h"
#include "player/player.h"
#include "base/byte_order.h"
#include "player/player_world.h"
#include "tests/logic/player/avatar_only_world.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/kinds_fixture.h"
#include "world/npc/npc_action.h"

namespace {

SNpcAction Unowned()
{
    SNpcAction act;
    act.Init(-1);
    return act;
}

TEST(NpcStateAction, StartPacksTheCommand)
{
    struct Case {
        const char* name;
        int32_t entry, flags, count, action, heading, freeValue, rate, interruptible;
        int32_t p2, p3;
        uint32_t p4;
    };
    const Case cases[] = {
        {"walking, three times", 1, 1, 3, 77, 1000, 1, 150, 1, 1 | (1 << 8) | (150 << 16), 1 | (1 << 16),
         3u | (1000u << 8)},
        {"looping pose ended", 2, 0, -1, 135, 65535, 0, 100, 0, (2 << 8) | (100 << 16), 0, 255u | (65535u << 8)},
        // -1 keeps the heading: anything above 65535 in bits 8 and up.
        {"heading kept", 0, 0, 1, 98, -1, 1, 100, 1, 1 | (100 << 16), 1, 0xFFFFFF01u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpcAction act = Unowned();
        EXPECT_EQ(act.StartStateAction(c.entry, c.flags, c.count, c.action, c.heading, c.freeValue, c.rate,
                                       c.interruptible),
                  0)
            << "no owner, no start";
        EXPECT_EQ(act.pending.p1, c.action);
        EXPECT_EQ(act.pending.p2, c.p2);
        EXPECT_EQ(act.pending.p3, c.p3);
        EXPECT_EQ(act.pending.p4, c.p4);
        EXPECT_EQ(act.pending.kind, npcdo_none);
    }
}

// A state action whose motion has ended: 255 loops without end, 1 ends, a
// larger count starts again with one play less.
TEST(NpcStateAction, PlayCounts)
{
    struct Case {
        uint32_t count;
        bool restarts;
    };
    for (const Case& c : {Case{255, false}, Case{3, true}, Case{2, true}, Case{1, false}}) {
        SCOPED_TRACE(c.count);
        SNpcAction act = Unowned();
        act.current.kind = npcdo_specialaction;
        act.current.p1 = 77;
        act.current.p4 = (500u << 8) | c.count;
        act.motion.ended = 1;
        act.free = 0;
        act.StepStateAction();
        if (c.restarts) {
            EXPECT_EQ(act.pending.p1, 77);
            EXPECT_EQ(act.pending.p4, (500u << 8) | (c.count - 1));
        } else {
            EXPECT_EQ(act.pending.p4, 0u) << "no new play";
        }
        EXPECT_EQ(act.pending.kind, npcdo_none);
        EXPECT_EQ(act.free, 0u) << "a refused restart leaves the action as busy as it was";
    }
}

// ------------------------------------------------------------- idle shows

// The choices the model gives for a seed, two candidates and the previous
// shows.
std::vector<int32_t> ModelChoices(uint32_t seed, int32_t first, int32_t second, const std::vector<int32_t>& previous)
{
    std::vector<std::string> args{std::to_string(seed), std::to_string(first), std::to_string(second)};
    for (int32_t p : previous)
        args.push_back(std::to_string(p));
    const zktest::CommandResult r = zktest::RunTool("idle_show_model.py", args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<int32_t> out;
    for (const std::string& line : zktest::Lines(r.out))
        out.push_back(std::stoi(line));
    return out;
}

TEST(NpcIdleShow, MatchesTheGeneratorModel)
{
    std::vector<int32_t> previous;
    for (int i = 0; i < 400; ++i)
        previous.push_back(i < 200 ? 98 : (i % 3 == 0 ? 256 : (i % 3 == 1 ? 102 : 105)));
    for (uint32_t seed : {0u, 12345u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        const std::vector<int32_t> expected = ModelChoices(seed, 98, 102, previous);
        ASSERT_EQ(expected.size(), previous.size());
        const uint32_t saved = SLogicRandState();
        SLogicRandState() = seed;
        const int32_t candidates[2] = {98, 102};
        std::vector<int32_t> got;
        for (int32_t p : previous)
            got.push_back(SChooseIdleShowOf(candidates, 2, -1, p));
        SLogicRandState() = saved;
        EXPECT_EQ(got, expected);
        // After a show of 98 the same show comes back about a quarter of
        // the time.
        int32_t again = 0;
        for (int i = 0; i < 200; ++i)
            again += got[static_cast<size_t>(i)] == 98 ? 1 : 0;
        EXPECT_GT(again, 25);
        EXPECT_LT(again, 75);
    }
}

TEST(NpcIdleShow, FewerCandidatesOrAPreferenceNeedNoDraw)
{
    const int32_t two[2] = {105, 106};
    const int32_t one[1] = {102};
    const uint32_t saved = SLogicRandState();
    SLogicRandState() = 99;
    EXPECT_EQ(SChooseIdleShowOf(nullptr, 0, -1, 98), 256);
    EXPECT_EQ(SChooseIdleShowOf(one, 1, -1, 98), 102);
    EXPECT_EQ(SChooseIdleShowOf(two, 2, 1, 98), 106);
    EXPECT_EQ(SChooseIdleShowOf(two, 2, 0, 256), 105);
    EXPECT_EQ(SLogicRandState(), 99u);
    SLogicRandState() = saved;
}

// The node formats come from common.ini: only the one integer they are
// given may be read; anything else shows the format as it is.
TEST(NpcAttachment, NodeNamesTakeTheirOneInteger)
{
    struct Case {
        const char* format;
        int32_t seat;
        const char* name;
    };
    const Case cases[] = {
        {"catch_%d", 3, "catch_3"},
        {"seat%02d", 1, "seat01"},
        {"node", 2, "node"},
        {"", 2, ""},
        {"catch_%s", 3, "catch_%s"},
        {"catch_%d_%d", 3, "catch_%d_%d"},
        {"catch_%n", 3, "catch_%n"},
        {"catch_%*d", 3, "catch_%*d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SAttachNodeName(c.format, c.seat), c.name) << c.format;
}

// ------------------------------------------------------------- in a map

// The player's world with one ground object of a kind the pick request
// accepts without looking at the bag.
struct OneObjectWorld : AvatarOnlyWorld {
    bool GetGroundObject(int32_t index, SGroundObjectFacts* facts) override
    {
        if (index != 4)
            return false;
        *facts = SGroundObjectFacts{2, 901};
        return true;
    }
};

class MiscKindsInMap : public kindstest::KindsWorld {
protected:
    void SetUp() override
    {
        KindsWorld::SetUp();
        SSetPlayerWorld(&world);
    }
    void TearDown() override
    {
        SSetPlayerWorld(nullptr);
        KindsWorld::TearDown();
    }
    // A pick-up of ground object 4 running on the object.
    static void Picking(SNpc* npc)
    {
        npc->m_action.current.kind = npcdo_pick;
        npc->m_action.current.p1 = 4;
        npc->m_action.free = 0;
    }
    // The named requests sent, as "Name u<value>" (one unsigned value).
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> out;
        for (const std::string& f : connection.frames) {
            if (f.size() != 38 || f[0] != 0)
                continue;
            const std::string name(f.c_str() + 1);
            const uint32_t value = LoadLe32(reinterpret_cast<const uint8_t*>(f.data()) + 34);
            out.push_back(name + " " + f[33] + std::to_string(value));
        }
        return out;
    }

    OneObjectWorld world;
};

TEST_F(MiscKindsInMap, OwnPickUpAsksOnceAtTheTrigger)
{
    ASSERT_NE(MakeMe(), nullptr);
    SNpc* me = At(77, SPoint3{5000, 5000, 0}, kNpcKindAvatar, true);
    ASSERT_NE(me, nullptr);
    ASSERT_TRUE(me->IsOwnAvatar());
    Picking(me);
    me->m_action.OnPickupTrigger();
    me->m_action.OnPickupTrigger();
    EXPECT_EQ(Requests(), std::vector<std::string>{"Pick u901"});
    EXPECT_EQ(me->m_action.free, 1u);
    EXPECT_EQ(me->m_action.misc.pickDone, 1);
}

TEST_F(MiscKindsInMap, OtherObjectsPickUpSilently)
{
    ASSERT_NE(MakeMe(), nullptr);
    SNpc* other = At(12, SPoint3{5000, 5000, 0});
    ASSERT_NE(other, nullptr);
    Picking(other);
    other->m_action.OnPickupTrigger();
    EXPECT_TRUE(connection.frames.empty());
    EXPECT_EQ(other->m_action.free, 1u) << "the pick-up is free after its trigger all the same";
}

TEST_F(MiscKindsInMap, ApproachCatchesUpWithTheServer)
{
    SNpc* npc = At(20, SPoint3{5000, 5000, 0});
    ASSERT_NE(npc, nullptr);
    SNpcAction& act = npc->m_action;
    act.current.kind = npcdo_approach;
    act.current.p1 = 9000;
    act.current.p2 = 5000;
    act.current.p3 = 0;
    act.current.p4 = 40;
    act.SyncApproach(1, -1);
    EXPECT_EQ(act.misc.approachMode, 1) << "step -1 stores the mode only";
    EXPECT_EQ(npc->m_pos.x, 5000);
    act.SyncApproach(1, 3);
    EXPECT_EQ(npc->m_pos.x, 5120) << "3 steps of 40 at once";
    EXPECT_EQ(act.misc.approachSteps, 3);
    act.SyncApproach(1, 2);
    EXPECT_EQ(npc->m_pos.x, 5120) << "a step behind moves nothing";
    EXPECT_EQ(act.misc.syncedSteps, 2);
}

// A timed turn sets the heading from its start by the motion's progress:
// a quarter turn in frame count x 100 / rate frames.
TEST(NpcTimedTurn, HeadingFollowsTheMotion)
{
    struct Case {
        const char* name;
        int32_t start, direction, rate, frame, frames, ended, heading;
    };
    const Case cases[] = {
        {"rate 50: half way at the animation's end", 1000, 1, 50, 10, 10, 0, 1000 + 8192},
        {"rate 50: a quarter turn in twice the length", 1000, 1, 50, 20, 10, 0, 1000 + 16384},
        {"rate 200", 1000, 1, 200, 5, 10, 0, 1000 + 16384},
        {"the other way wraps below 0", 1000, 2, 100, 5, 10, 0, 65536 + 1000 - 8192},
        {"rate 0 counts as 1", 1000, 1, 0, 100, 10, 0, 1000 + 1638},
        {"ended: the whole quarter, wrapped", 60000, 1, 100, 3, 10, 1, 60000 + 16384 - 65536},
        {"no frames: the whole quarter", 0, 3, 100, 0, 0, 0, 65536 - 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(STimedTurnHeading(c.start, c.direction, c.rate, c.frame, c.frames, c.ended), c.heading);
    }
}

// A state action plays its count and then settles; a count of 255 plays on
// however often its animation ends. The count left after each end.
TEST_F(MiscKindsInMap, StateActionPlaysItsCountThenSettles)
{
    Motions({motiontest::ActId(77, 10)});
    struct Case {
        uint32_t count;
        std::vector<int32_t> left;  // 0: settled, idle
    } cases[] = {
        {3, {2, 1, 0}},
        {1, {0}},
        {255, {255, 255, 255, 255, 255}},
    };
    uint32_t id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        SNpc* npc = Figured(++id, SPoint3{5000, 5000, 0});
        ASSERT_NE(npc, nullptr);
        SNpcAction& act = npc->m_action;
        act.StopToIdle(0);
        ASSERT_EQ(act.StartStateAction(0, 0, static_cast<int32_t>(c.count), 77, -1, 0, 100, 1), 1);
        ASSERT_EQ(act.current.kind, npcdo_specialaction);
        std::vector<int32_t> left;
        for (size_t end = 0; end < c.left.size(); ++end) {
            motiontest::PlayMotionToEnd(npc);
            act.Tick(50);
            left.push_back(act.current.kind == npcdo_specialaction ? static_cast<int32_t>(act.current.p4 & 0xFF)
                                                                   : 0);
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(act.current.kind, c.count == 255 ? npcdo_specialaction : npcdo_stand);
        EXPECT_EQ(act.current.p1, c.count == 255 ? 77 : 0);
    }
}

// The idle shows are those the figure has (a disabled one is not); in
// fight stance 105 and 106 take the place of 98 and 102. Only a choice
// between two draws from the logic random generator.
TEST_F(MiscKindsInMap, IdleShowCandidatesComeFromTheFigure)
{
    using motiontest::ActId;
    struct Case {
        const char* what;
        std::vector<std::string> actions;
        bool fight;
        std::set<int32_t> answers;
    };
    const Case cases[] = {
        {"both", {ActId(98, 5), ActId(102, 5)}, false, {98, 102}},
        {"only 102", {ActId(102, 5)}, false, {102}},
        {"98 disabled", {ActId(98, 0), ActId(102, 5)}, false, {102}},
        {"neither", {ActId(1, 5)}, false, {256}},
        {"fight stance", {ActId(98, 5), ActId(102, 5), ActId(105, 5), ActId(106, 5)}, true, {105, 106}},
        {"fight stance without its shows", {ActId(98, 5), ActId(102, 5)}, true, {256}},
    };
    uint32_t id = 60;
    const uint32_t saved = SLogicRandState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Motions(c.actions);
        SNpc* npc = Figured(++id, SPoint3{5000, 5000, 0});
        ASSERT_NE(npc, nullptr);
        if (c.fight)
            npc->m_nSync[kSyncStateFlags] |= kNpcStateFight;
        SLogicRandState() = 777;
        std::set<int32_t> answers;
        for (int i = 0; i < 100; ++i)
            answers.insert(npc->m_action.ChooseIdleShow(i % 2 == 0 ? 98 : 256));
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(SLogicRandState() != 777, c.answers.size() == 2) << "a draw only between two";
    }
    SLogicRandState() = saved;
}

} // namespace
