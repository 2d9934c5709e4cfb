/*
 * Declares the callback interface that the application implements and passes to IUiManager::Init.
 * Through it the UI and its scripts reach window, cursor, keyboard layout, web page window, audio,
 * graphics and settings services without depending on the application. It holds no state and no
 * code: every member is pure virtual, so each behaviour is defined by the implementation.
 */
#pragma once
#include <cstdint>
#include <string>

#include "base/zenkar.h"

// The application services that the UI manager calls back (handed to
// IUiManager::Init). Operations that change the window, the web page window,
// the graphics or audio settings or the settings store act on the main
// thread: called on the logic thread they post a request and return at once.
// Reading operations answer the current values. Texts are 8-bit texts of the
// system code page.
class IUIAppHelper : public IZenkar {
public:
    // Marked override, so the base destructor is virtual and an implementation can be destroyed
    // through this interface.
    ~IUIAppHelper() override = default;

    virtual void Quit() = 0;
    virtual void Restart() = 0;
    virtual void OpenFile(const char* path) = 0;
    virtual void SetCursor(const char* name) = 0;
    virtual void ShowCursor() = 0;
    virtual void HideCursor() = 0;
    virtual void SetWheelEnabled(int32_t on) = 0;
    virtual void RequestIme(int32_t on) = 0;
    virtual void EnableIme(int32_t on) = 0;
    virtual void BeginMouseCapture(int32_t x, int32_t y) = 0;
    virtual void EndMouseCapture() = 0;
    virtual int32_t IsMouseCaptured() = 0;
    virtual void SetCursorFile(const char* name, const char* file) = 0;
    virtual int32_t GetKeyboardLayoutCount() = 0;
    // Answers a std::string by value, so the text stays valid after the call whatever the helper
    // stores internally.
    virtual std::string GetKeyboardLayoutName(int32_t index) = 0;
    virtual void SelectKeyboardLayout(int32_t index) = 0;
    virtual void SelectKeyboardLayoutByName(const char* name) = 0;
    virtual int32_t GetCurrentKeyboardLayout() = 0;
    virtual void ShowWebWindow() = 0;
    virtual void HideWebWindow() = 0;
    virtual void MoveWebWindow(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void NavigateWebWindow(const char* address) = 0;
    virtual void SetWebWindowQuery(const char* query) = 0;
    virtual int32_t IsFullWindow() = 0;
    virtual void SetFullWindow(int32_t on) = 0;
    virtual void GetClientSize(int32_t* width, int32_t* height) = 0;
    virtual void SetWindowSize(int32_t width, int32_t height) = 0;
    virtual int32_t GetDisplayQuality() = 0;
    virtual void SetDisplayQuality(int32_t value) = 0;
    virtual int32_t GetMouseSensitivity() = 0;
    virtual void SetMouseSensitivity(int32_t value) = 0;
    virtual int32_t GetMusicVolume() = 0;
    virtual void SetMusicVolume(int32_t value) = 0;
    virtual int32_t GetSoundVolume() = 0;
    virtual void SetSoundVolume(int32_t value) = 0;
    // Answers through seven int32_t out-parameters, one per default, rather than a returned
    // structure.
    virtual void GetDefaultSettings(int32_t* quality, int32_t* screenWidth, int32_t* screenHeight,
                                    int32_t* musicVolume, int32_t* soundVolume, int32_t* mainVolume,
                                    int32_t* mouseSensitivity) = 0;
    virtual int32_t GetMainVolume() = 0;
    virtual void SetMainVolume(int32_t value) = 0;
    virtual void RunGraphicsAction() = 0;
    virtual void SetFpsMode(int32_t on) = 0;
    virtual int32_t IsFpsMode() = 0;
    virtual int32_t IsFirstPlay() = 0;
    virtual int32_t IsRecordAccount() = 0;
    virtual std::string GetAccount() = 0;
    // A settings-store operation, so when called from the logic thread the save is done later on
    // the main thread.
    virtual void SaveConfigs() = 0;
    // The section and key are those of IGameConfigs' Set calls. From the logic thread the store
    // holds the new value only after the main thread handles the posted request.
    virtual void SetConfigIntLater(const char* section, const char* key, int32_t value) = 0;
    virtual void SetConfigStringLater(const char* section, const char* key, const char* text) = 0;
    virtual int32_t GetLaunchMode() = 0;
    virtual void PostIdleMessage() = 0;
    virtual void OpenUrl(const char* address, const char* query) = 0;
    virtual int32_t IsShowDownloadTip() = 0;
    virtual int32_t IsWebMode() = 0;
    virtual int32_t IsTinyMode() = 0;
    virtual void SetMousePos(int32_t x, int32_t y) = 0;
    virtual void SimulateLeftButton(int32_t x, int32_t y, int32_t down) = 0;
    virtual void SimulateRightButton(int32_t x, int32_t y, int32_t down) = 0;
    virtual std::string EscapeUrl(const char* text) = 0;
    // Answers a copy, like the keyboard layout names, so the caller owns the returned text.
    virtual std::string GetListedText(int32_t index) = 0;
    virtual int32_t GetListedCount() = 0;
};
