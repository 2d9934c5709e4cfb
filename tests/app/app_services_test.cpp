// Application services for the UI: in multi-thread mode the requests arrive
// as private messages and act when the main thread handles them; in
// single-thread mode they act at once; data out of range is ignored.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "app/app_services.h"
#include "tests/app/app_fakes.h"
#include "tests/app/shell_test_host.h"
#include "tests/support/test_support.h"

using zktest::ShellTestHost;

namespace {

// Hands each message returned by TakePosted to the shell in order, as the main thread's message
// loop would. The handler's result value is discarded, so only the side effects are checked.
void HandleAll(SAppShell& shell, ShellTestHost& h)
{
    int64_t result = 0;
    for (const SWindowMessage& m : h.TakePosted())
        shell.HandleMessage(m.message, m.wParam, m.lParam, m.data.get(), &result);
}

} // namespace

// Each request runs in both thread modes. In multi-thread mode it must post exactly one message
// with the expected fields and act only after HandleAll. In single-thread mode it must post
// nothing and act at once.
TEST(AppServices, RequestsPostInMultiThreadModeAndActOnTheMainThread)
{
    // The message, wParam and lParam fields are what the single posted message must carry. For
    // example, SetWindowSize(1024, 768) must post UM_SETWINDOWSIZE with wParam 1024 and lParam
    // 768.
    struct Case {
        const char* name;
        std::function<void(IUIAppHelper*)> request;
        uint32_t message;
        uint64_t wParam;
        int64_t lParam;
        // The effect, checked after the request (single-thread) or after the
        // message was handled (multi-thread).
        std::function<bool(SAppShell&, ShellTestHost&)> done;
    };
    // The string case stores a value with "]]", a double quote and a newline. The config store
    // must hand it back byte for byte after the deferred write.
    const std::vector<Case> cases = {
        {"SetCursor", [](IUIAppHelper* a) { a->SetCursor("attack"); }, UM_SETCURSOR, 2, 0,
         [](SAppShell&, ShellTestHost& h) { return h.log.Count("Pointer::LoadCursorFile") == 1; }},
        {"SelectKeyboardLayout", [](IUIAppHelper* a) { a->SelectKeyboardLayout(0); }, UM_SELECTLAYOUT, 0, 0,
         [](SAppShell& s, ShellTestHost&) { return s.Window().ActivatedLayouts() == 1; }},
        {"ShowWebWindow", [](IUIAppHelper* a) { a->ShowWebWindow(); }, UM_SHOWWEB, 0, 0,
         [](SAppShell& s, ShellTestHost&) { return s.Web().IsVisible(); }},
        {"SetFullWindow", [](IUIAppHelper* a) { a->SetFullWindow(1); }, UM_SETFULLWINDOW, 1, 0,
         [](SAppShell&, ShellTestHost& h) { return h.fullWindow; }},
        {"SetWindowSize", [](IUIAppHelper* a) { a->SetWindowSize(1024, 768); }, UM_SETWINDOWSIZE, 1024, 768,
         [](SAppShell&, ShellTestHost& h) { return h.configs.GetValue("GameConfigs", "WndWidth", 0) == 1024; }},
        {"SetDisplayQuality", [](IUIAppHelper* a) { a->SetDisplayQuality(3); }, UM_SETDISPLAYQUALITY, 3, 0,
         [](SAppShell&, ShellTestHost& h) { return h.log.Count("IGraphic::SetDisplayQuality") == 1; }},
        {"SetMusicVolume", [](IUIAppHelper* a) { a->SetMusicVolume(70); }, UM_SETMUSICVOLUME, 70, 0,
         [](SAppShell& s, ShellTestHost&) { return s.AppHelper()->GetMusicVolume() == 70; }},
        {"SetSoundVolume", [](IUIAppHelper* a) { a->SetSoundVolume(20); }, UM_SETSOUNDVOLUME, 20, 0,
         [](SAppShell& s, ShellTestHost&) { return s.AppHelper()->GetSoundVolume() == 20; }},
        {"SetMainVolume", [](IUIAppHelper* a) { a->SetMainVolume(30); }, UM_SETMAINVOLUME, 30, 0,
         [](SAppShell& s, ShellTestHost&) { return s.AppHelper()->GetMainVolume() == 30; }},
        {"SetMouseSensitivity", [](IUIAppHelper* a) { a->SetMouseSensitivity(90); }, UM_SETMOUSESENSITIVITY, 90, 0,
         [](SAppShell& s, ShellTestHost&) { return s.AppHelper()->GetMouseSensitivity() == 90; }},
        {"SetConfigIntLater", [](IUIAppHelper* a) { a->SetConfigIntLater("S", "K", 5); }, UM_COMMITINT, 0, 0,
         [](SAppShell&, ShellTestHost& h) { return h.configs.GetValue("S", "K", 0) == 5; }},
        {"SetConfigStringLater", [](IUIAppHelper* a) { a->SetConfigStringLater("S", "T", "v]]\"\n"); },
         UM_COMMITSTRING, 0, 0,
         [](SAppShell&, ShellTestHost& h) { return h.configs.GetString("S", "T", "") == "v]]\"\n"; }},
        {"EnableIme", [](IUIAppHelper* a) { a->EnableIme(0); }, UM_ENABLEIME, 0, 0,
         [](SAppShell& s, ShellTestHost&) { return !s.Ime().Enabled(); }},
    };
    // Multi-thread runs first; each case in each mode gets a fresh directory, host and shell, so
    // no effect carries from one case to the next.
    for (bool multi : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (multi ? " multi" : " single"));
            // The temporary directory becomes the working directory, so the cursor file and the
            // config writes land in a place owned by this case alone.
            zktest::TempDir dir;
            zktest::ScopedCwd cwd(dir.path());
            ShellTestHost h;
            h.multiThread = multi;
            // multiThread is set on the host before the shell is built from it.
            SAppShell shell(h);
            // A cursor file that loads, for the cursor case.
            zktest::RunTool("cursor_writer.py", {dir / "a.spk"});
            // Registers "a.spk" under the name "attack", so the SetCursor case has a file that the
            // pointer can load.
            shell.AppHelper()->SetCursorFile("attack", "a.spk");
            // Clearing the log drops whatever the setup recorded, so the cursor case can demand
            // exactly one LoadCursorFile call from the request itself.
            h.log.Clear();
            c.request(shell.AppHelper());
            if (!multi) {
                EXPECT_TRUE(h.posted.empty());
                EXPECT_TRUE(c.done(shell, h));
                continue;
            }
            // Checking the effect before handling catches a request that acted on the calling
            // thread as well as posting.
            EXPECT_FALSE(c.done(shell, h)) << "acted on the calling thread";
            // ASSERT stops the case here, because indexing posted[0] would be invalid if nothing
            // was posted.
            ASSERT_EQ(h.posted.size(), 1u);
            EXPECT_EQ(h.posted[0].message, c.message);
            EXPECT_EQ(h.posted[0].wParam, c.wParam);
            EXPECT_EQ(h.posted[0].lParam, c.lParam);
            HandleAll(shell, h);
            EXPECT_TRUE(c.done(shell, h));
        }
    }
}

TEST(AppServices, NavigateCarriesAtMost255CharactersWhenPosted)
{
    const std::string address = "http://127.0.0.1/" + std::string(283, 'a');
    ASSERT_EQ(address.size(), 300u);
    for (bool multi : {false, true}) {
        ShellTestHost h;
        h.multiThread = multi;
        SAppShell shell(h);
        shell.AppHelper()->NavigateWebWindow(address.c_str());
        shell.AppHelper()->ShowWebWindow();
        // In single-thread mode nothing was posted, so this only matters for the multi-thread
        // pass.
        HandleAll(shell, h);
        EXPECT_EQ(shell.Web().View().page, multi ? address.substr(0, 255) : address);
    }
}

// Both moves are posted before either is handled. The view must end with the second rectangle
// (left 5, width 7), so the second move's values are not lost or mixed with the first.
TEST(AppServices, TwoMovesInARowBothTakeTheirOwnRectangle)
{
    ShellTestHost h;
    h.multiThread = true;
    SAppShell shell(h);
    shell.AppHelper()->ShowWebWindow();
    shell.AppHelper()->MoveWebWindow(1, 2, 3, 4);
    shell.AppHelper()->MoveWebWindow(5, 6, 7, 8);
    HandleAll(shell, h);
    EXPECT_EQ(shell.Web().View().left, 5);
    EXPECT_EQ(shell.Web().View().width, 7);
}

// Each message here is one the services own. HandleMessage answers true for it even when its data
// is rejected, and the rejected data leaves no trace.
TEST(AppServices, OutOfRangeDataIsIgnored)
{
    ShellTestHost h;
    h.multiThread = true;
    SAppShell shell(h);
    int64_t result = 0;
    // Deferred-write slots: 10 and above, and a free slot.
    EXPECT_TRUE(shell.HandleMessage(UM_COMMITINT, 10, 0, nullptr, &result));
    EXPECT_TRUE(shell.HandleMessage(UM_COMMITSTRING, ~0ull, 0, nullptr, &result));
    EXPECT_TRUE(shell.HandleMessage(UM_COMMITINT, 3, 0, nullptr, &result));
    EXPECT_EQ(shell.Settings().PendingWrites(), 0);
    // Layouts outside the list; web messages without their data.
    EXPECT_TRUE(shell.HandleMessage(UM_SELECTLAYOUT, 1, 0, nullptr, &result));
    EXPECT_TRUE(shell.HandleMessage(UM_SELECTLAYOUT, ~0ull, 0, nullptr, &result));
    EXPECT_EQ(shell.Window().ActivatedLayouts(), 0);
    // Web messages with null data must neither move nor navigate, and must not create the web
    // window either.
    EXPECT_TRUE(shell.HandleMessage(UM_MOVEWEB, 0, 0, nullptr, &result));
    EXPECT_TRUE(shell.HandleMessage(UM_NAVIGATEWEB, 0, 0, nullptr, &result));
    EXPECT_FALSE(shell.Web().Exists());
    // Out of range through the services too.
    EXPECT_EQ(shell.AppHelper()->GetKeyboardLayoutName(7), "");
    // A null section or a null key is refused inside the service itself, so nothing reaches the
    // message queue.
    shell.AppHelper()->SetConfigIntLater(nullptr, "K", 1);
    shell.AppHelper()->SetConfigStringLater("S", nullptr, "x");
    EXPECT_TRUE(h.posted.empty());
    // Messages the services do not own are left to the application.
    EXPECT_FALSE(shell.HandleMessage(UM_SAVECONFIGS, 0, 0, nullptr, &result));
    EXPECT_FALSE(shell.HandleMessage(wm::kClose, 0, 0, nullptr, &result));
}

// In multi-thread mode a set only posts. The getter keeps answering with the old value until
// HandleAll lets the main thread apply the new one.
TEST(AppServices, ReadsSeeTheOldValueUntilTheMainThreadActs)
{
    ShellTestHost h;
    h.multiThread = true;
    SAppShell shell(h);
    const int32_t before = shell.AppHelper()->GetMusicVolume();
    shell.AppHelper()->SetMusicVolume(before + 1);
    EXPECT_EQ(shell.AppHelper()->GetMusicVolume(), before);
    HandleAll(shell, h);
    EXPECT_EQ(shell.AppHelper()->GetMusicVolume(), before + 1);
}

TEST(AppServices, ModesLoginFactsAndLifecycle)
{
    struct Case {
        int32_t mode;
        int32_t web, tiny, tip;
    };
    // Each launch mode maps to its flags: web mode gives web 1 and tip 1, tiny mode gives tiny 1,
    // and normal mode gives none.
    for (const Case& c : {Case{kStartNormal, 0, 0, 0}, Case{kStartTiny, 0, 1, 0}, Case{kStartWeb, 1, 0, 1}}) {
        ShellTestHost h;
        h.launch.startMode = c.mode;
        SAppShell shell(h);
        IUIAppHelper* a = shell.AppHelper();
        EXPECT_EQ(a->GetLaunchMode(), c.mode);
        EXPECT_EQ(a->IsWebMode(), c.web);
        EXPECT_EQ(a->IsTinyMode(), c.tiny);
        EXPECT_EQ(a->IsShowDownloadTip(), c.tip);
        // The config is changed after the shell exists, and the tip answer follows it. So the
        // answer is read from the configs when asked, not fixed when the shell was built.
        h.configs.SetBool("LoginInfo", "ShowDownloadTip", false);
        EXPECT_EQ(a->IsShowDownloadTip(), 0);
    }
    ShellTestHost h;
    SAppShell shell(h);
    IUIAppHelper* a = shell.AppHelper();
    EXPECT_EQ(a->IsFirstPlay(), 1);
    EXPECT_EQ(a->IsRecordAccount(), 0);
    EXPECT_EQ(a->GetAccount(), "");
    // Account and first-play are likewise read from the configs at call time: the defaults are ""
    // and 1, and after the writes they are "player1" and 0.
    h.configs.SetString("LoginInfo", "Account", "player1");
    h.configs.SetBool("LoginInfo", "WhetherFirstPlays", false);
    EXPECT_EQ(a->GetAccount(), "player1");
    EXPECT_EQ(a->IsFirstPlay(), 0);
    // AddRef and Release both answer 0 here, and the listed-text query answers "" for index 0 when
    // the count is 0.
    EXPECT_EQ(a->AddRef(), 0);
    EXPECT_EQ(a->Release(), 0);
    EXPECT_EQ(a->GetListedCount(), 0);
    EXPECT_EQ(a->GetListedText(0), "");
    a->Quit();
    a->Restart();
    EXPECT_EQ(h.quits, 1);
    EXPECT_EQ(h.restarts, 1);
    // The idle message is posted in both modes.
    a->PostIdleMessage();
    ASSERT_EQ(h.posted.size(), 1u);
    EXPECT_EQ(h.posted[0].message, UM_IDLE);
    // The graphics action acts at once in single-thread mode.
    a->RunGraphicsAction();
    EXPECT_EQ(h.log.Count("IGraphic::RunAction"), 1u);
}

// ------------------------------------------------------------ in the application

namespace {

// Checks done before every tick. If a tick answers false, meaning the application ended, the
// result is done's last answer. After five seconds of steady clock it gives up with false.
bool TickUntil(SWinApplication& app, const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < limit) {
        if (done())
            return true;
        if (!app.NormalStateTick())
            return done();
    }
    return false;
}

} // namespace

TEST(AppServicesInTheApplication, InputAndRequestsTakeTheirThreadsPath)
{
    // One processor runs everything on the main thread; four give the application a separate logic
    // thread. Both must deliver window input and service requests.
    for (int processors : {1, 4}) {
        SCOPED_TRACE(processors);
        zktest::TempDir dir;
        zktest::ScopedCwd cwd(dir.path());
        apptest::WorldSetup setup;
        setup.processors = processors;
        apptest::World w(setup);
        SAppServices services = w.Services();
        // The real shell factory replaces the world's default, so the requests below go through
        // SCreateAppShell.
        services.createShell = [](SWinApplication& app) { return SCreateAppShell(app); };
        SWinApplication app(services);
        ASSERT_TRUE(app.Init());
        // Input is only posted once start-up is done, so the UI and its journal exist to receive
        // it.
        ASSERT_TRUE(TickUntil(app, [&] { return app.IsStartupDone(); }));
        ASSERT_NE(app.GetShell(), nullptr);

        // The lParam packs y in the high 16 bits and x in the low: (20 << 16) | 10 must arrive as
        // LDownScreen(10,20).
        w.window->PostMessage(wm::kLButtonDown, 0, (20 << 16) | 10);
        // The character code 0x4E2D is 20013 in decimal, and it is expected in that form in the
        // OnInput line.
        w.window->PostMessage(wm::kChar, 0x4E2D, 1);
        auto composition = std::make_shared<SMessageData>();
        composition->text = "a]]\"\nb";
        w.window->PostMessage(wm::kImeComposition, 0, kGcsCompStr, composition);
        // The click and the character were posted before the composition, so the test waits only
        // for the composition's line and then expects both earlier lines to be present.
        EXPECT_TRUE(TickUntil(app, [&] { return w.journal.Has("ui Call IME.UpdateInput 'a]]\"\nb'"); }));
        EXPECT_TRUE(w.journal.Has("ui DoString Ctrl.LDownScreen(10,20)"));
        EXPECT_TRUE(w.journal.Has("ui OnInput 2 20013"));

        IUIAppHelper* helper = app.GetShell()->AppHelper();
        // The volume request uses the real shell's helper, and it must become visible through the
        // getter after ticking in both thread modes.
        helper->SetMusicVolume(71);
        EXPECT_TRUE(TickUntil(app, [&] { return helper->GetMusicVolume() == 71; }));
        app.Shutdown();
    }
}
