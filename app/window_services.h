#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/window/window.h"
#include "platform/window/window_pointer.h"

class IAudio;
class IGameConfigs;
class IGraphic;
class IUiManager;
class SGameSettings;
struct SInputRecord;
struct SLaunchParams;

// What the window services, the input rules, the input method, the web page
// window and the UI's application services need of the application: its
// objects, its thread mode, and the two ways to reach the other thread (a
// private window message to the main thread, an input record to the logic
// thread).
class IShellHost {
public:
    virtual IUiManager* HostUi() = 0;
    virtual bool HostMultiThread() = 0;
    virtual bool HostStartupDone() = 0;
    // A private message to the main window (any thread).
    virtual bool HostPost(uint32_t message, uint64_t wParam, int64_t lParam,
                          std::shared_ptr<const SMessageData> data = nullptr) = 0;
    // An input record for the logic thread (main thread). False when it was
    // dropped; its text is freed then.
    virtual bool HostPushInput(SInputRecord&& record) = 0;
    virtual IMainWindow* HostWindow() = 0;
    // Null for a backend without a pointer (headless).
    virtual IWindowPointer* HostPointer() = 0;
    virtual IGraphic* HostGraphic() = 0;
    virtual IAudio* HostAudio() = 0;
    virtual IGameConfigs* HostConfigs() = 0;
    virtual bool HostFullWindow() = 0;
    virtual void HostSetFullWindow(bool fullWindow) = 0;
    // The client size kept by the application (windowed mode).
    virtual void HostClientSize(int32_t* width, int32_t* height) = 0;
    virtual void HostSetClientSize(int32_t width, int32_t height) = 0;
    virtual void HostQuit() = 0;
    virtual void HostRestart() = 0;
    virtual const SLaunchParams& HostLaunchParams() = 0;
    // The folder the program's files live in.
    virtual std::string HostProgramFolder() = 0;
    // The start-up logo bitmap's path, empty when there is none.
    virtual std::string HostLogoPath() = 0;
    // The display and sound settings and the deferred writes.
    virtual SGameSettings& HostSettings() = 0;

protected:
    ~IShellHost() = default;
};

// The application's window services: named cursors made from cursor files,
// the requested pointer position and its placement each frame, the wanted
// cursor visibility, focus, taskbar flashing, the full-window toggle and the
// window mode, the client size and the keyboard-layout list.
//
// Threads: SetCursor, SelectKeyboardLayout and SetMousePos may be called on
// the logic thread (the first two post a message in multi-thread mode, the
// last only stores); everything else runs on the main thread.
class SWindowServices {
public:
    static constexpr int32_t kCursorCount = 16;
    static constexpr const char* kFallbackCursorFile = "./paks/normal.spk";
    static constexpr const char* kFallbackCursorName = "normal";

    explicit SWindowServices(IShellHost& host);
    ~SWindowServices();
    SWindowServices(const SWindowServices&) = delete;
    SWindowServices& operator=(const SWindowServices&) = delete;

    // Cursors.
    void SetCursor(const char* name);
    void SetCursorFile(const char* name, const char* file);
    std::string GetCursorName() const;
    // Applies the cursor of an index (main thread; UM_SETCURSOR).
    void ApplyCursor(uint64_t index);
    // Index of a cursor name, -1 when unknown.
    int32_t CursorIndex(const char* name) const;
    std::string CursorFile(int32_t index) const;

    // The pointer.
    void SetMousePos(int32_t x, int32_t y, bool tellUi);
    // Per main frame: moves the pointer to a requested position, or keeps it
    // inside the client area while the mouse is captured.
    void PlaceCursor(bool captureActive);
    void SetCursorVisibleWanted(bool visible) { m_cursorWanted.store(visible); }
    bool CursorVisibleWanted() const { return m_cursorWanted.load(); }
    // Per main frame: shows or hides the pointer when the wish changed.
    void ApplyCursorVisibility();

    // Focus (the caller clears the input state's held flags).
    void OnFocusLost();
    void OnFocusGained() { m_focusLost.store(false); }
    bool IsFocusLost() const { return m_focusLost.load(); }

    // Flashing.
    void FlashIfInactive();
    void StopFlash();
    bool IsFlashing() const { return m_flashing; }

    // Window mode and size (main thread).
    // Tells whether the web page window shows (it covers a full window).
    void SetWebShownQuery(std::function<bool()> query) { m_webShown = std::move(query); }
    void ToggleFullWindow();
    // UM_SETFULLWINDOW: toggles when the wanted flag differs.
    void SetFullWindow(bool wanted);
    bool IsFullWindow();
    void GetClientSize(int32_t* width, int32_t* height);
    // Re-applies the window mode after a toggle or a size change. `webShown`
    // tells whether the web page window covers the window.
    void ApplyWindowMode(bool webShown);

    // Keyboard layouts: SDL offers no list, so there is one entry, the
    // keyboard as the system delivers it, with an empty description (it is
    // no input method of its own).
    int32_t GetKeyboardLayoutCount() const { return 1; }
    std::string GetKeyboardLayoutName(int32_t index) const;
    void SelectKeyboardLayout(int32_t index);
    void SelectKeyboardLayoutByName(const char* name);
    // UM_SELECTLAYOUT: activates the layout when the index is in the list.
    void ActivateKeyboardLayout(uint64_t index);
    int32_t GetCurrentKeyboardLayout() const { return m_currentLayout; }
    int32_t ActivatedLayouts() const { return m_activations; }

private:
    IShellHost& m_host;
    struct CursorEntry {
        std::string file;
        std::string name;
    };
    mutable std::mutex m_cursorLock;   // files are set on the logic thread
    std::array<CursorEntry, kCursorCount> m_cursors;
    std::map<std::string, int32_t> m_cursorNames;
    std::string m_cursorInUse;
    IWindowPointer::CursorHandle m_cursorHandle = nullptr;

    std::atomic<int32_t> m_requestX{0};
    std::atomic<int32_t> m_requestY{0};
    std::atomic<bool> m_positionRequest{false};
    std::atomic<bool> m_cursorWanted{true};
    int32_t m_cursorShown = -1;   // -1 unknown, else 0 / 1
    std::atomic<bool> m_focusLost{false};
    bool m_flashing = false;

    std::function<bool()> m_webShown;
    int32_t m_currentLayout = 0;
    int32_t m_activations = 0;
};
