// Maps as the scripts see them through client_all: the map set (MapSet) and
// a map object (CurMap). Conversions through the bindings are compared with
// the independent model in tools/map_coord_reference.py; the defaults of
// missing rows, cells and out-of-range script numbers; the reward positions
// of an instance checked by the object the binding hands back.
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "map/map.h"
#include "map/map_set.h"
#include "player/player.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/map/map_links_fixture.h"
#include "tests/logic/map/map_object_fixture.h"
#include "tests/support/test_support.h"
#include "tolua++.h"

namespace {

using maplinks::Cell;
using maplinks::CoordMap;
using maplinks::Group;
using maplinks::kCoordMaps;
using maplinks::MapTables;
using maplinks::MapTpl;
using maplinks::Row;
using maplinks::ScopedMapTables;
using maplinks::SubCol;
using maplinks::Trap;
using zkluaapi_test::ApiFixture;

constexpr int32_t kTabPicWidth = 60;
constexpr int32_t kMiniXNum = 65;
constexpr int32_t kLvMin0 = 13;
constexpr int32_t kMissingRow = 9;

// The map set and two map objects published as the scripts find them.
struct Published {
    explicit Published(ApiFixture& api, SMapSet* set) : api(api)
    {
        tolua_pushusertype(api.L(), set, "SMapSet");
        lua_setglobal(api.L(), "MapSet");
    }
    void Map(SMap* map, const char* name)
    {
        tolua_pushusertype(api.L(), map, "SMap");
        lua_setglobal(api.L(), name);
    }
    ApiFixture& api;
};

// ------------------------------------------------------------ conversions

TEST(MapBind, ConversionsThroughTheScriptsMatchTheModel)
{
    ScopedMapTables tables(maplinks::CoordTables());
    ASSERT_TRUE(tables.Loaded());
    SMapSet set;
    ApiFixture api;
    Published pub(api, &set);

    const char* coords[] = {"0", "-1", "1023", "-1025", "123457", "-987653", "2^30", "-2^31", "2^31 - 1"};
    const int64_t values[] = {0, -1, 1023, -1025, 123457, -987653, 1 << 30, INT32_MIN, INT32_MAX};
    struct Op {
        const char* name;
        bool toWorld;
        bool tab;
        bool x;
    };
    const Op ops[] = {
        {"TabCoord2MapCoordX", true, true, true},    {"TabCoord2MapCoordY", true, true, false},
        {"MapCoordX2TabCoord", false, true, true},   {"MapCoordY2TabCoord", false, true, false},
        {"MiniCoord2MapCoordX", true, false, true},  {"MiniCoord2MapCoordY", true, false, false},
        {"MapCoordX2MiniCoord", false, false, true}, {"MapCoordY2MiniCoord", false, false, false},
    };
    std::ostringstream input;
    std::vector<std::string> ours, what;
    for (size_t i = 0; i < std::size(kCoordMaps); ++i) {
        const CoordMap& m = kCoordMaps[i];
        for (size_t c = 0; c < std::size(coords); ++c) {
            for (const Op& op : ops) {
                const std::string scale = Cell(op.tab ? m.tabScale : m.miniScale);
                const std::string picture = op.tab ? Cell(op.x ? m.tabOffX : m.tabOffY) : "0";
                input << (op.toWorld ? "to_world " : "to_picture ") << scale << " " << picture << " "
                      << Cell(op.x ? m.offX : m.offY) << " " << values[c] << "\n";
                const std::string call =
                    std::string("return MapSet:") + op.name + "(" + std::to_string(i + 1) + ", " + coords[c] + ")";
                ours.push_back(api.Eval(call));
                what.push_back(call);
            }
        }
    }
    const zktest::CommandResult ref = zktest::RunTool("map_coord_reference.py", {}, input.str());
    ASSERT_EQ(ref.exitCode, 0);
    const std::vector<std::string> want = zktest::Lines(ref.out);
    ASSERT_EQ(want.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], want[i]) << what[i];

    // A map without a row converts everything to 0.
    for (const Op& op : ops)
        EXPECT_EQ(api.Eval(std::string("return MapSet:") + op.name + "(9, -5000)"), "0") << op.name;
}

// ------------------------------------------------------------ defaults

// Map 1 has its scale cells empty and the rest filled; group 1 lists maps 1
// and 2; map 1's traps have styles -3 and 2.
MapTables DefaultTables()
{
    Row one{{kMapTplTabmapScale, ""}, {kMapTplMinimapScale, ""}, {kTabPicWidth, "640"}, {kMiniXNum, "4"}};
    for (int32_t l = 0; l < 3; ++l)
        one[kLvMin0 + l] = std::to_string(10 + l);
    for (int32_t p = 0; p < 8; ++p) {
        one[kMapTplTabPoint0 + 3 * p] = std::to_string(100 + p);
        one[kMapTplTabPoint0 + 3 * p + 2] = "point " + std::to_string(p);
    }
    MapTables t;
    t.templates = {MapTpl(1, one), MapTpl(2)};
    t.groups = {Group(1, {1, 2}, {{SubCol(1, kInstChoicePosX), "77"}})};
    Row negative = Trap(0, 0, 1, 2, 3);
    negative[kTrapStyle] = "-3";
    Row styled = Trap(0, 0, 4, 5, 6);
    styled[kTrapStyle] = "2";
    t.traps[1] = {negative, styled};
    return t;
}

TEST(MapBind, DefaultsOfMissingRowsCellsAndIndices)
{
    ScopedMapTables tables(DefaultTables());
    ASSERT_TRUE(tables.Loaded());
    SMapSet set;
    ApiFixture api;
    Published pub(api, &set);
    SMap one, none;
    one.MapId = 1;
    none.MapId = kMissingRow;
    pub.Map(&one, "one");
    pub.Map(&none, "none");

    struct Case {
        const char* code;
        const char* want;
    } cases[] = {
        // A missing row reads 1, an empty cell -1.
        {"return none:GetTabMapScale(), one:GetTabMapScale()", "1|-1"},
        {"return none:GetMiniMapScale(), one:GetMiniMapScale()", "1|-1"},
        {"return one:GetTabPicWidth(), one:GetMiniMapXNum(), none:GetMiniMapXNum()", "640|4|1"},
        {"return none:GetName(), none:GetType(), one:GetName()", "|-1|map1"},
        // A level of 3 or more reads level 2; below 0, nothing.
        {"return MapSet:GetInstanceMinLv(1, 7), MapSet:GetInstanceMinLv(1, 2), MapSet:GetInstanceMinLv(1, -1)",
         "12|12|0"},
        {"return MapSet:GetInstanceMinLv(9, 0), MapSet:GetMapType(9)", "0|0"},
        // Points 0 to 7.
        {"return MapSet:GetTabPX(1, 7), MapSet:GetTabPX(1, 8), MapSet:GetTabPX(1, -1)", "107|0|0"},
        {"return MapSet:GetTabPDesc(1, 0), MapSet:GetTabPDesc(1, 8), MapSet:GetTabPDesc(1, -1)", "point 0||"},
        // A negative style reads 0.
        {"return MapSet:GetTrapStyle(1, 1), MapSet:GetTrapStyle(1, 2), MapSet:GetTrapStyle(1, 3)", "0|2|0"},
        {"return MapSet:GetTrapPosX(1, 2), MapSet:GetTrapPosX(1, 0)", "4|0"},
        // The 512-entry index by map id.
        {"return MapSet:GetInstGroupId(2), MapSet:GetInstSelId(2)", "1|1"},
        {"return MapSet:GetInstGroupId(512), MapSet:GetInstGroupId(-1), MapSet:GetInstGroupId(2^32 + 2)", "0|0|1"},
        {"return MapSet:GetInstSelId(512), MapSet:GetInstSelId(-1), MapSet:GetInstSelId(3)", "0|0|0"},
        // The third argument is read and ignored.
        {"return MapSet:GetInstanceGroupMapSubId(1, 1), MapSet:GetInstanceGroupMapSubId(1, 1, 99)", "2|2"},
        {"return MapSet:GetInstanceGroupMapSubId(1, 15), MapSet:GetInstanceGroupMapSubPosX(1, 1)", "0|77"},
        {"return MapSet:GetMapRwdDesc(9, 0), MapSet:GetMapItemRwdDesc(9, 0)", "nil|nil"},
        {"return MapSet:GetMapEnterMapId(1, 0), MapSet:GetMapEnterDesc(1, 0)", "0|"},
        // No current map: no height.
        {"return MapSet:TabCoord2MapCoordZ(1, 0, 0)", "-1"},
        // Without the item module no description item.
        {"return MapSet:GetInstanceGroupMapSubRwdItem(1, 0, 0)", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(api.Eval(c.code), c.want) << c.code;
}

// ------------------------------------------------------------ instance rewards

// Map 1: a gaming instance whose level-0 reward table 6 has three rows of
// items; the local player's offsets pick the row.
class MapRewardBind : public mapobj::MapObjectTest {
protected:
    void SetUp() override
    {
        mapobj::Named m1 = mapobj::MapOfSize(
            4096, 4096, {{"map_isinstance", "1"}, {"map_type", "1"}, {"map_parent_id", "0"}});
        m1["map_instance_rwd_lv_0"] = "6";
        ASSERT_TRUE(tables.Template({m1}));
        std::vector<mapobj::Named> six;
        for (int32_t r = 0; r < 3; ++r)
            six.push_back({{"inst_rwd_attr_item", "1,2,3," + std::to_string(r)}});
        ASSERT_TRUE(tables.InstRwd(6, six));
        map.MapId = 1;
        tolua_pushusertype(api.L(), &map, "SMap");
        lua_setglobal(api.L(), "CurMap");
    }
    // `name` is the item the world double makes for row r.
    void Want(const char* name, int32_t r)
    {
        tolua_pushusertype(api.L(), world.Item(r), "SItem");
        lua_setglobal(api.L(), name);
    }

    SMap map;
    ApiFixture api;
};

TEST_F(MapRewardBind, SlotsOutsideTheGiftListsGiveNil)
{
    EXPECT_EQ(api.Eval("return CurMap:GetInstRwd(0, 0)"), "nil");  // no local player
    SPlayer* me = MakeMe();
    me->GetInstResults().SetInstGiftSeed(0, 1);
    me->GetInstResults().SetInstGiftSeed(1, 2);
    Want("row1", 1);
    Want("row2", 2);
    Want("row0", 0);
    struct Case {
        const char* code;
        const char* want;
    } cases[] = {
        {"return tostring(CurMap:GetInstRwd(0, 0) == row1)", "true"},
        {"return tostring(CurMap:GetInstRwd(0, 1) == row2)", "true"},
        {"return tostring(CurMap:GetInstRwd(1, 1) == row0)", "true"},
        {"return CurMap:GetInstRwd(2, 0)", "nil"},
        {"return CurMap:GetInstRwd(-1, 0)", "nil"},
        {"return CurMap:GetInstRwd(0, 12)", "nil"},
        {"return CurMap:GetInstRwd(0, -1)", "nil"},
        {"return CurMap:GetInstRwdCnt(0), CurMap:GetInstRwdCnt(123.5)", "3|3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(api.Eval(c.code), c.want) << c.code;
}

} // namespace
