#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The main window of the client as the application drives it: a window that
// is created, placed, shown and destroyed, plus a message queue keyed by the
// Windows message numbers, so the application's window procedure and its
// table of handlers work on the numbers the client has always used.
//
// Two backends can stand behind IMainWindow: the headless one of this build
// (platform/window/headless_window.h), which keeps the queue and records
// every call, and a windowing backend that translates its toolkit's events
// into the same numbers and posts them into the same queue.
//
// Threads: PostMessage and PostQuit may be called from any thread; every
// other operation belongs to the main thread.

namespace wm {
// Windows messages the client handles or posts.
inline constexpr uint32_t kCreate = 1;
inline constexpr uint32_t kDestroy = 2;
inline constexpr uint32_t kActivate = 6;
inline constexpr uint32_t kPaint = 15;
inline constexpr uint32_t kClose = 16;
inline constexpr uint32_t kQuit = 18;
inline constexpr uint32_t kEraseBkgnd = 20;
inline constexpr uint32_t kInputLangChange = 81;
inline constexpr uint32_t kKeyDown = 256;
inline constexpr uint32_t kKeyUp = 257;
inline constexpr uint32_t kChar = 258;
inline constexpr uint32_t kSysKeyDown = 260;
inline constexpr uint32_t kSysKeyUp = 261;
inline constexpr uint32_t kImeEndComposition = 270;
inline constexpr uint32_t kImeComposition = 271;
inline constexpr uint32_t kSysCommand = 274;
inline constexpr uint32_t kMouseMove = 512;
inline constexpr uint32_t kLButtonDown = 513;
inline constexpr uint32_t kLButtonUp = 514;
inline constexpr uint32_t kRButtonDown = 516;
inline constexpr uint32_t kRButtonUp = 517;
inline constexpr uint32_t kImeSetContext = 641;
inline constexpr uint32_t kImeNotify = 642;
// Private messages start here.
inline constexpr uint32_t kUser = 1024;

// wParam of kSysCommand for the keyboard menu.
inline constexpr uint64_t kScKeyMenu = 0xF100;

// Window styles.
inline constexpr uint32_t kStylePopup = 0x80000000u;
inline constexpr uint32_t kStyleVisible = 0x10000000u;
inline constexpr uint32_t kStyleCaption = 0x00C00000u;
inline constexpr uint32_t kStyleSysMenu = 0x00080000u;
inline constexpr uint32_t kStyleMinimizeBox = 0x00020000u;
inline constexpr uint32_t kStyleWindowed = kStylePopup | kStyleCaption | kStyleSysMenu | kStyleMinimizeBox;

// Show commands.
inline constexpr int32_t kShowMinimize = 6;
inline constexpr int32_t kShowShow = 5;
} // namespace wm

using SWindowHandle = void*;

// Data that travels with one posted message. Each post owns its own copy, so
// a second post of the same kind never changes what the first one carries.
struct SMessageData {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::string text;
};

struct SWindowMessage {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    std::shared_ptr<const SMessageData> data;
};

// One display mode of the screen.
struct SDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t refreshRate = 0;
};

struct SWindowRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

// What the window is created with.
struct SWindowCreateDesc {
    std::string className;
    std::string title;      // 8-bit text as composed
    uint32_t style = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
};

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // Registers the class (false when it cannot be registered).
    virtual bool RegisterClass(const std::string& className) = 0;
    // Creates the window; false when it cannot be created.
    virtual bool Create(const SWindowCreateDesc& desc) = 0;
    virtual void Destroy() = 0;
    // Null before Create and after Destroy.
    virtual SWindowHandle Handle() const = 0;

    virtual void Move(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) = 0;
    virtual void SetTopmost(bool topmost) = 0;
    virtual void SetStyle(uint32_t style) = 0;
    virtual void Show(int32_t command) = 0;
    virtual bool IsMinimised() const = 0;
    // The window's rectangle on the screen, frame included.
    virtual SWindowRect Placement() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // Flashes the taskbar button while the window is not active (start) or
    // stops it.
    virtual void Flash(bool start) = 0;
    // Enables or disables the window's input: while disabled, no keyboard,
    // mouse, wheel or text input reaches its queue (a page shown above it
    // takes them). Messages posted by the program still arrive.
    virtual void Enable(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;

    // The screen: its size, the desktop's client area, the current display
    // mode and every display mode in the system's order.
    virtual int32_t ScreenWidth() const = 0;
    virtual int32_t ScreenHeight() const = 0;
    virtual SWindowRect DesktopRect() const = 0;
    virtual SDisplayMode CurrentDisplayMode() const = 0;
    virtual std::vector<SDisplayMode> DisplayModes() const = 0;
    // The window rectangle that holds `client` with the style's frame (the
    // sizes of a standard captioned frame).
    virtual SWindowRect AdjustRect(const SWindowRect& client, uint32_t style) const
    {
        constexpr int32_t kFrameSide = 3;
        constexpr int32_t kFrameCaption = 26;
        SWindowRect r = client;
        if ((style & wm::kStyleCaption) == wm::kStyleCaption) {
            r.left -= kFrameSide;
            r.right += kFrameSide;
            r.top -= kFrameCaption;
            r.bottom += kFrameSide;
        }
        return r;
    }

    // Queues a message (any thread). False when it cannot be queued.
    virtual bool PostMessage(uint32_t message, uint64_t wParam, int64_t lParam,
                             std::shared_ptr<const SMessageData> data = nullptr) = 0;
    // Queues the quit message (any thread). It is handed out only once the
    // queue holds no other message, as the system does.
    virtual void PostQuit(int32_t exitCode) = 0;
    // Takes the next message with removal; false when there is none.
    virtual bool PeekMessage(SWindowMessage* message) = 0;
    // Waits (thread of the queue) until a message is queued, Wake is called
    // or `ms` milliseconds have passed; true when a message or a wake ended
    // the wait. A wake that came before the wait ends it at once.
    virtual bool WaitMessage(uint32_t ms) = 0;
    // Ends the queue thread's WaitMessage (any thread).
    virtual void Wake() = 0;
    // Milliseconds between two pictures of the display the window shows
    // (the frame loop draws at that pace); 0 for a window that shows
    // nothing, whose loop only waits for its next work.
    virtual uint32_t FrameIntervalMs() const = 0;
    // The system's default handling of a message the client does not handle.
    virtual int64_t DefaultProcedure(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
};
