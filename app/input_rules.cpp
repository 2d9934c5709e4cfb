/*
 * Turns window and input-display events into UI calls and script texts. Each entry point either
 * packs an SInputRecord for HostPushInput when the host runs multi-threaded, or runs the matching
 * rule at once. The rules offer the input to the UI manager first; when it declines, they format a
 * text from kFormats by event and mode and pass it to DoString. RunText stores the mode that
 * ButtonRule later reads, and AdvanceHoldClock repeats held buttons from the press time and
 * position the rules record. Capture recentres the pointer on each captured move and warps it back
 * to a saved point when it ends.
 */
#include "app/input_rules.h"

#include <cmath>
#include <cstdio>

#include "app/application.h"
#include "app/window_services.h"
#include "sys/clock.h"
#include "platform/ui/ui_manager.h"
#include "platform/window/sdl_keymap.h"

namespace {

// Input record types.
enum : uint32_t {
    kRecFocusGained = 0,
    kRecFocusLost = 1,
    kRecChar = 2,
    kRecKeyDown = 4,
    kRecKeyUp = 5,
    kRecMouseButton = 6,
    kRecCapturedMove = 7,
    kRecPointerMove = 8,
    kRecWheel = 9,
    kRecRelayA = 14,
};

// By event, then mode: free, captured, first-person, first-person captured.
const char* const kFormats[kTextEventCount][4] = {
    {nullptr, "Ctrl.FreeCapturedMove(%d,%d)", nullptr, "Ctrl.FPSMove(%d,%d)"},
    {"Ctrl.FreeNormalMove(%d,%d)", nullptr, nullptr, nullptr},
    {"Ctrl.LDownScreen(%d,%d)", nullptr, nullptr, "Ctrl.FPSLDown(%d,%d)"},
    {"Ctrl.LUpScreen(%d,%d)", "Ctrl.LUpScreen(%d,%d)", nullptr, "Ctrl.FPSLUp(%d,%d)"},
    {"Ctrl.RDownScreen(%d,%d)", nullptr, nullptr, "Ctrl.FPSRDown(%d,%d)"},
    {"Ctrl.RUpScreen(%d,%d,%d)", "Ctrl.RUpScreen(%d,%d)", "Ctrl.FPSRUp(%d,%d,%d)", "Ctrl.FPSRUp(%d,%d)"},
    {"Ctrl.LDownScreen(%d,%d,%d)", "Ctrl.LDownScreen(%d,%d,%d)", "Ctrl.FPSLDown(%d,%d,%d)",
     "Ctrl.FPSLDown(%d,%d,%d)"},
    {"Ctrl.FPSRDown(%d,%d)", "Ctrl.FPSRDown(%d,%d)", "Ctrl.FPSRDown(%d,%d)", "Ctrl.FPSRDown(%d,%d)"},
};

// Truncation toward zero that stays defined for any real.
int32_t Truncate(float v)
{
    // NaN has no integer value, so it maps to 0; the bounds below saturate where the bare cast
    // would be undefined.
    if (std::isnan(v))
        return 0;
    // 2147483647.0f rounds to 2^31 as a float, so any value at or above 2^31 saturates; e.g. 3e9f
    // gives INT32_MAX while 1.9f gives 1.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Both words pass through int16_t so coordinates keep their sign: lParam 0x00C80064 gives x 100
// and y 200, and a low word of 0xFFFF gives -1.
int32_t LowWord(int64_t l) { return static_cast<int16_t>(static_cast<uint64_t>(l) & 0xFFFF); }
int32_t HighWord(int64_t l) { return static_cast<int16_t>((static_cast<uint64_t>(l) >> 16) & 0xFFFF); }

} // namespace

const char* SMouseTextFormat(int32_t event, int32_t mode)
{
    // An out-of-range event or mode gives null just as an empty table cell does, and RunFormatted
    // ignores null.
    if (event < 0 || event >= kTextEventCount || mode < 0 || mode > 3)
        return nullptr;
    return kFormats[event][mode];
}

SInputRules::SInputRules(IShellHost& host, SWindowServices& window) : m_host(host), m_window(window), m_display(*this)
{
}

// ------------------------------------------------------------ window messages

void SInputRules::KeyMessage(bool down, uint64_t wParam, int64_t lParam)
{
    const uint32_t code = SKeyCodeOfMessage(wParam, lParam);
    // The record's a field carries the same kind that OnInput takes below (0 down, 1 up), and b
    // carries the key code.
    if (m_host.HostMultiThread()) {
        SInputRecord r;
        r.type = down ? kRecKeyDown : kRecKeyUp;
        r.a = down ? 0 : 1;
        r.b = static_cast<int32_t>(code);
        m_host.HostPushInput(std::move(r));
        return;
    }
    if (IUiManager* ui = m_host.HostUi())
        ui->OnInput(down ? 0 : 1, static_cast<int32_t>(code));
}

void SInputRules::CharMessage(uint64_t wParam)
{
    const auto unit = static_cast<uint16_t>(wParam & 0xFFFF);
    // Units 0 to 31 are control characters and are dropped in both modes, so e.g. tab (9) and
    // backspace (8) produce no kind-2 input.
    if (unit <= 31)
        return;
    if (m_host.HostMultiThread()) {
        SInputRecord r;
        r.type = kRecChar;
        r.a = 2;
        r.b = unit;
        m_host.HostPushInput(std::move(r));
        return;
    }
    if (IUiManager* ui = m_host.HostUi())
        ui->OnInput(2, unit);
}

void SInputRules::ButtonMessage(int32_t button, int32_t action, int64_t lParam)
{
    const int32_t x = LowWord(lParam);
    const int32_t y = HighWord(lParam);
    if (m_host.HostMultiThread()) {
        SInputRecord r;
        r.type = kRecMouseButton;
        r.a = button;
        r.b = action;
        r.x = static_cast<float>(x);
        r.y = static_cast<float>(y);
        m_host.HostPushInput(std::move(r));
        return;
    }
    ButtonRule(button, action, x, y);
}

void SInputRules::FocusMessage(bool gained)
{
    if (m_host.HostMultiThread()) {
        SInputRecord r;
        r.type = gained ? kRecFocusGained : kRecFocusLost;
        m_host.HostPushInput(std::move(r));
        return;
    }
    if (gained)
        FocusGained();
    else
        FocusLost();
}

void SInputRules::FocusLost()
{
    // Dropping leftHeld stops the left hold repeat, and clearing m_leftOwned lets the next button
    // press go to the UI first again.
    m_window.OnFocusLost();
    m_state.leftHeld = false;
    m_leftOwned = false;
}

void SInputRules::FocusGained() { m_window.OnFocusGained(); }

// ------------------------------------------------------------ texts

void SInputRules::RunFormatted(const char* format, int32_t a, int32_t b, int32_t c)
{
    if (format == nullptr)
        return;
    char text[256];
    // The formats are the program's own; only integers are formatted.
    std::snprintf(text, sizeof text, format, a, b, c);
    if (IUiManager* ui = m_host.HostUi())
        ui->DoString(text);
}

void SInputRules::RunText(int32_t event, int32_t a, int32_t b, int32_t c)
{
    // The mode is recomputed for each text and stored, because ButtonRule reads it after this
    // call; e.g. capture active in first-person mode gives 3.
    m_state.mode = (m_capture.active.load() ? 1 : 0) + (m_state.fpsMode ? 2 : 0);
    RunFormatted(SMouseTextFormat(event, m_state.mode), a, b, c);
}

// ------------------------------------------------------------ rules

void SInputRules::ButtonRule(int32_t button, int32_t action, int32_t x, int32_t y)
{
    const bool left = button == 0;
    const bool down = action == 0;
    // Only buttons 0 and 1 and actions 0 and 2 count; anything else is dropped before the UI sees
    // it.
    if ((button != 0 && button != 1) || (action != 0 && action != 2))
        return;
    bool uiTook = false;
    // While capture is active, or while the scripts own a left press, the UI is skipped, so the
    // matching release reaches the scripts too. UI codes are 2/3 for left down/up and 5/6 for
    // right down/up.
    if (!m_capture.active.load() && !m_leftOwned) {
        const int32_t code = left ? (down ? 2 : 3) : (down ? 5 : 6);
        IUiManager* ui = m_host.HostUi();
        uiTook = ui != nullptr && ui->OnMouse(code, x, y) != 0;
    }
    if (!uiTook) {
        if (left && down) {
            // E.g. free mode, a left press at (100,200) declined by the UI:
            // Ctrl.LDownScreen(100,200) runs, then Ctrl.CheckDownState(0,0), and the hold repeat
            // is armed at that point.
            RunText(kTextLeftDown, x, y);
            m_leftOwned = true;
        } else if (left) {
            RunText(kTextLeftUp, x, y);
            m_leftOwned = false;
        } else if (down) {
            RunText(kTextRightDown, x, y);
            // A right press the scripts took arms the hold repeat from the current clock and
            // returns before the left-button checks below.
            m_state.rightHeld = true;
            m_state.pressTime = m_state.clock;
            return;
        } else {
            // The 1 shows only in formats with three conversions; free mode gives
            // Ctrl.RUpScreen(x,y,1).
            RunText(kTextRightUp, x, y, 1);
            m_state.rightHeld = false;
            return;
        }
    }
    if (left && down) {
        // Mode 2 (first-person without capture) skips the down check. A press the UI took still
        // runs CheckDownState but does not arm the hold repeat.
        if (m_state.mode != 2) {
            RunFormatted("Ctrl.CheckDownState(%d,%d)", 0, 0);
            if (!uiTook) {
                m_state.leftHeld = true;
                m_state.pressTime = m_state.clock;
                m_state.x = x;
                m_state.y = y;
            }
        }
    } else if (left) {
        RunFormatted("Ctrl.CheckUpState(%d,%d)", 0, 0);
        m_state.leftHeld = false;
    } else if (!down) {
        m_state.rightHeld = false;
    }
}

void SInputRules::PointerMoveRule(int32_t x, int32_t y)
{
    // During capture, pointer moves bypass both the UI and the text, but the position is still
    // kept for the hold repeat.
    if (!m_capture.active.load()) {
        IUiManager* ui = m_host.HostUi();
        if (ui == nullptr || ui->OnMouse(0, x, y) == 0)
            RunText(kTextPointerMove, x, y);
    }
    m_state.x = x;
    m_state.y = y;
}

void SInputRules::CapturedMoveRule(float x, float y)
{
    // Without capture (modes 0 and 2) the table has no captured-move text, so nothing runs.
    if (m_capture.active.load())
        Recentre();
    RunText(kTextCapturedMove, Truncate(x), Truncate(y));
}

void SInputRules::WheelRule(float delta)
{
    if (!m_wheelEnabled.load())
        return;
    // E.g. delta 240 gives steps 2, sent to the UI as code 1. If the UI declines, the scripts get
    // CameraBackworld(240) with the raw delta, not the steps. Delta -120 gives CameraForword(120),
    // and a zero delta takes the second branch with 0.
    const float steps = delta / 120.0f;
    if (IUiManager* ui = m_host.HostUi())
        if (ui->OnMouse(1, Truncate(steps), 0) != 0)
            return;
    if (steps > 0)
        RunFormatted("PlayerCtrl:CameraBackworld(%d)", Truncate(delta), 0);
    else
        RunFormatted("PlayerCtrl:CameraForword(%d)", Truncate(-delta), 0);
}

// ------------------------------------------------------------ capture

void SInputRules::BeginMouseCapture(int32_t x, int32_t y)
{
    // The given point is where EndMouseCapture warps back to; startTime opens the window after
    // which Recentre replaces it.
    m_capture.x = x;
    m_capture.y = y;
    m_capture.active.store(true);
    m_window.SetCursorVisibleWanted(false);
    m_window.SetMousePos(x, y, false);
    m_capture.startTime = plat::TickCount();
}

void SInputRules::Recentre()
{
    int32_t w = 0, h = 0;
    m_window.GetClientSize(&w, &h);
    m_window.SetMousePos(w / 2, h / 2, false);
    // For the first kCaptureReturnMs (10000 ms), ending capture returns the pointer to where
    // capture began; after that it returns to the client centre.
    if (plat::TickCount() - m_capture.startTime > kCaptureReturnMs) {
        m_capture.x = w / 2;
        m_capture.y = h / 2;
    }
}

void SInputRules::EndMouseCapture()
{
    // A second call sees active false and neither warps nor shows the cursor.
    if (!m_capture.active.load())
        return;
    m_capture.active.store(false);
    m_window.SetMousePos(m_capture.x, m_capture.y, true);
    m_window.SetCursorVisibleWanted(true);
}

// ------------------------------------------------------------ hold repeat

void SInputRules::AdvanceHoldClock(uint32_t elapsedMs)
{
    m_state.clock += elapsedMs;
    // Repeats are spaced at least kHoldRepeatMs apart and start only once a press is kHoldDelayMs
    // old. E.g. press at 1000, lastRepeat 950: at 1050 the press is 50 ms old and nothing runs; at
    // 1070 the hold text runs and lastRepeat becomes 1070, so the next is due at 1170. All values
    // are uint32_t, so the differences stay correct when the clock wraps.
    if (m_state.clock - m_state.lastRepeat < kHoldRepeatMs)
        return;
    if (!m_state.leftHeld && !m_state.rightHeld)
        return;
    if (m_state.clock - m_state.pressTime < kHoldDelayMs)
        return;
    if (m_state.leftHeld)
        RunText(kTextLeftHold, m_state.x, m_state.y, 1);
    if (m_state.rightHeld)
        RunText(kTextRightHold, m_state.x, m_state.y);
    m_state.lastRepeat = m_state.clock;
}

// ------------------------------------------------------------ input display

void SInputRules::SInputEvent::OnRelativeMove(float x, float y)
{
    // Relative moves travel in the record's float fields x and y, pointer moves in a and b, and
    // the wheel delta in x.
    if (m_rules.m_host.HostMultiThread()) {
        SInputRecord r;
        r.type = kRecCapturedMove;
        r.x = x;
        r.y = y;
        m_rules.m_host.HostPushInput(std::move(r));
        return;
    }
    m_rules.CapturedMoveRule(x, y);
}

void SInputRules::SInputEvent::OnMouseMove(int32_t x, int32_t y)
{
    if (m_rules.m_host.HostMultiThread()) {
        SInputRecord r;
        r.type = kRecPointerMove;
        r.a = x;
        r.b = y;
        m_rules.m_host.HostPushInput(std::move(r));
        return;
    }
    m_rules.PointerMoveRule(x, y);
}

void SInputRules::SInputEvent::OnWheel(float delta)
{
    if (m_rules.m_host.HostMultiThread()) {
        SInputRecord r;
        r.type = kRecWheel;
        r.x = delta;
        m_rules.m_host.HostPushInput(std::move(r));
        return;
    }
    m_rules.WheelRule(delta);
}

void SInputRules::SInputEvent::Relay(uint32_t type, int32_t a, int32_t b)
{
    if (m_rules.m_host.HostMultiThread()) {
        SInputRecord r;
        r.type = type;
        r.a = a;
        r.b = b;
        m_rules.m_host.HostPushInput(std::move(r));
        return;
    }
    IUiManager* ui = m_rules.m_host.HostUi();
    if (ui == nullptr)
        return;
    // Relay types 14 to 17 map to 0 to 3. The subtraction is unsigned, so a type below kRecRelayA
    // wraps and falls to default. For RelayD, b picks OnRelayD for 0 and OnRelayE for 2; other
    // values do nothing.
    switch (type - kRecRelayA) {
    case 0:
        ui->OnRelayA(a, b);
        break;
    case 1:
        ui->OnRelayB(a, b);
        break;
    case 2:
        ui->OnRelayC(a, b);
        break;
    default:
        if (b == 0)
            ui->OnRelayD(a);
        else if (b == 2)
            ui->OnRelayE(a);
        break;
    }
}

void SInputRules::SInputEvent::RelayA(int32_t a, int32_t b) { Relay(kRecRelayA, a, b); }
void SInputRules::SInputEvent::RelayB(int32_t a, int32_t b) { Relay(kRecRelayA + 1, a, b); }
void SInputRules::SInputEvent::RelayC(int32_t a, int32_t b) { Relay(kRecRelayA + 2, a, b); }
void SInputRules::SInputEvent::RelayD(int32_t a, int32_t b) { Relay(kRecRelayA + 3, a, b); }
