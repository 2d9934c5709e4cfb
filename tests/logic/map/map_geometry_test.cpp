// The geometry cache, the map's geometry wrapper and the dynamic obstacles,
// over the recording geometry library.
#include "map/map_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/geometry/null_geometry.h"
#include "tests/logic/map/map_test_util.h"
#include "tests/platform/geometry_fake.h"

namespace {

using maptest::MapRow;
using maptest::ScopedMapTemplate;
using zktest::CallLog;
using zktest::FakeGeometryLibrary;
using zktest::ScopedGeometryLibrary;

// Alias for the template flag that marks a map without dynamic obstacles; map 2's row carries it.
constexpr uint32_t kNoDynamic = kMapFlagNoDynamicObstacle;

class MapGeometryTest : public ::testing::Test {
protected:
    // g_MathUtility is built only if no earlier user built it, and m_builtMath remembers this so
    // the destructor releases only what this fixture made.
    MapGeometryTest()
    {
        if (!g_MathUtility.IsBuilt()) {
            g_MathUtility.Init();
            m_builtMath = true;
        }
        // Each test starts from an empty geometry cache and frees whatever it left there at the
        // end.
        SResetGeometryCache();
    }
    ~MapGeometryTest() override
    {
        SFreeGeometryCache();
        if (m_builtMath)
            g_MathUtility.Release();
    }

    // Map 1: a plain map; map 2: no dynamic obstacles; map 3: 3,201 units.
    std::vector<MapRow> Maps()
    {
        // Map ids count from 1 in row order. Map 1's default row gives a 16000 x 16000 geometry
        // with flags 0, as the first cache test logs. Map 2 has the same size with kNoDynamic, and
        // map 3 is 3201 x 3200 with no flags.
        return {MapRow{}, MapRow{"16000", "16000", std::to_string(kNoDynamic), "", {}}, MapRow{"3201", "3200", "0", "", {}}};
    }

    // Declaration order matters: log exists before lib records into it, and installed, declared
    // last, is built after lib and destroyed before it.
    CallLog log;
    FakeGeometryLibrary lib{log};
    ScopedGeometryLibrary installed{&lib};
    bool m_builtMath = false;
};

// ---------------------------------------------------------------- the cache

TEST_F(MapGeometryTest, OneObjectPerMapIdReleasedAfterTheLastWrapper)
{
    ScopedMapTemplate maps(Maps());
    ASSERT_TRUE(maps.Loaded());
    SMapGeometry current, movie;
    ASSERT_TRUE(current.Init(1));
    current.AddRef();
    ASSERT_TRUE(movie.Init(1));
    movie.AddRef();

    // Both wrappers share one library object for map 1: it is created once, and after two Init and
    // AddRef pairs its count is 2.
    EXPECT_EQ(log.Named("Lib::CreateGeometry"), (std::vector<std::string>{"Lib::CreateGeometry('scene1',-1,16000,16000,0)"}));
    EXPECT_EQ(current.Geometry(), movie.Geometry());
    EXPECT_EQ(current.Handle(), movie.Handle());
    EXPECT_EQ(SGetGeometryRefCount(1), 2);

    // Dropping one of two references empties that wrapper (map id 0, handle -1, no geometry) but
    // keeps the shared object alive.
    EXPECT_EQ(current.Release(), 0);
    EXPECT_EQ(log.Count("Lib::ReleaseGeometry"), 0u);
    EXPECT_EQ(current.MapId(), 0);
    EXPECT_EQ(current.Handle(), -1);
    EXPECT_EQ(current.Geometry(), nullptr);
    EXPECT_EQ(SGetGeometryRefCount(1), 1);

    // The last reference gives the object back to the library and empties the cache slot.
    EXPECT_EQ(movie.Release(), 0);
    EXPECT_EQ(log.Named("Lib::ReleaseGeometry"), (std::vector<std::string>{"Lib::ReleaseGeometry(1)"}));
    EXPECT_EQ(SGetCachedGeometry(1), nullptr);
    EXPECT_TRUE(lib.live.empty());

    // The next user makes a new object.
    SMapGeometry again;
    // A new user starts over: the library is asked again and numbers the new object 2, counting on
    // from the first.
    ASSERT_TRUE(again.Init(1));
    EXPECT_EQ(log.Count("Lib::CreateGeometry"), 2u);
    EXPECT_EQ(again.Handle(), 2);
}

TEST_F(MapGeometryTest, AcquireRefusesWhatHasNoGeometry)
{
    // 512 rows make ids 1 to 512 valid template rows, so the cases below sit at and beyond those
    // bounds.
    std::vector<MapRow> rows(512);
    ScopedMapTemplate maps(rows);
    const struct {
        const char* what;
        int32_t mapId;
        bool withLibrary;
        bool libraryMakesObjects;
    } cases[] = {
        {"map id 0", 0, true, true},
        {"negative map id", -1, true, true},
        {"map id past the cache", 513, true, true},
        {"no template row", 600, true, true},
        {"library absent", 5, false, true},
        {"library makes no object", 6, true, false},
    };
    // Each case must fail without leaving anything behind: acquire answers -1, no reference is
    // counted, and the wrapper's Init fails with no geometry.
    for (const auto& c : cases) {
        log.Clear();
        lib.createObjects = c.libraryMakesObjects;
        // The library is reinstalled, or removed for the absent case, one case at a time.
        ScopedGeometryLibrary scoped(c.withLibrary ? &lib : nullptr);
        EXPECT_EQ(SAcquireMapGeometry(c.mapId), -1) << c.what;
        EXPECT_EQ(SGetGeometryRefCount(c.mapId), 0) << c.what;
        SMapGeometry w;
        EXPECT_FALSE(w.Init(c.mapId)) << c.what;
        EXPECT_EQ(w.Geometry(), nullptr) << c.what;
    }
    lib.createObjects = true;
    // The last id of the cache works.
    EXPECT_EQ(SAcquireMapGeometry(512), 1);
    SReleaseMapGeometry(512, 1);
    EXPECT_EQ(SGetCachedGeometry(512), nullptr);
}

TEST_F(MapGeometryTest, FreeingTheCacheGivesEveryObjectBack)
{
    ScopedMapTemplate maps(Maps());
    ASSERT_NE(SAcquireMapGeometry(1), -1);
    ASSERT_NE(SAcquireMapGeometry(3), -1);
    // Freeing the cache gives back both objects even though neither was released, and forgets
    // their counts.
    SFreeGeometryCache();
    EXPECT_EQ(log.Count("Lib::ReleaseGeometry"), 2u);
    EXPECT_TRUE(lib.live.empty());
    EXPECT_EQ(SGetGeometryRefCount(1), 0);
}

TEST_F(MapGeometryTest, CellCountsFromTheTemplateSize)
{
    const struct {
        const char* width;
        const char* height;
        bool ok;
        int32_t cellsX, cellsY;
    } cases[] = {
        {"3200", "3200", true, 1, 1},
        {"3201", "6400", true, 2, 2},
        {"1", "6401", true, 1, 3},
        {"2147483647", "3200", true, 671089, 1},  // rounding up does not overflow
        {"0", "3200", false, 0, 0},
        {"3200", "0", false, 0, 0},
        {"-3200", "3200", false, 0, 0},
    };
    // Geometry cells are 3200 units a side and round up: 3201 needs 2, 6401 needs 3, and even 1
    // needs one. 2147483647 / 3200 is 671088.64, so 671089 comes out without the round-up
    // overflowing. A zero or negative side makes Init fail.
    for (const auto& c : cases) {
        ScopedMapTemplate maps({MapRow{c.width, c.height, "0", "", {}}});
        SMapGeometry w;
        EXPECT_EQ(w.Init(1), c.ok) << c.width << "x" << c.height;
        if (c.ok) {
            EXPECT_EQ(w.CellsX(), c.cellsX) << c.width;
            EXPECT_EQ(w.CellsY(), c.cellsY) << c.height;
            // The AddRef and Release pair gives the object back before the next case changes the
            // template.
            w.AddRef();
            w.Release();
        }
    }
}

// ---------------------------------------------------------------- query masks

TEST_F(MapGeometryTest, MapWithoutDynamicObstaclesQueriesTheStaticLayerOnly)
{
    ScopedMapTemplate maps(Maps());
    for (int32_t mapId : {1, 2}) {
        SMapGeometry w;
        ASSERT_TRUE(w.Init(mapId));
        const bool noDynamic = mapId == 2;
        // Map 2's no-dynamic flag turns off the default query mode.
        EXPECT_EQ(w.HasDefaultQueryMode(), !noDynamic);
        log.Clear();
        const SPoint3 p{100, 100, 50};
        int32_t h = 0;
        SPoint3 reached;
        SGeoResult out;
        w.QueryGround(100, 100, 50, nullptr, 0, 0, &h);
        w.TestPoint(p, nullptr, 0, 0, nullptr);
        w.MoveAlong(p, SPoint3{200, 100, 50}, nullptr, 0, 100, 0, 0, 0, &reached, nullptr);
        w.Sweep(p, SPoint3{200, 100, 50}, nullptr, 0, 0, &reached, nullptr, nullptr);
        w.RayCast(p, SPoint3{200, 100, 50}, 0, nullptr, nullptr, nullptr);
        w.RayTest(1, 2, 3, 4, 5, nullptr, nullptr, nullptr);
        w.SegmentTest(1, 2, 3, 4, 5, 6, nullptr, nullptr, nullptr);
        w.PlanMove(nullptr, p, 0, &out, 0, 0);
        w.OverlapShape(&out, SGeoShape{p, 10, 10}, SGeoQuery{});
        // The mask is each call's last logged argument. Ground, point, move and sweep queries pass
        // 1 on map 2 and 3 on map 1, while rays, traces, path planning and overlaps pass 3 on both
        // maps.
        const std::string mask = noDynamic ? "1)" : "3)";
        for (const char* name : {"Geo::QueryGround", "Geo::TestPoint", "Geo::MoveAlong", "Geo::Sweep"}) {
            ASSERT_EQ(log.Count(name), 1u) << name;
            const std::string call = log.Named(name)[0];
            EXPECT_EQ(call.substr(call.size() - mask.size()), mask) << call;
        }
        for (const char* name : {"Geo::RayCast", "Geo::Trace", "Geo::SegmentTrace", "Geo::PlanMove", "Geo::Overlap"}) {
            ASSERT_EQ(log.Count(name), 1u) << name;
            const std::string call = log.Named(name)[0];
            EXPECT_EQ(call.substr(call.size() - 2), "3)") << call;
        }
    }
}

// ---------------------------------------------------------------- movement

TEST_F(MapGeometryTest, TryMoveByWithoutDeltaAsksNothing)
{
    ScopedMapTemplate maps(Maps());
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));
    log.Clear();
    SPoint3 reached{-1, -1, -1};
    // A zero delta returns 1 with reached set to the start, and the library is never called.
    EXPECT_EQ(w.TryMoveBy(SPoint3{10, 20, 30}, 0, 0, nullptr, 0, 0, 0, 0, &reached), 1);
    EXPECT_EQ(reached.x, 10);
    EXPECT_EQ(reached.y, 20);
    EXPECT_EQ(reached.z, 30);
    EXPECT_TRUE(log.Calls().empty());
}

TEST_F(MapGeometryTest, TryMoveByStepsTheDeltaLengthTowardTheGround)
{
    ScopedMapTemplate maps(Maps());
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));
    const struct {
        int32_t dx, dy;
        int32_t step;
    } cases[] = {
        {3, 4, 5},
        {-300, 400, 500},
        // 30,000² + 40,000² does not fit 32 bits.
        {30000, 40000, 50000},
        {-2000000000, -2000000000, std::numeric_limits<int32_t>::max()},
    };
    // The step handed to MoveAlong is the delta's length, worked in a width that holds the
    // squares. So 3, 4 gives 5 and 30,000, 40,000 gives 50,000, while -2e9, -2e9 (about 2.83e9) is
    // clamped to the int32 maximum.
    for (const auto& c : cases) {
        log.Clear();
        lib.Script("MoveAlong", 1);
        SPoint3 reached;
        w.TryMoveBy(SPoint3{0, 0, 70}, c.dx, c.dy, nullptr, 9, 1, 2, 3, &reached);
        ASSERT_EQ(log.Count("Geo::MoveAlong"), 1u);
        // In the logged call the target is the delta applied to the start at height 0, and the
        // closing 3 is the map's mask.
        EXPECT_EQ(log.Named("Geo::MoveAlong")[0],
                  "Geo::MoveAlong(0,0,70," + std::to_string(c.dx) + "," + std::to_string(c.dy) + ",0,9,1,0,0," +
                      std::to_string(c.step) + ",1,2,3,3)");
    }
}

TEST_F(MapGeometryTest, MovesAndSweepsAroundABox)
{
    ScopedMapTemplate maps(Maps());
    lib.boxes.push_back({1000, -500, 0, 1200, 500, 400});
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));

    SPoint3 reached;
    int32_t blocked = -1;
    // Nothing lies before x 500, so the move arrives, returns 1 and reports no block.
    EXPECT_EQ(w.MoveAlong(SPoint3{0, 0, 0}, SPoint3{500, 0, 0}, nullptr, 0, 500, 0, 0, 0, &reached, &blocked), 1);
    EXPECT_EQ(reached.x, 500);
    EXPECT_EQ(blocked, 0);
    // The box starts at x 1000, so the move toward 2000 stops just short of it, returns 0 and
    // reports the block.
    EXPECT_EQ(w.MoveAlong(SPoint3{0, 0, 0}, SPoint3{2000, 0, 0}, nullptr, 0, 2000, 0, 0, 0, &reached, &blocked), 0);
    EXPECT_LT(reached.x, 1000);
    EXPECT_GT(reached.x, 900);
    EXPECT_EQ(blocked, 1);

    int32_t flags = -1;
    // TryMoveEx reports the same stop through its flags, 1 meaning a wall.
    EXPECT_EQ(w.TryMoveEx(SPoint3{0, 0, 0}, 2000, 0, 0, nullptr, 0, 0, &reached, &flags), 0);
    EXPECT_EQ(flags, 1);  // a wall
    EXPECT_LT(reached.x, 1000);
}

TEST_F(MapGeometryTest, SweepFlagsAndTheHeightStop)
{
    ScopedMapTemplate maps(Maps());
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));
    const SPoint3 start{0, 0, 100};
    const struct {
        uint32_t libFlags;
        SPoint3 target;
        SPoint3 reached;
        uint32_t sweepFlags;
        int32_t tryFlags;
    } cases[] = {
        {0, {50, 0, 100}, {50, 0, 100}, 0, 0},
        {kGeoSweepWall, {50, 0, 100}, {20, 0, 100}, kGeoSweepWall, 1},
        {kGeoSweepSlope, {50, 0, 100}, {20, 0, 100}, kGeoSweepSlope, 2},
        // A climb that ended at the start's height stopped on the height.
        {0, {50, 0, 300}, {20, 0, 100}, kGeoSweepHeight, 4},
        {0, {50, 0, 300}, {50, 0, 300}, 0, 0},
        {kGeoSweepWall | kGeoSweepSlope, {50, 0, 300}, {0, 0, 100}, 0xE, 7},
    };
    // The height stop is the wrapper's own. A sweep toward z 300 that ends short at the start's z
    // of 100 gains kGeoSweepHeight, while the same sweep reaching (50, 0, 300) gains nothing.
    for (const auto& c : cases) {
        SGeoResult r;
        // The scripted result sets both where the library's sweep stops and the flags it reports,
        // so each case picks its outcome directly.
        r.point = c.reached;
        r.flags = c.libFlags;
        lib.Script("Sweep", 1, r);
        // 0x100 survives each call, showing that the wrapper ORs into the caller's flags rather
        // than overwriting them.
        uint32_t flags = 0x100;  // ORed into
        SPoint3 reached;
        w.Sweep(start, c.target, nullptr, 0, 0, &reached, &flags, nullptr);
        EXPECT_EQ(flags, 0x100 | c.sweepFlags) << c.libFlags << " to z " << c.target.z;
        EXPECT_EQ(reached.x, c.reached.x);

        lib.Script("Sweep", 1, r);
        int32_t tryFlags = -1;
        w.TryMoveEx(start, c.target.x - start.x, c.target.y - start.y, c.target.z - start.z, nullptr, 0, 0, &reached,
                    &tryFlags);
        // TryMoveEx turns the outcome into 1 for a wall, 2 for a slope and 4 for the height stop,
        // added together. The last case, a wall and a slope that also stopped on the height, gives
        // 7.
        EXPECT_EQ(tryFlags, c.tryFlags) << c.libFlags << " to z " << c.target.z;
    }
}

TEST_F(MapGeometryTest, ExclusionHandleIsPassedAndResetAfterSweeps)
{
    ScopedMapTemplate maps(Maps());
    lib.boxes.push_back({1000, -500, 0, 1200, 500, 400});
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));
    SGeoAgent agent;
    SPoint3 reached;

    // A sweep clears it whatever the outcome.
    for (int32_t targetX : {500, 2000}) {
        // The agent's exclusion handle, 77, appears in the logged sweep call.
        agent.exclusion = 77;
        log.Clear();
        w.Sweep(SPoint3{0, 0, 0}, SPoint3{targetX, 0, 0}, &agent, 4, 0, &reached, nullptr, nullptr);
        EXPECT_EQ(log.Named("Geo::Sweep")[0],
                  "Geo::Sweep(0,0,0," + std::to_string(targetX) + ",0,0,4,1,77,1,14,0,3)");
        // Whether the sweep reaches 500 or stops at the box, the handle is back to 0 afterwards.
        EXPECT_EQ(agent.exclusion, 0) << targetX;
    }
    // A move clears it only when it fails.
    agent.exclusion = 77;
    // The successful move keeps the handle, and the blocked one clears it.
    EXPECT_EQ(w.MoveAlong(SPoint3{0, 0, 0}, SPoint3{500, 0, 0}, &agent, 0, 500, 0, 0, 0, &reached, nullptr), 1);
    EXPECT_EQ(agent.exclusion, 77);
    EXPECT_EQ(w.MoveAlong(SPoint3{0, 0, 0}, SPoint3{2000, 0, 0}, &agent, 0, 2000, 0, 0, 0, &reached, nullptr), 0);
    EXPECT_EQ(agent.exclusion, 0);
    // Without an exclusion handle none is asked for.
    log.Clear();
    w.QueryGround(0, 0, 100, &agent, 0, 0, nullptr);
    // With the handle now 0, the ground query carries 0 in its place.
    EXPECT_EQ(log.Named("Geo::QueryGround")[0], "Geo::QueryGround(0,0,0,1,0,0,100,0,3)");
}

// ---------------------------------------------------------------- ground and points

TEST_F(MapGeometryTest, GroundHeightOnTheFloorAndOnABox)
{
    ScopedMapTemplate maps(Maps());
    lib.groundHeight = 40;
    // A box spanning 0 to 100 on x and y and z 40 to 240, standing on a floor at 40.
    lib.boxes.push_back({0, 0, 40, 100, 100, 240});
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));
    const struct {
        SPoint3 p;
        int32_t found;
        int32_t height;
    } cases[] = {
        {{500, 500, 1000}, 1, 40},
        {{50, 50, 1000}, 1, 240},    // on top of the box
        {{50, 50, 100}, 1, 40},      // inside it: the floor below
        {{500, 500, 10}, 0, 10},     // below the floor: the start height stays
    };
    for (const auto& c : cases) {
        int32_t h = -7;
        // The ground search goes down from the given z. From 1000 above the box it lands on its
        // top at 240, and from 100 inside it on the floor at 40. From 10 below the floor it finds
        // nothing and leaves the height at the start's 10.
        EXPECT_EQ(w.QueryGround(c.p.x, c.p.y, c.p.z, nullptr, 0, 0, &h) != 0, c.found != 0) << c.p.z;
        EXPECT_EQ(h, c.height) << c.p.x << "," << c.p.z;
        int32_t h2 = -7;
        // GetGroundHeight reports the same heights but answers the other way round: 0 when ground
        // was found, 1 when not.
        EXPECT_EQ(w.GetGroundHeight(c.p, nullptr, 0, &h2), c.found ? 0 : 1);
        EXPECT_EQ(h2, c.height);
    }
    int32_t hit = -1;
    // A point inside the box is blocked, and hit names the box's value 1.
    EXPECT_EQ(w.TestPoint(SPoint3{50, 50, 100}, nullptr, 0, 0, &hit), 1);
    EXPECT_EQ(hit, 1);
}

TEST_F(MapGeometryTest, TracesStartFromTheTruncatedStart)
{
    ScopedMapTemplate maps(Maps());
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));
    float x = 0, y = 0, z = 0;
    w.RayTest(1.9f, -2.7f, 3.2f, 100.0f, 0.0f, &x, &y, &z);
    // The logged call keeps the real start and also an integer copy truncated toward zero: 1.9 to
    // 1, -2.7 to -2 and 3.2 to 3. The returned x of 101 comes from that truncated start.
    EXPECT_EQ(log.Named("Geo::Trace")[0], "Geo::Trace(1.9,-2.7,3.2,101.9,-2.7,5,1,-2,3,1,0,3,3)");
    EXPECT_FLOAT_EQ(x, 101.0f);
    // Reals beyond the integer range or NaN still give a defined start.
    log.Clear();
    w.SegmentTest(std::nanf(""), 1e20f, -1e20f, 0, 0, 0, nullptr, nullptr, nullptr);
    const std::string call = log.Named("Geo::SegmentTrace")[0];
    // The integer copy saturates: NaN becomes 0, 1e20 the int32 maximum and -1e20 the int32
    // minimum.
    EXPECT_NE(call.find(",0,2147483647,-2147483648,1,14,0,3)"), std::string::npos) << call;
}

TEST_F(MapGeometryTest, PathsInWalkingOrderWithThePreload)
{
    ScopedMapTemplate maps(Maps());
    lib.boxes.push_back({600, -2000, 0, 700, 2000, 400});  // a wall across the way
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));
    SPoint3 points[256];
    SGeoPath path{points, 256, 0};
    // FindPath returns the point count, writes it into path.count and ends at the target.
    const int32_t n = w.FindPath(SPoint3{0, 0, 0}, SPoint3{1600, 0, 0}, &path, nullptr, 0);
    ASSERT_GT(n, 2);
    EXPECT_EQ(path.count, n);
    EXPECT_EQ(points[n - 1].x, 1600);
    // Each point leads on from the one before: around the wall, never through it.
    int32_t furthestY = 0;
    // No point lies inside the wall, and at least one passes its end at y 2000, so the path leads
    // round it.
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_FALSE(lib.boxes[0].Blocks(points[i].x, points[i].y, 0)) << i;
        furthestY = std::max(furthestY, std::abs(points[i].y));
    }
    EXPECT_GT(furthestY, 2000);
    // The path starts with a ground query at the start. Before searching, the library preloads a
    // sphere centred midway at 800 with radius 800, half of the 1600 between start and target.
    EXPECT_EQ(log.Named("Geo::QueryGround")[0], "Geo::QueryGround(0,0,0,1,0,0,100,3,3)");
    EXPECT_EQ(log.Named("Lib::PreloadSphere"), (std::vector<std::string>{"Lib::PreloadSphere(800,0,0,800,1)"}));
}

TEST_F(MapGeometryTest, PathsNeverPassTheirBuffer)
{
    ScopedMapTemplate maps(Maps());
    lib.gridStep = 16;
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));
    std::vector<SPoint3> big(1000);
    SGeoPath path{big.data(), 1000, 0};
    // 10,000 units at 16 a step: the library stops at 256 points.
    EXPECT_EQ(w.FindPath(SPoint3{0, 0, 0}, SPoint3{10000, 0, 0}, &path, nullptr, 0), 256);
    SPoint3 small[8];
    SGeoPath shortPath{small, 8, 0};
    EXPECT_EQ(w.FindPath(SPoint3{0, 0, 0}, SPoint3{10000, 0, 0}, &shortPath, nullptr, 0), 8);
}

TEST_F(MapGeometryTest, PathStartOffTheGround)
{
    ScopedMapTemplate maps(Maps());
    lib.groundHeight = 1000;  // the start lies more than 100 below it
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));
    SPoint3 points[16];
    SGeoPath path{points, 16, 0};
    // With the ground 1000 above a start at 0, the start is first moved to ground found near it,
    // within 256 units each way.
    const int32_t n = w.FindPath(SPoint3{0, 0, 0}, SPoint3{300, 0, 0}, &path, nullptr, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(points[n - 1].x, 300);
    EXPECT_EQ(log.Named("Geo::FindGroundNear")[0], "Geo::FindGroundNear(0,0,0,256,256,256,3)");
    // The search then runs from the target (300, 0, 0) to the start lifted onto the ground at z
    // 1000.
    EXPECT_EQ(log.Named("Geo::FindPath")[0], "Geo::FindPath(300,0,0,0,0,1000,0,65535,0,0,3)");

    log.Clear();
    lib.groundNearFound = false;
    // When no ground is found near the start, FindPath returns 0 before any search or preload.
    EXPECT_EQ(w.FindPath(SPoint3{0, 0, 0}, SPoint3{300, 0, 0}, &path, nullptr, 0), 0);
    EXPECT_EQ(log.Count("Geo::FindPath"), 0u);
    EXPECT_EQ(log.Count("Lib::PreloadSphere"), 0u);
}

TEST_F(MapGeometryTest, RayCastPointsAndExtent)
{
    ScopedMapTemplate maps(Maps());
    lib.boxes.push_back({1000, -500, 0, 1200, 500, 400});
    lib.points[7] = SPoint3{1, 2, 3};
    lib.extent[0] = 5;
    lib.extent[1] = 9;
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));
    SPoint3 hit;
    int32_t value = 0, count = 0;
    // A blocked ray returns 0, with the hit point in front of the box at 1000, the box's value 1
    // and a count of 1; the clear ray below returns 1.
    EXPECT_EQ(w.RayCast(SPoint3{0, 0, 100}, SPoint3{2000, 0, 100}, 0, &hit, &value, &count), 0);
    EXPECT_LT(hit.x, 1000);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(w.RayCast(SPoint3{0, 0, 100}, SPoint3{500, 0, 100}, 0, &hit, &value, &count), 1);

    SPoint3 p;
    // GetPoint answers 1 with the point the library keeps for value 7, and 0 for value 0.
    EXPECT_EQ(w.GetPoint(7, SPoint3{1, 2, 3}, &p), 1);
    EXPECT_EQ(p.z, 3);
    EXPECT_EQ(w.GetPoint(0, SPoint3{1, 2, 3}, &p), 0);
    // GetExtent answers the second of the library's two extent values.
    EXPECT_EQ(w.GetExtent(), 9);
    EXPECT_EQ(log.Named("Geo::GetExtent")[0], "Geo::GetExtent(0,0)");
}

// ---------------------------------------------------------------- without geometry

TEST_F(MapGeometryTest, AnswersWithoutGeometry)
{
    // Never set up, or set up while the library was absent: the same answers.
    ScopedMapTemplate maps(Maps());
    SMapGeometry never;
    SMapGeometry absent;
    {
        ScopedGeometryLibrary none(nullptr);
        // Init fails when no library is installed, which leaves this wrapper like one never set
        // up.
        EXPECT_FALSE(absent.Init(1));
    }
    for (SMapGeometry* w : {&never, &absent}) {
        const SPoint3 p{10, 20, 30};
        int32_t h = -1, hit = -1, blocked = -1, flags = -1;
        // Ground queries find nothing and leave the height at the start's z, 55 here and 30 below.
        EXPECT_EQ(w->QueryGround(1, 2, 55, nullptr, 0, 0, &h, &hit), 0);
        EXPECT_EQ(h, 55);
        EXPECT_EQ(hit, 0);
        EXPECT_EQ(w->GetGroundHeight(p, nullptr, 0, &h), 1);
        EXPECT_EQ(h, 30);
        // A live geometry's TestPoint gives 0 or 1, so the 2 here marks a wrapper without
        // geometry.
        EXPECT_EQ(w->TestPoint(p, nullptr, 0, 0, &hit), 2);
        SPoint3 reached{-1, -1, -1};
        // MoveAlong fails without writing reached. SweepFrom writes the start, and TryMoveBy
        // succeeds only for a zero delta, which asks nothing of the library.
        EXPECT_EQ(w->MoveAlong(p, SPoint3{}, nullptr, 0, 1, 0, 0, 0, &reached, &blocked), 0);
        EXPECT_EQ(reached.x, -1);  // not written
        EXPECT_EQ(blocked, 0);
        EXPECT_EQ(w->SweepFrom(p, SPoint3{}, nullptr, 0, 1, 0, 0, 0, &reached, nullptr), 0);
        EXPECT_EQ(reached.x, 10);
        EXPECT_EQ(w->TryMoveBy(p, 0, 0, nullptr, 0, 0, 0, 0, &reached), 1);
        EXPECT_EQ(w->TryMoveBy(p, 5, 0, nullptr, 0, 0, 0, 0, &reached), 0);
        EXPECT_EQ(w->TryMoveEx(p, 5, 0, 0, nullptr, 0, 0, &reached, &flags), 0);
        EXPECT_EQ(flags, 0);
        EXPECT_EQ(w->Sweep(p, SPoint3{}, nullptr, 0, 0, &reached, nullptr, nullptr), 0);
        // Without geometry a ray counts as clear and returns 1, as an unblocked ray does.
        EXPECT_EQ(w->RayCast(p, SPoint3{}, 0, nullptr, nullptr, nullptr), 1);
        SPoint3 points[4];
        SGeoPath path{points, 4, 0};
        EXPECT_EQ(w->FindPath(p, SPoint3{}, &path, nullptr, 0), 0);
        SGeoResult r;
        EXPECT_EQ(w->PlanMove(nullptr, p, 0, &r, 0, 0), 0);
        EXPECT_EQ(w->OverlapShape(&r, SGeoShape{}, SGeoQuery{}), 0);
        EXPECT_EQ(w->GetPoint(7, p, &reached), 0);
        EXPECT_EQ(w->GetExtent(), 0);
        EXPECT_EQ(w->RefreshNpc(1, 2, 3, 4), 2);
        float x = 0, y = 0, z = 0;
        // The traces hand the start back unchanged.
        w->RayTest(1.5f, 2.5f, 3.5f, 100, 100, &x, &y, &z);
        EXPECT_FLOAT_EQ(x, 1.5f);
        EXPECT_FLOAT_EQ(z, 3.5f);
        w->SegmentTest(1.5f, 2.5f, 3.5f, 100, 100, 100, &x, &y, &z);
        EXPECT_FLOAT_EQ(y, 2.5f);

        SGeoAgent agent;
        // No obstacle can be added, and Update just returns the agent.
        EXPECT_FALSE(SMapGeometry::AddDynamicObstacle(w, &agent));
        EXPECT_EQ(agent.registered, 0);
        EXPECT_EQ(SMapGeometry::UpdateDynamicObstacle(&agent, w), &agent);
    }
    // None of these calls reached the library.
    EXPECT_TRUE(log.Calls().empty());
}

// ---------------------------------------------------------------- busy flag, obstacles

TEST_F(MapGeometryTest, BusyFlagAnswersZeroEvenWhenTaken)
{
    SMapGeometry w;
    int32_t out = 5;
    // SetBusy returns 0 and writes 0 whether the flag was free or already taken, so only IsBusy
    // tells a caller that it was taken.
    EXPECT_EQ(w.SetBusy(&out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(w.IsBusy());
    out = 5;
    EXPECT_EQ(w.SetBusy(&out), 0);  // stays taken after 1000 attempts
    EXPECT_EQ(out, 0);
    w.ClearBusy();
    EXPECT_FALSE(w.IsBusy());
    // A null out pointer is accepted, and the flag is still taken.
    EXPECT_EQ(w.SetBusy(nullptr), 0);
    EXPECT_TRUE(w.IsBusy());
}

TEST_F(MapGeometryTest, DynamicObstaclesAreCountedOncePerBody)
{
    ScopedMapTemplate maps(Maps());
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));
    auto* geometry = static_cast<zktest::FakeGeometry*>(w.Geometry());
    // The obstacle count is global, so the test measures from its value at this point.
    const int32_t before = SGetDynamicObstacleCount();
    SGeoAgent a, b;
    // A null agent is refused; each added agent is marked registered and counted once.
    EXPECT_FALSE(SMapGeometry::AddDynamicObstacle(&w, nullptr));
    EXPECT_TRUE(SMapGeometry::AddDynamicObstacle(&w, &a));
    EXPECT_TRUE(SMapGeometry::AddDynamicObstacle(&w, &b));
    EXPECT_EQ(a.registered, 1);
    EXPECT_EQ(SGetDynamicObstacleCount(), before + 2);
    EXPECT_EQ(log.Named("Geo::AddObstacle")[0], "Geo::AddObstacle(1)");

    // Updating a registered agent asks the library once and returns the agent.
    EXPECT_EQ(SMapGeometry::UpdateDynamicObstacle(&a, &w), &a);
    EXPECT_EQ(log.Count("Geo::UpdateObstacle"), 1u);

    // Destroying unregisters the agent and lowers the count.
    SMapGeometry::DestroyDynamicObstacle(&a, &w);
    EXPECT_EQ(a.registered, 0);
    EXPECT_EQ(SGetDynamicObstacleCount(), before + 1);
    // Not registered any more: nothing is updated or removed, the count holds.
    EXPECT_EQ(SMapGeometry::UpdateDynamicObstacle(&a, &w), &a);
    SMapGeometry::DestroyDynamicObstacle(&a, &w);
    EXPECT_EQ(SGetDynamicObstacleCount(), before + 1);
    EXPECT_EQ(log.Count("Geo::UpdateObstacle"), 1u);
    EXPECT_EQ(log.Count("Geo::RemoveObstacle"), 1u);
    // Only b is still registered with the library's object.
    EXPECT_EQ(geometry->obstacles, (std::vector<SGeoAgent*>{&b}));
    SMapGeometry::DestroyDynamicObstacle(&b, &w);
}

TEST_F(MapGeometryTest, BodiesBlockOnlyQueriesThatSeeTheDynamicLayer)
{
    ScopedMapTemplate maps(Maps());
    for (int32_t mapId : {1, 2}) {
        SMapGeometry w;
        ASSERT_TRUE(w.Init(mapId));
        auto* geometry = static_cast<zktest::FakeGeometry*>(w.Geometry());
        SGeoAgent standing;
        standing.pos = SPoint3{500, 0, 0};
        standing.radius = 50;
        standing.height = 200;
        // A body of radius 50 and height 200 stands at x 500, in the path of a walk from 0 to
        // 1000.
        ASSERT_TRUE(SMapGeometry::AddDynamicObstacle(&w, &standing));
        const bool seesBodies = mapId == 1;

        SGeoAgent walker;
        walker.pos = SPoint3{0, 0, 0};
        SPoint3 reached;
        int32_t blocked = -1;
        w.MoveAlong(walker.pos, SPoint3{1000, 0, 0}, &walker, 0, 1000, 0, 0, 0, &reached, &blocked);
        // Only map 1's moves see the body, so there the walk is blocked short of 500; map 2 has no
        // dynamic obstacles and the walk passes.
        EXPECT_EQ(blocked, seesBodies ? 1 : 0) << mapId;
        EXPECT_EQ(reached.x < 500, seesBodies) << mapId;
        // Told to ignore that body, the walker passes it.
        walker.exclusion = geometry->obstacleIds.at(&standing);
        w.MoveAlong(walker.pos, SPoint3{1000, 0, 0}, &walker, 0, 1000, 0, 0, 0, &reached, &blocked);
        EXPECT_EQ(blocked, 0) << mapId;
        // Rays always see every layer.
        EXPECT_EQ(w.RayCast(SPoint3{0, 0, 10}, SPoint3{1000, 0, 10}, 0, nullptr, nullptr, nullptr), 0) << mapId;
        SMapGeometry::DestroyDynamicObstacle(&standing, &w);
    }
}

// A query that meets a body reports the handle the library gave it; the
// wrapper leads that handle back to the body (and its owner) while it is
// registered, and to nothing for the static world's values.
TEST_F(MapGeometryTest, HitsLeadBackToTheRegisteredBody)
{
    ScopedMapTemplate maps(Maps());
    SMapGeometry w;
    ASSERT_TRUE(w.Init(1));
    // This AddRef makes the Release at the end drop the last reference.
    w.AddRef();
    lib.boxes.push_back(zktest::GeoBox{0, 0, 0, 100, 100, 100});
    SGeoAgent body;
    body.pos = SPoint3{1000, 0, 0};
    body.radius = 50;
    body.height = 80;
    body.owner = 12;
    // Adding the body gives it a nonzero id from the library.
    ASSERT_TRUE(SMapGeometry::AddDynamicObstacle(&w, &body));
    ASSERT_NE(body.id, 0);

    int32_t hit = 0;
    EXPECT_EQ(w.TestPoint(SPoint3{1010, 0, 40}, nullptr, 0, 0, &hit), 1);
    // A point inside the body is blocked, and the hit value is the body's id, which FindObstacle
    // leads back to the agent and its owner 12.
    EXPECT_EQ(hit, body.id);
    EXPECT_EQ(w.FindObstacle(hit), &body);
    EXPECT_EQ(w.FindObstacle(hit)->owner, 12);
    // The body's handle names the point on its top.
    SPoint3 top;
    EXPECT_EQ(w.GetPoint(body.id, SPoint3{1020, 10, 5}, &top), 1);
    // The point keeps the query's x and y and takes the body's height, 80, as z.
    EXPECT_EQ(top, (SPoint3{1020, 10, 80}));

    EXPECT_EQ(w.TestPoint(SPoint3{50, 50, 50}, nullptr, 0, 0, &hit), 1);
    // The static box at the origin reports value 1, which FindObstacle maps to no body, and
    // neither does 0.
    EXPECT_EQ(hit, 1) << "a box";
    EXPECT_EQ(w.FindObstacle(hit), nullptr);
    EXPECT_EQ(w.FindObstacle(0), nullptr);

    const int32_t handle = body.id;
    SMapGeometry::DestroyDynamicObstacle(&body, &w);
    // Destroying resets the body's id to 0 and forgets the old handle.
    EXPECT_EQ(body.id, 0);
    EXPECT_EQ(w.FindObstacle(handle), nullptr);

    // Letting go of the map forgets its bodies.
    ASSERT_TRUE(SMapGeometry::AddDynamicObstacle(&w, &body));
    const int32_t again = body.id;
    EXPECT_EQ(w.FindObstacle(again), &body);
    // Release drops the only reference, and with it every body registered on the map.
    w.Release();
    EXPECT_EQ(w.FindObstacle(again), nullptr);
}

// ---------------------------------------------------------------- the running build's world

TEST_F(MapGeometryTest, NullLibraryGivesEveryMapAFlatEmptyWorld)
{
    ScopedMapTemplate maps(Maps());
    SNullGeometryLibrary null;
    ScopedGeometryLibrary scoped(&null);
    SMapGeometry a, b;
    ASSERT_TRUE(a.Init(1));
    ASSERT_TRUE(b.Init(3));
    // The null library makes one object per initialised map, each with its own handle.
    EXPECT_EQ(null.LiveCount(), 2);
    EXPECT_NE(a.Handle(), b.Handle());

    int32_t h = -1;
    EXPECT_NE(a.QueryGround(5000, 7000, 500, nullptr, 0, 0, &h), 0);
    // Its ground is flat at 0 everywhere.
    EXPECT_EQ(h, 0);
    SPoint3 reached;
    int32_t blocked = -1;
    // A move goes its length toward the target, and arrives once the
    // length (the whole-unit root of the distance here) covers the way.
    EXPECT_NE(a.MoveAlong(SPoint3{0, 0, 0}, SPoint3{9000, 9000, 0}, nullptr, 0, 100, 0, 0, 0, &reached, &blocked), 0);
    // The move goes its 100 units toward (9000, 9000); along the diagonal that is about 70.7 on
    // each axis, which gives 71.
    EXPECT_EQ(reached.x, 71);
    EXPECT_EQ(reached.y, 71);
    EXPECT_EQ(blocked, 0);
    // TryMoveBy's step is the delta's whole-unit length, 12,727, which covers the whole way, so
    // the move arrives at (9000, 9000).
    EXPECT_NE(a.TryMoveBy(SPoint3{0, 0, 0}, 9000, 9000, nullptr, 0, 0, 0, 0, &reached), 0);
    EXPECT_EQ(reached.x, 9000);
    EXPECT_EQ(reached.y, 9000);
    // Nothing stands in the empty world, so TestPoint answers 0.
    EXPECT_EQ(a.TestPoint(SPoint3{1, 1, 1}, nullptr, 0, 0, nullptr), 0);
    SPoint3 points[4];
    SGeoPath path{points, 4, 0};
    // With nothing in the way, the path is the target alone.
    EXPECT_EQ(a.FindPath(SPoint3{0, 0, 0}, SPoint3{800, 600, 0}, &path, nullptr, 0), 1);
    EXPECT_EQ(points[0].x, 800);
    EXPECT_EQ(points[0].y, 600);
    SGeoAgent agent;
    EXPECT_TRUE(SMapGeometry::AddDynamicObstacle(&a, &agent));
    SMapGeometry::DestroyDynamicObstacle(&agent, &a);

    a.AddRef();
    a.Release();
    b.AddRef();
    b.Release();
    // Each AddRef and Release pair gives its map's object back, leaving none live.
    EXPECT_EQ(null.LiveCount(), 0);
}

} // namespace
