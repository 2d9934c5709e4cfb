// The application object driven through its states with recording fakes:
// failing stages and the order of the shutdown, the settings and window
// failures, quitting (also while the UI never becomes ready), the frame loop
// rules and outside text on its way into Lua.
#include "app/application.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

using namespace std::string_literals;
#include <thread>

#include <gtest/gtest.h>

#include "sys/clock.h"
#include "tests/app/app_fakes.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/support/fakes/recording_ui.h"
#include "tests/support/test_support.h"

namespace {

using apptest::Journal;
using apptest::WorldSetup;
using apptest::World;
using Clock = std::chrono::steady_clock;

// Every test runs in its own temporary directory. The strings file written here supplies the
// window-failure text "no window" that one test expects in the message box.
class AppTest : public ::testing::Test {
protected:
    AppTest() : cwd(dir.path())
    {
        zktest::WriteFile(dir / "paks/appstring.ini",
                          "[Quorvane]\r\nCREATE_WND_FAILED=no window\r\nTITLE=T\r\n");
    }
    // The test clock is cleared so that a clock set by one test does not carry into the next.
    ~AppTest() override { plat::ClearTestClock(); }

    // Ticks the normal state until `done` holds or it answers false; false
    // when neither happened within five seconds.
    static bool TickUntil(SWinApplication& app, const std::function<bool()>& done, bool* ended = nullptr)
    {
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < limit) {
            if (done())
                return true;
            // The ended flag tells the caller that the application stopped, as opposed to the five
            // seconds running out.
            if (!app.NormalStateTick()) {
                if (ended != nullptr)
                    *ended = true;
                return done();
            }
        }
        return false;
    }

    // dir is declared before cwd, and members are built in declaration order, so the directory
    // exists before cwd switches into it and is removed only after cwd is destroyed.
    zktest::TempDir dir;
    zktest::ScopedCwd cwd;
};

// The journal lines of the shutdown, in order.
std::vector<std::string> ShutdownLines(const Journal& j)
{
    // rfind(prefix, 0) == 0 is a prefix test. Only the release lines and the named shutdown steps
    // are kept, in journal order.
    std::vector<std::string> out;
    for (const std::string& l : j.Lines()) {
        if (l.rfind("release ", 0) == 0 || l == "client Shutdown" || l == "pak Shutdown" || l == "configs Save" ||
            l == "process shutdown")
            out.push_back(l);
    }
    return out;
}

// fault breaks exactly one stage in the setup. key is the single report line expected, and
// shutdown is the exact ordered teardown.
struct StageCase {
    const char* name;
    void (*fault)(WorldSetup&);
    const char* key;
    std::vector<std::string> shutdown;
};

// This is the teardown tail shared by every stage that got past graphics and audio.
const std::vector<std::string> kAfterGraphic = {"release renderer", "release audio", "release graphic",
                                                "release graphic window", "pak Shutdown", "release pak",
                                                "process shutdown"};
// a is taken by value, so the shared tail can be appended without changing the caller's list.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each later stage adds teardown for what it had built. For example, a pack failure releases only
// the pack, while a UI init failure also releases the UI manager ahead of the client. Every list
// starts with saving the configs.
const StageCase kStageCases[] = {
    {"pack", [](WorldSetup& s) { s.pakFail = true; }, "PAKFILE_INIT_FAILED",
     {"configs Save", "pak Shutdown", "release pak", "process shutdown"}},
    {"graphics_init", [](WorldSetup& s) { s.graphic.init = true; }, "GRAPHIC_INIT_FAILED",
     {"configs Save", "release graphic", "pak Shutdown", "release pak", "process shutdown"}},
    {"graphics_audio", [](WorldSetup& s) { s.graphic.audio = true; }, "GRAPHIC_INIT_FAILED",
     {"configs Save", "release renderer", "release graphic", "release graphic window", "pak Shutdown", "release pak",
      "process shutdown"}},
    {"client", [](WorldSetup& s) { s.clientInitFail = true; }, "LOGIC_INIT_FAILED",
     Join({"configs Save", "client Shutdown", "release client"}, kAfterGraphic)},
    {"ui_create", [](WorldSetup& s) { s.uiCreateFail = true; }, "GAMEUI_INIT_FAILED",
     Join({"configs Save", "client Shutdown", "release client"}, kAfterGraphic)},
    {"ui_init", [](WorldSetup& s) { s.uiInitFail = true; }, "GAMEUI_INIT_FAILED",
     Join({"configs Save", "release ui manager", "client Shutdown", "release client"}, kAfterGraphic)},
    {"scripts", [](WorldSetup& s) { s.logicFail = true; }, "LOGIC_INIT_FAILED",
     Join({"configs Save", "release ui manager", "client Shutdown", "release client"}, kAfterGraphic)},
    // The scripts stage's key, and the dialog names the UI's start script.
    {"start_script", [](WorldSetup& s) { s.startScriptFails = true; },
     "LOGIC_INIT_FAILED (The UI start script ./scripts/ui/znk_main.lua from the packs did not run to its end: "
     "it is missing there, or its error is in the game log)",
     Join({"configs Save", "release ui manager", "client Shutdown", "release client"}, kAfterGraphic)},
};

TEST_F(AppTest, EachFailingStageShowsItsKeyAndShutsDownInOrder)
{
    // Every stage is failed under both one and four processors, and teardown must match the same
    // order in each.
    for (int processors : {1, 4}) {
        for (const StageCase& c : kStageCases) {
            SCOPED_TRACE(std::string(c.name) + (processors > 1 ? " multi-thread" : " single-thread"));
            WorldSetup s;
            s.processors = processors;
            c.fault(s);
            World w(s);
            {
                // A start that failed is not reported as success.
                SWinApplication app(w.Services());
                EXPECT_EQ(kExitStartFailed, app.Run());
                EXPECT_EQ(-1, app.GetState());
                EXPECT_FALSE(app.HasLogicThread());
                EXPECT_FALSE(w.window->Created());
            }
            // Exactly one report line is expected, so a failing stage may not also report a later
            // stage's key.
            EXPECT_EQ(std::vector<std::string>{std::string("report ") + c.key}, w.journal.Starting("report "));
            EXPECT_EQ(c.shutdown, ShutdownLines(w.journal));
            // SExit is never run after a failed start.
            EXPECT_FALSE(w.journal.Has("ui DoString SExit()"));
            // c.name is a const char*, so it is wrapped in std::string to compare text rather than
            // pointers.
            if (c.name == std::string("start_script")) {
                // The launcher's values never reach a UI whose start script failed.
                EXPECT_TRUE(w.journal.Has("ui DoString dofile('./scripts/ui/znk_main.lua')"));
                EXPECT_TRUE(w.journal.Starting("ui Call ").empty());
            }
        }
    }
}

// The UI stage obtains the tooltip generator, then registers the UI's own
// modules on the client's state, then creates the UI manager; without a
// generator the stage fails with the UI key and nothing after it runs. The
// generator goes after the UI manager and before the client.
TEST_F(AppTest, UiStageStartsWithTheTooltipGenerator)
{
    // Both outcomes of the generator factory are run. In each, a scripts failure ends the run
    // right after the UI stage, so the teardown is still recorded.
    for (bool made : {false, true}) {
        SCOPED_TRACE(made ? "generator made" : "no generator");
        WorldSetup s;
        s.logicFail = true;   // ends the run right after the UI stage
        World w(s);
        SAppServices services = w.Services();
        services.createTooltipGenerator = [&] {
            w.journal.Add("tooltip generator");
            return made;
        };
        // The hook records whether it received the client's own Lua state or some other one.
        services.registerGameUI = [&](lua_State* L) {
            w.journal.Add(std::string("register game ui ") + (L == w.client->GetLuaState() ? "client state" : "?"));
        };
        services.releaseTooltipGenerator = [&] { w.journal.Add("release tooltip generator"); };
        {
            SWinApplication app(services);
            EXPECT_EQ(kExitStartFailed, app.Run());
        }
        // The generator must be asked for in both outcomes.
        const int tooltip = w.journal.IndexOf("tooltip generator");
        ASSERT_GE(tooltip, 0);
        // Without a generator, nothing after it runs, and nothing needs releasing.
        if (!made) {
            EXPECT_EQ(std::vector<std::string>{"report GAMEUI_INIT_FAILED"}, w.journal.Starting("report "));
            EXPECT_FALSE(w.journal.Has("register game ui client state"));
            EXPECT_FALSE(w.journal.Has("ui Init"));
            EXPECT_FALSE(w.journal.Has("release tooltip generator"));
            continue;
        }
        // Registration follows the generator immediately and comes before the UI manager's Init.
        EXPECT_EQ(w.journal.IndexOf("register game ui client state"), tooltip + 1);
        EXPECT_LT(tooltip + 1, w.journal.IndexOf("ui Init"));
        const std::vector<std::string> down = ShutdownLines(w.journal);
        // at gives a line's position among the shutdown lines, or down.size() when the line is
        // missing. That is why the last check proves "release client" is present at all.
        const auto at = [&](const char* line) { return std::find(down.begin(), down.end(), line) - down.begin(); };
        EXPECT_LT(at("release ui manager"), at("release tooltip generator"));
        EXPECT_LT(at("release tooltip generator"), at("release client"));
        EXPECT_LT(at("release client"), static_cast<std::ptrdiff_t>(down.size()));
    }
}

// When the settings cannot be read, the run stops before a window exists. So no message box or
// report appears, but the process still shuts down and the log holds the init line.
TEST_F(AppTest, FailingSettingsEndWithoutWindowOrMessage)
{
    WorldSetup s;
    s.settingsFail = true;
    World w(s);
    {
        SWinApplication app(w.Services());
        EXPECT_EQ(kExitStartFailed, app.Run());
    }
    EXPECT_TRUE(w.journal.Has("settings read"));
    EXPECT_FALSE(w.journal.Has("window made"));
    EXPECT_TRUE(w.journal.Starting("message box").empty());
    EXPECT_TRUE(w.journal.Starting("report").empty());
    EXPECT_TRUE(w.journal.Has("process shutdown"));
    EXPECT_NE(std::string::npos, zktest::ReadFile(dir / "vmc_game.log").find("Begin init application.\n"));
}

// The box text "no window" comes from the strings file written by the fixture, and the pack stage
// is never reached.
TEST_F(AppTest, WindowThatCannotBeCreatedShowsTheMessageBox)
{
    WorldSetup s;
    s.windowFail = true;
    World w(s);
    {
        SWinApplication app(w.Services());
        EXPECT_EQ(kExitStartFailed, app.Run());
    }
    EXPECT_EQ(std::vector<std::string>{"message box no window"}, w.journal.Starting("message box"));
    EXPECT_FALSE(w.journal.Has("pak Init ./paklist.txt ''"));
}

// Only letters, digits, '-' and '_' survive in the dump name: "../x y;$(rm)-ok_1" becomes
// "xyrm-ok_1". The pack failure stops the run, but the crash filter line has been recorded by
// then.
TEST_F(AppTest, DumpPrefixKeepsOnlyPlainNameBytes)
{
    WorldSetup s;
    s.settingsFail = false;
    s.pakFail = true;
    World w(s);
    {
        SWinApplication app(w.Services());
        SLaunchParams p;
        p.dumpName = "../x y;$(rm)-ok_1";
        app.SetLaunchParams(p);
        app.Run();
    }
    EXPECT_EQ(std::vector<std::string>{"crash filter VMCVL_xyrm-ok_1_"}, w.journal.Starting("crash filter"));
}

TEST_F(AppTest, QuitWhileTheUiNeverBecomesReadyEndsInBoundedTime)
{
    for (int processors : {1, 4}) {
        SCOPED_TRACE(processors);
        WorldSetup s;
        s.processors = processors;
        World w(s);
        // The UI never becomes ready, so start-up can only end through the quit.
        w.uiReady = false;
        SWinApplication app(w.Services());
        ASSERT_TRUE(app.Init());
        bool ended = false;
        // With a logic thread the main thread keeps ticking, and the test ticks until the UI
        // manager reports its standalone mode.
        if (processors > 1) {
            ASSERT_TRUE(TickUntil(app, [&] { return w.journal.Has("ui Standalone 1"); }, &ended));
        }
        // In single-thread mode the wait for the UI runs inside one tick: the
        // quit arrives from another thread while it waits (the UI manager
        // exists then).
        std::thread quitter([&] {
            // The quit is posted from another thread only after the standalone line shows the UI
            // manager exists.
            EXPECT_TRUE(zktest::WaitFor([&] { return w.journal.Has("ui Standalone 1"); }));
            w.window->PostQuit(0);
        });
        const auto start = Clock::now();
        // done never holds, so this passes through ended: a timeout would leave ended false and
        // fail the next check too.
        EXPECT_TRUE(TickUntil(app, [] { return false; }, &ended) || ended);
        quitter.join();
        EXPECT_TRUE(ended);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        EXPECT_FALSE(app.HasLogicThread());
        EXPECT_FALSE(w.journal.Has("ui DoString dofile('./scripts/ui/znk_main.lua')"));
        EXPECT_FALSE(app.IsStartupDone());
        // A quit is no failed start.
        EXPECT_EQ(0, app.GetExitStatus());
        app.Shutdown();
        // Even though start-up never finished, Shutdown still releases the UI manager that was
        // created.
        EXPECT_TRUE(w.journal.Has("release ui manager"));
    }
}

// Starts the application (single-thread unless said) until start-up is done.
struct Started {
    explicit Started(World& world) : w(world), app(world.Services())
    {
        EXPECT_TRUE(app.Init());
        EXPECT_TRUE(AppTest_TickUntilDone());
    }
    // This answers false when a tick ends the application before start-up is done, or when five
    // seconds pass.
    bool AppTest_TickUntilDone()
    {
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < limit && !app.IsStartupDone())
            if (!app.NormalStateTick())
                return false;
        return app.IsStartupDone();
    }
    ~Started() { app.Shutdown(); }
    World& w;
    SWinApplication app;
};

// The clock starts just below the 32-bit wrap, so last + 20 and last + 33 may wrap past zero. The
// 33 ms gap must still be measured correctly.
TEST_F(AppTest, UiIsUpdatedAtMostEvery33Milliseconds)
{
    plat::SetTestClock(0xFFFFFF00u, 1000);   // across the 32-bit wrap
    World w;
    Started st(w);
    const uint32_t last = st.app.GetLastUiUpdate();
    const size_t before = w.ui->Updates().size();
    // At 20 ms nothing happens. At 33 ms exactly one update is made with a delta of 0.033 s, and
    // the last-update time moves to last + 33.
    plat::SetTestClock(last + 20, 1000);
    st.app.UiTick();
    EXPECT_EQ(before, w.ui->Updates().size());
    plat::SetTestClock(last + 33, 1000);
    st.app.UiTick();
    ASSERT_EQ(before + 1, w.ui->Updates().size());
    EXPECT_FLOAT_EQ(0.033f, w.ui->Updates().back());
    EXPECT_EQ(last + 33, st.app.GetLastUiUpdate());
}

// One tick handles one window message and draws nothing: after three idle messages, 2 remain and
// the frame count is unchanged.
TEST_F(AppTest, OneWindowMessagePerFrameAndSuchFramesDoNotDraw)
{
    World w;
    Started st(w);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(st.app.PostToMainWindow(UM_IDLE, 0, 0));
    const int frames = w.graphic->frames.load();
    ASSERT_TRUE(st.app.NormalStateTick());
    EXPECT_EQ(2u, w.window->Pending());
    EXPECT_EQ(frames, w.graphic->frames.load());
    // The action is queued behind the two remaining idle messages. The next two ticks handle
    // those, the third runs the action, and only the fourth, with no message left, draws a frame.
    ASSERT_TRUE(st.app.PostToMainWindow(UM_GRAPHICSACTION, 0, 0));
    ASSERT_TRUE(st.app.NormalStateTick());
    ASSERT_TRUE(st.app.NormalStateTick());
    EXPECT_FALSE(w.journal.Has("graphic RunAction"));
    ASSERT_TRUE(st.app.NormalStateTick());
    EXPECT_TRUE(w.journal.Has("graphic RunAction"));
    ASSERT_TRUE(st.app.NormalStateTick());
    EXPECT_EQ(frames + 1, w.graphic->frames.load());
}

// With four processors SExit runs once on the logic thread. With one it never runs, and the loop
// ends either way.
TEST_F(AppTest, SExitRunsOnceAndOnlyInMultiThreadMode)
{
    for (int processors : {1, 4}) {
        SCOPED_TRACE(processors);
        WorldSetup s;
        s.processors = processors;
        World w(s);
        Started st(w);
        EXPECT_EQ(processors > 1, st.app.HasLogicThread());
        w.window->PostQuit(0);
        bool ended = false;
        EXPECT_FALSE(TickUntil(st.app, [] { return false; }, &ended));
        EXPECT_TRUE(ended);
        EXPECT_FALSE(st.app.HasLogicThread());
        EXPECT_EQ(processors > 1 ? 1 : 0, w.journal.Count("ui DoString SExit()"));
        // Nothing runs on the logic thread after "SExit()".
        const auto lines = w.journal.Lines();
        // In multi-thread mode SExit must be the journal's last line. For one processor the
        // comparison holds trivially.
        EXPECT_EQ("ui DoString SExit()", processors > 1 ? lines.back() : "ui DoString SExit()");
    }
}

TEST_F(AppTest, CloseAsksTheScriptsOnTheThreadThatOwnsThem)
{
    for (int processors : {1, 4}) {
        SCOPED_TRACE(processors);
        WorldSetup s;
        s.processors = processors;
        World w(s);
        Started st(w);
        w.window->PostMessage(wm::kClose, 0, 0);
        // The close message is answered by running MainUI.OnClose on the thread that runs the
        // scripts, and the window stays open.
        EXPECT_TRUE(TickUntil(st.app, [&] { return w.journal.Has("ui DoString MainUI.OnClose()"); }));
        EXPECT_TRUE(w.window->Created());   // the scripts decide whether to quit
    }
}

TEST(IdleWait, SoonestDueWorkWithinTheCap)
{
    struct Case {
        std::vector<int64_t> waits;
        uint32_t cap;
        uint32_t expected;
    };
    // A negative wait means nothing is due. The soonest wait that is not negative is taken, then
    // capped: {40,7,33} gives 7, {5000} with cap 1000 gives 1000, {33,-5} with cap 10 gives 10,
    // and no due work gives the cap.
    for (const Case& c : {Case{{}, 1000, 1000}, Case{{-1, -1}, 1000, 1000}, Case{{40, 7, 33}, 1000, 7},
                          Case{{-1, 0, 5}, 1000, 0}, Case{{5000}, 1000, 1000}, Case{{33, -5}, 10, 10}}) {
        // Missing entries are padded with -1, so fewer than three waits count as nothing due.
        int64_t w[3] = {-1, -1, -1};
        std::copy(c.waits.begin(), c.waits.end(), w);
        EXPECT_EQ(SIdleWaitMs({w[0], w[1], w[2]}, c.cap), c.expected) << ::testing::PrintToString(c.waits);
    }
}

// The thread that runs the logic sleeps until the soonest of the next frame
// callback, the next scene event and the next UI update.
TEST_F(AppTest, LogicSleepsUntilTheSoonestOfCallbacksSceneEventsAndTheUi)
{
    plat::SetTestClock(0xFFFFFF00u, 1000);   // across the 32-bit wrap
    World w;   // one thread: the test asks on the thread that runs the logic
    Started st(w);
    struct Case {
        const char* what;
        int64_t due;      // the client's next frame callback
        int64_t event;    // the scene's next event
        uint32_t sinceUi; // ms since the last UI update
        uint32_t expected;
    };
    // The UI is updated every 33 ms: 20 ms after the last update leaves 13, and 40 ms means it is
    // late, so 0. A sooner callback or scene event wins, as with 5 or 2.
    for (const Case& c : {Case{"only the UI update", -1, -1, 0, 33}, Case{"the UI update 13 ms away", -1, -1, 20, 13},
                          Case{"a frame callback sooner", 5, -1, 0, 5}, Case{"a scene event sooner", 40, 2, 0, 2},
                          Case{"a callback due now", 0, 7, 0, 0}, Case{"the UI update is late", 50, -1, 40, 0}}) {
        SCOPED_TRACE(c.what);
        w.client->dueWait.store(c.due);
        w.graphic->eventWait.store(c.event);
        // The clock is set relative to the last UI update, so sinceUi is exact whatever time
        // start-up took.
        plat::SetTestClock(st.app.GetLastUiUpdate() + c.sinceUi, 1000);
        EXPECT_EQ(st.app.LogicWaitMs(), c.expected);
    }
}

// A frame from the network and the player's input end the sleep of the
// thread that runs the logic: the logic thread's event, or with one thread
// the window's wait.
TEST_F(AppTest, NetworkFramesAndInputWakeTheThreadThatRunsTheLogic)
{
    for (int processors : {1, 4}) {
        SCOPED_TRACE(processors);
        WorldSetup s;
        s.processors = processors;
        World w(s);
        Started st(w);
        // The client must have been given a wake target during start-up, or frames could not end
        // the sleep.
        ASSERT_NE(w.client->netWake.load(), nullptr) << "the network client has no one to wake";
        const uint64_t before = st.app.LogicWakeCount();
        w.client->FrameArrives();
        // With one processor there is no logic thread to count a wake. Instead, the frame ends the
        // window's wait, which then returns at once.
        if (processors == 1) {
            EXPECT_EQ(st.app.LogicWakeCount(), before) << "no logic thread to wake";
            EXPECT_TRUE(w.window->WaitMessage(0)) << "the window's wait was not ended";
            continue;
        }
        // Input records only go through the ring with a logic thread.
        SInputRecord key;
        key.type = 4;
        key.b = 66;
        ASSERT_TRUE(st.app.PushInputRecord(std::move(key)));
        // Two wakes are counted: one from the frame and one from the pushed record. The record
        // must then reach the UI as "OnInput 0 66".
        EXPECT_EQ(st.app.LogicWakeCount(), before + 2);
        EXPECT_TRUE(TickUntil(st.app, [&] { return w.journal.Has("ui OnInput 0 66"); }));
    }
}

TEST_F(AppTest, InputRecordsOfUnknownTypeAreDroppedAndTheirTextFreed)
{
    WorldSetup s;
    s.processors = 4;
    World w(s);
    Started st(w);
    SInputRecord bad;
    bad.type = 19;
    bad.text = std::make_unique<std::string>("Never()");
    // Type 19 is pushed and must be dropped unrun, while the script text pushed after it still
    // runs.
    ASSERT_TRUE(st.app.PushInputRecord(std::move(bad)));
    SInputRecord text;
    text.type = kInputScriptText;
    text.text = std::make_unique<std::string>("Ran()");
    ASSERT_TRUE(st.app.PushInputRecord(std::move(text)));
    SInputRecord key;
    key.type = 4;
    key.b = 65;
    ASSERT_TRUE(st.app.PushInputRecord(std::move(key)));
    // The key goes in last, so once its line appears the two records pushed before it have been
    // taken.
    EXPECT_TRUE(TickUntil(st.app, [&] { return w.journal.Has("ui OnInput 0 65"); }));
    EXPECT_TRUE(w.journal.Has("ui DoString Ran()"));
    EXPECT_FALSE(w.journal.Has("ui DoString Never()"));
}

// A record owns its text: it cannot be copied (a copy would free the text
// twice), and every text is freed exactly once whether the ring refuses the
// record, the logic thread never takes it or the application goes away first
// (the leak checker of the sanitizer build sees the rest).
static_assert(!std::is_copy_constructible_v<SInputRecord> && !std::is_copy_assignable_v<SInputRecord>);
// Records are pushed by move, and this requires that move never throw.
static_assert(std::is_nothrow_move_constructible_v<SInputRecord>);

TEST_F(AppTest, QueuedInputTextsAreFreedOnceWhenTheRingIsFullOrNeverDrained)
{
    // Init is never called, so no logic thread takes records from the ring. It fills until a push
    // is refused, and the records still queued are released with the application.
    World w;
    SWinApplication app(w.Services());
    int pushed = 0;
    bool refused = false;
    for (int i = 0; i < 100000 && !refused; ++i) {
        SInputRecord r;
        r.type = kInputScriptText;
        r.text = std::make_unique<std::string>("Queued(" + std::to_string(i) + ")");
        if (app.PushInputRecord(std::move(r)))
            ++pushed;
        else
            refused = true;
    }
    EXPECT_TRUE(refused);
    // The ring holds more than 1000 records before refusing one, and the 100000 cap bounds the
    // loop.
    EXPECT_GT(pushed, 1000);
}

TEST_F(AppTest, RestartStartsTheLauncherAfterShutdownAndReportsAUiError)
{
    World w;
    // The logger reporting an error makes the run produce the OCCURED_ERROR report.
    w.logger.error = true;
    SWinApplication* running = nullptr;
    // The first frame asks for the start scene; the scripts then ask to
    // restart. The UI manager exists only after the UI stage: hook it then.
    auto services = w.Services();
    // The default UI factory is kept and wrapped, because the UI fake only exists after the UI
    // stage. That is where the DoString hook can be attached.
    auto make = services.createUiManager;
    services.createUiManager = [&]() -> IUiManager* {
        IUiManager* ui = make();
        w.ui->onDoString = [&](const std::string& text) {
            if (text == "LoginMgr:ShowStartBackScence();")
                running->SetRestart();
        };
        return ui;
    };
    SWinApplication app(services);
    // running must point at the application before Run, because the hook calls SetRestart through
    // it during the first frame.
    running = &app;
    EXPECT_EQ(0, app.Run());
    EXPECT_TRUE(app.IsRestartRequested());
    const int report = w.journal.IndexOf("report OCCURED_ERROR");
    const int shutdown = w.journal.IndexOf("process shutdown");
    const int launcher = w.journal.IndexOf("launcher");
    // The error is reported before the process shuts down, and the launcher starts only after
    // shutdown.
    ASSERT_GE(report, 0);
    EXPECT_LT(report, shutdown);
    EXPECT_LT(shutdown, launcher);
}

TEST_F(AppTest, StartupTextsFollowTheLaunchRecordAndMode)
{
    WorldSetup s;
    s.settings.registerUrl = "http://reg";
    World w(s);
    {
        SWinApplication app(w.Services());
        SLaunchParams p;
        // "h:5000" is split into host 'h' and the numeric port 5000. The final "WEB" gives the
        // download flag 1 and standalone 0.
        SParseLaunchArgs(9, std::vector<const char*>{"zk", "h:5000", "S", "V", "d", "acc", "pw", "http://dl", "WEB"}
                                .data(),
                         &p);
        app.SetLaunchParams(p);
        ASSERT_TRUE(app.Init());
        bool ended = false;
        ASSERT_TRUE(TickUntil(app, [&] { return app.IsStartupDone(); }, &ended));
        app.Shutdown();
    }
    EXPECT_TRUE(w.journal.Has("pak Init ./paklist.txt 'http://dl'"));
    EXPECT_TRUE(w.journal.Has("graphic Init mt=0 download=1"));
    EXPECT_TRUE(w.journal.Has("ui Standalone 0"));
    const auto calls = w.journal.Starting("ui Call ");
    // 37 calls are expected: indexes 0 to 10 are the 11 Login calls, ending with SetRegisterURL,
    // and the 26 from index 11 are SetGlobalVars.
    ASSERT_EQ(11u + 26u, calls.size());
    EXPECT_EQ("ui Call Login.SetInitIP 'h' #5000", calls[0]);
    EXPECT_EQ("ui Call Login.SetAutoLogin 'acc' 'pw'", calls[1]);
    EXPECT_EQ("ui Call Login.SetAlwaysHide #0", calls[2]);
    EXPECT_EQ("ui Call Login.SetIsAdult #-1", calls[3]);
    EXPECT_EQ("ui Call Login.SetRegisterURL 'http://reg'", calls[10]);
    EXPECT_EQ("ui Call SetGlobalVars 'PhoneRegisterURL' ''", calls[11]);
    EXPECT_EQ("ui Call SetGlobalVars 'NewRoleHelperEnable' '1'", calls.back());
    // The first Login call comes right after the start script's dofile, so the UI's functions
    // exist before they are called.
    EXPECT_EQ(w.journal.IndexOf("ui DoString dofile('./scripts/ui/znk_main.lua')") + 1,
              w.journal.IndexOf(calls[0]));
    // The password never reaches the game log.
    EXPECT_EQ(std::string::npos, zktest::ReadFile(dir / "vmc_game.log").find("pw"));
}

// Tiny mode with no download address gives a download flag of 0 and a standalone UI.
TEST_F(AppTest, WithoutADownloadAddressTheStartFlagIsZeroInEveryMode)
{
    World w;
    {
        SWinApplication app(w.Services());
        SLaunchParams p;
        p.startMode = kStartTiny;
        app.SetLaunchParams(p);
        ASSERT_TRUE(app.Init());
        ASSERT_TRUE(TickUntil(app, [&] { return app.IsStartupDone(); }));
        app.Shutdown();
    }
    EXPECT_TRUE(w.journal.Has("pak Init ./paklist.txt ''"));
    EXPECT_TRUE(w.journal.Has("graphic Init mt=0 download=0"));
    EXPECT_TRUE(w.journal.Has("ui Standalone 1"));
}

// The graphics and UI stages in either thread mode: every call the two
// libraries get, in order and with its values, up to the UI's mode. Frames
// that the main thread runs meanwhile (window ticks, drawing) are left out.
TEST_F(AppTest, GraphicsAndUiStagesCallTheLibrariesInOrder)
{
    struct Case {
        int32_t processors;
        int32_t startMode;
        const char* downloadAddress;
        const char* displayFlags;   // multi-thread, full-window
        const char* startRecord;    // download start, -1
        const char* standalone;
    };
    // Only the web case with an address gets download start 1. Normal mode with an address and
    // tiny mode without one both get 0. Four processors set the multi-thread display flag.
    const Case cases[] = {
        {1, kStartNormal, "http://dl", "0,0", "0,-1", "true"},
        {4, kStartWeb, "http://dl", "1,0", "1,-1", "false"},
        {4, kStartTiny, "", "1,0", "0,-1", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.processors);
        WorldSetup s;
        s.processors = c.processors;
        s.settings.screenshotDir = "shots/";
        World w(s);
        zktest::CallLog log;
        SAppServices services = w.Services();
        // The real shell is used, and both libraries record into one shared log, so their calls
        // appear interleaved in true order.
        services.createShell = SDefaultAppServices().createShell;
        services.createGraphic = [&]() -> IGraphic* { return new zktest::RecordingGraphic(log); };
        services.createUiManager = [&]() -> IUiManager* { return new zktest::RecordingUiManager(log); };
        std::string size;
        {
            SWinApplication app(services);
            SLaunchParams p;
            p.startMode = c.startMode;
            p.downloadAddress = c.downloadAddress;
            app.SetLaunchParams(p);
            ASSERT_TRUE(app.Init());
            ASSERT_TRUE(TickUntil(app, [&] { return app.IsStartupDone(); }));
            // The client size is read while the application is alive, because it goes into the
            // expected Init and Resize strings.
            size = std::to_string(app.GetClientWidth()) + "," + std::to_string(app.GetClientHeight());
            app.Shutdown();
        }
        std::vector<std::string> calls;
        for (const std::string& call : log.Calls()) {
            // Per-frame calls are skipped, because how many frames run meanwhile depends on
            // timing.
            if (call == "IGraphic::RenderFrame()" || call == "IGraphicWindow::Tick()")
                continue;
            calls.push_back(call);
            // The comparison stops at the standalone mode call, the last call of the UI stage.
            if (call.rfind("IUiManager::SetStandaloneMode", 0) == 0)
                break;
        }
        EXPECT_EQ(calls, (std::vector<std::string>{
                             "IGraphic::Init(ptr," + size + "," + c.displayFlags + ",ptr,0,0," + c.startRecord + ")",
                             "IGraphic::CreateWindowTarget()",
                             "IGraphicWindow::Init(null,ptr,0)",
                             "IGraphicWindow::SetInputDisplay(ptr)",
                             "IGraphic::CreateUiRenderer()",
                             "IGraphic::CreateAudio()",
                             "IAudio::Init(1,32,1)",
                             "IGraphic::SetEventCallback(ptr)",
                             "IGraphic::SetScreenshotDir('shots/')",
                             "IGraphic::SetActive(false)",
                             "IUiManager::Init(ptr,ptr,ptr,0,ptr,ptr,ptr,ptr)",
                             "IUiManager::Resize(" + size + ",0)",
                             std::string("IUiManager::SetStandaloneMode(") + c.standalone + ")",
                         }));
    }
}

// ---------------------------------------------------------------- into Lua

const char* kRecorderScript = R"(
got = {}
local function keep(name) return function(...) got[name] = {...} end end
Login = { SetInitIP = keep("ip"), SetAutoLogin = keep("login"), SetRegisterURL = keep("reg"),
          SetAlwaysHide = keep("hide"), SetIsAdult = keep("adult"), SetGameID = keep("gid"),
          SetVerifyType = keep("vt"), SetTimeStamp = keep("ts"), SetSign = keep("sign"),
          SetUserID = keep("uid"), SetServerID = keep("sid") }
vars = {}
function SetGlobalVars(k, v) vars[k] = v end
)";

// Reads got[table][index]. A string is returned raw with its length, so an embedded NUL survives.
// A number is returned as "#" plus the integer, and anything else as its type name. The pop
// removes got, the table and the value.
std::string LuaText(lua_State* L, const char* table, int index)
{
    lua_getglobal(L, "got");
    lua_getfield(L, -1, table);
    lua_rawgeti(L, -1, index);
    std::string out;
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        out.assign(s, n);
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
        out = "#" + std::to_string(static_cast<long long>(lua_tonumber(L, -1)));
    } else {
        out = lua_typename(L, lua_type(L, -1));
    }
    lua_pop(L, 3);
    return out;
}

TEST_F(AppTest, OutsideTextReachesLuaIntactAndRunsNoCode)
{
    // The recorder script takes the place of the UI start script, so each Login setter stores its
    // arguments in got and each global var in vars.
    zktest::WriteFile(dir / "scripts/ui/znk_main.lua", kRecorderScript);
    // 1 + 300 + 4 = 305 characters, ending in a quote followed by "end".
    const std::string longText = "L" + std::string(300, 'x') + "'end";
    struct Case {
        std::string account, password, port, setting;
        std::string portSeen;
    };
    // The port arrives as a number for 5000 and 65535, but stays the original string for 0, 65536,
    // the empty text and text with other characters.
    const Case cases[] = {
        {"a'b", "p'); pwned = 1 --", "5000", "u'); pwned = 1 --", "#5000"},
        {"]]..pwned=1..[[", "x]]", "1'); pwned = 1 --", "]]", "1'); pwned = 1 --"},
        {"line1\nline2", "pw\n", "65535", "v\r\nw", "#65535"},
        {longText, longText, longText, longText, longText},
        {"", "", "", "", ""},
        {"nul\0in"s, "pw", "0", "x", "0"},
        {"a", "b", "65536", "x", "65536"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account.substr(0, 20));
        WorldSetup s;
        s.realUi = true;
        s.settings.registerUrl = c.setting;
        s.settings.rechargeUrl = c.setting;
        World w(s);
        SWinApplication app(w.Services());
        SLaunchParams p;
        p.host = "host'";
        p.port = c.port;
        p.account = c.account;
        p.password = c.password;
        app.SetLaunchParams(p);
        ASSERT_TRUE(app.Init());
        ASSERT_TRUE(TickUntil(app, [&] { return app.IsStartupDone(); }));
        lua_State* L = w.client->GetLuaState();
        EXPECT_EQ("host'", LuaText(L, "ip", 1));
        EXPECT_EQ(c.portSeen, LuaText(L, "ip", 2));
        EXPECT_EQ(c.account, LuaText(L, "login", 1));
        EXPECT_EQ(c.password, LuaText(L, "login", 2));
        EXPECT_EQ(c.setting, LuaText(L, "reg", 1));
        // The adult flag is always -1 here, since nothing in the launch params sets it.
        EXPECT_EQ("#-1", LuaText(L, "adult", 1));
        lua_getglobal(L, "vars");
        lua_getfield(L, -1, "RechargeURL");
        size_t n = 0;
        // The null guard keeps the comparison defined if RechargeURL was never set.
        const char* v = lua_tolstring(L, -1, &n);
        EXPECT_EQ(c.setting, std::string(v != nullptr ? v : "", n));
        lua_pop(L, 2);
        // pwned stays nil, so none of the injected text ran as Lua code.
        lua_getglobal(L, "pwned");
        EXPECT_TRUE(lua_isnil(L, -1));
        lua_pop(L, 1);
        app.Shutdown();
        // An empty password is skipped, because finding "" succeeds in any log.
        if (!c.password.empty()) {
            EXPECT_EQ(std::string::npos, zktest::ReadFile(dir / "vmc_game.log").find(c.password));
        }
    }
}

} // namespace
