// The map set's link graph built from the trap tables, the scripts' links
// and spawn points, and the coordinate conversions checked against an
// independent Python model.
#include "map/map_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "map/map.h"
#include "tests/logic/map/map_links_fixture.h"
#include "tests/logic/map/map_object_fixture.h"
#include "tests/support/test_support.h"

namespace {

using maplinks::Cell;
using maplinks::CoordMap;
using maplinks::CoordTables;
using maplinks::Group;
using maplinks::kCoordMaps;
using maplinks::MapTables;
using maplinks::MapTpl;
using maplinks::Row;
using maplinks::ScopedMapTables;
using maplinks::SubCol;
using maplinks::Trap;

std::set<int32_t> Keys(const std::map<int32_t, SPoint3>& m)
{
    std::set<int32_t> keys;
    for (const auto& entry : m)
        keys.insert(entry.first);
    return keys;
}

// Maps 1 (A) .. 8; 9 has a trap table but no template row.
//   A: two traps to B (the second wins), traps that lead nowhere (its own
//      map, 0 without a group, an empty target cell, an unknown map 99, a
//      group without a row, a group without a count), an instance-choice
//      trap of group 1 (sub-maps 7, 8, A itself and the unknown 99).
//   B: to C and back to A.  D: to C, so C is entered from D (the larger id).
//   E <-> F: a cycle that never reaches C.
//   C is the only city; 7 is an instance, 8 has an empty instance cell.
MapTables GraphTables()
{
    MapTables t;
    for (int32_t id = 1; id <= 8; ++id)
        t.templates.push_back(MapTpl(id));
    t.templates[2][kMapTplType] = "0";
    t.templates[6][kMapTplIsInstance] = "1";
    t.templates[7][kMapTplIsInstance] = "";
    Row emptyTarget = Trap(0, 0, 7, 7, 7);
    emptyTarget[kTrapMapId] = "";
    t.traps[1] = {Trap(2, 0, 1, 1, 1),  Trap(1, 0, 2, 2, 2),  Trap(0, 0, 3, 3, 3), emptyTarget,
                  Trap(99, 0, 4, 4, 4), Trap(-5, 0, 5, 5, 5), Trap(0, 6, 6, 6, 6), Trap(0, 2, 8, 8, 8),
                  Trap(0, 1, 50, 60, 70), Trap(2, 0, 10, 20, 30)};
    t.traps[2] = {Trap(3, 0, 200, 201, 202), Trap(1, 0, 210, 211, 212)};
    t.traps[3] = {};
    t.traps[4] = {Trap(3, 0, 400, 401, 402)};
    t.traps[5] = {Trap(6, 0, 500, 501, 502)};
    t.traps[6] = {Trap(5, 0, 600, 601, 602)};
    t.traps[9] = {Trap(1, 0, 900, 901, 902)};
    Row descs;
    descs[SubCol(0, kInstChoiceDesc)] = "first";
    descs[SubCol(1, kInstChoiceDesc)] = "second";
    // Group 2 lists map 5 but its count cell is empty: no sub-maps.
    t.groups = {Group(1, {7, 8, 1, 99}, descs), Group(2, {5}, {{kInstChoiceGroupMapCount, ""}})};
    return t;
}

class MapLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tables.Loaded());
        set.BuildExits();
    }

    ScopedMapTables tables{GraphTables()};
    SMapSet set;
};

TEST_F(MapLinksTest, ExitsHoldEveryLinkOnceAndTheLastTrapWins)
{
    // Built twice: the second build replaces the first.
    set.BuildExits();
    ASSERT_EQ(set.Exits.size(), 8u);
    EXPECT_EQ(Keys(set.Exits[0]), (std::set<int32_t>{2, 7, 8}));
    EXPECT_EQ(set.Exits[0].at(2), (SPoint3{10, 20, 30}));
    EXPECT_EQ(set.Exits[0].at(7), (SPoint3{50, 60, 70}));
    EXPECT_EQ(Keys(set.Exits[1]), (std::set<int32_t>{1, 3}));
    EXPECT_TRUE(set.Exits[2].empty());
    EXPECT_EQ(Keys(set.Exits[4]), (std::set<int32_t>{6}));
    EXPECT_TRUE(set.Exits[6].empty());

    // Entries: nothing for 0, A's own id, negative or unknown ids; map 9's
    // trap to A is not walked (9 has no template row).
    std::set<int32_t> entered;
    for (const auto& entry : set.EntryPoints)
        entered.insert(entry.first);
    EXPECT_EQ(entered, (std::set<int32_t>{1, 2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(set.EntryPoints.at(1).sourceMapId, 2);
}

TEST_F(MapLinksTest, EntryPointsKeepTheLastSourceAndTheGroup)
{
    struct Case {
        int32_t map;
        int32_t source;
        SPoint3 pos;
        int32_t group, sub;
        std::string desc;
    };
    const Case cases[] = {
        {3, 4, {400, 401, 402}, 0, 0, ""},  // from B and D: D, the larger id
        {2, 1, {10, 20, 30}, 0, 0, ""},
        {7, 1, {50, 60, 70}, 1, 0, "first"},
        {8, 1, {50, 60, 70}, 1, 1, "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        SMapPos pos;
        pos.aux = 77;
        ASSERT_TRUE(set.GetEntryPoint(c.map, &pos));
        EXPECT_EQ(pos.mapId, c.source);
        EXPECT_EQ(pos.aux, 77);
        EXPECT_EQ((SPoint3{pos.x, pos.y, pos.z}), c.pos);
        EXPECT_EQ(set.GetMapEnterMapId(c.map), c.source);
        EXPECT_EQ(set.EntryPoints.at(c.map).group, c.group);
        EXPECT_EQ(set.EntryPoints.at(c.map).subIndex, c.sub);
        EXPECT_EQ(set.GetMapEnterDesc(c.map), c.desc);
    }
    for (int32_t none : {4, 0, -1, 99}) {
        SMapPos pos;
        EXPECT_FALSE(set.GetEntryPoint(none, &pos)) << none;
        EXPECT_EQ(set.GetMapEnterMapId(none), 0) << none;
        EXPECT_EQ(set.GetMapEnterDesc(none), "") << none;
    }
}

TEST_F(MapLinksTest, RouteExitTakesTheWayThroughOtherMaps)
{
    struct Case {
        int32_t from;
        int32_t target;
        bool found;
        SPoint3 point;
    };
    const Case cases[] = {
        {1, 3, true, {10, 20, 30}},      // A -> B -> C: A's exit toward B
        {1, 2, true, {10, 20, 30}},      // direct
        {2, 3, true, {200, 201, 202}},   // direct
        {4, 2, false, {}},               // D's only exit is C, which leads nowhere
        {1, 1, true, {-7, 8, 9}},        // the current map: the position itself
        {99, 99, true, {-7, 8, 9}},      // even for a map without a row
        {5, 3, false, {}},               // E <-> F: a cycle without C
        {1, 99, false, {}},              // no template row
        {1, 0, false, {}},
        {3, 1, false, {}},               // C has no exits
        {0, 1, false, {}},               // ids outside the table have no exits
        {1000, 1, false, {}},
        {-1, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.target);
        SMapPos from{c.from, 0, -7, 8, 9};
        SPoint3 out{-1, -1, -1};
        EXPECT_EQ(set.FindRouteExit(from, c.target, &out), c.found);
        if (c.found) {
            EXPECT_EQ(out, c.point);
        }
    }
}

TEST_F(MapLinksTest, ReachabilityExpandsEachMapOnce)
{
    std::set<int32_t> visited;
    EXPECT_FALSE(set.CanReach(5, 3, &visited));
    EXPECT_EQ(visited, (std::set<int32_t>{5, 6}));
    // A map already visited is not expanded again, but the target itself
    // is always reached.
    visited = {2};
    EXPECT_FALSE(set.CanReach(2, 3, &visited));
    EXPECT_TRUE(set.CanReach(3, 3, &visited));
    std::set<int32_t> fresh;
    EXPECT_TRUE(set.CanReach(1, 3, &fresh));
}

TEST_F(MapLinksTest, ExitToCityTakesTheFirstCityTarget)
{
    SPoint3 out;
    int32_t cur = 2;
    ASSERT_TRUE(set.FindExitToCity(SMapPos{2, 0, 1, 2, 3}, &cur, &out));
    EXPECT_EQ(cur, 2);
    EXPECT_EQ(out, (SPoint3{1, 2, 3}));

    cur = 1;
    ASSERT_TRUE(set.FindExitToCity(SMapPos{2, 0, 1, 2, 3}, &cur, &out));
    EXPECT_EQ(cur, 3);  // B's exits: A (type 5), then C (city)
    EXPECT_EQ(out, (SPoint3{200, 201, 202}));

    cur = 1;
    EXPECT_FALSE(set.FindExitToCity(SMapPos{5, 0, 1, 2, 3}, &cur, &out));
    EXPECT_EQ(cur, 0);
    cur = 1;
    EXPECT_FALSE(set.FindExitToCity(SMapPos{77, 0, 1, 2, 3}, &cur, &out));
    EXPECT_EQ(cur, 0);
}

TEST_F(MapLinksTest, InstanceMapsAreTheInstanceTargets)
{
    std::set<int32_t> out;
    set.CollectInstanceMaps(1, &out);
    EXPECT_EQ(out, (std::set<int32_t>{7, 8}));  // 8's empty cell counts as an instance
    std::set<int32_t> none;
    set.CollectInstanceMaps(2, &none);
    set.CollectInstanceMaps(0, &none);
    set.CollectInstanceMaps(9, &none);
    EXPECT_TRUE(none.empty());
}

TEST_F(MapLinksTest, ScriptedLinksAppendAndSpawnPointsAreFound)
{
    EXPECT_EQ(set.FindExtraTrapData(5), nullptr);
    set.AddExtraTrapData(5, 1, 2, "a()");
    set.AddExtraTrapData(5, 1, 2, "b()");
    set.AddExtraTrapData(6, 3, 4, "");
    const std::vector<SExtraTrapLink>* links = set.FindExtraTrapData(5);
    ASSERT_NE(links, nullptr);
    ASSERT_EQ(links->size(), 2u);
    EXPECT_EQ((*links)[0].script, "a()");
    EXPECT_EQ((*links)[1].script, "b()");
    EXPECT_EQ((*links)[1].sourceRow, 1);
    EXPECT_EQ((*links)[1].destRow, 2);
    EXPECT_EQ(set.FindExtraTrapData(6)->size(), 1u);
    EXPECT_EQ(set.FindExtraTrapData(7), nullptr);

    EXPECT_EQ(set.FindNpcSpawnPos(12), nullptr);
    set.NpcSpawnPoints[12] = SPoint3{1, 2, 3};
    ASSERT_NE(set.FindNpcSpawnPos(12), nullptr);
    EXPECT_EQ(*set.FindNpcSpawnPos(12), (SPoint3{1, 2, 3}));
}

// ---------------------------------------------------------------- coordinate conversions

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(MapCoords, ConversionsMatchTheModel)
{
    ScopedMapTables tables(CoordTables());
    ASSERT_TRUE(tables.Loaded());
    SMapSet set;

    const int32_t coords[] = {0, 1, -1, 1023, -1025, 123456, -987654, 1 << 30, -(1 << 30), kMax, kMin};
    std::ostringstream input;
    std::vector<int32_t> ours;
    std::vector<std::string> what;
    for (size_t i = 0; i < std::size(kCoordMaps); ++i) {
        const CoordMap& m = kCoordMaps[i];
        const int32_t id = static_cast<int32_t>(i + 1);
        for (int32_t c : coords) {
            struct Op {
                const char* name;
                int32_t value;
                std::string model;
            };
            const Op ops[] = {
                {"TabCoord2MapCoordX", set.TabCoord2MapCoordX(id, c),
                 "to_world " + Cell(m.tabScale) + " " + Cell(m.tabOffX) + " " + Cell(m.offX)},
                {"TabCoord2MapCoordY", set.TabCoord2MapCoordY(id, c),
                 "to_world " + Cell(m.tabScale) + " " + Cell(m.tabOffY) + " " + Cell(m.offY)},
                {"MapCoordX2TabCoord", set.MapCoordX2TabCoord(id, c),
                 "to_picture " + Cell(m.tabScale) + " " + Cell(m.tabOffX) + " " + Cell(m.offX)},
                {"MapCoordY2TabCoord", set.MapCoordY2TabCoord(id, c),
                 "to_picture " + Cell(m.tabScale) + " " + Cell(m.tabOffY) + " " + Cell(m.offY)},
                {"MiniCoord2MapCoordX", set.MiniCoord2MapCoordX(id, c),
                 "to_world " + Cell(m.miniScale) + " 0 " + Cell(m.offX)},
                {"MiniCoord2MapCoordY", set.MiniCoord2MapCoordY(id, c),
                 "to_world " + Cell(m.miniScale) + " 0 " + Cell(m.offY)},
                {"MapCoordX2MiniCoord", set.MapCoordX2MiniCoord(id, c),
                 "to_picture " + Cell(m.miniScale) + " 0 " + Cell(m.offX)},
                {"MapCoordY2MiniCoord", set.MapCoordY2MiniCoord(id, c),
                 "to_picture " + Cell(m.miniScale) + " 0 " + Cell(m.offY)},
            };
            for (const Op& op : ops) {
                input << op.model << " " << c << "\n";
                ours.push_back(op.value);
                what.push_back(std::string(op.name) + "(" + std::to_string(id) + ", " + std::to_string(c) + ")");
            }
        }
    }
    const zktest::CommandResult ref = zktest::RunTool("map_coord_reference.py", {}, input.str());
    ASSERT_EQ(ref.exitCode, 0);
    std::istringstream lines(ref.out);
    for (size_t i = 0; i < ours.size(); ++i) {
        int64_t want = 0;
        ASSERT_TRUE(static_cast<bool>(lines >> want)) << what[i];
        EXPECT_EQ(ours[i], want) << what[i];
    }
}

TEST(MapCoords, EdgeAnswers)
{
    MapTables t;
    t.templates = {MapTpl(1, {{kMapTplTabmapScale, "0"}, {kMapTplMinimapScale, "0"}}),
                   MapTpl(2, {{kMapTplOffsetX, "0"}, {kMapTplTabmapOffsetX, "0"}}),
                   MapTpl(3, {{kMapTplTabmapScale, "4096"}, {kMapTplTabmapOffsetX, "0"}, {kMapTplOffsetX, "0"},
                              {kMapTplTabmapOffsetY, "0"}, {kMapTplOffsetY, "0"}})};
    ScopedMapTables tables(t);
    ASSERT_TRUE(tables.Loaded());
    SMapSet set;
    // Scale 0 and a map without a row: 0.
    EXPECT_EQ(set.MapCoordX2TabCoord(1, 5000), 0);
    EXPECT_EQ(set.TabCoord2MapCoordY(1, 5000), 0);
    EXPECT_EQ(set.MiniCoord2MapCoordX(1, 5000), 0);
    EXPECT_EQ(set.MapCoordX2TabCoord(4, 5000), 0);
    EXPECT_EQ(set.MapCoordX2MiniCoord(0, 5000), 0);
    // A missing scale reads -1 and flips the sign.
    EXPECT_EQ(set.MapCoordX2TabCoord(2, 5), -5 * 1024);
    // 4,096 x 2^30 needs 43 bits: the 64-bit result is clamped, not wrapped.
    EXPECT_EQ(set.TabCoord2MapCoordX(3, 1 << 30), kMax);
    EXPECT_EQ(set.TabCoord2MapCoordY(3, -(1 << 30)), kMin);
    EXPECT_EQ(set.TabCoord2MapCoordX(3, 1 << 20), 1 << 22);
    // The way back truncates toward zero.
    EXPECT_EQ(set.MapCoordX2TabCoord(3, -7), -1);
    EXPECT_EQ(set.MapCoordX2TabCoord(3, -3), 0);
    // No current map: no height.
    EXPECT_EQ(set.TabCoord2MapCoordZ(3, 10, 10), -1);
}

// The height of a large-map point: the ground under the converted world
// point on the current map, looked for from the top of the world.
class MapHeightTest : public mapobj::MapObjectTest {};

TEST_F(MapHeightTest, GroundUnderTheConvertedPointOfTheCurrentMap)
{
    ASSERT_TRUE(tables.Template({{{"map_id", "1"},
                                  {"map_width", "16000"},
                                  {"map_hight", "16000"},
                                  {"map_res_name", "scene1"},
                                  {"map_tabmap_scale", "2048"},
                                  {"map_tabmap_offset_x", "100"},
                                  {"map_tabmap_offset_y", "0"},
                                  {"map_offsetx", "1000"},
                                  {"map_offsety", "0"}},
                                 {{"map_id", "2"}, {"map_width", "16000"}, {"map_hight", "16000"},
                                  {"map_res_name", "scene2"}, {"map_tabmap_scale", "1024"}}}));
    SMapSet set;
    EXPECT_EQ(set.TabCoord2MapCoordZ(1, 600, 50), -1);  // no current map

    SMap* map = NewMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(Init(map, 1));
    set.CurMapSlot = gMaps.IndexOf(map);
    ASSERT_EQ(set.GetCurMap(), map);

    lib.groundHeight = 5;
    lib.boxes.push_back(zktest::GeoBox{1990, 90, 0, 2010, 110, 700});
    geoLog.Clear();
    // (600, 50) on the large map is (2000, 100) in the world: on the box.
    EXPECT_EQ(set.TabCoord2MapCoordZ(1, 600, 50), 700);
    const std::vector<std::string> calls = geoLog.Named("Geo::QueryGround");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("Geo::QueryGround(2000,100,0,", 0), 0u) << calls[0];
    EXPECT_NE(calls[0].find(",268435455,0,"), std::string::npos) << calls[0];
    // (0, 0) is (800, 0): the ground beside the box.
    EXPECT_EQ(set.TabCoord2MapCoordZ(1, 0, 0), 5);
    // Another map than the current one has no height here.
    EXPECT_EQ(set.TabCoord2MapCoordZ(2, 600, 50), -1);
    // Nothing below the starting height: no ground found.
    lib.groundHeight = 268435456;
    EXPECT_EQ(set.TabCoord2MapCoordZ(1, 0, 0), -1);
}

} // namespace
