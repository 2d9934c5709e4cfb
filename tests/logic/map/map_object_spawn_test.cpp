// The NPCs a map spawns on the client from its spawn table: scatter drawn
// from the logic generator (checked against the Python model in
// tools/spawn_offsets.py), levels, the instance-level limits, the rows
// taken and skipped, headings and what is written into each NPC.
#include "map/map.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/client_core.h"
#include "tests/logic/map/map_object_fixture.h"
#include "tests/support/test_support.h"

namespace {

using mapobj::MapObjectTest;
using mapobj::Named;

// Every row built by SpawnRow names template 300 at this base point unless overridden.
constexpr int32_t kTemplate = 300;
constexpr int32_t kBaseX = 50000;
constexpr int32_t kBaseY = 60000;
constexpr int32_t kBaseZ = 70;

// A full spawn row with neutral values: object type 0, level 10, heading 100, no level limits
// (-1), no level offset, the name "guard", no movie, camp 0 and style 2. Any column in `more`
// replaces the default.
Named SpawnRow(int32_t range, int32_t count, Named more = {})
{
    Named row{{"map_spawn_objtype", "0"},       {"map_spawn_objid", std::to_string(kTemplate)},
              {"map_spawn_lv", "10"},           {"map_spawn_x", std::to_string(kBaseX)},
              {"map_spawn_y", std::to_string(kBaseY)}, {"map_spawn_z", std::to_string(kBaseZ)},
              {"map_spawn_dir", "100"},         {"map_spawn_range", std::to_string(range)},
              {"map_spawn_count", std::to_string(count)}, {"map_spawn_instance_lv_limit", "-1"},
              {"map_spawn_instance_lv_limit_max", "-1"}, {"map_spawn_lvoffset", "0"},
              {"map_spawn_name", "guard"},      {"map_spawn_moviestay", "0"},
              {"map_spawn_camp", "0"},          {"map_spawn_style", "2"}};
    for (const auto& [k, v] : more)
        row[k] = v;
    return row;
}

struct Offset {
    int32_t dx, dy;
    // Defaulted equality lets vectors of offsets be compared by EXPECT_EQ.
    bool operator==(const Offset&) const = default;
};

// The model's offsets for (range, count) rows from a state, and its state
// afterwards.
struct Model {
    std::vector<Offset> offsets;
    uint32_t state = 0;
};

// Runs the Python model with the start state followed by each row's range and count. Its output
// has one "dx dy" line per NPC and a "state N" line with the generator state it ends at; a failing
// exit is reported, but the output is still parsed.
Model RunModel(uint32_t state, const std::vector<std::pair<int32_t, int32_t>>& rows)
{
    std::vector<std::string> args{std::to_string(state)};
    for (const auto& [range, count] : rows) {
        args.push_back(std::to_string(range));
        args.push_back(std::to_string(count));
    }
    const zktest::CommandResult r = zktest::RunTool("spawn_offsets.py", args);
    EXPECT_EQ(0, r.exitCode);
    Model m;
    for (const std::string& line : zktest::Lines(r.out)) {
        std::istringstream in(line);
        std::string first;
        in >> first;
        if (first == "state") {
            in >> m.state;
        } else {
            // Any first token other than "state" is read as dx.
            Offset o{std::stoi(first), 0};
            in >> o.dy;
            m.offsets.push_back(o);
        }
    }
    return m;
}

class MapSpawn : public MapObjectTest {
protected:
    // The generator state is saved here and restored in TearDown, so a test that seeds it does not
    // change what later tests draw. Map 1, slot 1 and instance level 1 are the defaults; slot 1
    // appears as the last CreateNpcInMap argument and the second FitSpawnPos argument.
    void SetUp() override
    {
        m_savedState = SLogicRandState();
        // Template 300 must have facts, or its rows make nothing.
        world.templates[kTemplate] = SNpcTemplateFacts{0, 0};
        map.MapId = 1;
        map.SlotIndex = 1;
        map.InstanceLv = 1;
    }
    void TearDown() override { SLogicRandState() = m_savedState; }

    bool Spawn(const std::vector<Named>& rows)
    {
        // The spawn table lives only for this call: the local scope puts the previous reader back
        // when Spawn returns.
        mapobj::TableScope scope;
        if (!scope.Spawn(1, rows))
            return false;
        // The log and the created list are cleared first, so each check sees only this pass.
        world.log.Clear();
        world.created.clear();
        map.SpawnClientNpcs();
        return true;
    }
    // The x of every NPC made, in order.
    std::vector<int32_t> CreatedX()
    {
        std::vector<int32_t> xs;
        for (const SPoint3& p : world.created)
            xs.push_back(p.x);
        return xs;
    }

    SMap map;

private:
    uint32_t m_savedState = 0;
};

// Three rows make 3 + 3 + 8 = 14 NPCs; their offsets and the final generator state must match the
// model exactly.
TEST_F(MapSpawn, OffsetsFollowTheLogicGenerator)
{
    // Any fixed start state serves; the model starts from the same one.
    const uint32_t start = 0x9E3779B9u;
    SLogicRandState() = start;
    ASSERT_TRUE(Spawn({SpawnRow(0, 3), SpawnRow(1, 3), SpawnRow(1000, 8)}));
    const Model model = RunModel(start, {{0, 3}, {1, 3}, {1000, 8}});
    ASSERT_EQ(14u, model.offsets.size());
    ASSERT_EQ(14u, world.created.size());
    std::vector<Offset> offsets;
    for (const SPoint3& p : world.created) {
        offsets.push_back(Offset{p.x - kBaseX, p.y - kBaseY});
        EXPECT_EQ(kBaseZ, p.z);
    }
    EXPECT_EQ(model.offsets, offsets);
    EXPECT_EQ(model.state, SLogicRandState());
    // Ranges 0 and 1 never scatter; the sign draws are taken all the same.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ((Offset{0, 0}), offsets[i]) << i;
    bool scattered = false;
    // Range 1000 keeps both offsets within ±999, and at least one of the eight NPCs must stand off
    // the base point.
    for (size_t i = 6; i < 14; ++i) {
        EXPECT_LT(std::abs(offsets[i].dx), 1000);
        EXPECT_LT(std::abs(offsets[i].dy), 1000);
        scattered = scattered || offsets[i].dx != 0 || offsets[i].dy != 0;
    }
    EXPECT_TRUE(scattered);
}

// Row r stands at x = 1000 × (r + 1), so the NPCs made name their rows. A limit of -1 means none.
// The first row whose limits exclude the level stops the pass and later rows stay unspawned: at
// level 1, the second row's minimum of 2 leaves only x = 1000.
TEST_F(MapSpawn, ALevelLimitEndsThePass)
{
    struct Case {
        int32_t instanceLv;
        std::vector<std::pair<int32_t, int32_t>> limits;  // (min, max) per row
        std::vector<int32_t> spawnedRows;
    };
    const Case cases[] = {
        {1, {{-1, -1}, {2, -1}, {-1, -1}}, {0}},
        {1, {{0, 1}, {-1, 0}, {-1, -1}}, {0}},
        {1, {{1, 1}, {0, 2}, {-1, 5}}, {0, 1, 2}},
        {0, {{1, -1}, {-1, -1}}, {}},
        {2, {{-1, -1}, {-1, 1}, {-1, -1}}, {0}},
    };
    for (const Case& c : cases) {
        std::vector<Named> rows;
        for (size_t r = 0; r < c.limits.size(); ++r)
            rows.push_back(SpawnRow(0, 1, {{"map_spawn_x", std::to_string(1000 * (r + 1))},
                                           {"map_spawn_instance_lv_limit", std::to_string(c.limits[r].first)},
                                           {"map_spawn_instance_lv_limit_max", std::to_string(c.limits[r].second)}}));
        map.InstanceLv = c.instanceLv;
        ASSERT_TRUE(Spawn(rows));
        std::vector<int32_t> expected;
        for (int32_t r : c.spawnedRows)
            expected.push_back(1000 * (r + 1));
        EXPECT_EQ(expected, CreatedX()) << "level " << c.instanceLv;
    }
}

// An object type other than 0 skips a row and the pass goes on. Style 2 rows are always taken,
// while style 0 rows depend on the template's facts. Of the eight rows, only x = 2, 3 and 8 make
// an NPC.
TEST_F(MapSpawn, RowsTakenAndSkipped)
{
    world.templates[301] = SNpcTemplateFacts{2, 0};
    world.templates[302] = SNpcTemplateFacts{1, 0};
    auto row = [](int32_t x, const char* objType, int32_t tpl, const char* style) {
        return SpawnRow(0, 1, {{"map_spawn_x", std::to_string(x)}, {"map_spawn_objtype", objType},
                               {"map_spawn_objid", std::to_string(tpl)}, {"map_spawn_style", style}});
    };
    const uint32_t start = 77;
    SLogicRandState() = start;
    ASSERT_TRUE(Spawn({
        row(1, "1", kTemplate, "2"),  // another object type: skipped, the pass goes on
        row(2, "0", kTemplate, "2"),
        row(3, "0", 301, "0"),        // the template asks the client to spawn it
        row(4, "0", 302, "0"),        // it does not
        row(5, "0", 999, "0"),        // no template
        row(6, "0", 999, "2"),        // taken, but without a template nothing is made
        row(7, "3", 301, "2"),
        row(8, "0", kTemplate, "2"),
    }));
    EXPECT_EQ((std::vector<int32_t>{2, 3, 8}), CreatedX());
    // Rows 2, 3, 6 and 8 drew their offsets.
    EXPECT_EQ(RunModel(start, {{0, 4}}).state, SLogicRandState());
}

// The cases fit level = lv + offset × instanceLv / 2, kept within 1 .. INT32_MAX: 10 + 3 × 2 / 2 =
// 13, 10 + 4 × (-1) / 2 = 8, -5 gives 1, and 1 + INT32_MAX × 2 / 2 stays INT32_MAX.
TEST_F(MapSpawn, LevelsFromTheInstanceLevel)
{
    struct Case {
        int32_t lv, offset, instanceLv, level;
    };
    const Case cases[] = {
        {10, 3, 1, 11}, {10, 3, 2, 13}, {10, 0, 2, 10}, {-5, 0, 0, 1},
        {0, 0, 0, 1},   {10, 4, -1, 8}, {INT32_MAX, 2, 2, INT32_MAX}, {1, INT32_MAX, 2, INT32_MAX},
    };
    for (const Case& c : cases) {
        map.InstanceLv = c.instanceLv;
        ASSERT_TRUE(Spawn({SpawnRow(0, 1, {{"map_spawn_lv", std::to_string(c.lv)},
                                           {"map_spawn_lvoffset", std::to_string(c.offset)}})}));
        // Exactly one NPC per case, at the base point and in slot 1.
        ASSERT_EQ(1u, world.log.Count("CreateNpcInMap"));
        EXPECT_EQ("CreateNpcInMap(300," + std::to_string(c.level) + ",50000,60000,70,1)",
                  world.log.Named("CreateNpcInMap")[0])
            << c.lv << " + " << c.offset << " x " << c.instanceLv;
    }
}

// Heading -1 becomes 65535. With -1 and 0 preset in the new NPC, word 7 gets the row index 0 and
// word 8 gets camp 3, followed by SetCamp. An NPC outside a skill action turns through
// SetDirectionNotify.
TEST_F(MapSpawn, WhatIsWrittenIntoEachNpc)
{
    world.newAttr7 = -1;
    world.newAttr8 = 0;
    ASSERT_TRUE(Spawn({SpawnRow(0, 1, {{"map_spawn_camp", "3"}, {"map_spawn_dir", "-1"}})}));
    EXPECT_EQ((std::vector<std::string>{
                  "FitSpawnPos(300,1,50000,60000,70,50000,60000,70)",
                  "CreateNpcInMap(300,10,50000,60000,70,1)",
                  "SetHeading(100,65535)",
                  "SetDirectionNotify(100)",
                  "ApplyTargetDirection(100)",
                  "SetSpawnHome(100,50000,60000,70)",
                  "SetAttrWord(100,7,0)",
                  "SetSpawnName(100,'guard')",
                  "SetAttrWord(100,8,3)",
                  "SetCamp(100,3)",
              }),
              world.log.Calls());

    // The row index and camp already there are not written again; an NPC
    // in a skill action turns through the skill.
    world.newAttr7 = 1;
    world.newAttr8 = 3;
    world.newInSkill = true;
    // The empty first row makes nothing but moves the second to row index 1. That index, with camp
    // 3 preset, matches what the NPC already holds, so neither SetAttrWord nor SetCamp is called;
    // handle 101 follows the earlier 100.
    ASSERT_TRUE(Spawn({SpawnRow(0, 0), SpawnRow(0, 1, {{"map_spawn_camp", "3"}})}));
    EXPECT_EQ((std::vector<std::string>{
                  "FitSpawnPos(300,1,50000,60000,70,50000,60000,70)",
                  "CreateNpcInMap(300,10,50000,60000,70,1)",
                  "SetHeading(101,100)",
                  "SetSkillDirection(101)",
                  "ApplyTargetDirection(101)",
                  "SetSpawnHome(101,50000,60000,70)",
                  "SetSpawnName(101,'guard')",
              }),
              world.log.Calls());
}

// The heading is dir taken modulo 65536 into 0..65535: 70000 - 65536 = 4464, -1 gives 65535 and
// -65536 gives 0. Each pass makes one NPC, so nextNpc - 1 is its handle.
TEST_F(MapSpawn, HeadingsComeBackByOneTurn)
{
    struct Case {
        int32_t dir, heading;
    };
    for (const Case& c : {Case{0, 0}, Case{65535, 65535}, Case{65536, 0}, Case{70000, 4464}, Case{-1, 65535},
                          Case{-65536, 0}}) {
        ASSERT_TRUE(Spawn({SpawnRow(0, 1, {{"map_spawn_dir", std::to_string(c.dir)}})}));
        ASSERT_EQ(1u, world.log.Count("SetHeading"));
        EXPECT_EQ("SetHeading(" + std::to_string(world.nextNpc - 1) + "," + std::to_string(c.heading) + ")",
                  world.log.Named("SetHeading")[0])
            << c.dir;
    }
}

// A movie role is fitted at its movie place, with the spawn point as the second point, and faces
// movie_dir. Only while a movie plays does the role, handle 101, get SetHideReason(101,1,false,0);
// the plain row's NPC, 102, gets none.
TEST_F(MapSpawn, MovieRolesStandAtTheirMoviePlace)
{
    const Named movie{{"map_spawn_movierolename", "hero"}, {"map_spawn_movie_x", "900"},
                      {"map_spawn_movie_y", "800"},       {"map_spawn_movie_z", "7"},
                      {"map_spawn_movie_dir", "200"},     {"map_spawn_moviestay", "1"}};
    ASSERT_TRUE(Spawn({SpawnRow(0, 1, movie)}));
    EXPECT_EQ("FitSpawnPos(300,1,900,800,7,50000,60000,70)", world.log.Named("FitSpawnPos")[0]);
    EXPECT_EQ("SetHeading(100,200)", world.log.Named("SetHeading")[0]);
    EXPECT_EQ(0u, world.log.Count("SetHideReason"));  // no movie plays

    world.moviePlaying = true;
    ASSERT_TRUE(Spawn({SpawnRow(0, 1, movie), SpawnRow(0, 1)}));
    EXPECT_EQ(std::vector<std::string>{"SetHideReason(101,1,false,0)"}, world.log.Named("SetHideReason"));
}

// With fitRaise 5, a fitted NPC stands at z = 75 and its spawn home is the fitted point. A
// template flag of 2 is fitted for range 50 with count 2, but not for count 1 or for range 0;
// flags 1 and 0 are fitted, -1 is not.
TEST_F(MapSpawn, FittingThePosition)
{
    struct Case {
        int32_t specialFlag, range, count;
        bool fitted;
    };
    const Case cases[] = {
        {2, 50, 1, false}, {2, 0, 3, false}, {2, 50, 2, true}, {-1, 0, 1, false}, {1, 0, 1, true}, {0, 50, 1, true},
    };
    world.fitRaise = 5;
    for (const Case& c : cases) {
        world.templates[kTemplate] = SNpcTemplateFacts{0, c.specialFlag};
        ASSERT_TRUE(Spawn({SpawnRow(c.range, c.count)}));
        const std::string trace = std::to_string(c.specialFlag) + "/" + std::to_string(c.range) + "/" +
                                  std::to_string(c.count);
        EXPECT_EQ(c.fitted ? static_cast<size_t>(c.count) : 0u, world.log.Count("FitSpawnPos")) << trace;
        ASSERT_EQ(static_cast<size_t>(c.count), world.created.size()) << trace;
        EXPECT_EQ(c.fitted ? kBaseZ + 5 : kBaseZ, world.created[0].z) << trace;
        // nextNpc - count is the first handle made in this pass.
        EXPECT_EQ("SetSpawnHome(" + std::to_string(world.nextNpc - c.count) + "," +
                      std::to_string(world.created[0].x) + "," + std::to_string(world.created[0].y) + "," +
                      std::to_string(world.created[0].z) + ")",
                  world.log.Named("SetSpawnHome")[0])
            << trace;
    }
    // A failed fit drops that NPC: both NPCs are tried and none is made.
    world.fitOk = false;
    ASSERT_TRUE(Spawn({SpawnRow(50, 2)}));
    EXPECT_EQ(2u, world.log.Count("FitSpawnPos"));
    EXPECT_TRUE(world.created.empty());
}

// A failed create ends the work for that NPC, so each of the two only logs its fit and its create.
TEST_F(MapSpawn, NothingMoreWhenNoNpcIsMade)
{
    world.createNpcs = false;
    ASSERT_TRUE(Spawn({SpawnRow(0, 2)}));
    EXPECT_EQ((std::vector<std::string>{"FitSpawnPos(300,1,50000,60000,70,50000,60000,70)",
                                        "CreateNpcInMap(300,10,50000,60000,70,1)",
                                        "FitSpawnPos(300,1,50000,60000,70,50000,60000,70)",
                                        "CreateNpcInMap(300,10,50000,60000,70,1)"}),
              world.log.Calls());
}

// From x = INT32_MAX - 1, only offsets with dx ≤ 1 keep x + dx within int32; dx = 1, for example,
// gives INT32_MAX. NPCs past that limit are left out and the rest keep their order. The size check
// makes sure the model did draw at least one such offset.
TEST_F(MapSpawn, ScatterPastTheCoordinateRangeIsLeftOut)
{
    const uint32_t start = 12345;
    SLogicRandState() = start;
    const int32_t x = INT32_MAX - 1;
    ASSERT_TRUE(Spawn({SpawnRow(1000, 40, {{"map_spawn_x", std::to_string(x)}})}));
    std::vector<int32_t> expected;
    for (const Offset& o : RunModel(start, {{1000, 40}}).offsets)
        if (o.dx <= 1)
            expected.push_back(x + o.dx);
    ASSERT_LT(expected.size(), 40u);
    EXPECT_EQ(expected, CreatedX());
}

TEST_F(MapSpawn, MapsWithoutSpawnTable)
{
    // Each of these ids ends the pass without any module call, since none has a spawn table
    // installed here.
    for (int32_t id : {0, -1, 513, 2}) {
        map.MapId = id;
        world.log.Clear();
        map.SpawnClientNpcs();
        EXPECT_TRUE(world.log.Calls().empty()) << id;
    }
}

} // namespace
