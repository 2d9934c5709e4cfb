#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/signal_close.h"
#include "platform/window/window.h"

// The window of a client that runs without a display: nothing is drawn, but
// the window keeps its state (created, position, size, style, title,
// minimised), answers a screen of fixed display modes, keeps the message
// queue and records every call as one line ("Create VM Game 'title' ...",
// "Post 1030", "Peek 16", ...), so tests and logs see what the client did.
//
// With signals enabled (EnableSignalClose), SIGINT and SIGTERM end the
// program through its exit state (see SSignalClose): the next PeekMessage
// finds the close message, the quit message follows.
//
// Without a display there is no vertical sync: a frame loop waits in
// WaitMessage for the next message or its own next work.
class SHeadlessWindow final : public IMainWindow {
public:
    static constexpr uint32_t kSignalQuitDelayMs = SSignalClose::kQuitDelayMs;

    SHeadlessWindow();
    ~SHeadlessWindow() override;

    bool RegisterClass(const std::string& className) override;
    bool Create(const SWindowCreateDesc& desc) override;
    void Destroy() override;
    SWindowHandle Handle() const override;

    void Move(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) override;
    void SetTopmost(bool topmost) override;
    void SetStyle(uint32_t style) override;
    void Show(int32_t command) override;
    bool IsMinimised() const override;
    void SetTitle(const std::string& title) override;
    void Flash(bool start) override;
    void Enable(bool enabled) override;
    bool IsEnabled() const override;

    int32_t ScreenWidth() const override;
    int32_t ScreenHeight() const override;
    SWindowRect DesktopRect() const override;
    SDisplayMode CurrentDisplayMode() const override;
    std::vector<SDisplayMode> DisplayModes() const override;

    bool PostMessage(uint32_t message, uint64_t wParam, int64_t lParam,
                     std::shared_ptr<const SMessageData> data = nullptr) override;
    void PostQuit(int32_t exitCode) override;
    bool PeekMessage(SWindowMessage* message) override;
    bool WaitMessage(uint32_t ms) override;
    void Wake() override;
    // Nothing is shown: the loop waits for its next work.
    uint32_t FrameIntervalMs() const override { return 0; }
    int64_t DefaultProcedure(uint32_t message, uint64_t wParam, int64_t lParam) override;

    // SIGINT and SIGTERM close this window (the last window that asked).
    void EnableSignalClose();

    // Test controls: a refused class or window, and the screen's modes.
    void FailRegister(bool fail) { m_failRegister = fail; }
    void FailCreate(bool fail) { m_failCreate = fail; }
    void SetScreen(const SDisplayMode& current, const std::vector<SDisplayMode>& modes,
                   const SWindowRect& desktop);

    // What was done, oldest first (the latest 4,096 calls), and the count of
    // calls ever recorded.
    std::vector<std::string> Calls() const;
    uint64_t CallCount() const;
    // Messages still queued (the quit message not counted).
    size_t Pending() const;
    bool Created() const;
    std::string Title() const;
    uint32_t Style() const;
    SWindowRect Placement() const override;
    bool Topmost() const;

private:
    void Record(std::string line);
    void TakeSignals();

    mutable std::mutex m_lock;
    std::condition_variable m_arrived;   // a message, a quit or a wake
    bool m_woken = false;
    std::deque<SWindowMessage> m_queue;
    bool m_quitPosted = false;
    int32_t m_quitCode = 0;
    std::deque<std::string> m_calls;
    uint64_t m_callCount = 0;

    bool m_failRegister = false;
    bool m_failCreate = false;
    bool m_registered = false;
    bool m_created = false;
    bool m_minimised = false;
    bool m_topmost = false;
    bool m_enabled = true;
    std::string m_title;
    uint32_t m_style = 0;
    SWindowRect m_placement;
    SDisplayMode m_current;
    std::vector<SDisplayMode> m_modes;
    SWindowRect m_desktop;
    SSignalClose m_signals;
};
