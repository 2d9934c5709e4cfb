// The login worker with a resolver and connector driven by the test: when it
// connects, what it sends, how it stops and how a name failure is reported.
#include "login/login_mgr.h"

#include <chrono>

#include <gtest/gtest.h>

#include "tests/logic/login/login_mgr_test_util.h"

namespace {

using namespace logintest;

class LoginWorker : public LoginCore {};

TEST_F(LoginWorker, TimeoutZeroEndsAtOnceWithoutConnecting)
{
    mgr->StartLogin("localhost", 7000, "a", "p", 0);
    EXPECT_EQ(1, mgr->GetLoginState());
    plat::AdvanceTestClock(5000);
    mgr->CancelLogin();   // joins the worker: it has ended by itself
    EXPECT_EQ(0, net->resolves);
    EXPECT_EQ(0, net->connects);
    EXPECT_EQ(0, mgr->GetLoginState());
}

// A login whose port or texts would be cut names another server or another
// account: it is refused before anything starts, with a game log line
// naming the fault, and the attempt that runs goes on untouched. What fits
// starts as before.
TEST_F(LoginWorker, ValuesThatWouldBeCutAreRefusedBeforeAnythingStarts)
{
    struct Case {
        const char* name;
        int32_t port;
        std::string account, password;
        int32_t type = 0, encodeMode = 0;
        std::string text1 = "", text2 = "", text3 = "";
        std::string wantLine = "";   // empty: the login starts
    };
    const std::string a31(31, 'a'), a32(32, 'a');
    const Case cases[] = {
        {"port 99999", 99999, "a", "p", 0, 0, "", "", "", "Login refused: port 99999 is outside 1 to 65535"},
        {"port 65536", 65536, "a", "p", 0, 0, "", "", "", "Login refused: port 65536 is outside 1 to 65535"},
        {"port 0", 0, "a", "p", 0, 0, "", "", "", "Login refused: port 0 is outside 1 to 65535"},
        {"port -1", -1, "a", "p", 0, 0, "", "", "", "Login refused: port -1 is outside 1 to 65535"},
        {"port 65535", 65535, "a", "p"},
        {"port 1", 1, "a", "p"},
        {"account 31", 7000, a31, "p"},
        {"account 32", 7000, a32, "p", 0, 0, "", "", "",
         "Login refused: the account does not fit its field (32 bytes, at most 31)"},
        // The AES form carries the ciphertext of 63 characters whole.
        {"AES 63", 7000, "a", std::string(63, 'p')},
        {"AES 64", 7000, "a", std::string(64, 'p'), 0, 0, "", "", "",
         "Login refused: the password does not fit its field (64 bytes, at most 63)"},
        {"plain 255", 7000, "a", std::string(255, 'p'), 1},
        {"plain 256", 7000, "a", std::string(256, 'p'), 1, 0, "", "", "",
         "Login refused: the password does not fit its field (256 bytes, at most 255)"},
        // Base64 of "account password": 189 bytes make 252 characters, 190 make 256.
        {"Base64 189", 7000, "a", std::string(187, 'p'), 0, 1},
        {"Base64 190", 7000, "a", std::string(188, 'p'), 0, 1, "", "", "",
         "Login refused: the password does not fit its field (256 bytes, at most 255)"},
        {"text 1", 7000, "a", "p", 0, 0, std::string(33, 'x'), "", "",
         "Login refused: the text 1 does not fit its field (33 bytes, at most 32)"},
        {"text 2", 7000, "a", "p", 0, 0, "", "123456", "",
         "Login refused: the text 2 does not fit its field (6 bytes, at most 5)"},
        {"text 3", 7000, "a", "p", 0, 0, "", "", std::string(33, 'x'),
         "Login refused: the text 3 does not fit its field (33 bytes, at most 32)"},
        {"texts at their limits", 7000, "a", "p", 0, 0, std::string(32, 'x'), "12345", std::string(32, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An attempt that runs when the refused one comes.
        mgr->ResetPWDEncodeMode(0);
        ASSERT_EQ(1, mgr->StartLogin("first", 7000, "first", "pw"));
        {
            std::lock_guard<std::mutex> hold(GameLogLock());
            GameLog().clear();
        }
        mgr->ResetPWDEncodeMode(c.encodeMode);
        const int32_t started = mgr->StartLogin("other", c.port, c.account.c_str(), c.password.c_str(), -1, c.type,
                                                c.text1.c_str(), c.text2.c_str(), 0, c.text3.c_str());
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> hold(GameLogLock());
            lines = GameLog();
        }
        if (c.wantLine.empty()) {
            EXPECT_EQ(1, started);
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ("other", mgr->GetHost());
            EXPECT_EQ(c.port, mgr->GetPort());
        } else {
            EXPECT_EQ(0, started);
            EXPECT_EQ(std::vector<std::string>{c.wantLine}, lines);
            EXPECT_EQ("first", mgr->GetHost());
            EXPECT_EQ(7000, mgr->GetPort());
            EXPECT_EQ("first", mgr->GetAccount());
        }
        EXPECT_EQ(1, mgr->GetLoginState());
        EXPECT_TRUE(mgr->HasWorker());
        mgr->CancelLogin();
    }
    // Nothing tried to reach a server: no clock passed for a connect.
    EXPECT_EQ(0, net->connects);
}

// The refused login sends nothing; the next good one connects to its own
// port and carries its own account.
TEST_F(LoginWorker, ARefusedLoginSendsNothing)
{
    EXPECT_EQ(0, mgr->StartLogin("localhost", 7000 + 65536, "a", "p"));
    EXPECT_EQ(0, mgr->StartLogin("localhost", 7000, std::string(40, 'b').c_str(), "p"));
    EXPECT_EQ(0, mgr->GetLoginState());
    EXPECT_FALSE(mgr->HasWorker());
    EXPECT_EQ(1, mgr->StartLogin("localhost", 7001, "c", "p"));
    ASSERT_TRUE(AdvanceUntilConnects(1));
    ASSERT_TRUE(PollUntilHandedOver());
    std::lock_guard<std::mutex> hold(net->m);
    EXPECT_EQ(std::vector<std::string>{"127.0.0.1:7001"}, net->connectedTo);
    ASSERT_EQ(1u, net->made.size());
    ASSERT_EQ(1u, net->made[0]->sent.size());
    EXPECT_STREQ("c", reinterpret_cast<const char*>(&net->made[0]->sent[0][2]));
}

// A server switch to a port of 0 or with a token the request would cut
// cannot reach the new server: the player is back at the login screen as
// after a dropped connection, and the game log says why.
TEST_F(LoginWorker, ASwitchThatCannotBeMadeReturnsToTheLoginScreen)
{
    struct Case {
        int32_t port;
        std::string token;
        std::string wantLine;
    };
    const Case cases[] = {
        {0, "tok", "Server switch refused: port 0 is outside 1 to 65535"},
        {7100, std::string(50, 't'), "Server switch refused: the switch token does not fit its field (50 bytes, "
                                     "at most 49)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantLine);
        FakeConnection* conn = LogIn();
        ASSERT_NE(nullptr, conn);
        // As the player set's switch message does.
        mgr->SetLoginMode(kLoginModeServerSwitch);
        SSetServerConnection(nullptr);
        mgr->Reset();
        {
            std::lock_guard<std::mutex> hold(GameLogLock());
            GameLog().clear();
        }
        ClearLog();
        mgr->StartSwitchLogin("10.0.0.9", c.port, c.token.c_str(), 1);
        EXPECT_EQ(0, mgr->GetLoginState());
        EXPECT_FALSE(mgr->HasWorker());
        EXPECT_EQ("Disconnect 0;", Log());
        EXPECT_TRUE(LoadScreenCalls().empty());
        EXPECT_EQ(kLoginModeLoginScreen, mgr->GetResumeMode());
        EXPECT_EQ("", mgr->GetAccount());
        std::lock_guard<std::mutex> hold(GameLogLock());
        EXPECT_EQ(std::vector<std::string>{c.wantLine}, GameLog());
    }
    // A token of 49 bytes is carried whole.
    mgr->StartSwitchLogin("10.0.0.9", 7100, std::string(49, 't').c_str(), 1);
    EXPECT_EQ(1, mgr->GetLoginState());
    mgr->CancelLogin();
}

TEST_F(LoginWorker, OneTryASecondUntilOneSends)
{
    net->notConnected = true;
    mgr->StartLogin("localhost", 7000, "a", "p");
    EXPECT_FALSE(net->WaitFor([&] { return net->connects > 0; }, 50));   // none before a second has passed
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(AdvanceUntilConnects(n));
        std::lock_guard<std::mutex> hold(net->m);
        EXPECT_EQ(n, net->connects);
        EXPECT_EQ("127.0.0.1:7000", net->connectedTo.back());
    }
    mgr->PollStep();
    EXPECT_EQ(1, mgr->GetLoginState());
    {
        std::lock_guard<std::mutex> hold(net->m);
        net->notConnected = false;
    }
    ASSERT_TRUE(AdvanceUntilConnects(4));
    ASSERT_TRUE(PollUntilHandedOver());
    std::lock_guard<std::mutex> hold(net->m);
    EXPECT_EQ(4, net->connects);
    FakeConnection* conn = net->made.back().get();
    EXPECT_EQ(CoreConnection(), conn);
    EXPECT_EQ(0, conn->closes);
    ASSERT_EQ(1u, conn->sent.size());
    // The three that never connected were closed again, unsent.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(1, net->made[i]->closes);
        EXPECT_TRUE(net->made[i]->sent.empty());
    }
}

TEST_F(LoginWorker, RequestCarriesTheLowerCasedAccount)
{
    std::string account = "MiXeD_Case";
    const char* scriptText = account.c_str();
    mgr->StartLogin("localhost", 7000, scriptText, "secret");
    EXPECT_EQ("MiXeD_Case", account);   // the caller's text is not touched
    ASSERT_TRUE(AdvanceUntilConnects(1));
    ASSERT_TRUE(PollUntilHandedOver());
    std::lock_guard<std::mutex> hold(net->m);
    const Bytes& req = net->made.back()->sent.at(0);
    ASSERT_EQ(482u, req.size());
    EXPECT_EQ(2, req[0]);
    EXPECT_EQ(0, req[1]);
    EXPECT_STREQ("mixed_case", reinterpret_cast<const char*>(&req[2]));
    EXPECT_EQ(519u, LoadLe32(&req[34]));
    EXPECT_EQ("mixed_case", mgr->GetAccount());
}

TEST_F(LoginWorker, StartLoginDuringAnAttemptFreesTheUnsentConnection)
{
    mgr->StartLogin("localhost", 7000, "a", "p");
    ASSERT_TRUE(AdvanceUntilConnects(1));
    // The worker has handed its connection back, but no poll took it.
    std::shared_ptr<FakeConnection> first;
    {
        std::lock_guard<std::mutex> hold(net->m);
        first = net->made.back();
    }
    mgr->StartLogin("other", 7001, "b", "q");
    EXPECT_EQ(1, first->closes);
    EXPECT_EQ(nullptr, CoreConnection());
    EXPECT_EQ(1, mgr->GetLoginState());
    EXPECT_EQ("other", mgr->GetHost());
    mgr->PollStep();
    EXPECT_EQ(1, mgr->GetLoginState());   // nothing left to hand over
}

TEST_F(LoginWorker, SwitchLoginUsesTheSwitchAddressOnlyWithAToken)
{
    mgr->StartLogin("localhost", 7000, "a", "p");
    mgr->StartSwitchLogin("10.0.0.9", 7100, "", 1);
    ASSERT_TRUE(AdvanceUntilConnects(1));
    {
        std::lock_guard<std::mutex> hold(net->m);
        EXPECT_EQ("127.0.0.1:7000", net->connectedTo.back());
    }
    mgr->StartSwitchLogin("10.0.0.9", 7100, "token-1", 0);
    ASSERT_TRUE(AdvanceUntilConnects(2));
    ASSERT_TRUE(PollUntilHandedOver());
    std::lock_guard<std::mutex> hold(net->m);
    EXPECT_EQ("10.0.0.9:7100", net->connectedTo.back());
    const Bytes& req = net->made.back()->sent.at(0);
    EXPECT_STREQ("token-1", reinterpret_cast<const char*>(&req[432]));
}

// A server switch keeps the player control's loading screen up for 2,000 ms
// from its start; an ordinary login leaves the loading screen alone.
TEST_F(LoginWorker, SwitchLoginShowsTheLoadingScreenUntilItsDeadline)
{
    mgr->StartLogin("localhost", 7000, "a", "p");
    EXPECT_TRUE(LoadScreenCalls().empty());
    plat::AdvanceTestClock(250);
    const uint32_t start = plat::TickCount();
    mgr->StartSwitchLogin("localhost", 7100, "tok", 0);
    EXPECT_EQ(LoadScreenCalls(),
              (std::vector<std::string>{"ShowLoadEffect", "StopLoadTime " + std::to_string(start + 2000)}));
    // Nothing more while it connects and hands the connection over.
    ASSERT_TRUE(AdvanceUntilConnects(1));
    ASSERT_TRUE(PollUntilHandedOver());
    EXPECT_EQ(2u, LoadScreenCalls().size());
}

TEST_F(LoginWorker, SwitchLoginWithoutRoleSelectionGoesStraightIn)
{
    mgr->StartLogin("localhost", 7000, "a", "p");
    mgr->StartSwitchLogin("localhost", 7100, "tok", 0);
    ASSERT_TRUE(AdvanceUntilConnects(1));
    ASSERT_TRUE(PollUntilHandedOver());
    ClearLog();
    Deliver(Result(1));
    EXPECT_EQ(8, mgr->GetLoginState());
    EXPECT_EQ("", Log());
}

TEST_F(LoginWorker, NameFailureReportedOncePerCodeAndNotMoreThanEveryFiveSeconds)
{
    net->resolveError = -2;
    net->connectFails = true;
    mgr->StartLogin("no.such.host", 7000, "a", "p");
    // The name failure's own lines (the failed connects have theirs).
    auto lines = [] {
        std::lock_guard<std::mutex> hold(GameLogLock());
        std::vector<std::string> dnsLines;
        for (const std::string& line : GameLog())
            if (line.rfind("DNSFailed:", 0) == 0)
                dnsLines.push_back(line);
        return dnsLines;
    };
    ASSERT_TRUE(AdvanceUntilConnects(1));
    {
        std::lock_guard<std::mutex> hold(net->m);
        EXPECT_EQ("no.such.host:7000", net->connectedTo.back());   // used unresolved
    }
    mgr->PollStep();
    ASSERT_EQ(1u, lines().size());
    EXPECT_EQ("DNSFailed:Host no.such.host Error:-2", lines()[0]);
    // The same code again: no new report.
    ASSERT_TRUE(AdvanceUntilConnects(2));
    mgr->PollStep();
    EXPECT_EQ(1u, lines().size());
    // Another code within five seconds: still none.
    {
        std::lock_guard<std::mutex> hold(net->m);
        net->resolveError = -3;
    }
    ASSERT_TRUE(AdvanceUntilConnects(3));
    mgr->PollStep();
    EXPECT_EQ(1u, lines().size());
    // Six seconds later the new code is reported.
    plat::SetTestClock(plat::TickCount(), plat::UnixTime() + 6);
    ASSERT_TRUE(AdvanceUntilConnects(4));
    mgr->PollStep();
    ASSERT_EQ(2u, lines().size());
    EXPECT_EQ("DNSFailed:Host no.such.host Error:-3", lines()[1]);
}

TEST_F(LoginWorker, WallClockTimeoutEndsTheWorker)
{
    net->connectFails = true;
    mgr->StartLogin("localhost", 7000, "a", "p", 3);
    ASSERT_TRUE(AdvanceUntilConnects(1));
    plat::SetTestClock(plat::TickCount(), plat::UnixTime() + 3);
    plat::AdvanceTestClock(2000);
    // The worker ends by itself: stopping it needs no wait.
    const auto t0 = std::chrono::steady_clock::now();
    mgr->CancelLogin();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(0, mgr->GetLeftWorkerCount());
}

class LoginWorkerHang : public LoginWorker, public ::testing::WithParamInterface<bool> {};

TEST_P(LoginWorkerHang, StopReturnsInBoundedTimeWhileANetworkCallHangs)
{
    const bool hangInConnect = GetParam();
    {
        std::lock_guard<std::mutex> hold(net->m);
        (hangInConnect ? net->holdConnect : net->holdResolve) = true;
    }
    mgr->SetStopWaitMs(200);
    mgr->StartLogin("localhost", 7000, "a", "p");
    plat::AdvanceTestClock(SClientLoginMgr::kConnectIntervalMs + 1);
    ASSERT_TRUE(net->WaitFor([&] { return hangInConnect ? net->inConnect : net->inResolve; }));

    const auto t0 = std::chrono::steady_clock::now();
    mgr->CancelLogin();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(0, mgr->GetLoginState());
    EXPECT_EQ(1, mgr->GetLeftWorkerCount());

    // Released, the left worker ends and closes what it opened; nothing
    // reaches the module or the core.
    net->Release();
    for (int i = 0; i < 10000 && mgr->GetLeftWorkerCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(0, mgr->GetLeftWorkerCount());
    mgr->PollStep();
    EXPECT_EQ(nullptr, CoreConnection());
    std::lock_guard<std::mutex> hold(net->m);
    for (const auto& c : net->made) {
        EXPECT_EQ(1, c->closes);
        EXPECT_TRUE(c->sent.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(ResolverOrConnect, LoginWorkerHang, ::testing::Bool());

TEST(LoginDefaultNet, ResolvesDottedAndLocalNames)
{
    SLoginNetOps ops = SDefaultLoginNetOps();
    std::string dotted;
    EXPECT_EQ(0, ops.resolve("127.0.0.1", &dotted));
    EXPECT_EQ("127.0.0.1", dotted);
    dotted.clear();
    EXPECT_EQ(0, ops.resolve("localhost", &dotted));
    EXPECT_EQ("127.0.0.1", dotted);
    EXPECT_NE(0, ops.resolve("name.invalid", &dotted));
}

} // namespace
