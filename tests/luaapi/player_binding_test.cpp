// The player set and the local player as the scripts see them through the
// client_all package: PlayerSet and Me.
#include <string>

#include <gtest/gtest.h>

#include "luaapi/client_all.h"
#include "tests/player/player_test_util.h"

namespace {

class PlayerBinding : public playertest::PlayerCore {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
};

TEST_F(PlayerBinding, MeAndPlayerSetFromLua)
{
    ASSERT_EQ(initOk, 1);
    EXPECT_EQ(LuaText("PlayerSet:GetCount()"), "0");
    EXPECT_EQ(LuaText("Me"), "nil");
    Send(EnterGame(3000000000u, "Hero"));
    Send(ExpMsg((1ull << 40) + 3));
    Send(Attr(kAttrIB, 7));
    Send(Attr(kAttrBindIB, 5));
    Send(Short({7, 9, 0, 0, 0}));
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
    set->Reset();
    EXPECT_EQ(LuaText("Me"), "nil");
    EXPECT_EQ(LuaText("PlayerSet:GetCount()"), "0");
}

} // namespace
