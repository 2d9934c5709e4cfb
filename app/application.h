#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/launch_params.h"
#include "app/shell_extension.h"
#include "app/settings.h"
#include "base/locks.h"
#include "base/log.h"
#include "base/ring_buffer.h"
#include "base/zeroed_block.h"
#include "platform/window/window.h"
#include "script/ui_script_env.h"

class IAudio;
class IClientInterface;
class IGameConfigs;
class IGraphic;
class IGraphicWindow;
class IPakfileMgr;
class IUiLogger;
class IUiManager;
class IUiRenderer;
struct lua_State;

// Private window messages: requests that the logic thread leaves to the main
// thread, which owns the window.
enum : uint32_t {
    UM_SETCURSOR = 1025,
    UM_SELECTLAYOUT = 1026,
    UM_SHOWWEB = 1027,
    UM_HIDEWEB = 1028,
    UM_MOVEWEB = 1029,
    UM_NAVIGATEWEB = 1030,
    UM_SETFULLWINDOW = 1031,
    UM_SETWINDOWSIZE = 1032,
    UM_SETDISPLAYQUALITY = 1033,
    UM_SETMOUSESENSITIVITY = 1034,
    UM_SETMUSICVOLUME = 1035,
    UM_SETSOUNDVOLUME = 1036,
    UM_SETMAINVOLUME = 1037,
    UM_GRAPHICSACTION = 1038,
    UM_SAVECONFIGS = 1039,
    UM_COMMITINT = 1040,
    UM_COMMITSTRING = 1041,
    UM_ENABLEIME = 1042,
    UM_IDLE = 1044,
    UM_SETWEBQUERY = 1045,
    UM_UICREATED = 1151,
};

// Failure keys of the start-up (texts in ".\paks\appstring.ini").
inline constexpr const char* kKeyPakInitFailed = "PAKFILE_INIT_FAILED";
inline constexpr const char* kKeyGraphicInitFailed = "GRAPHIC_INIT_FAILED";
inline constexpr const char* kKeyLogicInitFailed = "LOGIC_INIT_FAILED";
inline constexpr const char* kKeyGameUiInitFailed = "GAMEUI_INIT_FAILED";
inline constexpr const char* kKeyOccuredError = "OCCURED_ERROR";

// What the application is built from. SDefaultAppServices() gives the
// program's objects; tests put recording fakes in their place. A function
// left empty in the "pieces" part skips that piece's step (tests that drive
// the application without it).
class SWinApplication;
struct SAppServices {
    std::function<std::unique_ptr<IMainWindow>()> createWindow;
    std::function<IPakfileMgr*()> createPakMgr;
    std::function<IGraphic*()> createGraphic;
    std::function<IUiManager*()> createUiManager;
    std::function<IClientInterface*()> createClientInterface;
    std::function<IGameConfigs*()> gameConfigs;
    std::function<IUiLogger*()> uiLogger;
    // 1 when the machine has more than one processor: the logic then runs
    // on its own thread.
    std::function<int32_t()> multiProcessor;
    // The start-up settings reader: false only when the process start-up
    // fails (it then writes "KernelInit Failed" to the game log).
    std::function<bool(std::ostream* gameLog, int32_t startMode, SStartupSettings* settings)> readSettings;
    // Gives the error report what it needs once the settings are read: the
    // settings, the launch record (its dump name and the password to keep
    // out of reports) and the main window to minimise.
    std::function<void(const SStartupSettings&, const SLaunchParams&, SWinApplication*)> configureReport;
    std::function<void()> shutdownProcess;
    // Installs the crash filter with the dump prefix.
    std::function<void(const std::string& dumpPrefix)> installCrashFilter;
    // The error report dialog for a failure key, without a dump; `detail`
    // (may be empty) follows the key's text in its message.
    std::function<void(const char* key, const std::string& detail)> reportFailure;
    // A plain message box.
    std::function<void(const std::string& text)> messageBox;
    // Starts the launcher (after the state machine ended, when a restart was
    // asked for).
    std::function<bool()> startLauncher;
    // The pack stage makes the program's folder the working directory.
    bool useProgramFolder = true;

    // Pieces of other parts of the client.
    std::function<bool()> createTooltipGenerator;
    std::function<void()> releaseTooltipGenerator;
    std::function<void(lua_State*)> registerGameUI;
    // The shell services: input, window services, input method, web page
    // window and the UI's application services (none: the messages and
    // records they handle are left to the default processing).
    std::function<std::unique_ptr<IShellExtension>(SWinApplication&)> createShell;
    // Loads "./misc/scui.cfg" for the UI main script (and frees it after):
    // false when it does not load (the scripts then come from the packs).
    std::function<bool()> loadUiBundle;
    std::function<void()> freeUiBundle;
};
SAppServices SDefaultAppServices();

class SApplicationBase;
class SStateFunctionBase {
public:
    virtual ~SStateFunctionBase() = default;
    virtual int32_t Run(SApplicationBase& app) = 0;
};

class SApplicationBase {
public:
    SApplicationBase();
    virtual ~SApplicationBase();
    SApplicationBase(const SApplicationBase&) = delete;
    SApplicationBase& operator=(const SApplicationBase&) = delete;

    // Start state: true moves to the normal state.
    virtual bool Init() = 0;
    // Sets the state to 0, publishes the application, runs the state driver
    // and starts the launcher when a restart was asked for. The process's
    // exit status: 0, or kExitStartFailed when the start failed.
    virtual int32_t Run();
    virtual bool CreateMainWindow() = 0;
    // Exit state.
    virtual void Shutdown() = 0;
    // Normal state: true stays.
    virtual bool NormalStateTick() = 0;
    virtual void RequestQuit() = 0;
    void SetRestart();
    virtual bool StartLauncher() = 0;
    virtual void RunUiScript(const char* text) = 0;

    void SetLaunchParams(const SLaunchParams& params) { m_LaunchParams = params; }
    const SLaunchParams& GetLaunchParams() const { return m_LaunchParams; }
    int32_t GetState() const { return m_nState; }
    // kExitStartFailed once the start failed, else 0.
    int32_t GetExitStatus() const { return m_nExitStatus; }
    bool IsRestartRequested() const { return m_bRestart.load(); }
    int32_t GetClientWidth() const { return m_nClientWidth; }
    int32_t GetClientHeight() const { return m_nClientHeight; }

protected:
    // Runs states until a state number has no entry.
    void RunStateDriver();
    // The start failed: the process ends with kExitStartFailed.
    void SetStartFailed() { m_nExitStatus = kExitStartFailed; }

    SWindowHandle m_hWnd = nullptr;
    int32_t m_nState = -1;
    int32_t m_nExitStatus = 0;
    std::map<int32_t, std::unique_ptr<SStateFunctionBase>> m_States;
    int32_t m_nClientWidth = 0;
    int32_t m_nClientHeight = 0;
    SLaunchParams m_LaunchParams;
    std::atomic<bool> m_bRestart{false};
};

// The process-wide current application (set by Run, never cleared).
SApplicationBase* SGetCurrentApp();
void SSetCurrentApp(SApplicationBase* app);

// One input record for the logic thread. It owns its text, so it can only be
// moved: the ring holds the text's address between the push, which releases
// it, and the pop, which takes it back.
struct SInputRecord {
    uint32_t type = 0;
    int32_t a = 0;
    int32_t b = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::unique_ptr<std::string> text;   // script text and composition string only
};
// The frame loops' sleep: the soonest of `waits` (milliseconds until some
// work is due; below 0: none of that kind waits), at most `cap`.
uint32_t SIdleWaitMs(std::initializer_list<int64_t> waits, uint32_t cap);
// The longest sleep of a frame loop with nothing due: signals and a lost
// wake are noticed within it.
inline constexpr uint32_t kIdleWaitCapMs = 1000;

inline constexpr uint32_t kInputRecordTypes = 19;
inline constexpr uint32_t kInputClose = 3;
inline constexpr uint32_t kInputScriptText = 18;

class SWinApplication final : public SApplicationBase {
public:
    explicit SWinApplication(SAppServices services = SDefaultAppServices());
    ~SWinApplication() override;

    bool Init() override;
    bool CreateMainWindow() override;
    void Shutdown() override;
    bool NormalStateTick() override;
    void RequestQuit() override;
    bool StartLauncher() override;
    void RunUiScript(const char* text) override;

    // Handles one window message through the message table (main thread).
    int64_t WindowProc(uint32_t message, uint64_t wParam, int64_t lParam, const SMessageData* data);
    // Posts a private message to the main window (any thread); the data is
    // owned by the message. False without a window.
    bool PostToMainWindow(uint32_t message, uint64_t wParam, int64_t lParam,
                          std::shared_ptr<const SMessageData> data = nullptr);
    // Queues an input record for the logic thread (main thread). False when
    // the ring is full (the record and its text are then dropped).
    bool PushInputRecord(SInputRecord&& record);

    // The UI tick: at most one UI update and draw per 33 ms.
    void UiTick();
    // How long the thread that runs the logic may sleep after a pass: until
    // the next frame callback, UI update or scene event is due, at most
    // kIdleWaitCapMs. Input, network frames and a stop end the sleep early.
    uint32_t LogicWaitMs();
    // Ends the sleep of the thread that runs the logic (any thread).
    void WakeLogic();
    // How often the logic thread was asked to wake early (tests).
    uint64_t LogicWakeCount() const { return m_LogicWake.SetCount(); }
    // The pump callback of the logic's blocking waits.
    static int32_t PumpCallback(void* app);

    // State for tests and the main job's log.
    IMainWindow* GetWindow() const { return m_pWindow.get(); }
    IUiManager* GetUiManager() const { return m_pUiManager.load(); }
    IGraphic* GetGraphic() const { return m_pGraphic; }
    SGameSettings& GetGameSettings() { return m_GameSettings; }
    const SStartupSettings& GetStartupSettings() const { return m_Settings; }
    bool IsMultiThread() const { return m_bMultiThread.load(); }
    bool IsStartupDone() const { return m_bStartupDone.load(); }
    bool IsUiCreated() const { return m_bUiCreated.load(); }
    int32_t GetStartupStage() const { return m_nStartupStage; }
    bool IsFullWindow() const { return m_bFullWindow; }
    bool HasLogicThread() const { return m_LogicThread.joinable(); }
    // The failure key the logic thread left for the main thread ("" for
    // none), and the detail that goes with it.
    std::string GetPendingError(std::string* detail = nullptr) const;
    uint32_t GetLastUiUpdate() const { return m_nLastUiUpdate.load(); }
    void WriteGameLog(const std::string& line);
    // A script error (ending in a line end) for the game log, where the UI's
    // script errors are; the launch password is written as "***".
    void WriteScriptError(const char* text);
    IShellExtension* GetShell() const { return m_pShell.get(); }

private:
    friend class SApplicationShellHost;

    using MessageHandler = int64_t (*)(SWinApplication& app, uint64_t wParam, int64_t lParam, const SMessageData* data);
    using InputHandler = void (*)(SWinApplication& app, const SInputRecord& record);

    void FillMessageTable();
    void FillHandlerTable();
    bool Dispatch(const SWindowMessage& msg);

    bool StartupStep();
    bool Frame();
    bool PakStage();
    bool GraphicsStage();
    bool ClientStage();
    bool UiStage();
    bool ScriptsStage();
    void Refresh();
    void RaiseStartupError(const char* key, const std::string& detail = {});

    // The logic thread.
    void StartLogicThread();
    void StopLogicThread();
    void LogicLoop();
    bool LogicPass();
    bool LogicStartup();
    void SetPendingError(const char* key, const std::string& detail = {});
    void DrainInputRing();
    bool PopInputRecord(SInputRecord* record);

    static void FlashCallback();
    static void NetWakeCallback(void* app);
    // Milliseconds until the next UI update; -1 without a UI.
    int64_t UiWaitMs() const;

    SAppServices m_Services;
    std::unique_ptr<IMainWindow> m_pWindow;
    IPakfileMgr* m_pPakMgr = nullptr;
    IGraphic* m_pGraphic = nullptr;
    IUiRenderer* m_pUiRenderer = nullptr;
    IGraphicWindow* m_pGraphicWindow = nullptr;
    bool m_bTooltipMade = false;
    std::atomic<IUiManager*> m_pUiManager{nullptr};
    SLuaUiScriptEnv m_UiScript;   // the UI manager's view of the client's Lua state
    std::atomic<IClientInterface*> m_pClient{nullptr};
    IAudio* m_pAudio = nullptr;

    bool m_bFullWindow = false;
    int32_t m_nStartupStage = 0;
    SStartupSettings m_Settings;
    SGameSettings m_GameSettings;
    std::string m_strLogoPath;
    SLogFileStream m_GameLog;   // a full disk is said once on standard error
    std::mutex m_GameLogLock;

    std::map<uint32_t, MessageHandler> m_MessageTable;
    std::array<InputHandler, kInputRecordTypes> m_HandlerTable{};

    // Shared by the main and the logic thread.
    std::atomic<bool> m_bMultiThread{false};
    std::atomic<bool> m_bUiCreated{false};
    std::atomic<bool> m_bStartupDone{false};
    std::atomic<bool> m_bStopRequest{false};
    std::atomic<bool> m_bFirstFrame{false};
    std::atomic<bool> m_bDeviceReadyWait{true};
    std::atomic<bool> m_bFlashRequest{false};
    std::atomic<uint32_t> m_nLastUiUpdate{0};
    // When the main thread last drew the scene (paces the frames of a
    // window that shows it).
    uint32_t m_nLastFrameDrawn = 0;
    mutable std::mutex m_PendingLock;
    std::string m_strPendingError;
    std::string m_strPendingDetail;
    // Why the UI start script did not run (empty while it did or was not
    // run): the scripts stage's failure then names the UI and the script.
    std::string m_strUiStartFault;

    // The logic thread and its input ring.
    std::thread m_LogicThread;
    // Computes the math tables while the rest of the start-up runs (joined
    // by the destructor).
    std::thread m_TablesWarmUp;
    std::atomic<bool> m_bLogicStop{false};
    // Ends the logic thread's sleep between passes: input, a network frame
    // or the stop.
    SAutoResetEvent m_LogicWake;
    SZeroedBlock m_RingStorage;
    SRingBuffer m_InputRing;

    // Last, so it goes first: it still reaches the window when it ends.
    std::unique_ptr<IShellExtension> m_pShell;
};
