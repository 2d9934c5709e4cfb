/*
 * Handles the application's window messages and input records for keyboard, mouse, IME, cursor and
 * the web page window, and provides SAppHelper, the service object the UI manager calls. Most
 * helper setters go through Post: in multi-thread mode they post a private message to the main
 * window, and HandleMessage carries it out later on the main thread; in single-thread mode they
 * act at once. Records popped from the input ring reach HandleInput, which feeds the input rules
 * and IME state or calls UI scripts. SApplicationShellHost adapts SWinApplication to IShellHost.
 * SCreateAppShell wraps the host and the shell together so the host is built before the shell that
 * holds a reference to it.
 */
#include "app/app_services.h"

#include <cstring>

#include "app/application.h"
#include "app/launch_params.h"
#include "platform/graphics/graphic.h"
#include "platform/ui/ui_manager.h"

namespace {

// Record types that HandleInput consumes itself. Any other type, and a script-text record that is
// not a call with text, returns false so the application's handler table takes it.
enum : uint32_t {
    kRecFocusGained = 0,
    kRecFocusLost = 1,
    kRecMouseButton = 6,
    kRecCapturedMove = 7,
    kRecPointerMove = 8,
    kRecWheel = 9,
    kRecImeNotify = 10,
    kRecImeComposition = 12,
};

// Converts a float to int32 with saturation. NaN is the only value for which v == v is false, so
// it gives 0. Values at or beyond the int32 range clamp: 3e9f gives INT32_MAX. Everything else
// truncates toward zero: 12.9f gives 12 and -12.9f gives -12. The range checks are needed because
// casting an out-of-range float to an integer is undefined behaviour.
int32_t TruncateReal(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Builds the shared payload for a posted text request. A null text becomes empty, and a text
// longer than kPostedTextMax bytes is cut, so 300 bytes keep the first 255. The poster and the
// queued message share the same object.
std::shared_ptr<SMessageData> PostedText(const char* text)
{
    auto data = std::make_shared<SMessageData>();
    data->text = text != nullptr ? text : "";
    if (data->text.size() > SAppShell::kPostedTextMax)
        data->text.resize(SAppShell::kPostedTextMax);
    return data;
}

} // namespace

// ------------------------------------------------------------ the shell

SAppShell::SAppShell(IShellHost& host)
    : m_host(host), m_window(host), m_input(host, m_window), m_ime(host),
      m_helper(*this)
{
    // The window services ask through this callback whether the web page window is shown. It
    // captures this, so it is only valid while the shell lives.
    m_window.SetWebShownQuery([this] { return m_web.IsVisible(); });
}

SAppShell::~SAppShell() = default;

// Sets *result to 0 and returns true when the shell took the message, in which case WindowProc
// returns *result. It returns false so the application's own table and the default procedure get
// the message. passOn runs the default procedure but still reports the message as handled, so the
// application table is not consulted for those messages.
bool SAppShell::HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam, const SMessageData* data,
                              int64_t* result)
{
    *result = 0;
    // The window may be null before it is created; passOn then leaves the result at 0.
    IMainWindow* window = m_host.HostWindow();
    auto passOn = [&] {
        if (window != nullptr)
            *result = window->DefaultProcedure(message, wParam, lParam);
        return true;
    };
    switch (message) {
    case wm::kActivate: {
        // Only the low 16 bits of wParam carry the state. 0 drops focus; 1 or 2 stop the flash and
        // give focus; any other value is ignored.
        const uint64_t state = wParam & 0xFFFF;
        if (state == 0)
            m_input.FocusMessage(false);
        else if (state == 1 || state == 2) {
            m_window.StopFlash();
            m_input.FocusMessage(true);
        }
        return true;
    }
    case wm::kPaint: {
        IUiManager* ui = m_host.HostUi();
        // Once the UI is ready it draws the window, so the shell paints nothing. Before that, a
        // window that implements IWindowPointer paints the logo at the client size.
        if (ui != nullptr && ui->IsReady())
            return true;
        if (IWindowPointer* pointer = m_host.HostPointer()) {
            int32_t w = 0, h = 0;
            m_window.GetClientSize(&w, &h);
            pointer->PaintLogo(m_host.HostLogoPath(), w, h);
        }
        return true;
    }
    case wm::kInputLangChange:
        // The IME state is reapplied for the new layout, and the default procedure still runs
        // afterwards.
        m_ime.ApplyImeState();
        return passOn();
    case wm::kKeyDown:
    case wm::kKeyUp:
        m_input.KeyMessage(message == wm::kKeyDown, wParam, lParam);
        return true;
    case wm::kSysKeyDown:
    case wm::kSysKeyUp:
        // System keys 115 and 13 go to the default procedure untouched. Every other system key is
        // handled exactly like an ordinary key press or release.
        if (wParam == 115 || wParam == 13)
            return passOn();
        m_input.KeyMessage(message == wm::kSysKeyDown, wParam, lParam);
        return true;
    case wm::kChar:
        m_input.CharMessage(wParam);
        return true;
    case wm::kImeEndComposition:
        m_ime.EndCompositionMessage(wParam, lParam);
        return passOn();
    case wm::kImeComposition:
        m_ime.CompositionMessage(wParam, lParam, data);
        return true;
    case wm::kSysCommand:
        // Only the key-menu command is intercepted, and key menu with lParam 115 is still passed
        // on. lParam 13 toggles full-window mode, and every other key-menu request is swallowed.
        if (wParam != wm::kScKeyMenu || lParam == 115)
            return passOn();
        if (lParam == 13)
            m_window.ToggleFullWindow();
        return true;   // the system menu never opens from the keyboard
    case wm::kLButtonDown:
        // The first argument picks the button (0 left, 1 right) and the second the phase (0 down,
        // 2 up). lParam is passed on unchanged.
        m_input.ButtonMessage(0, 0, lParam);
        return true;
    case wm::kLButtonUp:
        m_input.ButtonMessage(0, 2, lParam);
        return true;
    case wm::kRButtonDown:
        m_input.ButtonMessage(1, 0, lParam);
        return true;
    case wm::kRButtonUp:
        m_input.ButtonMessage(1, 2, lParam);
        return true;
    case wm::kImeNotify:
        // NotifyMessage answers false for notifications it does not take; those get the default
        // procedure.
        if (!m_ime.NotifyMessage(wParam, lParam))
            return passOn();
        return true;

    // Private requests. Those that SAppHelper posts repeat on the main thread what the helper does
    // directly in single-thread mode.
    case UM_SETCURSOR:
        m_window.ApplyCursor(wParam);
        return true;
    case UM_SELECTLAYOUT:
        m_window.ActivateKeyboardLayout(wParam);
        return true;
    case UM_SHOWWEB:
        ShowWeb();
        return true;
    case UM_HIDEWEB:
        HideWeb();
        return true;
    case UM_MOVEWEB:
        // A request posted without a payload is dropped.
        if (data != nullptr)
            MoveWeb(data->left, data->top, data->right, data->bottom);
        return true;
    case UM_NAVIGATEWEB:
        if (data != nullptr)
            m_web.SetAddress(data->text);
        return true;
    case UM_SETWEBQUERY:
        if (data != nullptr)
            m_web.SetQuery(data->text);
        return true;
    case UM_SETFULLWINDOW:
        m_window.SetFullWindow(wParam != 0);
        return true;
    case UM_SETWINDOWSIZE:
        // SetWindowSize zero-extends the width through uint32 into wParam, so this cast restores a
        // negative width as well. The window mode is then reapplied with the web window's current
        // visibility.
        Settings().StoreWindowSize(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
        m_window.ApplyWindowMode(m_web.IsVisible());
        return true;
    case UM_SETDISPLAYQUALITY:
        Settings().SetDisplayQuality(m_host.HostGraphic(), static_cast<int32_t>(wParam));
        return true;
    case UM_SETMOUSESENSITIVITY:
        Settings().SetMouseSensitivity(m_host.HostGraphic(), static_cast<int32_t>(wParam));
        return true;
    case UM_SETMUSICVOLUME:
        Settings().SetMusicVolume(m_host.HostAudio(), static_cast<int32_t>(wParam));
        return true;
    case UM_SETSOUNDVOLUME:
        Settings().SetSoundVolume(m_host.HostAudio(), static_cast<int32_t>(wParam));
        return true;
    case UM_SETMAINVOLUME:
        Settings().SetMainVolume(static_cast<int32_t>(wParam));
        return true;
    case UM_COMMITINT:
    case UM_COMMITSTRING:
        // A slot outside 0 to 9, or a free one, is ignored.
        if (wParam < static_cast<uint64_t>(SGameSettings::kPendingSlots))
            Settings().CommitWrite(static_cast<int32_t>(wParam));
        return true;
    case UM_ENABLEIME:
        m_ime.SetEnabled(wParam != 0);
        return true;
    default:
        // Unknown messages fall back to WindowProc's table and then to the default procedure.
        return false;
    }
}

// Runs on the thread that drains the input ring, which is the logic thread in multi-thread mode. A
// false result hands the record on to the application's handler table.
bool SAppShell::HandleInput(const SInputRecord& r)
{
    switch (r.type) {
    case kRecFocusGained:
        m_input.FocusGained();
        return true;
    case kRecFocusLost:
        m_input.FocusLost();
        return true;
    case kRecMouseButton:
        // Button records carry the button in a and the phase in b. The position travels as floats
        // and is truncated with saturation.
        m_input.ButtonRule(r.a, r.b, TruncateReal(r.x), TruncateReal(r.y));
        return true;
    case kRecCapturedMove:
        m_input.CapturedMoveRule(r.x, r.y);
        return true;
    case kRecPointerMove:
        m_input.PointerMoveRule(r.a, r.b);
        return true;
    case kRecWheel:
        m_input.WheelRule(r.x);
        return true;
    case kRecImeNotify:
        m_ime.NotifyRule(r.a);
        return true;
    case kRecImeComposition:
        // A record without text passes an empty string.
        m_ime.CompositionRule(r.b, r.text != nullptr ? *r.text : std::string());
        return true;
    // A script-text record without kScriptCallWithText is plain Lua source. Returning false lets
    // the application's InputScriptText run it.
    case kInputScriptText:
        if (r.a != kScriptCallWithText)
            return false;
        if (r.text != nullptr) {
            const std::string& t = *r.text;
            // CallScriptWithText packed the text as function, NUL, argument, so "Chat.Say\0hi"
            // splits into "Chat.Say" and "hi". A text without a NUL, or one arriving while there
            // is no UI, is dropped but still counts as handled.
            const size_t nul = t.find('\0');
            if (nul != std::string::npos)
                if (IUiManager* ui = m_host.HostUi()) {
                    const std::string function = t.substr(0, nul);
                    const std::string argument = t.substr(nul + 1);
                    const SUiScriptArg arg[] = {SUiScriptArg::String(argument)};
                    ui->CallScript(function.c_str(), arg, 1);
                }
        }
        return true;
    default:
        return false;
    }
}

// Called once per main frame. The cursor is placed according to whether the input rules hold the
// mouse captured.
void SAppShell::PlaceCursor() { m_window.PlaceCursor(m_input.IsMouseCaptured()); }

// Runs at the end of each main frame, so cursor visibility and IME changes requested since the
// last frame take effect on the main thread.
void SAppShell::OnMainFrame()
{
    m_window.ApplyCursorVisibility();
    m_ime.ApplyPending();
}

void SAppShell::FlashIfInactive() { m_window.FlashIfInactive(); }

// The first call only sets the baseline, so the hold clock advances by 0. After that it advances
// by the unsigned difference, which survives wrap: now 5 after 4294967290 gives 11.
void SAppShell::OnUiUpdate(uint32_t now)
{
    if (!m_holdClockStarted) {
        m_holdClockStarted = true;
        m_lastHoldAdvance = now;
    }
    m_input.AdvanceHoldClock(now - m_lastHoldAdvance);
    m_lastHoldAdvance = now;
}

// Runs once the window exists. A window that implements IWindowPointer gets the input display,
// then the "normal" cursor and the IME state are applied.
void SAppShell::OnWindowCreated()
{
    if (IWindowPointer* pointer = m_host.HostPointer())
        pointer->SetInputDisplay(m_input.Display());
    m_window.SetCursor("normal");
    m_ime.ApplyImeState();
}

// Shutdown calls this first, so the web window goes before the graphics and the main window are
// released.
void SAppShell::OnShutdown() { m_web.Destroy(); }

void SAppShell::ShowWeb()
{
    // In full-window mode the graphics are told an overlay window is shown while the web page is
    // up; HideWeb clears it again.
    if (m_host.HostFullWindow())
        if (IGraphic* g = m_host.HostGraphic())
            g->SetOverlayWindow(true);
    m_web.Show(m_host.HostWindow());
}

void SAppShell::HideWeb()
{
    if (m_host.HostFullWindow())
        if (IGraphic* g = m_host.HostGraphic())
            g->SetOverlayWindow(false);
    m_web.Hide(m_host.HostWindow());
}

void SAppShell::MoveWeb(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Without a main window the placement stays default-constructed. The web rectangle is offset
    // by the main window's outer left and top.
    SWindowRect main;
    if (IMainWindow* window = m_host.HostWindow())
        main = window->Placement();
    m_web.Move(left, top, right, bottom, main.left, main.top);
}

// Each byte of the name is widened to one UTF-16 unit without decoding, so byte 200 becomes unit
// 200. The lookup's status is returned when it is not kPageOk; otherwise Invoke's result is
// returned.
int32_t SAppShell::CallPageFunction(const char* name, const std::u16string* args, int32_t count)
{
    std::u16string wide;
    for (const char* p = name; p != nullptr && *p != '\0'; ++p)
        wide.push_back(static_cast<unsigned char>(*p));
    int32_t id = -1;
    const int32_t found = m_web.Dispatch().IdOfName(wide, &id);
    if (found != kPageOk)
        return found;
    return m_web.Dispatch().Invoke(*this, id, args, count);
}

void SAppShell::ClosePage() { HideWeb(); }

void SAppShell::RunScriptText(const char* text)
{
    // In multi-thread mode the logic thread drives the UI, so the text is queued as an input
    // record and run there. In single-thread mode it runs at once.
    if (m_host.HostMultiThread()) {
        SInputRecord r;
        r.type = kInputScriptText;
        // The record owns a copy of the text. PushInputRecord hands it to the ring only when the
        // push succeeds; otherwise the record frees it and the script is dropped.
        r.text = std::make_unique<std::string>(text);
        m_host.HostPushInput(std::move(r));
        return;
    }
    if (IUiManager* ui = m_host.HostUi())
        ui->DoString(text);
}

void SAppShell::CallScriptWithText(const char* function, const std::string& text)
{
    if (m_host.HostMultiThread()) {
        SInputRecord r;
        r.type = kInputScriptText;
        r.a = kScriptCallWithText;
        // One record carries both parts as function, NUL, text; HandleInput splits them at the
        // first NUL.
        r.text = std::make_unique<std::string>(function);
        r.text->push_back('\0');
        r.text->append(text);
        m_host.HostPushInput(std::move(r));
        return;
    }
    if (IUiManager* ui = m_host.HostUi()) {
        const SUiScriptArg arg[] = {SUiScriptArg::String(text)};
        ui->CallScript(function, arg, 1);
    }
}

// ------------------------------------------------------------ SAppHelper

bool SAppHelper::Post(uint32_t message, uint64_t wParam, int64_t lParam, std::shared_ptr<const SMessageData> data)
{
    // Answers false in single-thread mode so the caller acts itself. In multi-thread mode it
    // returns true whatever HostPost answers, so the caller never acts itself in that mode.
    if (!m_shell.Host().HostMultiThread())
        return false;
    m_shell.Host().HostPost(message, wParam, lParam, std::move(data));
    return true;
}

void SAppHelper::Quit() { m_shell.Host().HostQuit(); }
void SAppHelper::Restart() { m_shell.Host().HostRestart(); }

void SAppHelper::OpenFile(const char* path)
{
    // A null or empty path does nothing; otherwise the path is opened below the program folder.
    if (path == nullptr || path[0] == '\0')
        return;
    SOpenFileBelow(m_shell.Host().HostProgramFolder(), path);
}

// These cursor, wheel, IME, capture and layout calls act directly on the shell's parts, without
// posting, in either mode.
void SAppHelper::SetCursor(const char* name) { m_shell.Window().SetCursor(name); }
void SAppHelper::ShowCursor() { m_shell.Window().SetCursorVisibleWanted(true); }
void SAppHelper::HideCursor() { m_shell.Window().SetCursorVisibleWanted(false); }
void SAppHelper::SetWheelEnabled(int32_t on) { m_shell.Input().SetWheelEnabled(on != 0); }
void SAppHelper::RequestIme(int32_t on) { m_shell.Ime().RequestIme(on != 0); }
void SAppHelper::EnableIme(int32_t on) { m_shell.Ime().EnableIme(on != 0); }
void SAppHelper::BeginMouseCapture(int32_t x, int32_t y) { m_shell.Input().BeginMouseCapture(x, y); }
void SAppHelper::EndMouseCapture() { m_shell.Input().EndMouseCapture(); }
int32_t SAppHelper::IsMouseCaptured() { return m_shell.Input().IsMouseCaptured() ? 1 : 0; }
void SAppHelper::SetCursorFile(const char* name, const char* file) { m_shell.Window().SetCursorFile(name, file); }
int32_t SAppHelper::GetKeyboardLayoutCount() { return m_shell.Window().GetKeyboardLayoutCount(); }
std::string SAppHelper::GetKeyboardLayoutName(int32_t index) { return m_shell.Window().GetKeyboardLayoutName(index); }
void SAppHelper::SelectKeyboardLayout(int32_t index) { m_shell.Window().SelectKeyboardLayout(index); }
void SAppHelper::SelectKeyboardLayoutByName(const char* name) { m_shell.Window().SelectKeyboardLayoutByName(name); }
int32_t SAppHelper::GetCurrentKeyboardLayout() { return m_shell.Window().GetCurrentKeyboardLayout(); }

void SAppHelper::ShowWebWindow()
{
    if (!Post(UM_SHOWWEB, 0, 0))
        m_shell.ShowWeb();
}

void SAppHelper::HideWebWindow()
{
    if (!Post(UM_HIDEWEB, 0, 0))
        m_shell.HideWeb();
}

void SAppHelper::MoveWebWindow(int32_t x, int32_t y, int32_t width, int32_t height)
{
    auto rect = std::make_shared<SMessageData>();
    rect->left = x;
    rect->top = y;
    // Width and height become right and bottom, so x=10 and width=200 give left 10 and right 210.
    // The same payload serves the direct call when nothing was posted.
    rect->right = x + width;
    rect->bottom = y + height;
    if (!Post(UM_MOVEWEB, 0, 0, rect))
        m_shell.MoveWeb(rect->left, rect->top, rect->right, rect->bottom);
}

void SAppHelper::NavigateWebWindow(const char* address)
{
    if (address == nullptr)
        return;
    // A null address is ignored. The posted copy is capped at kPostedTextMax bytes, while the
    // direct call gets the whole text.
    if (!Post(UM_NAVIGATEWEB, 0, 0, PostedText(address)))
        m_shell.Web().SetAddress(address);
}

void SAppHelper::SetWebWindowQuery(const char* query)
{
    if (query == nullptr)
        return;
    if (!Post(UM_SETWEBQUERY, 0, 0, PostedText(query)))
        m_shell.Web().SetQuery(query);
}

int32_t SAppHelper::IsFullWindow() { return m_shell.Window().IsFullWindow() ? 1 : 0; }

void SAppHelper::SetFullWindow(int32_t on)
{
    // The flag is normalised to 0 or 1 for the message.
    if (!Post(UM_SETFULLWINDOW, on != 0 ? 1 : 0, 0))
        m_shell.Window().SetFullWindow(on != 0);
}

// Either output pointer may be null on its own.
void SAppHelper::GetClientSize(int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    m_shell.Window().GetClientSize(&w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void SAppHelper::SetWindowSize(int32_t width, int32_t height)
{
    // The width is zero-extended through uint32 so a negative value survives the round trip. The
    // height rides in lParam.
    if (Post(UM_SETWINDOWSIZE, static_cast<uint64_t>(static_cast<uint32_t>(width)), height))
        return;
    m_shell.Settings().StoreWindowSize(width, height);
    m_shell.Window().ApplyWindowMode(m_shell.Web().IsVisible());
}

// Getters read the current settings directly in either thread mode.
int32_t SAppHelper::GetDisplayQuality() { return m_shell.Settings().Current().displayQuality; }

void SAppHelper::SetDisplayQuality(int32_t value)
{
    if (!Post(UM_SETDISPLAYQUALITY, static_cast<uint64_t>(static_cast<uint32_t>(value)), 0))
        m_shell.Settings().SetDisplayQuality(m_shell.Host().HostGraphic(), value);
}

int32_t SAppHelper::GetMouseSensitivity() { return m_shell.Settings().Current().mouseSensitivity; }

void SAppHelper::SetMouseSensitivity(int32_t value)
{
    if (!Post(UM_SETMOUSESENSITIVITY, static_cast<uint64_t>(static_cast<uint32_t>(value)), 0))
        m_shell.Settings().SetMouseSensitivity(m_shell.Host().HostGraphic(), value);
}

int32_t SAppHelper::GetMusicVolume() { return m_shell.Settings().Current().musicVolume; }

void SAppHelper::SetMusicVolume(int32_t value)
{
    if (!Post(UM_SETMUSICVOLUME, static_cast<uint64_t>(static_cast<uint32_t>(value)), 0))
        m_shell.Settings().SetMusicVolume(m_shell.Host().HostAudio(), value);
}

int32_t SAppHelper::GetSoundVolume() { return m_shell.Settings().Current().soundVolume; }

void SAppHelper::SetSoundVolume(int32_t value)
{
    if (!Post(UM_SETSOUNDVOLUME, static_cast<uint64_t>(static_cast<uint32_t>(value)), 0))
        m_shell.Settings().SetSoundVolume(m_shell.Host().HostAudio(), value);
}

void SAppHelper::GetDefaultSettings(int32_t* quality, int32_t* screenWidth, int32_t* screenHeight,
                                    int32_t* musicVolume, int32_t* soundVolume, int32_t* mainVolume,
                                    int32_t* mouseSensitivity)
{
    // All values come from the stored defaults except the screen size, which the settings report
    // separately.
    const SDisplaySettings d = m_shell.Settings().Defaults();
    const auto put = [](int32_t* out, int32_t v) {
        if (out != nullptr)
            *out = v;
    };
    put(quality, d.displayQuality);
    put(screenWidth, m_shell.Settings().ScreenWidth());
    put(screenHeight, m_shell.Settings().ScreenHeight());
    put(musicVolume, d.musicVolume);
    put(soundVolume, d.soundVolume);
    put(mainVolume, d.mainVolume);
    put(mouseSensitivity, d.mouseSensitivity);
}

int32_t SAppHelper::GetMainVolume() { return m_shell.Settings().Current().mainVolume; }

void SAppHelper::SetMainVolume(int32_t value)
{
    if (!Post(UM_SETMAINVOLUME, static_cast<uint64_t>(static_cast<uint32_t>(value)), 0))
        m_shell.Settings().SetMainVolume(value);
}

void SAppHelper::RunGraphicsAction()
{
    // A posted request reaches OnGraphicsAction through the application's message table, since the
    // shell does not handle it.
    if (Post(UM_GRAPHICSACTION, 0, 0))
        return;
    if (IGraphic* g = m_shell.Host().HostGraphic())
        g->RunAction();
}

void SAppHelper::SetFpsMode(int32_t on) { m_shell.Input().SetFpsMode(on != 0); }
int32_t SAppHelper::IsFpsMode() { return m_shell.Input().IsFpsMode() ? 1 : 0; }

int32_t SAppHelper::IsFirstPlay()
{
    IGameConfigs* c = m_shell.Host().HostConfigs();
    // Reads the login-info section. Without a configs object the answer is 0 whatever the default.
    return c != nullptr && c->GetBool(kLoginInfoSection, "WhetherFirstPlays", true) ? 1 : 0;
}

int32_t SAppHelper::IsRecordAccount()
{
    IGameConfigs* c = m_shell.Host().HostConfigs();
    return c != nullptr && c->GetBool(kLoginInfoSection, "RecordAccount", false) ? 1 : 0;
}

std::string SAppHelper::GetAccount()
{
    IGameConfigs* c = m_shell.Host().HostConfigs();
    return c != nullptr ? c->GetString(kLoginInfoSection, "Account", "") : std::string();
}

void SAppHelper::SaveConfigs()
{
    // A posted request is saved on the main thread by the UM_SAVECONFIGS entry of the
    // application's message table.
    if (Post(UM_SAVECONFIGS, 0, 0))
        return;
    if (IGameConfigs* c = m_shell.Host().HostConfigs())
        c->Save();
}

void SAppHelper::SetConfigIntLater(const char* section, const char* key, int32_t value)
{
    // A negative slot means nothing was queued, so nothing is posted or committed. A posted slot
    // is committed on the main thread by the UM_COMMITINT case.
    const int32_t slot = m_shell.Settings().QueueIntWrite(section, key, value);
    if (slot < 0)
        return;
    if (!Post(UM_COMMITINT, static_cast<uint64_t>(slot), 0))
        m_shell.Settings().CommitWrite(slot);
}

void SAppHelper::SetConfigStringLater(const char* section, const char* key, const char* text)
{
    const int32_t slot = m_shell.Settings().QueueStringWrite(section, key, text);
    if (slot < 0)
        return;
    if (!Post(UM_COMMITSTRING, static_cast<uint64_t>(slot), 0))
        m_shell.Settings().CommitWrite(slot);
}

int32_t SAppHelper::GetLaunchMode() { return m_shell.Host().HostLaunchParams().startMode; }

// Posted in both modes, unlike the other requests; a posted message ends the main thread's
// WaitMessage.
void SAppHelper::PostIdleMessage() { m_shell.Host().HostPost(UM_IDLE, 0, 0); }

void SAppHelper::OpenUrl(const char* address, const char* query)
{
    // Null pieces or an empty address do nothing. The address is opened only when SComposeAddress
    // succeeds.
    if (address == nullptr || query == nullptr || address[0] == '\0')
        return;
    std::string full;
    if (!SComposeAddress(address, query, &full))
        return;
    SOpenWebAddress(full);
}

int32_t SAppHelper::IsShowDownloadTip()
{
    // The tip applies only when the start mode is web; then the config decides, defaulting to
    // shown.
    if (m_shell.Host().HostLaunchParams().startMode != kStartWeb)
        return 0;
    IGameConfigs* c = m_shell.Host().HostConfigs();
    return c != nullptr && c->GetBool(kLoginInfoSection, "ShowDownloadTip", true) ? 1 : 0;
}

int32_t SAppHelper::IsWebMode() { return m_shell.Host().HostLaunchParams().startMode == kStartWeb ? 1 : 0; }
int32_t SAppHelper::IsTinyMode() { return m_shell.Host().HostLaunchParams().startMode == kStartTiny ? 1 : 0; }
void SAppHelper::SetMousePos(int32_t x, int32_t y) { m_shell.Window().SetMousePos(x, y, true); }

void SAppHelper::SimulateLeftButton(int32_t x, int32_t y, int32_t down)
{
    m_shell.Input().SimulateLeftButton(x, y, down != 0);
}

void SAppHelper::SimulateRightButton(int32_t x, int32_t y, int32_t down)
{
    m_shell.Input().SimulateRightButton(x, y, down != 0);
}

std::string SAppHelper::EscapeUrl(const char* text) { return SEscapeUrlSegment(text != nullptr ? text : ""); }
// The list queries answer empty text and a count of 0.
std::string SAppHelper::GetListedText(int32_t) { return {}; }
int32_t SAppHelper::GetListedCount() { return 0; }

// ------------------------------------------------------------ the application as host

class SApplicationShellHost final : public IShellHost {
public:
    // Each host call forwards to the application, some by reading its fields directly.
    explicit SApplicationShellHost(SWinApplication& app) : m_app(app) {}

    IUiManager* HostUi() override { return m_app.GetUiManager(); }
    bool HostMultiThread() override { return m_app.IsMultiThread(); }
    bool HostStartupDone() override { return m_app.IsStartupDone(); }
    bool HostPost(uint32_t message, uint64_t wParam, int64_t lParam,
                  std::shared_ptr<const SMessageData> data) override
    {
        return m_app.PostToMainWindow(message, wParam, lParam, std::move(data));
    }
    bool HostPushInput(SInputRecord&& record) override { return m_app.PushInputRecord(std::move(record)); }
    IMainWindow* HostWindow() override { return m_app.GetWindow(); }
    // The pointer interface is found by dynamic_cast. A window without it gives null, and the logo
    // painting and input-display hand-off are then skipped.
    IWindowPointer* HostPointer() override { return dynamic_cast<IWindowPointer*>(m_app.GetWindow()); }
    IGraphic* HostGraphic() override { return m_app.GetGraphic(); }
    IAudio* HostAudio() override { return m_app.m_pAudio; }
    IGameConfigs* HostConfigs() override
    {
        // The configs service is called on every request, and gives null when the service is
        // unset.
        return m_app.m_Services.gameConfigs ? m_app.m_Services.gameConfigs() : nullptr;
    }
    bool HostFullWindow() override { return m_app.m_bFullWindow; }
    void HostSetFullWindow(bool fullWindow) override { m_app.m_bFullWindow = fullWindow; }
    // Both pointers must be non-null.
    void HostClientSize(int32_t* width, int32_t* height) override
    {
        *width = m_app.m_nClientWidth;
        *height = m_app.m_nClientHeight;
    }
    void HostSetClientSize(int32_t width, int32_t height) override
    {
        m_app.m_nClientWidth = width;
        m_app.m_nClientHeight = height;
    }
    void HostQuit() override { m_app.RequestQuit(); }
    void HostRestart() override { m_app.SetRestart(); }
    const SLaunchParams& HostLaunchParams() override { return m_app.GetLaunchParams(); }
    std::string HostProgramFolder() override { return SProgramFolder(); }
    std::string HostLogoPath() override { return m_app.m_strLogoPath; }
    SGameSettings& HostSettings() override { return m_app.GetGameSettings(); }

private:
    SWinApplication& m_app;
};

namespace {

// The shell with the host it acts through.
class SApplicationShell final : public IShellExtension {
public:
    // m_host is declared before m_shell, so it is constructed first and is alive for the reference
    // the shell keeps.
    explicit SApplicationShell(SWinApplication& app) : m_host(app), m_shell(m_host) {}
    bool HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam, const SMessageData* data,
                       int64_t* result) override
    {
        return m_shell.HandleMessage(message, wParam, lParam, data, result);
    }
    bool HandleInput(const SInputRecord& record) override { return m_shell.HandleInput(record); }
    void PlaceCursor() override { m_shell.PlaceCursor(); }
    void OnMainFrame() override { m_shell.OnMainFrame(); }
    void FlashIfInactive() override { m_shell.FlashIfInactive(); }
    void OnUiUpdate(uint32_t now) override { m_shell.OnUiUpdate(now); }
    IUIAppHelper* AppHelper() override { return m_shell.AppHelper(); }
    IInputDisplay* InputDisplay() override { return m_shell.InputDisplay(); }
    void OnWindowCreated() override { m_shell.OnWindowCreated(); }
    void OnShutdown() override { m_shell.OnShutdown(); }

private:
    SApplicationShellHost m_host;
    SAppShell m_shell;
};

} // namespace

// Used as the createShell service in SDefaultAppServices.
std::unique_ptr<IShellExtension> SCreateAppShell(SWinApplication& app)
{
    return std::make_unique<SApplicationShell>(app);
}
