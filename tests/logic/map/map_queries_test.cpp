// The map set's answers to the scripts' questions about maps, instance
// groups and the per-map tables, with every index checked at both ends.
#include "map/map_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "tests/logic/map/map_links_fixture.h"

namespace {

using maplinks::Group;
using maplinks::MapTables;
using maplinks::MapTpl;
using maplinks::Row;
using maplinks::ScopedMapTables;
using maplinks::SubCol;
using maplinks::Trap;

// Template columns by level: level l at first + l.
constexpr int32_t kLvMin0 = 13, kFatigue0 = 16, kReqCount0 = 19, kRecommend0 = 22, kBaseExp0 = 25;
// Drop items take four columns per level, with level l's item i at kDropItem0 + 4 * l + i, so
// level 2 ends at 145 and 146 begins the item descriptions. The times-limit block takes three
// columns per level, and the tests expect GetMapCondRefreshType to read the middle one.
constexpr int32_t kDropItem0 = 134, kItemDesc0 = 146, kTotalDesc0 = 149, kTimesLimit0 = 180;

// Map 1 has every queried cell filled with distinct numbers; map 2 is the
// parent of map 3 and has its own coins; map 4's parent has no row; map 5
// has empty cells only; group 1 holds maps 1 and 2, group 2 map 511 (no
// template row) and has empty cells.
MapTables QueryTables()
{
    // Map 1's row holds a distinct number in each level's cell, so an answer shows which level was
    // read. For example, the minimum level of level 2 is 10 + 2 = 12.
    Row one;
    for (int32_t l = 0; l < 3; ++l) {
        one[kLvMin0 + l] = std::to_string(10 + l);
        one[kFatigue0 + l] = std::to_string(20 + l);
        one[kReqCount0 + l] = std::to_string(30 + l);
        one[kRecommend0 + l] = std::to_string(40 + l);
        one[kBaseExp0 + l] = std::to_string(500 + l);
        one[kMapTplRwdCoinLv0 + l] = std::to_string(60 + l);
        one[kItemDesc0 + l] = "item desc " + std::to_string(l);
        one[kTotalDesc0 + l] = "total desc " + std::to_string(l);
        // The outer two of each level's three times-limit cells hold 900 and 901. A read of a
        // neighbouring column would give one of these instead of 70 + l.
        one[kTimesLimit0 + 3 * l] = "900";
        one[kTimesLimit0 + 3 * l + 1] = std::to_string(70 + l);
        one[kTimesLimit0 + 3 * l + 2] = "901";
    }
    // Eight tab points of three columns each: x is 100 + p, y is 200 + p, then a text. Point 8 is
    // the first index past the end.
    for (int32_t p = 0; p < 8; ++p) {
        one[kMapTplTabPoint0 + 3 * p] = std::to_string(100 + p);
        one[kMapTplTabPoint0 + 3 * p + 1] = std::to_string(200 + p);
        one[kMapTplTabPoint0 + 3 * p + 2] = "point " + std::to_string(p);
    }
    // Level 0's drops: "a", "", "c", "d" (one leading item); level 1: four
    // items, three of them four numbers; level 2: none.
    one[kDropItem0 + 0] = "a";
    // Cell kDropItem0 + 1 is never set, so level 0's second item is empty. The expected count of 1
    // shows that counting stops at the first empty item.
    one[kDropItem0 + 2] = "c";
    one[kDropItem0 + 3] = "d";
    // Level 1's items sit at 138..141 as "i,2,3,40+i". Item 2 therefore parses to {2, 2, 3, 42}.
    for (int32_t i = 0; i < 4; ++i)
        one[kDropItem0 + 4 + i] = std::to_string(i) + ",2,3," + std::to_string(40 + i);
    // This overwrites the loop's fourth item, so level 1 still counts four items but only three of
    // them decode.
    one[kDropItem0 + 7] = "7,8,9";  // level 1's last item: three numbers
    one[kMapTplName] = "Harbour";
    one[kMapTplDesc] = "by the sea";
    one[kMapTplType] = "1";
    // Parent 0: the gift-cost query reads map 1's own coin columns.
    one[kMapTplParentId] = "0";
    one[kMapTplRecLvMin] = "15";
    one[kMapTplRecLvMax] = "25";

    MapTables t;
    // Maps 2 to 5 get only the cells their cases need. Map 4's parent, 40, has no row, and map 5's
    // type and name cells are present but empty.
    t.templates = {MapTpl(1, one),
                   MapTpl(2, {{kMapTplParentId, "0"}, {kMapTplRwdCoinLv0 + 1, "222"}}),
                   MapTpl(3, {{kMapTplParentId, "2"}, {kMapTplRwdCoinLv0 + 1, "333"}}),
                   MapTpl(4, {{kMapTplParentId, "40"}}),
                   MapTpl(5, {{kMapTplType, ""}, {kMapTplName, ""}})};

    // Group 1's row: three group texts, then per-sub-map columns addressed by SubCol(k, column).
    Row sub;
    sub[kInstChoiceGroupName] = "Caves";
    sub[kInstChoiceGroupDesc] = "deep";
    sub[kInstChoiceGroupImage] = "caves.png";
    // Two sub-maps, each with values offset by k, so sub-map 1 reads as 12, 22, 32, 42 and "desc1"
    // and so on.
    for (int32_t k = 0; k < 2; ++k) {
        sub[SubCol(k, kInstChoicePosX)] = std::to_string(11 + k);
        sub[SubCol(k, kInstChoicePosY)] = std::to_string(21 + k);
        sub[SubCol(k, kInstChoiceFlag)] = std::to_string(31 + k);
        sub[SubCol(k, kInstChoiceCondPriority)] = std::to_string(41 + k);
        sub[SubCol(k, kInstChoiceDesc)] = "desc" + std::to_string(k);
        sub[SubCol(k, kInstChoiceBossImage)] = "boss" + std::to_string(k);
        sub[SubCol(k, kInstChoiceBossMiniDisable)] = "off" + std::to_string(k);
        sub[SubCol(k, kInstChoiceBossMiniEnable)] = "on" + std::to_string(k);
        sub[SubCol(k, kInstChoicePage)] = "page" + std::to_string(k);
    }
    // Mask 5 is binary 101, so sub-map 0 is enabled at levels 0 and 2 but not 1.
    sub[SubCol(0, kInstChoiceLvMask)] = "5";
    sub[SubCol(1, kInstChoiceLvMask)] = "";  // every level
    // Group 2's map-count cell is present but empty; the tests expect -1 for its count and for its
    // flag.
    Row second;
    second[kInstChoiceGroupMapCount] = "";
    // Group 1's sub-map 0 is map 1 and sub-map 1 is map 2. Group 2 lists map 511, which has no
    // template row.
    t.groups = {Group(1, {1, 2}, sub), Group(2, {511}, second)};

    // The tests read 9 as this trap's instance group and 1, 2, 3 as its x, y, z.
    Row styled = Trap(0, 9, 1, 2, 3);
    // A style of -1 is expected back as 0.
    styled[kTrapStyle] = "-1";
    Row style2 = Trap(4, 0, 4, 5, 6);
    style2[kTrapStyle] = "2";
    t.traps[1] = {styled, style2};
    // Map 512 carries a trap table, so the tests can check that 512 is accepted and 513 is not.
    t.traps[512] = {Trap(0, 0, 7, 8, 9)};
    Row revive;
    revive[kReviveX] = "101";
    revive[kReviveY] = "102";
    revive[kReviveZ] = "103";
    // Map 1 has one revive row. Trap and revive rows are addressed from 1, so index 0 gives 0.
    t.revives[1] = {revive};
    return t;
}

// The tables member is declared before set, so the tables are installed before the map set is
// built and outlive it on destruction. SetUp stops the test if the tables did not load.
class MapQueriesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tables.Loaded()); }

    ScopedMapTables tables{QueryTables()};
    SMapSet set;
};

// One integer query: its source text for the failure message, a call on the set, and the expected
// value.
struct IntCase {
    const char* what;
    std::function<int32_t(const SMapSet&)> call;
    int32_t want;
};

// EXPECT_EQ does not stop the loop, so every failing case in the list is reported, each tagged
// with its text.
void ExpectInts(const SMapSet& set, std::initializer_list<IntCase> cases)
{
    for (const IntCase& c : cases)
        EXPECT_EQ(c.call(set), c.want) << c.what;
}

// Q fills the first two fields of an IntCase. For example, Q(GetMapType(1)) gives "GetMapType(1)"
// and a lambda returning s.GetMapType(1).
#define Q(expr) #expr, [](const SMapSet& s) { return s.expr; }

// The minimum level clamps upward, so levels 3 and 1000 read level 2. The other per-level columns
// give 0 past level 2, and every column gives 0 for negative levels or a missing row.
TEST_F(MapQueriesTest, TemplateLevelsAndTheirEnds)
{
    ExpectInts(set, {
        {Q(GetInstanceMinLv(1, 0)), 10},
        {Q(GetInstanceMinLv(1, 2)), 12},
        {Q(GetInstanceMinLv(1, 3)), 12},    // 3 and above read level 2
        {Q(GetInstanceMinLv(1, 1000)), 12},
        {Q(GetInstanceMinLv(1, -1)), 0},    // negative: as without a row
        {Q(GetInstanceMinLv(9, 0)), 0},
        {Q(GetFatigueCost(1, 1)), 21},
        {Q(GetFatigueCost(1, 3)), 0},
        {Q(GetFatigueCost(1, -1)), 0},
        {Q(GetFatigueCost(9, 0)), 0},
        {Q(GetReqPlayerCount(1, 2)), 32},
        {Q(GetReqPlayerCount(1, 3)), 0},
        {Q(GetReqPlayerCount(1, -3)), 0},
        {Q(GetRecommendLv(1, 0)), 40},
        {Q(GetRecommendLv(1, 3)), 0},
        {Q(GetRecommendLv(1, -1)), 0},
        {Q(GetMapCondRefreshType(1, 0)), 70},
        {Q(GetMapCondRefreshType(1, 2)), 72},
        {Q(GetMapCondRefreshType(1, 3)), 0},  // not the next level's columns
        {Q(GetMapCondRefreshType(1, -1)), 0},
        {Q(GetMapCondRefreshType(9, 0)), 0},
    });
}

// The cost comes from the parent map's coin column at that level. A missing row or missing parent
// row gives -1. Level 3 gives 0 even for map 4, whose parent has no row, while level -1 on map 1
// gives -1.
TEST_F(MapQueriesTest, ExtraGiftCostReadsTheParent)
{
    ExpectInts(set, {
        {Q(GetInstExtraGiftCost(1, 2)), 62},    // parent 0: the map itself
        {Q(GetInstExtraGiftCost(2, 1)), 222},
        {Q(GetInstExtraGiftCost(3, 1)), 222},   // parent 2's coins, not its own
        {Q(GetInstExtraGiftCost(4, 1)), -1},    // parent without a row
        {Q(GetInstExtraGiftCost(9, 1)), -1},    // no row at all
        {Q(GetInstExtraGiftCost(1, 3)), 0},
        {Q(GetInstExtraGiftCost(4, 3)), 0},
        {Q(GetInstExtraGiftCost(1, -1)), -1},   // as a parent without a row
    });
}

// A missing row gives empty texts and type 0. An empty type cell gives -1. Both recommended levels
// give -1 for an empty cell or a missing row, and tab points run 0..7.
TEST_F(MapQueriesTest, TemplateTextsAndPlainColumns)
{
    EXPECT_EQ(set.GetMapName(1), "Harbour");
    EXPECT_EQ(set.GetMapDesc(1), "by the sea");
    EXPECT_EQ(set.GetMapName(9), "");
    EXPECT_EQ(set.GetMapDesc(-1), "");
    ExpectInts(set, {
        {Q(GetMapType(1)), 1},
        {Q(GetMapType(9)), 0},       // no row
        {Q(GetMapType(5)), -1},      // empty cell
        {Q(GetRecMinLv(1)), 15},
        {Q(GetRecMaxLv(1)), 25},
        {Q(GetRecMinLv(5)), -1},
        {Q(GetRecMaxLv(9)), -1},
        {Q(GetTabPX(1, 0)), 100},
        {Q(GetTabPY(1, 7)), 207},
        {Q(GetTabPX(1, 8)), 0},
        {Q(GetTabPY(1, -1)), 0},
        {Q(GetTabPX(9, 0)), 0},
    });
    EXPECT_EQ(set.GetTabPDesc(1, 3), "point 3");
    EXPECT_EQ(set.GetTabPDesc(1, 8), "");
    EXPECT_EQ(set.GetTabPDesc(1, -1), "");

    // The descriptions come back as C strings. They are null for a missing row or a level outside
    // 0..2, and an empty string for map 5's empty cells.
    ASSERT_NE(set.GetMapItemRwdDesc(1, 1), nullptr);
    EXPECT_STREQ(set.GetMapItemRwdDesc(1, 1), "item desc 1");
    EXPECT_STREQ(set.GetMapRwdDesc(1, 2), "total desc 2");
    EXPECT_STREQ(set.GetMapRwdDesc(5, 0), "");
    EXPECT_EQ(set.GetMapItemRwdDesc(9, 0), nullptr);
    EXPECT_EQ(set.GetMapRwdDesc(9, 0), nullptr);
    // Levels outside 0..2 would read a neighbour's columns: none instead.
    EXPECT_EQ(set.GetMapItemRwdDesc(1, 3), nullptr);
    EXPECT_EQ(set.GetMapRwdDesc(1, -1), nullptr);
}

// Sub-map indexes run 0..14. Index 14 exists but its id cell is empty, giving -1, while 15 is
// outside and gives 0 or "". Integer columns read from an empty cell give -1, and text columns
// give "".
TEST_F(MapQueriesTest, GroupColumnsAndSubMapEnds)
{
    EXPECT_EQ(set.GetInstanceGroupName(1), "Caves");
    EXPECT_EQ(set.GetInstanceGroupDesc(1), "deep");
    EXPECT_EQ(set.GetInstanceGroupImage(1), "caves.png");
    EXPECT_EQ(set.GetInstanceGroupName(3), "");
    EXPECT_EQ(set.GetInstanceGroupMapSubDesc(1, 1), "desc1");
    EXPECT_EQ(set.GetInstanceGroupMapSubBossImage(1, 0), "boss0");
    EXPECT_EQ(set.GetInstanceGroupMapSubBossMiniDisable(1, 1), "off1");
    EXPECT_EQ(set.GetInstanceGroupMapSubBossMiniEnable(1, 0), "on0");
    EXPECT_EQ(set.GetInstanceGroupMapSubPageName(1, 1), "page1");
    EXPECT_EQ(set.GetInstanceGroupMapSubDesc(1, 15), "");
    EXPECT_EQ(set.GetInstanceGroupMapSubDesc(1, -1), "");
    EXPECT_EQ(set.GetInstanceGroupMapSubPageName(0, 0), "");
    // The flag is an integer column: its number as text.
    EXPECT_EQ(set.GetInstanceGroupMapSubFlag(1, 1), "32");
    EXPECT_EQ(set.GetInstanceGroupMapSubFlag(2, 0), "-1");
    EXPECT_EQ(set.GetInstanceGroupMapSubFlag(3, 0), "");
    EXPECT_EQ(set.GetInstanceGroupMapSubFlag(1, 15), "");
    ExpectInts(set, {
        {Q(GetInstacneGroupMapNum(1)), 2},
        {Q(GetInstacneGroupMapNum(2)), -1},   // empty count
        {Q(GetInstacneGroupMapNum(3)), 0},
        {Q(GetInstacneGroupMapNum(-1)), 0},
        {Q(GetInstanceGroupMapSubId(1, 1)), 2},
        {Q(GetInstanceGroupMapSubId(1, 14)), -1},
        {Q(GetInstanceGroupMapSubId(1, 15)), 0},
        {Q(GetInstanceGroupMapSubId(1, -1)), 0},
        {Q(GetInstanceGroupMapSubId(3, 0)), 0},
        {Q(GetInstanceGroupMapSubPosX(1, 0)), 11},
        {Q(GetInstanceGroupMapSubPosY(1, 1)), 22},
        {Q(GetInstanceGroupMapSubPriority(1, 1)), 42},
        {Q(GetInstanceGroupMapSubPosX(1, 15)), 0},
        {Q(GetInstanceGroupMapSubPriority(0, 0)), 0},
    });
}

// Bit l of the mask enables level l. An empty mask cell enables every level tried here, but level
// 32 and negative levels are disabled, as are missing groups and sub-maps outside 0..14.
TEST_F(MapQueriesTest, LevelMaskBits)
{
    struct Case {
        int32_t g, k, level;
        bool want;
    };
    const Case cases[] = {
        {1, 0, 0, true},  {1, 0, 1, false}, {1, 0, 2, true},   // mask 5
        {1, 1, 0, true},  {1, 1, 1, true},  {1, 1, 2, true},   // empty cell: every level
        {1, 0, -1, false}, {1, 1, -1, false}, {1, 1, 32, false},
        {3, 0, 0, false},  {1, 15, 0, false}, {1, -1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(set.IsInstanceGroupMapSubLvEnabled(c.g, c.k, c.level), c.want)
            << c.g << "/" << c.k << "/" << c.level;
}

// Sub-map 0 of group 1 is map 1, so these read map 1's drop columns. The count is the number of
// leading non-empty items, and the experience comes from kBaseExp0 + level, giving 502 for level
// 2.
TEST_F(MapQueriesTest, DropItemsOfTheSubMapsMap)
{
    ExpectInts(set, {
        {Q(GetInstanceGroupMapSubRwdItemCnt(1, 0, 0)), 1},   // "a", "", "c", "d"
        {Q(GetInstanceGroupMapSubRwdItemCnt(1, 0, 1)), 4},
        {Q(GetInstanceGroupMapSubRwdItemCnt(1, 0, 2)), 0},
        {Q(GetInstanceGroupMapSubRwdItemCnt(1, 0, 3)), 0},
        {Q(GetInstanceGroupMapSubRwdItemCnt(1, 0, -1)), 0},
        {Q(GetInstanceGroupMapSubRwdItemCnt(1, 1, 1)), 0},   // map 2: no drops
        {Q(GetInstanceGroupMapSubRwdItemCnt(2, 0, 0)), 0},   // map 511: no row
        {Q(GetInstanceGroupMapSubRwdItemCnt(1, 15, 0)), 0},
        {Q(GetInstanceGroupMapSubRwdExp(1, 0, 2)), 502},
        {Q(GetInstanceGroupMapSubRwdExp(1, 0, 3)), 0},
        {Q(GetInstanceGroupMapSubRwdExp(1, 0, -1)), 0},
        {Q(GetInstanceGroupMapSubRwdExp(2, 0, 0)), 0},
    });

    // code is compared only when found is true; cases that are not found leave it zeroed.
    struct Case {
        int32_t item, level;
        bool found;
        int32_t code[4];
    };
    // Item 4 at level 1 would be column 134 + 4 + 4 = 142, which is level 2's first item, so items
    // run 0..3 only.
    const Case cases[] = {
        {2, 1, true, {2, 2, 3, 42}},
        {0, 1, true, {0, 2, 3, 40}},
        {3, 1, false, {}},   // "7,8,9": three numbers
        {3, 2, false, {}},   // empty text
        {0, 0, false, {}},   // "a": not four numbers
        {4, 1, false, {}},   // would read level 2's first item
        {-1, 1, false, {}},
        {0, 3, false, {}},
        {0, -1, false, {}},
    };
    for (const Case& c : cases) {
        // Prefilling with -9 makes any of the four numbers left unwritten show up in the memcmp.
        int32_t code[4] = {-9, -9, -9, -9};
        EXPECT_EQ(set.GetInstanceGroupMapSubRwdItemCode(1, 0, c.item, c.level, code), c.found)
            << c.item << "/" << c.level;
        if (c.found) {
            EXPECT_EQ(std::memcmp(code, c.code, sizeof code), 0) << c.item << "/" << c.level;
        }
    }
}

// GetInstSelId gives a map's place within its group, so map 2 is at 1, and GetInstanceChoiceGroup
// gives the group id. Map 511 counts although it has no template row. Maps 0, 512 and -1, and map
// 3, which is in no group, all give 0.
TEST_F(MapQueriesTest, InstanceChoiceIndexEnds)
{
    ExpectInts(set, {
        {Q(GetInstSelId(1)), 0},
        {Q(GetInstSelId(2)), 1},
        {Q(GetInstanceChoiceGroup(2)), 1},
        {Q(GetInstSelId(511)), 0},
        {Q(GetInstanceChoiceGroup(511)), 2},
        {Q(GetInstanceChoiceGroup(0)), 0},
        {Q(GetInstSelId(0)), 0},
        {Q(GetInstanceChoiceGroup(512)), 0},
        {Q(GetInstSelId(512)), 0},
        {Q(GetInstanceChoiceGroup(-1)), 0},
        {Q(GetInstSelId(-1)), 0},
        {Q(GetInstanceChoiceGroup(3)), 0},
    });
}

// Row indexes start at 1 and end at the table's last row. Map ids 1..512 are accepted, and every
// out-of-range or missing table gives 0.
TEST_F(MapQueriesTest, PerMapTablesOutOfRange)
{
    ExpectInts(set, {
        {Q(GetTrapPosX(1, 1)), 1},
        {Q(GetTrapPosY(1, 2)), 5},
        {Q(GetTrapPosZ(512, 1)), 9},
        {Q(GetTrapInstanceGroupId(1, 1)), 9},
        {Q(GetTrapStyle(1, 1)), 0},   // -1 is given as 0
        {Q(GetTrapStyle(1, 2)), 2},
        {Q(GetRevPosX(1, 1)), 101},
        {Q(GetRevPosY(1, 1)), 102},
        {Q(GetRevPosZ(1, 1)), 103},
        {Q(GetTrapPosX(1, 0)), 0},
        {Q(GetTrapPosX(1, 3)), 0},
        {Q(GetTrapPosX(1, -1)), 0},
        {Q(GetTrapPosX(0, 1)), 0},
        {Q(GetTrapPosX(513, 1)), 0},
        {Q(GetTrapPosX(-1, 1)), 0},
        {Q(GetTrapPosX(2, 1)), 0},     // a map without a trap table
        {Q(GetTrapStyle(0, 1)), 0},
        {Q(GetRevPosX(1, 2)), 0},
        {Q(GetRevPosZ(1, 0)), 0},
        {Q(GetRevPosY(513, 1)), 0},
        {Q(GetRevPosX(2, 1)), 0},
    });
}

#undef Q

} // namespace
