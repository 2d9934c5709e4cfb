/*
 * Tests the client core against recording module factories. It covers start-up order and teardown,
 * hooks that run in place of other subsystems, and how a lost, ended or requested disconnection
 * reaches the scripts, the game log and every module. It also covers the clock, scheduler and
 * server-time helpers. Core's SetUp clears the shared journal, installs a hook that gathers game
 * log lines and creates one core; TearDown ends the game and deletes the core. Free helpers are
 * checked on their own, and CoreOnline repeats connection cases over a real socket against a
 * scripted peer.
 */
#include "core/client_core.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/log.h"
#include "core/net_client.h"
#include "core/rpc_msg.h"
#include "sys/clock.h"
#include "tests/support/test_support.h"
#include "tests/core/core_test_util.h"
#include "tests/core/game_peer.h"

namespace {

using coretest::Bytes;
using coretest::Journal;
using coretest::MsgOfLength;

// Script folder contents: the recorder script plus an S2CGate table. Its OnHello appends each call
// and both arguments to the global calls, so server calls can be checked from Lua.
const std::string kS2C = std::string(coretest::kEventRecorder) + R"(
calls = ""
S2CGate = {}
function S2CGate.OnHello(a, b) calls = calls .. "OnHello " .. tostring(a) .. " " .. tostring(b) .. ";" end
)";

// The lines the core writes to the game log.
std::vector<std::string>& GameLines()
{
    // A function-local static lets the captureless log hook in SetUp reach it; SetUp empties it
    // before each test.
    static std::vector<std::string> lines;
    return lines;
}

class Core : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The journal, the fixed message lengths and the captured lines are reset before the core
        // exists, so nothing from an earlier test is counted.
        Journal().Clear();
        SResetMsgFixedLengths();
        GameLines().clear();
        SClientCoreHooks hooks;
        hooks.gameLog = [](const char* line) { GameLines().push_back(line); };
        SSetClientCoreHooks(hooks);
        // SNewClientCore answers 1 on success, and the recording factories make each module write
        // init, shutdown and reset events to the journal.
        ASSERT_EQ(1, SNewClientCore(&coretest::RecFactories()));
        core = SGetClientCore();
        ASSERT_NE(core, nullptr);
    }
    void TearDown() override
    {
        // The check covers tests that left no core. The hooks and test clock are reset afterwards
        // so they do not reach the next test.
        if (SGetClientCore() != nullptr) {
            SGetClientCore()->EndGame();
            SDeleteClientCore();
        }
        SSetClientCoreHooks({});
        plat::ClearTestClock();
    }
    void InitCore()
    {
        // The journal is cleared only after a successful Init, so tests count just the events
        // their own steps cause.
        ASSERT_EQ(1, core->Init());
        Journal().events.clear();
    }
    // Reads the Lua global log, to which the recorder script appends the events it hears,
    // separated by semicolons.
    std::string Log() { return coretest::LuaGlobal(core->GetScriptEnv()->GetLuaState(), "log"); }
    std::vector<std::string> Events(const std::string& prefix)
    {
        // Keeps journal events that start with prefix and strips it. For example, "init SSkillMgr"
        // with prefix "init " gives "SSkillMgr".
        std::vector<std::string> out;
        for (const auto& e : Journal().events)
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e.substr(prefix.size()));
        return out;
    }

    // Members are built before SetUp and destroyed after TearDown, so the script folder exists for
    // the core's whole life.
    coretest::ScriptFolder folder{kS2C};
    SClientCore* core = nullptr;
};

TEST_F(Core, InitRunsEveryModuleInRegistrationOrderAndEndGameReverses)
{
    ASSERT_EQ(1, core->Init());
    const auto inits = Events("init ");
    // Thirty-five modules initialise from the login manager to the battle race manager, and
    // shutdown runs the same list backwards.
    ASSERT_EQ(35u, inits.size());
    EXPECT_EQ("SClientLoginMgr", inits.front());
    EXPECT_EQ("SSkillMgr", inits[1]);
    EXPECT_EQ("SBattleRaceMgr", inits.back());
    EXPECT_EQ(1, core->m_bInitialised);
    EXPECT_NE(nullptr, core->GetCompressor());

    // Init has also registered SCallSvr and loaded S2CGate from the script folder; the two pushed
    // values are popped to leave the stack as found.
    lua_State* L = core->GetScriptEnv()->GetLuaState();
    lua_getglobal(L, "SCallSvr");
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_getglobal(L, "S2CGate");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 2);

    Journal().events.clear();
    core->EndGame();
    const auto downs = Events("shutdown ");
    ASSERT_EQ(35u, downs.size());
    EXPECT_EQ("SBattleRaceMgr", downs.front());
    EXPECT_EQ("SClientLoginMgr", downs.back());
    EXPECT_EQ(1, core->m_bGameEnded);
    // EndGame drops both the script environment and the compressor, which the second call below
    // relies on to do nothing.
    EXPECT_EQ(nullptr, core->GetScriptEnv());
    EXPECT_EQ(nullptr, core->GetCompressor());
    Journal().events.clear();
    core->EndGame();  // the script environment is gone; nothing runs twice
    EXPECT_EQ(0, Journal().Count("shutdown "));
}

TEST_F(Core, EndGameTellsTheScriptsFirst)
{
    InitCore();
    // The handler logs whether SCallSvr still exists, so a true result shows the scripts run
    // before teardown.
    ASSERT_TRUE(core->GetScriptEnv()->DoString(
        "OnCoreEvent.EndGame = function() log = log .. 'EndGame with ' .. tostring(SCallSvr ~= nil) .. ';' end"));
    IScriptEnv* env = core->GetScriptEnv();
    // The extra reference keeps the Lua state readable after EndGame has dropped the core's own
    // reference.
    env->AddRef();
    core->EndGame();
    EXPECT_EQ("EndGame with true;", coretest::LuaGlobal(env->GetLuaState(), "log"));
    env->Release();
}

TEST_F(Core, InitFailsWithoutTheServerCallScriptOrWithAFailedModule)
{
    {
        // With an empty folder and no s2crpc.lua, Init fails before any module initialises.
        coretest::ScriptFolder empty("");
        std::remove("scripts/s2crpc.lua");
        EXPECT_EQ(0, core->Init());
        EXPECT_EQ(0, Journal().Count("init "));
        EXPECT_EQ(0, core->m_bInitialised);
    }
    Journal().failInitSlot = static_cast<int>(EClientModule::StatusMgr);  // third in registration order
    EXPECT_EQ(0, core->Init());
    // A failing module does not stop the others: all 35 inits run, yet Init answers 0 and the core
    // stays uninitialised.
    EXPECT_EQ(35, Journal().Count("init "));
    EXPECT_EQ(0, core->m_bInitialised);
    core->EndGame();  // never initialised: nothing
    EXPECT_EQ(0, Journal().Count("shutdown "));
}

TEST_F(Core, HooksOfLaterSubsystemsRunInTheirPlace)
{
    // Static so the hook lambdas, which capture nothing, can reach it; it is cleared because it
    // outlives the test.
    static std::vector<std::string> calls;
    calls.clear();
    SClientCoreHooks hooks;
    hooks.initCfgList = [] { calls.push_back("cfg"); return false; };
    hooks.releaseCfgList = [] { calls.push_back("release"); };
    SSetClientCoreHooks(hooks);
    // A false cfg hook aborts Init before any module, and the release hook is not called for that
    // failed start.
    EXPECT_EQ(0, core->Init());
    EXPECT_EQ(std::vector<std::string>{"cfg"}, calls);
    EXPECT_EQ(0, Journal().Count("init "));

    hooks.initCfgList = [] { calls.push_back("cfg"); return true; };
    SSetClientCoreHooks(hooks);
    ASSERT_EQ(1, core->Init());
    core->EndGame();
    // After a successful Init, EndGame runs the release hook, so the calls read cfg, cfg, release.
    EXPECT_EQ((std::vector<std::string>{"cfg", "cfg", "release"}), calls);
}

TEST_F(Core, ALostConnectionRaisesTheDisconnectAndResetsEveryModule)
{
    InitCore();
    Journal().loginState = 5;
    coretest::FakeConnection cnn;
    // The incoming message with id 4 and 108 bytes fails its fixed-length check, so one Tick drops
    // the connection. The scripts hear ExitGame and Disconnect, the connection is closed once, and
    // the modules reset last-registered first.
    cnn.incoming = {MsgOfLength(4, 108)};
    SSetServerConnection(&cnn);
    core->Tick();
    EXPECT_EQ("ExitGame;Disconnect 15;", Log());
    EXPECT_EQ(1, cnn.closes);
    // At login state 5 the loss triggers one automatic-login check; at state 2 below the count
    // stays 1.
    EXPECT_EQ(1, Journal().autoLoginChecks);
    const auto resets = Events("reset ");
    ASSERT_EQ(35u, resets.size());
    EXPECT_EQ("SBattleRaceMgr", resets.front());
    EXPECT_EQ("SClientLoginMgr", resets.back());
    EXPECT_EQ(nullptr, core->GetCommunication().GetConnection());
    // With no connection left, a send answers 0.
    EXPECT_EQ(0, SSendPacket("x", 1));

    // Before the role list: no automatic login, the event still comes.
    Journal().loginState = 2;
    coretest::FakeConnection second;
    // A connection that reports itself unconnected counts as lost on the next Tick.
    second.connected = false;
    SSetServerConnection(&second);
    core->Tick();
    EXPECT_EQ("ExitGame;Disconnect 15;ExitGame;Disconnect 15;", Log());
    EXPECT_EQ(1, Journal().autoLoginChecks);

    // Each loss is one line of the game log with its reason (a connection
    // of another kind than the network client's has no reason of its own).
    EXPECT_EQ(GameLines(), (std::vector<std::string>{
                               "Connection to \"\":0 lost: the server sent a message that cannot be read (message 4 "
                               "of 108 bytes: not the fixed length of its id)",
                               "Connection to \"\":0 lost: the connection ended",
                           }));
}

TEST_F(Core, LeavingTheGameOnPurposeRaisesNoDisconnect)
{
    InitCore();
    Journal().loginState = kLoginStateInGame;
    coretest::FakeConnection cnn;
    SSetServerConnection(&cnn);
    // In the game, SExit sends one ReqLgout request and sets the exit flag, but resets nothing
    // until the connection actually ends.
    SExit();
    ASSERT_EQ(1u, cnn.sent.size());
    SRpcMsg expected;
    expected.Begin("ReqLgout");
    EXPECT_EQ(Bytes(expected.Data(), expected.Data() + expected.Length()), cnn.sent[0]);
    EXPECT_EQ(1, core->m_bExitRequested);
    EXPECT_EQ(0, Journal().Count("reset "));

    cnn.connected = false;
    // The end after a logout request gives the scripts only ExitGame and gives the log an "ended
    // after the logout request" line. It also clears the flag, skips the automatic-login check and
    // resets all 35 modules.
    core->Tick();
    EXPECT_EQ("ExitGame;", Log());
    EXPECT_EQ(GameLines(), (std::vector<std::string>{
                               "Connection to \"\":0 ended after the logout request: the connection ended"}));
    EXPECT_EQ(0, core->m_bExitRequested);
    EXPECT_EQ(0, Journal().autoLoginChecks);
    EXPECT_EQ(35, Journal().Count("reset "));

    // The next loss is an ordinary one again.
    coretest::FakeConnection again;
    again.connected = false;
    SSetServerConnection(&again);
    core->Tick();
    // The flag was cleared, so this loss raises Disconnect again and writes the ordinary lost
    // line.
    EXPECT_EQ("ExitGame;ExitGame;Disconnect 15;", Log());
    ASSERT_EQ(2u, GameLines().size());
    EXPECT_EQ("Connection to \"\":0 lost: the connection ended", GameLines()[1]);
}

// Back to the role list: the exit event, the login module told to return
// to the role list before the resets (last registered first), and the
// connection kept.
TEST_F(Core, BackToTheRoleListKeepsTheConnection)
{
    InitCore();
    Journal().loginState = kLoginStateInGame;
    coretest::FakeConnection cnn;
    SSetServerConnection(&cnn);
    Journal().events.clear();
    // SExc2Rolelist sets the login mode to the role list and resets every module. The login
    // manager's reset comes last, which shows reverse registration order.
    SExc2Rolelist();
    EXPECT_EQ("ExitGame;", Log());
    EXPECT_EQ(kLoginModeRoleList, Journal().loginMode);
    EXPECT_EQ(35, Journal().Count("reset "));
    ASSERT_FALSE(Journal().events.empty());
    EXPECT_EQ("reset SClientLoginMgr", Journal().events.back());
    EXPECT_EQ(0, cnn.closes);
    // The connection stays usable: nothing was closed and a send still succeeds.
    EXPECT_EQ(1, SSendPacket("x", 1));
    SSetServerConnection(nullptr);
}

TEST_F(Core, ExitOutsideTheGameResetsAtOnceAndSendsNothing)
{
    InitCore();
    Journal().loginState = 3;
    coretest::FakeConnection cnn;
    // SSendPacket answers 0 while no server connection is set and 1 once one is.
    EXPECT_EQ(0, SSendPacket("x", 1));
    SSetServerConnection(&cnn);
    EXPECT_EQ(1, SSendPacket("x", 1));
    cnn.sent.clear();
    // At login state 3 SExit sends nothing; it resets and closes the connection at once.
    SExit();
    EXPECT_TRUE(cnn.sent.empty());
    EXPECT_EQ("ExitGame;", Log());
    EXPECT_EQ(35, Journal().Count("reset "));
    EXPECT_EQ(1, cnn.closes);

    coretest::FakeConnection next;
    SSetServerConnection(&next);
    SExit2Rolelist();
    ASSERT_EQ(1u, next.sent.size());
    // The request name follows the first byte of the packet. The compared length of 10 includes
    // the terminating NUL of "ReqLgRoLs".
    EXPECT_EQ(0, std::memcmp(next.sent[0].data() + 1, "ReqLgRoLs", 10));
    SSetServerConnection(nullptr);
    // Clearing the server connection closes the one set before.
    EXPECT_EQ(1, next.closes);
}

TEST_F(Core, TickRunsTheSchedulerAndKeepsTheClock)
{
    static int runs = 0;
    runs = 0;
    // The tick count and unix seconds are both set before registering, so the task's timing and
    // GetClock start from known values.
    plat::SetTestClock(0xFFFFFC00u, 1700000000);
    core->GetScheduler().Register(0, [](void*) { ++runs; }, nullptr);
    InitCore();
    EXPECT_EQ(1700000000u, core->GetClock());
    plat::AdvanceTestClock(999);
    // In this setup the task is not yet due after 999 ms and runs on the tick after 1000 ms.
    core->Tick();
    EXPECT_EQ(0, runs);
    plat::AdvanceTestClock(1);  // across the wrap
    core->Tick();
    EXPECT_EQ(1, runs);
    // The tick count is kept and only the unix seconds move; the next Tick copies them into
    // GetClock.
    plat::SetTestClock(plat::TickCount(), 1700000100);
    core->Tick();
    EXPECT_EQ(1700000100u, core->GetClock());
}

TEST_F(Core, ServerTimeFallsBackToTheCoreClock)
{
    plat::SetTestClock(500, 1700000000);
    InitCore();
    EXPECT_EQ(1700000000u, SSvrUnixTimeStamp());
    SClientCoreHooks hooks;
    // With the hook set, the result is the hook's time plus the whole seconds elapsed since its
    // stamp. Elapsed time is counted in wrapped 32-bit ticks, so 500 - 0xFFFFFF00 gives 756 ms.
    hooks.serverTime = [](uint32_t* t, uint32_t* stamp) {
        *t = 1600000000;
        *stamp = 0xFFFFFF00u;  // taken before the timer wrapped
        return true;
    };
    SSetClientCoreHooks(hooks);
    EXPECT_EQ(1600000000u, SSvrUnixTimeStamp());  // 756 ms since: 0 whole seconds
    plat::AdvanceTestClock(1000);
    // After 1000 ms more, 1756 ms have passed since the stamp, which is one whole second.
    EXPECT_EQ(1600000001u, SSvrUnixTimeStamp());
}

// ---------------------------------------------------------------- helpers

TEST(CoreHelpers, LogicRandomPercentBounds)
{
    // The shared generator state is saved and restored at the end so other tests see no change.
    // Percent 0 never succeeds and 100 always does, whatever the state.
    uint32_t saved = SLogicRandState();
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(0, SLogicRandPercent(0));
        EXPECT_EQ(1, SLogicRandPercent(100));
    }
    SLogicRandState() = 0;
    // x = 1: the high bits of 100 are 0.
    EXPECT_EQ(1, SLogicRandPercent(1));
    EXPECT_EQ(1u, SLogicRandState());
    SLogicRandState() = 0xFFFFFFFFu;
    // x = 0xFFFFFFFF * 134775813 + 1 = 0xF7F77BFC (mod 2^32): roll 96.
    EXPECT_EQ(0, SLogicRandPercent(96));
    SLogicRandState() = 0xFFFFFFFFu;
    // Roll 96 fails at percent 96 and passes at 97, so a check succeeds when the roll is below the
    // percent.
    EXPECT_EQ(1, SLogicRandPercent(97));
    SLogicRandState() = saved;
}

TEST(CoreHelpers, TraceLinesAndScriptOutputReachTheDebuggerOutput)
{
    // Static so the captureless case lambdas can call it.
    static SClientScriptLoger printer;
    struct Case {
        void (*write)();
        const char* debug;
    };
    const Case cases[] = {
        {[] { STraceLog("trace line"); }, "trace line\n"},
        {[] { STraceLog(nullptr); }, ""},
        // A script's print hands over its pieces, line end included, as
        // they are; only the trace adds the line end.
        {[] { printer.Print("script says"); }, "script says"},
        {[] { printer.Print("\n"); }, "\n"},
        {[] { printer.Print(""); }, ""},
        {[] { printer.Print(nullptr); }, ""},
    };
    for (const Case& c : cases) {
        // Each case captures standard error around one write, where the debugger output appears. A
        // null trace writes nothing.
        testing::internal::CaptureStderr();
        c.write();
        EXPECT_EQ(c.debug, testing::internal::GetCapturedStderr());
    }
}

// Points the process log ("vmc_update.log", opened before main) at a file of
// the test's own, so neighbours started in the same folder cannot empty it;
// false when the process holds no descriptor of the log.
bool RedirectProcessLog(const std::string& path)
{
    std::error_code error;
    // Walks the process's open descriptors through their /proc links. An entry whose link cannot
    // be read, or whose target has another file name, is skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        const auto target = std::filesystem::read_symlink(entry.path(), linkError);
        if (linkError || target.filename() != "vmc_update.log")
            continue;
        const int logFd = std::stoi(entry.path().filename().string());
        const int own = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (own < 0)
            return false;
        // dup2 replaces the log's descriptor in place, so the logger keeps its descriptor number
        // but now writes into the test's file.
        const bool moved = ::dup2(own, logFd) == logFd;
        ::close(own);
        return moved;
    }
    return false;
}

// A script's print reaches the printer in pieces (texts, tabs, the line
// end); the log holds one line per text and no empty lines, and a text that
// ends its own line (an error) is not followed by an empty one.
TEST(CoreHelpers, ScriptOutputIsOneLogLinePerTextWithoutEmptyLines)
{
    zktest::TempDir dir;
    // The trace call opens the process log first, so its descriptor exists to be found.
    STraceLog("opens the log");
    if (!RedirectProcessLog(dir / "log.txt"))
        GTEST_SKIP() << "the process log is not open";
    SClientScriptLoger printer;
    testing::internal::CaptureStderr();
    for (const char* piece : {"first", "\n", "a", "\t", "b", "\n", "\n", "error without line end",
                              "error with its own\r\n", "\n"})
        printer.Print(piece);
    // Standard error is captured only to keep the debugger copy of the output out of the test's
    // own output.
    testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    std::istringstream in(zktest::ReadFile(dir / "log.txt"));
    for (std::string line; std::getline(in, line);) {
        // Any prefix ending in " -> " is cut, so only the logged text is compared.
        const size_t at = line.find(" -> ");
        lines.push_back(at == std::string::npos ? line : line.substr(at + 4));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "a", "b", "error without line end", "error with its own"}));
}

TEST(CoreHelpers, MonthDayRangesMatchTheModelAcrossYearAndMonthEnds)
{
    struct Range {
        int m1, d1, m2, d2;
    };
    // Ranges include ones that wrap past the year end and ones whose end comes before their start
    // within one month.
    const Range ranges[] = {{12, 1, 1, 31}, {1, 1, 12, 31}, {3, 10, 3, 5},  {2, 28, 3, 1},
                            {6, 1, 6, 30},  {11, 15, 2, 15}, {12, 31, 1, 1}, {3, 5, 3, 10}};
    struct When {
        int y, mo, d, h, mi, s;
    };
    const When whens[] = {{2023, 12, 31, 23, 59, 30}, {2024, 1, 1, 0, 0, 0},   {2024, 1, 15, 12, 0, 0},
                          {2024, 3, 15, 12, 0, 0},    {2024, 2, 29, 23, 59, 0}, {2024, 3, 1, 23, 59, 30},
                          {2023, 2, 28, 0, 0, 0},     {2024, 3, 5, 23, 58, 59}, {2024, 3, 10, 0, 0, 0},
                          {2024, 3, 7, 12, 0, 0},     {2024, 6, 30, 23, 59, 0}, {2024, 7, 1, 0, 0, 0},
                          {2024, 11, 15, 0, 0, 0},    {2025, 2, 15, 23, 59, 1}, {2024, 12, 1, 0, 30, 0}};
    // Each zone builds one "stamp m1 d1 m2 d2" input line per moment and range. The reference tool
    // answers 0 or 1 per line in the same order.
    for (const char* zone : {"UTC0", "America/New_York"}) {
        zktest::ScopedTimeZone tz(zone);
        std::string input;
        std::vector<std::string> labels;
        std::vector<int> ours;
        for (const auto& w : whens) {
            const int64_t now = zktest::LocalStamp(w.y, w.mo, w.d, w.h, w.mi, w.s);
            for (const auto& r : ranges) {
                input += std::to_string(now) + " " + std::to_string(r.m1) + " " + std::to_string(r.d1) + " " +
                         std::to_string(r.m2) + " " + std::to_string(r.d2) + "\n";
                ours.push_back(SChkInMonthDayRangeAt(now, r.m1, r.d1, r.m2, r.d2));
                labels.push_back(std::string(zone) + " " + std::to_string(w.y) + "-" + std::to_string(w.mo) +
                                 "-" + std::to_string(w.d) + " " + std::to_string(w.h) + ":" +
                                 std::to_string(w.mi) + ":" + std::to_string(w.s) + " range " +
                                 std::to_string(r.m1) + "/" + std::to_string(r.d1) + "-" + std::to_string(r.m2) +
                                 "/" + std::to_string(r.d2));
            }
        }
        auto ref = zktest::RunTool("luaapi_reference.py", {"monthday", zone}, input);
        ASSERT_EQ(ref.exitCode, 0);
        std::istringstream lines(ref.out);
        for (size_t i = 0; i < ours.size(); ++i) {
            // The value stays -1 if the tool printed too few answers, so a short reply fails
            // instead of reusing an old value.
            int expected = -1;
            lines >> expected;
            EXPECT_EQ(ours[i], expected) << labels[i];
        }
    }
}

// These are fixed cases in UTC. A range whose end comes before its start wraps over the year end,
// so 3/20-3/5 holds from March 20 through March 5 and excludes March 10. On an end day, 23:59:00
// is still inside and 23:59:30 is not.
TEST(CoreHelpers, MonthDayRanges)
{
    zktest::ScopedTimeZone tz("UTC");
    auto at = [](int y, int mo, int d, int h, int mi, int s) {
        tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        t.tm_sec = s;
        // timegm reads the fields as UTC, matching the zone set above.
        return static_cast<int64_t>(timegm(&t));
    };
    struct Case {
        int a, b, c, d;
        int64_t when;
        int32_t in;
    };
    const Case cases[] = {
        {12, 1, 1, 31, at(2024, 1, 15, 12, 0, 0), 1},
        {12, 1, 1, 31, at(2024, 12, 20, 12, 0, 0), 1},
        {12, 1, 1, 31, at(2024, 2, 1, 0, 0, 0), 0},
        {5, 1, 5, 31, at(2024, 5, 31, 23, 59, 30), 0},
        {5, 1, 5, 31, at(2024, 5, 31, 23, 59, 0), 1},
        {5, 1, 5, 31, at(2024, 5, 1, 0, 0, 0), 1},
        {5, 1, 5, 31, at(2024, 4, 30, 23, 59, 59), 0},
        {3, 20, 3, 5, at(2024, 3, 25, 0, 0, 0), 1},   // crosses the year within March
        {3, 20, 3, 5, at(2024, 3, 3, 0, 0, 0), 1},
        {3, 20, 3, 5, at(2024, 3, 10, 0, 0, 0), 0},
        {3, 20, 3, 5, at(2024, 7, 1, 0, 0, 0), 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.in, SChkInMonthDayRangeAt(k.when, k.a, k.b, k.c, k.d))
            << k.a << "/" << k.b << "-" << k.c << "/" << k.d << " at " << k.when;
}

TEST(CoreHelpers, HexEncodeStopsAt64Bytes)
{
    uint8_t data[65];
    for (int i = 0; i < 65; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 0xA0);
    char out[129];
    uint32_t count = 0;
    // Sixty-four bytes give 128 digits plus a NUL, and the count includes the NUL. Byte i is i*7 +
    // 0xA0, so the text starts a0, a7, ae, b5 in lowercase.
    ASSERT_EQ(1, SHexEncode(out, data, 64, &count));
    EXPECT_EQ(129u, count);
    EXPECT_EQ(128u, strlen(out));
    EXPECT_EQ(0, strncmp(out, "a0a7aeb5", 8));
    // Too long: the digits of the first 64 bytes stay, the count is not
    // written.
    std::memset(out, 'x', sizeof out);
    count = 7;
    EXPECT_EQ(0, SHexEncode(out, data, 65, &count));
    EXPECT_EQ(128u, strnlen(out, sizeof out));
    EXPECT_EQ(0, strncmp(out, "a0a7aeb5", 8));
    EXPECT_EQ(7u, count);
    // Zero bytes give only the terminator: an empty string and a count of 1.
    ASSERT_EQ(1, SHexEncode(out, data, 0, &count));
    EXPECT_EQ(1u, count);
    EXPECT_STREQ("", out);
}

// ---------------------------------------------------------------- over a real connection

class CoreOnline : public Core {
protected:
    void SetUp() override
    {
        // Each test starts with an initialised core and a real network client sized by the kNet
        // constants.
        Core::SetUp();
        InitCore();
        client = new SClient();
        ASSERT_EQ(1, client->Init(kNetSendRingBytes, kNetRecvRingBytes, kNetMaxMessageBytes, kNetSlotCount));
    }
    void TearDown() override
    {
        // The core is ended before the client is released, while the client's connection still
        // exists.
        Core::TearDown();
        client->Release();
    }
    IConnection* Connect(const zktest::GamePeer& server)
    {
        // Connects to the scripted peer on the loopback address and makes the connection the
        // core's server connection.
        IConnection* c = client->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), 0);
        EXPECT_NE(c, nullptr);
        SSetServerConnection(c);
        return c;
    }
    // Ticks the core until `done` or five seconds pass.
    bool TickUntil(const std::function<bool()>& done)
    {
        return zktest::WaitUntil([&] {
            // Each poll ticks the core once before checking, so incoming data is handled while the
            // test waits.
            core->Tick();
            return done();
        });
    }
    SClient* client = nullptr;
};

TEST_F(CoreOnline, AnOverlongLengthWordEndsTheConnectionAndTheScriptsHearOfIt)
{
    // The peer sends one valid message and then a length word of 8193, one above the largest
    // message. The first message still reaches its module before the frame ends the connection.
    zktest::GamePeer server(R"({"steps": [
        {"send": [{"body": "0d"}]},
        {"send": [{"length_word": 8193}, {"raw": "0d"}]},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    Connect(server);
    ASSERT_TRUE(TickUntil([&] { return !Log().empty(); })) << server.Record();
    EXPECT_EQ("ExitGame;Disconnect 15;", Log());
    EXPECT_EQ((std::vector<std::string>{"SPlayerSet 13 1"}), Events("msg "));
    EXPECT_EQ(nullptr, core->GetCommunication().GetConnection());
    EXPECT_EQ(GameLines(), (std::vector<std::string>{"Connection to \"127.0.0.1\":" + std::to_string(server.port()) +
                                                      " lost: the server sent a frame length of 8193 bytes, more "
                                                      "than the largest message of 8192 bytes"}));
    // The peer then sees the client close its side.
    EXPECT_TRUE(server.WaitRecord("c0 peer-closed"));
}

TEST_F(CoreOnline, APeerThatClosesRaisesTheDisconnectInLua)
{
    zktest::GamePeer server(R"({"steps": [{"send": [{"body": "0d"}]}, {"close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    Connect(server);
    ASSERT_TRUE(TickUntil([&] { return !Log().empty(); })) << server.Record();
    EXPECT_EQ("ExitGame;Disconnect 15;", Log());
    EXPECT_EQ(35, Journal().Count("reset "));
    // The core's first ping may still be unread by the server when it
    // closes, which then resets the connection instead.
    const std::string lost = "Connection to \"127.0.0.1\":" + std::to_string(server.port()) + " lost: ";
    ASSERT_EQ(1u, GameLines().size());
    EXPECT_TRUE(GameLines()[0] == lost + "the server closed the connection" ||
                GameLines()[0] == lost + SErrnoText(ECONNRESET))
        << GameLines()[0];
}

TEST_F(CoreOnline, MessagesBundlesServerCallsAndRequestsOverTheWire)
{
    // The first send nests a plain message, an uncompressed bundle and a server call inside a
    // compressed bundle, followed by two top-level bodies.
    zktest::GamePeer server(R"({"steps": [
        {"send": [
          {"bundle": {"compressed": true, "messages": [
             {"body": "0d"},
             {"bundle": {"compressed": false, "messages": [{"body": "7e6869"}]}},
             {"call": {"name": "OnHello", "args": [{"u": 7}, "there"]}}]}},
          {"body": "c8aabbcc"},
          {"body": "04"}]},
        {"expect": {"request": "ReqHi"}},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    Connect(server);
    ASSERT_TRUE(TickUntil([&] { return !Log().empty(); })) << server.Record();
    // Only two module messages are recorded, the outer bundle's body and the one inside the inner
    // bundle, in send order.
    EXPECT_EQ((std::vector<std::string>{"SPlayerSet 13 1", "SClientChatMgr 126 3"}), Events("msg "));
    lua_State* L = core->GetScriptEnv()->GetLuaState();
    EXPECT_EQ("OnHello 7 there;", coretest::LuaGlobal(L, "calls"));
    // Id 4 with one byte is not its fixed length: the connection ended.
    EXPECT_EQ("ExitGame;Disconnect 15;", Log());

    // A new connection; a script sends a named request through it.
    Journal().events.clear();
    zktest::GamePeer second(R"({"steps": [{"expect": {"request": "ReqHi"}}, {"wait_close": true}]})");
    ASSERT_TRUE(second.ok()) << second.error();
    Connect(second);
    // SCallSvr answers 1 when the request goes out. The peer records each argument with a type
    // tag: a number, a string and a one-entry table.
    ASSERT_TRUE(core->GetScriptEnv()->DoString("sent = SCallSvr('ReqHi', 3, 'x', {1})"));
    EXPECT_EQ("1", coretest::LuaGlobal(L, "sent"));
    ASSERT_TRUE(second.WaitRecord("c0 step 0 ok")) << second.Record();
    EXPECT_NE(std::string::npos, second.Record().find("request ReqHi u3 s\"x\" t{u1:u1}")) << second.Record();
}

// A server call inside a bundle nested 64 deep (every other level
// compressed) whose table argument nests 100 deep: it is delivered, and the
// script's answer carries the whole table back.
TEST_F(CoreOnline, DeeplyNestedBundlesAndTablesAreDeliveredAndAnswered)
{
    std::string table = "\"leaf\"", expected = "s\"leaf\"";
    // Each level holds the number 1 and the next level under key 1, and the expected text grows
    // the same way, ending at the string "leaf".
    for (int i = 0; i < 100; ++i) {
        table = "{\"t\": [[{\"u\": 1}, " + table + "]]}";
        expected = "t{u1:" + expected + "}";
    }
    std::string msg = "{\"call\": {\"name\": \"Echo\", \"args\": [" + table + "]}}";
    // Sixty-four bundles wrap the call, with compression on odd levels only.
    for (int i = 0; i < 64; ++i)
        msg = std::string("{\"bundle\": {\"compressed\": ") + (i % 2 ? "true" : "false") + ", \"messages\": [" + msg + "]}}";
    zktest::GamePeer server(R"({"steps": [{"send": [)" + msg +
                            R"(]}, {"expect": {"request": "ReqEcho"}}, {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    // The handler counts depth by following index 1 until it reaches a non-table, so the answer's
    // first argument is 100.
    ASSERT_TRUE(core->GetScriptEnv()->DoString(R"(
        function S2CGate.Echo(t)
          local depth, x = 0, t
          while type(x) == 'table' do depth = depth + 1; x = x[1] end
          SCallSvr('ReqEcho', depth, t)
        end)"));
    Connect(server);
    // Waiting for step 1 means the peer has seen ReqEcho before its record is searched for the
    // full table text.
    ASSERT_TRUE(TickUntil([&] { return server.Record().find("c0 step 1 ok") != std::string::npos; }))
        << server.Record();
    EXPECT_NE(std::string::npos, server.Record().find("request ReqEcho u100 " + expected)) << server.Record();
}

TEST_F(CoreOnline, PingRoundTripOverTheWire)
{
    const uint32_t start = 0xFFFFF000u;
    const uint32_t stamp = start + kPingQuietAfterLoadMs;  // after the wrap
    const std::string script = R"({"steps": [{"expect": {"ping": true}}, {"sleep_ms": 50},
        {"send": [{"ping_reply": )" + std::to_string(stamp) + R"(}]}, {"wait_close": true}]})";
    zktest::GamePeer server(script);
    ASSERT_TRUE(server.ok()) << server.error();
    plat::SetTestClock(start, 1700000000);
    Connect(server);
    SStartPingMeasure();
    plat::AdvanceTestClock(kPingQuietAfterLoadMs);
    // A last ping of 0 is far in the past, so the ping is due on the next Tick.
    core->GetCommunication().SetLastPing(0);
    core->Tick();  // nothing received yet: the ping goes out with the stamp
    plat::AdvanceTestClock(1500);
    ASSERT_TRUE(server.WaitRecord("ping " + std::to_string(stamp))) << server.Record();
    ASSERT_TRUE(TickUntil([&] { return !Log().empty(); })) << server.Record();
    // The round trip is the test clock since the echoed stamp, so the peer's 50 ms sleep is not
    // counted, only the 1500 ms advanced.
    EXPECT_EQ("Ping 1500;", Log());
}

} // namespace
