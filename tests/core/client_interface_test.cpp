/*
 * Tests the client interface that wraps the core. Init builds the configuration, the debugger
 * object and the core; InitLogic initialises the modules and starts two network threads; Shutdown
 * or the last Release tears all of it down. SetUp installs the recording module factories through
 * the interface hooks and counts live threads. TearDown releases the interface and checks that the
 * core, network client and debugger object are gone and the thread count is back. Other tests
 * cover hook order, keep-alive pings, the pump and flash callbacks, the timed wait, the graphics
 * object, the locale check and interval texts.
 */
#include "core/client_interface.h"

#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "core/net_client.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/graphic.h"
#include "sys/clock.h"
#include "script/script_dbg.h"
#include "tests/core/core_test_util.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/support/test_support.h"

namespace {

using coretest::Journal;

// The client's own threads (a sanitizer may run threads of its own).
int ThreadCount() { return SThread::LiveThreads(); }

// Element type for the player pool that the hook creates; only its existence is checked.
struct PlayerRecord {
    int level = 1;
};

std::vector<std::string>& HookCalls()
{
    // Static so captureless hook lambdas can record into it; SetUp clears it.
    static std::vector<std::string> calls;
    return calls;
}

class Interface : public ::testing::Test {
protected:
    void SetUp() override
    {
        Journal().Clear();
        HookCalls().clear();
        SSetClientCoreHooks({});
        hooks.moduleFactories = &coretest::RecFactories();
        SSetClientInterfaceHooks(hooks);
        // Counted before the interface starts anything, so TearDown can tell every thread it
        // started was joined.
        threadsBefore = ThreadCount();
    }
    void TearDown() override
    {
        if (iface != nullptr)
            iface->Release();
        SSetClientInterfaceHooks({});
        SSetClientCoreHooks({});
        plat::ClearTestClock();
        EXPECT_EQ(nullptr, SGetClientCore());
        EXPECT_EQ(nullptr, SGetNetClient());
        EXPECT_EQ(nullptr, SGetDebugServer());
        EXPECT_EQ(threadsBefore, ThreadCount());
    }
    std::string Log()
    {
        IScriptEnv* env = SGetScriptEnv();
        return env != nullptr ? coretest::LuaGlobal(env->GetLuaState(), "log") : "";
    }

    coretest::ScriptFolder folder{coretest::kEventRecorder};
    SClientInterfaceHooks hooks;
    // Made for each test. A test that releases it itself sets it to null so TearDown does not
    // release it again.
    SClientInterface* iface = new SClientInterface();
    int threadsBefore = 0;
};

TEST_F(Interface, CreatedInitialisedTickedAndShutDown)
{
    ASSERT_EQ(1, iface->Init(nullptr));
    ASSERT_NE(nullptr, SGetClientCore());
    EXPECT_NE(nullptr, iface->GetLuaState());
    // Init builds the modules but does not initialise them, which is InitLogic's job.
    EXPECT_EQ(0, Journal().Count("init "));  // modules are built, not yet initialised
    ASSERT_NE(nullptr, SGetDebugServer());
    EXPECT_FALSE(SGetDebugServer()->IsRunning());  // made, never started
    EXPECT_EQ(0, iface->Init(nullptr));      // the debugger object exists already

    ASSERT_EQ(1, iface->InitLogic(nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(iface->IsLogicInitialised());
    EXPECT_EQ(35, Journal().Count("init "));
    ASSERT_NE(nullptr, SGetNetClient());
    // InitLogic has started two more client threads, which Shutdown must join.
    EXPECT_EQ(threadsBefore + 2, ThreadCount());
    EXPECT_EQ(0, iface->InitLogic(nullptr, 0, nullptr, nullptr, nullptr));  // one network client only

    iface->Tick();
    iface->Tick();
    ASSERT_TRUE(SGetScriptEnv()->DoString("OnCoreEvent.EndGame = function() SawEnd = 1 end"));
    lua_State* L = iface->GetLuaState();
    lua_newtable(L);
    lua_setglobal(L, "keep");

    iface->Shutdown();
    EXPECT_EQ(nullptr, SGetClientCore());
    EXPECT_EQ(nullptr, iface->GetLuaState());
    EXPECT_EQ(nullptr, SGetNetClient());
    EXPECT_EQ(35, Journal().Count("shutdown "));
    EXPECT_EQ(threadsBefore, ThreadCount());
    iface->Shutdown();  // twice: nothing left
}

TEST_F(Interface, AFailedInitLogicStillJoinsTheNetworkThreads)
{
    Journal().failInitSlot = static_cast<int>(EClientModule::ItemMgr);
    ASSERT_EQ(1, iface->Init(nullptr));
    // A module failing in InitLogic leaves the logic uninitialised but the network threads already
    // running.
    EXPECT_EQ(0, iface->InitLogic(nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(iface->IsLogicInitialised());
    ASSERT_NE(nullptr, SGetNetClient());
    EXPECT_EQ(threadsBefore + 2, ThreadCount());
    iface->Shutdown();
    EXPECT_EQ(threadsBefore, ThreadCount());
    EXPECT_EQ(nullptr, SGetClientCore());
    EXPECT_EQ(0, Journal().Count("shutdown "));  // the core never initialised
}

TEST_F(Interface, TheLastReleaseEndsWhatShutdownWasNeverAskedToEnd)
{
    // InitLogic fails at the global data hook after the threads started. No Shutdown is called, so
    // Release alone must join the threads and clear the globals TearDown checks.
    hooks.initGlobalData = [] {
        HookCalls().push_back("globaldata");
        return false;
    };
    SSetClientInterfaceHooks(hooks);
    ASSERT_EQ(1, iface->Init(nullptr));
    EXPECT_EQ(0, iface->InitLogic(nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::vector<std::string>{"globaldata"}, HookCalls());
    EXPECT_EQ(threadsBefore + 2, ThreadCount());
    iface->Release();  // TearDown checks the threads and globals
    iface = nullptr;
}

// Tables that did not load stop the start-up before the core exists; the
// shutdown still releases what the configuration start-up made.
TEST_F(Interface, AFailedConfigurationStartFailsInit)
{
    hooks.initLogicCfg = [] {
        HookCalls().push_back("cfg");
        return false;
    };
    hooks.releaseLogicCfg = [] { HookCalls().push_back("release cfg"); };
    SSetClientInterfaceHooks(hooks);
    // The failing configuration hook makes Init answer 0 before any core exists, yet Shutdown
    // still calls the release hook.
    EXPECT_EQ(0, iface->Init(nullptr));
    EXPECT_EQ(nullptr, SGetClientCore());
    iface->Shutdown();
    EXPECT_EQ((std::vector<std::string>{"cfg", "release cfg"}), HookCalls());
}

TEST_F(Interface, HooksRunInTheirPlaceAndPoolsAreFreed)
{
    // A debugger factory returning null fails Init before a core is made.
    hooks.createDebugServer = [] { return static_cast<IScriptRemoteDbgSvr*>(nullptr); };
    SSetClientInterfaceHooks(hooks);
    EXPECT_EQ(0, iface->Init(nullptr));  // the debugger object could not be made
    EXPECT_EQ(nullptr, SGetClientCore());

    hooks.createDebugServer = nullptr;
    hooks.initLogicCfg = [] { HookCalls().push_back("cfg"); return true; };
    hooks.createPlayerPool = [] {
        HookCalls().push_back("player");
        return gPlayers.Create<PlayerRecord>() == 1;
    };
    hooks.initGlobalData = [] { HookCalls().push_back("globaldata"); return true; };
    hooks.freeStartupBundles = [] { HookCalls().push_back("bundles"); };
    hooks.releaseLogicCfg = [] { HookCalls().push_back("release cfg"); };
    SSetClientInterfaceHooks(hooks);
    ASSERT_EQ(1, iface->Init(nullptr));
    ASSERT_EQ(1, iface->InitLogic(nullptr, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(gPlayers.IsCreated());
    EXPECT_NE(nullptr, gPlayers.New<PlayerRecord>());
    iface->Shutdown();
    EXPECT_FALSE(gPlayers.IsCreated());
    // The hooks run in order: configuration, player pool, global data and startup bundles, then
    // the configuration release at Shutdown, which also destroys the pool.
    EXPECT_EQ((std::vector<std::string>{"cfg", "player", "globaldata", "bundles", "release cfg"}), HookCalls());
}

TEST_F(Interface, KeepAlivePingsEverySixSeconds)
{
    plat::SetTestClock(1000, 1700000000);
    ASSERT_EQ(1, iface->Init(nullptr));
    ASSERT_EQ(1, iface->InitLogic(nullptr, 0, nullptr, nullptr, nullptr));
    coretest::FakeConnection cnn;
    SSetServerConnection(&cnn);
    // Tick count and unix seconds then move together, one second per step, starting from the last
    // ping. KeepAlive sends only at 6 and 12 seconds.
    SGetClientCore()->GetCommunication().SetLastPing(1700000000);
    std::vector<int> pingSeconds;
    for (int s = 1; s <= 13; ++s) {
        plat::SetTestClock(1000 + s * 1000, 1700000000 + s);
        const size_t before = cnn.sent.size();
        iface->KeepAlive();
        if (cnn.sent.size() != before)
            pingSeconds.push_back(s);
    }
    EXPECT_EQ((std::vector<int>{6, 12}), pingSeconds);
    EXPECT_EQ(1u, cnn.sent[0][0]);
    SSetServerConnection(nullptr);
}

TEST_F(Interface, PumpAndFlashAreKept)
{
    static int pumped = 0, flashed = 0;
    pumped = flashed = 0;
    int context = 7;
    ASSERT_EQ(1, iface->Init(nullptr));
    // Before InitLogic there is no pump, and SPumpOnce answers 1.
    EXPECT_EQ(1, SPumpOnce());
    ASSERT_EQ(1, iface->InitLogic(
                     nullptr, 3,
                     [](void* ctx) {
                         pumped += *static_cast<int*>(ctx);
                         return 0;
                     },
                     &context, [] { ++flashed; }));
    // InitLogic keeps the logic flag, the pump with its context and the flash callback. SPumpOnce
    // then returns the pump's 0, and the pump adds the context's 7.
    EXPECT_EQ(3, SGetLogicFlag());
    EXPECT_EQ(0, SPumpOnce());
    EXPECT_EQ(7, pumped);
    SGetFlashWindowFunc()();
    EXPECT_EQ(1, flashed);
}

TEST_F(Interface, WaitAndPumpRunsThePumpUntilTheTimeHasPassed)
{
    // Each pump run moves the test clock on by 10 ms and each 1 ms pause by
    // 1 ms more, and the pump's answer (0, "stop") does not end the wait.
    static int pumped = 0;
    pumped = 0;
    ASSERT_EQ(1, iface->Init(nullptr));
    ASSERT_EQ(1, iface->InitLogic(
                     nullptr, 0,
                     [](void*) {
                         ++pumped;
                         plat::AdvanceTestClock(10);
                         return 0;
                     },
                     nullptr, nullptr));
    struct Case {
        int32_t ms;
        int runs;
        int32_t passed;
    };
    // One round costs 11 ms, so 1 ms needs one run (11) and 33 needs three (33), while 34 and 40
    // need a fourth (44). Zero or negative waits run nothing.
    const Case cases[] = {{0, 0, 0}, {-5, 0, 0}, {1, 1, 11}, {33, 3, 33}, {34, 4, 44}, {40, 4, 44}};
    for (const Case& c : cases) {
        pumped = 0;
        plat::SetTestClock(0xFFFFFFF0u, 0);   // across the 32-bit wrap
        EXPECT_EQ(c.passed, SWaitAndPump(c.ms)) << c.ms;
        EXPECT_EQ(c.runs, pumped) << c.ms;
    }
    plat::ClearTestClock();
}

TEST_F(Interface, WaitAndPumpWithoutAPumpStillWaits)
{
    ASSERT_EQ(1, iface->Init(nullptr));
    // Without a pump the wait runs on the real clock and returns at least the asked time.
    EXPECT_GE(SWaitAndPump(20), 20);
}

TEST_F(Interface, TheGraphicsObjectFollowsTheTimeScaleAndHoldsTheRepresentCallback)
{
    // A static function pointer gives the hook one fixed address that the test can compare with
    // what the graphics object holds.
    static void (*const represent)(int32_t, const void*) = [](int32_t, const void*) {};
    SClientCoreHooks coreHooks;
    coreHooks.representCallback = represent;
    SSetClientCoreHooks(coreHooks);
    zktest::CallLog calls;
    SSmtPtr<zktest::RecordingGraphic> graphic(new zktest::RecordingGraphic(calls));
    ASSERT_EQ(1, iface->Init(graphic.Get()));
    EXPECT_EQ(nullptr, graphic->representCallback);  // not before the core initialises
    ASSERT_EQ(1, iface->InitLogic(nullptr, 0, nullptr, nullptr, nullptr));
    // Once the core initialises, the hook's callback has reached the graphics object.
    EXPECT_EQ(represent, graphic->representCallback);

    SFrameScheduler& scheduler = SGetClientCore()->GetScheduler();
    scheduler.SetTimeScale(0.0f);  // ignored: the graphics object hears nothing
    scheduler.SetTimeScale(0.5f);
    scheduler.SetTimeScale(2.0f);
    // Only positive scales reach the graphics object, in call order.
    EXPECT_EQ((std::vector<std::string>{"IGraphic::SetTimeScale(0.5)", "IGraphic::SetTimeScale(2)"}),
              calls.Named("IGraphic::SetTimeScale"));

    iface->Shutdown();
    // Shutdown takes the callback back from the graphics object.
    EXPECT_EQ(nullptr, graphic->representCallback);
}

// The maps reach the geometry through the graphics object the interface is
// given; without one there is no geometry library.
TEST_F(Interface, TheMapsGeometryComesFromTheGraphicsObject)
{
    SSmtPtr<IGraphic> graphic(SCreateGraphic());
    ASSERT_NE(nullptr, graphic->GetGeometryLibrary());
    ASSERT_EQ(1, iface->Init(graphic.Get()));
    // Init hands the graphics object's geometry library to the maps, and Shutdown clears it.
    EXPECT_EQ(graphic->GetGeometryLibrary(), SGetGeometryLibrary());
    iface->Shutdown();
    EXPECT_EQ(nullptr, SGetGeometryLibrary());

    SClientInterface* second = new SClientInterface();
    // A second interface given no graphics object leaves the maps with no geometry library.
    ASSERT_EQ(1, second->Init(nullptr));
    EXPECT_EQ(nullptr, SGetGeometryLibrary());
    second->Shutdown();
    second->Release();
}

TEST_F(Interface, TheLocaleCheckWritesWholeLinesToTheDebuggerOutput)
{
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    ASSERT_EQ(1, iface->Init(nullptr));
    testing::internal::CaptureStderr();
    // InitLogic writes its locale check to standard error, starting with the process's locale, and
    // leaves the process in the C locale.
    const int32_t result = iface->InitLogic(nullptr, 0, nullptr, nullptr, nullptr);
    const std::string debug = testing::internal::GetCapturedStderr();
    ASSERT_EQ(1, result);
    EXPECT_NE(std::string::npos, debug.find("Chking CurLocale:\n" + locale + "\nLocale sucess\n")) << debug;
    EXPECT_STREQ("C", std::setlocale(LC_ALL, nullptr));
}

TEST(TimeTexts, IntervalsAndDates)
{
    SClientCoreHooks hooks;
    // The hook maps string resource ids to unit letters. Any other id gets null.
    hooks.stringResText = [](int32_t id) -> const char* {
        switch (id) {
        case 106: return "Y";
        case 107: return "M";
        case 108: return "D";
        case 115: return "d";
        case 116: return "h";
        case 117: return "m";
        case 118: return "s";
        default: return nullptr;
        }
    };
    SSetClientCoreHooks(hooks);
    struct Case {
        int64_t seconds;
        const char* text;
    };
    // 90061 seconds (one day, hour, minute and second) gives "1d", 3661 gives "1h" and 61 gives
    // "1m1s". Zero or negative gives an empty string.
    const Case cases[] = {{90061, "1d"}, {3661, "1h"}, {61, "1m1s"}, {60, "1m"}, {59, "59s"}, {0, ""}, {-5, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, STimeIntrvalToStr(c.seconds)) << c.seconds;
    // The hooks are cleared because this test has no fixture to reset them.
    SSetClientCoreHooks({});
}

} // namespace
