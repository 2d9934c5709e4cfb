// The SDL backend on a real X server: an Xvfb that the test starts on a free
// display (skipped only when Xvfb is not installed), events pushed with
// SDL_PushEvent, and a screenshot read from Xvfb's frame buffer file that
// must show the logo centred on white.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/main_window.h"
#include "platform/window/sdl_keymap.h"
#include "platform/window/sdl_window.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

// The system's D-Bus library keeps a buffer it never frees.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

void PutLe(std::string* s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 24-bit bitmap file of one colour.
std::string SolidBitmap(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    const int stride = ((w * 3 + 3) / 4) * 4;
    std::string s = "BM";
    PutLe(&s, static_cast<uint32_t>(54 + stride * h), 4);
    PutLe(&s, 0, 4);
    PutLe(&s, 54, 4);
    PutLe(&s, 40, 4);
    PutLe(&s, static_cast<uint32_t>(w), 4);
    PutLe(&s, static_cast<uint32_t>(h), 4);
    PutLe(&s, 1, 2);
    PutLe(&s, 24, 2);
    PutLe(&s, 0, 4);
    PutLe(&s, static_cast<uint32_t>(stride * h), 4);
    PutLe(&s, 0, 4);
    PutLe(&s, 0, 4);
    PutLe(&s, 0, 4);
    PutLe(&s, 0, 4);
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            row.push_back(static_cast<char>(b));
            row.push_back(static_cast<char>(g));
            row.push_back(static_cast<char>(r));
        }
        row.resize(static_cast<size_t>(stride), '\0');
        s += row;
    }
    return s;
}

class SdlWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_fb = new zktest::TempDir();
        s_xvfb = new zktest::XvfbDisplay();
        if (!s_xvfb->StartForSdl(s_fb->path()))
            return;
        // One reference for the whole program, so SDL keeps the X libraries
        // loaded between the windows (and the leak checker can name them).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    static void TearDownTestSuite()
    {
        delete s_xvfb;
        delete s_fb;
        s_xvfb = nullptr;
        s_fb = nullptr;
    }
    void SetUp() override
    {
        if (s_xvfb->Display().empty()) {
            if (!s_xvfb->Installed())
                GTEST_SKIP() << "Xvfb is not installed";
            FAIL() << "Xvfb is installed but did not start";
        }
        window = SSdlWindow::Open();
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ASSERT_TRUE(window->RegisterClass("VM Game"));
    }
    // Creates a window with its client area at (x, y).
    void CreateWindow(uint32_t style, int w, int h, const std::string& title = "t")
    {
        SWindowCreateDesc desc;
        desc.className = "VM Game";
        desc.title = title;
        desc.style = style;
        const SWindowRect r = window->AdjustRect({0, 0, w, h}, style);
        desc.width = r.Width();
        desc.height = r.Height();
        ASSERT_TRUE(window->Create(desc)) << SDL_GetError();
    }
    // Pumps the window's messages for a while and answers them.
    std::vector<SWindowMessage> Drain(int ms = 100)
    {
        std::vector<SWindowMessage> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        SWindowMessage m;
        while (std::chrono::steady_clock::now() < end) {
            while (window->PeekMessage(&m)) {
                if (m.message == wm::kQuit) {
                    out.push_back(m);
                    return out;
                }
                out.push_back(m);
            }
            window->WaitMessage(1);
        }
        return out;
    }

    static zktest::TempDir* s_fb;
    static zktest::XvfbDisplay* s_xvfb;
    std::unique_ptr<SSdlWindow> window;
};

zktest::TempDir* SdlWindowTest::s_fb = nullptr;
zktest::XvfbDisplay* SdlWindowTest::s_xvfb = nullptr;

} // namespace

TEST_F(SdlWindowTest, WindowStyleTitleAndDisplayModes)
{
    // The composed title is in the game's code page; SDL gets UTF-8.
    CreateWindow(wm::kStyleWindowed, 320, 200, "\xD6\xD0\xCE\xC4 A B[S1]");
    EXPECT_EQ(window->Utf8Title(), "\xE4\xB8\xAD\xE6\x96\x87 A B[S1]");
    int32_t w = 0, h = 0;
    window->ClientSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_FALSE(window->IsBorderless());
    window->SetStyle(wm::kStylePopup);
    EXPECT_TRUE(window->IsBorderless());
    window->SetTopmost(true);
    EXPECT_TRUE(window->IsAlwaysOnTop());
    window->SetTitle("x");
    EXPECT_EQ(window->Utf8Title(), "x");

    const SDisplayMode current = window->CurrentDisplayMode();
    EXPECT_EQ(current.width, 640);
    EXPECT_EQ(current.height, 480);
    EXPECT_EQ(current.bitsPerPixel, 32);
    EXPECT_EQ(window->ScreenWidth(), 640);
    const std::vector<SDisplayMode> modes = window->DisplayModes();
    ASSERT_FALSE(modes.empty());
    // Full window on this screen: the screen's size.
    const SWindowSizeChoice full =
        SChooseWindowSize(true, wm::kStylePopup, 640, 480, current, modes, *window);
    EXPECT_EQ(full.clientWidth, 640);
    EXPECT_EQ(full.clientHeight, 480);
}

TEST_F(SdlWindowTest, PlacementIsTheMovedOuterRectangle)
{
    // What Move was given comes back, frame included, for either style.
    for (uint32_t style : {wm::kStylePopup, wm::kStyleWindowed}) {
        SCOPED_TRACE(style);
        window.reset();
        window = SSdlWindow::Open();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->RegisterClass("VM Game"));
        CreateWindow(style, 200, 100);
        const SWindowRect outer = window->AdjustRect({0, 0, 200, 100}, style);
        window->Move(30, 40, outer.Width(), outer.Height(), true);
        window->Show(wm::kShowShow);
        Drain(100);
        const SWindowRect r = window->Placement();
        EXPECT_EQ(r.left, 30);
        EXPECT_EQ(r.top, 40);
        EXPECT_EQ(r.Width(), outer.Width());
        EXPECT_EQ(r.Height(), outer.Height());
    }
}

TEST_F(SdlWindowTest, TermSignalClosesThenQuits)
{
    // SDL's own signal handlers are off; the window takes SIGTERM in itself,
    // so the client ends through its exit state on a display too.
    CreateWindow(wm::kStylePopup, 200, 100);
    window->Show(wm::kShowShow);
    Drain(50);
    window->EnableSignalClose();
    ASSERT_EQ(0, raise(SIGTERM));
    const auto start = std::chrono::steady_clock::now();
    const std::vector<SWindowMessage> got = Drain(3000);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(wm::kQuit, got.back().message);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(SSignalClose::kQuitDelayMs - 5));
    int closes = 0;
    for (const SWindowMessage& m : got)
        closes += m.message == wm::kClose ? 1 : 0;
    EXPECT_EQ(1, closes);
}

// The user closes the window once, by the window manager's close (which
// SDL follows with a quit of its own as its last window closes) or by
// Alt+F4 (the default processing of the system key): the program gets one
// close request either way, so "MainUI.OnClose()" runs once.
TEST_F(SdlWindowTest, OneCloseRequestForEachWayToCloseTheWindow)
{
    const struct {
        const char* what;
        std::vector<std::string> how;
    } cases[] = {
        {"the window manager's close", {"--window-manager"}},
        {"Alt+F4", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        window = SSdlWindow::Open();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->RegisterClass("VM Game"));
        CreateWindow(wm::kStylePopup, 200, 100);
        window->Move(0, 0, 200, 100, true);
        window->Show(wm::kShowShow);
        Drain(100);
        std::vector<std::string> argv = {zktest::PythonPath(), zktest::SourceDir() + "/tests/support/x_close_window.py",
                                         s_xvfb->Display(), "100", "50"};
        argv.insert(argv.end(), c.how.begin(), c.how.end());
        ASSERT_EQ(zktest::RunCommand(argv).exitCode, 0);
        // The messages answered as the program answers them (the system
        // keys by the default processing) until the close arrives; then a
        // marker posted behind it: whatever the same act brought is queued
        // before the marker.
        constexpr uint32_t kMarker = 1044;
        int closes = 0;
        bool marked = false, markerSeen = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        SWindowMessage m;
        while (!markerSeen && std::chrono::steady_clock::now() < end) {
            while (window->PeekMessage(&m)) {
                closes += m.message == wm::kClose ? 1 : 0;
                markerSeen = markerSeen || m.message == kMarker;
                if (m.message == wm::kSysKeyDown || m.message == wm::kSysCommand)
                    window->DefaultProcedure(m.message, m.wParam, m.lParam);
            }
            if (closes > 0 && !marked) {
                window->PostMessage(kMarker, 0, 0);
                marked = true;
            }
            window->WaitMessage(10);
        }
        EXPECT_TRUE(markerSeen) << "no close arrived";
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(SdlWindowTest, PushedEventsArriveAsWindowMessages)
{
    CreateWindow(wm::kStylePopup, 200, 100);
    window->Show(wm::kShowShow);
    Drain(50);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_KP_ENTER;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "a\xE4\xB8\xAD");
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 12;
    e.button.y = 34;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e = SDL_Event{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    window->PostMessage(1030, 7, 8);

    std::vector<SWindowMessage> got;
    for (const SWindowMessage& m : Drain(300))
        if (m.message != wm::kPaint && m.message != wm::kActivate && m.message != wm::kMouseMove)
            got.push_back(m);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].message, 1030u);   // posted before the events were fetched
    EXPECT_EQ(got[1].message, wm::kKeyDown);
    EXPECT_EQ(SKeyCodeOfMessage(got[1].wParam, got[1].lParam), 0x9Cu);
    EXPECT_EQ(got[2].message, wm::kChar);
    EXPECT_EQ(got[2].wParam, 'a');
    EXPECT_EQ(got[3].wParam, 0x4E2Du);
    EXPECT_EQ(got[4].message, wm::kRButtonDown);
    EXPECT_EQ(got[4].lParam, (34 << 16) | 12);
    EXPECT_EQ(got[5].message, wm::kClose);

    // The quit message comes once nothing else is queued.
    window->PostQuit(0);
    window->PostMessage(1044, 0, 0);
    const auto tail = Drain(100);
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(tail[tail.size() - 2].message, 1044u);
    EXPECT_EQ(tail.back().message, wm::kQuit);
}

// A change of keyboard layout arrives as the layout message, on which the
// input method's association is applied again.
TEST_F(SdlWindowTest, KeymapChangeArrivesAsTheLayoutMessage)
{
    CreateWindow(wm::kStylePopup, 200, 100);
    window->Show(wm::kShowShow);
    Drain(50);
    SDL_Event e{};
    e.type = SDL_KEYMAPCHANGED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    bool seen = false;
    for (const SWindowMessage& m : Drain(200))
        seen = seen || m.message == wm::kInputLangChange;
    EXPECT_TRUE(seen);
}

// While disabled (a page shows above it) the window hands out none of the
// player's input; posted messages and the close request still arrive.
TEST_F(SdlWindowTest, DisabledWindowDropsThePlayersInput)
{
    CreateWindow(wm::kStylePopup, 200, 100);
    window->Show(wm::kShowShow);
    Drain(50);
    auto pushInput = [] {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_A;
        EXPECT_EQ(SDL_PushEvent(&e), 1);
        e = SDL_Event{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "a");
        EXPECT_EQ(SDL_PushEvent(&e), 1);
        e = SDL_Event{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        EXPECT_EQ(SDL_PushEvent(&e), 1);
        e = SDL_Event{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = 1;
        EXPECT_EQ(SDL_PushEvent(&e), 1);
        e = SDL_Event{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 5;
        e.motion.y = 6;
        EXPECT_EQ(SDL_PushEvent(&e), 1);
    };
    auto inputOf = [](const std::vector<SWindowMessage>& messages) {
        std::vector<uint32_t> out;
        for (const SWindowMessage& m : messages)
            if (m.message != wm::kPaint && m.message != wm::kActivate)
                out.push_back(m.message);
        return out;
    };

    EXPECT_TRUE(window->IsEnabled());
    window->Enable(false);
    EXPECT_FALSE(window->IsEnabled());
    pushInput();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    window->PostMessage(1030, 0, 0);
    EXPECT_EQ(inputOf(Drain(200)), (std::vector<uint32_t>{1030u, wm::kClose}));

    window->Enable(true);
    pushInput();
    EXPECT_EQ(inputOf(Drain(200)), (std::vector<uint32_t>{wm::kKeyDown, wm::kChar, wm::kLButtonDown,
                                                          SSdlWindow::kMouseWheel, wm::kMouseMove}));
}

TEST_F(SdlWindowTest, ScreenshotShowsTheLogoCentredOnWhite)
{
    zktest::TempDir dir;
    zktest::WriteFile(dir / "logo.spk", SolidBitmap(40, 20, 200, 30, 40));
    CreateWindow(wm::kStylePopup, 200, 100);
    window->Move(0, 0, 200, 100, true);
    window->Show(wm::kShowShow);
    Drain(100);
    window->PaintLogo(dir / "logo.spk", 200, 100);
    Drain(100);
    window->PaintLogo(dir / "logo.spk", 200, 100);
    SDL_Delay(100);

    zktest::XvfbScreen screen;
    ASSERT_TRUE(screen.Load(s_fb->path()));
    auto at = [&](int x, int y) { return screen.At(x, y); };
    // The logo: 40 x 20 at (80, 40) in the 200 x 100 client area.
    EXPECT_EQ(at(100, 50), 0xC81E28u);
    EXPECT_EQ(at(80, 40), 0xC81E28u);
    EXPECT_EQ(at(119, 59), 0xC81E28u);
    // White around it, black outside the window.
    EXPECT_EQ(at(79, 50), 0xFFFFFFu);
    EXPECT_EQ(at(120, 50), 0xFFFFFFu);
    EXPECT_EQ(at(5, 5), 0xFFFFFFu);
    EXPECT_EQ(at(199, 99), 0xFFFFFFu);
    EXPECT_EQ(at(300, 300), 0u);
}

TEST_F(SdlWindowTest, CursorsFromCursorFilesAndWarping)
{
    zktest::TempDir dir;
    ASSERT_EQ(zktest::RunTool("cursor_writer.py", {dir / "normal.spk", "--hot", "4", "4"}).exitCode, 0);
    zktest::WriteFile(dir / "bad.spk", "nonsense");
    CreateWindow(wm::kStylePopup, 200, 100);
    window->Move(0, 0, 200, 100, true);
    window->Show(wm::kShowShow);
    Drain(100);
    IWindowPointer::CursorHandle cursor = window->LoadCursorFile(dir / "normal.spk");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(window->LoadCursorFile(dir / "bad.spk"), nullptr);
    EXPECT_EQ(window->LoadCursorFile(dir / "missing.spk"), nullptr);
    window->SetCursor(cursor);
    EXPECT_EQ(SDL_GetCursor(), static_cast<SDL_Cursor*>(cursor));
    window->WarpMouse(50, 40);
    Drain(100);
    int32_t x = -1, y = -1;
    ASSERT_TRUE(window->GetMousePos(&x, &y));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 40);
    window->SetCursor(SDL_GetDefaultCursor());
    window->DestroyCursor(cursor);
}
