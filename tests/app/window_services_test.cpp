// Window services: the window mode and size over scripted display-mode lists,
// the title, named cursors from cursor files (a cursor file written by the
// Python peer parses), flashing, keyboard layouts and the full-window toggle.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/app_services.h"
#include "app/main_window.h"
#include "platform/window/sdl_cursor.h"
#include "platform/window/sdl_text.h"
#include "tests/app/shell_test_host.h"
#include "tests/support/test_support.h"

using zktest::ShellTestHost;

namespace {

std::vector<std::string> WindowCalls(ShellTestHost& h, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& c : h.window.Calls())
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}

// Writes a cursor file with the peer; answers the expected pixels.
std::vector<uint32_t> WriteCursor(const std::string& path, const std::vector<std::string>& options)
{
    std::vector<std::string> args = {path};
    args.insert(args.end(), options.begin(), options.end());
    const zktest::CommandResult r = zktest::RunTool("cursor_writer.py", args);
    EXPECT_EQ(r.exitCode, 0);
    std::vector<uint32_t> pixels;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line))
        for (size_t i = 0; i + 8 <= line.size(); i += 8)
            pixels.push_back(static_cast<uint32_t>(std::stoul(line.substr(i, 8), nullptr, 16)));
    return pixels;
}

} // namespace

// ------------------------------------------------------------ window mode

TEST(WindowMode, SizeChosenOverScriptedDisplayModes)
{
    const std::vector<SDisplayMode> screen = {{800, 600, 32, 60},   {1024, 768, 32, 60}, {1280, 720, 32, 60},
                                              {1280, 1024, 32, 60}, {1600, 900, 32, 60}, {1920, 1080, 32, 60},
                                              {1920, 1080, 16, 60}};
    struct Case {
        const char* name;
        bool full;
        int32_t storedWidth, storedHeight;   // 0: none stored
        std::vector<SDisplayMode> modes;
        int32_t width, height;
        bool stored;   // the choice was written back
    };
    const std::vector<Case> cases = {
        // First start: the largest mode whose framed window fits; 1920 x 1080
        // itself does not (its frame makes it larger than the screen).
        {"first start", false, 0, 0, screen, 1600, 900, true},
        // A stored size that is a mode is kept even though framed it is too
        // large.
        {"stored mode kept", false, 1920, 1080, screen, 1920, 1080, false},
        // A stored size that is no mode of the current depth starts over.
        {"stored size unknown", false, 1000, 700, screen, 1600, 900, true},
        // Equal widths and rates: taken from the end in reverse enumeration
        // order, so 1280 x 720 (enumerated last) wins over 1280 x 1024.
        {"equal widths", false, 0, 0, {{1280, 1024, 32, 60}, {1280, 720, 32, 60}, {800, 600, 32, 60}}, 1280, 720,
         true},
        // Full window: the screen's size, or the current mode's when the
        // screen size is no mode.
        {"full window", true, 0, 0, screen, 1920, 1080, false},
        {"full window, no such mode", true, 0, 0, {{800, 600, 32, 60}}, 1920, 1080, false},
        // No candidate of the current depth at all.
        {"no candidates", false, 0, 0, {{800, 600, 16, 60}}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellTestHost h;
        SAppShell shell(h);
        // A 1920 x 1080 screen whose usable height leaves a task bar.
        h.window.SetScreen({1920, 1080, 32, 60}, c.modes, {0, 0, 1920, 1040});
        h.fullWindow = c.full;
        if (c.storedWidth != 0) {
            h.configs.SetValue("GameConfigs", "WndWidth", c.storedWidth);
            h.configs.SetValue("GameConfigs", "WndHeight", c.storedHeight);
        }
        shell.Window().ApplyWindowMode(false);
        EXPECT_EQ(h.clientWidth, c.width);
        EXPECT_EQ(h.clientHeight, c.height);
        if (c.stored) {
            EXPECT_EQ(h.configs.GetValue("GameConfigs", "WndWidth", -1), c.width);
            EXPECT_EQ(h.configs.GetValue("GameConfigs", "WndHeight", -1), c.height);
        } else if (c.storedWidth == 0) {
            EXPECT_EQ(h.configs.GetValue("GameConfigs", "WndWidth", -1), -1);
        }
        EXPECT_EQ(h.log.Named("IGraphic::ResizeTarget"),
                  std::vector<std::string>{"IGraphic::ResizeTarget(" + std::to_string(c.width) + "," +
                                           std::to_string(c.height) + "," + (c.full ? "1" : "0") + ",0)"});
        EXPECT_EQ(WindowCalls(h, "SetTopmost"), std::vector<std::string>{c.full ? "SetTopmost 1" : "SetTopmost 0"});
    }
}

TEST(WindowMode, WindowedModeIsCentredAndFullWindowCoversTheWebPage)
{
    ShellTestHost h;
    SAppShell shell(h);
    h.window.SetScreen({1920, 1080, 32, 60}, {{1024, 768, 32, 60}, {1920, 1080, 32, 60}}, {0, 0, 1920, 1040});
    h.configs.SetValue("GameConfigs", "WndWidth", 1024);
    h.configs.SetValue("GameConfigs", "WndHeight", 768);
    shell.Window().ApplyWindowMode(false);
    // 1024 + 6 by 768 + 29, centred in 1920 x 1040, rounding toward zero.
    EXPECT_EQ(WindowCalls(h, "Move").back(), "Move 445,121 1030x797");
    // Alt+Enter: full window, and the web page shown covers it.
    shell.AppHelper()->ShowWebWindow();
    h.log.Clear();
    shell.AppHelper()->SetFullWindow(1);
    EXPECT_TRUE(h.fullWindow);
    EXPECT_EQ(h.log.Named("IGraphic::ResizeTarget"), std::vector<std::string>{"IGraphic::ResizeTarget(1920,1080,1,1)"});
    EXPECT_EQ(WindowCalls(h, "Move").back(), "Move 0,0 1920x1080");
    EXPECT_TRUE(h.configs.GetBool("GameConfigs", "FullWindow", false));
    // Asking for the mode it has changes nothing.
    h.log.Clear();
    shell.AppHelper()->SetFullWindow(1);
    EXPECT_EQ(h.log.Count("IGraphic::ResizeTarget"), 0u);
}

TEST(WindowMode, ToggleBeforeStartUpIsDoneChangesNothing)
{
    ShellTestHost h;
    h.startupDone = false;
    SAppShell shell(h);
    shell.Window().ToggleFullWindow();
    EXPECT_FALSE(h.fullWindow);
    EXPECT_EQ(h.configs.GetBool("GameConfigs", "FullWindow", false), false);
    EXPECT_EQ(h.log.Count("IGraphic::ResizeTarget"), 0u);
}

// ------------------------------------------------------------ title

TEST(WindowTitle, FromTheTextFileAndTheLaunchRecord)
{
    zktest::TempDir dir;
    // GBK texts under the keys (the file is in the game's code page); INI
    // lines end with CR LF.
    zktest::WriteFile(dir / "paks/appstring.ini",
                      "[Quorvane]\r\nTITLE=\xD6\xD0\xCE\xC4 A\r\nTITLE_MINI=Mini\r\nSERVER=B\r\nVERSION=C\r\n");
    zktest::ScopedCwd cwd(dir.path());
    SLaunchParams p;
    p.serverName = "S1";
    p.versionText = "1.0";
    const std::string title = SComposeWindowTitle(p);
    EXPECT_EQ(title, "\xD6\xD0\xCE\xC4 A B[S1] C[1.0]");
    // What the SDL window is given: UTF-8.
    EXPECT_EQ(SCodePageToUtf8(title, "GBK"), "\xE4\xB8\xAD\xE6\x96\x87 A B[S1] C[1.0]");
    p.downloadAddress = "http://127.0.0.1/";
    p.serverName.clear();
    EXPECT_EQ(SComposeWindowTitle(p), "Mini C[1.0]");
}

// ------------------------------------------------------------ cursor files

TEST(CursorFile, FilesWrittenByThePeerParse)
{
    zktest::TempDir dir;
    struct Case {
        std::vector<std::string> options;
        int32_t side, hotX, hotY;
    };
    const std::vector<Case> cases = {
        {{"--sizes", "32", "--bpp", "32", "--hot", "3", "4"}, 32, 3, 4},
        {{"--sizes", "32", "--bpp", "32", "--hot", "0", "0", "--no-alpha"}, 32, 0, 0},
        {{"--sizes", "16", "--bpp", "24", "--hot", "15", "15"}, 16, 15, 15},
        {{"--sizes", "32", "--bpp", "8", "--hot", "1", "2"}, 32, 1, 2},
        {{"--sizes", "32", "--bpp", "4", "--hot", "1", "2"}, 32, 1, 2},
        {{"--sizes", "33", "--bpp", "1", "--hot", "1", "2"}, 33, 1, 2},   // rows padded past a word
        // Several sizes: the one closest to 32 x 32 is taken.
        {{"--sizes", "32,16,48", "--bpp", "32", "--hot", "5", "6"}, 32, 5, 6},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir / ("c" + std::to_string(n++) + ".spk");
        SCOPED_TRACE(path);
        const std::vector<uint32_t> expected = WriteCursor(path, c.options);
        SCursorImage image;
        ASSERT_TRUE(SLoadCursorFile(path, &image));
        EXPECT_EQ(image.width, c.side);
        EXPECT_EQ(image.height, c.side);
        EXPECT_EQ(image.hotX, c.hotX);
        EXPECT_EQ(image.hotY, c.hotY);
        EXPECT_EQ(image.pixels, expected);
    }
}

TEST(CursorFile, MalformedFilesAreRefused)
{
    zktest::TempDir dir;
    WriteCursor(dir / "good.cur", {"--sizes", "32", "--bpp", "8"});
    const std::string good = zktest::ReadFile(dir / "good.cur");
    auto parse = [](const std::string& bytes) {
        SCursorImage image;
        return SParseCursorFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image);
    };
    ASSERT_TRUE(parse(good));
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        std::string s = good;
        size_t i = at;
        for (uint8_t b : bytes)
            s[i++] = static_cast<char>(b);
        return s;
    };
    const size_t image = 6 + 16;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"icon, not cursor", patched(2, {1, 0})},
        {"no entries", patched(4, {0, 0})},
        {"every byte but the last", good.substr(0, good.size() - 1)},
        {"entry beyond the file", patched(6 + 12, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"size beyond the file", patched(6 + 8, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"PNG image", patched(image, {0x89, 'P', 'N', 'G'})},
        {"odd doubled height", patched(image + 8, {63, 0, 0, 0})},
        {"huge width", patched(image + 4, {0, 0x10, 0, 0})},
        {"negative width", patched(image + 4, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"compressed", patched(image + 16, {1, 0, 0, 0})},
        {"12 bits per pixel", patched(image + 14, {12, 0})},
        {"palette larger than the depth", patched(image + 32, {0, 2, 0, 0})},
        {"header size beyond the image", patched(image, {0xFF, 0xFF, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parse(c.bytes));
    }
    // A palette of 4 entries with pixels that index beyond it.
    EXPECT_FALSE(parse(patched(image + 32, {4, 0, 0, 0})));
}

// ------------------------------------------------------------ named cursors

class Cursors : public ::testing::Test {
protected:
    Cursors() : cwd(dir.path())
    {
        zktest::WriteFile(dir / "paks/broken.spk", "not a cursor");
        WriteCursor(dir / "paks/normal.spk", {"--sizes", "32"});
        WriteCursor(dir / "paks/attack.spk", {"--sizes", "32"});
    }
    std::vector<std::string> Loads() { return h.log.Named("Pointer::LoadCursorFile"); }

    zktest::TempDir dir;
    zktest::ScopedCwd cwd;
    ShellTestHost h;
    SAppShell shell{h};
};

TEST_F(Cursors, UnknownNameLoadsTheFallbackOnce)
{
    shell.Window().SetCursor("no such cursor");
    EXPECT_EQ(Loads(), std::vector<std::string>{"Pointer::LoadCursorFile('./paks/normal.spk',true)"});
    EXPECT_EQ(shell.Window().GetCursorName(), "normal");
    // The same name again does not reload it; nor does a name whose file was
    // never set (it stands for the fallback).
    shell.Window().SetCursor("normal");
    shell.Window().SetCursor("talk");
    EXPECT_EQ(Loads().size(), 1u);
}

TEST_F(Cursors, NamedFilesReplaceTheCursorAndTheOldOneIsDestroyed)
{
    shell.Window().SetCursor("normal");
    shell.AppHelper()->SetCursorFile("attack", ".\\PAKS\\Attack.spk");   // loose-file name matching
    shell.AppHelper()->SetCursorFile("nonsense", "paks/normal.spk");     // unknown names are ignored
    EXPECT_EQ(shell.Window().CursorFile(2), ".\\PAKS\\Attack.spk");
    shell.AppHelper()->SetCursor("attack");
    EXPECT_EQ(shell.Window().GetCursorName(), "attack");
    EXPECT_EQ(h.log.Named("Pointer::SetCursor"),
              (std::vector<std::string>{"Pointer::SetCursor(1)", "Pointer::SetCursor(2)"}));
    EXPECT_EQ(h.log.Named("Pointer::DestroyCursor"), std::vector<std::string>{"Pointer::DestroyCursor(1)"});
}

TEST_F(Cursors, FailedLoadKeepsTheCurrentCursorAndTriesAgainLater)
{
    shell.Window().SetCursor("normal");
    shell.Window().SetCursorFile("pick", "./paks/broken.spk");
    shell.Window().SetCursor("pick");
    EXPECT_EQ(shell.Window().GetCursorName(), "normal");
    EXPECT_EQ(h.log.Count("Pointer::SetCursor"), 1u);
    // Mended on disk: the next request for the name loads it.
    WriteCursor(dir / "paks/broken.spk", {"--sizes", "32"});
    shell.Window().SetCursor("pick");
    EXPECT_EQ(shell.Window().GetCursorName(), "pick");
    EXPECT_EQ(Loads().back(), "Pointer::LoadCursorFile('./paks/broken.spk',true)");
}

TEST_F(Cursors, MultiThreadModePostsTheIndexForTheMainThread)
{
    h.multiThread = true;
    shell.AppHelper()->SetCursor("lock");
    shell.AppHelper()->SetCursor("unknown");
    const auto posted = h.TakePosted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, UM_SETCURSOR);
    EXPECT_EQ(posted[0].wParam, 15u);
    EXPECT_EQ(posted[1].wParam, 0u);
    EXPECT_EQ(Loads().size(), 0u);
    // The handler applies it; an index beyond the table means the fallback.
    int64_t result = 0;
    ASSERT_TRUE(shell.HandleMessage(UM_SETCURSOR, 99, 0, nullptr, &result));
    EXPECT_EQ(shell.Window().GetCursorName(), "normal");
}

// ------------------------------------------------------------ flashing, layouts

TEST(WindowFlash, FlashesOnlyWhileInactiveAndStopsOnActivation)
{
    ShellTestHost h;
    SAppShell shell(h);
    h.pointer.active = false;
    shell.FlashIfInactive();
    shell.FlashIfInactive();
    EXPECT_EQ(WindowCalls(h, "Flash"), std::vector<std::string>{"Flash 1"});
    int64_t result = 0;
    shell.HandleMessage(wm::kActivate, 1, 0, nullptr, &result);
    EXPECT_EQ(WindowCalls(h, "Flash"), (std::vector<std::string>{"Flash 1", "Flash 0"}));
    EXPECT_FALSE(shell.Window().IsFlashing());
    h.pointer.active = true;
    shell.FlashIfInactive();
    EXPECT_EQ(WindowCalls(h, "Flash").size(), 2u);
}

TEST(KeyboardLayouts, OneEntryAndIndicesOutsideAreIgnored)
{
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        ShellTestHost h;
        h.multiThread = multi;
        SAppShell shell(h);
        IUIAppHelper* helper = shell.AppHelper();
        EXPECT_EQ(helper->GetKeyboardLayoutCount(), 1);
        EXPECT_EQ(helper->GetKeyboardLayoutName(1), "");
        EXPECT_EQ(helper->GetCurrentKeyboardLayout(), 0);
        helper->SelectKeyboardLayout(5);
        helper->SelectKeyboardLayout(-1);
        helper->SelectKeyboardLayoutByName("no such layout");
        helper->SelectKeyboardLayout(0);
        int64_t result = 0;
        for (const SWindowMessage& m : h.TakePosted())
            shell.HandleMessage(m.message, m.wParam, m.lParam, m.data.get(), &result);
        EXPECT_EQ(shell.Window().ActivatedLayouts(), 1);
    }
}
