// The login module as the scripts see it: LoginMgr and the role records.
#include <gtest/gtest.h>

#include "luaapi/client_all.h"
#include "tests/login/login_mgr_test_util.h"

namespace {

using namespace logintest;

class LoginBinding : public LoginCore {
protected:
    void AdjustHooks(SClientCoreHooks& hooks) override { hooks.openLuaApi = client_all_open; }

    // Runs a chunk that sets the global `out`; its text (or "error" when the
    // chunk raised one).
    std::string Eval(const std::string& chunk)
    {
        IScriptEnv* env = core->GetScriptEnv();
        env->DoString("out = nil");
        const std::string wrapped = "local ok, e = pcall(function() " + chunk + " end) if not ok then out = 'error' end";
        env->DoString(wrapped.c_str());
        return coretest::LuaGlobal(env->GetLuaState(), "out");
    }
};

TEST_F(LoginBinding, StartLoginKeepsTheScriptsAccountAndUsesTheDefaults)
{
    EXPECT_EQ("1", Eval("acct = 'MiXeD' LoginMgr:StartLogin('localhost', 7000, acct, 'pw') "
                        "out = (acct == 'MiXeD') and 1 or 0"));
    EXPECT_EQ("mixed", mgr->GetAccount());
    EXPECT_EQ("localhost", mgr->GetHost());
    EXPECT_EQ(7000, mgr->GetPort());
    EXPECT_EQ(0xFFFFFFFFu, mgr->GetTimeoutSec());
    EXPECT_EQ(1, mgr->GetLoginState());
    EXPECT_EQ("0", Eval("LoginMgr:CancelLogin() out = LoginMgr:IsPlaying()"));
    EXPECT_EQ(0, mgr->GetLoginState());
    EXPECT_EQ("0", Eval("LoginMgr:CancelLogin() out = LoginMgr:IsPlaying()"));
}

TEST_F(LoginBinding, QueriesAndSettings)
{
    struct Case {
        const char* chunk;
        const char* want;
    };
    const Case cases[] = {
        {"out = LoginMgr:GetChannelNum()", "8"},
        {"out = LoginMgr:GetCurSelIdx()", "-1"},
        {"out = LoginMgr:GetOnlineTime()", "0"},
        {"out = LoginMgr:GetProfIntro(5) .. '|' .. LoginMgr:GetProfIntro(-1)", "|"},
        {"out = LoginMgr:GetProfDiff(-1)", "-1"},
        {"out = LoginMgr:GetNewroleTbWordCnt(11)", "0"},
        {"LoginMgr:ResetPWDEncodeMode(1) out = 'set'", "set"},
        {"LoginMgr:StartLogin('h', 1)", "error"},   // account and password are not optional
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(c.want, Eval(c.chunk));
    }
    EXPECT_EQ(1, mgr->GetPwdEncodeMode());
}

TEST_F(LoginBinding, RoleRecordsAndSelectRoleOnlyOnTheRoleScreen)
{
    FakeConnection* conn = LogIn();
    const size_t sent = conn->sent.size();
    // Not on the role screen yet: nothing is sent.
    Eval("LoginMgr:SelectRole('alice')");
    EXPECT_EQ(sent, conn->sent.size());
    Deliver(Result(1));
    Deliver(RoleList({{.name = "alice", .destroySeconds = 7200}}, -1, 1, 6, 0, 4242));

    struct Case {
        const char* chunk;
        const char* want;
    };
    const Case cases[] = {
        {"out = lastRoles[1].RoleName", "alice"},
        {"out = lastRoles[1].DestroyTime", "2"},
        {"lastRoles[1].Freeze = 2.9 out = lastRoles[1].Freeze", "2"},
        {"lastRoles[1].Prof = -1.5 out = lastRoles[1].Prof", "-1"},
        // The two texts have no setter.
        {"out = tostring(getmetatable(lastRoles[1])['.set'].RoleName)", "nil"},
        {"out = tostring(getmetatable(lastRoles[1])['.set'].DestroyTime)", "nil"},
        {"lastRoles[1].RoleName = 'x' out = 'assigned'", "assigned"},
        {"out = LoginMgr:GetSvrId() .. '/' .. LoginMgr:GetTotalRoleCnt()", "4242/6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(c.want, Eval(c.chunk));
    }
    EXPECT_EQ(2, mgr->GetRole(0).Freeze);
    EXPECT_EQ(-1, mgr->GetRole(0).Prof);
    EXPECT_STREQ("alice", mgr->GetRole(0).RoleName);   // the record's name never changes from Lua

    Eval("LoginMgr:SelectRole('alice')");
    ASSERT_EQ(sent + 1, conn->sent.size());
    EXPECT_EQ(19u, conn->sent.back().size());
    EXPECT_EQ(7, mgr->GetLoginState());
}

} // namespace

namespace {

// A call without its object names the function the script called, also where
// the binding goes through a wrapper of its own.
TEST_F(LoginBinding, NilSelfNamesTheScriptsFunction)
{
    struct Case {
        const char* name;
        const char* args;  // the arguments after self, of the right types
    };
    const Case cases[] = {
        {"SelectRole", ", 'x'"}, {"ShowNewRole", ", 1"}, {"MouseDBClick", ", 1, 2"}, {"CancelLogin", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string chunk =
            std::string("local ok, e = pcall(LoginMgr.") + c.name + ", nil" + c.args + ") out = tostring(e)";
        EXPECT_EQ(Eval(chunk), std::string("invalid 'self' in function '") + c.name + "'");
    }
}

} // namespace
