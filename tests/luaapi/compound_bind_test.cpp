// The compound window and the player set as the scripts reach them through
// client_all: which of the two ReqCompound forms a call takes and whose
// argument error it raises, the window requests as the game-protocol peer
// reads them, the shop answers at their edges, and the PlayerSet global.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "config/player_tables.h"
#include "luaapi/client_all.h"
#include "tests/logic/item/compound_fixture.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/luaapi/peer_requests.h"
#include "tests/logic/player/player_test_util.h"
#include "tests/support/test_support.h"
#include "tolua++.h"

namespace {

using cmptest::CompoundWorld;
using listtest::Events;
using listtest::kHerb;
using listtest::kPotion;

class PlayerCompoundBind : public CompoundWorld {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    void SetUp() override
    {
        CompoundWorld::SetUp();
        if (HasFatalFailure())
            return;
        tolua_pushusertype(L(), &Compound(), "SPlayerCompound");
        lua_setglobal(L(), "cmp");
        // Rule 1 (two potions, a herb if there is one) in rows 0 to 3.
        Shop({{1, 10, 0, 0}, {1, 10, 0, 0}, {1, 10, 0, 0}, {1, 10, 0, 0}});
        EXPECT_TRUE(Give(kPotion, 2, 2, kPosItemBox, 0));
        EXPECT_TRUE(Give(kHerb, 1, 3, kPosItemBox, 1));
        // The item search may wait for merges; it has nothing to serve here.
        SSetCompoundPoll([](void*) {}, nullptr);
        Purse(100, 0);
        requests.frames.clear();
    }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
    std::vector<std::string> Peer() { return zkluaapi_test::PeerReads(requests.frames); }
};

// Exactly two numbers take the row form (row 3, twice); any other list the
// window form, which matches the laid items against the rows in order and
// so answers with row 0.
TEST_F(PlayerCompoundBind, TwoNumbersTakeTheRowForm)
{
    const std::string row3 = "ok ReqComp i3 u0 u2 u3 u0 u0 u0 u0 u0 u0 u0";
    const std::string window = "ok ReqComp i0 u0 u2 u3 u0 u0 u0 u0 u0 u9 u0";
    ASSERT_TRUE(Lua("cmp:ReqCompound(3, 2)"));
    EXPECT_EQ(Peer(), (std::vector<std::string>{row3, row3}));
    EXPECT_TRUE(CompoundEvents().empty());

    ASSERT_TRUE(Lua("cmp:ReqCompound(1, 2, 3, 0, 0, 0, 0, 0, 9)"));
    EXPECT_EQ(Peer(), std::vector<std::string>{window});
    EXPECT_EQ(CompoundEvents(), Events{"OnItemEvent.OnMatchSrcItemId 0"});
    ASSERT_TRUE(Lua("cmp:ReqCompound(1, 2, 3)"));
    EXPECT_EQ(Peer(), std::vector<std::string>{"ok ReqComp i0 u0 u2 u3 u0 u0 u0 u0 u0 u0 u0"});
    CompoundEvents();

    // The row form stops at the first failed check: a locked potion is no
    // material, and no second attempt follows the first.
    List().SearchID(2)->fields[kItemFldLockCount] = 1;
    ClearRaised();
    ASSERT_TRUE(Lua("cmp:ReqCompound(3, 2)"));
    EXPECT_TRUE(Peer().empty());
    EXPECT_LE(CompoundEvents().size(), 1u);
}

// A list neither form takes raises the window form's error: it expects a
// number where the row form would expect nothing.
TEST_F(PlayerCompoundBind, ArgumentErrorsComeFromTheWindowForm)
{
    const struct {
        const char* args;
        const char* want;
    } cases[] = {
        {"'x', 2", "argument #2 is 'string'; 'number' expected"},
        {"3", "argument #3 is '[no object]'; 'number' expected"},
        {"3, 2, 'x'", "argument #4 is 'string'; 'number' expected"},
        {"3, 2, nil", "argument #4 is 'nil'; 'number' expected"},
        {"1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11", "argument #12 is 'number'; '[no object]' expected"},
    };
    for (const auto& c : cases) {
        const std::string out = Eval(std::string("cmp:ReqCompound(") + c.args + ")");
        EXPECT_EQ(out.find("ERROR: error in function 'ReqCompound'."), 0u) << c.args << ": " << out;
        EXPECT_NE(out.find(c.want), std::string::npos) << c.args << ": " << out;
    }
    EXPECT_EQ(Eval("SPlayerCompound.ReqCompound(nil, 3, 2)"), "ERROR: invalid 'self' in function 'ReqCompound'");
    EXPECT_TRUE(requests.frames.empty());
    EXPECT_TRUE(CompoundEvents().empty());
}

TEST_F(PlayerCompoundBind, ShopAnswersAtTheirEdges)
{
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return cmp:GetCurShopId(), cmp:GetCurShopName()", "1|Smith"},
        {"return cmp:GetCost(3), cmp:GetCost(4), cmp:GetCost(-1)", "10|0|0"},
        {"return cmp:ChkRulePass(0), cmp:ChkRulePass(4), cmp:ChkRulePass(-1)", "1|0|0"},
        // Times 0 is "nothing to do" before the rule is looked at.
        {"return cmp:ChkRuleExceptSrc(5, 0), cmp:ChkRuleExceptSrc(0), cmp:ChkRuleExceptSrc(0, 11)", "1|0|6"},
        {"return cmp:FilterRules():GetNum(), cmp:GetFilterRules():GetRuleIdx(3)", "4|3"},
        // An unknown type is no shop to notify.
        {"cmp:NotifyOpenShop(3) return cmp:GetCurShopId()", "1"},
        // A shop id outside 1..100 costs nothing.
        {"cmp:NotifyOpenShop(-1) return cmp:GetCurShopId()", "1"},
        {"cmp:OpenShop(0) return cmp:GetCurShopId(), cmp:GetCost(0), cmp:GetCurShopName()", "0|0|"},
        {"cmp:OpenShop(-1) return cmp:GetCurShopId(), cmp:GetCost(0)", "4294967295|0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    EXPECT_EQ(Eval("return tostring(cmp:FilterRules() == cmp:GetFilterRules())"), "true");
}

TEST_F(PlayerCompoundBind, WindowRequestsAsThePeerReadsThem)
{
    List().SearchID(3)->fields[kItemFldBind] = 1;
    ASSERT_TRUE(Lua("cmp:ReqCompoundExceptSrc(1, 1) cmp:NotifyOpenShop(6) cmp:ReqCancel()"));
    ASSERT_TRUE(Lua("cmp:ReqBindItem(3) cmp:ReqBindItem(3, 2)"));
    ASSERT_TRUE(Lua("cmp:ReqCompoundExceptSrc(1, 0)"));
    EXPECT_EQ(Peer(), (std::vector<std::string>{"ok ReqCompES i1 i1", "ok NtfOpShop u6", "ok ReqCompCancel n",
                                                "ok ReqBindItem u3 u2 u0 u0 u0 u0 u0 u0"}));
    EXPECT_EQ(CompoundEvents(), (Events{"OnItemEvent.CompoundResult 1", "OnItemEvent.CompoundResult 1"}));

    // Item 1 and the ninth number are read and left unused.
    ASSERT_TRUE(Lua("cmp:NotifyOpenShop(1) cmp:ReqGetCost(77, 2, 0, 0, 0, 0, 0, 0, 5)"));
    requests.frames.clear();
    EXPECT_EQ(CompoundEvents(), Events{"OnItemEvent.CmpGetCostResult 10 2"});
    ASSERT_TRUE(Lua("cmp:ReqPreCompound(77, 2)"));
    EXPECT_EQ(Compound().GetMatchedRow(), 0);
    EXPECT_EQ(Compound().GetStoredId(0), 2u);
    EXPECT_TRUE(requests.frames.empty());
}

// ------------------------------------------------------------ player set

class PlayerSetBind : public playertest::PlayerCore {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
};

TEST_F(PlayerSetBind, TheGlobalAndItsPlayer)
{
    ASSERT_EQ(initOk, 1);
    EXPECT_EQ(Eval("return tolua.type(PlayerSet), PlayerSet:GetCount(), PlayerSet:FindPlayer(77), Me"),
              "SPlayerSet|0|nil|nil");
    Enter(77, "Hero");
    EXPECT_EQ(Eval("return PlayerSet:GetCount(), tostring(PlayerSet:FindPlayer(77) == Me), PlayerSet:FindPlayer(78)"),
              "1|true|nil");
    EXPECT_EQ(Eval("return tostring(PlayerSet:FindPlayer(77 + 2^32) == Me), PlayerSet:FindPlayer(-1)"), "true|nil");
    set->Reset();
    EXPECT_EQ(Eval("return PlayerSet:GetCount(), PlayerSet:FindPlayer(77), Me"), "0|nil|nil");
}

TEST_F(PlayerSetBind, AchievementNamesAndTheReload)
{
    ASSERT_EQ(initOk, 1);
    static SPlayerAchieveCreator creator;
    ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf(kPlayerAchieveName)], creator,
                             "achieve_id\tachieve_name\r\n0\t-\r\n1\tFirst steps\r\n2\tExplorer\r\n"));
    const struct {
        const char* n;
        const char* name;
    } cases[] = {{"1", "First steps"}, {"2.9", "Explorer"}, {"3", ""}, {"0", ""},
                 {"-1", ""},           {"-2^31", ""},       {"2^31 - 1", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(Eval(std::string("return PlayerSet:GetAchievement(") + c.n + ")"), c.name) << c.n;
    SGetClientCfgList().m_fixed[SCfgSlotOf(kPlayerAchieveName)] = nullptr;

    // The preload script ran once at start-up.
    EXPECT_EQ(Eval("return PlayerSet:ReloadScripts(), preloaded"), "1|2");
    std::remove("scripts/player/preload_c.lua");
    EXPECT_EQ(Eval("return PlayerSet:ReloadScripts(), preloaded"), "0|2");
}

} // namespace
