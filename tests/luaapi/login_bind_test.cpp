// The login module as the scripts see it: LoginMgr and the role records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "config/text_filter.h"
#include "luaapi/client_all.h"
#include "tests/config/table_fixture.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/login/login_mgr_test_util.h"
#include "tests/support/test_support.h"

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
    // Runs a chunk and answers its results joined by "|", or "ERROR: message".
    std::string Run(const std::string& chunk)
    {
        return zkluaapi_test::EvalOn(core->GetScriptEnv()->GetLuaState(), chunk);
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
    EXPECT_EQ(2u, mgr->GetRole(0).Freeze);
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
        {"SelectRole", ", 'x'"}, {"ShowNewRole", ", 1, 0"}, {"MouseDBClick", ", 1, 2"}, {"CancelLogin", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string chunk =
            std::string("local ok, e = pcall(LoginMgr.") + c.name + ", nil" + c.args + ") out = tostring(e)";
        EXPECT_EQ(Eval(chunk), std::string("invalid 'self' in function '") + c.name + "'");
    }
}

// ---------------------------------------------------------------- registration

// The functions registered in the class table of SClientLoginMgr, in order,
// read from the generated package source next to the test programs' folder.
std::vector<std::string> GeneratedLoginRegistrations()
{
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    std::string dir(exe, static_cast<size_t>(n));
    dir.erase(dir.rfind('/'));
    std::ifstream in(dir + "/../luaapi/tolua_client_all.cpp");
    std::vector<std::string> names;
    std::string line;
    bool inClass = false;
    while (std::getline(in, line)) {
        if (line.find("tolua_beginmodule(tolua_S,\"SClientLoginMgr\");") != std::string::npos) {
            inClass = true;
        } else if (inClass && line.find("tolua_endmodule(tolua_S);") != std::string::npos) {
            break;
        } else if (inClass) {
            const std::string fn = "tolua_function(tolua_S,\"";
            const size_t at = line.find(fn);
            if (at != std::string::npos) {
                const size_t from = at + fn.size();
                names.push_back(line.substr(from, line.find('"', from) - from));
            }
        }
    }
    return names;
}

// 49 names and 50 registrations in the scripts' order: ShowLoginAccount is
// registered twice, and both of them behave alike. The two password modes
// are global numbers.
TEST_F(LoginBinding, FunctionsInRegistrationOrder)
{
    const std::vector<std::string> want = {
        "StartLogin", "CancelLogin", "IsPlaying", "PrepareSelRole", "PrepareCreateRole", "SelectRole",
        "CreateRole", "DelRole", "ShowRole", "ShowNewRole", "HideRole", "RoltateRole", "MouseHover",
        "MouseClick", "MouseDBClick", "ReqCreatePwd", "ReplyCreatePwd", "GetChannelNum", "ReturnNewRole",
        "GetCurSelIdx", "SwitchRoleList", "GetTotalRoleCnt", "Rename", "GetSvrId", "ResetPWDEncodeMode",
        "GetProfGameTrick", "GetProfHistroy", "GetProfNickName", "GetProfIntro", "GetProfSkillDesc",
        "GetProfDiff", "GetProfDef", "GetFaceNum", "GetHairStyleNum", "GetHairColorNum", "SwitchNewRoleFace",
        "SwitchNewRoleHairStyle", "SwitchNewRoleHairColor", "ShowLoginAccount", "ShowLoginAccount",
        "ShowStartBackScence", "GetHairDesc", "GetFaceDesc", "GetHairColor", "GetOnlineTime", "TurnRole",
        "GetNewroleName", "GetNewroleTbWordCnt", "GainAllNewroleWord", "TurnFront"};
    ASSERT_EQ(want.size(), 50u);
    EXPECT_EQ(GeneratedLoginRegistrations(), want);

    EXPECT_EQ(Run("local n = 0 for k, v in pairs(SClientLoginMgr) do "
                  "if type(v) == 'function' and k:sub(1, 2) ~= '__' then n = n + 1 end end return n"),
              "49");
    EXPECT_EQ(Run("return client_pwd_encode_aes, client_pwd_encode_base64"), "0|1");
    EXPECT_EQ(Run("return LoginMgr:ShowLoginAccount()"), "");
    EXPECT_EQ(Log(), "OnShowAccount;");
    EXPECT_EQ(Run("return LoginMgr:ShowLoginAccount(1)"),
              "ERROR: error in function 'ShowLoginAccount'.\n     argument #2 is 'number'; '[no object]' expected.\n");
    // The ignored number after the model index is not optional.
    EXPECT_EQ(Run("return LoginMgr:ShowNewRole(1)"),
              "ERROR: error in function 'ShowNewRole'.\n     argument #3 is '[no object]'; 'number' expected.\n");
}

// ---------------------------------------------------------------- password

// Whether a key or a string value of any table reachable from the globals
// holds the text.
bool GlobalsHoldText(lua_State* L, const std::string& text)
{
    // The needle comes in through a global of its own, gone before the walk.
    lua_pushstring(L, text.c_str());
    lua_setglobal(L, "needle_for_walk");
    const std::string found = zkluaapi_test::EvalOn(
        L, "local needle = needle_for_walk needle_for_walk = nil "
           "local seen = {} "
           "local function walk(t) if seen[t] then return false end seen[t] = true "
           "for k, v in pairs(t) do "
           "if type(k) == 'string' and k:find(needle, 1, true) then return true end "
           "if type(v) == 'string' and v:find(needle, 1, true) then return true end "
           "if type(v) == 'table' and walk(v) then return true end end return false end "
           "return tostring(walk(_G))");
    EXPECT_TRUE(found == "true" || found == "false") << found;
    return found != "false";
}

// The password passes through the call only: no global of the scripts and
// no line of the game log holds it, and the worker's copy is wiped once the
// request is out. The module keeps its own for the automatic login again
// after a lost connection.
TEST_F(LoginBinding, PasswordIsNeitherKeptInLuaNorLogged)
{
    const std::string password = "Hush-7f3a-Secret";
    lua_State* L = core->GetScriptEnv()->GetLuaState();
    const std::string chunk = "LoginMgr:StartLogin('localhost', 7000, 'alice', '" + password + "')";
    ASSERT_EQ(Run(chunk), "");
    EXPECT_FALSE(GlobalsHoldText(L, password));
    EXPECT_TRUE(AdvanceUntilConnects(1));
    EXPECT_TRUE(PollUntilHandedOver());
    {
        std::lock_guard<std::mutex> hold(net->m);
        ASSERT_EQ(net->made.size(), 1u);
        ASSERT_EQ(net->made[0]->sent.size(), 1u);
        EXPECT_EQ(net->made[0]->sent[0].size(), 482u);
    }
    EXPECT_FALSE(mgr->AttemptHoldsPassword());
    EXPECT_TRUE(mgr->HasPassword());
    EXPECT_FALSE(GlobalsHoldText(L, password));
    std::lock_guard<std::mutex> hold(GameLogLock());
    for (const std::string& line : GameLog())
        EXPECT_EQ(line.find(password), std::string::npos) << line;
}

// ---------------------------------------------------------------- role screen

// The role choice on the wire is the one the independent peer encodes.
TEST_F(LoginBinding, SelectRoleSendsThePeersRequestOnlyInState3)
{
    FakeConnection* conn = LogIn();
    Deliver(Result(1));
    ASSERT_NE(mgr->GetLoginState(), 3);
    const size_t before = conn->sent.size();
    EXPECT_EQ(Run("return LoginMgr:SelectRole('bob', 5)"), "");
    EXPECT_EQ(conn->sent.size(), before);
    Deliver(RoleList({{.name = "bob"}}));
    ASSERT_EQ(mgr->GetLoginState(), 3);
    EXPECT_EQ(Run("return LoginMgr:SelectRole('bob')"), "");
    ASSERT_EQ(conn->sent.size(), before + 1);
    const zktest::CommandResult peer =
        zktest::RunTool("login_codec.py", {"role-request"}, R"({"sub": 3, "name": "bob"})");
    ASSERT_EQ(peer.exitCode, 0);
    const std::vector<uint8_t>& got = conn->sent.back();
    EXPECT_EQ(zktest::ToHex(std::string(got.begin(), got.end())) + "\n", peer.out);
    // In state 7 now: a second choice sends nothing.
    EXPECT_EQ(Run("return LoginMgr:SelectRole('bob')"), "");
    EXPECT_EQ(conn->sent.size(), before + 1);
}

TEST_F(LoginBinding, RoleFlagsAreUnsignedAndTextsStayTheRecords)
{
    LogIn();
    Deliver(Result(1));
    Deliver(RoleList({{.name = "carol"}}));
    struct Case {
        const char* chunk;
        const char* want;
    };
    const Case cases[] = {
        {"local r = lastRoles[1] r.Freeze = -1 return r.Freeze", "4294967295"},
        {"local r = lastRoles[1] r.FobidChat = 2^32 + 3 return r.FobidChat", "3"},
        {"local r = lastRoles[1] r.Level = 0/0 return r.Level", "0"},
        {"lastRoles[1].Rename = 'x'",
         "ERROR: invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
        {"return LoginMgr:GetProfDiff(5), LoginMgr:GetNewroleName(0, 1), LoginMgr:GetNewroleTbWordCnt(0)", "-1||0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(Run(c.chunk), c.want);
    }
    EXPECT_EQ(mgr->GetRole(0).Freeze, 0xFFFFFFFFu);
    EXPECT_EQ(mgr->GetRole(0).Rename, 0u);
}

// ---------------------------------------------------------------- name words

class LoginNameWords : public LoginBinding {
protected:
    void SetUp() override
    {
        LoginBinding::SetUp();
        table = cfgtest::ParseRows(creator, {{{0, "Ash"}}, {{0, "Birch"}}, {{0, "Cedar"}}, {{0, "Dusk"}}, {{0, "Elm"}}});
        ASSERT_NE(table, nullptr);
        saved = SGetClientCfgList().m_nameGen[2];
        SGetClientCfgList().m_nameGen[2] = new FixedReader(table.get());
    }
    void TearDown() override
    {
        ILogicCfgReader*& slot = SGetClientCfgList().m_nameGen[2];
        slot->Release();
        slot = saved;
        LoginBinding::TearDown();
    }
    SNameGenAttrCreator creator;
    cfgtest::TablePtr table;
    ILogicCfgReader* saved = nullptr;
};

// Table 3 of the name words has five rows; the global table keeps rows 1, 3
// and 5 under their own numbers.
TEST_F(LoginNameWords, CountRowsAndTheOddRowsAsAGlobal)
{
    struct Case {
        const char* chunk;
        const char* want;
    };
    const Case cases[] = {
        {"return LoginMgr:GetNewroleTbWordCnt(3), LoginMgr:GetNewroleTbWordCnt(2)", "5|0"},
        {"return LoginMgr:GetNewroleName(3, 1), LoginMgr:GetNewroleName(3, 5), LoginMgr:GetNewroleName(3, 6)",
         "Ash|Elm|"},
        {"LoginMgr:GainAllNewroleWord(3, 'Words') local n = 0 for _ in pairs(Words) do n = n + 1 end "
         "return n, Words[1], Words[2], Words[3], Words[4], Words[5]",
         "3|Ash|nil|Cedar|nil|Elm"},
        {"Other = 'kept' LoginMgr:GainAllNewroleWord(11, 'Other') LoginMgr:GainAllNewroleWord(0, 'Other') "
         "return Other",
         "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(Run(c.chunk), c.want);
    }
}

} // namespace
