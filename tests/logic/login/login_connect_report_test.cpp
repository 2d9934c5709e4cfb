// What the login tells the user when it cannot reach the server: the real
// network client against loopback sockets the test opens, the worker's
// once-a-second tries driven by the settable clock.
#include "login/login_mgr.h"

#include <netdb.h>

#include <gtest/gtest.h>

#include "core/net_client.h"
#include "tests/logic/login/login_mgr_test_util.h"
#include "tests/support/test_support.h"

namespace {

using namespace logintest;

using zktest::LoopbackPort;

class LoginConnectReport : public LoginCore {
protected:
    void SetUp() override
    {
        LoginCore::SetUp();
        if (HasFatalFailure())
            return;
        client = SCreateClient();
        ASSERT_NE(client, nullptr);
        // The test's resolver (its answers and counts), the real connect.
        SLoginNetOps ops = MakeOps(net);
        ops.connect = [n = net, c = client](const std::string& address, uint16_t port) {
            IConnection* conn = c->Connect(address.c_str(), port, 0);
            std::lock_guard<std::mutex> hold(n->m);
            ++n->connects;
            n->connectedTo.push_back(address + ":" + std::to_string(port));
            n->cv.notify_all();
            return conn;
        };
        mgr->SetNetOps(ops);
        // The game log says why the login does not get through; the scripts
        // hear nothing of it (an event of that name would show here).
        ASSERT_TRUE(core->GetScriptEnv()->DoString(
            "OnLoginEvent.ConnectFailed = function(...) log = log .. 'ConnectFailed;' end"));
    }
    void TearDown() override
    {
        LoginCore::TearDown();   // the module and its worker end first
        if (client != nullptr) {
            client->Shutdown();
            client->Release();
        }
    }

    // The game log lines that start with `prefix`.
    static std::vector<std::string> Lines(const std::string& prefix)
    {
        std::lock_guard<std::mutex> hold(GameLogLock());
        std::vector<std::string> out;
        for (const std::string& line : GameLog())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    // Polls (bounded) until `n` lines start with `prefix`.
    bool PollUntilLines(const std::string& prefix, size_t n)
    {
        for (int i = 0; i < 5000 && Lines(prefix).size() < n; ++i) {
            mgr->PollStep();
            if (Lines(prefix).size() < n)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Lines(prefix).size() == n;
    }

    IClient* client = nullptr;
};

constexpr const char* kFailed = "Login: no connection to ";

// Nothing listens at the port: the first failed try is logged with the
// host, the port and the reason, then only every tenth retry (tries 11 and
// 21); the tries in between are quiet.
TEST_F(LoginConnectReport, RefusedPortIsLoggedFirstThenEveryTenthRetry)
{
    LoopbackPort closed(false);
    mgr->StartLogin("127.0.0.1", closed.port(), "a", "p");
    ASSERT_TRUE(AdvanceUntilConnects(22));   // try 22 has begun: tries 1 to 21 are noted
    mgr->PollStep();
    const std::string where = "\"127.0.0.1\":" + std::to_string(closed.port());
    const std::string reason = ": connection refused (nothing listens at that port); try ";
    EXPECT_EQ(Lines(kFailed), (std::vector<std::string>{
                                  kFailed + where + reason + "1, trying again every second",
                                  kFailed + where + reason + "11, trying again every second",
                                  kFailed + where + reason + "21, trying again every second",
                              }));
    EXPECT_EQ(1, mgr->GetLoginState());
    EXPECT_EQ("", Log());   // no time-out: the scripts hear nothing yet
}

// A host name the resolver does not know: the name failure's own line, and
// the failed try with the resolver's reason.
TEST_F(LoginConnectReport, UnknownHostIsLoggedWithTheResolversReason)
{
    net->resolveError = EAI_NONAME;
    mgr->StartLogin("no.such.host", 7000, "a", "p");
    ASSERT_TRUE(AdvanceUntilConnects(1));
    ASSERT_TRUE(PollUntilLines(kFailed, 1));
    EXPECT_EQ(Lines(kFailed)[0], std::string(kFailed) + "\"no.such.host\":7000: the host name could not be resolved: " +
                                     gai_strerror(EAI_NONAME) + "; try 1, trying again every second");
    EXPECT_EQ(Lines("DNSFailed:"), (std::vector<std::string>{"DNSFailed:Host no.such.host Error:" +
                                                              std::to_string(EAI_NONAME)}));
}

// A host with a stray space: the lines quote the host, so the space shows
// (and the connect fails on the name, not on a refusal).
TEST_F(LoginConnectReport, TheHostIsQuotedSoAStraySpaceShows)
{
    mgr->StartLogin(" 127.0.0.1", 7000, "a", "p");
    ASSERT_TRUE(AdvanceUntilConnects(1));
    ASSERT_TRUE(PollUntilLines(kFailed, 1));
    EXPECT_EQ(Lines(kFailed)[0], std::string(kFailed) +
                                     "\" 127.0.0.1\":7000: the address is not a dotted IPv4 address; try 1, "
                                     "trying again every second");
}

// With a time-out the worker gives up: one line says so with the last
// reason; the scripts hear nothing of it.
TEST_F(LoginConnectReport, TimeOutGivesUpWithOneLineAndNoEvent)
{
    LoopbackPort closed(false);
    mgr->StartLogin("127.0.0.1", closed.port(), "a", "p", 3);
    ASSERT_TRUE(AdvanceUntilConnects(2));
    plat::SetTestClock(plat::TickCount(), plat::UnixTime() + 3);
    const std::string gaveUp = "Login: gave up connecting to \"127.0.0.1\":" + std::to_string(closed.port());
    ASSERT_TRUE(PollUntilLines(gaveUp, 1));
    const std::string line = Lines(gaveUp)[0];
    EXPECT_NE(std::string::npos, line.find(" after 3 seconds (")) << line;
    EXPECT_NE(std::string::npos, line.find(" tries, last: connection refused (nothing listens at that port))"))
        << line;
    mgr->PollStep();
    mgr->PollStep();
    EXPECT_EQ(1u, Lines(gaveUp).size());
    EXPECT_EQ("", Log());
    EXPECT_EQ(1, mgr->GetLoginState());
    EXPECT_EQ(0, mgr->GetLeftWorkerCount());
}

// A stopped attempt is not a failure: nothing is said.
TEST_F(LoginConnectReport, CancelledLoginSaysNothing)
{
    LoopbackPort closed(false);
    mgr->StartLogin("127.0.0.1", closed.port(), "a", "p", 3);
    mgr->CancelLogin();
    plat::SetTestClock(plat::TickCount(), plat::UnixTime() + 10);
    mgr->PollStep();
    EXPECT_TRUE(Lines("Login: ").empty());
    EXPECT_EQ("", Log());
}

// A server that takes the connection and never answers: the request goes
// out, the line says the login waits for the answer, and the login waits
// in state 2 (no time-out covers that wait: a minute later it still does).
TEST_F(LoginConnectReport, SilentServerLeavesTheLoginWaitingWithALine)
{
    LoopbackPort silent(true);
    mgr->StartLogin("127.0.0.1", silent.port(), "a", "p", 30);
    ASSERT_TRUE(AdvanceUntilConnects(1));
    ASSERT_TRUE(PollUntilHandedOver());
    EXPECT_EQ(Lines("Login: "), (std::vector<std::string>{"Login: connected to \"127.0.0.1\":" +
                                                           std::to_string(silent.port()) +
                                                           " and sent the login request; waiting for the "
                                                           "server's answer"}));
    plat::SetTestClock(plat::TickCount() + 60000, plat::UnixTime() + 60);
    mgr->PollStep();
    EXPECT_EQ(2, mgr->GetLoginState());
    EXPECT_EQ(1u, Lines("Login: ").size());
    EXPECT_EQ("", Log());
}

} // namespace
