// What a reset does by its resume mode, entering the game, the automatic
// login and the login key setting.
#include "login/login_mgr.h"

#include <gtest/gtest.h>

#include "login/login_scene.h"
#include "tests/logic/login/login_mgr_test_util.h"
#include "tests/support/test_support.h"

namespace {

using namespace logintest;

// Adds a helper that takes the core to the role list; the tests start from it or from a fresh
// manager.
class LoginReset : public LoginCore {
protected:
    // Logged in with a role list of two.
    FakeConnection* ToRoleList()
    {
        FakeConnection* conn = LogIn("Alice", "pw");
        Deliver(Result(1));
        Deliver(RoleList({{.name = "alice"}, {.name = "bob"}}));
        // Login state 3 is the role list after the login result and the list arrive.
        EXPECT_EQ(3, mgr->GetLoginState());
        return conn;
    }
};

TEST_F(LoginReset, PublishedToTheScripts)
{
    // The scripts see LoginMgr as a userdata global.
    EXPECT_TRUE(core->GetScriptEnv()->DoString("published = type(LoginMgr)"));
    EXPECT_EQ("userdata", coretest::LuaGlobal(core->GetScriptEnv()->GetLuaState(), "published"));
    EXPECT_EQ(0, mgr->GetLoginState());
    EXPECT_EQ(-1, mgr->GetCurSelIdx());
    EXPECT_EQ(0u, mgr->GetOnlineTime());
}

TEST_F(LoginReset, BackToTheLoginScreen)
{
    FakeConnection* conn = ToRoleList();
    // Exit mode 0 clears the account, host, password and roles, closes the connection once, and
    // shows the scene again.
    SExcExit(core, 0);
    EXPECT_EQ(0, mgr->GetLoginState());
    EXPECT_EQ(0, mgr->GetRoleCount());
    EXPECT_EQ("", mgr->GetAccount());
    EXPECT_EQ("", mgr->GetHost());
    EXPECT_FALSE(mgr->HasPassword());
    EXPECT_EQ(1, mgr->GetCanCreateRole());
    EXPECT_TRUE(mgr->GetScene().IsActive());
    EXPECT_EQ(-1, mgr->GetCurSelIdx());
    EXPECT_EQ(1, conn->closes);
    EXPECT_EQ(0, mgr->GetResumeMode());
}

TEST_F(LoginReset, LostConnectionLogsInAgainWithTheStoredValues)
{
    ToRoleList();
    // After a full login, every stored value is present, so the resume mode turns to automatic
    // login.
    mgr->CheckAutoLogin();
    ASSERT_EQ(kLoginModeAutoLogin, mgr->GetResumeMode());
    // Exit mode 1 starts a new login (state 1) from the stored host and account and clears the
    // resume mode.
    SExcExit(core, 1);
    EXPECT_EQ(1, mgr->GetLoginState());
    EXPECT_EQ(0, mgr->GetResumeMode());
    EXPECT_EQ("localhost", mgr->GetHost());
    EXPECT_EQ("alice", mgr->GetAccount());
    EXPECT_EQ(0xFFFFFFFFu, mgr->GetTimeoutSec());
    ASSERT_TRUE(AdvanceUntilConnects(2));
    ASSERT_TRUE(PollUntilHandedOver());
    // net->m guards connectedTo and made.
    std::lock_guard<std::mutex> hold(net->m);
    EXPECT_EQ("127.0.0.1:7000", net->connectedTo.back());
    // The account is sent NUL-terminated from offset 2 of the first message, lower-cased from the
    // "Alice" given to LogIn.
    EXPECT_STREQ("alice", reinterpret_cast<const char*>(&net->made.back()->sent.at(0)[2]));
}

TEST_F(LoginReset, AutomaticLoginNeedsEveryValueAndNoWebStart)
{
    struct Case {
        const char* label;
        int32_t startMode;
        const char* password;
        int32_t wantMode;
    };
    const Case cases[] = {
        {"normal", 0, "pw", kLoginModeAutoLogin},
        {"web start", kLoginStartModeWeb, "pw", kLoginModeLoginScreen},
        {"no password", 0, "", kLoginModeLoginScreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SSetLoginStartMode(c.startMode);
        mgr->SetLoginMode(kLoginModeLoginScreen);
        mgr->StartLogin("localhost", 7000, "a", c.password);
        mgr->CheckAutoLogin();
        EXPECT_EQ(c.wantMode, mgr->GetResumeMode());
        // Cancelling between cases makes each case start from no login.
        mgr->CancelLogin();
    }
    // Nothing stored at all.
    SSetLoginStartMode(0);
    mgr->SetLoginMode(kLoginModeLoginScreen);
    // Reset drops the stored values, so nothing qualifies for automatic login.
    mgr->Reset();
    mgr->CheckAutoLogin();
    EXPECT_EQ(kLoginModeLoginScreen, mgr->GetResumeMode());
}

TEST_F(LoginReset, BackToTheRoleListKeepsTheConnection)
{
    for (int32_t startMode : {0, kLoginStartModeWeb}) {
        SCOPED_TRACE(startMode);
        SSetLoginStartMode(startMode);
        mgr->SetLoginMode(kLoginModeLoginScreen);
        // Cancel and drop the core's connection, so the second pass starts like the first.
        mgr->CancelLogin();
        SSetServerConnection(nullptr);
        FakeConnection* conn = ToRoleList();
        mgr->SelectRole("alice");
        ClearLog();
        // Only ExitGame is logged; the connection stays open and the manager waits in state 6 for
        // the next role list.
        SExc2Rolelist();
        EXPECT_EQ("ExitGame;", Log());
        EXPECT_EQ(6, mgr->GetLoginState());
        EXPECT_EQ(0, mgr->GetRoleCount());
        EXPECT_EQ(0, mgr->GetSceneView());
        EXPECT_EQ(CoreConnection(), conn);
        EXPECT_EQ(0, conn->closes);
        EXPECT_EQ("alice", mgr->GetAccount());
        // The web start stays in this mode; the others are done with it.
        EXPECT_EQ(startMode == kLoginStartModeWeb ? kLoginModeRoleList : kLoginModeLoginScreen, mgr->GetResumeMode());
        // The next role list shows the role screen again.
        Deliver(RoleList({{.name = "alice"}}));
        EXPECT_EQ(3, mgr->GetLoginState());
    }
}

TEST_F(LoginReset, ServerSwitchLeavesTheSceneAndReconnectsWithItsToken)
{
    ToRoleList();
    mgr->SelectRole("alice");
    mgr->BeginEnterGame();
    // 200 ms is past the entry delay, so one PollStep reaches state 9.
    plat::AdvanceTestClock(200);
    mgr->PollStep();
    ASSERT_EQ(9, mgr->GetLoginState());
    EXPECT_FALSE(mgr->GetScene().IsActive());

    // In server-switch mode, exit keeps the account and leaves the scene as it is.
    mgr->SetLoginMode(kLoginModeServerSwitch);
    SExcExit(core, 0);
    EXPECT_EQ(0, mgr->GetLoginState());
    EXPECT_FALSE(mgr->GetScene().IsActive());   // untouched by a switch
    EXPECT_EQ(0, mgr->GetResumeMode());
    EXPECT_EQ("alice", mgr->GetAccount());      // kept for the switch login

    mgr->StartSwitchLogin("localhost", 7300, "tok", 0);
    EXPECT_FALSE(mgr->GetScene().IsActive());   // no role selection: no scene
    ASSERT_TRUE(AdvanceUntilConnects(2));
    ASSERT_TRUE(PollUntilHandedOver());
    std::lock_guard<std::mutex> hold(net->m);
    EXPECT_EQ("127.0.0.1:7300", net->connectedTo.back());
}

TEST_F(LoginReset, EnteringTheGameAfter120Ms)
{
    ToRoleList();
    mgr->SelectRole("alice");
    mgr->BeginEnterGame();
    EXPECT_TRUE(mgr->GetScene().IsActive());
    // At exactly 120 ms the manager is still in state 8; one more millisecond enters the game.
    plat::AdvanceTestClock(120);
    mgr->PollStep();
    EXPECT_EQ(8, mgr->GetLoginState());
    EXPECT_EQ(0, mgr->IsPlaying());
    plat::AdvanceTestClock(1);
    mgr->PollStep();
    EXPECT_EQ(9, mgr->GetLoginState());
    EXPECT_EQ(1, mgr->IsPlaying());
    EXPECT_FALSE(mgr->GetScene().IsActive());
    EXPECT_EQ(0u, mgr->GetOnlineTime());

    // Online time counts from entering the game; settled becomes 1 only after more than 5000 ms.
    plat::AdvanceTestClock(5000);
    EXPECT_EQ(5000u, mgr->GetOnlineTime());
    EXPECT_EQ(0, mgr->IsInGameSettled());
    plat::AdvanceTestClock(1);
    EXPECT_EQ(1, mgr->IsInGameSettled());

    SExcExit(core, 0);
    EXPECT_EQ(0, mgr->IsInGameSettled());
    EXPECT_EQ(0, mgr->GetLoginState());
}

TEST_F(LoginReset, StartLoginArgumentDefaults)
{
    mgr->StartLogin("h", 1, "a", "p");
    // Without a timeout argument the timeout is 0xFFFFFFFF.
    EXPECT_EQ(0xFFFFFFFFu, mgr->GetTimeoutSec());
    mgr->StartLogin("h", 1, "a", "p", 30, 1);
    EXPECT_EQ(30u, mgr->GetTimeoutSec());
    // Cancelling zeroes the timeout; a second cancel leaves state 0.
    mgr->CancelLogin();
    EXPECT_EQ(0u, mgr->GetTimeoutSec());
    EXPECT_EQ(0, mgr->GetLoginState());
    mgr->CancelLogin();
    EXPECT_EQ(0, mgr->GetLoginState());
}

TEST(LoginKeySetting, ReadFromTheGameSettings)
{
    zktest::TempDir dir;
    std::vector<std::string> lines;
    // The hook lambda captures nothing, so it reaches the local vector through this static
    // pointer.
    static std::vector<std::string>* sink;
    sink = &lines;
    SLoginHostHooks hooks;
    hooks.gameLog = [](const char* line) { sink->push_back(line); };
    SSetLoginHostHooks(hooks);

    const uint8_t given[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    struct Case {
        const char* label;
        const char* file;   // null: no file
        const uint8_t* want;
        size_t logLines;
    };
    // Only a full 32-digit hex key, in either letter case, is taken; a short or non-hex one falls
    // back to the default and logs one line.
    const Case cases[] = {
        {"no file", nullptr, kDefaultLoginKey, 0},
        {"no key", "[Login]\r\nOther=1\r\n", kDefaultLoginKey, 0},
        {"given", "[Login]\r\nAesKey=00112233445566778899AABBccddeeff\r\n", given, 0},
        {"too short", "[Login]\r\nAesKey=0011223344556677\r\n", kDefaultLoginKey, 1},
        {"not hex", "[Login]\r\nAesKey=0011223344556677889900112233445g\r\n", kDefaultLoginKey, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        lines.clear();
        // One file per label; the "no file" path is never written.
        const std::string path = dir / (std::string(c.label) + ".ini");
        if (c.file != nullptr)
            zktest::WriteFile(path, c.file);
        uint8_t key[16] = {};
        SReadLoginKey(path.c_str(), key);
        EXPECT_EQ(0, std::memcmp(key, c.want, 16));
        ASSERT_EQ(c.logLines, lines.size());
        // The line never shows the value.
        for (const std::string& l : lines) {
            EXPECT_EQ(std::string::npos, l.find("0011223344"));
        }
    }
    // The hooks are cleared, so later tests do not log into this test's vector after it is gone.
    SSetLoginHostHooks({});
}

} // namespace
