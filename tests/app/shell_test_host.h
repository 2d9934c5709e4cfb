/*
 * Implements the shell's host interface for tests: each service query is answered from a public
 * field a test can set, and each action is recorded rather than performed. Posted messages and
 * pushed input records pile up in vectors until TakePosted or TakeRecords hands them over, and
 * quits and restarts are counted. The UI manager, pointer and graphics object all write to the one
 * CallLog, so a test can check the order of calls across services. The log is declared before
 * those three members, so it is built before they take a reference to it.
 */
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/launch_params.h"
#include "app/settings.h"
#include "app/window_services.h"
#include "platform/ui/game_configs.h"
#include "platform/window/headless_window.h"
#include "platform/window/sdl_cursor.h"
#include "platform/window/window_pointer.h"
#include "tests/support/fakes/call_log.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/support/fakes/recording_ui.h"

// A host for the shell services: a recording UI manager, a headless window,
// a recording pointer whose cursors are real cursor files read from disk, a
// recording graphics object, an INI settings store in memory, the posted
// messages and the pushed input records.
namespace zktest {

// Logs cursor, warp, visibility, text-input and logo calls; mouse position, the active-window
// answer and the input display are stored without logging.
class RecordingPointer final : public IWindowPointer {
public:
    explicit RecordingPointer(CallLog& log) : log(log) {}
    CursorHandle LoadCursorFile(const std::string& path) override
    {
        SCursorImage image;
        const bool ok = SLoadCursorFile(path, &image);
        log.Add("Pointer::LoadCursorFile", path, ok);
        if (!ok)
            return nullptr;
        // A handle is a running count cast to a pointer: the first successful load gives 1 and the
        // second gives 2. A failed load is still logged with ok false, but it returns null and
        // uses up no number.
        return reinterpret_cast<CursorHandle>(static_cast<uintptr_t>(++cursors));
    }
    void SetCursor(CursorHandle c) override { log.Add("Pointer::SetCursor", static_cast<int>(Id(c))); }
    void DestroyCursor(CursorHandle c) override { log.Add("Pointer::DestroyCursor", static_cast<int>(Id(c))); }
    void WarpMouse(int32_t x, int32_t y) override
    {
        log.Add("Pointer::WarpMouse", x, y);
        mouseX = x;
        mouseY = y;
    }
    // Reports the last warped position, which is 0,0 before any warp, and always succeeds.
    bool GetMousePos(int32_t* x, int32_t* y) override
    {
        *x = mouseX;
        *y = mouseY;
        return true;
    }
    void SetCursorVisible(bool v) override { log.Add("Pointer::SetCursorVisible", v); }
    bool IsActiveWindow() override { return active; }
    void SetTextInput(bool on) override { log.Add("Pointer::SetTextInput", on); }
    void PaintLogo(const std::string& path, int32_t w, int32_t h) override { log.Add("Pointer::PaintLogo", path, w, h); }
    void SetInputDisplay(IInputDisplay* d) override { display = d; }

    // Turns a handle back into its count, so SetCursor on the second loaded cursor logs 2 and a
    // null handle logs 0.
    static uintptr_t Id(CursorHandle c) { return reinterpret_cast<uintptr_t>(c); }

    CallLog& log;
    int cursors = 0;
    int32_t mouseX = 0, mouseY = 0;
    bool active = true;
    IInputDisplay* display = nullptr;
};

class ShellTestHost final : public IShellHost {
public:
    // The window is made 1024 by 768, but HostClientSize reports the separate clientWidth and
    // clientHeight fields, which start at 800 by 600.
    ShellTestHost() : ui(new RecordingUiManager(log)), pointer(log), graphic(new RecordingGraphic(log))
    {
        window.RegisterClass("VM Game");
        SWindowCreateDesc desc;
        desc.className = "VM Game";
        desc.width = 1024;
        desc.height = 768;
        window.Create(desc);
    }
    ~ShellTestHost()
    {
        // The UI and graphics objects are heap-made in the constructor and released here, so a
        // copied host would release them twice.
        ui->Release();
        graphic->Release();
    }

    // With withUi false the result is null even when realUi is set; otherwise realUi, when set, is
    // returned in place of the recording manager.
    IUiManager* HostUi() override { return !withUi ? nullptr : realUi != nullptr ? realUi : ui; }
    bool HostMultiThread() override { return multiThread; }
    bool HostStartupDone() override { return startupDone; }
    // Always accepts the message and keeps it in order, with the shared data moved into the stored
    // message.
    bool HostPost(uint32_t message, uint64_t wParam, int64_t lParam,
                  std::shared_ptr<const SMessageData> data) override
    {
        SWindowMessage m;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        m.data = std::move(data);
        posted.push_back(std::move(m));
        return true;
    }
    bool HostPushInput(SInputRecord&& record) override
    {
        if (ringFull)
            return false;   // the dropped record frees its text, as a full ring does
        records.push_back(std::move(record));
        return true;
    }
    IMainWindow* HostWindow() override { return &window; }
    // Clearing withPointer makes the host report that it has no pointer.
    IWindowPointer* HostPointer() override { return withPointer ? &pointer : nullptr; }
    IGraphic* HostGraphic() override { return graphic; }
    IAudio* HostAudio() override { return nullptr; }
    IGameConfigs* HostConfigs() override { return &configs; }
    bool HostFullWindow() override { return fullWindow; }
    void HostSetFullWindow(bool f) override { fullWindow = f; }
    void HostClientSize(int32_t* w, int32_t* h) override
    {
        *w = clientWidth;
        *h = clientHeight;
    }
    void HostSetClientSize(int32_t w, int32_t h) override
    {
        clientWidth = w;
        clientHeight = h;
    }
    void HostQuit() override { ++quits; }
    void HostRestart() override { ++restarts; }
    const SLaunchParams& HostLaunchParams() override { return launch; }
    std::string HostProgramFolder() override { return programFolder; }
    std::string HostLogoPath() override { return logoPath; }
    SGameSettings& HostSettings() override { return settings; }

    // The posted messages, taken out.
    std::vector<SWindowMessage> TakePosted()
    {
        std::vector<SWindowMessage> out;
        out.swap(posted);
        return out;
    }
    // The pushed records, taken out (the caller owns their texts).
    std::vector<SInputRecord> TakeRecords()
    {
        std::vector<SInputRecord> out;
        out.swap(records);
        return out;
    }

    CallLog log;
    RecordingUiManager* ui;
    IUiManager* realUi = nullptr;   // a Lua-running UI manager in its place
    RecordingPointer pointer;
    RecordingGraphic* graphic;
    SHeadlessWindow window;
    SIniConfigStore configs;
    // The settings are given the config store's address, which is valid because configs is
    // declared, and so built, just before it.
    SGameSettings settings{&configs};
    SLaunchParams launch;
    bool withUi = true;
    bool withPointer = true;
    bool multiThread = false;
    bool startupDone = true;
    bool fullWindow = false;
    bool ringFull = false;
    // Setting these fields only changes what HostClientSize reports; the headless window is not
    // resized.
    int32_t clientWidth = 800, clientHeight = 600;
    int quits = 0, restarts = 0;
    std::string programFolder;
    std::string logoPath;
    std::vector<SWindowMessage> posted;
    std::vector<SInputRecord> records;
};

} // namespace zktest
