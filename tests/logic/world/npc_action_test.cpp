// The action machine of a world object: the speed-scaled step loop, server
// commands against busy actions, the deferred timed turn, what leaving a
// kind undoes, and the queries other code asks before acting.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "control/robot_mgr.h"
#include "tests/logic/world/action_fixture.h"
#include "tests/logic/world/motion_fixture.h"

namespace {

using actiontest::ActionWorld;

// Adds nothing to ActionWorld: every test below builds its objects with the fixture's Mover and
// drives them through Tick, Ticks and the fixture's ctrl and tables.
class NpcAction : public ActionWorld {};

// Idle counts its steps, so the idle step count shows how many steps ran.
TEST_F(NpcAction, SpeedPercentScalesTheStepsOfEachTick)
{
    // Each case starts from idle and ticks 50 ms four times. At speed 150 a tick is 75 scaled ms:
    // 75 gives one 50 ms step and keeps 25, then 25 + 75 = 100 gives two, so the counts read 1, 3,
    // 4, 6 and end with no remainder.
    struct Case {
        int32_t speed;
        std::vector<int32_t> stepsAfterTick;  // cumulative
        uint32_t remainder;
    } cases[] = {
        {100, {1, 2, 3, 4}, 0},
        {150, {1, 3, 4, 6}, 0},   // 75 scaled ms a tick: 1, 2, 1, 2 steps
        {0, {0, 0, 0, 0}, 0},     // frozen
        {255, {2, 5, 7, 10}, 8},  // 127 a tick
        {300, {2, 5, 7, 10}, 8},  // acts as 255
        {-20, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // The offset of 20 keeps the id positive for the -20 case and gives each case its own
        // object, ids 100 to 420.
        SNpc* npc = Mover(100 + static_cast<uint32_t>(c.speed + 20));
        ASSERT_NE(npc, nullptr);
        // Idle counts from this start, so the expected counts hold only if the object is idle
        // before the first tick.
        npc->m_action.StopToIdle(0);
        ASSERT_EQ(npc->m_action.current.kind, npcdo_stand);
        // At 255 a tick is 127 scaled ms: the carried remainder runs 27, 4, 31 and then 8 as the
        // ticks take 2, 3, 2 and 3 steps, which is the 8 checked after the loop.
        npc->m_nSync[kSyncActSpeed] = c.speed;
        for (size_t t = 0; t < c.stepsAfterTick.size(); ++t) {
            npc->m_action.Tick(50);
            EXPECT_EQ(npc->m_action.idleSteps, c.stepsAfterTick[t]) << "tick " << t + 1;
        }
        EXPECT_EQ(npc->m_action.remainderMs, c.remainder);
    }
}

TEST_F(NpcAction, StepDivisorTwoSkipsEveryOtherTickAndDropsItsTime)
{
    // At speed 100 each tick is one 50 ms step, and with divisor 2 every other tick is skipped, so
    // the count climbs 1, 1, 2, 2, 3 with nothing carried.
    struct Case {
        int32_t speed;
        std::vector<int32_t> stepsAfterTick;
        uint32_t remainder;
    } cases[] = {
        {100, {1, 1, 2, 2, 3}, 0},
        // 75 a tick: the second tick skips and drops its 100 ms, keeping
        // the first tick's 25 ms remainder; from then on each tick's two
        // steps are one step and its skip.
        {150, {1, 1, 2, 3, 4}, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        SNpc* npc = Mover(200 + static_cast<uint32_t>(c.speed));
        ASSERT_NE(npc, nullptr);
        npc->m_action.StopToIdle(0);
        // The divisor is set on the action directly, after the idle start, and stays for all five
        // ticks.
        npc->m_action.stepDivisor = 2;
        npc->m_nSync[kSyncActSpeed] = c.speed;
        for (size_t t = 0; t < c.stepsAfterTick.size(); ++t) {
            npc->m_action.Tick(50);
            EXPECT_EQ(npc->m_action.idleSteps, c.stepsAfterTick[t]) << "tick " << t + 1;
        }
        EXPECT_EQ(npc->m_action.remainderMs, c.remainder);
    }
}

TEST_F(NpcAction, HoldStepsCountDownEvenOnSkippedTicks)
{
    SNpc* npc = Mover(11);
    ASSERT_NE(npc, nullptr);
    npc->m_action.HoldIdle(3);
    EXPECT_EQ(npc->m_action.current.kind, npcdo_stand);
    EXPECT_EQ(npc->m_action.holdSteps, 3);
    // With one tick to skip, the first tick runs no idle step, as idleSteps still at 0 shows, yet
    // holdSteps drops from 3 to 2; the next two ticks bring it to 0.
    npc->m_action.skipTicks = 1;
    Ticks(npc, 1);
    EXPECT_EQ(npc->m_action.holdSteps, 2);
    EXPECT_EQ(npc->m_action.idleSteps, 0);
    Ticks(npc, 2);
    EXPECT_EQ(npc->m_action.holdSteps, 0);
}

// A busy action (free 0) is replaced by any server command that starts;
// a command whose start refuses leaves it running and busy.
TEST_F(NpcAction, ServerCommandsReplaceBusyActionsUnlessTheirStartRefuses)
{
    // a1 to a4 are the command's arguments; figure picks the object's figure, and kFigureStill
    // lacks the step distances a run needs, so its move start refuses.
    struct Case {
        const char* what;
        int32_t kind;
        int32_t a1, a2, a3;
        uint32_t a4;
        int32_t figure;
        int32_t kindAfter;
        uint32_t freeAfter;
    } cases[] = {
        {"idle", npcdo_stand, 0, 0, 0, 0, actiontest::kFigureMover, npcdo_stand, 1},
        {"move", npcdo_run, 5400, 5000, 0, 0, actiontest::kFigureMover, npcdo_run, 1},
        {"move without step distances", npcdo_run, 5400, 5000, 0, 0, actiontest::kFigureStill, npcdo_hurt, 0},
        {"skill (not startable yet)", npcdo_skill, 9, 0, 0, 0, actiontest::kFigureMover, npcdo_hurt, 0},
        {"pick-up (local only)", npcdo_pick, 1, 1, 1, 0, actiontest::kFigureMover, npcdo_hurt, 0},
    };
    uint32_t id = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SNpc* npc = Mover(++id, SPoint3{5000, 5000, 0}, false, c.figure);
        ASSERT_NE(npc, nullptr);
        // Begin's second argument is free, so 0 makes this hurt busy; the last argument's top byte
        // picks the hurt type, 1 here and 2 for a hurt away further down.
        npc->m_action.Begin(npcdo_hurt, 0, 0, 0, 0, 1u << 24);
        npc->m_action.ApplyCommand(c.kind, c.a1, c.a2, c.a3, c.a4, 0);
        EXPECT_EQ(npc->m_action.current.kind, c.kindAfter);
        EXPECT_EQ(npc->m_action.free, c.freeAfter);
        // A refused command is dropped, not kept waiting for later.
        EXPECT_EQ(npc->m_action.pending.kind, npcdo_none);
    }
}

TEST_F(NpcAction, TimedTurnCommandWaitsForTheRunningTurn)
{
    SNpc* npc = Mover(12);
    ASSERT_NE(npc, nullptr);
    // Begin takes kind, free, then p1, p2, p3: this turn has p2 1 and p3 100, and the command's
    // -1, 2, 100 land in pending with p2 2 while it runs.
    npc->m_action.Begin(npcdo_turn, 0, 0, 1, 100, 0);
    npc->m_action.ApplyCommand(npcdo_turn, -1, 2, 100, 0, 0);
    EXPECT_EQ(npc->m_action.pending.kind, npcdo_turn);
    EXPECT_EQ(npc->m_action.pending.p2, 2);
    EXPECT_EQ(npc->m_action.current.p2, 1) << "the running turn goes on";

    // Still turning at the next step: the command keeps waiting.
    Ticks(npc, 1);
    // Guarded because this figure holds no turn animation, so the turn may already have ended
    // after one step; the check holds only while it still runs.
    if (npc->m_action.current.kind == npcdo_turn) {
        EXPECT_EQ(npc->m_action.pending.kind, npcdo_turn);
    }

    // Once the turn is over the command starts at the next step.
    npc->m_action.StopToIdle(1);
    Ticks(npc, 1);
    EXPECT_EQ(npc->m_action.pending.kind, npcdo_none);
}

// With the turn animations in the figure: the second turn waits while the
// first one's animation plays and starts at the step after it ended.
TEST_F(NpcAction, TimedTurnCommandStartsOnceTheRunningTurnHasEnded)
{
    // Actions 168 and 170, ten frames each, are what the turns with p2 1 and 2 play, as the checks
    // of motion.action show.
    motiontest::InstallMotions(tables, actiontest::kFigureMover,
                               {motiontest::ActId(168, 10), motiontest::ActId(170, 10)});
    SNpc* npc = Mover(24);
    ASSERT_NE(npc, nullptr);
    SNpcAction& act = npc->m_action;
    act.ApplyCommand(npcdo_turn, -1, 1, 100, 0, 0);
    ASSERT_EQ(act.current.kind, npcdo_turn);
    ASSERT_EQ(act.motion.action, 168);
    act.ApplyCommand(npcdo_turn, -1, 2, 100, 0, 0);
    ASSERT_EQ(act.pending.kind, npcdo_turn);
    Ticks(npc, 3);
    EXPECT_EQ(act.current.p2, 1) << "the first turn plays on";
    EXPECT_EQ(act.pending.kind, npcdo_turn);

    motiontest::PlayMotionToEnd(npc);
    EXPECT_EQ(act.pending.kind, npcdo_turn) << "waited all through the first turn";
    // The pending turn needs two steps after the last frame: the first tick goes to stand, the
    // next starts the second turn with action 170.
    Ticks(npc, 1);
    EXPECT_EQ(act.current.kind, npcdo_stand) << "the first turn is over";
    EXPECT_EQ(act.pending.kind, npcdo_turn);
    Ticks(npc, 1);
    EXPECT_EQ(act.current.kind, npcdo_turn);
    EXPECT_EQ(act.current.p2, 2);
    EXPECT_EQ(act.motion.action, 170);
    EXPECT_EQ(act.pending.kind, npcdo_none);
}

TEST_F(NpcAction, LeavingDeathOrAttachmentRegistersTheObstacleAgain)
{
    struct Case {
        const char* what;
        int32_t kind;
    } cases[] = {{"death", npcdo_death}, {"attachment", npcdo_attached}};
    uint32_t id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Player avatars are obstacles while they block.
        SNpc* npc = Mover(++id, SPoint3{5000, 5000, 0}, false, actiontest::kFigureMover, kNpcKindAvatar);
        ASSERT_NE(npc, nullptr);
        // With the blocks flag set RegisterObstacle registers the avatar, as the assert after it
        // confirms.
        npc->m_nSync[kSyncStateFlags] |= kNpcStateBlocks;
        npc->RegisterObstacle();
        ASSERT_EQ(npc->m_bObstacleRegistered, 1);
        npc->m_action.Begin(c.kind, 0, 0, 0, 0, 0);
        npc->m_action.deathStarted = c.kind == npcdo_death ? 1 : 0;
        // Unregistering by hand gives the unregistered state of death or attachment, so a
        // registration of 1 afterwards can only come from leaving that kind.
        npc->UnregisterObstacle();
        ASSERT_EQ(npc->m_bObstacleRegistered, 0);

        npc->m_action.ApplyCommand(npcdo_stand, 0, 0, 0, 0, 0);
        EXPECT_EQ(npc->m_action.current.kind, npcdo_stand);
        EXPECT_EQ(npc->m_bObstacleRegistered, 1);
        EXPECT_EQ(npc->m_action.deathStarted, 0);
        EXPECT_EQ(npc->m_action.previous.kind, c.kind);
    }
}

TEST_F(NpcAction, OwnAvatarsMoveEndIsStampedWhenTheMoveIsLeftAndClearedByTheNextMove)
{
    SNpc* me = Mover(77, SPoint3{5000, 5000, 0}, true);
    ASSERT_NE(me, nullptr);
    ASSERT_TRUE(me->IsOwnAvatar());
    // The first clock value is the one stamped: leaving the move at 300000 stores 300000, while
    // starting the move stores nothing.
    plat::SetTestClock(200040, 1700000000);
    me->m_action.ApplyCommand(npcdo_run, 5400, 5000, 0, 0, 0);
    ASSERT_EQ(me->m_action.current.kind, npcdo_run);
    EXPECT_EQ(ctrl->moveStopTime, 0u);

    // Leaving the move stamps its end.
    plat::SetTestClock(300000, 1700000000);
    me->m_action.ApplyCommand(npcdo_stand, 0, 0, 0, 0, 0);
    EXPECT_EQ(ctrl->moveStopTime, uint32_t{300000});
    // Leaving the move also leaves the step divisor at 1.
    EXPECT_EQ(me->m_action.stepDivisor, 1);

    // The next move clears it, and a new target while moving keeps it clear.
    plat::SetTestClock(300500, 1700000000);
    me->m_action.ApplyCommand(npcdo_run, 5800, 5000, 0, 0, 0);
    EXPECT_EQ(ctrl->moveStopTime, 0u);
    me->m_action.ApplyCommand(npcdo_run, 6000, 5000, 0, 0, 0);
    EXPECT_EQ(ctrl->moveStopTime, 0u);
    plat::SetTestClock(301000, 1700000000);
    me->m_action.ApplyCommand(npcdo_stand, 0, 0, 0, 0, 0);
    EXPECT_EQ(ctrl->moveStopTime, uint32_t{301000});

    // Other objects never touch the player control.
    SNpc* other = Mover(78);
    ASSERT_NE(other, nullptr);
    other->m_action.ApplyCommand(npcdo_run, 5400, 5000, 0, 0, 0);
    other->m_action.ApplyCommand(npcdo_stand, 0, 0, 0, 0, 0);
    // Still the avatar's 301000: another object's run and stop leave the control untouched.
    EXPECT_EQ(ctrl->moveStopTime, uint32_t{301000});
}

// A run of the own avatar that the ground blocks counts for the guide
// robot, only while the robot is on; other objects' runs never do.
TEST_F(NpcAction, OwnAvatarsBlockedRunCountsForTheGuideRobotWhileItIsOn)
{
    // The count is read from this local manager; it starts off, so the first blocked run leaves
    // the count at 0.
    SClientRobotMgr robot;
    SNpc* me = Mover(79, SPoint3{5000, 5000, 0}, true);
    SNpc* other = Mover(80);
    ASSERT_NE(me, nullptr);
    ASSERT_NE(other, nullptr);
    const int32_t push[3] = {40, 0, 0};
    me->m_action.ApplyCommand(npcdo_run, 5400, 5000, 0, 0, 0);
    other->m_action.ApplyCommand(npcdo_run, 5400, 5000, 0, 0, 0);
    me->m_action.OnMotionBlocked(push, 0);
    EXPECT_EQ(robot.stuckCount, 0) << "the robot is off";

    robot.Enable(1);
    me->m_action.OnMotionBlocked(push, 0);
    // Two blocked runs after Enable(1), yet the count ends at 1: only the own avatar's run counts,
    // and it also sets move.blocked.
    other->m_action.OnMotionBlocked(push, 0);
    EXPECT_EQ(robot.stuckCount, 1);
    EXPECT_EQ(me->m_action.move.blocked, 1);
}

// ------------------------------------------------------------------ queries

TEST_F(NpcAction, CurrentAnimationActionByKind)
{
    SNpc* npc = Mover(13);
    ASSERT_NE(npc, nullptr);
    // Answers by kind: idle 0, run 3, hurt the motion's own action (16 here), and 256 for pick-up,
    // attachment, client action, approach and turn.
    EXPECT_EQ(npc->GetCurAct(), 0) << "kind 0 reads as idle";
    npc->m_nSync[kSyncStateFlags] |= kNpcStateFight;
    // The fight flag alone leaves idle's 0 when the figure has no stand 1 animation.
    EXPECT_EQ(npc->GetCurAct(), 0) << "fight stance without the figure's stand 1";
    npc->m_action.ApplyCommand(npcdo_run, 5400, 5000, 0, 0, 0);
    EXPECT_EQ(npc->GetCurAct(), 3);
    npc->m_action.Begin(npcdo_hurt, 0, 0, 0, 0, 0);
    npc->m_action.motion.action = 16;
    EXPECT_EQ(npc->GetCurAct(), 16);
    for (int32_t kind : {npcdo_pick, npcdo_attached, npcdo_clientact, npcdo_approach, npcdo_turn}) {
        npc->m_action.Begin(kind, 0, 0, 0, 0, 0);
        EXPECT_EQ(npc->GetCurAct(), 256) << kind;
    }
}

TEST_F(NpcAction, CastCheckRefusals)
{
    SNpc* npc = Mover(14);
    ASSERT_NE(npc, nullptr);
    npc->m_action.StopToIdle(0);
    EXPECT_EQ(npc->CanActSkill(0), 0) << "free";
    EXPECT_EQ(npc->CanActSkill(12), 1) << "no template row for the skill";
    // CanCastSkill answers in the opposite sense from CanActSkill: 1 while the action is free, 0
    // once a busy hurt runs.
    EXPECT_EQ(npc->CanCastSkill(0), 1);
    npc->m_action.Begin(npcdo_hurt, 0, 0, 0, 0, 1u << 24);
    EXPECT_EQ(npc->CanActSkill(0), 1) << "busy";
    EXPECT_EQ(npc->CanCastSkill(0), 0);
}

TEST_F(NpcAction, MovePermissionByKindAndRooting)
{
    struct Case {
        const char* what;
        int32_t kind;
        uint32_t free;
        // p3 is Begin's fifth argument: a state action walks with 1 << 16 in it and stands with 1,
        // a pick-up walks with 1 and stands with 0.
        int32_t p3;
        int32_t flags;
        bool canMove;
    } cases[] = {
        {"free idle", npcdo_stand, 1, 0, 0, true},
        {"rooted", npcdo_stand, 1, 0, kNpcStateRooted, false},
        {"busy hurt", npcdo_hurt, 0, 0, 0, false},
        {"state action that walks", npcdo_specialaction, 0, 1 << 16, 0, true},
        {"state action that stands", npcdo_specialaction, 0, 1, 0, false},
        {"pick-up that walks", npcdo_pick, 0, 1, 0, true},
        {"pick-up that stands", npcdo_pick, 0, 0, 0, false},
    };
    SNpc* npc = Mover(15);
    ASSERT_NE(npc, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        npc->m_action.Begin(c.kind, c.free, 0, 0, c.p3, 0);
        // Assigned, not or-ed, so the rooted flag of one case never carries into the next.
        npc->m_nSync[kSyncStateFlags] = c.flags;
        EXPECT_EQ(npc->m_action.CanMoveNow(), c.canMove);
    }
    // A movie actor is never rooted.
    npc->m_action.Begin(npcdo_stand, 1, 0, 0, 0, 0);
    npc->m_nSync[kSyncStateFlags] = kNpcStateRooted;
    // The movie-role mark outweighs the rooted flag.
    npc->m_bMovieRole = 1;
    EXPECT_TRUE(npc->m_action.CanMoveNow());
}

TEST_F(NpcAction, InterruptibleByKindAndForAMomentAfterACancel)
{
    struct Case {
        int32_t kind;
        int32_t p2;
        // p2 is Begin's fourth argument: a state action with 0x100 holds while 0x101 yields, a
        // pick-up yields with 1 and not with 0, and hurt, death and skill never yield.
        bool interruptible;
    } cases[] = {
        {npcdo_stand, 0, true},          {npcdo_run, 0, true},           {npcdo_jump, 0, true},
        {npcdo_specialaction, 0x100, false}, {npcdo_specialaction, 0x101, true}, {npcdo_pick, 0, false},
        {npcdo_pick, 1, true},           {npcdo_hurt, 1, false},         {npcdo_death, 1, false},
        {npcdo_skill, 0, false},
    };
    SNpc* npc = Mover(16);
    ASSERT_NE(npc, nullptr);
    for (const Case& c : cases) {
        npc->m_action.Begin(c.kind, 0, 0, c.p2, 0, 0);
        EXPECT_EQ(npc->m_action.IsInterruptible(), c.interruptible) << c.kind << " p2 " << c.p2;
    }
    npc->m_action.Begin(npcdo_stand, 1, 0, 0, 0, 0);
    // The lock holds an otherwise interruptible idle; at a clock of exactly its end time it is
    // over, so the end is exclusive.
    npc->m_action.interruptLockUntil = postest::kStart + 100;
    EXPECT_FALSE(npc->m_action.IsInterruptible());
    plat::SetTestClock(postest::kStart + 100, 1700000000);
    EXPECT_TRUE(npc->m_action.IsInterruptible());
}

TEST_F(NpcAction, NoJumpWithoutTheFiguresJumpAnimation)
{
    SNpc* npc = Mover(17);
    ASSERT_NE(npc, nullptr);
    npc->m_action.StopToIdle(0);
    ASSERT_EQ(npc->m_action.free, 1u);
    // Free idle is not enough: this figure has no jump animation.
    EXPECT_FALSE(npc->m_action.CanJump());
}

TEST_F(NpcAction, DownAndHurtAwayByKindState)
{
    SNpc* npc = Mover(18);
    ASSERT_NE(npc, nullptr);
    // Top byte 2 marks a hurt away, which counts as down only once hurtLanded is set; a posture is
    // down with p2 1 and not with 2.
    npc->m_action.Begin(npcdo_hurt, 0, 0, 0, 0, 2u << 24);
    EXPECT_TRUE(npc->m_action.IsHurtAway());
    EXPECT_FALSE(npc->m_action.IsDown());
    npc->m_action.state.hurtLanded = 1;
    EXPECT_TRUE(npc->m_action.IsDown());
    npc->m_action.Begin(npcdo_hurt, 0, 0, 0, 0, 1u << 24);
    EXPECT_FALSE(npc->m_action.IsHurtAway());
    npc->m_action.Begin(npcdo_posture, 0, 0, 1, 0, 0);
    EXPECT_TRUE(npc->m_action.IsDown());
    npc->m_action.Begin(npcdo_posture, 0, 0, 2, 0, 0);
    EXPECT_FALSE(npc->m_action.IsDown());
}

TEST_F(NpcAction, PredictionStaysPutAtSpeedZeroOrRootedAndRunsAheadOnAMove)
{
    SNpc* npc = Mover(19);
    ASSERT_NE(npc, nullptr);
    // With the fight flag each tick runs a step, so the prediction at 100 percent lands two run
    // steps ahead along x.
    npc->m_nSync[kSyncStateFlags] |= kNpcStateFight;  // every tick a step
    npc->m_action.ApplyCommand(npcdo_run, 6000, 5000, 0, 0, 0);
    ASSERT_EQ(npc->m_action.current.kind, npcdo_run);
    ASSERT_EQ(npc->m_action.stepDivisor, 1);
    SPoint3 at{};
    npc->m_action.PredictPosition(&at);
    EXPECT_EQ(at, (SPoint3{5000 + 2 * actiontest::kRunStep, 5000, 0})) << "two steps at 100 percent";

    npc->m_nSync[kSyncActSpeed] = 0;
    npc->m_action.PredictPosition(&at);
    EXPECT_EQ(at, npc->m_pos);
    // Speed back to 100 so that only the rooted flag explains the unmoved prediction.
    npc->m_nSync[kSyncActSpeed] = 100;
    npc->m_nSync[kSyncStateFlags] |= kNpcStateRooted;
    npc->m_action.PredictPosition(&at);
    EXPECT_EQ(at, npc->m_pos);
}

} // namespace
