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
