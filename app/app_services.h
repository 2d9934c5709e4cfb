#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/ime.h"
#include "app/input_rules.h"
#include "app/settings.h"
#include "app/shell_extension.h"
#include "app/web_window.h"
#include "app/window_services.h"
#include "platform/ui/ui_app_helper.h"

class SWinApplication;

// The shell services of the application and the application services that
// the UI manager calls (`SAppHelper`).
//
// The thread rule: in single-thread mode every request acts at once; in
// multi-thread mode a request that touches the window, the web page window,
// the graphics or audio settings or the settings store is posted to the main
// window as a private message (1025 to 1045) and carried out there by
// HandleMessage. Reading operations answer the current values at once.
class SAppShell;

class SAppHelper final : public IUIAppHelper {
public:
    explicit SAppHelper(SAppShell& shell) : m_shell(shell) {}
    // One object for the whole run, never counted or deleted by the UI.
    int32_t AddRef() override { return 0; }
    int32_t Release() override { return 0; }
    int32_t GetRefCount() override { return 0; }

    void Quit() override;
    void Restart() override;
    void OpenFile(const char* path) override;
    void SetCursor(const char* name) override;
    void ShowCursor() override;
    void HideCursor() override;
    void SetWheelEnabled(int32_t on) override;
    void RequestIme(int32_t on) override;
    void EnableIme(int32_t on) override;
    void BeginMouseCapture(int32_t x, int32_t y) override;
    void EndMouseCapture() override;
    int32_t IsMouseCaptured() override;
    void SetCursorFile(const char* name, const char* file) override;
    int32_t GetKeyboardLayoutCount() override;
    std::string GetKeyboardLayoutName(int32_t index) override;
    void SelectKeyboardLayout(int32_t index) override;
    void SelectKeyboardLayoutByName(const char* name) override;
    int32_t GetCurrentKeyboardLayout() override;
    void ShowWebWindow() override;
    void HideWebWindow() override;
    void MoveWebWindow(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void NavigateWebWindow(const char* address) override;
    void SetWebWindowQuery(const char* query) override;
    int32_t IsFullWindow() override;
    void SetFullWindow(int32_t on) override;
    void GetClientSize(int32_t* width, int32_t* height) override;
    void SetWindowSize(int32_t width, int32_t height) override;
    int32_t GetDisplayQuality() override;
    void SetDisplayQuality(int32_t value) override;
    int32_t GetMouseSensitivity() override;
    void SetMouseSensitivity(int32_t value) override;
    int32_t GetMusicVolume() override;
    void SetMusicVolume(int32_t value) override;
    int32_t GetSoundVolume() override;
    void SetSoundVolume(int32_t value) override;
    void GetDefaultSettings(int32_t* quality, int32_t* screenWidth, int32_t* screenHeight, int32_t* musicVolume,
                            int32_t* soundVolume, int32_t* mainVolume, int32_t* mouseSensitivity) override;
    int32_t GetMainVolume() override;
    void SetMainVolume(int32_t value) override;
    void RunGraphicsAction() override;
    void SetFpsMode(int32_t on) override;
    int32_t IsFpsMode() override;
    int32_t IsFirstPlay() override;
    int32_t IsRecordAccount() override;
    std::string GetAccount() override;
    void SaveConfigs() override;
    void SetConfigIntLater(const char* section, const char* key, int32_t value) override;
    void SetConfigStringLater(const char* section, const char* key, const char* text) override;
    int32_t GetLaunchMode() override;
    void PostIdleMessage() override;
    void OpenUrl(const char* address, const char* query) override;
    int32_t IsShowDownloadTip() override;
    int32_t IsWebMode() override;
    int32_t IsTinyMode() override;
    void SetMousePos(int32_t x, int32_t y) override;
    void SimulateLeftButton(int32_t x, int32_t y, int32_t down) override;
    void SimulateRightButton(int32_t x, int32_t y, int32_t down) override;
    std::string EscapeUrl(const char* text) override;
    std::string GetListedText(int32_t index) override;
    int32_t GetListedCount() override;

private:
    // Posts in multi-thread mode; false when the caller acts at once.
    bool Post(uint32_t message, uint64_t wParam, int64_t lParam, std::shared_ptr<const SMessageData> data = nullptr);
    SAppShell& m_shell;
};

class SAppShell final : public IShellExtension, private IWebPageHost {
public:
    // Texts copied into a posted request (the rest is cut).
    static constexpr size_t kPostedTextMax = 255;
    // Input record 18 with a = 1: the text is a function path, a NUL and
    // the string argument to call it with.
    static constexpr int32_t kScriptCallWithText = 1;

    explicit SAppShell(IShellHost& host);
    ~SAppShell() override;

    bool HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam, const SMessageData* data,
                       int64_t* result) override;
    bool HandleInput(const SInputRecord& record) override;
    void PlaceCursor() override;
    void OnMainFrame() override;
    void FlashIfInactive() override;
    void OnUiUpdate(uint32_t now) override;
    IUIAppHelper* AppHelper() override { return &m_helper; }
    IInputDisplay* InputDisplay() override { return m_input.Display(); }
    void OnWindowCreated() override;
    void OnShutdown() override;

    // A page function by name, as the page's external object calls it (main
    // thread). kPageUnknownName for a name the page cannot call.
    int32_t CallPageFunction(const char* name, const std::u16string* args, int32_t count);

    // The web page window requests (main thread).
    void ShowWeb();
    void HideWeb();
    // The rectangle is relative to the main window's outer rectangle.
    void MoveWeb(int32_t left, int32_t top, int32_t right, int32_t bottom);

    IShellHost& Host() { return m_host; }
    SWindowServices& Window() { return m_window; }
    SInputRules& Input() { return m_input; }
    SImeState& Ime() { return m_ime; }
    SIEWindow& Web() { return m_web; }
    SGameSettings& Settings() { return m_host.HostSettings(); }

private:
    void ClosePage() override;
    void RunScriptText(const char* text) override;
    void CallScriptWithText(const char* function, const std::string& text) override;

    IShellHost& m_host;
    SWindowServices m_window;
    SInputRules m_input;
    SImeState m_ime;
    SIEWindow m_web;
    SAppHelper m_helper;
    bool m_holdClockStarted = false;
    uint32_t m_lastHoldAdvance = 0;
};

// The shell services of an application (installed by its services).
std::unique_ptr<IShellExtension> SCreateAppShell(SWinApplication& app);
