/*
 * Implements the SDL backend of the game's window, turning SDL events into the window-procedure
 * messages the client expects. PumpEvents reads and filters SDL events and has TranslateEvent
 * build messages, which it appends to m_queue under m_lock; PostMessage, PostQuit and the close
 * signals feed the same queue from any thread and Wake the SDL wait, and TakeQueued hands messages
 * out one at a time, a posted quit last. A process-wide list of open windows lets SFindSceneCanvas
 * map a handle back to its window. Placement, display modes, cursors, the logo and a software
 * scene all work on the one SDL window.
 */
#include "platform/window/sdl_window.h"

#include <algorithm>

#include "platform/graphics/graphic.h"
#include "platform/window/sdl_api.h"
#include "platform/window/sdl_cursor.h"
#include "platform/window/sdl_keymap.h"
#include "platform/window/sdl_text.h"

namespace {

// Packs client coordinates into two 16-bit halves, x low and y high; a negative coordinate keeps
// its two's-complement bits, so (-1, 2) gives 0x0002FFFF, which DefaultProcedure turns back into
// -1 and 2 by reading each half as int16_t.
int64_t PointLParam(int32_t x, int32_t y)
{
    return static_cast<int64_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                static_cast<uint16_t>(x));
}

SWindowMessage Message(uint32_t message, uint64_t wParam, int64_t lParam,
                       std::shared_ptr<const SMessageData> data = nullptr)
{
    SWindowMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.data = std::move(data);
    return m;
}

SDisplayMode ModeOf(const SDL_DisplayMode& m)
{
    SDisplayMode d;
    d.width = m.w;
    d.height = m.h;
    // SDL counts the padding byte of 32-bit formats out; the system counts
    // the bytes a pixel takes.
    d.bitsPerPixel = static_cast<int32_t>(SDL_BYTESPERPIXEL(m.format)) * 8;
    d.refreshRate = m.refresh_rate;
    return d;
}

// The events that PumpEvents drops while the window is disabled; window, quit and keymap events
// still get through.
bool IsUserInput(uint32_t type)
{
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

// SDL's video drivers without a screen: its offscreen one and its dummy
// one (alone or with the evdev input).
bool ShowsNothing(const std::string& driver)
{
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// An empty string when SDL reports no current video driver.
std::string CurrentVideoDriver()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "";
}

} // namespace

namespace {

// The windows alive, for SFindSceneCanvas.
std::mutex& OpenWindowsLock()
{
    // Function-local statics, so the lock and the list exist before any window opens, whatever the
    // order of static initialisation.
    static std::mutex lock;
    return lock;
}

std::vector<SSdlWindow*>& OpenWindows()
{
    static std::vector<SSdlWindow*> windows;
    return windows;
}

} // namespace

// The search runs under the lock, so a window that another thread is destroying is never returned.
// A null handle is rejected first because a window is listed from Open on, while its Handle is
// still null until Create.
ISceneCanvas* SFindSceneCanvas(SWindowHandle window)
{
    if (window == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> hold(OpenWindowsLock());
    for (SSdlWindow* w : OpenWindows())
        if (w->Handle() == window)
            return w;
    return nullptr;
}

// Each successful Open starts the video subsystem once and the destructor quits it once, keeping
// SDL's count balanced. The hints are set before SDL_InitSubSystem, and every failure path leaves
// video stopped: the driver check quits the subsystem it has just started.
std::unique_ptr<SSdlWindow> SSdlWindow::Open(std::string* whyNot)
{
    if (!SSdlLoad()) {
        if (whyNot != nullptr)
            *whyNot = "the SDL2 library cannot be loaded";
        return nullptr;
    }
    // The client installs its own signal handling.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's own painting (the logo) is a plain blit to the window
    // surface; the graphics library owns the device. Without this SDL backs
    // the surface with an OpenGL renderer, whose driver threads outlive the
    // window. The environment can still ask for it.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (whyNot != nullptr) {
            const char* error = SDL_GetError();
            *whyNot = error != nullptr && error[0] != '\0' ? error : "SDL's video does not start";
        }
        return nullptr;
    }
    // Where the display cannot be opened SDL falls back, without a word, on
    // a video driver that draws into memory: its window is there for the
    // program and nobody sees it. That is no display.
    const std::string driverName = CurrentVideoDriver();
    if (ShowsNothing(driverName)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (whyNot != nullptr)
            *whyNot = "SDL took its video driver \"" + driverName + "\", which shows nothing";
        return nullptr;
    }
    std::unique_ptr<SSdlWindow> window(new SSdlWindow());
    std::lock_guard<std::mutex> hold(OpenWindowsLock());
    OpenWindows().push_back(window.get());
    return window;
}

std::string SSdlWindow::VideoDriver() const
{
    return CurrentVideoDriver();
}

// Leaves the open list first, under the lock, so SFindSceneCanvas cannot find the window while it
// is torn down; SDL_QuitSubSystem comes last, after the window and the logo surface are freed.
SSdlWindow::~SSdlWindow()
{
    {
        std::lock_guard<std::mutex> hold(OpenWindowsLock());
        std::vector<SSdlWindow*>& open = OpenWindows();
        open.erase(std::remove(open.begin(), open.end(), this), open.end());
    }
    Destroy();
    if (m_logo != nullptr)
        SDL_FreeSurface(m_logo);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Appends zero or more messages for one SDL event; any event type not listed here, including the
// SDL_USEREVENT that Wake pushes, adds nothing.
void SSdlWindow::TranslateEvent(const SDL_Event& e, std::vector<SWindowMessage>* out)
{
    switch (e.type) {
    case SDL_QUIT:
        out->push_back(Message(wm::kClose, 0, 0));
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out->push_back(Message(wm::kClose, 0, 0));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out->push_back(Message(wm::kActivate, 1, 0));
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out->push_back(Message(wm::kActivate, 0, 0));
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            out->push_back(Message(wm::kPaint, 0, 0));
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        // A key missing from the keymap has virtual key 0 and produces no message.
        const SKeyMapping key = SMapSdlScancode(e.key.keysym.scancode);
        if (key.virtualKey == 0)
            break;
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        // As the system does: with Alt held, and for F10, the keys are
        // system keys.
        const bool system = alt || key.virtualKey == 0x79;
        const uint32_t message = down ? (system ? wm::kSysKeyDown : wm::kKeyDown)
                                      : (system ? wm::kSysKeyUp : wm::kKeyUp);
        // wParam is the virtual key: Alt+Return, for example, gives kSysKeyDown with wParam 0x0D,
        // which DefaultProcedure turns into a system command.
        out->push_back(Message(message, key.virtualKey, SKeyMessageLParam(key, down, e.key.repeat != 0, alt)));
        break;
    }
    case SDL_KEYMAPCHANGED:
        // Another keyboard layout: the input method's association is
        // applied again. Text arrives as UTF-8 whatever the layout, so no
        // input code page follows the layout.
        out->push_back(Message(wm::kInputLangChange, 0, 0));
        break;
    case SDL_TEXTINPUT:
        // Each UTF-16 unit becomes its own kChar with lParam 1, so a character above U+FFFF
        // arrives as two messages, high surrogate first.
        for (char16_t unit : STextInputUnits(e.text.text))
            out->push_back(Message(wm::kChar, unit, 1));
        break;
    case SDL_TEXTEDITING: {
        // An empty composition string means the composition has ended; otherwise the string goes
        // to the game in the system code page.
        if (e.edit.text[0] == '\0') {
            out->push_back(Message(wm::kImeEndComposition, 0, 0));
            break;
        }
        auto data = std::make_shared<SMessageData>();
        data->text = SUtf8ToCodePage(e.edit.text);
        out->push_back(Message(wm::kImeComposition, 0, kCompositionString, std::move(data)));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Only the left and right buttons produce messages; the middle and extra buttons are
        // dropped.
        uint32_t message = 0;
        if (e.button.button == SDL_BUTTON_LEFT)
            message = down ? wm::kLButtonDown : wm::kLButtonUp;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            message = down ? wm::kRButtonDown : wm::kRButtonUp;
        if (message != 0)
            out->push_back(Message(message, 0, PointLParam(e.button.x, e.button.y)));
        break;
    }
    case SDL_MOUSEMOTION: {
        // The relative motion rides in wParam, dx low and dy high, each cut to 16 bits;
        // DefaultProcedure reads it back as int16_t.
        const uint64_t rel = (static_cast<uint64_t>(static_cast<uint16_t>(e.motion.yrel)) << 16) |
                             static_cast<uint16_t>(e.motion.xrel);
        out->push_back(Message(wm::kMouseMove, rel, PointLParam(e.motion.x, e.motion.y)));
        break;
    }
    case SDL_MOUSEWHEEL: {
        // One wheel notch is 120 units, negated for a flipped wheel: y = 1 gives wParam 0x00780000
        // and y = -1 gives 0xFF880000, the signed delta in the high half.
        int32_t steps = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            steps = -steps;
        const auto delta = static_cast<uint16_t>(static_cast<int16_t>(steps * 120));
        out->push_back(Message(kMouseWheel, static_cast<uint64_t>(delta) << 16, 0));
        break;
    }
    default:
        break;
    }
}

// Only records that a non-empty name was given; Create refuses to run until it has.
bool SSdlWindow::RegisterClass(const std::string& className)
{
    m_registered = !className.empty();
    return m_registered;
}

bool SSdlWindow::Create(const SWindowCreateDesc& desc)
{
    if (!m_registered || m_window != nullptr)
        return false;
    // desc describes the outer rectangle. The client size and origin come from subtracting the
    // frame that AdjustRect reports for an empty client area under the style, and the call fails
    // when that leaves no client area.
    const SWindowRect frame = AdjustRect({0, 0, 0, 0}, desc.style);
    const int32_t width = desc.width - frame.Width();
    const int32_t height = desc.height - frame.Height();
    if (width <= 0 || height <= 0)
        return false;
    // The window is created hidden, and Show makes it visible. A style without all of the caption
    // bits gets no border.
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if ((desc.style & wm::kStyleCaption) != wm::kStyleCaption)
        flags |= SDL_WINDOW_BORDERLESS;
    m_window = SDL_CreateWindow(SCodePageToUtf8(desc.title).c_str(), desc.x - frame.left, desc.y - frame.top, width,
                                height, flags);
    if (m_window == nullptr)
        return false;
    // Characters always arrive as text input; the composition is passed on
    // only while the input method is wanted.
    SDL_StartTextInput();
    return true;
}

void SSdlWindow::Destroy()
{
    if (m_window == nullptr)
        return;
    SDL_DestroyWindow(m_window);
    m_window = nullptr;
}

SWindowHandle SSdlWindow::Handle() const { return m_window; }

void SSdlWindow::Move(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint)
{
    if (m_window == nullptr)
        return;
    // The frame is inferred from the border flag alone, and Placement uses the same rule, so the
    // two agree. A non-positive client size leaves the size unchanged but still moves the window.
    const SWindowRect frame = AdjustRect({0, 0, 0, 0}, SDL_GetWindowFlags(m_window) & SDL_WINDOW_BORDERLESS
                                                           ? wm::kStylePopup
                                                           : wm::kStyleWindowed);
    const int32_t w = width - frame.Width();
    const int32_t h = height - frame.Height();
    if (w > 0 && h > 0)
        SDL_SetWindowSize(m_window, w, h);
    SDL_SetWindowPosition(m_window, x - frame.left, y - frame.top);
}

void SSdlWindow::SetTopmost(bool topmost)
{
    if (m_window != nullptr)
        SDL_SetWindowAlwaysOnTop(m_window, topmost ? SDL_TRUE : SDL_FALSE);
}

void SSdlWindow::SetStyle(uint32_t style)
{
    if (m_window != nullptr)
        SDL_SetWindowBordered(m_window, (style & wm::kStyleCaption) == wm::kStyleCaption ? SDL_TRUE : SDL_FALSE);
}

void SSdlWindow::Show(int32_t command)
{
    if (m_window == nullptr)
        return;
    if (command == wm::kShowMinimize)
        SDL_MinimizeWindow(m_window);
    else
        SDL_ShowWindow(m_window);
}

bool SSdlWindow::IsMinimised() const
{
    return m_window != nullptr && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
}

// Adds the assumed frame back to SDL's client position and size, so a Move to this rectangle puts
// the client origin back where it was.
SWindowRect SSdlWindow::Placement() const
{
    if (m_window == nullptr)
        return {};
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    SDL_GetWindowSize(m_window, &w, &h);
    // SDL answers the client area; the frame is the one Move assumes.
    const SWindowRect frame = AdjustRect({0, 0, 0, 0}, SDL_GetWindowFlags(m_window) & SDL_WINDOW_BORDERLESS
                                                           ? wm::kStylePopup
                                                           : wm::kStyleWindowed);
    return {x + frame.left, y + frame.top, x + w + frame.right, y + h + frame.bottom};
}

void SSdlWindow::SetTitle(const std::string& title)
{
    if (m_window != nullptr)
        SDL_SetWindowTitle(m_window, SCodePageToUtf8(title).c_str());
}

void SSdlWindow::Flash(bool start)
{
    if (m_window != nullptr)
        SDL_FlashWindow(m_window, start ? SDL_FLASH_UNTIL_FOCUSED : SDL_FLASH_CANCEL);
}

// Only a flag: PumpEvents drops user input while it is false, and the SDL window itself stays
// enabled.
void SSdlWindow::Enable(bool enabled) { m_enabled = enabled; }
bool SSdlWindow::IsEnabled() const { return m_enabled; }

int32_t SSdlWindow::ScreenWidth() const { return CurrentDisplayMode().width; }
int32_t SSdlWindow::ScreenHeight() const { return CurrentDisplayMode().height; }

// Only the size of the usable bounds is used, with the origin at 0, 0; when SDL cannot give them,
// the full screen size is used instead.
SWindowRect SSdlWindow::DesktopRect() const
{
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0)
        return {0, 0, ScreenWidth(), ScreenHeight()};
    return {0, 0, r.w, r.h};
}

SDisplayMode SSdlWindow::CurrentDisplayMode() const
{
    SDL_DisplayMode m{};
    if (SDL_GetCurrentDisplayMode(0, &m) != 0)
        return {};
    return ModeOf(m);
}

std::vector<SDisplayMode> SSdlWindow::DisplayModes() const
{
    std::vector<SDisplayMode> modes;
    const int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(0, i, &m) != 0)
            break;
        modes.push_back(ModeOf(m));
    }
    return modes;
}

// Always returns true. Wake pushes an SDL event so that a PumpEvents blocked in
// SDL_WaitEventTimeout returns and the caller can see the new message.
bool SSdlWindow::PostMessage(uint32_t message, uint64_t wParam, int64_t lParam,
                             std::shared_ptr<const SMessageData> data)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_queue.push_back(Message(message, wParam, lParam, std::move(data)));
    }
    Wake();
    return true;
}

// The quit is held aside rather than queued, so TakeQueued delivers it only after every queued
// message; a second PostQuit before delivery replaces the exit code.
void SSdlWindow::PostQuit(int32_t exitCode)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_quitPosted = true;
        m_quitCode = exitCode;
    }
    Wake();
}

void SSdlWindow::Wake()
{
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
}

// 1000 / refresh in whole milliseconds, at least 1: 60 Hz gives 16, 144 Hz gives 6, and an unknown
// rate counts as 60.
uint32_t SSdlWindow::FrameIntervalMs() const
{
    constexpr int kDefaultRefresh = 60;
    SDL_DisplayMode mode{};
    int refresh = kDefaultRefresh;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        refresh = mode.refresh_rate;
    return static_cast<uint32_t>(std::max(1, 1000 / refresh));
}

// Returns at once when something is already waiting; otherwise it waits up to ms for an SDL event.
// With ms 0 and nothing queued it answers false without polling. True means an event arrived, even
// one that was then filtered out.
bool SSdlWindow::WaitMessage(uint32_t ms)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_quitPosted || !m_queue.empty())
            return true;
    }
    return ms > 0 && PumpEvents(ms);
}

bool SSdlWindow::PumpEvents(uint32_t waitMs)
{
    std::vector<SWindowMessage> messages;
    SDL_Event e;
    // Waits at most once, for the first event; the rest of the burst is drained with
    // SDL_PollEvent, so one call takes everything already pending.
    bool got = waitMs > 0 ? SDL_WaitEventTimeout(&e, static_cast<int>(waitMs)) != 0 : SDL_PollEvent(&e) != 0;
    const bool any = got;
    bool closed = false;
    while (got) {
        // closed is local to this call, so the quit is dropped only when it arrives in the same
        // batch as the close.
        if (e.type == SDL_QUIT && closed) {
            // SDL follows the close of its last window with a quit of its
            // own: the user closed the window once, and the scripts hear of
            // it once.
        } else if (!m_enabled && IsUserInput(e.type)) {
            // A page shows above the window: the player's input is the
            // page's, none of it reaches the game.
        } else if (e.type == SDL_TEXTEDITING && !m_compositionOn) {
            // The input method is not wanted: no composition reaches the
            // game.
        } else if (e.type == SDL_MOUSEMOTION && m_warpPending && e.motion.x == m_warpX && e.motion.y == m_warpY) {
            // The motion of our own warp is no movement of the player's.
            m_warpPending = false;
        } else {
            closed = closed || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
            TranslateEvent(e, &messages);
        }
        got = SDL_PollEvent(&e) != 0;
    }
    // Messages are gathered without the lock and appended in one locked step, so another thread's
    // PostMessage lands before or after the whole batch, never inside it.
    if (!messages.empty()) {
        std::lock_guard<std::mutex> hold(m_lock);
        for (SWindowMessage& m : messages)
            m_queue.push_back(std::move(m));
    }
    return any;
}

void SSdlWindow::EnableSignalClose()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_signals.Enable();
}

// Pending signals become messages first: a close is queued behind what is already there, and a
// quit sets the pending quit with code 0. Queued messages always come before the quit.
bool SSdlWindow::TakeQueued(SWindowMessage* message)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const SSignalClose::Step step = m_signals.Take();
    if (step.close)
        m_queue.push_back(Message(wm::kClose, 0, 0));
    if (step.quit) {
        m_quitPosted = true;
        m_quitCode = 0;
    }
    if (!m_queue.empty()) {
        *message = std::move(m_queue.front());
        m_queue.pop_front();
        return true;
    }
    if (m_quitPosted) {
        // Delivered once, after everything posted before it, as the quit
        // message always was.
        m_quitPosted = false;
        *message = Message(wm::kQuit, static_cast<uint64_t>(m_quitCode), 0);
        return true;
    }
    return false;
}

// One non-blocking pump, then at most one message; false when nothing is queued and no quit is
// pending.
bool SSdlWindow::PeekMessage(SWindowMessage* message)
{
    PumpEvents(0);
    return TakeQueued(message);
}

// Mouse motion and the wheel go to the input display when one is set; Alt+Return and Alt+F4 post
// follow-up messages. Every message returns 0.
int64_t SSdlWindow::DefaultProcedure(uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message) {
    case wm::kMouseMove:
        if (m_display != nullptr) {
            const auto x = static_cast<int16_t>(lParam & 0xFFFF);
            const auto y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
            const auto dx = static_cast<int16_t>(wParam & 0xFFFF);
            const auto dy = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
            if (dx != 0 || dy != 0)
                m_display->OnRelativeMove(dx, dy);
            m_display->OnMouseMove(x, y);
        }
        return 0;
    case kMouseWheel:
        if (m_display != nullptr)
            m_display->OnWheel(static_cast<float>(static_cast<int16_t>((wParam >> 16) & 0xFFFF)));
        return 0;
    // 13 and 115 are the virtual keys the keymap gives Return (0x0D) and F4 (0x73): Alt+Return
    // posts a key-menu system command carrying 13, and Alt+F4 posts a close.
    case wm::kSysKeyDown:
        if (wParam == 13)
            PostMessage(wm::kSysCommand, wm::kScKeyMenu, 13);
        else if (wParam == 115)
            PostMessage(wm::kClose, 0, 0);
        return 0;
    // A key-menu command carrying 115 (F4) closes too; the one carrying 13 from Alt+Return does
    // nothing here.
    case wm::kSysCommand:
        if (wParam == wm::kScKeyMenu && lParam == 115)
            PostMessage(wm::kClose, 0, 0);
        return 0;
    default:
        return 0;
    }
}

// The surface is made over image's pixel vector, so image must outlive it; the surface is freed as
// soon as SDL_CreateColorCursor returns. Returns null when the file or either SDL call fails.
IWindowPointer::CursorHandle SSdlWindow::LoadCursorFile(const std::string& path)
{
    SCursorImage image;
    if (!SLoadCursorFile(path, &image))
        return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr)
        return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
    SDL_FreeSurface(surface);
    return cursor;
}

// A null cursor leaves the current one in place.
void SSdlWindow::SetCursor(CursorHandle cursor)
{
    if (cursor != nullptr)
        SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
}

void SSdlWindow::DestroyCursor(CursorHandle cursor)
{
    if (cursor != nullptr)
        SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
}

// Records the target so that PumpEvents can drop the motion event that lands exactly there; the
// flag stays set until a motion event reaches that point.
void SSdlWindow::WarpMouse(int32_t x, int32_t y)
{
    if (m_window == nullptr)
        return;
    SDL_WarpMouseInWindow(m_window, x, y);
    m_warpPending = true;
    m_warpX = x;
    m_warpY = y;
}

// The global pointer position minus the window's client origin, so the result is in client
// coordinates and may be negative or beyond the client size when the pointer is outside.
bool SSdlWindow::GetMousePos(int32_t* x, int32_t* y)
{
    if (m_window == nullptr)
        return false;
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(m_window, &wx, &wy);
    *x = gx - wx;
    *y = gy - wy;
    return true;
}

void SSdlWindow::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

bool SSdlWindow::IsActiveWindow()
{
    return m_window != nullptr && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SSdlWindow::SetTextInput(bool enabled) { m_compositionOn = enabled; }

// The bitmap is reloaded only when the path changes, and an empty path clears it. The client area
// is filled white and the logo centred: a 200 by 100 logo in 640 by 480 lands at 220, 190.
void SSdlWindow::PaintLogo(const std::string& bitmapPath, int32_t clientWidth, int32_t clientHeight)
{
    if (m_window == nullptr)
        return;
    if (bitmapPath != m_logoPath) {
        if (m_logo != nullptr)
            SDL_FreeSurface(m_logo);
        m_logo = bitmapPath.empty() ? nullptr : SDL_LoadBMP(bitmapPath.c_str());
        m_logoPath = bitmapPath;
    }
    SDL_Surface* screen = SDL_GetWindowSurface(m_window);
    if (screen == nullptr)
        return;
    SDL_Rect all{0, 0, clientWidth, clientHeight};
    SDL_FillRect(screen, &all, SDL_MapRGB(screen->format, 255, 255, 255));
    if (m_logo != nullptr) {
        SDL_Rect at{clientWidth / 2 - m_logo->w / 2, clientHeight / 2 - m_logo->h / 2, m_logo->w, m_logo->h};
        SDL_BlitSurface(m_logo, nullptr, screen, &at);
    }
    SDL_UpdateWindowSurface(m_window);
}

void SSdlWindow::SetInputDisplay(IInputDisplay* display) { m_display = display; }

// BeginScene, FillRect and EndScene form one frame: m_sceneSurface is set only between BeginScene
// and EndScene, and FillRect draws nothing outside that span.
bool SSdlWindow::BeginScene(int32_t* width, int32_t* height)
{
    m_sceneSurface = m_window != nullptr ? SDL_GetWindowSurface(m_window) : nullptr;
    if (m_sceneSurface == nullptr)
        return false;
    *width = m_sceneSurface->w;
    *height = m_sceneSurface->h;
    return true;
}

// rgb is 0xRRGGBB, and its top byte is ignored; SDL_FillRect clips the rectangle to the surface.
void SSdlWindow::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rgb)
{
    if (m_sceneSurface == nullptr || width <= 0 || height <= 0)
        return;
    SDL_Rect r{x, y, width, height};
    SDL_FillRect(m_sceneSurface, &r,
                 SDL_MapRGB(m_sceneSurface->format, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                            static_cast<uint8_t>(rgb)));
}

void SSdlWindow::EndScene()
{
    if (m_sceneSurface != nullptr)
        SDL_UpdateWindowSurface(m_window);
    m_sceneSurface = nullptr;
}

// SDL keeps titles in UTF-8, the form SetTitle converted to.
std::string SSdlWindow::Utf8Title() const { return m_window != nullptr ? SDL_GetWindowTitle(m_window) : ""; }

void SSdlWindow::ClientSize(int32_t* width, int32_t* height) const
{
    int w = 0, h = 0;
    if (m_window != nullptr)
        SDL_GetWindowSize(m_window, &w, &h);
    *width = w;
    *height = h;
}

bool SSdlWindow::IsBorderless() const
{
    return m_window != nullptr && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_BORDERLESS) != 0;
}

bool SSdlWindow::IsAlwaysOnTop() const
{
    return m_window != nullptr && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_ALWAYS_ON_TOP) != 0;
}
