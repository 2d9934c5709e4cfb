/*
 * Serves the main window on behalf of the shell: named cursors and their files, pointer placement
 * and visibility, attention flashing, the full-window and windowed modes, and keyboard layout
 * selection. Cursor and layout requests may come from the logic thread; in multi-thread mode they
 * are posted to the main thread as messages, otherwise applied at once. The cursor table, and the
 * name in use, are guarded by m_cursorLock, and the pointer position request crosses threads
 * through atomics. Each frame, PlaceCursor and ApplyCursorVisibility act on what the other methods
 * recorded.
 */
#include "app/window_services.h"

#include <algorithm>

#include "app/application.h"
#include "app/main_window.h"
#include "platform/graphics/graphic.h"
#include "sys/loose_path.h"
#include "platform/ui/ui_manager.h"

namespace {

// A name's position in this list is its cursor index; SetCursor falls back to index 0 for unknown
// names.
const char* const kCursorNames[SWindowServices::kCursorCount] = {
    "normal", "normal_down", "attack",  "pick",    "pick_down", "repair", "talk",      "talk_down",
    "hover",  "hover_down",  "useitem", "bossbox", "split",     "play_down", "play", "lock",
};

} // namespace

// Every cursor starts without a file; ApplyCursor uses the fallback cursor until SetCursorFile
// gives one.
SWindowServices::SWindowServices(IShellHost& host) : m_host(host)
{
    for (int32_t i = 0; i < kCursorCount; ++i) {
        m_cursors[static_cast<size_t>(i)].name = kCursorNames[i];
        m_cursorNames[kCursorNames[i]] = i;
    }
}

SWindowServices::~SWindowServices()
{
    // Only the last cursor loaded is owned here, since ApplyCursor destroys each earlier one as it
    // replaces it.
    if (m_cursorHandle != nullptr)
        if (IWindowPointer* p = m_host.HostPointer())
            p->DestroyCursor(m_cursorHandle);
}

int32_t SWindowServices::CursorIndex(const char* name) const
{
    if (name == nullptr)
        return -1;
    auto it = m_cursorNames.find(name);
    return it == m_cursorNames.end() ? -1 : it->second;
}

std::string SWindowServices::CursorFile(int32_t index) const
{
    if (index < 0 || index >= kCursorCount)
        return {};
    std::lock_guard<std::mutex> hold(m_cursorLock);
    return m_cursors[static_cast<size_t>(index)].file;
}

void SWindowServices::SetCursor(const char* name)
{
    const int32_t found = CursorIndex(name);
    // An unknown or null name selects index 0 rather than being ignored.
    const uint64_t index = found < 0 ? 0 : static_cast<uint64_t>(found);
    // In multi-thread mode the index travels in the message's wParam, and the main thread applies
    // it.
    if (m_host.HostMultiThread())
        m_host.HostPost(UM_SETCURSOR, index, 0);
    else
        ApplyCursor(index);
}

void SWindowServices::SetCursorFile(const char* name, const char* file)
{
    const int32_t index = CursorIndex(name);
    if (index < 0)
        return;
    std::lock_guard<std::mutex> hold(m_cursorLock);
    // A null file clears the entry, so that cursor falls back again.
    m_cursors[static_cast<size_t>(index)].file = file != nullptr ? file : "";
}

std::string SWindowServices::GetCursorName() const
{
    std::lock_guard<std::mutex> hold(m_cursorLock);
    return m_cursorInUse;
}

void SWindowServices::ApplyCursor(uint64_t index)
{
    std::string file = kFallbackCursorFile;
    std::string name = kFallbackCursorName;
    {
        std::lock_guard<std::mutex> hold(m_cursorLock);
        // An index out of range, or an entry without a file, keeps the fallback file and name.
        if (index < static_cast<uint64_t>(kCursorCount)) {
            const CursorEntry& e = m_cursors[static_cast<size_t>(index)];
            if (!e.file.empty() && !e.name.empty()) {
                file = e.file;
                name = e.name;
            }
        }
        // The comparison is by name, so a new file for the cursor already in use is not loaded
        // until another name is applied in between.
        if (name == m_cursorInUse)
            return;
    }
    IWindowPointer* pointer = m_host.HostPointer();
    if (pointer == nullptr)
        return;
    // Cursor files are read from disk, relative to the program's folder
    // (the working directory), with the loose-file name matching.
    std::string path;
    // A loose path that does not resolve is still tried with its separators turned to forward
    // slashes.
    if (!plat::ResolveLoosePath(file.c_str(), &path))
        path = plat::ToForwardSlashes(file);
    IWindowPointer::CursorHandle cursor = pointer->LoadCursorFile(path);
    if (cursor == nullptr)
        return;   // the cursor and its name stay, so a later request tries again
    pointer->SetCursor(cursor);
    // The old cursor is destroyed only after the new one is set, so the window never points at a
    // destroyed cursor.
    if (m_cursorHandle != nullptr)
        pointer->DestroyCursor(m_cursorHandle);
    m_cursorHandle = cursor;
    std::lock_guard<std::mutex> hold(m_cursorLock);
    m_cursorInUse = name;
}

void SWindowServices::SetMousePos(int32_t x, int32_t y, bool tellUi)
{
    // The coordinates are stored before the flag, so PlaceCursor sees them once it reads the flag.
    m_requestX.store(x);
    m_requestY.store(y);
    if (tellUi)
        if (IUiManager* ui = m_host.HostUi())
            ui->OnMouse(0, x, y);
    m_positionRequest.store(true);
}

void SWindowServices::PlaceCursor(bool captureActive)
{
    IMainWindow* window = m_host.HostWindow();
    IWindowPointer* pointer = m_host.HostPointer();
    if (window == nullptr || pointer == nullptr || window->IsMinimised() || m_focusLost.load())
        return;
    // A pending request wins and is consumed once, even while capture is active.
    if (m_positionRequest.exchange(false)) {
        pointer->WarpMouse(m_requestX.load(), m_requestY.load());
        return;
    }
    if (!captureActive)
        return;
    int32_t w = 0, h = 0;
    GetClientSize(&w, &h);
    int32_t x = 0, y = 0;
    if (!pointer->GetMousePos(&x, &y))
        return;
    // The edges themselves count as inside.
    if (x >= 0 && x <= w && y >= 0 && y <= h)
        return;
    // The pointer is brought back to the last requested position, clamped into the client area.
    // With an 800 by 600 client, a pointer at (900, 300) and a last request of (1000, -5), it is
    // warped to (800, 0).
    pointer->WarpMouse(std::clamp(m_requestX.load(), 0, std::max(w, 0)),
                       std::clamp(m_requestY.load(), 0, std::max(h, 0)));
}

void SWindowServices::ApplyCursorVisibility()
{
    IWindowPointer* pointer = m_host.HostPointer();
    if (pointer == nullptr)
        return;
    const int32_t wanted = m_cursorWanted.load() ? 1 : 0;
    // The pointer is called only when the wanted state differs from the one last applied.
    if (wanted == m_cursorShown)
        return;
    pointer->SetCursorVisible(wanted != 0);
    m_cursorShown = wanted;
}

void SWindowServices::OnFocusLost()
{
    if (IUiManager* ui = m_host.HostUi())
        ui->OnFocusLost();
    m_focusLost.store(true);
}

void SWindowServices::FlashIfInactive()
{
    IWindowPointer* pointer = m_host.HostPointer();
    IMainWindow* window = m_host.HostWindow();
    if (window == nullptr)
        return;
    // Without a pointer service the window counts as inactive and flashes.
    const bool active = pointer != nullptr && pointer->IsActiveWindow();
    if (!active) {
        // m_flashing makes flashing start once, and stop once when the window is active again.
        if (!m_flashing) {
            window->Flash(true);
            m_flashing = true;
        }
    } else if (m_flashing) {
        StopFlash();
    }
}

void SWindowServices::StopFlash()
{
    if (IMainWindow* window = m_host.HostWindow())
        window->Flash(false);
    m_flashing = false;
}

bool SWindowServices::IsFullWindow() { return m_host.HostFullWindow(); }

void SWindowServices::ToggleFullWindow()
{
    // Requests before start-up is done are ignored, and the stored setting is left as it is.
    if (!m_host.HostStartupDone())
        return;
    const bool full = !m_host.HostFullWindow();
    m_host.HostSetFullWindow(full);
    // An unset m_webShown counts as no page shown.
    ApplyWindowMode(m_webShown && m_webShown());
    if (IGameConfigs* configs = m_host.HostConfigs())
        configs->SetBool("GameConfigs", "FullWindow", full);
}

void SWindowServices::SetFullWindow(bool wanted)
{
    if (wanted != m_host.HostFullWindow())
        ToggleFullWindow();
}

void SWindowServices::GetClientSize(int32_t* width, int32_t* height)
{
    IMainWindow* window = m_host.HostWindow();
    // In full window the client size is the screen size, whatever the host last recorded.
    if (m_host.HostFullWindow() && window != nullptr) {
        *width = window->ScreenWidth();
        *height = window->ScreenHeight();
        return;
    }
    m_host.HostClientSize(width, height);
}

void SWindowServices::ApplyWindowMode(bool webShown)
{
    IMainWindow* window = m_host.HostWindow();
    if (window == nullptr)
        return;
    const bool full = m_host.HostFullWindow();
    const uint32_t style = (full ? wm::kStylePopup : wm::kStyleWindowed) | wm::kStyleVisible;
    int32_t wantedWidth = 0, wantedHeight = 0;
    // In windowed mode a missing setting gives 0, and SChooseWindowSize decides what that becomes.
    if (full) {
        wantedWidth = window->ScreenWidth();
        wantedHeight = window->ScreenHeight();
    } else if (IGameConfigs* configs = m_host.HostConfigs()) {
        wantedWidth = configs->GetValue("GameConfigs", "WndWidth", 0);
        wantedHeight = configs->GetValue("GameConfigs", "WndHeight", 0);
    }
    const SWindowSizeChoice size = SChooseWindowSize(full, style, wantedWidth, wantedHeight,
                                                     window->CurrentDisplayMode(), window->DisplayModes(), *window);
    if (size.storeSize)
        if (IGameConfigs* configs = m_host.HostConfigs()) {
            configs->SetValue("GameConfigs", "WndWidth", size.clientWidth);
            configs->SetValue("GameConfigs", "WndHeight", size.clientHeight);
        }
    m_host.HostSetClientSize(size.clientWidth, size.clientHeight);
    if (IGraphic* graphic = m_host.HostGraphic()) {
        SGraphicTargetRect target;
        target.clientWidth = size.clientWidth;
        target.clientHeight = size.clientHeight;
        target.fullWindow = full ? 1 : 0;
        // The graphics overlay is asked for only when a web page shows in full window.
        target.overlay = webShown && full ? 1 : 0;
        graphic->ResizeTarget(target);
    }
    window->SetStyle(style);
    const SWindowRect r = size.windowRect;
    if (full) {
        window->Move(0, 0, r.Width(), r.Height(), true);
        window->SetTopmost(true);
    } else {
        const SWindowRect desk = window->DesktopRect();
        // The windowed frame is centred on the desktop: a 1024 by 768 frame on a 1920 by 1080
        // desktop goes to (448, 156).
        window->Move((desk.Width() - r.Width()) / 2, (desk.Height() - r.Height()) / 2, r.Width(), r.Height(), true);
        window->SetTopmost(false);
    }
    window->Show(wm::kShowShow);
}

std::string SWindowServices::GetKeyboardLayoutName(int32_t index) const
{
    (void)index;
    return {};
}

void SWindowServices::SelectKeyboardLayout(int32_t index)
{
    // A negative index is sign-extended into a very large value, which ActivateKeyboardLayout's
    // range check rejects.
    if (m_host.HostMultiThread())
        m_host.HostPost(UM_SELECTLAYOUT, static_cast<uint64_t>(static_cast<int64_t>(index)), 0);
    else
        ActivateKeyboardLayout(static_cast<uint64_t>(static_cast<int64_t>(index)));
}

void SWindowServices::SelectKeyboardLayoutByName(const char* name)
{
    if (name == nullptr)
        return;
    // Layouts are matched by the names GetKeyboardLayoutName returns, and the first match wins.
    for (int32_t i = 0; i < GetKeyboardLayoutCount(); ++i)
        if (GetKeyboardLayoutName(i) == name) {
            SelectKeyboardLayout(i);
            return;
        }
}

// Activation only counts an index that is in range; nothing else changes.
void SWindowServices::ActivateKeyboardLayout(uint64_t index)
{
    // The system keeps delivering the keyboard it has; activating the one
    // entry is counted only.
    if (index < static_cast<uint64_t>(GetKeyboardLayoutCount()))
        ++m_activations;
}
