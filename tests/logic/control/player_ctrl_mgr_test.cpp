// The player control module over a recording world: its state, starting a
// run, walking, the command step's timers and the pending command steps.
#include "control/player_ctrl_mgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "map/map.h"
#include "sys/clock.h"
#include "tests/logic/control/ctrl_world_fake.h"

namespace {

using ctrltest::FakeCtrlWorld;
using ctrltest::FakeMember;
using ctrltest::ScopedCtrlWorld;
using zktest::CallLog;

// Clock time the tests start at; timers and plan times are checked as kNow plus an offset.
constexpr uint32_t kNow = 100000;
// Map id of the walker's map; runs to another map use kMapId + 1.
constexpr int32_t kMapId = 4;

class PlayerCtrlTest : public ::testing::Test {
protected:
    PlayerCtrlTest()
    {
        // The clock is set before ctrl.Init so that Init stamps PlanTime and catchTime with kNow.
        plat::SetTestClock(kNow, 1700000000);
        map.MapId = kMapId;
        world.walker.map = &map;
        // The avatar, NPC 0, stands at the origin unless a test moves it.
        world.npcPos[0] = SPoint3{0, 0, 0};
        ctrl.Init();
    }
    ~PlayerCtrlTest() override
    {
        map.MapId = 0;
        plat::ClearTestClock();
    }

    // A module in the middle of a run with a pending command.
    void Dirty()
    {
        // Fills every field group that the clear functions might touch (command, leg, auto-run,
        // guide and target), so each case can see exactly which groups were reset.
        ctrl.cmdDelay = 2;
        ctrl.struggleCount = 5;
        ctrl.cmdMode = kCmdUseNpc;
        ctrl.cmdTarget = 77;
        ctrl.cmdParams[0] = ctrl.cmdParams[5] = 9;
        ctrl.cmdFlag = 1;
        ctrl.legDest = SPoint3{1, 2, 3};
        ctrl.waypoint = SPoint3{4, 5, 6};
        ctrl.actScript = "act";
        ctrl.legScript = "leg";
        ctrl.path.Count = 7;
        ctrl.path.Next = 2;
        ctrl.autoRun = 1;
        ctrl.guideActive = 1;
        ctrl.guidePoint = SPoint3{10, 20, 30};
        ctrl.target = SPoint3{100, 200, 300};
    }

    // Members are built in this order: log before the world that holds it, and the world before it
    // is installed. They are destroyed in reverse, so ctrl goes first and the world is uninstalled
    // before it is destroyed.
    ctrltest::ScopedMathTables math;
    CallLog log;
    FakeCtrlWorld world{log};
    ScopedCtrlWorld installed{&world};
    SMap map;
    SClientPlayerCtrMgr ctrl;
};

// ---------------------------------------------------------------- state

TEST_F(PlayerCtrlTest, ConstructionAndInitStartValues)
{
    // Constructing a manager makes it the current one, so it replaces the fixture's ctrl in
    // SGetPlayerCtrMgr.
    SClientPlayerCtrMgr fresh;
    EXPECT_EQ(fresh.walkPoint, kNoCtrlPoint);
    EXPECT_EQ(fresh.guidePoint, kNoCtrlPoint);
    EXPECT_EQ(fresh.markerPos, kNoCtrlPoint);
    EXPECT_EQ(SGetPlayerCtrMgr(), &fresh);

    // Dirtied before Init to show that Init sets these fields back.
    fresh.cmdMode = 3;
    fresh.skillSlots[5] = 9;
    fresh.path.Count = 4;
    // Without a client core there is no scheduler to register with: Init
    // fails, but the fields still take their start values.
    EXPECT_FALSE(fresh.Init());
    EXPECT_EQ(fresh.cmdMode, 0);
    EXPECT_EQ(fresh.skillSlots[5], 0u);
    EXPECT_EQ(fresh.markerPos, SPoint3{});
    EXPECT_EQ(fresh.walkPoint, kNoCtrlPoint);
    EXPECT_EQ(fresh.guidePoint, kNoCtrlPoint);
    EXPECT_EQ(fresh.pendingHeading[0], -1);
    EXPECT_EQ(fresh.pendingHeading[1], -1);
    EXPECT_EQ(fresh.skillAimPoint[0], -1);
    EXPECT_EQ(fresh.skillAimPoint[1], -1);
    EXPECT_EQ(fresh.lowLifeEffect, -1);
    EXPECT_EQ(fresh.loadEffect, -1);
    EXPECT_EQ(fresh.switchTarget[0], -1);
    EXPECT_EQ(fresh.switchTarget[1], -1);
    EXPECT_EQ(fresh.path.Count, 0);
    EXPECT_EQ(fresh.path.Agent, -1);
    EXPECT_EQ(fresh.path.PlanTime, kNow);
    EXPECT_EQ(fresh.catchTime, kNow);
}

TEST_F(PlayerCtrlTest, ClearingCommandLegAndMapEnterByTheirFields)
{
    enum Op { kClearCommand, kClearLeg, kMapEnter };
    struct Case {
        const char* name;
        Op op;
        int32_t autoPathing;
        bool commandCleared;
        bool legCleared;
        bool autoRunAndGuideCleared;
    };
    const Case cases[] = {
        {"ClearCommand while pathing", kClearCommand, 1, true, true, false},
        {"ClearCommand without a run", kClearCommand, 0, true, false, false},
        {"ClearAutoRunTarget while pathing", kClearLeg, 1, false, true, false},
        {"ClearAutoRunTarget without a run", kClearLeg, 0, false, false, false},
        {"map enter while pathing", kMapEnter, 1, false, true, true},
        {"map enter without a run", kMapEnter, 0, false, false, true},
    };
    for (const Case& c : cases) {
        // Init and then Dirty give every row the same starting state; only autoPathing differs
        // between rows.
        ctrl.Init();
        log.Clear();
        Dirty();
        ctrl.autoPathing = c.autoPathing;
        switch (c.op) {
        case kClearCommand: ctrl.ClearCommand(); break;
        case kClearLeg: ctrl.ClearAutoRunTarget(); break;
        case kMapEnter: ctrl.OnMapEnterClearAutoRun(); break;
        }
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ctrl.cmdMode == 0 && ctrl.cmdTarget == 0 && ctrl.cmdDelay == 0 && ctrl.struggleCount == 0 &&
                      ctrl.cmdParams[0] == 0 && ctrl.cmdParams[5] == 0 && ctrl.cmdFlag == 0,
                  c.commandCleared);
        EXPECT_EQ(ctrl.legDest == SPoint3{} && ctrl.waypoint == SPoint3{} && ctrl.actScript.empty() &&
                      ctrl.legScript.empty() && ctrl.path.Count == 0 && ctrl.path.Next == 0,
                  c.legCleared);
        EXPECT_EQ(ctrl.autoRun == 0 && ctrl.guideActive == 0 && ctrl.guidePoint == kNoCtrlPoint,
                  c.autoRunAndGuideCleared);
        // Only map enter clears the auto-run and guide, and it removes their effect exactly once.
        EXPECT_EQ(log.Count("RemoveEffect"), c.autoRunAndGuideCleared ? 1u : 0u);
        // Nothing of these touches the run's destination or its flag.
        EXPECT_EQ(ctrl.target, (SPoint3{100, 200, 300}));
        EXPECT_EQ(ctrl.autoPathing, c.autoPathing);
    }
}

TEST_F(PlayerCtrlTest, MapSwitchShare)
{
    // The three strings are stored as given.
    ctrl.RequestSceneChange("scene9", "music9", "ef9");
    EXPECT_EQ(ctrl.sceneName, "scene9");
    EXPECT_EQ(ctrl.sceneMusic, "music9");
    EXPECT_EQ(ctrl.sceneExtra, "ef9");

    EXPECT_FALSE(ctrl.MapAudioOverride());
    ctrl.mapAudioSet = 1;
    EXPECT_TRUE(ctrl.MapAudioOverride());

    Dirty();
    ctrl.autoPathing = 1;
    ctrl.walkPoint = SPoint3{5, 5, 5};
    // A switch clears the walk point, the command and the leg, but keeps the command delay.
    ctrl.ResetOnMapSwitch(0, 0);
    EXPECT_EQ(ctrl.walkPoint, kNoCtrlPoint);
    EXPECT_EQ(ctrl.cmdMode, 0);
    EXPECT_EQ(ctrl.cmdTarget, 0u);
    EXPECT_EQ(ctrl.legDest, SPoint3{});
    EXPECT_EQ(ctrl.cmdDelay, 2);  // not part of what a switch clears

    // Without an avatar the switch leaves the control as it is.
    Dirty();
    world.avatar = -1;
    ctrl.ResetOnMapSwitch(0, 0);
    EXPECT_EQ(ctrl.cmdMode, kCmdUseNpc);
}

TEST_F(PlayerCtrlTest, FactoryMakesTheHostAndTheNewestModule)
{
    // The factory's module is also the map control host and the current manager. Destroying it
    // clears both globals that point to it.
    std::unique_ptr<IClientLogicModule> module = SMakePlayerCtrMgr();
    IMapControlHost* host = SAsMapControlHost(module.get());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(static_cast<SClientPlayerCtrMgr*>(host), SGetPlayerCtrMgr());
    SSetMapControlHost(host);
    module.reset();
    EXPECT_EQ(SGetMapControlHost(), nullptr);
    EXPECT_EQ(SGetPlayerCtrMgr(), nullptr);

    // A module of another type yields no host.
    class Other final : public IClientLogicModule {};
    Other other;
    EXPECT_EQ(SAsMapControlHost(&other), nullptr);
}

// ---------------------------------------------------------------- starting a run

TEST_F(PlayerCtrlTest, AutoGotoSetsTheRunUp)
{
    Dirty();
    ctrl.autoRunTargetId = 55;
    // The marker takes the avatar's position when the run starts.
    world.npcPos[0] = SPoint3{7, 8, 9};
    // The fake avatar never stands on the ground, so the run's first step
    // answers 0; the run is set up all the same.
    EXPECT_EQ(ctrl.AutoGoto(3, 100, 200, 300, kAutoRunNpc, 42u), 0);
    EXPECT_EQ(ctrl.cmdMode, 0);  // the command was cleared
    EXPECT_EQ(ctrl.autoRunKind, kAutoRunNpc);
    EXPECT_EQ(ctrl.autoRunTargetId, 42u);
    EXPECT_EQ(ctrl.targetMapId, 3);
    EXPECT_EQ(ctrl.target, (SPoint3{100, 200, 300}));
    EXPECT_EQ(ctrl.legDest, SPoint3{});
    EXPECT_EQ(ctrl.waypoint, SPoint3{});
    EXPECT_EQ(ctrl.path.Count, 0);
    EXPECT_EQ(ctrl.markerPos, (SPoint3{7, 8, 9}));
    EXPECT_EQ(ctrl.autoRunStartTime, kNow);
    EXPECT_EQ(ctrl.autoPathing, 1);
    EXPECT_EQ(ctrl.autoRun, 0);

    // Without a target id the previous one stays.
    ctrl.AutoGoto(3, 1, 2, 3);
    EXPECT_EQ(ctrl.autoRunKind, kAutoRunPoint);
    EXPECT_EQ(ctrl.autoRunTargetId, 42u);
}

TEST_F(PlayerCtrlTest, AutoGotoSwitchesTheRobotOffUnlessForced)
{
    struct Case {
        int32_t force;
        bool robot;
        bool switchedOff;
    };
    // The robot is switched off only when it is on and forceAutorun is 0; the run starts in every
    // row.
    for (const Case c : {Case{0, true, true}, Case{1, true, false}, Case{0, false, false}}) {
        log.Clear();
        world.robotEnabled = c.robot;
        ctrl.forceAutorun = c.force;
        ctrl.AutoGoto(kMapId, 1, 2, 3);
        EXPECT_EQ(ctrl.autoPathing, 1);
        EXPECT_EQ(log.Named("RobotEnable"),
                  c.switchedOff ? std::vector<std::string>{"RobotEnable(0)"} : std::vector<std::string>{})
            << c.force << c.robot;
    }
}

TEST_F(PlayerCtrlTest, NoAvatarOrNoMapStartsNothing)
{
    // Pass 0 removes the avatar and pass 1 removes the walker's map; in both, every starter
    // answers 0 and no run begins.
    for (int pass = 0; pass < 2; ++pass) {
        ctrl.Init();
        if (pass == 0)
            world.avatar = -1;
        else
            world.walker.map = nullptr;
        world.players[5] = 0;
        world.members[6] = FakeMember{kMapId, {1, 2, 3}};
        world.functionNpcs[kNpcFuncRepair] = FakeMember{31, {1, 2, 3}};
        world.autoPath[31] = FakeMember{kMapId, {1, 2, 3}};
        world.templates[31] = {};
        EXPECT_EQ(ctrl.AutoGoto(kMapId, 1, 2, 3), 0);
        EXPECT_EQ(ctrl.AutoFindPlayer(5), 0);
        EXPECT_EQ(ctrl.GotoPlayer(5), 0);
        EXPECT_EQ(ctrl.AutoFindRepair(), 0);
        EXPECT_EQ(ctrl.AutoFindNpc(31), 0);
        EXPECT_EQ(ctrl.AutoGuide(kMapId, 1), 0);
        EXPECT_EQ(ctrl.GotoGuidePoint(), 0);
        EXPECT_EQ(ctrl.AutoGotoByMiniPos(1, 2), 0);
        SPoint3 p;
        std::string script;
        EXPECT_FALSE(ctrl.RouteToMap(2, &p, &script));
        EXPECT_FALSE(ctrl.CanWalkStraightTo(p));
        EXPECT_EQ(ctrl.autoPathing, 0);
        // Only without an avatar is the member run checked and the log required to be empty, so
        // not even the function-NPC search ran.
        if (pass == 0) {
            EXPECT_EQ(ctrl.AutoFollowTeamMemb(6), 0);
            EXPECT_TRUE(log.Calls().empty());
        }
    }
}

TEST_F(PlayerCtrlTest, RunsToNpcsPlayersAndMembersCarryTheirKindAndId)
{
    world.npcPos[3] = SPoint3{30, 40, 50};
    world.players[900] = 3;
    world.members[901] = FakeMember{8, {60, 70, 80}};
    world.autoPath[31] = FakeMember{9, {11, 12, 13}};
    world.templates[31] = {};
    // With an auto-path entry but no template row, no run starts.
    world.autoPath[32] = FakeMember{9, {11, 12, 13}};  // no template row
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        int32_t started;  // autoPathing afterwards
        int32_t kind;
        uint32_t id;
        int32_t mapId;
        SPoint3 target;
    };
    const Case cases[] = {
        {"player", [&] { return ctrl.AutoFindPlayer(900); }, 1, kAutoRunPlayer, 900, kMapId, {30, 40, 50}},
        {"twin pray", [&] { return ctrl.GotoPlayer(900); }, 1, kAutoRunTwinPray, 900, kMapId, {30, 40, 50}},
        {"member", [&] { return ctrl.AutoFollowTeamMemb(901); }, 1, kAutoRunTeamMember, 901, 8, {60, 70, 80}},
        {"npc", [&] { return ctrl.AutoFindNpc(31); }, 1, kAutoRunNpc, 31, 9, {11, 12, 13}},
        {"npc without template", [&] { return ctrl.AutoFindNpc(32); }, 0, -1, 0, 0, {}},
        {"player not in view", [&] { return ctrl.AutoFindPlayer(999); }, 0, -1, 0, 0, {}},
        {"unknown member", [&] { return ctrl.AutoFollowTeamMemb(999); }, 0, -1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        ctrl.Init();
        // Set to -1 before each call so that failed rows show the kind untouched. The id, map and
        // target are expected back at their Init values.
        ctrl.autoRunKind = -1;
        c.call();
        EXPECT_EQ(ctrl.autoPathing, c.started) << c.name;
        EXPECT_EQ(ctrl.autoRunKind, c.kind) << c.name;
        EXPECT_EQ(ctrl.autoRunTargetId, c.id) << c.name;
        EXPECT_EQ(ctrl.targetMapId, c.mapId) << c.name;
        EXPECT_EQ(ctrl.target, c.target) << c.name;
    }
    // Following a member first turns toward it.
    EXPECT_EQ(log.Named("FacePoint"), (std::vector<std::string>{"FacePoint(60,70,80,0)"}));
}

TEST_F(PlayerCtrlTest, FunctionNpcsInViewGiveRepairAndMailRuns)
{
    world.functionNpcs[kNpcFuncRepair] = FakeMember{31, {1, 2, 3}};
    world.functionNpcs[kNpcFuncMail] = FakeMember{32, {4, 5, 6}};
    // Row {1, 2} gives type 2, so the mail run is an NPC run; type 0 below makes it a function-NPC
    // run instead.
    world.templates[32] = {1, 2};
    ctrl.AutoFindRepair();
    EXPECT_EQ(ctrl.autoPathing, 1);
    EXPECT_EQ(ctrl.autoRunKind, kAutoRunNpc);
    EXPECT_EQ(ctrl.autoRunTargetId, 31u);
    EXPECT_EQ(ctrl.targetMapId, kMapId);
    ctrl.autoPathing = 0;
    ctrl.AutoFindMail();
    EXPECT_EQ(ctrl.autoPathing, 1);
    EXPECT_EQ(ctrl.autoRunKind, kAutoRunNpc);  // npcta_type 2: used on arrival
    EXPECT_EQ(ctrl.target, (SPoint3{4, 5, 6}));
    world.templates[32] = {1, 0};
    ctrl.autoPathing = 0;
    ctrl.AutoFindMail();
    EXPECT_EQ(ctrl.autoPathing, 1);
    EXPECT_EQ(ctrl.autoRunKind, kAutoRunFunctionNpc);
}

TEST_F(PlayerCtrlTest, GuideOnlyForTheCurrentMap)
{
    ctrl.guidePoint = SPoint3{1, 2, 3};
    // A guide for another map is refused and leaves the stored guide point alone.
    EXPECT_EQ(ctrl.AutoGuide(kMapId + 1, 1), 0);
    EXPECT_EQ(ctrl.guideActive, 0);
    EXPECT_EQ(ctrl.guidePoint, (SPoint3{1, 2, 3}));

    ctrl.guideActive = 1;
    // StopGuide clears both guide fields and removes effect 6.
    ctrl.StopGuide();
    EXPECT_EQ(ctrl.guideActive, 0);
    EXPECT_EQ(ctrl.guidePoint, kNoCtrlPoint);
    EXPECT_EQ(log.Named("RemoveEffect"), (std::vector<std::string>{"RemoveEffect(6)"}));
}

// ---------------------------------------------------------------- walking

TEST_F(PlayerCtrlTest, WalksRunAfterARestOfOver200MsOrBeyond300Units)
{
    // A walk runs when the rest since the last move is over 200 ms or the distance is over 300:
    // 200/100 walks, 201/100 runs, 300 walks and 301 runs.
    struct Case {
        uint32_t restAge;  // since the last move ended; 0: moving, or never moved
        int32_t distance;
        int32_t run;
    };
    const Case cases[] = {{0, 100, 0},   {200, 100, 0}, {201, 100, 1}, {0, 300, 0},
                          {0, 301, 1},   {0, 5000, 1},  {150, 301, 1}};
    for (const Case& c : cases) {
        log.Clear();
        // A stop time of 0 stands for moving, or never having moved.
        ctrl.moveStopTime = c.restAge == 0 ? 0 : kNow - c.restAge;
        ctrl.DirectWalk(SPoint3{c.distance, 0, 0}, 0);
        EXPECT_EQ(log.Named("CmdMoveTo"),
                  std::vector<std::string>{"CmdMoveTo(" + std::to_string(c.distance) + ",0,0," +
                                           std::to_string(c.run) + ")"})
            << c.restAge << " " << c.distance;
    }
}

TEST_F(PlayerCtrlTest, DirectWalkKeepsThePointForTheWalkTimer)
{
    // With keep 0 no point is stored for the timer, but the avatar turns to a far point.
    ctrl.DirectWalk(SPoint3{1000, 0, 0}, 0);
    EXPECT_FALSE(ctrl.HasPendingWalk());
    EXPECT_EQ(log.Named("FacePoint"), (std::vector<std::string>{"FacePoint(1000,0,0,0)"}));

    // With keep 1 the point and its run flag are stored; 1000 is beyond 300, so the flag is 1.
    ctrl.DirectWalk(SPoint3{1000, 0, 0}, 1);
    EXPECT_EQ(ctrl.walkPoint, (SPoint3{1000, 0, 0}));
    EXPECT_EQ(ctrl.walkRun, 1);
    EXPECT_EQ(log.Count("ReqMoveTo"), 0u);

    // The walk timer sends it once.
    world.heading = 1234;
    ctrl.FireWalkTimer();
    ctrl.FireWalkTimer();
    EXPECT_EQ(log.Named("ReqMoveTo"), (std::vector<std::string>{"ReqMoveTo(1000,0,0,1234,1)"}));
    // Sending re-arms the walk timer 60 ms ahead and drops the stored point, so the second fire
    // sends nothing.
    EXPECT_EQ(ctrl.walkTimer, kNow + 60);
    EXPECT_FALSE(ctrl.HasPendingWalk());

    // Close points are not turned to; held keys and direct control do not turn.
    log.Clear();
    ctrl.DirectWalk(SPoint3{64, 0, 0}, 0);
    ctrl.keyMask = 4;
    ctrl.DirectWalk(SPoint3{1000, 0, 0}, 0);
    ctrl.keyMask = 0;
    ctrl.ctrlStyle = 1;
    ctrl.DirectWalk(SPoint3{1000, 0, 0}, 0);
    EXPECT_EQ(log.Count("FacePoint"), 0u);
    // All three walks still move; only the turn is skipped, for a point 64 away, with key 4 held,
    // and in style 1.
    EXPECT_EQ(log.Count("CmdMoveTo"), 3u);
}

TEST_F(PlayerCtrlTest, WalksNeedALivingAvatarThatMayMove)
{
    struct Case {
        const char* name;
        bool alive;
        int32_t blocksMove;
        bool flag1;
    };
    for (const Case& c : {Case{"dead", false, 1, false}, Case{"action holds", true, 0, false},
                          Case{"movement lock", true, 1, true}}) {
        log.Clear();
        world.alive = c.alive;
        world.blocksMove = c.blocksMove;
        world.playerFlag1 = c.flag1;
        world.running = true;
        // A stored walk point and a running avatar are set so that only the blocking condition can
        // explain why nothing is sent.
        ctrl.walkPoint = SPoint3{5, 5, 5};
        ctrl.WalkTo(SPoint3{1000, 0, 0}, 1, 1);
        ctrl.WalkTo(SPoint3{1000, 0, 0}, 1, 0);
        ctrl.ApproachPoint(SPoint3{1000, 0, 0}, 80);
        EXPECT_EQ(log.Count("CmdMoveTo"), 0u) << c.name;
        EXPECT_EQ(log.Count("ReqMoveTo"), 0u) << c.name;
    }
}

TEST_F(PlayerCtrlTest, ApproachPointStops80UnitsBeforeThePoint)
{
    world.npcPos[0] = SPoint3{1000, 500, 0};
    // The stop lies 80 units short along the line: from x 1000 to 3000 the avatar stops at 2920.
    // The 2000-unit distance makes it a run, and cmdDelay becomes 3.
    ctrl.ApproachPoint(SPoint3{3000, 500, 0}, 80);
    EXPECT_EQ(log.Named("CmdMoveTo"), (std::vector<std::string>{"CmdMoveTo(2920,500,0,1)"}));
    EXPECT_EQ(ctrl.cmdDelay, 3);
    // Not running and no keep: the request waits for the walk timer's turn.
    EXPECT_EQ(log.Count("ReqMoveTo"), 0u);

    log.Clear();
    world.running = true;
    world.heading = 77;
    ctrl.ApproachPoint(SPoint3{1000, 2500, 0}, 80);
    // Running sends at once with the current heading 77 and re-arms the walk timer.
    EXPECT_EQ(log.Named("ReqMoveTo"), (std::vector<std::string>{"ReqMoveTo(1000,2420,0,77,1)"}));
    EXPECT_EQ(ctrl.walkTimer, kNow + 60);
    EXPECT_FALSE(ctrl.HasPendingWalk());
}

TEST_F(PlayerCtrlTest, ApproachFromWithinTheStopDistanceDoesNotWalkAway)
{
    struct Case {
        int32_t x;  // the point, the avatar standing at 0
        const char* move;
    };
    // Within 80 units, on either side, the avatar is sent to its own position; at 81 it moves the
    // 1 unit past the stop distance, walking.
    for (const Case c : {Case{50, "CmdMoveTo(0,0,0,0)"}, Case{80, "CmdMoveTo(0,0,0,0)"},
                         Case{81, "CmdMoveTo(1,0,0,0)"}, Case{-50, "CmdMoveTo(0,0,0,0)"}}) {
        log.Clear();
        ctrl.ApproachPoint(SPoint3{c.x, 0, 0}, 80);
        EXPECT_EQ(log.Named("CmdMoveTo"), std::vector<std::string>{c.move}) << c.x;
    }
}

TEST_F(PlayerCtrlTest, StopWalkOnlyWhenSomethingMoves)
{
    // With no pending walk, no action and no running, StopWalk logs nothing.
    ctrl.StopWalk();
    EXPECT_TRUE(log.Calls().empty());

    world.npcPos[0] = SPoint3{10, 20, 30};
    world.heading = 5;
    ctrl.walkPoint = SPoint3{1, 1, 1};
    world.actionKind = 2;
    ctrl.StopWalk();
    // A pending point with action kind 2 first stops to idle, then requests a move to the current
    // position with the current heading and run 0, and drops the point.
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"StopToIdle()", "ReqMoveTo(10,20,30,5,0)"}));
    EXPECT_FALSE(ctrl.HasPendingWalk());

    log.Clear();
    world.running = true;
    world.actionKind = 0;
    ctrl.StopWalk();
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"ReqMoveTo(10,20,30,5,0)"}));
}

// ---------------------------------------------------------------- timers

TEST_F(PlayerCtrlTest, HeadingTimerPacesBySkillStateAndCanAct)
{
    struct Case {
        bool catchState;
        int32_t ctrlStyle;  // 1: CanAct holds
        const char* request;
        uint32_t next;
    };
    // The catch state picks op 2 over op 4. Style 1, where CanAct holds, spaces headings 50 ms
    // apart and style 0 spaces them 100 ms apart. The second fire sends nothing because the
    // heading was reset to -1.
    for (const Case c : {Case{false, 1, "ReqSkillOp4(100,2,3)", kNow + 50}, Case{true, 1, "ReqSkillOp2(100,2,3)", kNow + 50},
                         Case{false, 0, "ReqSkillOp4(100,2,3)", kNow + 100}}) {
        log.Clear();
        world.catchState = c.catchState;
        ctrl.ctrlStyle = c.ctrlStyle;
        ctrl.pendingHeading[0] = 100;
        ctrl.pendingHeading[1] = 2;
        ctrl.pendingHeading[2] = 3;
        ctrl.FireHeadingTimer();
        ctrl.FireHeadingTimer();
        EXPECT_EQ(log.Calls(), (std::vector<std::string>{c.request, "MarkHeadingSent(100000)"}));
        EXPECT_EQ(ctrl.headingTimer, c.next);
        EXPECT_EQ(ctrl.pendingHeading[0], -1);
    }
}

TEST_F(PlayerCtrlTest, TimersFireOnlyWhenDue)
{
    ctrl.walkPoint = SPoint3{1, 2, 3};
    ctrl.skillAimPoint[0] = 7;
    ctrl.skillAimPoint[1] = 8;
    ctrl.pendingHeading[0] = 1;
    // A timer fires once now reaches it: aimTimer equals kNow and fires, while the two set to kNow
    // + 1 wait for the clock to advance.
    ctrl.walkTimer = kNow + 1;
    ctrl.headingTimer = kNow + 1;
    ctrl.aimTimer = kNow;
    ctrl.RunCtrlTimers();
    EXPECT_EQ(log.Calls(), (std::vector<std::string>{"ReqSkillOp5(7,8)"}));
    EXPECT_EQ(ctrl.aimTimer, kNow + 100);
    EXPECT_EQ(ctrl.skillAimPoint[0], -1);

    log.Clear();
    plat::AdvanceTestClock(1);
    ctrl.RunCtrlTimers();
    // The walk is sent before the heading; the heading sends pendingHeading as set by Init apart
    // from its first entry, so -1 and 0 follow the 1.
    EXPECT_EQ(log.Calls(),
              (std::vector<std::string>{"ReqMoveTo(1,2,3,0,0)", "ReqSkillOp4(1,-1,0)", "MarkHeadingSent(100001)"}));
}

TEST_F(PlayerCtrlTest, CanActNeedsAFreeHandAndASteeringStyle)
{
    struct Case {
        const char* name;
        std::function<void()> set;
        bool canAct;
    };
    const Case cases[] = {
        {"direct control", [] {}, true},
        {"click style without keys", [&] { ctrl.ctrlStyle = 0; }, false},
        {"click style with a key", [&] { ctrl.ctrlStyle = 0; ctrl.keyMask = 1; }, true},
        {"auto-pathing", [&] { ctrl.autoPathing = 1; }, false},
        {"pending command", [&] { ctrl.cmdMode = 1; }, false},
        {"busy action", [&] { world.interruptible = false; }, false},
        {"robot", [&] { world.robotEnabled = true; }, false},
        {"figure state", [&] { world.figureState = 2; }, false},
        {"no free-control animation", [&] { world.freeControlAni = false; }, false},
        {"charging", [&] { world.robotEnabled = true; ctrl.skillSlots[15] = 9; world.actionKind = 3; world.runningSkill = 9; }, true},
        {"no avatar", [&] { world.avatar = -1; }, false},
    };
    for (const Case& c : cases) {
        // Init leaves the world alone, so each world field the rows change is set back here first.
        ctrl.Init();
        world.avatar = 0;
        world.interruptible = true;
        world.robotEnabled = false;
        world.figureState = 0;
        world.freeControlAni = true;
        world.actionKind = 0;
        world.runningSkill = 0;
        ctrl.ctrlStyle = 1;
        c.set();
        EXPECT_EQ(ctrl.CanAct(), c.canAct) << c.name;
    }
}

// ---------------------------------------------------------------- command steps

TEST_F(PlayerCtrlTest, FollowNpcStepStopsNearAndApproachesFar)
{
    ctrl.cmdMode = kCmdFollowNpc;
    ctrl.cmdTarget = 500;
    // When the NPC cannot be found, the command ends.
    ctrl.FollowNpcStep();  // gone: the command ends
    EXPECT_EQ(ctrl.cmdMode, 0);

    world.npcsById[500] = 2;
    world.running = true;
    struct Case {
        int32_t x;
        const char* move;
    };
    // Within 200 units the avatar is stopped at its own position; at 201 it heads for 80 units
    // short, 121. It faces the NPC on every step and keeps the command.
    for (const Case c : {Case{200, "ReqMoveTo(0,0,0,0,0)"}, Case{201, "ReqMoveTo(121,0,0,0,0)"}}) {
        log.Clear();
        ctrl.cmdMode = kCmdFollowNpc;
        ctrl.cmdTarget = 500;
        world.npcPos[2] = SPoint3{c.x, 0, 0};
        ctrl.FollowNpcStep();
        EXPECT_EQ(log.Named("ReqMoveTo"), std::vector<std::string>{c.move}) << c.x;
        ASSERT_FALSE(log.Named("FacePoint").empty());
        EXPECT_EQ(log.Named("FacePoint")[0], "FacePoint(" + std::to_string(c.x) + ",0,0,0)");
        EXPECT_EQ(ctrl.cmdMode, kCmdFollowNpc);
    }
}

TEST_F(PlayerCtrlTest, UseNpcStepTalksOnceInRange)
{
    world.npcsById[500] = 2;
    world.npcPos[2] = SPoint3{1000, 0, 0};
    ctrl.cmdMode = kCmdUseNpc;
    ctrl.cmdTarget = 500;

    ctrl.UseNpcStep();  // out of range: walk up to it
    // Out of range, it runs to 80 units short of the NPC, 920.
    EXPECT_EQ(log.Named("CmdMoveTo"), (std::vector<std::string>{"CmdMoveTo(920,0,0,1)"}));
    EXPECT_EQ(ctrl.cmdMode, kCmdUseNpc);

    world.inUseRange = true;
    ctrl.dialogTimer = kNow + 1;
    ctrl.UseNpcStep();  // before the dialogue timer: kept
    EXPECT_EQ(log.Count("ReqDialogNpc"), 0u);
    EXPECT_EQ(ctrl.cmdMode, kCmdUseNpc);

    plat::AdvanceTestClock(1);
    ctrl.UseNpcStep();
    // Once the timer is due it talks with the server id, re-arms the timer 500 ms past the current
    // time (kNow + 1 + 500) and ends the command.
    EXPECT_EQ(log.Named("ReqDialogNpc"), (std::vector<std::string>{"ReqDialogNpc(500)"}));
    EXPECT_EQ(ctrl.dialogTimer, kNow + 501);
    EXPECT_EQ(ctrl.cmdMode, 0);
}

TEST_F(PlayerCtrlTest, UsePlayerStepFallsBackOnTheTeamRecord)
{
    ctrl.cmdMode = kCmdUsePlayer;
    ctrl.cmdTarget = 900;
    ctrl.autoRunTargetId = 900;

    ctrl.UsePlayerStep();  // not in view, no member record: nothing
    EXPECT_TRUE(log.Calls().empty());

    world.members[900] = FakeMember{kMapId + 1, {5000, 0, 0}};
    // A member record on another map turns the command into a team-member run to that map.
    ctrl.UsePlayerStep();  // on another map: follow the member there
    EXPECT_EQ(ctrl.autoPathing, 1);
    EXPECT_EQ(ctrl.autoRunKind, kAutoRunTeamMember);
    EXPECT_EQ(ctrl.targetMapId, kMapId + 1);

    ctrl.Init();
    ctrl.cmdMode = kCmdUsePlayer;
    ctrl.cmdTarget = 900;
    ctrl.autoRunTargetId = 900;
    world.members[900] = FakeMember{kMapId, {150, 0, 0}};
    world.running = true;
    log.Clear();
    // The member at 150 is inside the 200-unit stop distance, so the avatar is stopped at its own
    // position.
    ctrl.UsePlayerStep();  // same map, within 200 units: stop
    EXPECT_EQ(log.Named("ReqMoveTo"), (std::vector<std::string>{"ReqMoveTo(0,0,0,0,0)"}));
}

TEST_F(PlayerCtrlTest, TargetTintWithin800Units)
{
    struct Case {
        int32_t kind;
        int32_t x;
        const char* tint;  // null: no tint call
    };
    // Kinds 0 and 2 are tinted by range, in range only below 800, so 799 gives 1 and 800 gives 0;
    // kind 1 gets no tint call at all.
    const Case cases[] = {{0, 799, "SetTintColor(3,1)"}, {0, 800, "SetTintColor(3,0)"}, {2, 100, "SetTintColor(3,1)"},
                          {1, 100, nullptr}};
    world.targetNpc = 3;
    for (const Case& c : cases) {
        log.Clear();
        world.npcKinds[3] = c.kind;
        world.npcPos[3] = SPoint3{c.x, 0, 0};
        ctrl.TargetRangeTint();
        EXPECT_EQ(log.Named("SetTintColor"),
                  c.tint ? std::vector<std::string>{c.tint} : std::vector<std::string>{})
            << c.kind << " " << c.x;
    }
}

} // namespace
