// The player set and the local player as the scripts see them through the
// client_all package: PlayerSet and Me.
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/activity_tables.h"
#include "config/cfg_list.h"
#include "luaapi/client_all.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/player/avatar_only_world.h"
#include "tests/logic/player/feature_test_util.h"
#include "tests/logic/player/request_log.h"
#include "tests/support/test_support.h"

namespace {

// The avatar's map as the revive and leave choices see it; none while
// `inMap` is false.
struct MapWorld : AvatarOnlyWorld {
    // Set by a test to put the avatar on a map; while false, GetAvatarMap reports nothing.
    bool inMap = false;
    // Map flags handed to the revive and leave choices, e.g. 0x10 and 0x4 in the revive test.
    int32_t flags = 0;
    int32_t isInstance = 0;
    // Fills in map 5 with the test's instance and flag values only while inMap holds. Returning
    // false tells the caller there is no map.
    bool GetAvatarMap(SPlayerMapFacts* facts) override
    {
        if (!inMap)
            return false;
        facts->mapId = 5;
        facts->isInstance = isInstance;
        facts->flags = flags;
        return true;
    }
};

// A player core whose Lua state is opened with the client_all package.
class PlayerBinding : public playertest::PlayerCore {
protected:
    // The core opens its Lua state with the function returned here.
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
};

// The player with the feature world of the player tests, a world that has
// the avatar and tells its map, and the requests sent.
class MeBinding : public playertest::FeatureCore {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    // The map world is installed once the base setup has run and stays in place for the whole
    // test.
    void SetUp() override
    {
        playertest::FeatureCore::SetUp();
        SSetPlayerWorld(&mapWorld);
    }
    // The world is unset before the base teardown, so the player code holds no pointer to mapWorld
    // once that member is destroyed with the fixture.
    void TearDown() override
    {
        SSetPlayerWorld(nullptr);
        playertest::FeatureCore::TearDown();
    }
    // The results of a chunk joined by "|", or "ERROR: message".
    std::string Eval(const std::string& code) { return zkluaapi_test::EvalOn(L(), code); }
    // The requests sent since the last call, decoded ("Revive i1").
    std::vector<std::string> Sent()
    {
        // Decodes every frame sent so far and then empties the log, so each call reports only the
        // requests made since the previous one.
        std::vector<std::string> out;
        for (const auto& m : cnn.sent)
            out.push_back(playertest::DecodeRequest(m));
        cnn.sent.clear();
        return out;
    }
    struct Case {
        const char* code;
        const char* want;
    };
    // Each failure names the chunk that produced it.
    void Expect(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(Eval(c.code), c.want) << c.code;
    }

    // Tests change its fields between Evals to move the avatar on and off a map.
    MapWorld mapWorld;
};

// Without a player, Me is nil and the set is empty. After the enter-game message, the id
// 3000000000 and the exp 2^40 + 3 must come through unchanged.
TEST_F(PlayerBinding, MeAndPlayerSetFromLua)
{
    // Checked first, since every other expectation needs the package opened.
    ASSERT_EQ(initOk, 1);
    EXPECT_EQ(LuaText("PlayerSet:GetCount()"), "0");
    EXPECT_EQ(LuaText("Me"), "nil");
    // 3000000000 is above 2^31 - 1, so GetID and FindPlayer go through the unsigned path.
    Send(EnterGame(3000000000u, "Hero"));
    Send(ExpMsg((1ull << 40) + 3));
    // IB 7 plus bound IB 5 make GetAvalebleIB 12.
    Send(Attr(kAttrIB, 7));
    Send(Attr(kAttrBindIB, 5));
    Send(Short({7, 9, 0, 0, 0}));
    // Expressions for LuaText, each with the text it must give. FindPlayer with 1, NaN or -1 finds
    // nobody.
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"Me:GetName()", "Hero"},
        {"Me:GetID()", "3000000000"},
        {"Me:GetIndex()", "0"},
        {"Me:GetExp() == 2^40 + 3", "true"},
        {"select(2, pcall(Me.GetExp, nil))", "invalid 'self' in function 'GetExp'"},
        {"Me:GetLevel()", "0"},
        {"Me:GetProf()", "0"},
        {"Me:GetSex()", "0"},
        {"Me:GetGMFlag()", "0"},
        {"Me:GetIB()", "7"},
        {"Me:GetBindIB()", "5"},
        {"Me:GetAvalebleIB()", "12"},
        {"Me:GetTotalFatigue()", "9"},
        {"Me:GetCurFatigueMax()", "0"},
        {"PlayerSet:GetCount()", "1"},
        {"PlayerSet:FindPlayer(3000000000):GetName()", "Hero"},
        {"PlayerSet:FindPlayer(1)", "nil"},
        {"PlayerSet:FindPlayer(0/0)", "nil"},
        {"PlayerSet:FindPlayer(-1)", "nil"},
        {"PlayerSet:GetAchievement(-1)", ""},
        {"PlayerSet:GetAchievement(1)", ""},
        {"PlayerSet:ReloadScripts()", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LuaText(c.expr), c.value) << c.expr;
    // Resetting the set from C++ removes the player, so Me goes back to nil and the count to 0.
    set->Reset();
    EXPECT_EQ(LuaText("Me"), "nil");
    EXPECT_EQ(LuaText("PlayerSet:GetCount()"), "0");
}

// A script that kept Me, one of its parts or a result record across the
// reset gets the self error, never the destroyed object; the next player
// is a new value.
TEST_F(MeBinding, ValuesKeptAcrossAResetFailInsteadOfReadingTheOldPlayer)
{
    EXPECT_EQ(Eval("return Me"), "nil");
    Enter(77, "Hero");
    // The last value given to OnSelfResult, 5, becomes the record's TeamExp read back below.
    ASSERT_EQ(Eval("Me:OnSelfResult(1, 2, 3, 4, 5)"), "");
    ASSERT_EQ(Eval("rawset(_G, 'keptMe', Me); rawset(_G, 'keptTask', Me:GetTask());"
                   "rawset(_G, 'keptRes', Me:GetInsResult(77)); return keptRes.TeamExp, keptTask:GetMainTaskProgress()"),
              "5|0");

    // After the reset, every kept value fails on the self check, in calls as well as in variable
    // reads and writes.
    set->Reset();
    Expect({
        {"return Me", "nil"},
        {"return keptMe:GetName()", "ERROR: invalid 'self' in function 'GetName'"},
        {"return keptMe:GetInsResult(77)", "ERROR: invalid 'self' in function 'GetInsResult'"},
        {"return keptTask:GetMainTaskProgress()", "ERROR: invalid 'self' in function 'GetMainTaskProgress'"},
        {"return keptRes.Rank", "ERROR: invalid 'self' in accessing variable 'Rank'"},
        {"keptRes.Rank = 3", "ERROR: invalid 'self' in accessing variable 'Rank'"},
    });

    // The new player in the same index is a new userdata. The kept one stays invalid, and the old
    // result record is gone.
    Enter(78, "Second");
    Expect({
        {"return Me:GetName(), Me:GetIndex(), tostring(rawequal(Me, keptMe))", "Second|0|false"},
        {"return keptMe:GetName()", "ERROR: invalid 'self' in function 'GetName'"},
        {"return Me:GetInsResult(77)", "nil"},
    });
}

TEST_F(MeBinding, AttributesCurrenciesAndSums)
{
    Enter(77, "Hero");
    SPlayer* me = SGetMe();
    // A negative fatigue makes the total fatigue read 0.
    me->SetFatigue(-3);
    me->SetPoint(1, 1234);
    // Point 7 is the equipment value total, so -1 reads back as 4294967295 from both getters.
    me->SetPoint(7, -1);
    // Points 39 to 42 alternate wins and losses: group 0 has 11 wins and 12 losses, group 1 has 13
    // and 14. Any other group answers 0.
    me->SetPoint(39, 11);
    me->SetPoint(40, 12);
    me->SetPoint(41, 13);
    me->SetPoint(42, 14);
    // 2^52 + 1 is still exact in a double, so the comparison below checks every bit.
    Send(ExpMsg((1ull << 52) + 1));
    // IB and bound IB of 2000000000 each sum to 4000000000. As a 32-bit integer that is 4000000000
    // - 4294967296 = -294967296.
    const std::pair<int, int32_t> attrs[] = {{kAttrSeries, 3},         {kAttrNewroleFlags, 4}, {kAttrActivityTask, -1},
                                             {kAttrIB, 2000000000},    {kAttrBindIB, 2000000000},
                                             {kAttrEnergy, 40},        {kAttrVoucher, 6},      {kAttrIBTotal, 900},
                                             {kAttrPowerFlags, 2},     {kAttrVipScore, 8},     {kAttrPrayRank, 9}};
    for (const auto& [type, value] : attrs)
        Send(Attr(type, value));
    // The money sum wraps the same way to -294967296, while GetMoneyInBox gives the single amount
    // 2000000000.
    me->m_ItemList.SetMoney(2000000000, 2000000000, 0);
    // With new-role flags 4, ChkNewroleFlags(6) answers 1 while 3 and 0 answer 0. Power flags 2
    // give only the direct receive power; 8, sent later, gives only the instance extra power.
    Expect({
        // Sums past 2^31 - 1 wrap as 32-bit integers.
        {"return Me:GetAvalebleIB()", "-294967296"},
        {"return Me:GetCommonMoneyInBox(), Me:GetMoneyInBox()", "-294967296|2000000000"},
        {"return tostring(Me:GetExp() == 2^52 + 1)", "true"},
        {"return Me:GetTotalFatigue()", "0"},
        {"return Me:GetSeries(), Me:GetVoucher(), Me:GetIBTotal(), Me:GetVipScore()", "3|6|900|8"},
        {"return Me:GetActivityTaskId()", "4294967295"},
        {"return Me:GetEnergyPoint(), Me:GetEnergyLv(), Me:GetPrayRank()", "40|9|9"},
        {"return Me:HasDirRcvPower(), Me:HasInsExtraPower()", "1|0"},
        {"return Me:ChkNewroleFlags(6), Me:ChkNewroleFlags(3), Me:ChkNewroleFlags(0)", "1|0|0"},
        {"return Me:GetCombatVal(), Me:GetPointVal(1), Me:GetPointVal(99)", "1234|1234|0"},
        {"return Me:GetEquipValTotal(), Me:GetPointVal(7)", "4294967295|4294967295"},
        {"return Me:GetBattleWintimes(0), Me:GetBattleWintimes(1), Me:GetBattleWintimes(2)", "11|13|0"},
        {"return Me:GetBattleFailedTimes(0), Me:GetBattleFailedTimes(1), Me:GetBattleFailedTimes(-1)", "12|14|0"},
        // Without a character in the world.
        {"return Me:GetNpc(), Me:GetMap(), Me:GetLastDlger()", "nil|nil|nil"},
        {"return Me:GetTeamId(), Me:IsInTeam()", "0|0"},
        {"return Me:GetProduceMatCnt(), Me:GetProduceMatItem(3), Me:GetLvLearnableMxCnt()", "0|nil|5"},
        {"return Me:GetLvUpGift(30, -1), Me:GetLvUpGift(30, 8)", "nil|nil"},
        {"return Me:CountItemInAllBox(1, 2, 3, 0), Me:CountItemInTaskBox(1, 2, 3, 0)", "0|0"},
    });
    // Bag space is compared with the box's own capacity less its used slots, whatever the defaults
    // are.
    const SItemBox& bag = me->m_ItemList.Box(SPlayerItemList::kBagBox);
    EXPECT_EQ(Eval("return Me:GetBagSpace()"), std::to_string(bag.capacity - bag.used));
    Send(Attr(kAttrIB, 10));
    Send(Attr(kAttrBindIB, 5));
    Send(Attr(kAttrPowerFlags, 8));
    // Smaller amounts sum without wrapping: 10 + 5 = 15 and 100 + 50 = 150.
    me->m_ItemList.SetMoney(100, 50, 0);
    Expect({
        {"return Me:GetAvalebleIB(), Me:GetCommonMoneyInBox()", "15|150"},
        {"return Me:HasDirRcvPower(), Me:HasInsExtraPower()", "0|1"},
    });
}

// Every feature getter hands out the member of the player under its class,
// the same object each time.
TEST_F(MeBinding, FeatureGettersGiveThePlayersOwnMembers)
{
    Enter(77, "Hero");
    SPlayer* me = SGetMe();
    // The Lua getter name, the tolua type it must push and the address of the member it must hand
    // out.
    struct Getter {
        const char* name;
        const char* type;
        const void* member;
    } getters[] = {
        {"GetItemList", "SPlayerItemList", &me->m_ItemList},
        {"GetBuySell", "SPlayerBuySell", &me->m_BuySell},
        {"GetTask", "SPlayerTask", &me->m_Task},
        {"GetTrade", "SPlayerTrade", &me->m_Trade},
        {"GetShortCut", "SPlayerShortCut", &me->m_ShortCut},
        {"GetItemViewer", "SPlayerItemViewer", &me->m_ItemViewer},
        {"GetInstanceChoicer", "SPlayerInstanceChoicer", &me->m_InstChoicer},
        {"GetGodViewer", "SPlayerGodViewer", &me->m_GodViewer},
        {"GetComInviter", "SPlayerComInvite", &me->m_ComInvite},
        {"GetCompound", "SPlayerCompound", &me->m_Compound},
        {"GetBattleMan", "SPlayerBattleMan", &me->m_BattleMan},
        {"GetVote", "SPlayerVote", &me->m_Vote},
        {"GetHouse", "SPlayerHouse", &me->m_House},
        {"GetLeague", "SPlayerLeague", &me->m_League},
        {"GetMarriage", "SPlayerMarriager", &me->m_Marriager},
        {"GetAchievement", "SPlayerAchievement", &me->m_Achievement},
        {"GetTitle", "SPlayerTitle", &me->m_Title},
        {"GetTalent", "STalentList", &me->m_Talent},
        {"GetPrayer", "SPrayer", &me->m_Prayer},
        {"GetIBProvider", "SPlayerIBProvider", &me->m_IBProvider},
        {"GetFirstGift", "SPlayerFirstGift", &me->m_FirstGift},
        {"GetTreasureBowl", "SPlayerTreasureBowl", &me->m_TreasureBowl},
        {"GetFight", "SPlayerFight", &me->m_Fight},
        {"GetAnswer", "SPlayerAnswer", &me->m_Answer},
        {"GetRideViewer", "SPlayerRideViewer", &me->m_RideViewer},
        {"GetCDAgent", "SPlayerCoolDownAgent", &me->m_TaskAgents.CoolDown},
        {"GetMarriageCooperate", "SPlayerMarriageCooper", &me->m_MarriageCooper},
        {"GetFuncSwitch", "SPlayerFuncSwitch", &me->m_FuncSwitch},
        {"GetInstanceClean", "SPlayerInstanceClean", &me->m_InstClean},
        {"GetRechargeRank", "SPlayerRechargeRank", &me->m_RechargeRank},
        {"GetWelfareHouse", "SWelfareHouse", &me->m_WelfareHouse},
        {"GetPowerList", "SPlayerPowerList", &me->m_PowerList},
        {"GetPowerViewer", "SPlayerPowerViewer", &me->m_PowerViewer},
        {"GetBattleRace", "SPlayerBattleRace", &me->m_BattleRace},
        {"GetCreatureList", "SCreatureList", &me->m_CreatureList},
        {"GetLifePlant", "SPlayerLifePlant", &me->m_LifePlant},
        {"GetRideList", "SRideList", &me->m_RideList},
        {"GetPlayerSale", "SPlayerSale", &me->m_Sale},
        {"GetDailySignup", "SPlayerSigngup", &me->m_Signup},
        {"GetCreatureViewer", "SPlayerCreatureViewer", &me->m_CreatureViewer},
        {"GetConstellation", "SPlayerConstellation", &me->m_Constellation},
        {"GetClientUpgrade", "SPlayerUpgrade", &me->m_TaskAgents.Upgrade},
    };
    // For each getter, two calls must give the same userdata, and the pushed value must have the
    // expected type and point at the member itself.
    for (const Getter& g : getters) {
        // Names the getter in every failure inside the loop.
        SCOPED_TRACE(g.name);
        lua_State* S = L();
        ASSERT_EQ(Eval(std::string("return tostring(rawequal(Me:") + g.name + "(), Me:" + g.name + "()))"), "true");
        // Works on the raw stack here, since the type and pointer checks need the userdata itself
        // rather than its text.
        ASSERT_EQ(luaL_dostring(S, (std::string("return Me:") + g.name + "()").c_str()), 0);
        tolua_Error err;
        EXPECT_TRUE(tolua_isusertype(S, -1, g.type, 0, &err)) << "pushed as " << g.type;
        EXPECT_EQ(tolua_tousertype(S, -1, nullptr), g.member);
        // Pops the result so the stack is balanced for the next getter.
        lua_pop(S, 1);
    }
}

// The history is shown with a '.' whatever the program's locale says.
TEST_F(MeBinding, DisplayedHistoryIsFormattedInTheCLocale)
{
    // The displayed value is the stored number divided by 10, with six decimals. 125 gives
    // 12.500000 and -2147483648 gives -214748364.800000.
    Enter(77, "Hero");
    const Case cases[] = {
        {"Me:ProcessHistroy(125); return Me:GetDisplyHistroy(), Me:GetHistroy()", "12.500000|125"},
        {"Me:ProcessHistroy(-5); return Me:GetDisplyHistroy()", "-0.500000"},
        {"Me:ProcessHistroy(7); return Me:GetDisplyHistroy()", "0.700000"},
        {"Me:ProcessHistroy(-2147483648); return Me:GetDisplyHistroy()", "-214748364.800000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;

    // The same cases run again under a comma-decimal locale; the test is skipped when that locale
    // cannot be set.
    zktest::ScopedLocale german("de_DE.UTF-8");
    if (!german.Available() || std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no comma-decimal locale can be built here";
    // Lua's own tostring follows the locale, which proves the switch took effect before the
    // history is checked.
    EXPECT_EQ(Eval("return tostring(0.5)"), "0,5") << "the locale took";
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << "under de_DE: " << c.code;
}

// Indices outside the two seeds and the 2 x 12 colour grid change nothing.
TEST_F(MeBinding, InstanceGiftValuesStayInsideTheirSlots)
{
    // There are two seed slots and a kInstGiftColorRows by kInstGiftColorCols colour grid. Every
    // call below uses an index outside them.
    Enter(77, "Hero");
    const SPlayerInstResults& r = SGetMe()->GetInstResults();
    const char* ignored[] = {
        "Me:SetInstGiftSeed(2, 1)",       "Me:SetInstGiftSeed(-1, 1)",     "Me:SetInstGiftSeed(2147483647, 1)",
        "Me:SetInstGiftColor(0, 12, 1)",  "Me:SetInstGiftColor(2, 0, 1)",  "Me:SetInstGiftColor(-1, 5, 1)",
        "Me:SetInstGiftColor(1, -1, 1)",  "Me:SetInstGiftColor(1, 24, 1)", "Me:SetInstGiftColor(-2147483648, 0, 1)",
    };
    // After each refused call, the whole seed and colour state is checked, so a write to any stray
    // slot is caught.
    for (const char* code : ignored) {
        EXPECT_EQ(Eval(code), "") << code;
        for (int i = 0; i < kInstGiftColorRows; ++i) {
            EXPECT_EQ(r.InstGiftSeed[i], 0) << code;
            for (int j = 0; j < kInstGiftColorCols; ++j)
                EXPECT_EQ(r.InstGiftColor[i][j], 0) << code << " at " << i << "," << j;
        }
    }
    // The edge indexes 1 and (1, 11) are accepted, and the colour 2.9 truncates to 2.
    EXPECT_EQ(Eval("Me:SetInstGiftSeed(1, 9); Me:SetInstGiftColor(1, 11, 7); Me:SetInstGiftColor(0, 0, 2.9)"), "");
    EXPECT_EQ(r.InstGiftSeed[1], 9);
    EXPECT_EQ(r.InstGiftColor[1][11], 7);
    EXPECT_EQ(r.InstGiftColor[0][0], 2);
}

TEST_F(MeBinding, SelfResultThenMemberResults)
{
    Enter(77, "Hero");
    world.inMap = true;
    // Reads every field of one result record in a single chunk; the id is spliced in at %s.
    const std::string fields = "local r = Me:GetInsResult(%s); return r.PlayerId, r.Rank, r.Exp, r.Total, r.OpCnt, "
                               "r.SkillCnt, r.DmgedCnt, r.Time, r.TeamExp";
    auto record = [&](const char* id) {
        std::string code = fields;
        // Replaces the two characters of %s with the id text.
        code.replace(code.find("%s"), 2, id);
        return Eval(code);
    };
    // OnSelfResult fills the player's own counts (OpCnt, SkillCnt, DmgedCnt, Time and TeamExp get
    // 3 to 7). OnInstResult fills rank, exp and total for player 77.
    EXPECT_EQ(Eval("Me:OnSelfResult(3, 4, 5, 6, 7); Me:OnInstResult(77, 2, 50, 90)"), "");
    EXPECT_EQ(record("77"), "77|2|50|90|3|4|5|6|7");
    // A member other than the player gets only rank, exp and total; its own counts stay 0.
    EXPECT_EQ(Eval("Me:OnInstResult(3000000000, 1, 25, 30)"), "");
    EXPECT_EQ(record("3000000000"), "3000000000|1|25|30|0|0|0|0|0");
    ClearRaised();
    // ShowInsResult raises one InstanceResult event per record, the player's first.
    EXPECT_EQ(Eval("Me:ShowInsResult()"), "");
    EXPECT_EQ(Raised(), (std::vector<std::string>{"OnInstanceEvent.InstanceResult 77 5",
                                                  "OnInstanceEvent.InstanceResult 3000000000 2"}));
    // A second own result starts the own record again.
    EXPECT_EQ(Eval("Me:OnSelfResult(8, 8, 8, 8, 8)"), "");
    // The player's rank, exp and total are cleared, and the counts take the new values.
    EXPECT_EQ(record("77"), "77|0|0|0|8|8|8|8|8");
    Expect({
        {"return Me:GetInsResult(12345), Me:GetInsSpecial(-1), Me:GetInsSpecialCnt(), Me:GetInsBoss()", "nil|0|0|0"},
        // The record's variables store truncated numbers; the id unsigned.
        {"local r = Me:GetInsResult(77); r.Rank = 2.9; r.Exp = -1.5; r.PlayerId = -1; return r.Rank, r.Exp, r.PlayerId",
         "2|-1|4294967295"},
    });
    // A string for a numeric field is refused, and the field keeps its value, 0 after the reset
    // above.
    const std::string wrong = Eval("Me:GetInsResult(77).Total = 'x'");
    EXPECT_NE(wrong.find("invalid type in variable assignment"), std::string::npos) << wrong;
    EXPECT_EQ(Eval("return Me:GetInsResult(77).Total"), "0");
}

// Six rows, the last with a name only, and indexes start at 1.
TEST_F(MeBinding, ApplicationTable)
{
    Enter(77, "Hero");
    // Builds a full row in which only the name, trigger script and tips function vary.
    auto app = [](const std::string& name, const std::string& trigger, const std::string& tipsFn) {
        return playertest::NamedRow{{"app_attr_id", "1"},        {"app_attr_name", name},
                                    {"app_attr_image", name + ".tga"}, {"app_attr_tips", "tip of " + name},
                                    {"app_attr_triggerscript", trigger}, {"app_attr_priority", "5"},
                                    {"app_attr_tipsgainscript", tipsFn}, {"app_attr_type", "3"},
                                    {"app_attr_enable", "1"},    {"app_attr_effect", "fx"}};
    };
    // Rows 2 to 5 cover a working tips function, a trigger that errors, one that is not Lua, a
    // tips function that errors and one that returns nothing.
    UseFixedTable(SCfgSlotOf("app"), gAppCreator,
                  {app("Bag", "rawset(_G, 'triggered', (triggered or 0) + 1); rawset(_G, 'by', Me:GetName())", ""),
                   app("Built", "error('boom')", "Tips.Build"), app("Missing", "this is not Lua", "Tips.Missing"),
                   app("Failing", "", "Tips.Fail"), app("Silent", "", "Tips.Nothing"),
                   {{"app_attr_name", "Bare"}}});
    // Tips is defined after the table is loaded; its functions are looked up only when a tip is
    // asked for.
    ASSERT_EQ(Eval("rawset(_G, 'Tips', { Build = function() return 'built tip' end, Fail = function() error('x') end, "
                   "Nothing = function() end })"),
              "");
    // Out-of-range indexes give empty text, and missing numbers give -1 or 4294967295. Failing or
    // silent tips give empty text. Failing triggers raise nothing to the caller and leave
    // triggered at 2.
    Expect({
        {"return Me:GetTotalAppNum()", "6"},
        {"return Me:GetAppName(1), Me:GetAppImage(1), Me:GetAppEffect(1)", "Bag|Bag.tga|fx"},
        {"return Me:GetAppPriority(1), Me:GetAppEffectShowType(1), Me:IsAppEnable(1)", "5|3|1"},
        {"return Me:GetAppName(0), Me:GetAppName(7), Me:GetAppName(-2147483648), Me:GetAppImage(0/0)", "|||"},
        // A number missing from the table reaches the scripts unsigned.
        {"return Me:IsAppEnable(0), Me:IsAppEnable(99), Me:IsAppEnable(-2147483648)", "4294967295|4294967295|4294967295"},
        {"return Me:GetAppPriority(0), Me:GetAppEffectShowType(7)", "-1|-1"},
        // Tips: the table's text, or what the named function builds.
        {"return Me:GetAppTips(1), Me:GetAppTips(2)", "tip of Bag|built tip"},
        {"return Me:GetAppTips(3), Me:GetAppTips(4), Me:GetAppTips(5), Me:GetAppTips(0)", "|||"},
        // The trigger runs in the client's script state, among its globals.
        {"Me:TriggerApp(1); Me:TriggerApp(1); return triggered, by", "2|Hero"},
        {"Me:TriggerApp(2); Me:TriggerApp(3); Me:TriggerApp(4); Me:TriggerApp(0); return triggered", "2"},
    });
}

// TaskEnv.BattleGroup is called with the player, and its second and third results become the low
// and high bounds. Anything missing, not callable, failing or not a number gives 0; 2.9 truncates
// to 2.
TEST_F(MeBinding, BattleGroupBoundsAreTheSecondAndThirdResults)
{
    Enter(77, "Hero");
    const Case cases[] = {
        {"rawset(_G, 'TaskEnv', nil)", "0|0"},
        {"rawset(_G, 'TaskEnv', {})", "0|0"},
        {"rawset(_G, 'TaskEnv', { BattleGroup = 5 })", "0|0"},
        {"rawset(_G, 'TaskEnv', { BattleGroup = function(p) error('no group') end })", "0|0"},
        {"rawset(_G, 'TaskEnv', { BattleGroup = function(p) return 1 end })", "0|0"},
        {"rawset(_G, 'TaskEnv', { BattleGroup = function(p) return 1, 30 end })", "30|0"},
        {"rawset(_G, 'TaskEnv', { BattleGroup = function(p) return 1, 30, 39, 99 end })", "30|39"},
        {"rawset(_G, 'TaskEnv', { BattleGroup = function(p) return 1, 'x', 2.9 end })", "0|2"},
        {"rawset(_G, 'TaskEnv', { BattleGroup = function(p) return 1, p:GetID(), p:GetIndex() end })", "77|0"},
    };
    for (const Case& c : cases) {
        // Each setup chunk returns nothing; the bounds are read afterwards.
        ASSERT_EQ(Eval(c.code), "") << c.code;
        EXPECT_EQ(Eval("return Me:GetBattleGroupLow(), Me:GetBattleGroupHigh()"), c.want) << c.code;
    }
}

TEST_F(MeBinding, ReviveAndLeaveChoicesFollowTheMapFlags)
{
    Enter(77, "Hero");
    // The six answers are: leaving allowed, map leavable, local revive, default-position revive,
    // default revive choice and the revive item cost.
    const std::string choices = "return Me:CanUserLeave(), Me:IsCurCanLeaveMap(), Me:IsCurCanLocalRevive(), "
                                "Me:IsCurCanDefPRevive(), Me:IsDefReviveChoice(), Me:GetReviveCostItemCnt(0)";
    // Off the map every answer is 0 except the default choice. Flag 0x10 stops leaving, 0x4 stops
    // both revives and 0x4000 turns off the default choice.
    struct MapCase {
        bool inMap;
        int32_t flags;
        const char* want;
    } cases[] = {
        {false, 0, "0|0|0|0|1|0"},
        // No template row: the revive detail is missing, which allows both.
        {true, 0, "1|1|1|1|1|0"},
        {true, 0x10, "0|0|1|1|1|0"},
        {true, 0x4, "1|1|0|0|1|0"},
        {true, 0x4000, "1|1|1|1|0|0"},
    };
    for (const MapCase& c : cases) {
        mapWorld.inMap = c.inMap;
        mapWorld.flags = c.flags;
        EXPECT_EQ(Eval(choices), c.want) << c.flags;
    }

    // Revive or leave: a map that cannot be left revives; another is left.
    mapWorld.inMap = true;
    // An instance map whose flag 0x10 forbids leaving.
    mapWorld.isInstance = 1;
    mapWorld.flags = 0x10;
    // Drains the requests made before this point.
    Sent();
    EXPECT_EQ(Eval("Me:ReqReviveOrLeave()"), "");
    const std::vector<std::string> viaBinding = Sent();
    EXPECT_EQ(Eval("Me:ReqRemoteRevive()"), "");
    // On a map that cannot be left, ReqReviveOrLeave sends exactly what ReqRemoteRevive sends.
    EXPECT_EQ(viaBinding, Sent());
    mapWorld.flags = 0;
    // Without the flag, the same call leaves the instance instead.
    EXPECT_EQ(Eval("Me:ReqReviveOrLeave()"), "");
    EXPECT_EQ(Sent(), std::vector<std::string>{"LInst"});
    Expect({
        {"Me:ReqRevive(); Me:ReqLocalRevive(); Me:ReqDefPosRevive(); Me:ReqLeaveCurMap()", ""},
    });
    // ReqRevive without a kind sends i1, the local revive i0, the default-position revive i1, and
    // leaving the map sends LInst.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Revive i1", "Revive i0", "Revive i1", "LInst"}));
    // An explicit nil for the optional kind is refused.
    const std::string nilKind = Eval("Me:ReqRevive(nil)");
    // tolua refuses the explicit nil before anything is sent.
    EXPECT_EQ(nilKind.find("ERROR: error in function 'ReqRevive'."), 0u) << nilKind;
    EXPECT_TRUE(Sent().empty());
}

// The overloaded pairs answer alike; a call that fits neither raises the
// older one's error under the Lua name.
TEST_F(MeBinding, OverloadedPairs)
{
    Enter(77, "Hero");
    // Point 7 is what the argument-less GetEquipValTotal returns.
    SGetMe()->SetPoint(7, 42);
    // The recorded AddApp carries 300, which is the duration 400 less the 100 by which the start
    // is set back.
    world.activity = true;
    world.activityStart = 1700000000 - 100;
    world.activityDuration = 400;
    // Clears earlier calls, so the comparison sees only TranActivityToApp's.
    world.calls.clear();
    Expect({
        {"return Me:GetEquipValTotal()", "42"},
        {"Me:TranActivityToApp(1)", ""},
    });
    EXPECT_EQ(world.calls, std::vector<std::string>{"AddApp 10 300"});
    // Each call fits neither overload: one has an extra argument, one a missing argument and one a
    // string where a number belongs.
    for (const char* code : {"Me:GetEquipValTotal(1)", "Me:TranActivityToApp()", "Me:TranActivityToApp('x')"}) {
        const std::string out = Eval(code);
        // Strips "Me:" and the argument list. In "Me:GetEquipValTotal(1)" the '(' is at index 19,
        // which leaves the 16 characters of GetEquipValTotal.
        const std::string name = std::string(code).substr(3, std::string(code).find('(') - 3);
        EXPECT_EQ(out.find("ERROR: error in function '" + name + "'."), 0u) << out;
    }
}

} // namespace
