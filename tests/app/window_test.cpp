// The headless window's queue and signals, the window size rule and the
// title.
#include <signal.h>

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "app/launch_params.h"
#include "app/main_window.h"
#include "platform/window/headless_window.h"
#include "tests/support/test_support.h"

namespace {

// Posts come out in the order they were made, except the quit: it is posted first here yet is read
// only after both other messages.
TEST(HeadlessWindow, QueueKeepsOrderAndQuitComesLast)
{
    SHeadlessWindow w;
    w.PostQuit(3);
    w.PostMessage(1030, 1, 2);
    w.PostMessage(16, 0, 0);
    SWindowMessage m;
    ASSERT_TRUE(w.PeekMessage(&m));
    EXPECT_EQ(1030u, m.message);
    EXPECT_EQ(1u, m.wParam);
    EXPECT_EQ(2, m.lParam);
    ASSERT_TRUE(w.PeekMessage(&m));
    // The message posted as 16 reads back as wm::kClose.
    EXPECT_EQ(wm::kClose, m.message);
    ASSERT_TRUE(w.PeekMessage(&m));
    // The quit carries its exit code, 3, in wParam, and nothing follows it.
    EXPECT_EQ(wm::kQuit, m.message);
    EXPECT_EQ(3u, m.wParam);
    EXPECT_FALSE(w.PeekMessage(&m));
}

TEST(HeadlessWindow, EachPostOwnsItsData)
{
    SHeadlessWindow w;
    auto first = std::make_shared<SMessageData>();
    first->left = 1;
    first->text = "first";
    w.PostMessage(1029, 0, 0, first);
    auto second = std::make_shared<SMessageData>();
    second->left = 2;
    second->text = std::string(300, 'y');
    w.PostMessage(1029, 0, 0, second);
    // Dropping the caller's references before peeking shows that the queue holds its own reference
    // to each message's data.
    first.reset();
    second.reset();
    SWindowMessage a, b;
    ASSERT_TRUE(w.PeekMessage(&a));
    ASSERT_TRUE(w.PeekMessage(&b));
    ASSERT_TRUE(a.data && b.data);
    EXPECT_EQ(1, a.data->left);
    EXPECT_EQ("first", a.data->text);
    EXPECT_EQ(2, b.data->left);
    EXPECT_EQ(300u, b.data->text.size());
}

// The frame loop's sleep: a queued message, a quit or a wake ends it (also
// one that came before it), from any thread; with none it runs out. Bounds
// of an hour: a lost wake fails the test's time limit.
TEST(HeadlessWindow, WaitMessageEndsOnAPostAQuitOrAWake)
{
    struct Case {
        const char* what;
        std::function<void(SHeadlessWindow&)> act;
        bool fromOtherThread;
    };
    // Each act runs either before the wait on this thread, or on another thread while the wait may
    // already be under way.
    const Case cases[] = {
        {"a post before the wait", [](SHeadlessWindow& w) { w.PostMessage(1030, 0, 0); }, false},
        {"a post from another thread", [](SHeadlessWindow& w) { w.PostMessage(1030, 0, 0); }, true},
        {"a quit from another thread", [](SHeadlessWindow& w) { w.PostQuit(0); }, true},
        {"a wake before the wait", [](SHeadlessWindow& w) { w.Wake(); }, false},
        {"a wake from another thread", [](SHeadlessWindow& w) { w.Wake(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SHeadlessWindow w;
        // A zero timeout with nothing queued or woken answers false at once; this fixes the
        // starting state before the act.
        EXPECT_FALSE(w.WaitMessage(0)) << "nothing queued, nothing woken";
        std::thread other;
        if (c.fromOtherThread)
            other = std::thread([&] { c.act(w); });
        else
            c.act(w);
        EXPECT_TRUE(w.WaitMessage(3600 * 1000));
        // Joined only after the wait, so the act has landed; the thread must end before w goes out
        // of scope.
        if (other.joinable())
            other.join();
    }
    // A wake is taken by the wait it ends; a queued message keeps ending
    // waits until it is taken.
    SHeadlessWindow w;
    w.Wake();
    // The wake is used up by this wait, so the next zero wait finds nothing.
    EXPECT_TRUE(w.WaitMessage(0));
    EXPECT_FALSE(w.WaitMessage(0));
    w.PostMessage(16, 0, 0);
    EXPECT_TRUE(w.WaitMessage(0));
    SWindowMessage m;
    ASSERT_TRUE(w.PeekMessage(&m));
    // Peeking took the only message, so waits stop ending early.
    EXPECT_FALSE(w.WaitMessage(0));
}

// Four threads post 250 messages each, 1000 in all, while this thread polls without blocking until
// every one is taken.
TEST(HeadlessWindow, PostsFromManyThreadsAllArrive)
{
    SHeadlessWindow w;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&w, t] {
            for (int i = 0; i < 250; ++i)
                w.PostMessage(1044, static_cast<uint64_t>(t), i);
        });
    int taken = 0;
    // The next lParam expected from each poster, indexed by wParam and starting at 0.
    int64_t next[4] = {};
    SWindowMessage m;
    while (taken < 1000) {
        if (w.PeekMessage(&m)) {
            ASSERT_LT(m.wParam, 4u);
            // The posters' streams may interleave in any way, but each stream keeps its own order.
            EXPECT_EQ(next[m.wParam]++, m.lParam);   // per poster in order
            ++taken;
        }
    }
    for (auto& p : posters)
        p.join();
    // Joined and drained: no message is left over.
    EXPECT_EQ(0u, w.Pending());
}

TEST(HeadlessWindow, RecordsEveryCall)
{
    SHeadlessWindow w;
    w.FailCreate(true);
    // With creation set to fail, it fails even before the class is registered, and the failure is
    // still recorded.
    EXPECT_FALSE(w.Create({"VM Game", "t", 0, 0, 0, 10, 10}));   // class not registered
    EXPECT_TRUE(w.RegisterClass("VM Game"));
    EXPECT_FALSE(w.Create({"VM Game", "t", 0, 0, 0, 10, 10}));
    w.FailCreate(false);
    EXPECT_TRUE(w.Create({"VM Game", "Title", wm::kStylePopup, 0, 0, 800, 600}));
    EXPECT_NE(nullptr, w.Handle());
    w.Move(5, 6, 7, 8, true);
    w.Show(wm::kShowMinimize);
    EXPECT_TRUE(w.IsMinimised());
    w.Destroy();
    EXPECT_EQ(nullptr, w.Handle());
    const std::vector<std::string> calls = w.Calls();
    // Seven calls: create, register, create, create, move, show and destroy. Failed creates are
    // recorded, so the successful one is the fourth.
    ASSERT_EQ(7u, calls.size());
    EXPECT_EQ("RegisterClass VM Game", calls[1]);
    // The style is recorded as the decimal value of wm::kStylePopup; Move's fifth argument does
    // not appear in its record.
    EXPECT_EQ("Create VM Game 'Title' style 2147483648 0,0 800x600", calls[3]);
    EXPECT_EQ("Move 5,6 7x8", calls[4]);
    EXPECT_EQ("Destroy", calls[6]);
}

TEST(HeadlessWindow, TermSignalClosesThenQuits)
{
    SHeadlessWindow w;
    w.EnableSignalClose();
    SWindowMessage m;
    EXPECT_FALSE(w.PeekMessage(&m));
    // Once signals close the window, SIGTERM queues a close at once; the quit comes later.
    ASSERT_EQ(0, raise(SIGTERM));
    ASSERT_TRUE(w.PeekMessage(&m));
    EXPECT_EQ(wm::kClose, m.message);
    // The quit follows once the close had its time.
    const auto start = std::chrono::steady_clock::now();
    bool quit = false;
    // The test polls for at most 3 s, which is well past the delay.
    while (!quit && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
        quit = w.PeekMessage(&m) && m.message == wm::kQuit;
    EXPECT_TRUE(quit);
    // The quit must not come sooner than the delay; 5 ms is allowed for clock slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(SHeadlessWindow::kSignalQuitDelayMs - 5));
    // SIGINT is handled like SIGTERM, with an immediate close.
    ASSERT_EQ(0, raise(SIGINT));
    ASSERT_TRUE(w.PeekMessage(&m));
    EXPECT_EQ(wm::kClose, m.message);
}

// ---------------------------------------------------------------- size rule

struct SizeCase {
    const char* name;
    bool full;
    // The stored size; 0 by 0 means none is stored.
    int32_t wantW, wantH;
    // The screen's current mode; its depth selects which modes are candidates.
    SDisplayMode current;
    std::vector<SDisplayMode> modes;
    int32_t w, h;
    // Whether the chosen size is to be written back as the stored one.
    bool store;
};

TEST(WindowSize, Cases)
{
    const SDisplayMode hd{1920, 1080, 32, 60};
    const std::vector<SDisplayMode> modes = {{800, 600, 32, 60},  {1920, 1080, 32, 60}, {1280, 1024, 32, 60},
                                             {1600, 900, 32, 60}, {1920, 1080, 16, 60}, {1680, 1050, 16, 60}};
    // For example, 1680 x 1050 exists only at 16 bits, so at the current 32-bit depth it is
    // unknown and the choice starts over at 1600 x 900. At a 24-bit depth with no 24-bit mode, the
    // result is 0 by 0. On a 640 x 480 screen no 32-bit mode fits, so 800 x 600, the smallest, is
    // taken.
    const SizeCase cases[] = {
        // First start: the largest mode of the current depth whose framed
        // window fits; the current mode itself is too large once framed.
        {"first start", false, 0, 0, hd, modes, 1600, 900, true},
        {"stored mode kept even if too large", false, 1920, 1080, hd, modes, 1920, 1080, false},
        {"stored size of another depth", false, 1680, 1050, hd, modes, 1600, 900, true},
        {"equal widths taken in reverse order", false, 0, 0, {1300, 1000, 32, 60},
         {{1280, 960, 32, 60}, {1280, 720, 32, 60}, {1280, 1024, 32, 60}}, 1280, 720, true},
        {"full window keeps the screen size", true, 1920, 1080, hd, modes, 1920, 1080, false},
        {"full window on an unknown size", true, 1366, 768, hd, modes, 1920, 1080, false},
        {"no candidate", false, 0, 0, {1024, 768, 24, 60}, modes, 0, 0, false},
        {"nothing fits: the smallest", false, 0, 0, {640, 480, 32, 60}, modes, 800, 600, true},
    };
    // One window serves all cases; it supplies only the frame arithmetic.
    SHeadlessWindow window;
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t style = c.full ? wm::kStylePopup : wm::kStyleWindowed;
        const SWindowSizeChoice r = SChooseWindowSize(c.full, style, c.wantW, c.wantH, c.current, c.modes, window);
        EXPECT_EQ(c.w, r.clientWidth);
        EXPECT_EQ(c.h, r.clientHeight);
        EXPECT_EQ(c.store, r.storeSize);
        // Only the framed width and height are compared; the rectangle's position is not checked.
        const SWindowRect framed = window.AdjustRect({0, 0, c.w, c.h}, style);
        EXPECT_EQ(framed.Width(), r.windowRect.Width());
        EXPECT_EQ(framed.Height(), r.windowRect.Height());
    }
}

// ---------------------------------------------------------------- title

TEST(WindowTitle, ComposedFromTheStringFileAndTheLaunchRecord)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    SLaunchParams p;
    // Without the string file every label is empty, yet the bracketed server and version still
    // appear below, each after a space.
    EXPECT_EQ("", SComposeWindowTitle(p));   // no string file
    p.serverName = "S1";
    p.versionText = "1.0";
    EXPECT_EQ(" [S1] [1.0]", SComposeWindowTitle(p));
    zktest::WriteFile(dir / "paks/AppString.ini",
                      "[Quorvane]\r\nTITLE=A\r\nTITLE_MINI=M\r\nSERVER=B\r\nVERSION=C\r\n");
    EXPECT_EQ("A B[S1] C[1.0]", SComposeWindowTitle(p));
    // With a download address, TITLE_MINI replaces TITLE; an empty version drops its label and
    // bracket together.
    p.downloadAddress = "http://dl";
    p.versionText.clear();
    EXPECT_EQ("M B[S1]", SComposeWindowTitle(p));
    p.serverName = std::string(400, 'n');
    // A 400-character server name pushes the title past its limit, and it is cut to 255
    // characters.
    EXPECT_EQ(255u, SComposeWindowTitle(p).size());
}

} // namespace
