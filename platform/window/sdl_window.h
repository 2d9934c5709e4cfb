#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/scene_canvas.h"
#include "platform/window/signal_close.h"
#include "platform/window/window.h"
#include "platform/window/window_pointer.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

// The main window on SDL2. SDL's events become the Windows message numbers
// of the window procedure and go into the same queue as the posted private
// messages:
//
//   quit request, window close        -> WM_CLOSE (one for SDL's quit
//                                        that follows the close of its
//                                        last window: one act of the user)
//   focus gained / lost               -> WM_ACTIVATE, wParam 1 / 0
//   exposed                           -> WM_PAINT
//   key down / up                     -> WM_KEYDOWN / WM_KEYUP (WM_SYSKEYDOWN
//                                        / WM_SYSKEYUP while Alt is held or
//                                        for F10), wParam the virtual key,
//                                        lParam with the set-1 scan code and
//                                        the extended bit (sdl_keymap.h)
//   text input                        -> one WM_CHAR per UTF-16 unit,
//                                        control characters dropped
//   text editing                      -> WM_IME_COMPOSITION with the change
//                                        flag 0x8 and the composition text
//                                        (code page) carried in the message;
//                                        an empty text -> WM_IME_ENDCOMPOSITION
//   left / right button down / up     -> WM_LBUTTONDOWN ... WM_RBUTTONUP,
//                                        lParam y << 16 | x
//   motion                            -> WM_MOUSEMOVE, lParam y << 16 | x,
//                                        wParam the relative motion (x in the
//                                        low, y in the high 16 bits)
//   wheel                             -> WM_MOUSEWHEEL, delta (120 a step)
//                                        in the high 16 bits of wParam
//
// Pointer motion and the wheel have no handler in the window procedure: their
// default processing hands them to the input display (IWindowPointer), which
// is the way they have always reached the game. The default processing also
// turns Alt+Enter into the keyboard-menu command 13 (the full-window toggle)
// and Alt+F4 into a close request.
//
// Full-window mode is a borderless window; topmost is SDL's always-on-top.
// The title is converted from the code page to UTF-8.
//
// The window is also the headless scene's canvas: the scene's top-down view
// is filled into the window surface (SFindSceneCanvas finds it by handle).
class SSdlWindow final : public IMainWindow, public IWindowPointer, public ISceneCanvas {
public:
    static constexpr uint32_t kMouseWheel = 522;
    static constexpr int64_t kCompositionString = 0x8;

    // Null when SDL's video cannot start (no display), or when the video
    // driver it took shows nothing (its offscreen or dummy driver, which
    // SDL falls back on when the display cannot be opened), with the
    // reason in `whyNot` when given.
    static std::unique_ptr<SSdlWindow> Open(std::string* whyNot = nullptr);
    // The name of SDL's video driver the window is on ("x11", "wayland").
    std::string VideoDriver() const;
    // SIGINT and SIGTERM close the window and end the program through its
    // exit state (see SSignalClose).
    void EnableSignalClose();
    ~SSdlWindow() override;

    // The messages of one SDL event, appended to `out`.
    static void TranslateEvent(const SDL_Event& event, std::vector<SWindowMessage>* out);

    bool RegisterClass(const std::string& className) override;
    bool Create(const SWindowCreateDesc& desc) override;
    void Destroy() override;
    SWindowHandle Handle() const override;

    void Move(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) override;
    void SetTopmost(bool topmost) override;
    void SetStyle(uint32_t style) override;
    void Show(int32_t command) override;
    bool IsMinimised() const override;
    SWindowRect Placement() const override;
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
    // Pushes an event of no meaning into SDL's queue, which ends a wait
    // in SDL on the queue's thread.
    void Wake() override;
    // The refresh period of the display (60 a second when the
    // display does not say).
    uint32_t FrameIntervalMs() const override;
    int64_t DefaultProcedure(uint32_t message, uint64_t wParam, int64_t lParam) override;

    CursorHandle LoadCursorFile(const std::string& path) override;
    void SetCursor(CursorHandle cursor) override;
    void DestroyCursor(CursorHandle cursor) override;
    void WarpMouse(int32_t x, int32_t y) override;
    bool GetMousePos(int32_t* x, int32_t* y) override;
    void SetCursorVisible(bool visible) override;
    bool IsActiveWindow() override;
    void SetTextInput(bool enabled) override;
    void PaintLogo(const std::string& bitmapPath, int32_t clientWidth, int32_t clientHeight) override;
    void SetInputDisplay(IInputDisplay* display) override;

    bool BeginScene(int32_t* width, int32_t* height) override;
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rgb) override;
    void EndScene() override;

    // The title as SDL holds it (UTF-8), and the client size.
    std::string Utf8Title() const;
    void ClientSize(int32_t* width, int32_t* height) const;
    bool IsBorderless() const;
    bool IsAlwaysOnTop() const;

private:
    SSdlWindow() = default;
    // Moves SDL's events into the queue; true when there was any event.
    bool PumpEvents(uint32_t waitMs);
    bool TakeQueued(SWindowMessage* message);

    SDL_Window* m_window = nullptr;
    bool m_registered = false;
    bool m_compositionOn = false;
    bool m_enabled = true;
    IInputDisplay* m_display = nullptr;
    bool m_warpPending = false;
    int32_t m_warpX = 0, m_warpY = 0;
    SDL_Surface* m_logo = nullptr;
    SDL_Surface* m_sceneSurface = nullptr;  // between BeginScene and EndScene
    std::string m_logoPath;

    mutable std::mutex m_lock;
    std::deque<SWindowMessage> m_queue;
    bool m_quitPosted = false;
    int32_t m_quitCode = 0;
    SSignalClose m_signals;
};
