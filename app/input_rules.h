#pragma once
#include <atomic>
#include <cstdint>

#include "platform/graphics/graphic.h"

class IShellHost;
class SWindowServices;

// Input to the UI and to the game scripts.
//
// Every input goes to the UI manager first where the UI may take it; what the
// UI does not take becomes a short Lua text built from the format table
// below ("Ctrl.LDownScreen(%d,%d)" ...) and formatted with integers only.
// In multi-thread mode the window procedure and the input display only pack
// input records for the logic thread, where the rules run.

// The mouse events of the format table.
enum EMouseTextEvent : int32_t {
    kTextCapturedMove = 0,
    kTextPointerMove,
    kTextLeftDown,
    kTextLeftUp,
    kTextRightDown,
    kTextRightUp,
    kTextLeftHold,
    kTextRightHold,
    kTextEventCount
};

struct SMouseInputState {
    int32_t x = 0, y = 0;
    uint32_t clock = 0;
    uint32_t lastRepeat = 0;
    uint32_t pressTime = 0;
    bool leftHeld = false;
    bool rightHeld = false;
    bool fpsMode = false;
    // (capture active ? 1 : 0) + (fpsMode ? 2 : 0) of the last chosen text.
    int32_t mode = 0;
};

struct SMouseCapture {
    int32_t x = 0, y = 0;   // where the pointer returns
    std::atomic<bool> active{false};
    uint32_t startTime = 0;
};

// The format of an event in a mode (0 to 3); null when nothing runs.
const char* SMouseTextFormat(int32_t event, int32_t mode);

class SInputRules {
public:
    static constexpr uint32_t kHoldRepeatMs = 100;
    static constexpr uint32_t kHoldDelayMs = 60;
    static constexpr uint32_t kCaptureReturnMs = 10000;

    SInputRules(IShellHost& host, SWindowServices& window);

    // Window-procedure rules (main thread): in multi-thread mode they push
    // the input record, otherwise the rule runs at once.
    void KeyMessage(bool down, uint64_t wParam, int64_t lParam);
    // wParam is one UTF-16 unit; units below 32 never reach the UI.
    void CharMessage(uint64_t wParam);
    // button 0 left, 1 right; action 0 down, 2 up; lParam y << 16 | x.
    void ButtonMessage(int32_t button, int32_t action, int64_t lParam);
    void FocusMessage(bool gained);

    // The rules themselves (the logic thread in multi-thread mode).
    void ButtonRule(int32_t button, int32_t action, int32_t x, int32_t y);
    void PointerMoveRule(int32_t x, int32_t y);
    void CapturedMoveRule(float x, float y);
    void WheelRule(float delta);
    void FocusLost();
    void FocusGained();

    // Reached through the application services.
    void BeginMouseCapture(int32_t x, int32_t y);
    void EndMouseCapture();
    bool IsMouseCaptured() const { return m_capture.active.load(); }
    void SetFpsMode(bool on) { m_state.fpsMode = on; }
    bool IsFpsMode() const { return m_state.fpsMode; }
    void SetWheelEnabled(bool on) { m_wheelEnabled.store(on); }
    void SimulateLeftButton(int32_t x, int32_t y, bool down) { ButtonRule(0, down ? 0 : 2, x, y); }
    void SimulateRightButton(int32_t x, int32_t y, bool down) { ButtonRule(1, down ? 0 : 2, x, y); }

    // The UI update's hold clock: advances by the milliseconds given and runs
    // the hold repeat when due.
    void AdvanceHoldClock(uint32_t elapsedMs);

    // The input display for the graphics library's window object (or the
    // windowing backend).
    IInputDisplay* Display() { return &m_display; }

    const SMouseInputState& State() const { return m_state; }
    const SMouseCapture& Capture() const { return m_capture; }
    bool LeftPressOwned() const { return m_leftOwned; }

private:
    class SInputEvent final : public IInputDisplay {
    public:
        explicit SInputEvent(SInputRules& rules) : m_rules(rules) {}
        int32_t AddRef() override { return 0; }
        int32_t Release() override { return 0; }
        int32_t GetRefCount() override { return 0; }
        void OnIgnoredInputA(int32_t, int32_t) override {}
        void OnIgnoredInputB(int32_t, int32_t, int32_t, int32_t) override {}
        void OnRelativeMove(float x, float y) override;
        void OnMouseMove(int32_t x, int32_t y) override;
        void OnWheel(float delta) override;
        void RelayA(int32_t a, int32_t b) override;
        void RelayB(int32_t a, int32_t b) override;
        void RelayC(int32_t a, int32_t b) override;
        void RelayD(int32_t a, int32_t b) override;

    private:
        void Relay(uint32_t type, int32_t a, int32_t b);
        SInputRules& m_rules;
    };

    // Runs the event's text for the current mode with up to three values.
    void RunText(int32_t event, int32_t a, int32_t b, int32_t c = 0);
    void RunFormatted(const char* format, int32_t a, int32_t b, int32_t c = 0);
    void Recentre();

    IShellHost& m_host;
    SWindowServices& m_window;
    SInputEvent m_display;
    SMouseInputState m_state;
    SMouseCapture m_capture;
    bool m_leftOwned = false;
    std::atomic<bool> m_wheelEnabled{true};
};
