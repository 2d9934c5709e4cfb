// Input: the SDL key table and text input, the window-procedure rules, the
// button rule against a UI that takes or declines mouse events, the wheel,
// mouse capture and the hold repeat, in both thread modes.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "sys/clock.h"
#include "platform/window/sdl_keymap.h"
#include "platform/window/sdl_text.h"
#include "platform/window/sdl_window.h"
#include "tests/app/shell_test_host.h"

using zktest::ShellTestHost;

namespace {

std::vector<std::string> Scripts(ShellTestHost& h) { return h.log.Named("IUiManager::DoString"); }

SDL_Event KeyEvent(uint32_t type, SDL_Scancode code, uint16_t mod = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    return e;
}

} // namespace

// ------------------------------------------------------------ key table

TEST(SdlKeys, TableGivesSetOneCodesWithExtendedKeysPlus0x80)
{
    struct Case {
        SDL_Scancode sdl;
        uint32_t code;
        uint32_t vk;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, 0x1E, 'A'},          {SDL_SCANCODE_Q, 0x10, 'Q'},
        {SDL_SCANCODE_Z, 0x2C, 'Z'},          {SDL_SCANCODE_M, 0x32, 'M'},
        {SDL_SCANCODE_1, 0x02, '1'},          {SDL_SCANCODE_0, 0x0B, '0'},
        {SDL_SCANCODE_RETURN, 0x1C, 0x0D},    {SDL_SCANCODE_KP_ENTER, 0x9C, 0x0D},
        {SDL_SCANCODE_UP, 0xC8, 0x26},        {SDL_SCANCODE_DOWN, 0xD0, 0x28},
        {SDL_SCANCODE_LEFT, 0xCB, 0x25},      {SDL_SCANCODE_RIGHT, 0xCD, 0x27},
        {SDL_SCANCODE_KP_8, 0x48, 0x68},      {SDL_SCANCODE_LCTRL, 0x1D, 0x11},
        {SDL_SCANCODE_RCTRL, 0x9D, 0x11},     {SDL_SCANCODE_ESCAPE, 0x01, 0x1B},
        {SDL_SCANCODE_F1, 0x3B, 0x70},        {SDL_SCANCODE_F12, 0x58, 0x7B},
        {SDL_SCANCODE_DELETE, 0xD3, 0x2E},    {SDL_SCANCODE_KP_DIVIDE, 0xB5, 0x6F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.sdl));
        const SKeyMapping key = SMapSdlScancode(c.sdl);
        EXPECT_EQ(SKeyCodeOfMessage(key.virtualKey, SKeyMessageLParam(key, true, false, false)), c.code);
        EXPECT_EQ(key.virtualKey, c.vk);
    }
    for (const int32_t unknown : {static_cast<int32_t>(SDL_SCANCODE_UNKNOWN), -1, 100000})
        EXPECT_EQ(SMapSdlScancode(unknown).scanCode, 0u) << unknown;
}

TEST(SdlKeys, KeyEventsBecomeKeyMessagesAndScriptKeyCodes)
{
    ShellTestHost h;
    SAppShell shell(h);
    struct Case {
        SDL_Event event;
        uint32_t message;
        uint64_t vk;
        std::string input;
    };
    const Case cases[] = {
        {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), wm::kKeyDown, 'A', "IUiManager::OnInput(0,30)"},
        {KeyEvent(SDL_KEYUP, SDL_SCANCODE_A), wm::kKeyUp, 'A', "IUiManager::OnInput(1,30)"},
        {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER), wm::kKeyDown, 13, "IUiManager::OnInput(0,156)"},
        {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT), wm::kKeyDown, 0x25, "IUiManager::OnInput(0,203)"},
        // With Alt held the keys are system keys, still given to the UI.
        {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_X, KMOD_LALT), wm::kSysKeyDown, 'X', "IUiManager::OnInput(0,45)"},
    };
    for (const Case& c : cases) {
        std::vector<SWindowMessage> messages;
        SSdlWindow::TranslateEvent(c.event, &messages);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].message, c.message);
        EXPECT_EQ(messages[0].wParam, c.vk);
        h.log.Clear();
        int64_t result = -1;
        ASSERT_TRUE(shell.HandleMessage(messages[0].message, messages[0].wParam, messages[0].lParam, nullptr, &result));
        EXPECT_EQ(h.log.Named("IUiManager::OnInput"), std::vector<std::string>{c.input});
    }
    // A key message without a scan code takes its virtual key's.
    EXPECT_EQ(SKeyCodeOfMessage('W', 1), 0x11u);
}

TEST(SdlKeys, AltEnterTogglesFullWindowAndAltF4Closes)
{
    ShellTestHost h;
    SAppShell shell(h);
    std::vector<SWindowMessage> m;
    SSdlWindow::TranslateEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT), &m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, wm::kSysKeyDown);
    int64_t result = 0;
    // Alt+Enter is not a key for the UI: it goes to the default processing.
    ASSERT_TRUE(shell.HandleMessage(m[0].message, m[0].wParam, m[0].lParam, nullptr, &result));
    EXPECT_EQ(h.log.Count("IUiManager::OnInput"), 0u);
    // The keyboard-menu command 13 toggles the mode; others are swallowed.
    ASSERT_TRUE(shell.HandleMessage(wm::kSysCommand, wm::kScKeyMenu, 13, nullptr, &result));
    EXPECT_TRUE(h.fullWindow);
    EXPECT_EQ(h.configs.GetBool("GameConfigs", "FullWindow", false), true);
    ASSERT_TRUE(shell.HandleMessage(wm::kSysCommand, wm::kScKeyMenu, 'F', nullptr, &result));
    EXPECT_TRUE(h.fullWindow);
}

// ------------------------------------------------------------ text input

TEST(SdlText, TextInputBecomesUtf16UnitsWithoutControlCharacters)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // 'a', TAB, U+4E2D, U+1F600 (two units), DEL, CR, 'z'.
    std::snprintf(e.text.text, sizeof e.text.text, "a\t\xE4\xB8\xAD\xF0\x9F\x98\x80\x7F\rz");
    std::vector<SWindowMessage> m;
    SSdlWindow::TranslateEvent(e, &m);
    std::vector<uint64_t> units;
    for (const SWindowMessage& msg : m) {
        EXPECT_EQ(msg.message, wm::kChar);
        units.push_back(msg.wParam);
    }
    EXPECT_EQ(units, (std::vector<uint64_t>{'a', 0x4E2D, 0xD83D, 0xDE00, 'z'}));

    // Malformed UTF-8 gives a replacement per bad byte, never a control
    // character or a lost neighbour.
    EXPECT_EQ(SUtf8ToUtf16("a\xC3(b"), (std::u16string{u'a', 0xFFFD, u'(', u'b'}));
    EXPECT_EQ(SUtf8ToUtf16("\xE0\x80\x80"), (std::u16string{0xFFFD, 0xFFFD, 0xFFFD}));   // overlong
    EXPECT_EQ(SUtf8ToUtf16("\xED\xA0\x80"), (std::u16string{0xFFFD, 0xFFFD, 0xFFFD}));   // surrogate
    EXPECT_EQ(SUtf16ToUtf8(SUtf8ToUtf16("\xF0\x9F\x98\x80x")), "\xF0\x9F\x98\x80x");
}

TEST(SdlText, CharacterRuleDropsControlUnitsInBothModes)
{
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        ShellTestHost h;
        h.multiThread = multi;
        SAppShell shell(h);
        int64_t result = 0;
        for (uint64_t unit : {uint64_t{13}, uint64_t{31}, uint64_t{32}, uint64_t{0x4E2D}, uint64_t{0x1000D}})
            shell.HandleMessage(wm::kChar, unit, 1, nullptr, &result);
        if (multi) {
            const auto records = h.TakeRecords();
            ASSERT_EQ(records.size(), 2u);
            EXPECT_EQ(records[0].type, 2u);
            EXPECT_EQ(records[0].a, 2);
            EXPECT_EQ(records[0].b, 32);
            EXPECT_EQ(records[1].b, 0x4E2D);
            EXPECT_EQ(h.log.Count("IUiManager::OnInput"), 0u);
        } else {
            // 0x1000D is cut to its 16-bit unit, 13: a control character.
            EXPECT_EQ(h.log.Named("IUiManager::OnInput"),
                      (std::vector<std::string>{"IUiManager::OnInput(2,32)", "IUiManager::OnInput(2,20013)"}));
        }
    }
}

TEST(SdlText, CodePageConversionBothWays)
{
    const std::string gbk = "\xD6\xD0\xCE\xC4";   // two characters in GBK
    EXPECT_EQ(SCodePageToUtf8(gbk, "GBK"), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(SUtf8ToCodePage("\xE4\xB8\xAD\xE6\x96\x87", "GBK"), gbk);
    // A character GBK has no place for is marked, the rest kept.
    EXPECT_EQ(SUtf8ToCodePage("a\xF0\x9F\x98\x80" "b", "GBK"), "a?b");
}

// ------------------------------------------------------------ button rule

class ButtonRule : public ::testing::Test {
protected:
    void Button(uint32_t message, int32_t x, int32_t y)
    {
        int64_t result = 0;
        shell.HandleMessage(message, 0, static_cast<int64_t>((static_cast<uint32_t>(y) << 16) | static_cast<uint16_t>(x)),
                            nullptr, &result);
    }
    ShellTestHost h;
    SAppShell shell{h};
};

TEST_F(ButtonRule, DragStartedInTheGameStaysInTheGame)
{
    h.ui->mouseTaken = 0;
    Button(wm::kLButtonDown, 10, 20);
    EXPECT_EQ(Scripts(h), (std::vector<std::string>{"IUiManager::DoString('Ctrl.LDownScreen(10,20)')",
                                                    "IUiManager::DoString('Ctrl.CheckDownState(0,0)')"}));
    EXPECT_TRUE(shell.Input().LeftPressOwned());
    EXPECT_TRUE(shell.Input().State().leftHeld);
    // Released over a panel that would take it: the UI is not asked.
    h.ui->mouseTaken = 1;
    h.log.Clear();
    Button(wm::kLButtonUp, 30, 40);
    EXPECT_EQ(h.log.Count("IUiManager::OnMouse"), 0u);
    EXPECT_EQ(Scripts(h), (std::vector<std::string>{"IUiManager::DoString('Ctrl.LUpScreen(30,40)')",
                                                    "IUiManager::DoString('Ctrl.CheckUpState(0,0)')"}));
    EXPECT_FALSE(shell.Input().LeftPressOwned());
    // The next press is offered to the UI again.
    h.log.Clear();
    Button(wm::kLButtonDown, 1, 2);
    EXPECT_EQ(h.log.Named("IUiManager::OnMouse"), std::vector<std::string>{"IUiManager::OnMouse(2,1,2)"});
}

TEST_F(ButtonRule, PressTakenByTheUiStartsNoHold)
{
    h.ui->mouseTaken = 1;
    Button(wm::kLButtonDown, 5, 6);
    EXPECT_EQ(Scripts(h), std::vector<std::string>{"IUiManager::DoString('Ctrl.CheckDownState(0,0)')"});
    EXPECT_FALSE(shell.Input().State().leftHeld);
    h.log.Clear();
    Button(wm::kLButtonUp, 5, 6);
    EXPECT_EQ(Scripts(h), std::vector<std::string>{"IUiManager::DoString('Ctrl.CheckUpState(0,0)')"});
    // Right button: the UI takes it, nothing runs.
    h.log.Clear();
    Button(wm::kRButtonDown, 7, 8);
    Button(wm::kRButtonUp, 7, 8);
    EXPECT_TRUE(Scripts(h).empty());
}

TEST_F(ButtonRule, RightButtonAndFirstPersonModes)
{
    Button(wm::kRButtonDown, 3, 4);
    Button(wm::kRButtonUp, 3, 4);
    EXPECT_EQ(Scripts(h), (std::vector<std::string>{"IUiManager::DoString('Ctrl.RDownScreen(3,4)')",
                                                    "IUiManager::DoString('Ctrl.RUpScreen(3,4,1)')"}));
    // First person without capture: no left-down text, no check, no hold.
    shell.Input().SetFpsMode(true);
    h.log.Clear();
    Button(wm::kLButtonDown, 9, 9);
    EXPECT_TRUE(Scripts(h).empty());
    EXPECT_FALSE(shell.Input().State().leftHeld);
    h.log.Clear();
    Button(wm::kRButtonUp, 1, 1);
    EXPECT_EQ(Scripts(h), std::vector<std::string>{"IUiManager::DoString('Ctrl.FPSRUp(1,1,1)')"});
}

TEST_F(ButtonRule, MultiThreadPacksRecordsThatTheLogicSideRuns)
{
    h.multiThread = true;
    Button(wm::kLButtonDown, -3, 70);
    EXPECT_EQ(h.log.Count("IUiManager::OnMouse"), 0u);
    auto records = h.TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, 6u);
    EXPECT_EQ(records[0].a, 0);
    EXPECT_EQ(records[0].b, 0);
    EXPECT_EQ(records[0].x, -3.0f);
    EXPECT_EQ(records[0].y, 70.0f);
    EXPECT_TRUE(shell.HandleInput(records[0]));
    EXPECT_EQ(Scripts(h)[0], "IUiManager::DoString('Ctrl.LDownScreen(-3,70)')");
}

// ------------------------------------------------------------ wheel

TEST_F(ButtonRule, WheelRule)
{
    IInputDisplay* display = shell.InputDisplay();
    struct Case {
        float delta;
        int32_t taken;
        std::vector<std::string> scripts;
        std::string offered;
    };
    const std::vector<Case> cases = {
        {240.0f, 0, {"IUiManager::DoString('PlayerCtrl:CameraBackworld(240)')"}, "IUiManager::OnMouse(1,2,0)"},
        {-120.0f, 0, {"IUiManager::DoString('PlayerCtrl:CameraForword(120)')"}, "IUiManager::OnMouse(1,-1,0)"},
        {0.0f, 0, {"IUiManager::DoString('PlayerCtrl:CameraForword(0)')"}, "IUiManager::OnMouse(1,0,0)"},
        {60.0f, 0, {"IUiManager::DoString('PlayerCtrl:CameraBackworld(60)')"}, "IUiManager::OnMouse(1,0,0)"},
        {120.0f, 1, {}, "IUiManager::OnMouse(1,1,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        h.log.Clear();
        h.ui->mouseTaken = c.taken;
        display->OnWheel(c.delta);
        EXPECT_EQ(Scripts(h), c.scripts);
        EXPECT_EQ(h.log.Named("IUiManager::OnMouse"), std::vector<std::string>{c.offered});
    }
    // With the wheel off nothing at all happens.
    shell.AppHelper()->SetWheelEnabled(0);
    h.log.Clear();
    display->OnWheel(120.0f);
    EXPECT_TRUE(h.log.Calls().empty());
}

// ------------------------------------------------------------ capture

TEST_F(ButtonRule, CaptureRecentresAndReturns)
{
    plat::SetTestClock(0xFFFFFF00u, 0);   // the capture spans the 32-bit wrap
    IUIAppHelper* helper = shell.AppHelper();
    helper->BeginMouseCapture(100, 50);
    EXPECT_EQ(helper->IsMouseCaptured(), 1);
    EXPECT_FALSE(shell.Window().CursorVisibleWanted());
    EXPECT_EQ(h.log.Count("IUiManager::OnMouse"), 0u);   // the UI is not told
    shell.PlaceCursor();
    shell.OnMainFrame();
    EXPECT_EQ(h.log.Named("Pointer::WarpMouse"), std::vector<std::string>{"Pointer::WarpMouse(100,50)"});
    EXPECT_EQ(h.log.Named("Pointer::SetCursorVisible"), std::vector<std::string>{"Pointer::SetCursorVisible(false)"});

    // Each captured move puts the pointer back in the middle of 800 x 600.
    h.log.Clear();
    shell.InputDisplay()->OnRelativeMove(5.9f, -3.2f);
    EXPECT_EQ(Scripts(h), std::vector<std::string>{"IUiManager::DoString('Ctrl.FreeCapturedMove(5,-3)')"});
    shell.PlaceCursor();
    shell.OnMainFrame();
    EXPECT_EQ(h.log.Named("Pointer::WarpMouse"), std::vector<std::string>{"Pointer::WarpMouse(400,300)"});

    // A pointer that got out is put on the nearest edge of the client area.
    h.log.Clear();
    h.pointer.mouseX = 5000;
    h.pointer.mouseY = -20;
    helper->SetMousePos(5000, -20);
    h.log.Clear();
    shell.PlaceCursor();
    shell.OnMainFrame();   // the requested position is taken first
    shell.PlaceCursor();
    shell.OnMainFrame();   // then the pointer is kept inside
    EXPECT_EQ(h.log.Named("Pointer::WarpMouse"),
              (std::vector<std::string>{"Pointer::WarpMouse(5000,-20)", "Pointer::WarpMouse(800,0)"}));

    // Ended within 10 s: back where it began, the UI told, cursor shown.
    h.log.Clear();
    plat::AdvanceTestClock(9000);
    helper->EndMouseCapture();
    EXPECT_EQ(h.log.Named("IUiManager::OnMouse"), std::vector<std::string>{"IUiManager::OnMouse(0,100,50)"});
    EXPECT_TRUE(shell.Window().CursorVisibleWanted());
    EXPECT_EQ(helper->IsMouseCaptured(), 0);

    // A capture that lasts longer than 10 s ends in the middle.
    helper->BeginMouseCapture(10, 10);
    plat::AdvanceTestClock(10001);
    shell.InputDisplay()->OnRelativeMove(1, 1);
    h.log.Clear();
    helper->EndMouseCapture();
    EXPECT_EQ(h.log.Named("IUiManager::OnMouse"), std::vector<std::string>{"IUiManager::OnMouse(0,400,300)"});
    plat::ClearTestClock();
}

// ------------------------------------------------------------ hold repeat

TEST_F(ButtonRule, HoldRepeatsEveryHundredMillisecondsAfterSixty)
{
    const uint32_t base = 0xFFFFFFF0u;   // the UI clock wraps meanwhile
    shell.OnUiUpdate(base);
    auto holds = [&] { return h.log.Count("IUiManager::DoString") ; };
    // Advance to 150 ms, press, then follow the UI updates of 33 ms.
    shell.OnUiUpdate(base + 150);
    Button(wm::kLButtonDown, 7, 8);
    h.log.Clear();
    struct Step {
        uint32_t at;
        size_t repeats;
    };
    // Last repeat mark 0; due from clock 100 on, but only 60 ms after the
    // press (at 150): the first repeat comes at 210.
    const Step steps[] = {{183, 0}, {209, 0}, {210, 1}, {243, 1}, {309, 1}, {310, 2}, {420, 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        shell.OnUiUpdate(base + s.at);
        EXPECT_EQ(holds(), s.repeats);
    }
    EXPECT_EQ(Scripts(h)[0], "IUiManager::DoString('Ctrl.LDownScreen(7,8,1)')");
    // Released: no more repeats.
    Button(wm::kLButtonUp, 7, 8);
    h.log.Clear();
    shell.OnUiUpdate(base + 900);
    EXPECT_EQ(holds(), 0u);
    // A held right button repeats its own text.
    Button(wm::kRButtonDown, 1, 1);
    h.log.Clear();
    shell.OnUiUpdate(base + 1000);
    EXPECT_EQ(Scripts(h), std::vector<std::string>{"IUiManager::DoString('Ctrl.FPSRDown(7,8)')"});
}

TEST_F(ButtonRule, FocusLossClearsTheLeftHoldButNotTheRight)
{
    Button(wm::kLButtonDown, 1, 1);
    Button(wm::kRButtonDown, 1, 1);
    int64_t result = 0;
    shell.HandleMessage(wm::kActivate, 0, 0, nullptr, &result);
    EXPECT_FALSE(shell.Input().State().leftHeld);
    EXPECT_FALSE(shell.Input().LeftPressOwned());
    EXPECT_TRUE(shell.Input().State().rightHeld);
    EXPECT_EQ(h.log.Count("IUiManager::OnFocusLost"), 1u);
    EXPECT_TRUE(shell.Window().IsFocusLost());
    // While the focus is away the pointer is left alone.
    shell.Window().SetMousePos(3, 3, false);
    h.log.Clear();
    shell.PlaceCursor();
    shell.OnMainFrame();
    EXPECT_EQ(h.log.Count("Pointer::WarpMouse"), 0u);
    shell.HandleMessage(wm::kActivate, 1, 0, nullptr, &result);
    shell.PlaceCursor();
    shell.OnMainFrame();
    EXPECT_EQ(h.log.Count("Pointer::WarpMouse"), 1u);
}

TEST_F(ButtonRule, PointerMovesAndRelaysThroughTheInputDisplay)
{
    IInputDisplay* d = shell.InputDisplay();
    EXPECT_EQ(d->AddRef(), 0);
    d->OnMouseMove(11, 12);
    EXPECT_EQ(Scripts(h), std::vector<std::string>{"IUiManager::DoString('Ctrl.FreeNormalMove(11,12)')"});
    d->OnIgnoredInputA(1, 2);
    d->OnIgnoredInputB(1, 2, 3, 4);
    d->RelayD(5, 0);
    d->RelayD(6, 2);
    d->RelayD(7, 1);
    EXPECT_EQ(h.log.Named("IUiManager::OnRelayD"), std::vector<std::string>{"IUiManager::OnRelayD(5)"});
    EXPECT_EQ(h.log.Named("IUiManager::OnRelayE"), std::vector<std::string>{"IUiManager::OnRelayE(6)"});
    h.multiThread = true;
    d->OnMouseMove(1, 2);
    d->RelayA(3, 4);
    auto records = h.TakeRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type, 8u);
    EXPECT_EQ(records[1].type, 14u);
    EXPECT_EQ(records[1].a, 3);
}
