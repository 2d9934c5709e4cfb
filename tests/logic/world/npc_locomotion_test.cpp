// The move kind: which moves start, how fast and how often they step, how
// the rate follows the sender's expected distance, and how long a move
// lingers at its target.
#include <cstdint>

#include <gtest/gtest.h>

#include "tests/logic/world/action_fixture.h"

namespace {

using actiontest::ActionWorld;

class NpcLocomotion : public ActionWorld {};

TEST_F(NpcLocomotion, TargetsTwoUnitsAwayAreRefusedThreeStart)
{
    // A target 2 units away is refused and the object keeps standing. At 3 units, in either
    // direction, a run starts. A target at distance 0 is no move.
    struct Case {
        int32_t dx;
        int32_t kindAfter;
    } cases[] = {{2, npcdo_stand}, {3, npcdo_run}, {0, npcdo_stand}, {-3, npcdo_run}};
    // Each case takes a fresh mover with a new id, so no state carries over between cases.
    uint32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        SNpc* npc = Mover(++id);
        ASSERT_NE(npc, nullptr);
        npc->m_action.ApplyCommand(npcdo_run, 5000 + c.dx, 5000, 0, 0, 0);
        EXPECT_EQ(npc->m_action.current.kind, c.kindAfter);
    }
}

TEST_F(NpcLocomotion, RefusedStarts)
{
    // This mover's figure has no step distance, so StartMove returns 1 instead of the 0 the other
    // refusals return.
    SNpc* still = Mover(20, SPoint3{5000, 5000, 0}, false, actiontest::kFigureStill);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->m_action.StartMove(5400, 5000, 0, 0), 1) << "no step distance: refused for good";
    EXPECT_NE(still->m_action.current.kind, npcdo_run);

    SNpc* held = Mover(21);
    ASSERT_NE(held, nullptr);
    // HoldIdle(2) blocks the move only for now: StartMove returns 0, and the object stays
    // standing.
    held->m_action.HoldIdle(2);
    EXPECT_EQ(held->m_action.StartMove(5400, 5000, 0, 0), 0) << "held: refused for now";
    EXPECT_EQ(held->m_action.current.kind, npcdo_stand);

    SNpc* rooted = Mover(22);
    ASSERT_NE(rooted, nullptr);
    rooted->m_nSync[kSyncStateFlags] |= kNpcStateRooted;
    EXPECT_EQ(rooted->m_action.StartMove(5400, 5000, 0, 0), 0);
    EXPECT_NE(rooted->m_action.current.kind, npcdo_run);

    SNpc* busy = Mover(23);
    ASSERT_NE(busy, nullptr);
    // The hurt action stays current after the refused move, so a busy action is not replaced.
    busy->m_action.Begin(npcdo_hurt, 0, 0, 0, 0, 1u << 24);
    EXPECT_EQ(busy->m_action.StartMove(5400, 5000, 0, 0), 0) << "a busy action may not move";
    EXPECT_EQ(busy->m_action.current.kind, npcdo_hurt);
}

TEST_F(NpcLocomotion, RateFollowsTheExpectedDistanceWithinLimits)
{
    // The target lies at actual - 1 units. The rate is actual over expected, clamped to 0.7
    // through 1.3, and left at 1 when the difference is 64 or less or nothing is expected. For
    // example, 1500/1000 gives 1.5, clamped to 1.3, while 1065 is 65 over and keeps 1.065.
    struct Case {
        int32_t actual;  // distance + 1
        int32_t expected;
        float rate;
    } cases[] = {
        {1500, 1000, 1.3f},  // not 1.5
        {600, 1000, 0.7f},   // not 0.6
        {1050, 1000, 1.0f},  // difference not above 64
        {1065, 1000, 1.065f},
        {800, 0, 1.0f},      // no expectation
    };
    uint32_t id = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actual);
        SNpc* npc = Mover(++id);
        ASSERT_NE(npc, nullptr);
        // The expected distance sits above the low eight bits. Those bits carry a separate value,
        // 7 here, that ends up in move.value.
        const uint32_t a4 = static_cast<uint32_t>(c.expected) << 8 | 7;
        npc->m_action.ApplyCommand(npcdo_run, 5000 + c.actual - 1, 5000, 0, a4, 0);
        ASSERT_EQ(npc->m_action.current.kind, npcdo_run);
        EXPECT_FLOAT_EQ(npc->m_action.move.rate, c.rate);
        EXPECT_EQ(npc->m_action.move.value, 7);
        EXPECT_EQ(npc->m_action.move.targetX, 5000 + c.actual - 1);
    }
}

TEST_F(NpcLocomotion, OwnAvatarsRateWithinFivePercentOfOneIsOne)
{
    // The same 4% excess gives a rate of 1 for the own avatar only; any other object keeps 1.04.
    struct Case {
        bool own;
        float rate;
    } cases[] = {{true, 1.0f}, {false, 1.04f}};
    uint32_t id = 76;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        SNpc* npc = Mover(++id, SPoint3{5000, 5000, 0}, c.own);
        ASSERT_NE(npc, nullptr);
        ASSERT_EQ(npc->IsOwnAvatar(), c.own);
        // 2,080 units where 2,000 were expected: 80 over the slack of 64.
        npc->m_action.ApplyCommand(npcdo_run, 5000 + 2079, 5000, 0, 2000u << 8, 0);
        ASSERT_EQ(npc->m_action.current.kind, npcdo_run);
        EXPECT_FLOAT_EQ(npc->m_action.move.rate, c.rate);
    }
}

TEST_F(NpcLocomotion, OutOfFightStanceMovesStepEveryOtherTick)
{
    // Out of fight stance the divisor is 2 at any run distance. In fight stance, distances 7 and
    // 5000 give 2 while 40 and 9000 give 1.
    struct Case {
        const char* what;
        bool fight;
        int32_t runDistance;
        int32_t divisor;
    } cases[] = {
        {"out of fight stance", false, 40, 2},
        {"fight stance", true, 40, 1},
        {"fight stance, slow", true, 7, 2},
        {"fight stance, slow in 1/1024 units", true, 5000, 2},
        {"fight stance, fast in 1/1024 units", true, 9000, 1},
    };
    uint32_t id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tables.Clear();
        ASSERT_TRUE(NpcFigures({{{"npc_figure_run_distance", std::to_string(c.runDistance)},
                                 {"npc_figure_walk_distance", "20"}}}));
        SNpc* npc = Mover(++id);
        ASSERT_NE(npc, nullptr);
        if (c.fight)
            npc->m_nSync[kSyncStateFlags] |= kNpcStateFight;
        npc->m_action.ApplyCommand(npcdo_run, 6000, 5000, 0, 0, 0);
        ASSERT_EQ(npc->m_action.current.kind, npcdo_run);
        EXPECT_EQ(npc->m_action.stepDivisor, c.divisor);
        // Standing again puts the divisor back to 1.
        npc->m_action.ApplyCommand(npcdo_stand, 0, 0, 0, 0, 0);
        EXPECT_EQ(npc->m_action.stepDivisor, 1) << "leaving the move";
    }
}

// The motion controller carries the owner; here the owner is put on the
// target by hand and the move's steps count down its linger.
TEST_F(NpcLocomotion, OwnAvatarStopsAtOnceOthersTakeTwoMoreSteps)
{
    struct Case {
        const char* what;
        bool own;
        int32_t stepsToStop;
    } cases[] = {{"own avatar", true, 1}, {"other object", false, 3}};
    uint32_t id = 76;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SNpc* npc = Mover(++id, SPoint3{5000, 5000, 0}, c.own);
        ASSERT_NE(npc, nullptr);
        ASSERT_EQ(npc->IsOwnAvatar(), c.own);
        npc->m_nSync[kSyncStateFlags] |= kNpcStateFight;
        npc->m_action.ApplyCommand(npcdo_run, 5400, 5000, 1, 0, 0);  // a walk ends in idle
        ASSERT_EQ(npc->m_action.current.kind, npcdo_run);
        npc->MoveTo(SPoint3{5398, 5001, 0}, 0);  // within 4 units
        int32_t steps = 0;
        // Capped at ten ticks, so a move that never ends fails the count instead of hanging.
        while (npc->m_action.current.kind == npcdo_run && steps < 10) {
            Ticks(npc, 1);
            ++steps;
        }
        EXPECT_EQ(steps, c.stepsToStop);
        EXPECT_EQ(npc->m_action.current.kind, npcdo_stand);
    }
}

TEST_F(NpcLocomotion, BlockedMoveStopsAtTheNextStep)
{
    SNpc* npc = Mover(50);
    ASSERT_NE(npc, nullptr);
    npc->m_nSync[kSyncStateFlags] |= kNpcStateFight;
    npc->m_action.ApplyCommand(npcdo_run, 6000, 5000, 0, 0, 0);
    ASSERT_EQ(npc->m_action.current.kind, npcdo_run);
    Ticks(npc, 1);
    EXPECT_EQ(npc->m_action.current.kind, npcdo_run) << "far from the target";
    EXPECT_GT(npc->m_pos.x, 5000) << "the step moved the object";
    EXPECT_LT(npc->m_pos.x, 5100) << "one step, not the whole way";
    const int32_t none[3] = {0, 0, 0};
    // A zero vector reported as a block. Within three ticks the run gives way to standing.
    npc->m_action.OnMotionBlocked(none, 0);
    Ticks(npc, 3);
    EXPECT_EQ(npc->m_action.current.kind, npcdo_stand) << "a blocked run goes idle";
}

TEST_F(NpcLocomotion, MoveAnimationSideByAngle)
{
    SNpc* npc = Mover(60);
    ASSERT_NE(npc, nullptr);
    // Without sideways or backward animations a move to the side plays
    // forward below 112.5 degrees and backward (then forward, lacking
    // it) beyond.
    struct Case {
        // Every listed direction on the 65536-unit circle, on both sides of 0 and including the
        // half turn 32768, gives animation 3 with side 0 for this mover.
        int32_t direction;
        int32_t side;
        int32_t anim;
    } cases[] = {
        {0, 0, 3}, {5461, 0, 3}, {18204, 0, 3} /* 100 degrees */, {24000, 0, 3}, {32768, 0, 3}, {65536 - 18204, 0, 3},
    };
    for (const Case& c : cases) {
        int32_t side = -1;
        int32_t strafe = -1;
        int32_t back = -1;
        EXPECT_EQ(npc->m_action.ChooseMoveAnim(0, 0, c.direction, 0, 0, &side, &strafe, &back), c.anim)
            << c.direction;
        EXPECT_EQ(side, c.side) << c.direction;
        EXPECT_EQ(strafe, 0);
        EXPECT_EQ(back, 0);
    }
    // A second argument of 2 asks for a mixed run and returns 256. The three out-pointers may be
    // null.
    EXPECT_EQ(npc->m_action.ChooseMoveAnim(0, 2, 0, 0, 0, nullptr, nullptr, nullptr), 256) << "a mixed run";
}

// A move faces the way it goes from its first step: the heading turns to
// the move's direction at the start and stays the target heading, for the
// own avatar (whose next move request and jump carry it; the world has one)
// as for others.
TEST_F(NpcLocomotion, AMoveTurnsTheOwnerToItsDirection)
{
    // Headings use the same 65536-unit circle: 0 east, 32768 west, 49152 south.
    struct Case {
        const char* what;
        bool own;
        int32_t dx, dy;
        int32_t heading;
    } cases[] = {
        {"own avatar, south", true, 0, -1940, 49152},
        {"other object, west", false, -600, 0, 32768},
        {"other object, south", false, 0, -1940, 49152},
        {"other object, east", false, 800, 0, 0},
    };
    uint32_t id = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SNpc* npc = Mover(++id, SPoint3{5000, 5000, 0}, c.own);
        ASSERT_NE(npc, nullptr);
        // Facing away from every case's direction to begin with.
        npc->SetDirection(8192, 0, 1, 1, 0);
        ASSERT_EQ(npc->m_nHeading, 8192);
        npc->m_action.ApplyCommand(npcdo_run, 5000 + c.dx, 5000 + c.dy, 0, 0, 0);
        ASSERT_EQ(npc->m_action.current.kind, npcdo_run);
        EXPECT_EQ(npc->m_nHeading, c.heading);
        EXPECT_EQ(npc->m_nTargetHeading, c.heading);
        Ticks(npc, 4);
        EXPECT_EQ(npc->m_nHeading, c.heading) << "still facing the way it goes";
    }
}

} // namespace
