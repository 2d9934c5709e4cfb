// The route finder over a geometry whose paths the tests lay: the end-point
// rule, the teleport traps, the capacity, and the straight-walk sweeps.
#include "control/route_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/map.h"
#include "map/map_set.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/logic/control/route_tables_fixture.h"
#include "tests/logic/control/route_geometry_fake.h"
#include "tests/platform/geometry_fake.h"

namespace {

using ctrltest::FakeCtrlWorld;
using ctrltest::RouteGeometryLibrary;
using ctrltest::ScopedCtrlWorld;
using ctrltest::ReviveRows;
using ctrltest::SceneMaps;
using ctrltest::Trap;
using ctrltest::TrapRows;
using zktest::CallLog;
using zktest::ScopedGeometryLibrary;

constexpr int32_t kMap = 1;
constexpr int32_t kOtherMap = 2;

class RouteFinderTest : public ::testing::Test {
protected:
    RouteFinderTest()
    {
        SResetGeometryCache();
        m_tables = std::make_unique<maplinks::ScopedMapTables>(SceneMaps({5, 5}));
        map.MapId = kMap;
        EXPECT_TRUE(map.Geometry.Init(kMap));
        map.Geometry.AddRef();
        world.walker.map = &map;
        world.walker.moveMode = 5;
        world.walker.barrierMask = 9;
        world.walker.isPlayer = 1;
        world.npcPos[0] = kFrom;
        finder.Reset(0);
    }
    ~RouteFinderTest() override
    {
        map.Geometry.Release();
        map.MapId = 0;
        SFreeGeometryCache();
        m_tables.reset();
    }

    void SetTraps(const std::vector<Trap>& traps, const std::vector<SPoint3>& revives)
    {
        maplinks::MapTables t = SceneMaps({5, 5});
        t.traps[kMap] = TrapRows(traps);
        t.revives[kMap] = ReviveRows(revives);
        m_tables.reset();
        m_tables = std::make_unique<maplinks::ScopedMapTables>(t);
        ASSERT_TRUE(m_tables->Loaded());
    }
    int32_t Search(const SPoint3& from, const SPoint3& to, std::vector<SPoint3>* out, int32_t capacity = 256)
    {
        out->assign(static_cast<size_t>(capacity), SPoint3{});
        std::set<int32_t> used;
        std::string script;
        const int32_t n = finder.SearchRoute(from, to, out->data(), capacity, &used, world.walker, &script);
        out->resize(static_cast<size_t>(std::max(n, 0)));
        return n;
    }

    static constexpr SPoint3 kFrom{1000, 1000, 0};
    static constexpr SPoint3 kTo{9000, 1000, 0};

    ctrltest::ScopedMathTables math;
    CallLog log;
    RouteGeometryLibrary lib{log};
    ScopedGeometryLibrary installed{&lib};
    SMap map;
    FakeCtrlWorld world{log};
    ScopedCtrlWorld worldInstalled{&world};
    SCtrlRouteFinder finder;
    std::unique_ptr<maplinks::ScopedMapTables> m_tables;
};

// ---------------------------------------------------------------- SearchRoute

TEST_F(RouteFinderTest, DirectPathCountsOnlyWhenItEndsWithin300Units)
{
    struct Case {
        int32_t endShort;
        int32_t points;
    };
    for (const Case c : {Case{0, 3}, Case{299, 3}, Case{300, 0}, Case{1000, 0}}) {
        lib.geometry.paths.clear();
        lib.geometry.LayStraight(kFrom, kTo, 3, c.endShort);
        std::vector<SPoint3> route;
        EXPECT_EQ(Search(kFrom, kTo, &route), c.points) << c.endShort;
    }
}

TEST_F(RouteFinderTest, TrapIntoTheSameMapJoinsTwoPaths)
{
    // A wall between from and to; trap 2 (at 3000) lands behind it (7000).
    // Trap 1 leads to another map and is never planned through.
    const SPoint3 trap{3000, 1000, 0}, landing{7000, 1000, 0};
    SetTraps({Trap{{2000, 5000, 0}, kOtherMap, 1}, Trap{trap, kMap, 2}}, {SPoint3{8000, 8000, 0}, landing});
    lib.geometry.LayStraight(kFrom, kTo, 4, 2000);
    lib.geometry.LayStraight(landing, kTo, 2);
    lib.geometry.LayStraight(kFrom, trap, 3);
    lib.geometry.LayStraight(SPoint3{8000, 8000, 0}, kTo, 2);

    std::vector<SPoint3> route;
    ASSERT_EQ(Search(kFrom, kTo, &route), 5);
    const std::vector<SPoint3> expected{{1666, 1000, 0}, {2333, 1000, 0}, {3000, 1000, 0}, {8000, 1000, 0},
                                        {9000, 1000, 0}};
    EXPECT_EQ(route, expected);
    EXPECT_EQ(lib.geometry.PathQueriesFrom(SPoint3{8000, 8000, 0}), 0);
}

TEST_F(RouteFinderTest, EachTrapIsTriedOncePerSearch)
{
    // Every landing reaches the target but no trap can be reached: without
    // the used set the search would go round the traps for ever.
    const std::vector<SPoint3> landings{{7000, 1000, 0}, {7000, 2000, 0}, {7000, 3000, 0}};
    SetTraps({Trap{{3000, 1000, 0}, kMap, 1}, Trap{{3000, 2000, 0}, kMap, 2}, Trap{{3000, 3000, 0}, kMap, 3}},
             landings);
    for (const SPoint3& l : landings)
        lib.geometry.LayStraight(l, kTo, 2);

    std::vector<SPoint3> route;
    EXPECT_EQ(Search(kFrom, kTo, &route), 0);
    for (const SPoint3& l : landings)
        EXPECT_EQ(lib.geometry.PathQueriesFrom(l), 1) << l.y;
}

TEST_F(RouteFinderTest, TrapsAreTriedInTableOrder)
{
    const SPoint3 trap1{3000, 1000, 0}, trap2{3000, 2000, 0};
    const SPoint3 land1{7000, 1000, 0}, land2{7000, 2000, 0};
    SetTraps({Trap{trap1, kMap, 1}, Trap{trap2, kMap, 2}}, {land1, land2});
    for (const SPoint3& l : {land1, land2})
        lib.geometry.LayStraight(l, kTo, 1);
    for (const SPoint3& t : {trap1, trap2})
        lib.geometry.LayStraight(kFrom, t, 1);

    std::vector<SPoint3> route;
    ASSERT_EQ(Search(kFrom, kTo, &route), 2);
    EXPECT_EQ(route[0], trap1);
    EXPECT_EQ(lib.geometry.PathQueriesFrom(land2), 0);
}

TEST_F(RouteFinderTest, ScriptedLinksJoinTrapRowsAndKeepTheOutermostScript)
{
    // Trap rows 1..4 lead to another map, so only the scripts' links join
    // them: link "outer" from row 1 to row 2 lands near the target; the way
    // to row 1 needs link "inner" from row 3 to row 4.
    const SPoint3 outerSrc{3000, 1000, 0}, outerDst{7000, 1000, 0};
    const SPoint3 innerSrc{2000, 3000, 0}, innerDst{2500, 1000, 0};
    SetTraps({Trap{outerSrc, kOtherMap, 1}, Trap{outerDst, kOtherMap, 1}, Trap{innerSrc, kOtherMap, 1},
              Trap{innerDst, kOtherMap, 1}},
             {SPoint3{8000, 8000, 0}});
    SMapSet mapSet;
    mapSet.AddExtraTrapData(kMap, 1, 9, "row 9 is missing");
    mapSet.AddExtraTrapData(kMap, 1, 2, "outer");
    mapSet.AddExtraTrapData(kMap, 3, 4, "inner");
    lib.geometry.LayStraight(outerDst, kTo, 1);
    lib.geometry.LayStraight(innerDst, outerSrc, 1);
    lib.geometry.LayStraight(kFrom, innerSrc, 1);

    ASSERT_TRUE(finder.FindRoute(kFrom, kTo));
    EXPECT_EQ(finder.Count, 3);
    EXPECT_EQ(finder.Waypoints[0], innerSrc);
    EXPECT_EQ(finder.Waypoints[1], outerSrc);
    EXPECT_EQ(finder.Waypoints[2], kTo);
    EXPECT_EQ(finder.Script, "outer");

    // A new plan clears the script, found or not.
    lib.geometry.paths.clear();
    EXPECT_FALSE(finder.FindRoute(kFrom, kTo));
    EXPECT_EQ(finder.Script, "");
}

TEST_F(RouteFinderTest, LinksComeAfterTrapsAndTheirKeysFollowTheTrapRows)
{
    // Trap 1 leads back into the map; the link (rows 2 -> 3) is only tried
    // when the trap does not give a route.
    const SPoint3 trap{3000, 1000, 0}, landing{7000, 1000, 0};
    const SPoint3 src{3000, 2000, 0}, dst{7000, 2000, 0};
    SetTraps({Trap{trap, kMap, 1}, Trap{src, kOtherMap, 1}, Trap{dst, kOtherMap, 1}}, {landing});
    SMapSet mapSet;
    mapSet.AddExtraTrapData(kMap, 2, 3, "link");
    lib.geometry.LayStraight(landing, kTo, 1);
    lib.geometry.LayStraight(dst, kTo, 1);
    lib.geometry.LayStraight(kFrom, src, 1);
    lib.geometry.LayStraight(kFrom, trap, 1);

    ASSERT_TRUE(finder.FindRoute(kFrom, kTo));
    EXPECT_EQ(finder.Waypoints[0], trap);
    EXPECT_EQ(finder.Script, "");

    lib.geometry.paths.erase({ctrltest::RouteGeometry::XY(landing), ctrltest::RouteGeometry::XY(kTo)});
    lib.geometry.queries.clear();
    ASSERT_TRUE(finder.FindRoute(kFrom, kTo));
    EXPECT_EQ(finder.Waypoints[0], src);
    EXPECT_EQ(finder.Script, "link");
    EXPECT_EQ(lib.geometry.PathQueriesFrom(landing), 1);
    EXPECT_EQ(lib.geometry.PathQueriesFrom(dst), 1);
}

TEST_F(RouteFinderTest, RouteNeverPassesTheCapacity)
{
    // The landing's path takes 200 points; the way to the trap gets what is
    // left, so 56 points fit and 57 do not (the path is cut, and its points
    // lie 400 units apart, so it then ends too far from the trap).
    const SPoint3 trap{1000 + 57 * 400, 1000, 0}, landing{7000, 1000, 0};
    SetTraps({Trap{trap, kMap, 1}}, {landing});
    lib.geometry.LayStraight(landing, kTo, 200);
    for (const int32_t head : {56, 57}) {
        lib.geometry.LayStraight(kFrom, trap, head);
        std::vector<SPoint3> route;
        const int32_t n = Search(kFrom, kTo, &route);
        EXPECT_EQ(n, head == 56 ? 256 : 0) << head;
        if (n != 0) {
            EXPECT_EQ(route.back(), kTo);
        }
    }
    EXPECT_EQ(log.Named("FindPath")[2], "FindPath(1000,1000,23800,1000,56,5,5)");
}

TEST_F(RouteFinderTest, FindRouteFillsTheWaypointsAndHandsThemOut)
{
    lib.geometry.LayStraight(kFrom, kTo, 3);
    ASSERT_TRUE(finder.FindRoute(kFrom, kTo));
    EXPECT_EQ(finder.Count, 3);
    EXPECT_TRUE(finder.Script.empty());
    std::vector<SPoint3> walked;
    SPoint3 p;
    while (finder.NextWaypoint(&p))
        walked.push_back(p);
    EXPECT_EQ(walked.size(), 3u);
    EXPECT_EQ(walked.back(), kTo);
    EXPECT_EQ(finder.Next, 3);

    // A failed plan leaves no waypoints behind.
    lib.geometry.paths.clear();
    EXPECT_FALSE(finder.FindRoute(kFrom, kTo));
    EXPECT_EQ(finder.Count, 0);
    EXPECT_FALSE(finder.NextWaypoint(&p));
}

TEST_F(RouteFinderTest, DirectRouteUsesQueryModeThreeAndNoTraps)
{
    const SPoint3 trap{3000, 1000, 0}, landing{7000, 1000, 0};
    SetTraps({Trap{trap, kMap, 1}}, {landing});
    lib.geometry.LayStraight(kFrom, kTo, 2, 5000);
    ASSERT_TRUE(finder.FindDirectRoute(kFrom, kTo));  // no end-point rule here
    EXPECT_EQ(finder.Count, 2);
    EXPECT_EQ(log.Named("FindPath"), (std::vector<std::string>{"FindPath(1000,1000,9000,1000,256,3,3)"}));

    world.avatar = -1;  // no walker: nothing is planned
    EXPECT_FALSE(finder.FindDirectRoute(kFrom, kTo));
    EXPECT_EQ(finder.Count, 0);
}

TEST_F(RouteFinderTest, NoWalkerOrNoGeometryPlansNothing)
{
    lib.geometry.LayStraight(kFrom, kTo, 2);
    world.avatar = -1;
    EXPECT_FALSE(finder.FindRoute(kFrom, kTo));
    world.avatar = 0;
    world.walker.map = nullptr;
    EXPECT_FALSE(finder.FindRoute(kFrom, kTo));
    EXPECT_EQ(log.Count("FindPath"), 0u);
}

// ---------------------------------------------------------------- sweeps

TEST_F(RouteFinderTest, NearReachableAndStraightWalkReadTheSweepsEndPoint)
{
    struct Case {
        const char* name;
        SPoint3 reached;
        int32_t answer;
        bool nearReachable;
        bool straight;
    };
    const Case cases[] = {
        {"exact", kTo, 1, true, true},
        {"1 short in x", {kTo.x - 1, kTo.y, 0}, 1, true, false},
        {"1 short in y", {kTo.x, kTo.y - 1, 0}, 1, true, false},
        {"199 short", {kTo.x - 199, kTo.y, 0}, 1, true, false},
        {"200 short", {kTo.x - 200, kTo.y, 0}, 1, false, false},
        {"stopped at the target", kTo, 0, true, false},
    };
    for (const Case& c : cases) {
        lib.geometry.move = [&](const SPoint3&, const SPoint3&) { return c.reached; };
        lib.geometry.moveAnswer = c.answer;
        EXPECT_EQ(finder.IsNearReachable(kFrom, kTo), c.nearReachable) << c.name;
        EXPECT_EQ(SCanWalkStraight(kFrom, kTo), c.straight) << c.name;
    }
    // The player's sweep: barrier mask as filter, one step over the way,
    // the move mode and the player's slide values.
    EXPECT_EQ(log.Named("MoveAlong")[0], "MoveAlong(1000,1000,9000,1000,9,8000,5,1,0)");
}

TEST_F(RouteFinderTest, SamePlaceNeedsNoSweepAndNoAvatarNeedsOne)
{
    const SPoint3 above{kFrom.x, kFrom.y, 500};
    world.avatar = -1;
    EXPECT_TRUE(finder.IsNearReachable(kFrom, above));
    EXPECT_TRUE(SCanWalkStraight(kFrom, above));
    EXPECT_FALSE(finder.IsNearReachable(kFrom, kTo));
    EXPECT_FALSE(SCanWalkStraight(kFrom, kTo));
    EXPECT_EQ(log.Count("MoveAlong"), 0u);

    world.avatar = 0;
    world.walker.isPlayer = 0;  // other bodies slide the other way round
    SCanWalkStraight(kFrom, kTo);
    EXPECT_EQ(log.Named("MoveAlong")[0], "MoveAlong(1000,1000,9000,1000,9,8000,5,0,1)");
}

} // namespace
