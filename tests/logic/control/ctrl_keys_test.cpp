// The player control's module steps and keys: Init and Reset, the movement
// keys with and without reversed controls, the movement step's lengths and
// slides, the struggle presses, the control styles and the low-life warning.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/frame_scheduler.h"
#include "tests/logic/control/ctrl_keys_fixture.h"

namespace {

using ctrlkeys::KeysTest;
using ctrlkeys::kNow;
using ctrlkeys::kStart;

enum Key { kLeft, kRight, kForward, kBack };

void Press(SClientPlayerCtrMgr& ctrl, Key key, int32_t mode = 0)
{
    switch (key) {
    case kLeft: ctrl.LButtonDown(mode); break;
    case kRight: ctrl.RButtonDown(mode); break;
    case kForward: ctrl.UpButtonDown(mode); break;
    case kBack: ctrl.DownButtonDown(mode); break;
    }
}

void Release(SClientPlayerCtrMgr& ctrl, Key key)
{
    switch (key) {
    case kLeft: ctrl.LButtonUp(); break;
    case kRight: ctrl.RButtonUp(); break;
    case kForward: ctrl.UpButtonUp(); break;
    case kBack: ctrl.DownButtonUp(); break;
    }
}

// Where a step of `length` from the start along `heading` ends, as "x,y".
std::string StepTo(int32_t heading, int32_t length)
{
    SPoint3 p = kStart;
    SMoveAlongAngle(heading, p, length);
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// ---------------------------------------------------------------- the module

TEST_F(KeysTest, InitRegistersTheThreeStepsPublishesAndSetsTheCameraUp)
{
    SFrameScheduler& scheduler = SGetClientCore()->GetScheduler();
    const size_t before[3] = {scheduler.GetGroup(4).callbacks.size(), scheduler.GetGroup(2).callbacks.size(),
                              scheduler.GetGroup(0).callbacks.size()};
    ctrl.skillSlots[3] = 9;
    ASSERT_TRUE(ctrl.Init());
    EXPECT_EQ(ctrl.skillSlots[3], 0u);
    for (int32_t group : {4, 2, 0}) {
        const auto& callbacks = scheduler.GetGroup(group).callbacks;
        const size_t n = group == 4 ? before[0] : group == 2 ? before[1] : before[2];
        ASSERT_EQ(callbacks.size(), n + 1) << group;
        EXPECT_EQ(callbacks.back().context, &ctrl) << group;
    }
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"SetCameraParams(1,0,1,0,0)", "SetCtrlStyleFlag(false)",
                                                     "IGraphic::SetSceneLoadCallbacks(ptr,ptr)"}));
    EXPECT_EQ(LuaText("PlayerCtrl ~= nil"), "true");
    // The scripts that run after the modules' start-up may still make their
    // own globals.
    EXPECT_TRUE(SGetScriptEnv()->DoString("made_after_init = 1"));

    // The group-4 callback is the slow step: it runs the scripts' guide tick.
    Events();
    scheduler.GetGroup(4).callbacks.back().func(&ctrl);
    EXPECT_EQ(Events(), "PlayerGuideEnv.OnTime;");
    // The group-0 callback is the movement step.
    ctrl.keyMask = 4;
    scheduler.GetGroup(0).callbacks.back().func(&ctrl);
    EXPECT_EQ(Moves(), (std::vector<std::string>{StepTo(0, 240)}));
}

TEST_F(KeysTest, InitFailsWhenTheModuleCannotBePublished)
{
    lua_State* L = SGetScriptEnv()->GetLuaState();
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "SClientPlayerCtrMgr");
    EXPECT_FALSE(ctrl.Init());
    EXPECT_TRUE(log.Named("SetCameraParams").empty());
}

TEST_F(KeysTest, SlowStepRunsTheAvatarPartsOnlyWhileItIsAlive)
{
    world.alive = false;
    ctrl.SlowStep();
    EXPECT_EQ(Events(), "");
    world.alive = true;
    world.avatar = -1;
    ctrl.SlowStep();
    EXPECT_EQ(Events(), "");
    world.avatar = 0;
    ctrl.sendLkdPending = 1;
    ctrl.SlowStep();
    EXPECT_EQ(Events(), "PlayerGuideEnv.OnTime;");
    EXPECT_EQ(ctrl.sendLkdPending, 0);
}

TEST_F(KeysTest, ResetClearsTheControlStateAndKeepsTheLastMoveTime)
{
    world.lifePercent = 10;
    ctrl.UpdateLowLifeWarning();
    ASSERT_NE(ctrl.lowLifeEffect, -1);
    ctrl.cmdMode = kCmdUseNpc;
    ctrl.cmdFlag = 1;
    ctrl.cmdTarget = 5;
    ctrl.cmdParams[2] = 4;
    ctrl.cmdDelay = 3;
    ctrl.autoPathing = 1;
    ctrl.legDest = SPoint3{1, 2, 3};
    ctrl.walkPoint = SPoint3{4, 5, 6};
    ctrl.walkRun = 1;
    ctrl.cameraPushed = 1;
    ctrl.cameraPushValue = 7;
    ctrl.skillSlots[1] = ctrl.skillSlots[23] = 11;
    ctrl.pendingHeading[0] = ctrl.pendingHeading[1] = 3;
    ctrl.skillAimPoint[0] = ctrl.skillAimPoint[1] = 8;
    ctrl.delayedAudioKind = 2;
    ctrl.mapAudioSet = 1;
    ctrl.skillFollowTime = ctrl.walkTimer = ctrl.headingTimer = ctrl.autoPickupTime = ctrl.jumpTime = 9;
    ctrl.dodgeTime = ctrl.aimTimer = ctrl.dialogTimer = ctrl.autoAttackTime = 9;
    ctrl.moveStopTime = 12345;
    ctrl.path.Count = 6;
    ctrl.catchKind = 2;
    ctrl.catchInterval = 500;
    log.Clear();

    ctrl.Reset();
    EXPECT_EQ(log.Named("SetCameraAction"), (std::vector<std::string>{"SetCameraAction(0)"}));
    EXPECT_EQ(log.Count("DestroyObject"), 1u);
    EXPECT_EQ(log.Named("StopSound"), (std::vector<std::string>{"StopSound('heartbeat')"}));
    EXPECT_EQ(ctrl.lowLifeEffect, -1);
    EXPECT_EQ(ctrl.cmdMode, 0);
    EXPECT_EQ(ctrl.cmdFlag, 0);
    EXPECT_EQ(ctrl.cmdTarget, 0u);
    EXPECT_EQ(ctrl.cmdParams[2], 0);
    EXPECT_EQ(ctrl.cmdDelay, 0);
    EXPECT_EQ(ctrl.legDest, SPoint3{});
    EXPECT_EQ(ctrl.autoPathing, 0);
    EXPECT_EQ(ctrl.walkPoint, kNoCtrlPoint);
    EXPECT_EQ(ctrl.walkRun, 0);
    EXPECT_EQ(ctrl.cameraPushed, 0);
    EXPECT_EQ(ctrl.cameraPushValue, 0);
    for (uint32_t slot : ctrl.skillSlots)
        EXPECT_EQ(slot, 0u);
    EXPECT_EQ(ctrl.pendingHeading[0], -1);
    EXPECT_EQ(ctrl.pendingHeading[1], -1);
    EXPECT_EQ(ctrl.skillAimPoint[0], -1);
    EXPECT_EQ(ctrl.skillAimPoint[1], -1);
    EXPECT_EQ(ctrl.delayedAudioKind, 0);
    EXPECT_EQ(ctrl.mapAudioSet, 0);
    for (uint32_t t : {ctrl.skillFollowTime, ctrl.walkTimer, ctrl.headingTimer, ctrl.autoPickupTime, ctrl.jumpTime,
                       ctrl.dodgeTime, ctrl.aimTimer, ctrl.dialogTimer, ctrl.autoAttackTime})
        EXPECT_EQ(t, 0u);
    EXPECT_EQ(ctrl.moveStopTime, 12345u);
    EXPECT_EQ(ctrl.path.Count, 0);
    EXPECT_EQ(ctrl.catchKind, 0);
    EXPECT_EQ(ctrl.catchInterval, 0u);
}

// ---------------------------------------------------------------- keys

TEST_F(KeysTest, EachKeySetsItsBitAndWalksTowardItsHeading)
{
    struct Case {
        Key key;
        bool reversed;
        uint32_t bit;
        int32_t heading;  // camera at 0
        bool forwardHeld;
    };
    const Case cases[] = {
        {kLeft, false, 1, 49151, false},   // 65,535 - 16,384: the wrap takes 65,535
        {kRight, false, 2, 16384, false},
        {kForward, false, 4, 0, true},
        {kBack, false, 8, 32768, false},
        {kLeft, true, 2, 16384, false},
        {kRight, true, 1, 49151, false},
        {kForward, true, 8, 32768, false},
        {kBack, true, 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.reversed ? " reversed" : ""));
        ctrl.Init();
        log.Clear();
        SetReversed(c.reversed);
        Press(ctrl, c.key);
        EXPECT_EQ(ctrl.keyMask, c.bit);
        EXPECT_EQ(ctrl.forwardHoldStart, c.forwardHeld ? kNow : 0u);
        EXPECT_EQ(Moves(), (std::vector<std::string>{StepTo(c.heading, 240)}));
        EXPECT_EQ(Events(), "OnPlayerEvent.KeyMove;");
        // A second press of a held key does nothing.
        Press(ctrl, c.key);
        EXPECT_EQ(Moves().size(), 1u);
        Release(ctrl, c.key);
        EXPECT_EQ(ctrl.keyMask, 0u);
        EXPECT_EQ(ctrl.forwardHoldStart, 0u);
    }
}

TEST_F(KeysTest, OneKeyOfEachPairAndTheCombinedCodes)
{
    struct Case {
        std::vector<Key> keys;
        uint32_t mask;
        int32_t heading;  // of the last step, camera at 1,000
    };
    const Case cases[] = {
        {{kLeft, kForward}, 5, 1000 - 0x2000 + 65535},
        {{kLeft, kBack}, 9, 1000 - 0x6000 + 65535},
        {{kRight, kForward}, 6, 1000 + 0x2000},
        {{kRight, kBack}, 10, 1000 + 0x6000},
        {{kLeft, kRight}, 2, 1000 + 0x4000},
        {{kRight, kLeft, kForward}, 5, 1000 - 0x2000 + 65535},
        {{kForward, kBack}, 8, 1000 + 0x8000},
        {{kBack, kForward, kRight}, 6, 1000 + 0x2000},
    };
    graphic->cameraHeading = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        ctrl.Init();
        log.Clear();
        for (Key k : c.keys)
            Press(ctrl, k);
        EXPECT_EQ(ctrl.keyMask, c.mask);
        ASSERT_EQ(Moves().size(), c.keys.size());
        EXPECT_EQ(Moves().back(), StepTo(c.heading, 240));
    }
}

TEST_F(KeysTest, CameraHeadingWrapsBy65535)
{
    struct Case {
        int32_t camera;
        Key key;
        int32_t heading;
    };
    for (const Case& c : {Case{0, kLeft, 49151}, Case{65535, kRight, 16384}, Case{100, kForward, 100},
                          Case{40000, kBack, 7233}}) {
        ctrl.Init();
        log.Clear();
        graphic->cameraHeading = c.camera;
        Press(ctrl, c.key);
        EXPECT_EQ(Moves(), (std::vector<std::string>{StepTo(c.heading, 240)})) << c.camera;
    }
    // The direction codes themselves, the wrap included.
    graphic->cameraHeading = 0;
    EXPECT_EQ(ctrl.CameraHeading(2), 49151);
    EXPECT_EQ(ctrl.CameraHeading(8), 65535 - 0x6000);
}

TEST_F(KeysTest, StepsAre24TimesTheRunDistanceThen40FromTheTwentiethStep)
{
    world.runDistance = 105;  // 252 and 420
    Press(ctrl, kForward);
    for (int i = 0; i < 21; ++i)
        ctrl.FastStep();
    const std::vector<std::string> moves = Moves();
    ASSERT_EQ(moves.size(), 22u);
    for (size_t i = 0; i < moves.size(); ++i)
        EXPECT_EQ(moves[i], StepTo(0, i < 19 ? 252 : 420)) << "step " << i + 1;
    EXPECT_EQ(ctrl.keyHoldTicks, 22);

    // Releasing every key starts the count again.
    Release(ctrl, kForward);
    ctrl.FastStep();
    EXPECT_EQ(ctrl.keyHoldTicks, 0);
    log.Clear();
    Press(ctrl, kForward);
    EXPECT_EQ(Moves(), (std::vector<std::string>{StepTo(0, 252)}));
}

TEST_F(KeysTest, AHugeRunDistanceSaturatesTheStep)
{
    // A box in front ends the trace at once; what matters is where it aimed.
    lib.boxes.push_back(zktest::GeoBox{8004, 7000, -100, 9000, 9000, 1000});
    world.runDistance = INT32_MAX;
    Press(ctrl, kForward);
    // The step is cut at the 32-bit range, the target at the world's edge,
    // 300 units above the avatar.
    const std::vector<std::string> traces = log.Named("Geo::MoveAlong");
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].substr(0, 42), "Geo::MoveAlong(8000,8000,0,2147483647,8000");
    EXPECT_EQ(traces[0].substr(42, 5), ",300,");
}

TEST_F(KeysTest, ABlockedWalkSlidesWhenTheGeometryPlansTheSlide)
{
    lib.boxes.push_back(zktest::GeoBox{8004, 7000, -100, 9000, 9000, 1000});
    lib.extent[1] = 50;

    // No plan: the avatar is told to stay where it is.
    Press(ctrl, kForward);
    EXPECT_EQ(Moves(), (std::vector<std::string>{"8000,8000"}));
    ASSERT_EQ(log.Named("Geo::PlanMove").size(), 1u);
    EXPECT_EQ(log.Named("Geo::PlanMove")[0].substr(0, 28), "Geo::PlanMove(8050,8000,0,0,");
    EXPECT_TRUE(log.Named("ReqMoveTo").empty());

    // Planned: the slide point is walked to and kept.
    Release(ctrl, kForward);
    log.Clear();
    lib.Script("PlanMove", 1);
    Press(ctrl, kForward);
    EXPECT_EQ(Moves(), (std::vector<std::string>{"8050,8000"}));
    EXPECT_EQ(log.Count("ReqMoveTo"), 1u);

    // A walk that got 8 units or more is not a blocked one.
    Release(ctrl, kForward);
    log.Clear();
    lib.boxes[0].minX = 8016;
    Press(ctrl, kForward);
    EXPECT_EQ(Moves(), (std::vector<std::string>{"8008,8000"}));
    EXPECT_TRUE(log.Named("Geo::PlanMove").empty());
}

TEST_F(KeysTest, AMovieIgnoresTheLeftKeyAndHoldsTheSteps)
{
    movies.playing = true;
    Press(ctrl, kLeft);
    EXPECT_EQ(ctrl.keyMask, 0u);
    Press(ctrl, kForward);
    EXPECT_EQ(ctrl.keyMask, 4u);
    ctrl.FastStep();
    EXPECT_TRUE(Moves().empty());
    EXPECT_EQ(Events(), "");

    movies.playing = false;
    ctrl.FastStep();
    EXPECT_EQ(Moves(), (std::vector<std::string>{StepTo(0, 240)}));
}

TEST_F(KeysTest, TheStepIsHeldOrTurnedIntoOtherActions)
{
    // A key stops an automatic run first.
    ctrl.autoPathing = 1;
    ctrl.autoRun = 1;
    Press(ctrl, kForward);
    EXPECT_EQ(ctrl.autoRun, 0);  // the input gate clears it
    EXPECT_EQ(Moves().size(), 1u);

    // Running forward with no key: every step walks ahead.
    Release(ctrl, kForward);
    log.Clear();
    ctrl.autoRun = 1;
    ctrl.FastStep();
    EXPECT_EQ(Moves(), (std::vector<std::string>{StepTo(0, 240)}));

    // The movement lock, the scene hold and a pushed camera: no step.
    struct Hold {
        const char* name;
        std::function<void(bool)> set;
    };
    const Hold holds[] = {
        {"flag1", [&](bool on) { world.playerFlag1 = on; }},
        {"scene", [&](bool on) { world.npcFlags = on ? 1 : 0; world.sceneState = on ? 0 : 1; }},
        {"camera", [&](bool on) { ctrl.cameraPushed = on ? 1 : 0; }},
    };
    for (const Hold& h : holds) {
        log.Clear();
        h.set(true);
        ctrl.FastStep();
        EXPECT_TRUE(Moves().empty()) << h.name;
        h.set(false);
    }
}

TEST_F(KeysTest, AFreeFallIsSteeredByMessage7)
{
    world.actionKind = 11;
    world.posBlockState = 0;
    world.heading = 16384;  // the avatar's facing does not count
    graphic->cameraHeading = 0;
    world.fallStartFree = true;

    Press(ctrl, kRight);
    EXPECT_EQ(log.Named("IsFallingToward"), (std::vector<std::string>{"IsFallingToward(16384)"}));
    EXPECT_EQ(log.Named("SendMsg7"), (std::vector<std::string>{"SendMsg7(16384)"}));
    EXPECT_TRUE(Moves().empty());

    // The fall already drifts that way, or is past its first step: nothing.
    log.Clear();
    world.fallsToward = true;
    ctrl.FastStep();
    world.fallsToward = false;
    world.fallStartFree = false;
    ctrl.FastStep();
    EXPECT_TRUE(log.Named("SendMsg7").empty());
    EXPECT_TRUE(Moves().empty());

    // Standing ground under the fall: it walks.
    world.posBlockState = 1;
    ctrl.FastStep();
    EXPECT_EQ(Moves().size(), 1u);
}

TEST_F(KeysTest, ASteeredSkillTakesTheAimPointInsteadOfAWalk)
{
    world.actionKind = 3;
    world.blocksMove = 0;
    world.runningSkill = 700;
    world.inSkillWindow = true;
    world.skillCells = {{"skill_contichg_speed_val", 150}, {"skill_contichg_speed_limit_dist", 0}};
    Press(ctrl, kForward);
    EXPECT_EQ(ctrl.skillAimPoint[0], 8300);
    EXPECT_EQ(ctrl.skillAimPoint[1], 8000);
    EXPECT_TRUE(Moves().empty());

    world.skillCells["skill_contichg_speed_limit_dist"] = 1000;
    ctrl.FastStep();
    EXPECT_EQ(ctrl.skillAimPoint[0], 9000);
}

TEST_F(KeysTest, ReleasingForwardCancelsTheChargeSkillOnlyForTheForwardBit)
{
    ctrl.skillSlots[kCtrlChargeSlot] = 300;
    world.actionKind = 3;
    world.runningSkill = 300;
    world.blocksMove = 1;
    Press(ctrl, kForward);
    Release(ctrl, kForward);
    EXPECT_EQ(log.Count("ReqCancelSkill"), 1u);

    SetReversed(true);
    log.Clear();
    Press(ctrl, kForward);
    Release(ctrl, kForward);
    EXPECT_EQ(log.Count("ReqCancelSkill"), 0u);
}

// ---------------------------------------------------------------- struggle

TEST_F(KeysTest, EveryPressWhileBoundGoesThroughTheGate)
{
    // Bound (action kind 9) with the count spent (the control's start value;
    // the avatar's action sets 8 when a bind begins, which the wired
    // client's test drives): every key press is refused and tells the
    // server once, a double-tap twice (its dodge asks the gate again).
    world.actionKind = 9;
    const std::function<void()> presses[] = {
        [&] { ctrl.LButtonDown(0); }, [&] { ctrl.RButtonDown(0); }, [&] { ctrl.UpButtonDown(0); },
        [&] { ctrl.DownButtonDown(0); }, [&] { ctrl.UpButtonDown(1); }, [&] { ctrl.LButtonDown(0); },
        [&] { ctrl.UpButtonDClick(0); }, [&] { ctrl.RButtonDown(0); },
    };
    const size_t sentAfter[] = {1, 2, 3, 4, 5, 6, 8, 9};
    for (size_t i = 0; i < std::size(presses); ++i) {
        presses[i]();
        EXPECT_EQ(cnn.sent.size(), sentAfter[i]) << i;
    }
    for (const auto& frame : cnn.sent)
        EXPECT_EQ(frame, (std::vector<uint8_t>{8}));
    EXPECT_EQ(ctrl.keyMask, 0u);
    EXPECT_TRUE(Moves().empty());
}

// ---------------------------------------------------------------- directional casts

TEST_F(KeysTest, SpecialActionCastsTheSlot10SkillEvery100Ms)
{
    world.actionStateParam = 1;
    world.actionBusy = true;
    graphic->cameraHeading = 500;
    ctrl.skillSlots[10] = 44;
    Press(ctrl, kRight);
    EXPECT_EQ(log.Named("ReqCastSkill"), (std::vector<std::string>{"ReqCastSkill(44,500,3,0,1,-1)"}));
    EXPECT_EQ(ctrl.dodgeTime, kNow + 100);
    EXPECT_TRUE(Moves().empty());

    // Within the 100 ms nothing; a failed check leaves the time for a retry.
    ctrl.FastStep();
    plat::SetTestClock(kNow + 101, 1700000000);
    world.castCheck = 5;
    ctrl.FastStep();
    EXPECT_EQ(log.Count("ReqCastSkill"), 1u);
    EXPECT_EQ(log.Count("TryCastSkill"), 2u);
    EXPECT_EQ(ctrl.dodgeTime, kNow + 100);
}

// ---------------------------------------------------------------- styles

TEST_F(KeysTest, StyleChangesRaiseTheEventOnlyOnARealChange)
{
    ctrl.mouseFollow = 1;
    ctrl.leftHoldStart = 77;
    ctrl.SetCtrlStyle(0);
    EXPECT_EQ(Events(), "");
    EXPECT_TRUE(log.Calls().empty());
    EXPECT_EQ(ctrl.mouseFollow, 1);

    ctrl.SetCtrlStyle(1);
    EXPECT_EQ(ctrl.GetCtrlStyle(), 1);
    EXPECT_EQ(Events(), "OnPlayerEvent.OnCtrlStyleChg;");
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"SetCtrlStyleFlag(true)"}));
    EXPECT_EQ(ctrl.mouseFollow, 0);
    EXPECT_EQ(ctrl.leftHoldStart, 0u);

    // Asked by the scripts for the style it has: no request; for the other
    // one: the change, then the request.
    ctrl.ChgCtrlStyle(1);
    EXPECT_EQ(log.Count("ReqSwFight"), 0u);
    EXPECT_EQ(Events(), "");
    log.Clear();
    ctrl.ChgCtrlStyle(0);
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"SetCtrlStyleFlag(false)", "ReqSwFight()"}));
    EXPECT_EQ(Events(), "OnPlayerEvent.OnCtrlStyleChg;");

    // A map that forbids the switch keeps the style.
    log.Clear();
    map.SpecialFlags = 0xFFFFFFFFu;
    ctrl.ChgCtrlStyle(1);
    EXPECT_EQ(ctrl.GetCtrlStyle(), 0);
    EXPECT_TRUE(log.Calls().empty());
}

// ---------------------------------------------------------------- low-life warning

TEST_F(KeysTest, LowLifeWarningShowsOnceAndHidesWithItsSound)
{
    struct Step {
        int32_t life;
        bool dead;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {30, false, {}},
        {29, false, {"CreateScreenEffect('hurt.ef',512,384)", "PlaySound('heartbeat',1,1,1)"}},
        {5, false, {}},
        {5, true, {"DestroyObject(1)", "StopSound('heartbeat')"}},
        {5, false, {"CreateScreenEffect('hurt.ef',512,384)", "PlaySound('heartbeat',1,1,1)"}},
        {30, false, {"DestroyObject(2)", "StopSound('heartbeat')"}},
        {100, false, {}},
    };
    for (const Step& s : steps) {
        log.Clear();
        world.lifePercent = s.life;
        world.dead = s.dead;
        ctrl.SlowStep();
        EXPECT_EQ(log.Calls(), s.calls) << s.life << (s.dead ? " dead" : "");
    }
}

TEST_F(KeysTest, LowLifeWarningNeedsTheLineAndAnEffect)
{
    // Without an effect no loop starts: nothing would ever stop it.
    graphic->makeEffects = false;
    world.lifePercent = 1;
    ctrl.SlowStep();
    ctrl.SlowStep();
    EXPECT_EQ(log.Count("CreateScreenEffect"), 2u);
    EXPECT_EQ(log.Count("PlaySound"), 0u);
    EXPECT_EQ(ctrl.lowLifeEffect, -1);

    // Without the line in the table nothing is below it.
    ctrlkeys::ScopedPlayerCfg noLine("[PlayerCommonVar]\r\n");
    graphic->makeEffects = true;
    log.Clear();
    ctrl.SlowStep();
    EXPECT_TRUE(log.Calls().empty());
}

} // namespace
