// The debugger server as a debugger sees it: login, list and attach packets,
// their sizes and statuses, and the limits on who may connect.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "script/script_dbg_hooker.h"
#include "script/script_env.h"
#include "tests/script/dbg_test_util.h"
#include "tests/script/script_test_util.h"

using zkdbg_test::AsyncClient;
using zkdbg_test::RunClient;
using zkdbg_test::RunningServer;
using zkdbg_test::WaitFor;
using zkscript_test::EnvFixture;

namespace {

// A server with three environments named Alpha, Beta and Gamma (ids 0-2).
struct ThreeEnvs {
    // Declared before envs, so it is destroyed after them: members go in reverse order, and the
    // environments must leave before the server does.
    RunningServer srv;
    EnvFixture envs[3];
    ThreeEnvs()
    {
        const char* names[3] = {"Alpha", "Beta", "Gamma"};
        for (int i = 0; i < 3; ++i) {
            envs[i].env->SetEnvName(names[i]);
            envs[i].env->AttachDebugger(srv.server);
        }
    }
    // Goes through environment i's Lua state to its hooker, which the tests ask whether a remote
    // debugger currently holds that environment.
    SScriptDbgHooker* Hooker(int i) { return SScriptDbgHooker::FromState(envs[i].L()); }
};

TEST(DbgServer, PacketsAndStatuses)
{
    struct Case {
        const char* what;
        const char* steps;
        const char* expected;
    };
    // Login answers 0 on success and 2 on refusal. Only a 129-byte login packet is read: 128 and
    // 130 bytes both close. A list reply's size is 2 + 196 per environment, so three give 2 + 588
    // = 590. List and attach packets before login draw no reply, while wrong sizes, unknown types
    // and a remote call before attach close the connection.
    const Case cases[] = {
        {"a login of 128 bytes closes", R"([["login_packet",128],["expect_closed"]])", "closed\n"},
        {"a login of 130 bytes closes", R"([["login_packet",130],["expect_closed"]])", "closed\n"},
        {"an empty user is refused and may try again",
         R"([["login","","pw"],["login","dev","pw"]])", "login 2\nlogin 0\n"},
        {"a wrong password is refused", R"([["login","dev","px"],["login","dev","pwx"]])",
         "login 2\nlogin 2\n"},
        {"a second login is ignored",
         R"([["login","dev","pw"],["login_packet",129],["quiet",150]])", "login 0\nquiet\n"},
        {"list before login is ignored; three environments give 590 bytes",
         R"([["frame","02"],["quiet",150],["login","dev","pw"],["list"]])",
         "quiet\nlogin 0\nlist 3 590\nenv 0 Alpha \nenv 1 Beta \nenv 2 Gamma \n"},
        {"a list packet of 2 bytes closes", R"([["login","dev","pw"],["frame","0200"],["expect_closed"]])",
         "login 0\nclosed\n"},
        {"attach before login is ignored; unknown ids answer 2",
         R"([["frame","0301000000"],["quiet",150],["login","dev","pw"],["attach",7],["attach",1]])",
         "quiet\nlogin 0\nattach 2\nattach 0\n"},
        {"an attach packet of 4 bytes closes",
         R"([["login","dev","pw"],["frame","03010000"],["expect_closed"]])", "login 0\nclosed\n"},
        {"a remote call before attach closes", R"([["login","dev","pw"],["call","Go"],["expect_closed"]])",
         "login 0\nclosed\n"},
        {"a packet type above 3 closes", R"([["frame","04"],["expect_closed"]])", "closed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server per case, so a closed connection or a login left by one case cannot reach
        // the next.
        ThreeEnvs fx;
        ASSERT_TRUE(fx.srv.started);
        EXPECT_EQ(RunClient(fx.srv.port, c.steps), c.expected);
    }
}

TEST(DbgServer, TakenEnvironmentIsFreedWhenItsDebuggerGoes)
{
    ThreeEnvs fx;
    ASSERT_TRUE(fx.srv.started);
    // first holds Beta for 600 ms and then closes itself, leaving the second client time to find
    // Beta taken.
    AsyncClient first(fx.srv.port, R"([["login","dev","pw"],["attach",1],["sleep",600],["close"]])");
    // Waits for the script side to see the attach, so the second client cannot arrive before Beta
    // is taken.
    ASSERT_TRUE(WaitFor([&] { return fx.Hooker(1)->CheckRemoteAttached(); }));

    // While Beta is taken the list shows the holder's user dev after its name, attaching to it
    // answers 3, and Gamma, still free, answers 0.
    EXPECT_EQ(RunClient(fx.srv.port, R"([["login","dev","pw"],["list"],["attach",1],["attach",2]])"),
              "login 0\nlist 3 590\nenv 0 Alpha \nenv 1 Beta dev\nenv 2 Gamma \nattach 3\nattach 0\n");
    EXPECT_EQ(first.Output(), "login 0\nattach 0\nbye\n");

    // The hooker notices the loss on the next line the scripts run.
    ASSERT_TRUE(WaitFor([&] {
        // Each poll runs one line of Lua, which gives the hook its chance to check the link;
        // WaitFor retries until the flag drops.
        fx.envs[1].env->DoString("local a = 1");
        return !fx.Hooker(1)->CheckRemoteAttached();
    }));
    EXPECT_EQ(RunClient(fx.srv.port, R"([["login","dev","pw"],["attach",1]])"),
              "login 0\nattach 0\n");
}

// Accepts every login and records the user/password pair exactly as the server handed it over, so
// the test sees where the fields were cut.
struct RecordingChecker : IScriptDbgLoginChecker {
    std::vector<std::string> seen;
    int CheckLogin(const char* user, const char* password) override
    {
        seen.push_back(std::string(user) + "/" + password);
        return 1;
    }
};

TEST(DbgServer, LoginFieldsEndAt63Characters)
{
    RecordingChecker checker;
    // A bare server rather than RunningServer, so its login checker is the recording one.
    SScriptRemoteDbgSvr* server = new SScriptRemoteDbgSvr();
    server->SetLoginChecker(&checker);
    ASSERT_TRUE(server->Start(nullptr, 0));
    // 63 characters plus a terminating zero fill a 64-byte field, the size each field takes in the
    // 129-byte login packet.
    const std::string u63(63, 'u'), p63(63, 'p');
    const std::string steps = R"([["login",")" + u63 + R"(",")" + p63 + R"("],["close"]])";
    EXPECT_EQ(RunClient(server->GetListenPort(), steps), "login 0\nbye\n");
    // One character more, U and P, is dropped at the field's end: the checker receives the same
    // 63-character pair both times.
    const std::string steps64 = R"([["login",")" + u63 + "U" + R"(",")" + p63 + "P" + R"("],["close"]])";
    EXPECT_EQ(RunClient(server->GetListenPort(), steps64), "login 0\nbye\n");
    server->Release();
    EXPECT_EQ(checker.seen, (std::vector<std::string>{u63 + "/" + p63, u63 + "/" + p63}));
}

TEST(DbgServer, ListHoldsTheFirst64Environments)
{
    RunningServer srv;
    ASSERT_TRUE(srv.started);
    std::vector<std::unique_ptr<EnvFixture>> envs;
    // Seventy environments, six more than a list holds.
    for (int i = 0; i < 70; ++i) {
        envs.push_back(std::make_unique<EnvFixture>());
        envs.back()->env->SetEnvName(("E" + std::to_string(i)).c_str());
        envs.back()->env->AttachDebugger(srv.server);
    }
    const std::string out = RunClient(srv.port, R"([["login","dev","pw"],["list"]])");
    // The header counts 64 and the size is 2 + 64 × 196 = 12546: the list stops at 64 records
    // rather than growing.
    EXPECT_EQ(out.substr(0, out.find("env 0 ")), "login 0\nlist 64 12546\n");
    EXPECT_NE(out.find("\nenv 63 E63 \n"), std::string::npos);
    EXPECT_EQ(out.find("env 64 "), std::string::npos);
    // Drops the environments while srv is still alive, the order RunningServer requires.
    envs.clear();
}

// A server released while environments are still attached detaches them:
// they neither keep its hook nor call it afterwards (AddressSanitizer
// catches a call into the freed server).
TEST(DbgServer, ReleasedBeforeAttachedEnvironmentsDetachesThem)
{
    // Declared outside the server's block, so they outlive it, against the order RunningServer
    // asks for.
    EnvFixture first, second;
    {
        RunningServer srv;
        ASSERT_TRUE(srv.started);
        first.env->AttachDebugger(srv.server);
        second.env->AttachDebugger(srv.server);
        ASSERT_TRUE(first.env->IsDebuggerAttached());
        lua_State* L = first.L();
        // A set Lua hook shows the attach installed the debugger's hook on the state.
        EXPECT_NE(lua_gethook(L), nullptr);
    }
    for (EnvFixture* fx : {&first, &second}) {
        EXPECT_FALSE(fx->env->IsDebuggerAttached());
        EXPECT_EQ(lua_gethook(fx->L()), nullptr) << "no hook is left pointing at the server";
        EXPECT_TRUE(fx->env->DoString("x = 1"));
        // Attaching to nothing and closing must not reach the old server.
        EXPECT_TRUE(fx->env->AttachDebugger(nullptr));
    }
    // A new server takes the environment again.
    RunningServer again;
    ASSERT_TRUE(again.started);
    first.env->AttachDebugger(again.server);
    EXPECT_TRUE(first.env->IsDebuggerAttached());
    // first outlives again, so it is detached by hand before again is released.
    first.env->AttachDebugger(nullptr);
}

TEST(DbgServer, StartNeedsALoginCheckerAndListensOnLoopbackByDefault)
{
    SScriptRemoteDbgSvr* server = new SScriptRemoteDbgSvr();
    EXPECT_FALSE(server->Start(nullptr, 0)) << "no checker: nobody could log in safely";
    EXPECT_FALSE(server->IsRunning());

    SScriptDbgPasswordChecker checker("dev", "pw");
    server->SetLoginChecker(&checker);
    EXPECT_FALSE(server->Start("not-an-address", 0));
    ASSERT_TRUE(server->Start(nullptr, 0));
    EXPECT_TRUE(server->IsRunning());
    // Passing nullptr binds the loopback address; port 0 lets the system pick a free port, which
    // GetListenPort reports.
    EXPECT_EQ(server->GetListenAddress(), "127.0.0.1");
    EXPECT_NE(server->GetListenPort(), 0);
    EXPECT_TRUE(server->Start(nullptr, 0)) << "already running";
    server->Stop();
    EXPECT_FALSE(server->IsRunning());
    EXPECT_EQ(server->GetListenPort(), 0);
    ASSERT_TRUE(server->Start("127.0.0.1", 0)) << "a stopped server starts again";
    server->Release();
}

// Raw connections for the limits on idle peers.
int Connect(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure the socket is closed and -1 returned; on success the fd is connected though the
    // server may not yet have taken it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the peer closed the connection within `ms`.
bool ClosedWithin(int fd, int ms)
{
    pollfd pfd{fd, POLLIN, 0};
    // A time-out or poll error counts as still open. Once readable, recv returning 0 for an
    // orderly close or below 0 for an error counts as closed, while one byte of data counts as
    // open.
    if (::poll(&pfd, 1, ms) <= 0)
        return false;
    char c;
    return ::recv(fd, &c, 1, 0) <= 0;
}

TEST(DbgServer, PeerThatDoesNotLogInIsDropped)
{
    RunningServer srv;
    ASSERT_TRUE(srv.started);
    // A 200 ms limit; the close must come after at least 150 ms, which leaves room for timer
    // granularity, and within 3 s.
    srv.server->SetLoginTimeout(200);
    const int idle = Connect(srv.port);
    ASSERT_GE(idle, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ClosedWithin(idle, 3000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    ::close(idle);
    // A peer that logged in in time stays.
    EXPECT_EQ(RunClient(srv.port, R"([["login","dev","pw"],["sleep",400],["list"]])"),
              "login 0\nlist 0 2\n");
}

TEST(DbgServer, NumberOfWaitingPeersIsCapped)
{
    RunningServer srv;
    ASSERT_TRUE(srv.started);
    std::vector<int> fds;
    for (size_t i = 0; i < SScriptRemoteDbgSvr::kMaxPeers; ++i) {
        fds.push_back(Connect(srv.port));
        ASSERT_GE(fds.back(), 0);
    }
    // Let the worker take them all before the one too many arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int extra = Connect(srv.port);
    // The extra connect itself succeeds; the server then closes it.
    ASSERT_GE(extra, 0);
    EXPECT_TRUE(ClosedWithin(extra, 3000));
    for (int fd : fds) {
        EXPECT_FALSE(ClosedWithin(fd, 20));
        ::close(fd);
    }
    ::close(extra);
    // Their places free up once they go.
    EXPECT_TRUE(WaitFor([&] {
        // WaitFor retries full logins for up to 5 s, since the server drops the closed peers on
        // its own schedule.
        return RunClient(srv.port, R"([["login","dev","pw"]])") == "login 0\n";
    }, 5000));
}

TEST(DbgServer, PasswordChecker)
{
    SScriptDbgPasswordChecker checker("dev", "s3cret");
    struct Case {
        const char* user;
        const char* password;
        int expected;
    };
    // Only an exact match logs in: a prefix, an extension, an empty password, a shorter or longer
    // name and a different case are all refused.
    const Case cases[] = {
        {"dev", "s3cret", 1}, {"dev", "s3cre", 0},  {"dev", "s3cretX", 0}, {"dev", "", 0},
        {"de", "s3cret", 0},  {"devX", "s3cret", 0}, {"", "s3cret", 0},    {"DEV", "s3cret", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checker.CheckLogin(c.user, c.password), c.expected) << c.user << "/" << c.password;
    EXPECT_EQ(checker.CheckLogin(nullptr, "s3cret"), 0);

    SScriptDbgPasswordChecker emptyUser("", "pw");
    EXPECT_EQ(emptyUser.CheckLogin("", "pw"), 0) << "an empty user name never logs in";
    const std::string longUser(64, 'x');
    SScriptDbgPasswordChecker tooLong(longUser.c_str(), "pw");
    EXPECT_EQ(tooLong.CheckLogin(longUser.substr(0, 63).c_str(), "pw"), 0)
        << "a name that the login field cannot carry never matches its cut form";
}

} // namespace
