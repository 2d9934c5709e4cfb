/*
 * Checks the map and instance tables: their declared columns, the row rules that fail a load, the
 * lookups over parsed rows, and how per-map file families are registered and loaded. Rows name
 * their cells by column index and are parsed through cfgtest helpers. A fixture moves into a
 * temporary folder, can install a local pack manager, and frees the pack manager and file bundles
 * afterwards so each family test starts from nothing. Without a pack manager, loose spawn and trap
 * files are not registered but area and reward files on disk are; with one, loose spawn files are
 * used and bundled ones are not.
 */
#include "config/map_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/cfg_startup.h"
#include "pak/pak_manager.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

namespace {

using cfgtest::ParseRows;
using cfgtest::Row;
using cfgtest::TablePtr;

TEST(MapTables, DeclaredColumns)
{
    // Each entry gives a creator, its declared column count, a column index and that column's name
    // and type. For example, instance-choice sub-map 14's map id sits at 5 + 14 * 14 = 201, and 2
    // + 26 * 2 + 25 = 79 is the last of the 80 instance-clean columns.
    cfgtest::ExpectColumns({
        {&gMapTemplateSetCreator, 197, 117, "map_parent_id", kCfgColInt},
        {&gMapTemplateSetCreator, 197, 42, "map_inst_rank_rwd_score_lv_2", kCfgColInt},
        {&gMapTemplateSetCreator, 197, 138, "map_instance_drop_item0_lv1", kCfgColStr},
        {&gMapTemplateSetCreator, 197, 145, "map_instance_drop_item3_lv2", kCfgColStr},
        {&gMapTemplateSetCreator, 197, 175, "map_tabmap_p_7_desc", kCfgColStr},
        {&gMapTemplateSetCreator, 197, 188, "map_instance_playerlimit_lv_2", kCfgColInt},
        {&gMapTemplateSetCreator, 197, 196, "map_user_revive_remote_costib", kCfgColInt},
        {&gInstanceChoiceCreator, 215, 5 + 14 * 14, "instance_choice_map_id14_lv0", kCfgColInt},
        {&gInstanceChoiceCreator, 215, 214, "instance_choice_cond_priority14", kCfgColInt},
        {&gInstanceCleanCreator, 80, 2 + 26 * 2 + 25, "instanceclean_ib_award_itempro3_lv2", kCfgColInt},
        {&gMapSpawnCfgCreators[0], 29, 15, "map_spawn_name", kCfgColStr},
        {&gMapTrapCfgCreators[511], 21, 20, "map_trap_style", kCfgColInt},
        {&gMapReviveCfgCreators[3], 8, 7, "revive_name", kCfgColStr},
        {&gMapAreaCfgCreators[0], 5, 4, "map_area_hight", kCfgColInt},
        {&gInstRwdCreators[63], 8, 7, "inst_rwd_attr_itembind", kCfgColInt},
        {&gMapPathSetCreator, 67, 66, "path_point19_param0", kCfgColInt},
        {&gInsRankCfgCreator, 3, 2, "inst_rwd_rank_param_1", kCfgColInt},
    });
}

// ---------------------------------------------------------------- instance choice

Row SubMap(Row row, int32_t k, int32_t mapId, int32_t mask, int32_t condMap, int32_t condLv)
{
    // Sub-map k's four cells start at kInstChoiceSubMap0 plus k strides; this fills the map id,
    // level mask, condition map and condition level of one slot and returns the changed copy.
    const int32_t base = kInstChoiceSubMap0 + kInstChoiceSubMapStride * k;
    row[base + kInstChoiceMapId] = std::to_string(mapId);
    row[base + kInstChoiceLvMask] = std::to_string(mask);
    row[base + kInstChoiceCondMapId] = std::to_string(condMap);
    row[base + kInstChoiceCondLv] = std::to_string(condLv);
    return row;
}

TEST(MapTables, InstanceChoiceIndex)
{
    Row g1;  // group 1: maps 10, 11, 12, then a 0 that ends it before 14
    g1 = SubMap(g1, 0, 10, 0, 0, 0);
    g1 = SubMap(g1, 1, 11, 6, 10, 1);
    g1 = SubMap(g1, 2, 12, 4, 10, 2);
    g1 = SubMap(g1, 3, 0, 1, 0, 0);
    g1 = SubMap(g1, 4, 14, 1, 0, 0);
    Row g2;  // group 2: ids outside 1..511 are skipped, 11 again overwrites its record
    g2 = SubMap(g2, 0, 512, 1, 0, 0);
    g2 = SubMap(g2, 1, -3, 1, 0, 0);
    g2 = SubMap(g2, 2, 11, 1, 600, 1);
    g2 = SubMap(g2, 3, 20, 2, 11, 3);
    g2 = SubMap(g2, 4, 21, 1, -5, 0);
    // The two rows become group rows 1 and 2, which is what groupRow reports below.
    TablePtr t = ParseRows(gInstanceChoiceCreator, {g1, g2});
    ASSERT_TRUE(t);
    const SInstanceChoice* ic = SAsInstanceChoice(t.get());
    ASSERT_NE(ic, nullptr);

    // Only ids met before a 0 sub-map and within 1..511 enter the set, so 14, 512 and -3 are
    // absent.
    EXPECT_EQ(ic->GetInstanceMaps(), (std::set<int32_t>{10, 11, 12, 20, 21}));
    const struct {
        // The lowest level is the index of the mask's lowest set bit, or 0 for mask 0: mask 4
        // gives 2 and mask 2 gives 1.
        int32_t map, group, sub, lowest, condMap, condLv;
    } records[] = {
        {10, 1, 0, 0, 0, 0},    // mask 0: lowest level 0
        {11, 2, 2, 0, 600, 1},  // later group overwrites; the sub-map index counts skipped ids
        {12, 1, 2, 2, 10, 2},
        {14, 0, 0, 0, 0, 0},    // after the 0 sub-map: not indexed
        {20, 2, 3, 1, 11, 3},   // mask 2
        {21, 2, 4, 0, -5, 0},
    };
    for (const auto& r : records) {
        // Ids 0 to 511 always have a record, zero-filled if never indexed, so 14 and 0 still give
        // non-null pointers; 512 and -1 give null.
        const SInstChoiceMapInfo* info = ic->GetMapInfo(r.map);
        ASSERT_NE(info, nullptr) << r.map;
        EXPECT_EQ(info->groupRow, r.group) << r.map;
        EXPECT_EQ(info->subMapIndex, r.sub) << r.map;
        EXPECT_EQ(info->lowestLevel, r.lowest) << r.map;
        EXPECT_EQ(info->condMapId, r.condMap) << r.map;
        EXPECT_EQ(info->condLevel, r.condLv) << r.map;
    }
    // Mask 6 gives lowest level 1 (first group's 11, kept in 10's dependants).
    const auto& deps = ic->GetMapInfo(10)->dependants;
    ASSERT_EQ(deps.size(), 2u);
    EXPECT_EQ(deps[0].mapId, 11);
    EXPECT_EQ(deps[0].lowestLevel, 1);
    EXPECT_EQ(deps[0].condLevel, 1);
    EXPECT_EQ(deps[1].mapId, 12);
    EXPECT_EQ(deps[1].lowestLevel, 2);
    ASSERT_EQ(ic->GetMapInfo(11)->dependants.size(), 1u);
    // Map 20's condition is 11, so 11 gains one dependant; conditions 600 and -5 lie outside the
    // record range.
    EXPECT_EQ(ic->GetMapInfo(11)->dependants[0].mapId, 20);
    EXPECT_EQ(ic->GetMapInfo(512), nullptr);
    EXPECT_EQ(ic->GetMapInfo(-1), nullptr);
    // Map 10 has condition map 0, yet 0 gains no dependant, so 0 stands for no condition.
    EXPECT_TRUE(ic->GetMapInfo(0)->dependants.empty());
    // Group 2's row never set the group id cell, so it reads -1; row 3 is past the two parsed rows
    // and has no row pointer.
    EXPECT_EQ(SCfgRow::GetInt(kInstChoiceGroupId, SGetInstanceChoiceRow(t.get(), 2)), -1);
    EXPECT_EQ(SGetInstanceChoiceRow(t.get(), 3).row, nullptr);
}

// ---------------------------------------------------------------- row rules

Row SpawnRow(const char* objId, const char* lvOffset, const char* range, const char* name = "")
{
    // Each spawn row has id 1 and x 100, so the cases differ only in object id, level offset,
    // range and name.
    return {{kSpawnId, "1"}, {kSpawnObjId, objId}, {kSpawnLvOffset, lvOffset}, {kSpawnRange, range},
            {kSpawnName, name}, {kSpawnX, "100"}};
}

TEST(MapTables, SpawnRowsThatFailTheLoad)
{
    // The object id must be present and above 0, and the level offset must be present and not
    // negative. The range must not be negative, and a range of 300 still passes.
    const struct {
        Row row;
        bool ok;
    } cases[] = {
        {SpawnRow("1", "0", "0"), true},
        {SpawnRow("0", "0", "0"), false},
        {SpawnRow("", "0", "0"), false},
        {SpawnRow("5", "-1", "0"), false},
        {SpawnRow("5", "", "0"), false},
        {SpawnRow("5", "2", "-1"), false},
        {SpawnRow("5", "2", "300"), true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case follows a valid row, so a failure comes from the case row alone.
        const std::vector<Row> rows{SpawnRow("9", "0", "0"), cases[i].row};
        EXPECT_EQ(ParseRows(gMapSpawnCfgCreators[0], rows) != nullptr, cases[i].ok) << "case " << i;
    }
    // A spawn file without the objid column at all cannot satisfy the rule.
    std::string text = "map_spawn_id\tmap_spawn_lvoffset\tmap_spawn_range\r\n0\t0\t0\r\n1\t0\t0\r\n";
    EXPECT_FALSE(cfgtest::ParseTab(gMapSpawnCfgCreators[0], text));
    EXPECT_TRUE(cfgtest::ParseTab(gMapSpawnCfgCreators[0], "map_spawn_id\r\n0\r\n"));
}

Row TrapRow(const char* shape, const char* range, const char* hx = "", const char* hy = "", const char* hz = "")
{
    // Only shape, range and the three half sizes are set; every other trap column stays empty.
    return {{kTrapShape, shape}, {kTrapRange, range}, {kTrapHalfX, hx}, {kTrapHalfY, hy}, {kTrapHalfZ, hz}};
}

TEST(MapTables, TrapRowsNeedAnExtent)
{
    // A shape 0 row needs a range of 0 or more, and its extent is that range. Other shapes ignore
    // the range and use the half-size vector's length, truncated and capped at 2147483647: 3, 4, 0
    // gives 5, and three int32 minimums, squared to positives, also hit the cap.
    const struct {
        Row row;
        bool ok;
        int64_t extent;
    } cases[] = {
        {TrapRow("0", "50"), true, 50},
        {TrapRow("0", "0"), true, 0},
        {TrapRow("0", ""), false, -1},
        {TrapRow("0", "-4"), false, -1},
        {TrapRow("1", "", "3", "4", "0"), true, 5},
        {TrapRow("1", "-9"), true, 1},  // missing half sizes read -1 each: sqrt(3)
        {TrapRow("2", "", "2147483647", "2147483647", "2147483647"), true, 2147483647},
        {TrapRow("1", "", "-2147483648", "-2147483648", "-2147483648"), true, 2147483647},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        TablePtr t = ParseRows(gMapTrapCfgCreators[0], {cases[i].row});
        EXPECT_EQ(t != nullptr, cases[i].ok) << "case " << i;
        if (t) {
            // RowExtent takes the case row as index 0, unlike the spawn and revive accessors
            // below, which count rows from 1.
            EXPECT_EQ(SMapTrapCfg::RowExtent(t.get(), 0), cases[i].extent) << "case " << i;
        }
    }
    // A trap file whose range column is missing fails for a sphere row.
    EXPECT_FALSE(cfgtest::ParseTab(gMapTrapCfgCreators[0], "map_trap_shape\r\n0\r\n0\r\n"));
}

// ---------------------------------------------------------------- accessors

TEST(MapTables, FindAreaIncludesTheEdges)
{
    // Rows are tried in order and the first containing area wins, so points inside both 3 and 4
    // report 3.
    TablePtr t = ParseRows(gMapAreaCfgCreators[0], {
                                                       {{kAreaType, "3"}, {kAreaLeft, "100"}, {kAreaTop, "200"},
                                                        {kAreaWidth, "50"}, {kAreaHight, "20"}},
                                                       {{kAreaType, "4"}, {kAreaLeft, "0"}, {kAreaTop, "0"},
                                                        {kAreaWidth, "1000"}, {kAreaHight, "1000"}},
                                                       {{kAreaType, "9"}, {kAreaLeft, "2147483000"},
                                                        {kAreaTop, "0"}, {kAreaWidth, "2147483000"},
                                                        {kAreaHight, "10"}},
                                                   });
    ASSERT_TRUE(t);
    // Edges are inclusive: left 100 plus width 50 puts the right edge at x 150, and top 200 plus
    // 20 puts the bottom at y 220. So 151 or 221 falls through to area 4, a negative z matches no
    // area, and no match gives 0.
    const struct {
        SPoint3 pos;
        int32_t type;
    } cases[] = {
        {{100, 200, 0}, 3}, {{150, 220, 5}, 3},  // right and bottom edges
        {{151, 220, 0}, 4}, {{150, 221, 0}, 4},  {{1000, 1000, 0}, 4},
        {{1001, 5, 0}, 0},  {{120, 210, -1}, 0}, {{-1, 210, 0}, 0},
        {{2147483647, 5, 0}, 9},  // the far edge lies beyond 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(SMapAreaCfg::FindArea(t.get(), c.pos), c.type) << c.pos.x << "," << c.pos.y << "," << c.pos.z;
    // A null table returns 0, the same as no match.
    EXPECT_EQ(SMapAreaCfg::FindArea(nullptr, {1, 1, 1}), 0);
}

TEST(MapTables, SpawnReviveAndTemplateAccessors)
{
    TablePtr spawn = ParseRows(gMapSpawnCfgCreators[0], {SpawnRow("7", "0", "0", "guard"), SpawnRow("8", "0", "0"),
                                                         SpawnRow("9", "1", "0", "Guard")});
    ASSERT_TRUE(spawn);
    // Rows count from 1: row 0 and rows 4 and -1 past either end read 0, while a column the row
    // left out, camp, reads -1.
    EXPECT_EQ(SMapSpawnCfg::GetInt(spawn.get(), 0, kSpawnObjId), 0);
    EXPECT_EQ(SMapSpawnCfg::GetInt(spawn.get(), 1, kSpawnObjId), 7);
    EXPECT_EQ(SMapSpawnCfg::GetInt(spawn.get(), 3, kSpawnObjId), 9);
    EXPECT_EQ(SMapSpawnCfg::GetInt(spawn.get(), 4, kSpawnObjId), 0);
    EXPECT_EQ(SMapSpawnCfg::GetInt(spawn.get(), -1, kSpawnObjId), 0);
    EXPECT_EQ(SMapSpawnCfg::GetInt(spawn.get(), 2, kSpawnCamp), -1);
    // Row 0 has no text and returns null, not an empty string.
    EXPECT_EQ(SMapSpawnCfg::GetString(spawn.get(), 0, kSpawnName), nullptr);
    EXPECT_STREQ(SMapSpawnCfg::GetString(spawn.get(), 1, kSpawnName), "guard");
    // Names compare exactly and case counts: "Guard" finds row 3 and "guard" row 1. A prefix, an
    // empty or a null name give 0, even though row 2's name is empty.
    EXPECT_EQ(SMapSpawnCfg::FindRowByName(spawn.get(), "Guard"), 3);
    EXPECT_EQ(SMapSpawnCfg::FindRowByName(spawn.get(), "guard"), 1);
    EXPECT_EQ(SMapSpawnCfg::FindRowByName(spawn.get(), ""), 0);
    EXPECT_EQ(SMapSpawnCfg::FindRowByName(spawn.get(), nullptr), 0);
    EXPECT_EQ(SMapSpawnCfg::FindRowByName(spawn.get(), "guar"), 0);

    TablePtr revive = ParseRows(gMapReviveCfgCreators[0], {{{kReviveX, "10"}, {kReviveY, "20"}, {kReviveZ, "30"}}});
    ASSERT_TRUE(revive);
    SPoint3 p{1, 1, 1};
    EXPECT_TRUE(SMapReviveCfg::GetPosition(revive.get(), 1, &p));
    EXPECT_EQ(p, (SPoint3{10, 20, 30}));
    // Only row 1 exists, so row 2 beyond it and row 0 both return false.
    EXPECT_FALSE(SMapReviveCfg::GetPosition(revive.get(), 2, &p));
    EXPECT_FALSE(SMapReviveCfg::GetPosition(revive.get(), 0, &p));

    TablePtr maps = ParseRows(gMapTemplateSetCreator, {{{kMapTplId, "1"}, {kMapTplParentId, "0"}},
                                                       {{kMapTplId, "2"}, {kMapTplParentId, "1"}},
                                                       {{kMapTplId, "3"}}});
    ASSERT_TRUE(maps);
    const struct {
        int32_t map, parent;
    } parents[] = {{1, 1}, {2, 1}, {3, -1}, {4, -1}, {0, -1}, {-5, -1}};
    for (const auto& c : parents)
        EXPECT_EQ(SGetParentMapId(maps.get(), c.map), c.parent) << c.map;
    // A template file without the parent column: 117 or fewer declared
    // columns cannot happen here, but a missing cell reads -1, not the map.
    EXPECT_EQ(SCfgRow::GetInt(kMapTplId, SGetMapTemplateRow(maps.get(), 2)), 2);
    EXPECT_EQ(SGetMapTemplateRow(maps.get(), 4).row, nullptr);
}

// ---------------------------------------------------------------- families

// The start-up list's registration of the per-map families and the
// instance rewards, in its order.
bool RegisterMapFamilies(ILogicCfgMgr* mgr)
{
    // Each family's start-up entry is found by its name pattern and registered in turn; the first
    // missing entry or failed registration returns false.
    for (const char* name : {"MSpawn_%d", "MArea_%d", "MReve_%d", "MTrap_%d", "instrwd%d"}) {
        const SCfgStartupEntry* e = SFindCfgStartupEntry(name);
        if (e == nullptr || !SRegisterCfgEntry(mgr, *e))
            return false;
    }
    return true;
}

class MapFamilyTest : public ::testing::Test {
protected:
    // cwd is declared after dir, so the folder exists before the working directory moves into it,
    // and cwd is destroyed before dir.
    MapFamilyTest() : cwd(dir.path()) {}
    ~MapFamilyTest() override
    {
        // The global pack manager is cleared before the test's own is released, and all file
        // bundles are freed so the next test starts with none.
        SSetPakfileMgr(nullptr);
        if (pak)
            pak->Release();
        SFreeAllFileBundles();
    }
    void LocalMode()
    {
        // A pack list written into the temporary folder initialises the manager; Init must return
        // 1 before it is made global.
        zktest::WriteFile(dir / "paklist.txt", "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n"
                                               "[AutoDownloadDir]\n\n[Paks]\n\n[Local]\n1\n");
        pak = SCreatePakfileMgr();
        ASSERT_EQ(pak->Init("./paklist.txt", 0, nullptr), 1);
        SSetPakfileMgr(pak);
    }
    std::string Spawn(const char* name) const
    {
        // The row has object id 4 and the given name, which tests read back to tell which copy was
        // loaded.
        return cfgtest::TabText(gMapSpawnCfgCreators[0], {SpawnRow("4", "0", "0", name)});
    }

    zktest::TempDir dir;
    zktest::ScopedCwd cwd;
    IPakfileMgr* pak = nullptr;
};

std::vector<std::string> Registered(ILogicCfgMgr* mgr, const char* format, int32_t last)
{
    std::vector<std::string> names;
    // Probing up to last + 1 shows that nothing registers one past the highest accepted number;
    // each reader found is released at once.
    for (int32_t n = 0; n <= last + 1; ++n) {
        const SCfgName name(format, n);
        if (ILogicCfgReader* r = mgr->GetReader(name)) {
            names.emplace_back(name);
            r->Release();
        }
    }
    return names;
}

TEST_F(MapFamilyTest, BundleModeRegistersWhatTheBundlesAndFilesHold)
{
    // Spawn of map 1 in the bundle, without an area file; map 2 has an area
    // file only; map 3's loose spawn file is in no bundle; instance rewards
    // 1 and 3 exist but 2 is missing.
    ASSERT_TRUE(cfgtest::LoadBundle(kBundleSpawn, {{"./settings/map/spawn/1.txt", Spawn("bundled")}}));
    ASSERT_TRUE(cfgtest::LoadBundle(kBundleRevive, {{"./settings/map/revive/512.txt", "revive_id\r\n0\r\n1\r\n"}}));
    zktest::WriteFile(dir / "settings/map/area/2.txt", "map_area_type\r\n0\r\n1\r\n");
    zktest::WriteFile(dir / "settings/map/spawn/3.txt", Spawn("loose"));
    zktest::WriteFile(dir / "settings/map/trap/3.txt", "map_trap_shape\tmap_trap_traprange\r\n0\t0\r\n0\t5\r\n");
    zktest::WriteFile(dir / "settings/map/instrwd/r1.txt", "inst_rwd_attr_range\r\n0\r\n1\r\n");
    zktest::WriteFile(dir / "settings/map/instrwd/r3.txt", "inst_rwd_attr_range\r\n0\r\n1\r\n");

    cfgtest::ScopedCfgMgr mgr;
    ASSERT_TRUE(RegisterMapFamilies(mgr.get()));
    // Without a pack manager, spawn and revive follow the bundles, so the loose spawn and trap
    // files of map 3 are not registered. Area and reward files are taken from disk, but the reward
    // scan stops at the gap at 2, leaving only instrwd1.
    EXPECT_EQ(Registered(mgr.get(), "MSpawn_%d", 512), std::vector<std::string>{"MSpawn_1"});
    EXPECT_EQ(Registered(mgr.get(), "MArea_%d", 512), std::vector<std::string>{"MArea_2"});
    EXPECT_EQ(Registered(mgr.get(), "MReve_%d", 512), std::vector<std::string>{"MReve_512"});
    EXPECT_TRUE(Registered(mgr.get(), "MTrap_%d", 512).empty());
    EXPECT_EQ(Registered(mgr.get(), "instrwd%d", 64), std::vector<std::string>{"instrwd1"});
    ASSERT_TRUE(mgr->LoadAll());

    SMapCfgReaders readers;
    SCfgReaderMap names;
    // Fetching fills names with the loaded readers, here spawn 1, area 2, revive 512 and reward 1,
    // which the test releases at the end.
    readers.FetchMaps(mgr.get(), &names);
    readers.FetchInstRwds(mgr.get(), &names);
    EXPECT_EQ(names.size(), 4u);
    // Map numbers run from 1 to 512, so 0, 513 and the int32 minimum give null.
    EXPECT_EQ(SGetMapSpawnTable(readers, 0), nullptr);
    EXPECT_EQ(SGetMapSpawnTable(readers, 513), nullptr);
    EXPECT_EQ(SGetMapSpawnTable(readers, -2147483647 - 1), nullptr);
    ILogicCfg* spawn1 = SGetMapSpawnTable(readers, 1);
    ASSERT_NE(spawn1, nullptr);
    EXPECT_STREQ(SMapSpawnCfg::GetString(spawn1, 1, kSpawnName), "bundled");
    EXPECT_EQ(SGetMapAreaTable(readers, 1), nullptr);
    EXPECT_NE(SGetMapAreaTable(readers, 2), nullptr);
    EXPECT_NE(SGetMapReviveTable(readers, 512), nullptr);
    EXPECT_EQ(SGetMapSpawnTable(readers, 3), nullptr);
    EXPECT_NE(SGetInstRwdTable(readers, 1), nullptr);
    // Reward 3 exists on disk but lies past the gap, and 65 is past the 64 rewards.
    EXPECT_EQ(SGetInstRwdTable(readers, 3), nullptr);
    EXPECT_EQ(SGetInstRwdTable(readers, 65), nullptr);
    for (auto& [name, reader] : names)
        reader->Release();
}

TEST_F(MapFamilyTest, LooseModeAsksThePackManager)
{
    // With a local pack manager the spawn family asks it, so only map 3's loose file registers and
    // the bundled map 1 does not.
    LocalMode();
    ASSERT_TRUE(cfgtest::LoadBundle(kBundleSpawn, {{"./settings/map/spawn/1.txt", Spawn("bundled")}}));
    zktest::WriteFile(dir / "settings/map/spawn/3.txt", Spawn("loose"));
    cfgtest::ScopedCfgMgr mgr;
    ASSERT_TRUE(RegisterMapFamilies(mgr.get()));
    EXPECT_EQ(Registered(mgr.get(), "MSpawn_%d", 512), std::vector<std::string>{"MSpawn_3"});
    ASSERT_TRUE(mgr->LoadAll());
    EXPECT_STREQ(SMapSpawnCfg::GetString(cfgtest::Current(mgr.get(), "MSpawn_3"), 1, kSpawnName), "loose");
}

TEST_F(MapFamilyTest, BundledTextIsCopiedAndTheBundleStaysAsItWas)
{
    // The entry ends without a line end: the table must still see its last
    // cell, and the bundle's bytes must not change.
    const std::string text = cfgtest::TabText(gMapSpawnCfgCreators[0], {SpawnRow("4", "0", "0", "edge")});
    // Dropping the last two characters removes the final CR LF, leaving the last row without a
    // line end.
    const std::string trimmed = text.substr(0, text.size() - 2);
    ASSERT_TRUE(cfgtest::LoadBundle(kBundleSpawn, {{"./settings/map/spawn/7.txt", trimmed}}));
    size_t before = 0;
    const char* buf = SGetBundleBuffer(kBundleSpawn, &before);
    // The bundle's bytes are copied before loading so they can be compared afterwards.
    const std::string copy(buf, before);

    cfgtest::ScopedCfgMgr mgr;
    ASSERT_TRUE(RegisterMapFamilies(mgr.get()));
    ASSERT_TRUE(mgr->LoadAll());
    ILogicCfg* t = cfgtest::Current(mgr.get(), "MSpawn_7");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(SMapSpawnCfg::GetString(t, 1, kSpawnName), "edge");
    // Style is not set in the row and reads -1.
    EXPECT_EQ(SMapSpawnCfg::GetInt(t, 1, kSpawnStyle), -1);
    size_t after = 0;
    buf = SGetBundleBuffer(kBundleSpawn, &after);
    // The bundle must match byte for byte after the load, so parsing may not write into the shared
    // buffer.
    EXPECT_EQ(std::string(buf, after), copy);
}

TEST_F(MapFamilyTest, ABrokenSpawnFileFailsTheLoad)
{
    // Map 2's spawn row has object id 0, which breaks the spawn rule.
    ASSERT_TRUE(cfgtest::LoadBundle(kBundleSpawn, {{"./settings/map/spawn/2.txt",
                                                    cfgtest::TabText(gMapSpawnCfgCreators[0], {SpawnRow("0", "0", "0")})}}));
    cfgtest::ScopedCfgMgr mgr;
    // Registration still succeeds; the broken row only fails at LoadAll.
    ASSERT_TRUE(RegisterMapFamilies(mgr.get()));
    EXPECT_FALSE(mgr->LoadAll());
}

} // namespace
