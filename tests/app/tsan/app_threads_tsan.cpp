// The main thread and the logic thread of the application under
// ThreadSanitizer: start-up on the logic thread while the main thread runs
// frames, input records, posted messages, quitting (with the UI ready and
// while it never becomes ready) and a start-up failure reported across the
// threads. Any data race ends the program with ThreadSanitizer's report.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/app/app_fakes.h"

namespace {

int g_passed = 0;
int g_failed = 0;

void Check(bool ok, const char* what)
{
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("FAILED: %s\n", what);
    }
}

using Clock = std::chrono::steady_clock;

// Ticks until `done` or the normal state ends; false after five seconds.
template <class F>
bool TickUntil(SWinApplication& app, F done, bool* ended)
{
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < limit) {
        if (done())
            return true;
        if (!app.NormalStateTick()) {
            *ended = true;
            return done();
        }
    }
    return false;
}

apptest::WorldSetup MultiThread()
{
    apptest::WorldSetup s;
    s.processors = 4;
    return s;
}

void RunAndQuit()
{
    apptest::World w(MultiThread());
    SWinApplication app(w.Services());
    Check(app.Init(), "init");
    bool ended = false;
    Check(TickUntil(app, [&] { return app.IsStartupDone(); }, &ended), "start-up on the logic thread");
    Check(app.HasLogicThread(), "logic thread runs");
    // Input from the main thread, posts from a third thread.
    for (int i = 0; i < 200; ++i) {
        SInputRecord r;
        r.type = 4;
        r.b = i;
        app.PushInputRecord(std::move(r));
    }
    SInputRecord text;
    text.type = kInputScriptText;
    text.text = std::make_unique<std::string>("Typed()");
    app.PushInputRecord(std::move(text));
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i)
            app.PostToMainWindow(UM_IDLE, 0, 0);
        app.PostToMainWindow(wm::kClose, 0, 0);
    });
    Check(TickUntil(app, [&] { return w.journal.Has("ui DoString MainUI.OnClose()"); }, &ended),
          "close reaches the scripts");
    poster.join();
    Check(TickUntil(app, [&] { return w.journal.Has("ui OnInput 0 199") && w.journal.Has("ui DoString Typed()"); },
                    &ended),
          "every input record handled");
    w.window->PostQuit(0);
    ended = false;
    TickUntil(app, [] { return false; }, &ended);
    Check(ended, "quit ends the normal state");
    Check(!app.HasLogicThread(), "logic thread joined");
    Check(w.journal.Count("ui DoString SExit()") == 1, "SExit() once");
    Check(w.journal.Lines().back() == "ui DoString SExit()", "SExit() after the logic thread ended");
    app.Shutdown();
}

void QuitWhileUiLoads()
{
    apptest::World w(MultiThread());
    w.uiReady = false;
    SWinApplication app(w.Services());
    Check(app.Init(), "init");
    bool ended = false;
    Check(TickUntil(app, [&] { return w.journal.Has("ui Standalone 1"); }, &ended), "UI stage reached");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    w.window->PostQuit(0);
    const auto start = Clock::now();
    TickUntil(app, [] { return false; }, &ended);
    Check(ended && Clock::now() - start < std::chrono::seconds(3), "quit while the UI loads ends in time");
    Check(!app.HasLogicThread(), "logic thread joined");
    app.Shutdown();
}

void FailureAcrossThreads()
{
    apptest::WorldSetup s = MultiThread();
    s.uiInitFail = true;
    apptest::World w(s);
    SWinApplication app(w.Services());
    app.Run();
    Check(w.journal.Count("report GAMEUI_INIT_FAILED") == 1, "pending key reported once");
    Check(!app.HasLogicThread(), "logic thread joined");
}

} // namespace

int main()
{
    char tmpl[] = "/tmp/zk_tsan_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (dir == nullptr || chdir(dir) != 0)
        return 1;
    for (int round = 0; round < 5; ++round) {
        RunAndQuit();
        QuitWhileUiLoads();
        FailureAcrossThreads();
    }
    unlink("vmc_game.log");
    rmdir(dir);
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
