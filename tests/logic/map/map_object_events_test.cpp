// The map object's events to the scripts, its instance rewards and the
// movie-time showing and hiding of its NPCs.
#include "map/map.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <climits>
#include <string>
#include <vector>

#include "core/client_core.h"
#include "script/script_env.h"
#include "tests/logic/player/avatar_only_world.h"
#include "tests/logic/map/map_object_fixture.h"

namespace {

using mapobj::MapObjectTest;
using mapobj::MapOfSize;
using mapobj::Named;

// A client core with a script environment whose OnMapEvent table logs
// every event raised into the global "events".
class MapEvents : public MapObjectTest {
protected:
    // Each test gets a fresh client core: hooks are cleared, the core is built with no module
    // factories, and the script installs a table whose __index returns, for any missing name, a
    // function that appends "name(argument count);" to the global events. An event raised as
    // OnMapEvent.OnBossDead() is therefore logged as "OnBossDead(0);".
    void SetUp() override
    {
        SSetClientCoreHooks({});
        // Static, so the address handed to SNewClientCore stays valid for the rest of the run,
        // whatever the core keeps of it.
        static SClientModuleFactories none;
        ASSERT_EQ(1, SNewClientCore(&none));
        // select('#', ...) counts the arguments, trailing nils included, so the log shows how many
        // values each event carried but not what they were.
        ASSERT_TRUE(SGetScriptEnv()->DoString(
            "events = ''\n"
            "OnMapEvent = setmetatable({}, { __index = function(_, name)\n"
            "  return function(...) events = events .. name .. '(' .. select('#', ...) .. ');' end\n"
            "end })\n"));
    }
    // Deleting the core drops its script environment, so events left unread in one test cannot
    // reach the next.
    void TearDown() override { SDeleteClientCore(); }

    // Returns the events logged since the previous call and empties the log. The script copies
    // events into probe before clearing it, and that copy is then read from the Lua stack.
    std::string Events()
    {
        SGetScriptEnv()->DoString("probe = events; events = ''");
        lua_State* L = SGetScriptEnv()->GetLuaState();
        lua_getglobal(L, "probe");
        // The text lua_tostring returns belongs to Lua, so it is copied into the std::string
        // before the pop leaves it unreferenced.
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }
};

TEST_F(MapEvents, SpecialFlagsChangeOnlyOnANewValue)
{
    SMap map;
    // Written straight into the field so that the setter's call sees an equal value; the expected
    // empty log shows that an unchanged value raises no event.
    map.SpecialFlags = 5;
    map.SetSpecialFlags(5);
    EXPECT_EQ("", Events());
    // A different value is stored and raises OnSpecialFlagsChg with no arguments.
    map.SetSpecialFlags(0x8000);
    EXPECT_EQ(0x8000u, map.SpecialFlags);
    EXPECT_EQ("OnSpecialFlagsChg(0);", Events());
    // 0x8001 shares bit 0x8000 with the flags and 0x7FFF shares none, so the two expectations fit
    // a test for any common bit rather than for all bits.
    EXPECT_TRUE(map.HaveSpecialFlagBit(0x8001));
    EXPECT_FALSE(map.HaveSpecialFlagBit(0x7FFF));
}

TEST_F(MapEvents, BossDeadIsMarkedAndRaised)
{
    SMap map;
    EXPECT_FALSE(map.IsBossDead());
    // Marking the boss dead both sets what IsBossDead reads back and raises OnBossDead with no
    // arguments.
    map.OnBossDead();
    EXPECT_TRUE(map.IsBossDead());
    EXPECT_EQ("OnBossDead(0);", Events());
}

// ---------------------------------------------------------------- instance rewards

// Map 1: a gaming instance whose own row names reward tables 6, 7, 8 for
// levels 0..2; map 2: a child of map 1; map 3: an instance of another type;
// map 4: reward ids out of range.
class MapRewards : public MapObjectTest {
protected:
    // Template rows take their ids from their place, so m1..m4 become maps 1..4 and map 5 has no
    // row. Reward tables 6, 7 and 8 are installed under those numbers, while 65, 0 and -3 name no
    // table.
    void SetUp() override
    {
        const Named gaming{{"map_isinstance", "1"}, {"map_type", "1"}, {"map_parent_id", "0"}};
        Named m1 = MapOfSize(4096, 4096, gaming);
        m1["map_instance_rwd_lv_0"] = "6";
        m1["map_instance_rwd_lv_1"] = "7";
        m1["map_instance_rwd_lv_2"] = "8";
        // Map 2 has its own level-0 entry 9 and none for level 1; the cases read it at level 1 and
        // expect its parent's table 7.
        Named m2 = MapOfSize(4096, 4096, gaming);
        m2["map_parent_id"] = "1";
        m2["map_instance_rwd_lv_0"] = "9";
        // m3 copies every column of m1, rewards included, so only its map type keeps it from being
        // a gaming instance.
        Named m3 = m1;
        m3["map_type"] = "2";
        Named m4 = m1;
        m4["map_instance_rwd_lv_0"] = "65";
        m4["map_instance_rwd_lv_1"] = "0";
        m4["map_instance_rwd_lv_2"] = "-3";
        ASSERT_TRUE(tables.Template({m1, m2, m3, m4}));
        // Table 6: three rows of items (1, 2, 3, row) weighing 10 + row.
        std::vector<Named> six;
        // Rows 0..2 hold item codes 1,2,3,0 .. 1,2,3,2 with weights 10..12, so a picked row r
        // shows up as item r with UI param 10 + r.
        for (int32_t r = 0; r < 3; ++r)
            six.push_back(Reward("1,2,3," + std::to_string(r), 10 + r));
        ASSERT_TRUE(tables.InstRwd(6, six));
        // Table 7: money, then all three (experience wins), bound IB, a
        // broken code, an item that cannot be made, nothing.
        ASSERT_TRUE(tables.InstRwd(7, {Reward("", 1, 1), Reward("", 2, 1, 1, 1), Reward("", 3, 0, 1),
                                      Reward("1,2", 4), Reward("1,2,3,20", 5), Reward("", 6)}));
        // Thirteen identical rows, one more than the count the cases expect for map 1 at level 2.
        ASSERT_TRUE(tables.InstRwd(8, std::vector<Named>(13, Reward("1,2,3,0", 1))));
    }
    // All five reward columns are always written; money, IB and experience default to 0, so a row
    // with an empty item and zeros carries nothing.
    static Named Reward(const std::string& item, int32_t weight, int32_t money = 0, int32_t ib = 0,
                        int32_t exp = 0)
    {
        return {{"inst_rwd_attr_item", item},           {"inst_rwd_attr_item_weight", std::to_string(weight)},
                {"inst_rwd_attr_bind_money", std::to_string(money)}, {"inst_rwd_attr_bind_ib", std::to_string(ib)},
                {"inst_rwd_attr_exp", std::to_string(exp)}};
    }
    // A plain SMap outside the map pool; the reward lookups tested here need only MapId and
    // InstanceLv set on it.
    SMap map;
};

TEST_F(MapRewards, RewardTableOfTheParentAndLevel)
{
    struct Case {
        int32_t mapId, level, id, count;
    };
    const Case cases[] = {
        {1, 0, 6, 3}, {1, 1, 7, 6}, {1, 2, 8, 12},  // 13 rows: at most 12
        {1, 3, 0, 0}, {1, -1, 0, 0},
        {2, 1, 7, 6},                               // read from the parent's row
        {3, 0, 0, 0},                               // not a gaming instance
        {4, 0, 65, 0}, {4, 1, 0, 0}, {4, 2, -3, 0},
        {5, 0, 0, 0},                               // no row
    };
    for (const Case& c : cases) {
        map.MapId = c.mapId;
        map.InstanceLv = c.level;
        EXPECT_EQ(c.id, map.GetInstRwdId()) << c.mapId << "/" << c.level;
        EXPECT_EQ(c.count, map.GetInstRwdCnt()) << c.mapId << "/" << c.level;
    }
}

// The picked row is (seed + index) mod the row count: seed 5 with index 0 gives 5 mod 3 = 2, so
// item 2 with UI param 12. Each pick looks the item up by its four numbers, sets colour 0 and
// passes the row's weight as the UI param.
TEST_F(MapRewards, RewardRowFromTheSeedAndIndex)
{
    SPlayer* me = MakeMe();
    map.MapId = 1;
    map.InstanceLv = 0;
    SPlayerInstResults& gifts = me->GetInstResults();
    struct Case {
        int32_t kind, index, seed, item;
    };
    // INT32_MAX + 11 = 2147483658 does not fit in 32 bits; taken in 64 bits it leaves remainder 0
    // by 3, so this case expects item 0.
    const int32_t far = static_cast<int32_t>((int64_t{INT32_MAX} + 11) % 3);
    const Case cases[] = {
        {0, 2, 2, 1},  // (2 + 2) mod 3
        {1, 0, 5, 2},
        {0, 0, 0, 0},
        {1, 11, INT32_MAX, far},  // the sum needs 64 bits
    };
    for (const Case& c : cases) {
        // Kinds 0 and 1 each keep their own seed; both read table 6 here because the level is 0.
        gifts.SetInstGiftSeed(c.kind, c.seed);
        world.log.Clear();
        EXPECT_EQ(world.Item(c.item), map.GetInstRwd(c.kind, c.index)) << c.kind << "/" << c.index;
        EXPECT_EQ((std::vector<std::string>{"GetDisplyItem(1,2,3," + std::to_string(c.item) + ")",
                                            "SetColor(" + std::to_string(c.item) + ",0)",
                                            "SetUIParam(" + std::to_string(c.item) + "," +
                                                std::to_string(10 + c.item) + ")"}),
                  world.log.Calls());
    }
}

// Seed 0 and index 4 pick row (0 + 4) mod 3 = 1, so the item is 1. A stored colour is applied only
// when it lies in 0..5; 6 and -1 leave SetColor uncalled.
TEST_F(MapRewards, ColourOnlyWhenItIsAColour)
{
    SPlayer* me = MakeMe();
    map.MapId = 1;
    SPlayerInstResults& gifts = me->GetInstResults();
    gifts.SetInstGiftSeed(0, 0);
    for (int32_t colour : {0, 5, 6, -1, 3}) {
        gifts.SetInstGiftColor(0, 4, colour);
        world.log.Clear();
        ASSERT_NE(nullptr, map.GetInstRwd(0, 4));
        EXPECT_EQ(colour >= 0 && colour <= 5 ? 1u : 0u, world.log.Count("SetColor")) << colour;
        if (colour >= 0 && colour <= 5) {
            EXPECT_EQ("SetColor(1," + std::to_string(colour) + ")", world.log.Named("SetColor")[0]);
        }
    }
}

// Level 1 reads table 7, and with index 0 the seed alone picks the row. The expected calls show
// money looked up as item 235, bound IB as 237 and experience as 236. When all three are present,
// all are looked up and the experience item, 21, is returned.
TEST_F(MapRewards, MoneyExperienceAndItemsThatCannotBeMade)
{
    SPlayer* me = MakeMe();
    map.MapId = 1;
    map.InstanceLv = 1;  // table 7
    struct Case {
        int32_t seed;
        int32_t item;  // -1: nothing
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {0, 20, {"GetDisplyItem(1,235,0,0)", "SetUIParam(20,1)"}},
        {1, 21,
         {"GetDisplyItem(1,235,0,0)", "GetDisplyItem(1,237,0,0)", "GetDisplyItem(1,236,0,0)", "SetUIParam(21,2)"}},
        {2, 22, {"GetDisplyItem(1,237,0,0)", "SetUIParam(22,3)"}},
        {3, -1, {}},                               // "1,2": not four numbers
        {4, -1, {"GetDisplyItem(1,2,3,20)"}},       // the item module makes none
        {5, -1, {}},                               // nothing in the row
    };
    for (const Case& c : cases) {
        me->GetInstResults().SetInstGiftSeed(1, c.seed);
        world.log.Clear();
        SItem* item = map.GetInstRwd(1, 0);
        EXPECT_EQ(c.item < 0 ? nullptr : world.Item(c.item), item) << c.seed;
        EXPECT_EQ(c.calls, world.log.Calls()) << c.seed;
    }
}

// With no player in the pool there is no local player, so nothing comes back. After that, kinds
// outside 0..1, the indices 12, -1 and INT32_MIN, and a negative seed all give null without any
// module call.
TEST_F(MapRewards, NothingOutsideTheGiftLists)
{
    map.MapId = 1;
    EXPECT_EQ(nullptr, map.GetInstRwd(0, 0));  // no local player
    SPlayer* me = MakeMe();
    me->GetInstResults().SetInstGiftSeed(0, 1);
    me->GetInstResults().SetInstGiftSeed(1, -1);
    ASSERT_NE(nullptr, map.GetInstRwd(0, 0));
    struct Case {
        int32_t kind, index;
    };
    for (const Case& c : {Case{2, 0}, Case{-1, 0}, Case{0, 12}, Case{0, -1}, Case{INT32_MIN, INT32_MIN},
                          Case{1, 0} /* negative seed */}) {
        world.log.Clear();
        EXPECT_EQ(nullptr, map.GetInstRwd(c.kind, c.index)) << c.kind << "/" << c.index;
        EXPECT_TRUE(world.log.Calls().empty()) << c.kind << "/" << c.index;
    }
    // Map 3 is not a gaming instance, map 4's ids name no installed table and map 5 has no
    // template row, so none of them yields an item.
    for (int32_t id : {3, 4, 5}) {
        map.MapId = id;
        EXPECT_EQ(nullptr, map.GetInstRwd(0, 0)) << id;
    }
    map.MapId = 1;
    // Level 3 has no reward column, so even map 1 gives nothing.
    map.InstanceLv = 3;
    EXPECT_EQ(nullptr, map.GetInstRwd(0, 0));
}

// ---------------------------------------------------------------- showing and hiding for movies

// The player's world as far as the last dialogue NPC needs it: every
// handle is in the avatar's map.
struct DialogueWorld final : AvatarOnlyWorld {
    // IsNpcHandleInAvatarMap answers true for any handle, so the last dialogue partner counts as
    // being in the avatar's map.
    int32_t BagFullState() override { return -1; }
    int32_t CountItemsInBag(int32_t, int32_t, int32_t) override { return -1; }
    bool IsNpcHandleInAvatarMap(uint32_t, int32_t) override { return true; }
};

// The expectations show that showing touches only the hidden NPC 11 and hiding touches only the
// shown NPC 10. The excluded kind 12, the avatar 13 and the dialogue partner 14 get no call either
// way.
TEST_F(MapObjectTest, ShowHideNpcsForAMovie)
{
    ASSERT_TRUE(tables.Template({MapOfSize(8192, 8192)}));
    SMap* map = NewMap();
    ASSERT_TRUE(Init(map, 1));
    // 10 shown, 11 not shown, 12 a kind movies leave alone, 13 the avatar,
    // 14 the last dialogue partner.
    for (int32_t npc = 10; npc <= 14; ++npc)
        world.Npc(npc);
    world.Npc(11).visible = false;
    world.Npc(12).kind = kNpcKindHiddenFromMovies;
    world.avatar = 13;
    ASSERT_TRUE(map->AddNpc(SPoint3{10, 10, 0}, 10));
    ASSERT_TRUE(map->AddNpc(SPoint3{5000, 10, 0}, 11));
    ASSERT_TRUE(map->AddNpc(SPoint3{10, 5000, 0}, 12));
    ASSERT_TRUE(map->AddNpc(SPoint3{20, 10, 0}, 13));
    ASSERT_TRUE(map->AddNpc(SPoint3{5000, 5000, 0}, 14));

    world.log.Clear();
    map->ShowHideNpcs(true);
    EXPECT_TRUE(world.log.Calls().empty());  // no local player

    SPlayer* me = MakeMe();
    DialogueWorld dialogue;
    // The dialogue world is installed only once the player exists; it answers the avatar-map check
    // for the last dialogue NPC.
    SSetPlayerWorld(&dialogue);
    // The second member names NPC 14 as the last dialogue partner.
    me->LastDialogNpc = SPlayerDialogNpc{5, 14};
    map->ShowHideNpcs(true);
    EXPECT_EQ(std::vector<std::string>{"SetHideReason(11,3,false,1)"}, world.log.Calls());
    world.log.Clear();
    map->ShowHideNpcs(false);
    EXPECT_EQ(std::vector<std::string>{"SetHideReason(10,3,true,1)"}, world.log.Calls());
    // The player world points at a local, so it is cleared before that local goes out of scope.
    SSetPlayerWorld(nullptr);
}

} // namespace
