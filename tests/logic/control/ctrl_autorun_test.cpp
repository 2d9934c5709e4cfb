// The auto-run: legs in the map and across maps, the league maps, moving
// destinations, arrival actions, walking toward waypoints; the pending
// commands, automatic pick-up, stopping, the guide arrow and the scripts'
// small requests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "map/map_world.h"
#include "tests/logic/control/ctrl_autorun_fixture.h"

namespace {

using autoruntest::AutorunTest;
using Strings = std::vector<std::string>;

// The destination of most in-map legs: 2000 units along +x from kStart at the same y and z, so a
// straight route laid to it in two pieces has its midpoint at (2000, 1000, 0).
constexpr SPoint3 kTarget{3000, 1000, 0};

// ---------------------------------------------------------------- one leg

TEST_F(AutorunTest, OneLegInTheMapAnnouncesAndEndsOnce)
{
    // The control is freshly initialised: its route finder has no walker
    // until the run plans for the avatar.
    ASSERT_EQ(ctrl.path.Agent, -1);
    lib.geometry.LayStraight(kStart, kTarget, 2);  // (2000, 1000), (3000, 1000)
    // AutoGoto plans and walks the first leg at once and answers 1 when a route was found; its
    // first waypoint is the end of the route's first piece, not the target.
    EXPECT_EQ(ctrl.AutoGoto(kMap, kTarget.x, kTarget.y, kTarget.z), 1);
    EXPECT_EQ(ctrl.GetCurAutoPathDestX(), kTarget.x);
    EXPECT_EQ(ctrl.waypoint, (SPoint3{2000, 1000, 0}));
    EXPECT_EQ(log.Named("CmdMoveTo"), (Strings{"CmdMoveTo(2000,1000,0,1)"}));
    // Heading 0 points along +x; the avatar is turned to it.
    EXPECT_EQ(log.Named("SetTargetDirection"), (Strings{"SetTargetDirection(0)"}));

    // Reaching the first waypoint takes the next one.
    log.Clear();
    // 10 units before the first waypoint counts as reached, so this step moves on to the route's
    // last point, the target itself, and sends a new CmdMoveTo to it.
    MoveAvatar(SPoint3{1990, 1000, 0});
    ctrl.CommandStep();
    EXPECT_EQ(ctrl.waypoint, kTarget);
    EXPECT_EQ(log.Named("CmdMoveTo"), (Strings{"CmdMoveTo(3000,1000,0,1)"}));

    // 49 units short still walks; 47 short has arrived.
    MoveAvatar(SPoint3{kTarget.x - 49, kTarget.y, 0});
    ctrl.CommandStep();
    EXPECT_EQ(ctrl.autoPathing, 1);
    MoveAvatar(SPoint3{kTarget.x - 47, kTarget.y, 0});
    ctrl.CommandStep();
    EXPECT_EQ(ctrl.autoPathing, 0);
    // An extra step after arrival adds nothing: EndAutoRun is expected only once below.
    ctrl.CommandStep();

    EXPECT_EQ(Events(), (Strings{"RefreshAutoRun 3000 1000 0", "BeginAutoRun 3000 1000", "EndAutoRun"}));
    // The stop cleared the leg with the run.
    EXPECT_EQ(ctrl.GetCurAutoPathDestX(), 0);
    EXPECT_EQ(log.Count("RemoveEffect"), 1u);
}

TEST_F(AutorunTest, NothingInAMovieInTheAirWithoutAnAvatarOrWithoutAMap)
{
    // A movie source whose answer each case sets; it is installed for this test and removed at its
    // end so later tests see no movie.
    class Movies final : public IMapMovies {
    public:
        bool IsMoviePlaying() override { return playing; }
        bool playing = false;
    } movies;
    SSetMapMovies(&movies);
    lib.geometry.LayStraight(kStart, kTarget, 2);
    struct Case {
        const char* name;
        int32_t blockState;
        int32_t avatar;
        bool withMap;
        bool movie;
    };
    // Each case breaks one condition while the rest keep the fixture's defaults (block state 1,
    // avatar 0, a map, no movie); each must stop AutoRunStep before it plans a leg, fires an event
    // or moves.
    for (const Case c : {Case{"in the air", 0, 0, true, false}, Case{"not in a map state", 2, 0, true, false},
                         Case{"no avatar", 1, -1, true, false}, Case{"no map", 1, 0, false, false},
                         Case{"a movie plays", 1, 0, true, true}}) {
        movies.playing = c.movie;
        // The run is put in place by setting autoPathing, targetMapId and target directly after
        // Init, without going through AutoGoto.
        ctrl.Init();
        ctrl.autoPathing = 1;
        ctrl.targetMapId = kMap;
        ctrl.target = kTarget;
        world.blockState = c.blockState;
        world.avatar = c.avatar;
        world.walker.map = c.withMap ? &map : nullptr;
        ClearEvents();
        log.Clear();
        EXPECT_EQ(ctrl.AutoRunStep(), 0) << c.name;
        EXPECT_EQ(ctrl.legDest, SPoint3{}) << c.name;
        EXPECT_TRUE(Events().empty()) << c.name;
        EXPECT_EQ(log.Count("CmdMoveTo"), 0u) << c.name;
    }
    SSetMapMovies(nullptr);
}

TEST_F(AutorunTest, NoRouteGivesUpOnceAndKeepsTrying)
{
    lib.geometry.LayStraight(kStart, kTarget, 2);
    ASSERT_EQ(ctrl.AutoGoto(kMap, kTarget.x, kTarget.y, kTarget.z), 1);
    // The way is blocked: the waypoint can no longer be walked to and no
    // route is found.
    lib.geometry.paths.clear();
    // moveAnswer 0 makes the geometry refuse the walk to the waypoint, and with the paths cleared
    // no new route can be found either.
    lib.geometry.moveAnswer = 0;
    ctrl.waypoint = SPoint3{2000, 1000, 0};
    ClearEvents();
    // Three failing steps log EndAutoRun only once, and autoPathing stays 1 so later steps keep
    // trying.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ctrl.AutoRunStep(), 0);
    EXPECT_EQ(Events(), (Strings{"EndAutoRun"}));
    EXPECT_EQ(ctrl.autoPathing, 1);

    // The way opens again: the run is announced anew.
    lib.geometry.moveAnswer = 1;
    lib.geometry.LayStraight(kStart, kTarget, 2);
    // Clearing the route and the waypoint makes the next step plan from scratch; it finds the
    // relaid route and adds BeginAutoRun, with no new RefreshAutoRun.
    ctrl.path.Count = 0;
    ctrl.waypoint = SPoint3{};
    EXPECT_EQ(ctrl.AutoRunStep(), 1);
    EXPECT_EQ(Events(), (Strings{"EndAutoRun", "BeginAutoRun 3000 1000"}));
}

TEST_F(AutorunTest, NoPlaceInTheTargetMapEndsTheRun)
{
    // With no route laid to (0, 0, 0) AutoGoto answers 0 and the run ends at once: one EndAutoRun
    // and no BeginAutoRun.
    EXPECT_EQ(ctrl.AutoGoto(kMap, 0, 0, 0), 0);
    EXPECT_EQ(ctrl.autoPathing, 0);
    EXPECT_EQ(Events(), (Strings{"EndAutoRun"}));
}

TEST_F(AutorunTest, AScriptedLinkOnTheRouteBecomesTheActScript)
{
    // Trap rows 2 and 3 lead elsewhere; the scripts join them.
    const SPoint3 src{2000, 1000, 0}, dst{2000, 3000, 0}, to{2000, 4000, 0};
    // Two trap rows at src and dst both lead to map 2 and follow the exit row that UseTables
    // always puts first; AddExtraTrapData then joins rows 2 and 3 of map 1 with the text.
    UseTables(0, {{src, 2, 1}, {dst, 2, 1}});
    mapSet.AddExtraTrapData(kMap, 2, 3, "link text");
    lib.geometry.LayStraight(kStart, src, 1);
    lib.geometry.LayStraight(dst, to, 1);
    // The route walks to src, crosses the scripted link to dst and walks on; the link's text
    // becomes actScript and the first waypoint is src, the end of the one-piece walk.
    EXPECT_EQ(ctrl.AutoGoto(kMap, to.x, to.y, to.z), 1);
    EXPECT_EQ(ctrl.actScript, "link text");
    EXPECT_EQ(ctrl.waypoint, src);
}

// ---------------------------------------------------------------- arrival

TEST_F(AutorunTest, ArrivalRadiusAndActionByKind)
{
    // Pool index 3, server id 300, template 31, kind 2, standing on the target; the NPC cases
    // expect cmdTarget 300, the server id, though AutoGoto is given template 31.
    AddNpc(3, 300, 31, 2, kTarget);
    world.autoPath[31] = ctrltest::FakeMember{kMap, kTarget};
    world.templates[31] = {};
    // Player 900 is pool index 4, also at the target, for the twin-prayer and player cases; member
    // 901 is a team member on map 1 at the target.
    world.players[900] = 4;
    world.npcPos[4] = kTarget;
    world.members[901] = ctrltest::FakeMember{kMap, kTarget};
    struct Case {
        const char* name;
        int32_t kind;
        uint32_t id;
        int32_t shortBy;  // units before the target
        bool charging;
        bool arrived;
        int32_t cmdMode;
        const char* call;
    };
    // From these cases: an NPC is reached between 159 and 161 units, a point between 47 and 159,
    // and while the charge skill runs an NPC between 199 and 201.
    const Case cases[] = {
        {"npc at 161", kAutoRunNpc, 31, 161, false, false, kCmdNone, ""},
        {"npc at 159 is used", kAutoRunNpc, 31, 159, false, true, kCmdUseNpc, ""},
        {"point at 159 walks on", kAutoRunPoint, 0, 159, false, false, kCmdNone, ""},
        {"point at 47", kAutoRunPoint, 0, 47, false, true, kCmdNone, ""},
        {"member at 159 is followed", kAutoRunTeamMember, 901, 159, false, true, kCmdUsePlayer, ""},
        {"twin prayer at 159", kAutoRunTwinPray, 900, 159, false, true, kCmdNone, "ReqTwinPray(900)"},
        {"player at 159: nothing more", kAutoRunPlayer, 900, 159, false, true, kCmdNone, ""},
        {"charging npc run at 199", kAutoRunNpc, 31, 199, true, true, kCmdUseNpc, ""},
        {"charging npc run at 201", kAutoRunNpc, 31, 201, true, false, kCmdNone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl.Init();
        ctrl.skillSlots[kCtrlChargeSlot] = 500;
        // Charging cases set action kind 3 with the slot's own skill 500 running; the others set
        // neither.
        world.actionKind = c.charging ? 3 : 0;
        world.runningSkill = c.charging ? 500 : 0;
        const SPoint3 at{kTarget.x - c.shortBy, kTarget.y, 0};
        MoveAvatar(at);
        // Each case relays a one-piece route from the avatar's new place, so the step inside
        // AutoGoto can test arrival before any walk.
        lib.geometry.paths.clear();
        lib.geometry.LayStraight(at, kTarget, 1);
        log.Clear();
        ctrl.AutoGoto(kMap, kTarget.x, kTarget.y, kTarget.z, c.kind, c.id);
        EXPECT_EQ(ctrl.autoPathing, c.arrived ? 0 : 1);
        EXPECT_EQ(ctrl.cmdMode, c.cmdMode);
        if (c.cmdMode == kCmdUseNpc) {
            EXPECT_EQ(ctrl.cmdTarget, 300u);
        }
        if (*c.call != 0) {
            EXPECT_EQ(log.Named("ReqTwinPray"), (Strings{c.call}));
        }
    }
}

TEST_F(AutorunTest, AnNpcNotInViewOnArrivalIsNotUsed)
{
    world.autoPath[31] = ctrltest::FakeMember{kMap, kTarget};
    world.templates[31] = {};
    // 100 units short is within the NPC radius, but no NPC of template 31 is in view, so the run
    // ends without a use command.
    MoveAvatar(SPoint3{kTarget.x - 100, kTarget.y, 0});
    EXPECT_EQ(ctrl.AutoFindNpc(31), 1);
    EXPECT_EQ(ctrl.autoPathing, 0);
    EXPECT_EQ(ctrl.cmdMode, kCmdNone);
}

// ---------------------------------------------------------------- legs across maps

TEST_F(AutorunTest, ALegToAnotherMapRunsItsTextOnceAtTheWayOut)
{
    // Map 3 has no exit from here: a transport NPC takes the avatar there.
    const SPoint3 transport{1500, 1000, 0};
    world.functionNpcs[kNpcFuncTransport] = ctrltest::FakeMember{77, transport};
    lib.geometry.LayStraight(kStart, transport, 1);
    // The leg ends at the transport NPC, and its script is the ReqTrans call for map 3 followed by
    // a newline.
    EXPECT_EQ(ctrl.AutoGoto(3, 8000, 8000, 0), 1);
    EXPECT_EQ(ctrl.legDest, transport);
    EXPECT_EQ(ctrl.legScript, "Me:ReqTrans(3)\n");

    MoveAvatar(SPoint3{1480, 1000, 0});
    // With the avatar marked running, stopping the walk logs a ReqMoveTo to where it stands.
    world.running = true;
    log.Clear();
    // Two steps at the way out run the leg script once: ReqTrans appears a single time and
    // legScript is emptied, while autoPathing stays 1.
    EXPECT_EQ(ctrl.AutoRunStep(), 1);
    EXPECT_EQ(ctrl.AutoRunStep(), 1);
    EXPECT_EQ(ctrl.autoPathing, 1);  // the run goes on in the next map
    EXPECT_EQ(ctrl.legScript, "");
    EXPECT_EQ(Events(), (Strings{"RefreshAutoRun 1500 1000 0", "BeginAutoRun 1500 1000", "Me:ReqTrans 3"}));
    // The walk stops there (a move request to where the avatar stands).
    EXPECT_EQ(log.Named("ReqMoveTo").front(), "ReqMoveTo(1480,1000,0,0,0)");
}

TEST_F(AutorunTest, ALegTowardAnExitOfTheMap)
{
    lib.geometry.LayStraight(kStart, kExit, 1);
    // Map 5 is reached through kExit, trap row 1 of map 1, so the leg ends there and needs no
    // script.
    EXPECT_EQ(ctrl.AutoGoto(kExitMap, 8000, 8000, 0), 1);
    EXPECT_EQ(ctrl.legDest, kExit);
    EXPECT_EQ(ctrl.legScript, "");
    // AutoGotoInst turns the run into a point run to that exit inside map 1 rather than a run into
    // map 5.
    EXPECT_EQ(ctrl.AutoGotoInst(kExitMap), 1);  // the entry point of map 5 is that exit
    EXPECT_EQ(ctrl.targetMapId, kMap);
    EXPECT_EQ(ctrl.target, kExit);
    EXPECT_EQ(ctrl.autoRunKind, kAutoRunPoint);
    EXPECT_EQ(ctrl.AutoGotoInst(2), 0);  // no way into map 2 is known
}

TEST_F(AutorunTest, LeagueMaps)
{
    const SPoint3 entryNpc{1600, 1000, 0};
    const SPoint3 transferNpc{1700, 1000, 0};
    // Template 1701 is placed on map 1 at entryNpc and 663 on map 432 at transferNpc; only the
    // route to entryNpc is laid.
    world.autoPath[1701] = ctrltest::FakeMember{kMap, entryNpc};
    world.autoPath[663] = ctrltest::FakeMember{432, transferNpc};
    lib.geometry.LayStraight(kStart, entryNpc, 1);

    // Without a league: every step gives up and the avatar never walks.
    for (int i = 0; i < 3; ++i) {
        // Map 433 needs a league: AutoGoto answers 0 each time while autoPathing stays set, and
        // nothing is walked or announced.
        EXPECT_EQ(ctrl.AutoGoto(433, 1, 2, 3), 0);
        EXPECT_EQ(ctrl.AutoRunStep(), 0);
    }
    EXPECT_EQ(ctrl.autoPathing, 1);
    EXPECT_EQ(log.Count("CmdMoveTo"), 0u);
    EXPECT_TRUE(Events().empty());

    // With one: to NPC 1701 in this map, whose dialogue leads in.
    world.league = true;
    EXPECT_EQ(ctrl.AutoGoto(433, 1, 2, 3), 1);
    EXPECT_EQ(ctrl.legDest, entryNpc);
    EXPECT_EQ(ctrl.legScript, "PlayerCtrl:DialogNpcByTmplteId(1701)\n");
    // actScript holds the answer for the NPC's dialogue after the leg, and it survives the step
    // that runs legScript.
    EXPECT_EQ(ctrl.actScript, "PlayerCtrl:ResponseDialogInput(1)");
    MoveAvatar(SPoint3{1590, 1000, 0});
    ctrl.AutoRunStep();
    EXPECT_EQ(Events().back(), "PlayerCtrl:DialogNpcByTmplteId 1701");
    EXPECT_EQ(ctrl.actScript, "PlayerCtrl:ResponseDialogInput(1)");

    // NPC 1701 elsewhere: the way toward its map.
    world.autoPath[1701] = ctrltest::FakeMember{kExitMap, entryNpc};
    // With 1701 on map 5 the leg heads for kExit toward that map, and both scripts are cleared.
    ctrl.AutoGoto(433, 1, 2, 3);
    EXPECT_EQ(ctrl.legDest, kExit);
    EXPECT_EQ(ctrl.legScript, "");
    EXPECT_EQ(ctrl.actScript, "");

    // Inside the league maps: NPC 663 transfers.
    map.MapId = 146;
    ctrl.AutoGoto(432, 1, 2, 3);
    EXPECT_EQ(ctrl.legDest, transferNpc);
    EXPECT_EQ(ctrl.legScript, "Me:ReqTrans(432)\n");
    world.autoPath.erase(663);
    ctrl.AutoGoto(432, 1, 2, 3);
    EXPECT_EQ(ctrl.legDest, SPoint3{});
    map.MapId = kMap;
}

// ---------------------------------------------------------------- moving destinations

TEST_F(AutorunTest, AFollowedPlayerWhoMovesGivesANewLegAtMostEvery301Ms)
{
    const SPoint3 first{3000, 1000, 0}, second{3000, 3000, 0}, third{5000, 3000, 0};
    world.players[900] = 4;
    world.npcPos[4] = first;
    for (const SPoint3& p : {first, second, third})
        lib.geometry.LayStraight(kStart, p, 1);
    // AutoFindPlayer starts a run to player 900's current place and stamps targetCheckTime with
    // the clock, from which the pace is measured.
    ASSERT_EQ(ctrl.AutoFindPlayer(900), 1);
    EXPECT_EQ(ctrl.targetCheckTime, kNow);

    world.npcPos[4] = second;
    // At 300 ms the old target stays; one more millisecond and the new place is taken with a new
    // leg, logged as RefreshAutoRun without another BeginAutoRun.
    Advance(300);
    ctrl.AutoRunStep();
    EXPECT_EQ(ctrl.target, first);
    Advance(1);
    ctrl.AutoRunStep();
    EXPECT_EQ(ctrl.target, second);
    EXPECT_EQ(ctrl.legDest, second);
    world.npcPos[4] = third;
    Advance(300);
    ctrl.AutoRunStep();
    Advance(1);
    ctrl.AutoRunStep();
    EXPECT_EQ(ctrl.legDest, third);
    EXPECT_EQ(Events(), (Strings{"RefreshAutoRun 3000 1000 0", "BeginAutoRun 3000 1000", "RefreshAutoRun 3000 3000 0",
                                 "RefreshAutoRun 5000 3000 0"}));

    // Out of view: the destination stays.
    world.players.clear();
    Advance(301);
    ctrl.AutoRunStep();
    EXPECT_EQ(ctrl.target, third);
}

TEST_F(AutorunTest, AnNpcDestinationFromViewSpawnTableOrAutoPath)
{
    const SPoint3 seen{2000, 2000, 0}, spawned{2500, 2500, 0}, far{7000, 7000, 0};
    for (const SPoint3& p : {seen, spawned, kExit})
        lib.geometry.LayStraight(kStart, p, 1);
    world.templates[31] = {};
    world.autoPath[31] = ctrltest::FakeMember{kMap, kTarget};
    {
        // Two rows for template 31; the run takes spawned, from the row built with 0, not the
        // place of the other row.
        ctrltest::ScopedSpawnTable spawns(
            kMap, {ctrltest::SpawnRow(1, 31, {9, 9, 9}), ctrltest::SpawnRow(0, 31, spawned)});
        ASSERT_TRUE(spawns.Loaded());
        ASSERT_EQ(ctrl.AutoFindNpc(31), 1);
        // The spawn row of this map wins over where the NPC set would run to.
        EXPECT_EQ(ctrl.target, spawned);

        // One in view wins over the spawn row.
        AddNpc(3, 300, 31, 2, seen);
        // A moving destination is checked at most every 301 ms, so the clock is advanced that far
        // before each step meant to see a change.
        Advance(301);
        ctrl.AutoRunStep();
        EXPECT_EQ(ctrl.target, seen);
    }
    // Neither in view nor spawned here: the NPC set's place, on its map.
    world.npcsByTemplate.clear();
    // The spawn table ended at the brace and the NPC left view, so only the auto-path entry on map
    // 5 remains; the leg then ends at map 1's exit.
    world.autoPath[31] = ctrltest::FakeMember{kExitMap, far};
    Advance(301);
    ctrl.AutoRunStep();
    EXPECT_EQ(ctrl.targetMapId, kExitMap);
    EXPECT_EQ(ctrl.target, far);
    EXPECT_EQ(ctrl.legDest, kExit);
}

// ---------------------------------------------------------------- walking toward the waypoint

TEST_F(AutorunTest, WalkingSteersOnlyWhenTheNextStepMissesTheWaypoint)
{
    lib.geometry.LayStraight(kStart, kTarget, 1);
    struct Case {
        SPoint3 predicted;
        size_t steers;
    };
    // 64 units from the waypoint is close enough; 65 is not.
    for (const Case c : {Case{{kTarget.x - 64, 1000, 0}, 0}, Case{{kTarget.x - 65, 1000, 0}, 1}}) {
        ctrl.Init();
        log.Clear();
        world.predicted = c.predicted;
        ctrl.AutoGoto(kMap, kTarget.x, kTarget.y, kTarget.z);
        EXPECT_EQ(log.Count("ApplyTargetDirection"), c.steers) << c.predicted.x;
        EXPECT_EQ(log.Count("CmdMoveTo"), 1u);
    }
}

TEST_F(AutorunTest, TheRideSkillEvery500MsOnOpenMaps)
{
    const SPoint3 far{6000, 1000, 0};
    lib.geometry.LayStraight(kStart, far, 1);
    struct Case {
        const char* name;
        int32_t mapType;
        int32_t ride;
        bool taskFlag4;
        int32_t figureState;
        size_t casts;
    };
    // From these cases a cast needs a ride above 20, no task flag 4 and a figure state other than
    // 2; map types 0 and 6 allow it, 5 does not.
    const Case cases[] = {
        {"a ride above 20", 0, 21, false, 1, 1},
        {"map type 6", 6, 21, false, 1, 1},
        {"map type 5", 5, 21, false, 1, 0},
        {"a ride of 20", 0, 20, false, 1, 0},
        {"a task with flag 4", 0, 21, true, 1, 0},
        {"figure state 2", 0, 21, false, 2, 0},
    };
    for (const Case& c : cases) {
        // UseTables rebuilds the tables with map 1 of the case's type; the geometry and the avatar
        // stay as they were.
        UseTables(c.mapType);
        ctrl.Init();
        log.Clear();
        world.rideValue = c.ride;
        world.taskFlag4 = c.taskFlag4;
        world.figureState = c.figureState;
        ctrl.AutoGoto(kMap, far.x, far.y, far.z);
        EXPECT_EQ(log.Count("CastSkill12"), c.casts) << c.name;
    }
    // Paced: once per 500 ms however often the step runs.
    UseTables(0);
    ctrl.Init();
    log.Clear();
    world.rideValue = 21;
    world.taskFlag4 = false;
    world.figureState = 0;
    // The step inside AutoGoto casts once at kNow; 499 ms later no cast follows, 500 ms later the
    // second does.
    ctrl.AutoGoto(kMap, far.x, far.y, far.z);
    Advance(499);
    ctrl.AutoRunStep();
    EXPECT_EQ(log.Count("CastSkill12"), 1u);
    Advance(1);
    ctrl.AutoRunStep();
    EXPECT_EQ(log.Count("CastSkill12"), 2u);
}

TEST_F(AutorunTest, TheChargeSkillFarFromTheLegsEndAndItsCancelNearIt)
{
    const SPoint3 far{6000, 1000, 0};
    lib.geometry.LayStraight(kStart, far, 1);
    // Skill 500 in the charge slot is castable and task flag 4 is set, the case in which the
    // avatar charges instead of walking.
    ctrl.skillSlots[kCtrlChargeSlot] = 500;
    world.castable = {500};
    world.taskFlag4 = true;
    log.Clear();
    ctrl.AutoGoto(kMap, far.x, far.y, far.z);
    // Charging instead of walking, again at the earliest 64 ms later.
    EXPECT_EQ(ctrl.skillFollowTime, kNow + 64);
    EXPECT_EQ(log.Count("CmdMoveTo"), 0u);

    // Without the task flag the avatar walks.
    world.taskFlag4 = false;
    // Zeroing skillFollowTime lets the next step run at once; with flag 4 off it walks and leaves
    // the time at 0.
    ctrl.skillFollowTime = 0;
    ctrl.AutoRunStep();
    EXPECT_EQ(ctrl.skillFollowTime, 0u);
    EXPECT_EQ(log.Count("CmdMoveTo"), 1u);

    // Charging 599 units before the end: cancelled, no walk.
    MoveAvatar(SPoint3{far.x - 599, 1000, 0});
    // Action kind 3 with skill 500 running marks the charge as under way; at 599 units from the
    // leg's end no move is sent, at 600 the walk goes on.
    world.actionKind = 3;
    world.runningSkill = 500;
    log.Clear();
    ctrl.AutoRunStep();
    EXPECT_EQ(log.Count("CmdMoveTo"), 0u);
    MoveAvatar(SPoint3{far.x - 600, 1000, 0});
    ctrl.AutoRunStep();
    EXPECT_EQ(log.Count("CmdMoveTo"), 1u);
}

// ---------------------------------------------------------------- commands

TEST_F(AutorunTest, AutomaticPickupBelow200UnitsEvery150Ms)
{
    struct Case {
        int32_t distance;
        int32_t pickFlag;
        size_t picks;
    };
    // FindNearestObj is always asked with mask 1; a pick is requested only for an object with
    // pickFlag 1 closer than 200 units.
    for (const Case c : {Case{199, 1, 1}, Case{200, 1, 0}, Case{10, 0, 0}}) {
        ctrl.Init();
        log.Clear();
        SCtrlGroundObj obj;
        obj.id = 77;
        obj.kind = 2;
        obj.pickFlag = c.pickFlag;
        obj.pos = SPoint3{kStart.x + c.distance, kStart.y, 0};
        world.nearestObj = obj;
        ctrl.CommandStep();
        EXPECT_EQ(log.Count("ReqPick"), c.picks) << c.distance;
        EXPECT_EQ(log.Named("FindNearestObj"), (Strings{"FindNearestObj(1)"}));
    }
    world.nearestObj->pickFlag = 1;
    world.nearestObj->pos = kStart;
    log.Clear();
    // Zeroing autoPickupTime lets the first step pick at once; the next pick waits until 150 ms
    // have passed, not 149.
    ctrl.autoPickupTime = 0;
    ctrl.CommandStep();
    Advance(149);
    ctrl.CommandStep();
    EXPECT_EQ(log.Count("ReqPick"), 1u);
    Advance(1);
    ctrl.CommandStep();
    EXPECT_EQ(log.Count("ReqPick"), 2u);
}

TEST_F(AutorunTest, CommandSettersNeedALivingAvatar)
{
    // Index 3 (server 300) is of kind 2 and index 5 (server 500) of kind 0; only kind 2 can be
    // used, and commands take server ids.
    AddNpc(3, 300, 31, 2, kTarget);
    AddNpc(5, 500, 32, 0, kTarget);
    struct Case {
        const char* name;
        std::function<void()> call;
        int32_t mode;
        uint32_t target;
    };
    const Case cases[] = {
        {"follow", [&] { ctrl.FollowNpc(300); }, kCmdFollowNpc, 300},
        {"use an NPC of kind 2", [&] { ctrl.StartUseNpc(300); }, kCmdUseNpc, 300},
        {"use an NPC of kind 0", [&] { ctrl.StartUseNpc(500); }, kCmdNone, 0},
        {"use an NPC not in view", [&] { ctrl.StartUseNpc(999); }, kCmdNone, 0},
        {"use a player", [&] { ctrl.StartUsePlayer(900); }, kCmdUsePlayer, 900},
        {"pick up", [&] { ctrl.StartPickup(77); }, kCmdPickup, 77},
        {"pick up nothing", [&] { ctrl.StartPickup(0); }, kCmdNone, 0},
    };
    for (const Case& c : cases) {
        ctrl.Init();
        c.call();
        EXPECT_EQ(ctrl.cmdMode, c.mode) << c.name;
        EXPECT_EQ(ctrl.cmdTarget, c.target) << c.name;
    }
    // A dead avatar refuses follow and use commands; a busy action refuses a pick-up.
    world.alive = false;
    ctrl.Init();
    ctrl.FollowNpc(300);
    ctrl.StartUseNpc(300);
    ctrl.StartUsePlayer(900);
    EXPECT_EQ(ctrl.cmdMode, kCmdNone);
    world.alive = true;
    world.busy = true;
    ctrl.StartPickup(77);
    EXPECT_EQ(ctrl.cmdMode, kCmdNone);

    // A new command replaces the old; a pick-up keeps the rest of the record.
    world.busy = false;
    ctrl.StartUseNpc(300);
    // cmdDelay is set by hand to see which setters keep it: StartPickup leaves 2, FollowNpc resets
    // it to 0.
    ctrl.cmdDelay = 2;
    ctrl.StartPickup(77);
    EXPECT_EQ(ctrl.cmdMode, kCmdPickup);
    EXPECT_EQ(ctrl.cmdDelay, 2);
    ctrl.FollowNpc(300);
    EXPECT_EQ(ctrl.cmdDelay, 0);
}

TEST_F(AutorunTest, ThePickupCommandApproachesThenAsks)
{
    SCtrlGroundObj obj;
    obj.id = 77;
    // StartPickup of the world is logged with this pool index, while the command itself is started
    // with the id 77.
    obj.index = 4;
    ctrl.StartPickup(77);
    struct Case {
        int32_t distance;
        bool picks;
    };
    // 511 squared is 261,121, within reach; 512 squared is 262,144.
    for (const Case c : {Case{512, false}, Case{511, true}}) {
        log.Clear();
        ctrl.cmdDelay = 0;
        obj.pos = SPoint3{kStart.x + c.distance, kStart.y, 0};
        world.objs[77] = obj;
        ctrl.CommandStep();
        EXPECT_EQ(log.Named("StartPickup"), c.picks ? Strings{"StartPickup(4)"} : Strings{}) << c.distance;
        EXPECT_EQ(log.Count("CmdMoveTo"), c.picks ? 0u : 1u) << c.distance;
        // Out of reach the command walks toward the object and sets a delay of 3; in reach it
        // starts the pick-up action and leaves the delay at 0.
        EXPECT_EQ(ctrl.cmdDelay, c.picks ? 0 : 3) << c.distance;
    }
    // In reach the avatar's pick-up action asks the server at its trigger;
    // the command itself never asks, and it ends once the action began:
    // 300 steps (12 s of 41 ms steps) with the object still there send
    // nothing more.
    EXPECT_EQ(ctrl.cmdMode, kCmdNone);
    log.Clear();
    for (int i = 0; i < 300; ++i)
        ctrl.CommandStep();
    EXPECT_EQ(log.Count("ReqPick"), 0u);
    EXPECT_EQ(log.Count("StartPickup"), 0u);

    // The approach's delay: three steps pass before the command runs again.
    obj.pos = SPoint3{kStart.x + 512, kStart.y, 0};
    world.objs[77] = obj;
    // Out of reach again: the first step walks and sets the delay, the next three send nothing,
    // and the fourth walks once more.
    ctrl.StartPickup(77);
    ctrl.CommandStep();
    log.Clear();
    for (int i = 0; i < 3; ++i)
        ctrl.CommandStep();
    EXPECT_EQ(log.Count("CmdMoveTo"), 0u);
    ctrl.CommandStep();
    EXPECT_EQ(log.Count("CmdMoveTo"), 1u);
}

TEST_F(AutorunTest, APickupTheAvatarCannotBeginWaitsWithoutAsking)
{
    SCtrlGroundObj obj;
    obj.id = 77;
    obj.index = 4;
    obj.pos = kStart;
    world.objs[77] = obj;
    // The action refuses to begin, so each step retries StartPickup and the command stays, with no
    // ReqPick meanwhile.
    world.pickupBegins = false;
    ctrl.StartPickup(77);
    for (int i = 0; i < 5; ++i)
        ctrl.CommandStep();
    EXPECT_EQ(log.Count("StartPickup"), 5u);
    EXPECT_EQ(log.Count("ReqPick"), 0u);
    EXPECT_EQ(ctrl.cmdMode, kCmdPickup);
    world.pickupBegins = true;
    ctrl.CommandStep();
    EXPECT_EQ(ctrl.cmdMode, kCmdNone);
    // Once the object is gone the command has nothing to do.
    ctrl.StartPickup(77);
    world.objs.clear();
    log.Clear();
    ctrl.CommandStep();
    EXPECT_EQ(log.Count("StartPickup"), 0u);
}

TEST_F(AutorunTest, StopMoveInputKeepsTheCommandForTheChargeSkillOnly)
{
    AddNpc(3, 300, 31, 2, kTarget);
    struct Case {
        const char* name;
        uint32_t skill;
        bool casting;
        bool kept;
    };
    // Only a stop for the charge skill itself, while it is cast, keeps the use command and the
    // leg's end; any other case clears both.
    const Case cases[] = {
        {"the charge skill starting", 500, true, true},
        {"another skill while charging", 501, true, false},
        {"the charge skill not cast", 500, false, false},
    };
    for (const Case& c : cases) {
        ctrl.Init();
        ctrl.skillSlots[kCtrlChargeSlot] = 500;
        ctrl.StartUseNpc(300);
        ctrl.autoPathing = 1;
        ctrl.legDest = kTarget;
        world.actionKind = c.casting ? 3 : 1;
        world.runningSkill = c.casting ? 500 : 0;
        ctrl.StopMoveInput(c.skill);
        EXPECT_EQ(ctrl.cmdMode, c.kept ? kCmdUseNpc : kCmdNone) << c.name;
        EXPECT_EQ(ctrl.legDest, c.kept ? kTarget : SPoint3{}) << c.name;
    }
}

// ---------------------------------------------------------------- stopping and the marker

TEST_F(AutorunTest, StopAutoPathOnlyStopsARun)
{
    // With no run under way StopAutoPath fires no EndAutoRun and calls nothing in the world or
    // graphics.
    ctrl.StopAutoPath();
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(log.Calls().empty());

    ctrl.autoPathing = 1;
    ctrl.legDest = kTarget;
    ctrl.legScript = "leg";
    ctrl.actScript = "act";
    ctrl.markerHandle = 9;
    ctrl.markerPos = kTarget;
    world.running = true;
    ctrl.StopAutoPath();
    EXPECT_EQ(ctrl.autoPathing, 0);
    EXPECT_EQ(Events(), (Strings{"EndAutoRun"}));
    // In order: effect 6 removed, the marker's pick unregistered then its object destroyed, and a
    // move request to the avatar's own place.
    EXPECT_EQ(log.Calls(), (Strings{"RemoveEffect(6)", "UnregisterPick(9)", "DestroyObject(9)",
                                    "ReqMoveTo(1000,1000,0,0,0)"}));
    EXPECT_EQ(ctrl.markerHandle, -1);
    EXPECT_EQ(ctrl.markerPos, SPoint3{});
    EXPECT_EQ(ctrl.legDest, SPoint3{});
    EXPECT_EQ(ctrl.legScript, "");
    EXPECT_EQ(ctrl.actScript, "");
}

TEST_F(AutorunTest, RemoveMoveMarkerAnswersTheLibraryOrMinusOne)
{
    ctrl.markerPos = kTarget;
    // With no marker handle the answer is -1, no library call is made and only markerPos is
    // cleared.
    EXPECT_EQ(ctrl.RemoveMoveMarker(), -1);
    EXPECT_EQ(ctrl.markerPos, SPoint3{});
    EXPECT_TRUE(log.Calls().empty());
    ctrl.markerHandle = 4;
    graphic->destroyResult = 7;
    // DestroyObject's 7 is passed back and the handle cleared, so the second call answers -1
    // without calls.
    EXPECT_EQ(ctrl.RemoveMoveMarker(), 7);
    EXPECT_EQ(ctrl.RemoveMoveMarker(), -1);
    EXPECT_EQ(log.Calls(), (Strings{"UnregisterPick(4)", "DestroyObject(4)"}));
}

// ---------------------------------------------------------------- the guide arrow

TEST_F(AutorunTest, TheGuideArrowStopsAt159AndPointsAt161)
{
    struct Case {
        int32_t distance;
        bool stops;
    };
    for (const Case c : {Case{159, true}, Case{161, false}}) {
        log.Clear();
        ctrl.guideActive = 1;
        // The guide point lies along +y from the avatar: within 159 the arrow goes and the guide
        // resets, at 161 effect 6 is added and turned.
        ctrl.guidePoint = SPoint3{kStart.x, kStart.y + c.distance, 0};
        ctrl.GuideArrowStep();
        if (c.stops) {
            EXPECT_EQ(log.Calls(), (Strings{"RemoveEffect(6)"}));
            EXPECT_EQ(ctrl.guideActive, 0);
            EXPECT_EQ(ctrl.guidePoint, kNoCtrlPoint);
        } else {
            EXPECT_EQ(log.Named("ClientAddBodyEF"), (Strings{"ClientAddBodyEF(6,1)"}));
            EXPECT_EQ(log.Named("TurnBodyEffect6"),
                      (Strings{"TurnBodyEffect6(" + std::to_string(g_MathUtility.GetAngle(0, c.distance)) + ")"}));
            EXPECT_EQ(ctrl.guideActive, 1);
        }
    }
}

TEST_F(AutorunTest, TheGuideArrowFollowsARouteWithoutTouchingTheRunsRoute)
{
    const SPoint3 guide{1000, 5000, 0};
    ctrl.guidePoint = guide;
    // A run's route is planted in ctrl.path to show the arrow plans its own route and leaves this
    // one as it was.
    ctrl.path.Count = 2;
    ctrl.path.Next = 1;
    ctrl.path.Waypoints[0] = SPoint3{11, 11, 0};
    // The straight way is blocked; the route's first point is within 48
    // units, so the arrow points at the second.
    lib.geometry.moveAnswer = 0;
    // (1000, 1040) is 40 units from the avatar, within 48, so the arrow turns to (2000, 1000),
    // heading 0.
    lib.geometry.Lay(kStart, guide, {SPoint3{1000, 1040, 0}, SPoint3{2000, 1000, 0}, guide});
    ctrl.GuideArrowStep();
    EXPECT_EQ(log.Named("TurnBodyEffect6"), (Strings{"TurnBodyEffect6(0)"}));
    EXPECT_EQ(ctrl.path.Count, 2);
    EXPECT_EQ(ctrl.path.Next, 1);
    EXPECT_EQ(ctrl.path.Waypoints[0], (SPoint3{11, 11, 0}));

    // No route: the arrow goes.
    log.Clear();
    lib.geometry.paths.clear();
    ctrl.GuideArrowStep();
    EXPECT_EQ(log.Named("RemoveEffect"), (Strings{"RemoveEffect(6)"}));
    EXPECT_EQ(log.Count("TurnBodyEffect6"), 0u);

    // Nothing without a valid guide point or in the air.
    for (const SPoint3 p : {kNoCtrlPoint, SPoint3{-1, 5000, 0}}) {
        log.Clear();
        ctrl.guidePoint = p;
        ctrl.GuideArrowStep();
        EXPECT_EQ(log.Count("RemoveEffect") + log.Count("TurnBodyEffect6"), 0u);
    }
    ctrl.guidePoint = SPoint3{kStart.x, kStart.y + 10, 0};
    // Block state 0, in the air, also leaves the arrow alone though the point is only 10 units
    // off.
    world.blockState = 0;
    ctrl.GuideArrowStep();
    EXPECT_EQ(log.Count("RemoveEffect"), 0u);
}

// ---------------------------------------------------------------- script requests

TEST_F(AutorunTest, SendInputAndTheDialogueByTemplate)
{
    // SendInput sends one LKD request whose argument is tagged 'i' and carries -5 as unsigned
    // bits.
    ctrl.SendInput(-5);
    ASSERT_EQ(requests.Names(), "LKD");
    EXPECT_EQ(requests.Args(0), playertest::TaggedInt('i', static_cast<uint32_t>(-5)));

    // No NPC of template 31 in view: 0, and the world is not asked for a dialogue.
    EXPECT_EQ(ctrl.DialogNpcByTmplteId(31), 0);
    EXPECT_EQ(log.Count("ReqDialogNpcIndex"), 0u);
    AddNpc(3, 300, 31, 2, kTarget);
    world.dialogResult = 1;
    // In view, pool index 3 is passed to ReqDialogNpcIndex and its result, 1 or 0, is returned.
    EXPECT_EQ(ctrl.DialogNpcByTmplteId(31), 1);
    world.dialogResult = 0;
    EXPECT_EQ(ctrl.DialogNpcByTmplteId(31), 0);
    EXPECT_EQ(log.Named("ReqDialogNpcIndex"), (Strings{"ReqDialogNpcIndex(3)", "ReqDialogNpcIndex(3)"}));
}

} // namespace
