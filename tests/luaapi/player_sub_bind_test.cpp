// The small members of the local player as the scripts reach them through
// client_all: the action bar's slot edges (clean under the sanitizers) and
// its requests as the game-protocol peer reads them, the battle score that
// only index 0 changes, the spectator view, the league house without and
// with its house character, and the answer to an invitation.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "config/cfg_list.h"
#include "config/player_feature_tables.h"
#include "luaapi/client_all.h"
#include "player/house.h"
#include "player/player.h"
#include "player/player_set.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/luaapi/peer_requests.h"
#include "tests/logic/player/avatar_only_world.h"
#include "tests/logic/player/player_feature_util.h"
#include "tests/logic/player/player_test_util.h"
#include "tests/support/test_support.h"
#include "tolua++.h"

namespace {

using Events = std::vector<std::string>;

// One house character at pool index 5; nothing else in the world.
class OneHouseWorld final : public IHouseWorld {
public:
    // NpcId and FindNpcIndex answer only while this is true, so the house character exists just
    // after HouseArrives sets it.
    bool present = false;
    // NpcName and NpcDesc read these and the setters overwrite them, so the tests check here what
    // the house code wrote into the world.
    std::string name = "Home", desc = "old words";
    // Read by part index through NpcPartLevel; part 0 gives the house level 2 seen in the tests
    // and part 1 gives 3.
    int32_t levels[4] = {2, 3, 0, 0};
    // Each code passed to ShowResultMsg is kept in call order, e.g. the 134 the cool-down request
    // shows.
    std::vector<int32_t> results;
    // Returned by Contribution(); the level-up test sets 99, then 100, against a cost of 100.
    int32_t contribution = 0;

    // Only index 5 maps to id 900, and only while present; every other case reads 0.
    uint32_t NpcId(int32_t i) override { return present && i == 5 ? 900 : 0; }
    // The inverse of NpcId: id 900 finds index 5 while present, anything else finds -1.
    int32_t FindNpcIndex(uint32_t id) override { return present && id == 900 ? 5 : -1; }
    std::string NpcName(int32_t) override { return name; }
    void SetNpcName(int32_t, const char* n) override { name = n; }
    std::string NpcDesc(int32_t) override { return desc; }
    void SetNpcDesc(int32_t, const char* text) override { desc = text; }
    int32_t NpcPartLevel(int32_t, int32_t part) override { return levels[part]; }
    // Fixed values, seen as the 4 and 9 of "Home|old words|2|4|9".
    int32_t NpcPlantLandNum(int32_t) override { return 4; }
    int32_t NpcOutputAddition(int32_t) override { return 9; }
    bool NpcHasStatus(int32_t, int32_t) override { return false; }
    int32_t NpcTemplateId(int32_t) override { return 0; }
    int32_t FindNearbyNpcByName(int32_t, const char*) override { return -1; }
    void AddBodyEffect(int32_t, int32_t) override {}
    void RemoveBodyEffect(int32_t, int32_t) override {}
    int32_t LeagueId() override { return 0; }
    int32_t LeagueLandId() override { return 0; }
    int32_t LeagueRegion() override { return 0; }
    int32_t Contribution() override { return contribution; }
    int32_t AvatarMapId() override { return -1; }
    // Hands the coordinate back unchanged.
    int32_t MapCoordToTab(int32_t, int32_t c, bool) override { return c; }
    void ShowResultMsg(int32_t code) override { results.push_back(code); }
};

// The spectator view's calls into the world.
struct ViewWorld final : AvatarOnlyWorld {
    // Records each world call in order, so a test can check that hide, effect off and show come in
    // the right sequence.
    std::vector<std::string> calls;
    void SetAvatarHiddenForView(bool hidden) override { calls.push_back(hidden ? "hide" : "show"); }
    void ClearAvatarEffectFlag() override { calls.push_back("effect off"); }
};

class PlayerSubBind : public playertest::PlayerCore {
protected:
    // The fixture opens client_all_open as its Lua API, so the bindings under test are the ones it
    // registers.
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    // The members are published only after Enter and SGetMe, so the scripts reach the live player;
    // the raised events are cleared last so setup leaves none behind.
    void SetUp() override
    {
        PlayerCore::SetUp();
        ASSERT_EQ(initOk, 1);
        Enter();
        me = SGetMe();
        Publish(&me->m_ShortCut, "SPlayerShortCut", "bar");
        Publish(&me->m_BattleMan, "SPlayerBattleMan", "battle");
        Publish(&me->m_GodViewer, "SPlayerGodViewer", "viewer");
        Publish(&me->m_House, "SPlayerHouse", "house");
        Publish(&me->m_ComInvite, "SPlayerComInvite", "invite");
        // Any name looked up on OnLeagueEnv yields a function that appends its name and each
        // argument's tostring to events, e.g. OnRefHouseDesc("old words") gives
        // "OnLeagueEnv.OnRefHouseDesc old words"; rawset stores the table directly on _G.
        ASSERT_TRUE(Lua(R"(rawset(_G, "OnLeagueEnv", setmetatable({}, { __index = function(_, name)
                 return function(...)
                   local parts = { "OnLeagueEnv." .. name }
                   for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
                   events[#events + 1] = table.concat(parts, " ")
                 end end })))"));
        // The house code reads the character through this world, so it must be set before any
        // house call.
        SSetHouseWorld(&houseWorld);
        requests.Install();
        ClearRaised();
    }
    // Both world pointers are cleared before the base teardown, because they point to objects that
    // end with the test.
    void TearDown() override
    {
        SSetHouseWorld(nullptr);
        SSetPlayerWorld(nullptr);
        PlayerCore::TearDown();
    }
    // Pushes the member as a tolua usertype of the given type and binds it to a global, so a
    // script call changes the same object the test reads through me.
    void Publish(void* object, const char* type, const char* name)
    {
        tolua_pushusertype(L(), object, type);
        lua_setglobal(L(), name);
    }
    // Results come back joined by "|", and a failed call comes back as text that starts with
    // "ERROR:".
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
    // Turns the captured frames into the text the peer reads, e.g. "ok ClrShtct i55".
    std::vector<std::string> Peer() { return zkluaapi_test::PeerReads(requests.frames); }
    // present is set before the attribute arrives, so that FindNpcIndex can resolve 900 to index
    // 5.
    void HouseArrives()
    {
        houseWorld.present = true;
        Send(Attr(kAttrHouseNpc, 900));
        ASSERT_EQ(me->m_House.HouseNpcIndex, 5);
        ClearRaised();
    }

    SPlayer* me = nullptr;
    OneHouseWorld houseWorld;
    playertest::RequestLog requests;
};

// Slots and value indices outside the bar change nothing, send nothing and
// read 0; a slot index past 32 bits keeps its low bits.
TEST_F(PlayerSubBind, ShortcutSlotEdges)
{
    // Slot 3 holds type 9 and ids 1 to 4 as a known slot the edge calls must leave alone; the
    // frames are cleared so that only the edge calls count.
    ASSERT_TRUE(Lua("bar:SetShortCut(3, 9, 1, 2, 3, 4)"));
    requests.frames.clear();
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"bar:SetShortCut(56, 1) return bar:GetShortcutType(56), bar:GetShortcutId(56, 0)", "0|0"},
        {"bar:SetShortCut(-1, 1, 5) return bar:GetShortcutType(-1), bar:GetShortcutId(-1, 0)", "0|0"},
        {"bar:ClearShortcut(-1) bar:ClearShortcut(56) return bar:GetShortcutType(3)", "9"},
        {"return bar:GetShortcutId(3, 4), bar:GetShortcutId(3, -1), bar:GetShortcutId(3, 3)", "0|0|4"},
        {"return bar:GetShortcutType(2^31), bar:GetShortcutType(-2^31), bar:GetShortcutId(0/0, 0)", "0|0|0"},
        {"return bar:GetShortcutType(2^32 + 3), bar:GetShortcutCnt()", "9|56"},
    };
    // GetShortcutCnt reads 56, so slots run from 0 to 55 and value indices from 0 to 3; 2^32 + 3
    // keeps its low bits and reads slot 3, while 2^31, -2^31 and NaN read 0.
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    EXPECT_TRUE(requests.frames.empty());
    // Only slot 3 holds a type, so no edge call wrote into a neighbouring slot.
    for (int32_t slot = 0; slot < kShortcutSlots; ++slot)
        ASSERT_EQ(me->m_ShortCut.Slots[slot].type, slot == 3 ? 9 : 0) << slot;
}

TEST_F(PlayerSubBind, ShortcutRequestsAsThePeerReadsThem)
{
    // The -1 id reads back as 4294967295, and a value left out reads 0.
    EXPECT_EQ(Eval("bar:SetShortCut(55, 3, 7, -1) return bar:GetShortcutType(55), bar:GetShortcutId(55, 0), "
                   "bar:GetShortcutId(55, 1), bar:GetShortcutId(55, 2)"),
              "3|7|4294967295|0");
    // 2.9 truncates to type 2, and the clear empties slot 55.
    EXPECT_EQ(Eval("bar:SetShortCut(0, 2.9) bar:ClearShortcut(55) return bar:GetShortcutType(55), "
                   "bar:GetShortcutType(0)"),
              "0|2");
    // The peer sees the three requests in call order, each set carrying a type and four values.
    EXPECT_EQ(Peer(), (std::vector<std::string>{"ok SetShtct i55 u3 u7 u4294967295 u0 u0",
                                                "ok SetShtct i0 u2 u0 u0 u0 u0", "ok ClrShtct i55"}));
    // An explicit nil for a value that may be left out is refused.
    const std::string error = Eval("bar:SetShortCut(1, 2, nil)");
    // The refused call reports its error and leaves requests.frames empty.
    EXPECT_EQ(error.find("ERROR: error in function 'SetShortCut'."), 0u) << error;
    EXPECT_TRUE(requests.frames.empty());
}

TEST_F(PlayerSubBind, OnlyIndexZeroChangesTheBattleScore)
{
    // An index of 1 or -1 leaves the score alone and raises nothing; a missing index acts as 0.
    const struct {
        const char* call;
        int32_t score;
        Events raised;
    } cases[] = {
        {"battle:ChgGiftScore(100, 1)", 0, {}},
        {"battle:ChgGiftScore(100, -1)", 0, {}},
        {"battle:ChgGiftScore(100)", 100, {"OnPlayerEvent.BattleScoreChged 0 100"}},
        // 0.5 truncates to index 0.
        {"battle:ChgGiftScore(-7.9, 0.5)", -7, {"OnPlayerEvent.BattleScoreChged 0 -7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Cleared for each case so that every case compares only its own events. The score is not
        // reset, so -7.9 after 100 gives -7, not 93: the score is replaced, not added to.
        ClearRaised();
        ASSERT_TRUE(Lua(c.call));
        EXPECT_EQ(me->GetBattleGiftScore(), c.score);
        EXPECT_EQ(Raised(), c.raised);
    }
}

TEST_F(PlayerSubBind, SpectatorViewNeedsTheAvatar)
{
    // Without a player world, Focus leaves the view inactive.
    ASSERT_TRUE(Lua("viewer:Focus(900)"));
    EXPECT_EQ(me->m_GodViewer.Active, 0);
    ViewWorld world;
    SSetPlayerWorld(&world);
    // -1 is stored as the unsigned target 4294967295, and no NPC index is found for it, so the
    // index reads -1.
    ASSERT_TRUE(Lua("viewer:Focus(-1)"));
    EXPECT_EQ(me->m_GodViewer.Active, 1);
    EXPECT_EQ(me->m_GodViewer.TargetId, 4294967295u);
    EXPECT_EQ(me->m_GodViewer.TargetNpcIndex, -1);
    // A second focus ends the first view before it starts.
    ASSERT_TRUE(Lua("viewer:Focus(900) viewer:StopView() viewer:StopView()"));
    // Focus(-1) gives hide and effect off; Focus(900) first shows, then hides again; the first
    // StopView shows; the second StopView adds nothing.
    EXPECT_EQ(world.calls, (Events{"hide", "effect off", "show", "hide", "effect off", "show"}));
    EXPECT_EQ(me->m_GodViewer.Active, 0);
    EXPECT_EQ(me->m_GodViewer.TargetId, 0u);
}

// One IB per started six minutes; nothing for no time, and no overflow at
// the top of the range.
TEST_F(PlayerSubBind, HouseUpgradeIbCost)
{
    // The cost is the number of started 360-second steps: 361 gives 2, and 2147483647 / 360 =
    // 5965232.35 gives 5965233; 2^31 and NaN fall outside the range and read 0.
    const std::map<std::string, std::string> cases = {
        {"1", "1"},      {"360", "1"}, {"361", "2"}, {"0", "0"}, {"-5", "0"}, {"359.9", "1"},
        {"2147483647", "5965233"},   {"2^31", "0"},  {"0/0", "0"},
    };
    for (const auto& [seconds, ib] : cases)
        EXPECT_EQ(Eval("return house:GetHouseLvUpIBCost(" + seconds + ")"), ib) << seconds;
}

TEST_F(PlayerSubBind, HouseWithoutItsCharacter)
{
    // With no house character every level reads 0, every cost reads 2147483647, texts are empty,
    // every part counts as at its limit, and both positions read -1.
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return house:GetHouseLevel(), house:GetPlantLandNum(), house:GetOutputAddition()", "0|0|0"},
        {"return house:GetLevelUpCost(), house:GetHouseName(), house:GetHouseSignature(), house:GetExtPlant()",
         "2147483647|||"},
        {"return house:GetHouseUpLvRes(), house:GetPlantLandUpLvRes(), house:GetOutputUpLvRes(), "
         "house:GetExtPlantUpLvRes()",
         "0|0|0|"},
        // No house level table is loaded.
        {"return house:GetHouseLevelLmt(), house:GetPlantLandNumLmt(), house:GetOutputAdditionLmt(), "
         "house:GetEnablePlantLmt()",
         "0|0|0|"},
        {"return house:GetUpLvPreConditions(0), house:GetUpLvCostContribute(0), house:CanLevelUp(0)",
         "2147483647|2147483647|0"},
        {"return house:GetUpLvPreConditions(4), house:IsLevelUpLmt(4), house:GetUpLvCoolDown(4)", "2147483647|1|0"},
        {"return house:IsLevelUpLmt(-1), house:GetUpLvCoolDown(-1), house:GetSelfHousePosX(), "
         "house:GetSelfHousePosY()",
         "1|0|-1|-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    // Requests and answers without a house send and raise nothing.
    ASSERT_TRUE(Lua("house:ReqLevelUp(0) house:ReqChgName('Villa') house:ReqChgSignature('x') "
                    "house:OnChgHouseNameSuc('Villa') house:OnRefHouseDesc('x')"));
    EXPECT_TRUE(requests.frames.empty());
    EXPECT_TRUE(Raised().empty());
}

TEST_F(PlayerSubBind, HouseNameSignatureAndCoolDown)
{
    // The values come from OneHouseWorld: levels[0], the fixed 4 and 9, and the stored name and
    // description.
    HouseArrives();
    EXPECT_EQ(Eval("return house:GetHouseName(), house:GetHouseSignature(), house:GetHouseLevel(), "
                   "house:GetPlantLandNum(), house:GetOutputAddition()"),
              "Home|old words|2|4|9");
    // No text filter is loaded, so it refuses every text: nothing is sent
    // and the scripts get the old signature back.
    ASSERT_TRUE(Lua("house:ReqChgSignature('new words')"));
    EXPECT_EQ(Raised(), (Events{"OnLeagueEnv.OnRefHouseDesc old words"}));
    ClearRaised();
    // The 300-character description is cut to 255 characters, and the name goes straight into the
    // world.
    ASSERT_TRUE(Lua("house:OnChgHouseNameSuc('Villa') house:OnRefHouseDesc(string.rep('x', 300))"));
    EXPECT_EQ(houseWorld.name, "Villa");
    EXPECT_EQ(houseWorld.desc, std::string(255, 'x'));
    ASSERT_EQ(Raised().size(), 2u);
    EXPECT_EQ(Raised()[0], "OnLeagueEnv.OnChgHouseNameSuc Villa");
    EXPECT_EQ(Eval("return house:GetHouseName()"), "Villa");

    // Without a running upgrade the player is told so; the request goes out
    // either way.
    ASSERT_TRUE(Lua("house:ReqClearCDTime()"));
    EXPECT_EQ(houseWorld.results, (std::vector<int32_t>{134}));
    EXPECT_EQ(Peer(), (std::vector<std::string>{"ok ClearHouseCD"}));
}

// Three house levels: the house stops at 3, the plant land at 2, the plant
// at 3; each next step of a part costs 100, 40, 90 or 140 contribution.
TEST_F(PlayerSubBind, HouseLevelUpAgainstItsTable)
{
    // 50 characters, longer than the 34 the plant limit keeps.
    static const std::string longPlant(50, 'p');
    // Each row has fixed columns for the costs 100, 40, 90 and 140 from the header comment; the
    // arguments fill the flag and value columns that differ between the three levels.
    auto level = [](const char* isHouse, const char* isLand, const char* land, const char* output,
                    const char* isPlant, const char* plant) {
        return cfgtest::Row{{1, "100"}, {2, isHouse}, {3, "1"},    {4, "40"},   {5, land},    {7, isLand},
                            {8, "2"},   {9, "90"},    {10, output}, {12, "0"},  {13, "3"},    {14, "140"},
                            {15, plant}, {17, isPlant}};
    };
    // The table goes into the fixed "houselv" slot before the house arrives, so every read below
    // sees it.
    ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf("houselv")], gPlayerHouseLvCreator,
                             cfgtest::TabText(gPlayerHouseLvCreator,
                                              {level("0", "0", "11", "21", "0", "a"),
                                               level("0", "1", "12", "22", "0", "b"),
                                               level("1", "1", "13", "23", "1", longPlant.c_str())})));
    HouseArrives();
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return house:GetHouseLevelLmt(), house:GetPlantLandNumLmt(), house:GetOutputAdditionLmt()", "3|12|0"},
        // The plant text at its limit is kept to 34 characters.
        {"return #house:GetEnablePlantLmt(), house:GetLevelUpCost(), house:GetHouseUpLvRes()", "34|100|3"},
        {"return house:GetUpLvPreConditions(0), house:GetUpLvCostContribute(0), house:CanLevelUp(0)", "2|100|1"},
        // The plant land (level 3) is past its limit.
        {"return house:IsLevelUpLmt(1), house:CanLevelUp(1), house:GetUpLvCostContribute(1)", "1|0|2147483647"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;

    // Short of contribution: a message instead of the request.
    houseWorld.contribution = 99;
    ASSERT_TRUE(Lua("house:ReqLevelUp(0) house:ReqLevelUp(1)"));
    EXPECT_TRUE(requests.frames.empty());
    houseWorld.contribution = 100;
    // 0.7 truncates to part 0, and a contribution of exactly 100 is enough.
    ASSERT_TRUE(Lua("house:ReqLevelUp(0.7)"));
    EXPECT_EQ(Peer(), (std::vector<std::string>{"ok UpHouse i0"}));
    // The slot is emptied so that later tests see no house level table.
    SGetClientCfgList().m_fixed[SCfgSlotOf("houselv")] = nullptr;
}

TEST_F(PlayerSubBind, InvitationAnswerKeepsItsOrder)
{
    // The values go out in the order given: -1 as 4294967295, and 2^32 + 5 keeps its low bits as
    // 5.
    ASSERT_TRUE(Lua("invite:ReqRespons(1, -1, 2^32 + 5)"));
    EXPECT_EQ(Peer(), (std::vector<std::string>{"ok RespInvite u1 u4294967295 u5"}));
}

} // namespace
