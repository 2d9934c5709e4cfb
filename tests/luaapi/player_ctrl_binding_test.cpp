// The player control as the scripts see it through the client_all package:
// the global PlayerCtrl and a few of its methods, called with a colon like
// the scripts do.
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "luaapi/client_all.h"
#include "script/script_env.h"

namespace {

class PlayerCtrlBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        SClientCoreHooks hooks;
        hooks.openLuaApi = client_all_open;
        SSetClientCoreHooks(hooks);
        static SClientModuleFactories none;
        ASSERT_EQ(1, SNewClientCore(&none));
        ASSERT_TRUE(SGetScriptEnv()->DoString("probe = ''"));
    }
    void TearDown() override
    {
        SDeleteClientCore();
        SSetClientCoreHooks({});
    }
    std::string LuaText(const std::string& expr)
    {
        if (!SGetScriptEnv()->DoString(("probe = tostring(" + expr + ")").c_str()))
            return "error";
        lua_State* L = SGetScriptEnv()->GetLuaState();
        lua_getglobal(L, "probe");
        std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return s;
    }

    SClientPlayerCtrMgr ctrl;
};

TEST_F(PlayerCtrlBinding, TheGlobalAndItsMethods)
{
    EXPECT_EQ(LuaText("PlayerCtrl"), "nil");
    ASSERT_TRUE(ctrl.Init());
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"PlayerCtrl:BitAnd(6, 3)", "2"},
        {"PlayerCtrl:BitOr(4, 1)", "5"},
        {"PlayerCtrl:GetCtrlStyle()", "0"},
        {"(PlayerCtrl:SelectRSkillID(4000000000))", "nil"},
        {"(PlayerCtrl:ChgEnimeyPlayerBloodStyle(3))", "nil"},
        {"PlayerCtrl:IsAutoPathing()", "0"},
        {"PlayerCtrl:GetWeaponSkillId()", "0"},
        {"(PlayerCtrl:TurnBack())", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LuaText(c.expr), c.value) << c.expr;
    EXPECT_EQ(ctrl.skillSlots[5], 4000000000u);
    EXPECT_EQ(ctrl.enemyBloodStyle, 3);
}

} // namespace
