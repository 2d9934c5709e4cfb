// The player control's places over the map tables and the map set: the way
// into another map, function NPCs from the spawn table, revive points, the
// guide, and mini-map and world-map points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/player_ctrl_mgr.h"
#include "map/map.h"
#include "map/map_set.h"
#include "sys/clock.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/logic/control/route_tables_fixture.h"
#include "tests/platform/geometry_fake.h"

namespace {

using ctrltest::FakeCtrlWorld;
using ctrltest::FakeMember;
using ctrltest::FakeTemplate;
using ctrltest::ScopedCtrlWorld;
using ctrltest::SpawnRow;
using zktest::CallLog;

// Map 1: where the avatar stands (outside); 2: an instance entered from
// map 3 (a city); 4: a map of type 4 nothing leads to; 5: a city map 1
// leads to.
constexpr int32_t kHere = 1;

// Each test starts with map 1 as the current map, exits built from traps into maps 2 and 5, two
// revive rows each for maps 1 and 3, and the avatar (NPC 0) at (1000, 1000, 0).
class PlayerCtrlPlacesTest : public ::testing::Test {
protected:
    PlayerCtrlPlacesTest()
    {
        // The test clock is set before anything reads it and is cleared last in the destructor.
        plat::SetTestClock(5000, 1700000000);
        SResetGeometryCache();
        // The map tables must be in place before the map set builds its exits, so BuildExits
        // follows the ScopedMapTables below.
        maplinks::MapTables t = ctrltest::SceneMaps({5, 1, 0, 4, 0});
        // Map 3 has the only trap into instance 2, which makes 3 the entry map that RouteToMap
        // asks to be carried to.
        t.traps[3] = {maplinks::Trap(2, 0, 100, 100, 0)};
        // The point (500, 600, 0) is where the route cases expect a way out toward map 5 to end.
        t.traps[kHere] = {maplinks::Trap(5, 0, 500, 600, 0)};
        // Rows are counted from 1, so row 2 of map 1 is (40, 50, 60) and row 2 of map 3 is (4, 5,
        // 6).
        t.revives[kHere] = ctrltest::ReviveRows({{10, 20, 30}, {40, 50, 60}});
        t.revives[3] = ctrltest::ReviveRows({{1, 2, 3}, {4, 5, 6}});
        tables = std::make_unique<maplinks::ScopedMapTables>(t);
        mapSet.BuildExits();
        map.MapId = kHere;
        world.walker.map = &map;
        world.npcPos[0] = SPoint3{1000, 1000, 0};
        // Init runs after the fake world is installed and the map is set, because it reads that
        // world.
        ctrl.Init();
    }
    ~PlayerCtrlPlacesTest() override
    {
        // Releases a geometry reference that is still held when a test stops before its own
        // Release.
        if (map.Geometry.Geometry() != nullptr)
            map.Geometry.Release();
        map.MapId = 0;
        SFreeGeometryCache();
        tables.reset();
        plat::ClearTestClock();
    }

    ctrltest::ScopedMathTables math;
    CallLog log;
    // Members are built in declaration order: log exists before the world that logs to it, and
    // installed is destroyed before the world it points to.
    FakeCtrlWorld world{log};
    ScopedCtrlWorld installed{&world};
    std::unique_ptr<maplinks::ScopedMapTables> tables;
    SMapSet mapSet;
    SMap map;
    SClientPlayerCtrMgr ctrl;
};

// With a transport NPC, a map that cannot be reached by an exit gives the NPC's point and a
// transport request. Without one, map 2 still resolves to the exit toward city 5.
TEST_F(PlayerCtrlPlacesTest, RouteToMapByExitTransportOrWayToCity)
{
    struct Case {
        const char* name;
        int32_t target;
        bool transport;
        bool found;
        SPoint3 point;
        const char* script;
    };
    const Case cases[] = {
        {"an exit of this map", 5, true, true, {500, 600, 0}, ""},
        {"an instance without a route: its entry map", 2, true, true, {11, 12, 13}, "Me:ReqTrans(3)\n"},
        {"type 4 keeps its own id", 4, true, true, {11, 12, 13}, "Me:ReqTrans(4)\n"},
        {"a city without a route", 3, true, true, {11, 12, 13}, "Me:ReqTrans(3)\n"},
        {"no transport: the way to a city, not the avatar's place", 2, false, true, {500, 600, 0}, ""},
    };
    for (const Case& c : cases) {
        world.functionNpcs.clear();
        if (c.transport)
            world.functionNpcs[kNpcFuncTransport] = FakeMember{77, {11, 12, 13}};
        SPoint3 point;
        // The script starts as "before" so the exit case shows that RouteToMap empties it.
        std::string script = "before";
        EXPECT_EQ(ctrl.RouteToMap(c.target, &point, &script), c.found) << c.name;
        EXPECT_EQ(point, c.point) << c.name;
        // The script is checked only where the case fixes it; the no-transport case leaves it
        // unchecked.
        if (c.transport || c.target == 5) {
            EXPECT_EQ(script, c.script) << c.name;
        }
    }
}

TEST_F(PlayerCtrlPlacesTest, FunctionNpcFromTheSpawnTable)
{
    // The rows are taken in table order, and the first row that fits wins. Row 50 is skipped as
    // not an NPC, and row 51 is skipped because it has no template.
    ctrltest::ScopedSpawnTable spawns(kHere, {SpawnRow(1, 50, {1, 1, 1}),    // not an NPC
                                              SpawnRow(0, 51, {2, 2, 2}),    // no template row
                                              SpawnRow(0, 52, {3, 3, 3}),    // function 4
                                              SpawnRow(0, 53, {4, 4, 4}),    // function 8 | 2
                                              SpawnRow(0, 54, {5, 5, 5})});  // no function column
    ASSERT_TRUE(spawns.Loaded());
    world.templates[50] = FakeTemplate{-1, 0};
    world.templates[52] = FakeTemplate{4, 0};
    world.templates[53] = FakeTemplate{8 | 2, 0};
    world.templates[54] = FakeTemplate{-1, 0};

    struct Case {
        uint32_t mask;
        bool found;
        int32_t templateId;
        SPoint3 pos;
    };
    // Mask 8 and mask 2 both reach row 53 (8 | 2) before row 54. Mask 4 reaches row 52. Mask 1
    // fits only row 54, whose value of -1 has every bit set.
    for (const Case c : {Case{8, true, 53, {4, 4, 4}}, Case{2, true, 53, {4, 4, 4}}, Case{4, true, 52, {3, 3, 3}},
                         Case{1, true, 54, {5, 5, 5}}}) {
        SPoint3 pos;
        int32_t templateId = 0;
        EXPECT_EQ(ctrl.FindFunctionNpc(c.mask, &pos, &templateId), c.found) << c.mask;
        EXPECT_EQ(templateId, c.templateId) << c.mask;
        EXPECT_EQ(pos, c.pos) << c.mask;
    }

    // An NPC in view comes first.
    world.functionNpcs[8] = FakeMember{99, {7, 7, 7}};
    SPoint3 pos;
    int32_t templateId = 0;
    // An NPC in view is answered with its own id, 99, not a spawn row's template.
    ASSERT_TRUE(ctrl.FindFunctionNpc(8, &pos, &templateId));
    EXPECT_EQ(templateId, 99);

    // Repair runs to it in the current map. (The fake avatar never stands
    // on the ground, so the run's first step answers 0: a started run shows
    // in its flag.)
    world.functionNpcs.clear();
    // With the NPC in view removed, repair falls back to the spawn table and runs to row 53 in the
    // current map.
    ctrl.AutoFindRepair();
    EXPECT_EQ(ctrl.autoPathing, 1);
    EXPECT_EQ(ctrl.autoRunTargetId, 53u);
    EXPECT_EQ(ctrl.targetMapId, kHere);
    EXPECT_EQ(ctrl.target, (SPoint3{4, 4, 4}));
}

TEST_F(PlayerCtrlPlacesTest, RevivePointsByRowCheckedAtBothEnds)
{
    struct Case {
        int32_t mapId;
        int32_t n;
        int32_t started;  // autoPathing afterwards
    };
    // Only rows 1 and 2 of map 3 start a run. Row numbers 0, 3 and -1 are out of range, map ids 0,
    // 513 and -5 are refused, and map 4 has no revive rows.
    for (const Case c : {Case{3, 2, 1}, Case{3, 1, 1}, Case{3, 0, 0}, Case{3, 3, 0}, Case{3, -1, 0}, Case{0, 1, 0},
                         Case{513, 1, 0}, Case{-5, 1, 0}, Case{4, 1, 0}}) {
        // Init clears autoPathing so each case's result is its own.
        ctrl.Init();
        ctrl.AutoGotoByPosId(c.mapId, c.n);
        EXPECT_EQ(ctrl.autoPathing, c.started) << c.mapId << "/" << c.n;
        if (c.started == 1) {
            EXPECT_EQ(ctrl.targetMapId, 3);
            EXPECT_EQ(ctrl.target, c.n == 2 ? (SPoint3{4, 5, 6}) : (SPoint3{1, 2, 3}));
        }
    }
}

TEST_F(PlayerCtrlPlacesTest, GuidePointOfTheCurrentMap)
{
    // Map 1 has only two rows, so row 3 is refused and no guide starts.
    EXPECT_EQ(ctrl.AutoGuide(kHere, 3), 0);
    EXPECT_EQ(ctrl.guideActive, 0);
    // A row of another map leaves the guide point unset.
    EXPECT_EQ(ctrl.AutoGuide(3, 2), 0);  // another map's row
    EXPECT_EQ(ctrl.guidePoint, kNoCtrlPoint);

    EXPECT_EQ(ctrl.AutoGuide(kHere, 2), 1);
    EXPECT_EQ(ctrl.guideActive, 1);
    EXPECT_EQ(ctrl.guidePoint, (SPoint3{40, 50, 60}));

    // The guide point becomes a plain point run in the current map.
    ctrl.GotoGuidePoint();
    EXPECT_EQ(ctrl.autoPathing, 1);
    EXPECT_EQ(ctrl.targetMapId, kHere);
    EXPECT_EQ(ctrl.target, (SPoint3{40, 50, 60}));
    EXPECT_EQ(ctrl.autoRunKind, kAutoRunPoint);
}

TEST_F(PlayerCtrlPlacesTest, MiniMapAndWorldMapPointsTakeTheGroundHeight)
{
    // Without geometry there is no ground: nothing starts.
    EXPECT_EQ(ctrl.AutoGotoByMiniPos(10, 20), 0);
    // Both conversions need the ground height; with no geometry loaded they return 0.
    EXPECT_EQ(ctrl.AutoGotoByTabPos(10, 20), 0);

    zktest::FakeGeometryLibrary lib(log);
    zktest::ScopedGeometryLibrary installedLib(&lib);
    // The reported ground height becomes the z of each target.
    lib.groundHeight = 250;
    ASSERT_TRUE(map.Geometry.Init(kHere));
    map.Geometry.AddRef();

    ctrl.AutoGotoByMiniPos(10, 20);
    EXPECT_EQ(ctrl.autoPathing, 1);
    EXPECT_EQ(ctrl.target,
              (SPoint3{mapSet.MiniCoord2MapCoordX(kHere, 10), mapSet.MiniCoord2MapCoordY(kHere, 20), 250}));
    // autoPathing is reset so that the second call's start can be seen.
    ctrl.autoPathing = 0;
    ctrl.AutoGotoByTabPos(10, 20);
    EXPECT_EQ(ctrl.autoPathing, 1);
    EXPECT_EQ(ctrl.target, (SPoint3{mapSet.TabCoord2MapCoordX(kHere, 10), mapSet.TabCoord2MapCoordY(kHere, 20), 250}));
    EXPECT_EQ(ctrl.targetMapId, kHere);

    // The ground is looked for from far above, with no agent, in mode 3.
    const std::vector<std::string> ground = log.Named("Geo::QueryGround");
    ASSERT_FALSE(ground.empty());
    EXPECT_NE(ground[0].find(",268435455,0,"), std::string::npos) << ground[0];

    // Ground that cannot be found starts nothing.
    ctrl.Init();
    lib.groundHeight = 300000000;
    EXPECT_EQ(ctrl.AutoGotoByMiniPos(10, 20), 0);
    EXPECT_EQ(ctrl.autoPathing, 0);
    // Releases the reference added above, so the destructor finds no geometry still loaded.
    map.Geometry.Release();
}

} // namespace
