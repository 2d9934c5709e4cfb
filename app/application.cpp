/*
 * Runs the client as a state machine. The start state reads settings, installs crash reporting and
 * creates the main window; the normal state steps through the start-up stages (packs, graphics,
 * client, UI, scripts) one per tick, then runs frames; the exit state shuts down in reverse order.
 * In single-thread mode the main thread pumps messages, ticks the client and UI, and renders. In
 * multi-thread mode a logic thread, started after the graphics stage, runs the remaining stages,
 * the client, the UI and the input ring, while the main thread pumps messages and renders. Window
 * messages reach the shell before the message table, and input records reach the shell before the
 * handler table. Threads share atomic flags and pointers, a locked pending error and the logic
 * wake event.
 */
#include "app/application.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/app_services.h"
#include "app/error_report.h"
#include "app/main_window.h"
#include "app/startup_checks.h"
#include "base/crash_filter.h"
#include "base/fixed_math.h"
#include "base/log.h"
#include "base/machine_info.h"
#include "base/process_services.h"
#include "config/res_bundle.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "layout/lo_ui_host.h"
#include "login/aes_ecb.h"
#include "luaapi/game_ui.h"
#include "pak/data_fault.h"
#include "pak/pak_manager.h"
#include "platform/graphics/graphic.h"
#include "sys/clock.h"
#include "sys/loose_path.h"
#include "platform/ui/ui_manager.h"
#include "platform/window/headless_window.h"
#include "platform/window/sdl_window.h"
#include "uitext/tooltip.h"

namespace {

// Set by Run. The destructor clears it only while it still points at the object being destroyed.
std::atomic<SApplicationBase*> g_currentApp{nullptr};

// The UI updates at most every 33 ms. The input ring holds 0x80000 bytes with records of up to 512
// bytes, and each input record is encoded in 32 bytes.
constexpr uint32_t kUiUpdateMs = 33;
constexpr uint32_t kRingSize = 0x80000;
constexpr uint32_t kRingRecordMax = 512;
constexpr uint32_t kRecordBytes = 32;

// Each state returns the index of the next state. Start goes to 1 on success and 2 on failure;
// normal stays at 1 until a tick fails; exit returns -1, which has no entry, so the driver stops.
class SStartState final : public SStateFunctionBase {
public:
    int32_t Run(SApplicationBase& app) override { return app.Init() ? 1 : 2; }
};
class SNormalState final : public SStateFunctionBase {
public:
    int32_t Run(SApplicationBase& app) override { return app.NormalStateTick() ? 1 : 2; }
};
class SExitState final : public SStateFunctionBase {
public:
    int32_t Run(SApplicationBase& app) override
    {
        app.Shutdown();
        return -1;
    }
};

// Little-endian regardless of host byte order, so 0x11223344 is stored as 44 33 22 11.
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}
void PutU64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t GetU64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}
// memcpy copies the bits without breaking aliasing rules, so a float survives the ring unchanged.
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
float BitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

void IgnoreGraphicEvent(int32_t, const void*) {}

// Handlers of the window messages.
int64_t OnCreate(SWinApplication&, uint64_t, int64_t, const SMessageData*) { return 0; }
// Destroying the window ends the message loop by posting a quit.
int64_t OnDestroy(SWinApplication& app, uint64_t, int64_t, const SMessageData*)
{
    if (IMainWindow* w = app.GetWindow())
        w->PostQuit(0);
    return 0;
}
int64_t OnPaint(SWinApplication&, uint64_t, int64_t, const SMessageData*)
{
    // Nothing to paint without a display; a windowing backend paints the
    // logo until the UI is ready.
    return 0;
}
// Closing the window does not destroy it; it asks the UI script. In multi-thread mode this happens
// through a record on the logic thread, which drives the UI.
int64_t OnClose(SWinApplication& app, uint64_t, int64_t, const SMessageData*)
{
    if (app.IsMultiThread()) {
        SInputRecord r;
        r.type = kInputClose;
        app.PushInputRecord(std::move(r));
    } else {
        app.RunUiScript("MainUI.OnClose()");
    }
    return 0;
}
int64_t OnEraseBackground(SWinApplication&, uint64_t, int64_t, const SMessageData*) { return 1; }
int64_t OnImeSetContext(SWinApplication&, uint64_t, int64_t, const SMessageData*) { return 0; }
int64_t OnGraphicsAction(SWinApplication& app, uint64_t, int64_t, const SMessageData*)
{
    if (IGraphic* g = app.GetGraphic())
        g->RunAction();
    return 0;
}

// Handlers of the input records (logic thread in multi-thread mode).
void InputChar(SWinApplication& app, const SInputRecord& r)
{
    if (IUiManager* ui = app.GetUiManager())
        ui->OnInput(r.a, r.b);
}
void InputClose(SWinApplication& app, const SInputRecord&) { app.RunUiScript("MainUI.OnClose()"); }
void InputImeSentenceMode(SWinApplication& app, const SInputRecord&) { app.RunUiScript("ChatWindow.Refresh()"); }
void InputImeEndComposition(SWinApplication& app, const SInputRecord&) { app.RunUiScript("IME.Hide()"); }
void InputRelayA(SWinApplication& app, const SInputRecord& r)
{
    if (IUiManager* ui = app.GetUiManager())
        ui->OnRelayA(r.a, r.b);
}
void InputRelayB(SWinApplication& app, const SInputRecord& r)
{
    if (IUiManager* ui = app.GetUiManager())
        ui->OnRelayB(r.a, r.b);
}
void InputRelayC(SWinApplication& app, const SInputRecord& r)
{
    if (IUiManager* ui = app.GetUiManager())
        ui->OnRelayC(r.a, r.b);
}
// Phase 0 goes to OnRelayD and phase 2 to OnRelayE; any other phase is dropped.
void InputRelayD(SWinApplication& app, const SInputRecord& r)
{
    IUiManager* ui = app.GetUiManager();
    if (ui == nullptr)
        return;
    if (r.b == 0)
        ui->OnRelayD(r.a);
    else if (r.b == 2)
        ui->OnRelayE(r.a);
}
// Plain script text. The text is freed when the record is reset by the next pop or destroyed.
void InputScriptText(SWinApplication& app, const SInputRecord& r)
{
    if (r.text != nullptr)
        app.RunUiScript(r.text->c_str());
}

} // namespace

// ------------------------------------------------------------ services

SAppServices SDefaultAppServices()
{
    SAppServices s;
    s.createWindow = []() -> std::unique_ptr<IMainWindow> {
        // A real window where there is a display (unless ZK_WINDOW=headless),
        // else the headless one.
        const char* choice = std::getenv("ZK_WINDOW");
        const bool headless = choice != nullptr && std::strcmp(choice, "headless") == 0;
        // A non-empty value other than "headless" only prints a warning; whether a display is
        // present then decides.
        if (choice != nullptr && *choice != '\0' && !headless)
            std::cerr << "window: ZK_WINDOW=\"" << choice
                      << "\" is not taken (\"headless\", or unset for a window where there is a display);"
                         " the display decides"
                      << std::endl;
        // A real window is tried only when DISPLAY or WAYLAND_DISPLAY is set. If it fails to open,
        // the reason is printed and the headless window is used.
        if (!headless && (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr)) {
            std::string whyNot;
            if (std::unique_ptr<SSdlWindow> sdl = SSdlWindow::Open(&whyNot)) {
                sdl->EnableSignalClose();
                // The run command waits for the user to close the window only on this word.
                std::cerr << "window: the game shows in a window (SDL video driver " << sdl->VideoDriver() << ")"
                          << std::endl;
                return sdl;
            }
            std::cerr << "window: the display cannot be opened (" << whyNot << "); running headless" << std::endl;
        }
        auto w = std::make_unique<SHeadlessWindow>();
        w->EnableSignalClose();
        return std::unique_ptr<IMainWindow>(std::move(w));
    };
    s.createPakMgr = [] { return SCreatePakfileMgr(); };
    s.createGraphic = [] { return SCreateGraphic(); };
    // The UI's windows lay their rich text out with the layout engine.
    s.createUiManager = [] { return SCreateUiManager(SGetLayoutRichTextFactory()); };
    // The interface is released through Release in Shutdown.
    s.createClientInterface = []() -> IClientInterface* { return new SClientInterface(); };
    s.gameConfigs = [] { return GetGameConfigs(); };
    s.uiLogger = [] { return GetUiLogger(); };
    s.multiProcessor = SIsMultiProcessor;
    // Adapts the service's parameter order to SReadStartupSettings.
    s.readSettings = [](std::ostream* gameLog, int32_t startMode, SStartupSettings* settings) {
        return SReadStartupSettings(settings, gameLog, startMode);
    };
    s.configureReport = [](const SStartupSettings& settings, const SLaunchParams& launch, SWinApplication* app) {
        SErrorReportConfig c;
        c.gameLog = SGetGameLog();
        c.dumpNamePart = launch.dumpName;
        c.reportName = settings.reportName;
        c.dumpUrl = settings.dumpUrl;
        c.errorDir = settings.errorDir;
        c.password = launch.password;
        // The error reporter minimises the main window through this lambda, which captures the
        // application pointer.
        c.minimiseMainWindow = [app] {
            if (IMainWindow* w = app->GetWindow())
                w->Show(wm::kShowMinimize);
        };
        SConfigureErrorReport(c);
    };
    s.shutdownProcess = [] { ShutdownProcessServices(); };
    // Init builds the prefix from the sanitised dump name.
    s.installCrashFilter = [](const std::string& prefix) {
        SInstallDumpFilter(prefix.c_str(), SCrashCallback);
        SKeepDumpFilter();
    };
    s.reportFailure = [](const char* key, const std::string& detail) { ReportStartupFailure(key, detail); };
    s.messageBox = [](const std::string& text) { std::fprintf(stderr, "[message] %s\n", text.c_str()); };
    s.startLauncher = [] { return SStartLauncherIn(SProgramFolder()); };
    s.createShell = [](SWinApplication& app) { return SCreateAppShell(app); };
    // The UI stage: the tooltip generator first (none fails the stage), then
    // the UI's own Lua modules on the client's state.
    s.createTooltipGenerator = [] { return SGetTooltipGenerator() != nullptr; };
    s.releaseTooltipGenerator = [] {
        if (STooltipGenerator* g = STooltipGenerator::Current())
            g->Release();
    };
    s.registerGameUI = [](lua_State* L) { SRegisterGameUI(L); };
    s.loadUiBundle = [] { return SLoadUiBundle(); };
    s.freeUiBundle = [] { SFreeFileBundle(kBundleScui); };
    return s;
}

// ------------------------------------------------------------ base part

SApplicationBase* SGetCurrentApp() { return g_currentApp.load(); }
void SSetCurrentApp(SApplicationBase* app) { g_currentApp.store(app); }

SApplicationBase::SApplicationBase() = default;
SApplicationBase::~SApplicationBase()
{
    // The game log hook and the window services ask for the current
    // application: a gone one is never answered.
    SApplicationBase* self = this;
    // compare_exchange leaves a different current application in place when a non-current one is
    // destroyed.
    g_currentApp.compare_exchange_strong(self, nullptr);
}

int32_t SApplicationBase::Run()
{
    // State 0 is the start state. The driver returns once a state index has no entry, and a
    // requested restart starts the launcher afterwards.
    m_nState = 0;
    SSetCurrentApp(this);
    RunStateDriver();
    if (m_bRestart.load())
        StartLauncher();
    return m_nExitStatus;
}

void SApplicationBase::SetRestart()
{
    // The quit is posted first; Run reads the restart flag only after the driver has ended.
    RequestQuit();
    m_bRestart.store(true);
}

void SApplicationBase::RunStateDriver()
{
    for (;;) {
        // A missing or null entry ends the loop, so -1 from the exit state stops it.
        auto it = m_States.find(m_nState);
        if (it == m_States.end() || !it->second)
            return;
        m_nState = it->second->Run(*this);
    }
}

// ------------------------------------------------------------ construction

SWinApplication::SWinApplication(SAppServices services)
    : m_Services(std::move(services)),
      m_GameSettings(m_Services.gameConfigs ? m_Services.gameConfigs() : nullptr)
{
    m_States[0] = std::make_unique<SStartState>();
    m_States[1] = std::make_unique<SNormalState>();
    m_States[2] = std::make_unique<SExitState>();
    FillMessageTable();
    FillHandlerTable();
    // The shell exists from construction, so WindowProc can consult it for the first message the
    // window sends.
    if (m_Services.createShell)
        m_pShell = m_Services.createShell(*this);
    // Zeroed pages: the input ring is touched only as far as input fills it.
    if (m_RingStorage.Allocate(kRingSize))
        m_InputRing.InitZeroed(kRingSize, kRingRecordMax, m_RingStorage.Get());
    // In the folder the process was started in, emptied; other processes
    // may read it while the client runs. One that cannot be opened, or that
    // stops taking lines (a full disk), is said on standard error.
    m_GameLog.Open("vmc_game.log");
}

SWinApplication::~SWinApplication()
{
    // The logic thread stops first, then the warm-up thread is joined. Each pop resets r and frees
    // the previous record's text, and r's destructor frees the last one.
    StopLogicThread();
    if (m_TablesWarmUp.joinable())
        m_TablesWarmUp.join();
    // Records that never reached the logic thread still own their texts.
    SInputRecord r;
    while (PopInputRecord(&r)) {
    }
    if (m_GameLog.is_open())
        m_GameLog.close();
}

void SWinApplication::FillMessageTable()
{
    m_MessageTable = {
        {wm::kCreate, OnCreate},
        {wm::kDestroy, OnDestroy},
        {wm::kPaint, OnPaint},
        {wm::kClose, OnClose},
        {wm::kEraseBkgnd, OnEraseBackground},
        {wm::kImeSetContext, OnImeSetContext},
        {UM_GRAPHICSACTION, OnGraphicsAction},
        {UM_SAVECONFIGS,
         [](SWinApplication& app, uint64_t, int64_t, const SMessageData*) -> int64_t {
             // UM_SAVECONFIGS saves the configs on the main thread.
             if (app.m_Services.gameConfigs)
                 app.m_Services.gameConfigs()->Save();
             return 0;
         }},
    };
}

void SWinApplication::FillHandlerTable()
{
    // Indexed by record type. Types 2, 4 and 5 all pass a and b to the UI's OnInput, and unfilled
    // entries stay null, which DrainInputRing skips.
    m_HandlerTable[2] = InputChar;
    m_HandlerTable[kInputClose] = InputClose;
    m_HandlerTable[4] = InputChar;
    m_HandlerTable[5] = InputChar;
    m_HandlerTable[11] = InputImeSentenceMode;
    m_HandlerTable[13] = InputImeEndComposition;
    m_HandlerTable[14] = InputRelayA;
    m_HandlerTable[15] = InputRelayB;
    m_HandlerTable[16] = InputRelayC;
    m_HandlerTable[17] = InputRelayD;
    m_HandlerTable[kInputScriptText] = InputScriptText;
}

void SWinApplication::WriteGameLog(const std::string& line)
{
    // The main and logic threads both write here. Each line is flushed at once so other readers of
    // the file see it.
    std::lock_guard<std::mutex> hold(m_GameLogLock);
    if (!m_GameLog.is_open())
        return;
    m_GameLog << line;
    m_GameLog.flush();
}

void SWinApplication::WriteScriptError(const char* text)
{
    // The launch password is removed from the script error before it is logged.
    WriteGameLog(RemoveSecret(text != nullptr ? text : "", m_LaunchParams.password));
}

// ------------------------------------------------------------ start state

bool SWinApplication::Init()
{
    WriteGameLog("Begin init application.\n");
    // The settings reader gets the log only when it opened. A failure marks the start as failed,
    // so the start state moves to exit.
    if (!m_Services.readSettings ||
        !m_Services.readSettings(m_GameLog.is_open() ? &m_GameLog : nullptr, m_LaunchParams.startMode,
                                 &m_Settings)) {
        SetStartFailed();
        return false;
    }
    if (m_Services.configureReport)
        m_Services.configureReport(m_Settings, m_LaunchParams, this);
    // The dump name comes from the command line: only plain name bytes go
    // into the file name.
    if (m_Services.installCrashFilter)
        m_Services.installCrashFilter("VMCVL_" + SSafeNamePart(m_LaunchParams.dumpName) + "_");
    // The client core takes the math tables once the configuration is
    // loaded, and the login manager installs its key after that (the crypto
    // library's first use loads its configuration); prepared from here on
    // (after the crash reporter's fork), both are ready by then instead of
    // holding up the first frame.
    if (!m_TablesWarmUp.joinable()) {
        try {
            // The thread is started only once, and the destructor joins it.
            m_TablesWarmUp = std::thread([] {
                SMathUtility tables;
                tables.Init();
                SWarmUpAesCipher();
            });
        } catch (const std::system_error&) {
            // Computed when first taken, as without this.
        }
    }
    if (!CreateMainWindow()) {
        if (m_Services.messageBox)
            m_Services.messageBox(SReadAppString("CREATE_WND_FAILED"));
        SetStartFailed();
        return false;
    }
    return true;
}

bool SWinApplication::CreateMainWindow()
{
    if (!m_Services.createWindow)
        return false;
    m_pWindow = m_Services.createWindow();
    if (!m_pWindow)
        return false;
    std::string logo;
    // The logo path stays empty when the pack does not resolve.
    if (plat::ResolveLoosePath(".\\paks\\znk_velmora_logo.spk", &logo))
        m_strLogoPath = logo;
    if (!m_pWindow->RegisterClass("VM Game"))
        return false;
    // Without configs the window is full-window.
    IGameConfigs* configs = m_Services.gameConfigs ? m_Services.gameConfigs() : nullptr;
    if (configs != nullptr) {
        configs->Open("common_configs", "", 0);
        m_bFullWindow = configs->GetBool("GameConfigs", "FullWindow", true);
    } else {
        m_bFullWindow = true;
    }
    const uint32_t style = m_bFullWindow ? wm::kStylePopup : wm::kStyleWindowed;
    int32_t wantedWidth = 0, wantedHeight = 0;
    // Full-window asks for the screen size; windowed asks for the stored size or 0, and
    // SChooseWindowSize settles the final size.
    if (m_bFullWindow) {
        wantedWidth = m_pWindow->ScreenWidth();
        wantedHeight = m_pWindow->ScreenHeight();
    } else if (configs != nullptr) {
        wantedWidth = configs->GetValue("GameConfigs", "WndWidth", 0);
        wantedHeight = configs->GetValue("GameConfigs", "WndHeight", 0);
    }
    const SWindowSizeChoice size = SChooseWindowSize(m_bFullWindow, style, wantedWidth, wantedHeight,
                                                     m_pWindow->CurrentDisplayMode(), m_pWindow->DisplayModes(),
                                                     *m_pWindow);
    // The chosen size is written back only when the chooser asks for it.
    if (size.storeSize && configs != nullptr) {
        configs->SetValue("GameConfigs", "WndWidth", size.clientWidth);
        configs->SetValue("GameConfigs", "WndHeight", size.clientHeight);
    }
    m_nClientWidth = size.clientWidth;
    m_nClientHeight = size.clientHeight;

    SWindowCreateDesc desc;
    desc.className = "VM Game";
    desc.title = SComposeWindowTitle(m_LaunchParams);
    desc.style = style;
    desc.width = size.windowRect.Width();
    desc.height = size.windowRect.Height();
    if (!m_pWindow->Create(desc))
        return false;
    if (m_bFullWindow) {
        m_pWindow->SetTopmost(true);
    } else {
        const SWindowRect desk = m_pWindow->DesktopRect();
        // A windowed window is centred on the desktop: a 1920-wide desktop and a 1280-wide window
        // give x = 320.
        m_pWindow->Move((desk.Width() - desc.width) / 2, (desk.Height() - desc.height) / 2, desc.width, desc.height,
                        true);
        m_pWindow->Show(wm::kShowShow);
    }
    m_hWnd = m_pWindow->Handle();
    // The shell is told after the handle is known and before the final show.
    if (m_pShell)
        m_pShell->OnWindowCreated();
    m_pWindow->Show(wm::kShowShow);
    return true;
}

// ------------------------------------------------------------ exit state

void SWinApplication::Shutdown()
{
    // Whatever path led here, the logic thread has ended before anything it
    // uses goes away.
    StopLogicThread();
    // The shell goes second, so the web window closes before the configs are saved and the UI,
    // client, renderer, audio, graphics, packs and window are released in that order. Each pointer
    // is cleared as it is released, and exchange leaves the atomic ones to a single releaser.
    if (m_pShell)
        m_pShell->OnShutdown();
    if (m_Services.gameConfigs)
        m_Services.gameConfigs()->Save();
    if (IUiManager* ui = m_pUiManager.exchange(nullptr)) {
        // The error reporter forgets the UI before it is released.
        SSetErrorReportUiManager(nullptr);
        ui->Release();
    }
    if (m_bTooltipMade) {
        if (m_Services.releaseTooltipGenerator)
            m_Services.releaseTooltipGenerator();
        m_bTooltipMade = false;
    }
    if (IClientInterface* client = m_pClient.exchange(nullptr)) {
        client->Shutdown();
        client->Release();
    }
    if (m_pUiRenderer != nullptr) {
        m_pUiRenderer->Release();
        m_pUiRenderer = nullptr;
    }
    if (m_pAudio != nullptr) {
        m_pAudio->Release();
        m_pAudio = nullptr;
    }
    if (m_pGraphic != nullptr) {
        m_pGraphic->Release();
        m_pGraphic = nullptr;
    }
    if (m_pGraphicWindow != nullptr) {
        m_pGraphicWindow->Release();
        m_pGraphicWindow = nullptr;
    }
    if (m_pPakMgr != nullptr) {
        m_pPakMgr->Shutdown();
        m_pPakMgr->Release();
        m_pPakMgr = nullptr;
        SSetPakfileMgr(nullptr);
    }
    if (m_pWindow)
        m_pWindow->Destroy();
    m_hWnd = nullptr;
    if (m_Services.shutdownProcess)
        m_Services.shutdownProcess();
}

void SWinApplication::RequestQuit()
{
    IUiLogger* logger = m_Services.uiLogger ? m_Services.uiLogger() : nullptr;
    // A UI logger holding an error reports one failure before the quit is posted; the quit then
    // ends StartupStep or Frame.
    if (logger != nullptr && logger->HasError() && m_Services.reportFailure)
        m_Services.reportFailure(kKeyOccuredError, {});
    if (m_pWindow)
        m_pWindow->PostQuit(0);
}

bool SWinApplication::StartLauncher()
{
    return m_Services.startLauncher && m_Services.startLauncher();
}

void SWinApplication::RunUiScript(const char* text)
{
    // Before the UI stage there is no UI and the script is ignored.
    if (IUiManager* ui = m_pUiManager.load())
        ui->DoString(text);
}

// ------------------------------------------------------------ messages

int64_t SWinApplication::WindowProc(uint32_t message, uint64_t wParam, int64_t lParam, const SMessageData* data)
{
    int64_t result = 0;
    // The shell goes first, then the message table, then the window's default procedure.
    if (m_pShell && m_pShell->HandleMessage(message, wParam, lParam, data, &result))
        return result;
    auto it = m_MessageTable.find(message);
    if (it != m_MessageTable.end() && it->second != nullptr)
        return it->second(*this, wParam, lParam, data);
    return m_pWindow ? m_pWindow->DefaultProcedure(message, wParam, lParam) : 0;
}

bool SWinApplication::Dispatch(const SWindowMessage& msg)
{
    WindowProc(msg.message, msg.wParam, msg.lParam, msg.data.get());
    return true;
}

bool SWinApplication::PostToMainWindow(uint32_t message, uint64_t wParam, int64_t lParam,
                                       std::shared_ptr<const SMessageData> data)
{
    return m_pWindow && m_pWindow->PostMessage(message, wParam, lParam, std::move(data));
}

bool SWinApplication::PushInputRecord(SInputRecord&& record)
{
    // Layout: type at 0, a at 4, b at 8, x at 12, y at 16, zeros at 20 to 23, and the text pointer
    // at 24.
    uint8_t bytes[kRecordBytes] = {};
    PutU32(bytes, record.type);
    PutU32(bytes + 4, static_cast<uint32_t>(record.a));
    PutU32(bytes + 8, static_cast<uint32_t>(record.b));
    PutU32(bytes + 12, FloatBits(record.x));
    PutU32(bytes + 16, FloatBits(record.y));
    PutU64(bytes + 24, reinterpret_cast<uintptr_t>(record.text.get()));
    if (!m_InputRing.PushRecord(bytes, kRecordBytes))
        return false;   // the record still owns its text and frees it
    (void)record.text.release();   // the ring holds it until the pop
    // Wakes the logic thread, or the main window's wait in single-thread mode, so the record is
    // drained promptly.
    WakeLogic();
    return true;
}

bool SWinApplication::PopInputRecord(SInputRecord* record)
{
    uint32_t length = 0;
    const uint8_t* bytes = m_InputRing.PopRecord(&length);
    // An empty ring ends the drain.
    if (bytes == nullptr)
        return false;
    *record = SInputRecord();   // frees the text of the record it held
    if (length != kRecordBytes)
        return true;   // not one of ours: a record of no type
    record->type = GetU32(bytes);
    record->a = static_cast<int32_t>(GetU32(bytes + 4));
    record->b = static_cast<int32_t>(GetU32(bytes + 8));
    record->x = BitsFloat(GetU32(bytes + 12));
    record->y = BitsFloat(GetU32(bytes + 16));
    // Takes back ownership of the text that PushInputRecord released into the ring.
    record->text.reset(reinterpret_cast<std::string*>(static_cast<uintptr_t>(GetU64(bytes + 24))));
    return true;
}

void SWinApplication::DrainInputRing()
{
    SInputRecord r;
    // r is reused, so each pop frees the previous record's text. Types past the table, or with
    // null entries, are ignored.
    while (PopInputRecord(&r)) {
        if (m_pShell && m_pShell->HandleInput(r)) {
            // handled by the shell services
        } else if (r.type < kInputRecordTypes && m_HandlerTable[r.type] != nullptr) {
            m_HandlerTable[r.type](*this, r);
        }
    }
}

// ------------------------------------------------------------ normal state

bool SWinApplication::NormalStateTick()
{
    // In multi-thread mode StartupStep runs only stages 0 and 1 and the logic thread does the
    // rest. In single-thread mode the steps continue until start-up is done.
    if (m_bMultiThread.load())
        return m_nStartupStage > 1 ? Frame() : StartupStep();
    return m_bStartupDone.load() ? Frame() : StartupStep();
}

void SWinApplication::RaiseStartupError(const char* key, const std::string& detail)
{
    SetStartFailed();
    if (m_Services.reportFailure)
        m_Services.reportFailure(key, detail);
}

bool SWinApplication::StartupStep()
{
    SWindowMessage msg;
    // Every queued message is handled before the stage runs, except mouse moves, which are
    // discarded. A quit ends the normal state, and in multi-thread mode it stops the logic thread
    // first.
    while (m_pWindow && m_pWindow->PeekMessage(&msg)) {
        if (msg.message == wm::kMouseMove)
            continue;
        if (msg.message == wm::kQuit) {
            if (m_bMultiThread.load()) {
                m_bStopRequest.store(true);
                StopLogicThread();
            }
            return false;
        }
        Dispatch(msg);
    }
    switch (m_nStartupStage) {
    case 0:
        if (!PakStage()) {
            RaiseStartupError(kKeyPakInitFailed);
            return false;
        }
        m_nStartupStage = 1;
        return true;
    case 1:
        if (!GraphicsStage()) {
            RaiseStartupError(kKeyGraphicInitFailed);
            return false;
        }
        m_nStartupStage = 2;
        // Past stage 1 in multi-thread mode NormalStateTick calls only Frame, so stages 2 and 3
        // here run in single-thread mode.
        if (m_bMultiThread.load())
            StartLogicThread();
        return true;
    case 2:
        if (!ClientStage()) {
            RaiseStartupError(kKeyLogicInitFailed);
            return false;
        }
        m_nStartupStage = 3;
        return true;
    case 3:
        if (!UiStage()) {
            RaiseStartupError(kKeyGameUiInitFailed);
            return false;
        }
        // One frame is drawn before waiting for the UI to become ready.
        if (m_pGraphic != nullptr)
            m_pGraphic->RenderFrame();
        m_nStartupStage = 4;
        m_bUiCreated.store(true);
        // Frames run until the UI reports ready, and a failing frame ends the start-up.
        while (IUiManager* ui = m_pUiManager.load()) {
            if (ui->IsReady())
                break;
            if (!Frame())
                return false;
        }
        if (!ScriptsStage()) {
            RaiseStartupError(kKeyLogicInitFailed, m_strUiStartFault);
            return false;
        }
        WriteGameLog("Init application succeed.\n");
        m_bStartupDone.store(true);
        return true;
    default:
        return true;
    }
}

bool SWinApplication::Frame()
{
    std::string detail;
    // A key stored by the logic thread turns into a start-up failure here on the main thread.
    const std::string pending = GetPendingError(&detail);
    if (!pending.empty()) {
        // The logic thread stored the key as its last act; it has ended or
        // is about to.
        StopLogicThread();
        RaiseStartupError(pending.c_str(), detail);
        return false;
    }
    bool tookMessage = false;
    SWindowMessage msg;
    // At most one message is handled per frame, and drawing happens only on frames that took none,
    // so a burst of messages is handled before the next picture.
    if (m_pWindow && m_pWindow->PeekMessage(&msg)) {
        if (msg.message == wm::kQuit) {
            if (!m_bMultiThread.load())
                return false;
            m_bStopRequest.store(true);
            StopLogicThread();
            RunUiScript("SExit()");
            return false;
        }
        Dispatch(msg);
        tookMessage = true;
    }
    if (m_pShell)
        m_pShell->PlaceCursor();
    if (m_pGraphic != nullptr) {
        // After start-up the graphics are active unless the window is minimised; before that, they
        // are active once the UI exists.
        const bool active =
            m_bStartupDone.load() ? !(m_pWindow && m_pWindow->IsMinimised()) : m_bUiCreated.load();
        if (active != m_pGraphic->IsActive())
            m_pGraphic->SetActive(active);
    }
    const bool multi = m_bMultiThread.load();
    // In multi-thread mode, once the UI exists and until the device is ready, only the graphics
    // window ticks and nothing is rendered.
    if (multi && m_bDeviceReadyWait.load() && m_bUiCreated.load() && m_pGraphic != nullptr) {
        if (!m_pGraphic->IsDeviceReady()) {
            if (m_pGraphicWindow != nullptr)
                m_pGraphicWindow->Tick();
            return true;
        }
        m_bDeviceReadyWait.store(false);
    }
    if (!multi) {
        if (m_bStartupDone.load()) {
            // The start background scene is shown once, on the first frame after start-up.
            if (!m_bFirstFrame.load()) {
                RunUiScript("LoginMgr:ShowStartBackScence();");
                m_bFirstFrame.store(true);
            }
            if (IClientInterface* client = m_pClient.load())
                client->Tick();
        }
        if (!tookMessage) {
            if (m_pGraphicWindow != nullptr)
                m_pGraphicWindow->Tick();
            UiTick();
            if (m_pGraphic != nullptr)
                m_pGraphic->RenderFrame();
            m_nLastFrameDrawn = plat::TickCount();
        }
    } else if (!tookMessage) {
        if (m_pGraphicWindow != nullptr)
            m_pGraphicWindow->Tick();
        if (m_pGraphic != nullptr)
            m_pGraphic->RenderFrame();
        m_nLastFrameDrawn = plat::TickCount();
    }
    if (m_pShell)
        m_pShell->OnMainFrame();
    if (m_bFlashRequest.exchange(false)) {
        if (m_pShell)
            m_pShell->FlashIfInactive();
        else if (m_pWindow)
            m_pWindow->Flash(true);
    }
    if (!tookMessage && m_pWindow) {
        // Nothing was queued: sleep until a message comes or the next work
        // is due. The frame drawn here follows the UI's updates; with one
        // thread the logic's own work is due sooner (none while it starts:
        // the start-up loops through here).
        uint32_t wait = kUiUpdateMs;
        // Single-thread example: logic due in 10 ms and a 16 ms display interval with 5 ms since
        // the last picture give min(33, 10) = 10, then min(10, 11) = 10. Before start-up is done
        // the wait is 0, so the loop keeps spinning.
        if (!multi)
            wait = m_bStartupDone.load() ? std::min(wait, LogicWaitMs()) : 0;
        // A window that shows the scene gets a picture every frame of its
        // display, so what moves is seen moving; a headless one does not.
        if (const uint32_t interval = m_pWindow->FrameIntervalMs(); interval > 0) {
            const uint32_t since = plat::TicksSince(plat::TickCount(), m_nLastFrameDrawn);
            wait = std::min(wait, since >= interval ? 0u : interval - since);
        }
        if (wait > 0)
            m_pWindow->WaitMessage(wait);
    }
    return true;
}

void SWinApplication::UiTick()
{
    IUiManager* ui = m_pUiManager.load();
    if (ui == nullptr)
        return;
    const uint32_t now = plat::TickCount();
    // Unsigned subtraction survives tick wrap. 40 ms elapsed passes 0.04 seconds to Update.
    const uint32_t elapsed = now - m_nLastUiUpdate.load();
    if (elapsed < kUiUpdateMs)
        return;
    m_nLastUiUpdate.store(now);
    ui->Update(static_cast<float>(elapsed) * 0.001f);
    ui->Render();
    if (m_pShell)
        m_pShell->OnUiUpdate(now);
}

void SWinApplication::Refresh()
{
    // Only single-thread mode renders here; the main thread renders in the other mode.
    if (!m_bMultiThread.load() && m_pGraphic != nullptr)
        m_pGraphic->RenderFrame();
}

// ------------------------------------------------------------ stages

bool SWinApplication::PakStage()
{
    // The optional change to the program folder must succeed. Files under settings/ and scripts/
    // may then come only from the packs.
    if (m_Services.useProgramFolder) {
        const std::string folder = SProgramFolder();
        if (folder.empty() || chdir(folder.c_str()) != 0)
            return false;
    }
    if (!m_Services.createPakMgr)
        return false;
    m_pPakMgr = m_Services.createPakMgr();
    if (m_pPakMgr == nullptr)
        return false;
    if (!m_pPakMgr->Init("./paklist.txt", 0, m_LaunchParams.downloadAddress.c_str()))
        return false;
    m_pPakMgr->AddOnlyInPak("settings/");
    m_pPakMgr->AddOnlyInPak("scripts/");
    SSetPakfileMgr(m_pPakMgr);
    return true;
}

bool SWinApplication::GraphicsStage()
{
    // The thread mode is decided here, before anything else in this stage, and logged.
    m_bMultiThread.store(m_Services.multiProcessor && m_Services.multiProcessor() != 0);
    if (m_Services.createGraphic)
        m_pGraphic = m_Services.createGraphic();
    WriteGameLog("Multi thread = " + std::to_string(m_bMultiThread.load() ? 1 : 0) + "\n");
    if (m_pGraphic == nullptr)
        return false;
    SGraphicDisplayDesc display;
    display.window = m_hWnd;
    display.clientWidth = m_nClientWidth;
    display.clientHeight = m_nClientHeight;
    display.multiThread = m_bMultiThread.load() ? 1 : 0;
    display.fullWindow = m_bFullWindow ? 1 : 0;
    display.pakMgr = m_pPakMgr;
    display.reserved = 0;
    display.postedRequests = 0;
    SGraphicStartDesc start;
    // The download start is 1 only for a non-normal start mode with a download address.
    start.downloadStart = m_LaunchParams.startMode != kStartNormal && m_LaunchParams.HasDownloadAddress() ? 1 : 0;
    start.reserved = -1;
    if (m_pGraphic->Init(display, start) == 0)
        return false;
    m_pGraphicWindow = m_pGraphic->CreateWindowTarget();
    if (m_pGraphicWindow == nullptr || m_pGraphicWindow->Init(nullptr, m_hWnd, 0) == 0)
        return false;
    // Pointer motion and the wheel of the window object reach the input
    // rules through the input display.
    m_pGraphicWindow->SetInputDisplay(m_pShell ? m_pShell->InputDisplay() : nullptr);
    m_pUiRenderer = m_pGraphic->CreateUiRenderer();
    if (m_pUiRenderer == nullptr)
        return false;
    m_pAudio = m_pGraphic->CreateAudio();
    if (m_pAudio == nullptr)
        return false;
    // The graphics stay inactive until Frame decides otherwise.
    m_pAudio->Init(1.0f, 32, 1);
    m_pGraphic->SetEventCallback(IgnoreGraphicEvent);
    m_GameSettings.ApplyStoredSettings(m_pGraphic, m_pAudio, m_pWindow ? m_pWindow->ScreenWidth() : 0,
                                       m_pWindow ? m_pWindow->ScreenHeight() : 0);
    m_pGraphic->SetScreenshotDir(m_Settings.screenshotDir.c_str());
    m_pGraphic->SetActive(false);
    return true;
}

bool SWinApplication::ClientStage()
{
    // Runs only once even though both start-up paths call it. The client is stored before Init, so
    // Shutdown releases it even when Init fails.
    if (m_pClient.load() != nullptr)
        return true;
    IClientInterface* client = m_Services.createClientInterface ? m_Services.createClientInterface() : nullptr;
    if (client == nullptr)
        return false;
    m_pClient.store(client);
    client->SetNetWake(&SWinApplication::NetWakeCallback, this);
    return client->Init(m_pGraphic) != 0;
}

bool SWinApplication::UiStage()
{
    // The tooltip generator comes first and a failure ends the stage. The UI manager is stored
    // before its Init, so Shutdown releases it on any later failure.
    if (m_Services.createTooltipGenerator) {
        if (!m_Services.createTooltipGenerator()) {
            WriteGameLog("Create tooltip generator failed.\n");
            return false;
        }
        m_bTooltipMade = true;
    }
    IClientInterface* client = m_pClient.load();
    if (m_Services.registerGameUI && client != nullptr)
        m_Services.registerGameUI(client->GetLuaState());
    IUiManager* ui = m_Services.createUiManager ? m_Services.createUiManager() : nullptr;
    if (ui == nullptr) {
        WriteGameLog("Create ui manager failed.\n");
        return false;
    }
    m_pUiManager.store(ui);
    SSetErrorReportUiManager(ui);
    if (client == nullptr) {
        WriteGameLog("m_Client is null point.\n");
        return false;
    }
    m_UiScript.SetLuaState(client->GetLuaState());
    if (!ui->Init(m_GameLog.is_open() ? &m_GameLog : nullptr, m_pUiRenderer,
                  m_UiScript.GetLuaState() != nullptr ? &m_UiScript : nullptr, 0, m_pGraphic,
                  m_pAudio, m_pPakMgr, m_pShell ? m_pShell->AppHelper() : nullptr)) {
        WriteGameLog("Initialize ui manager failed.\n");
        return false;
    }
    ui->Resize(m_nClientWidth, m_nClientHeight, 0);
    if (!ui->SetStandaloneMode(m_LaunchParams.startMode != kStartWeb))
        return false;
    // The UI timer restarts here, so the first update measures from the end of this stage.
    m_nLastUiUpdate.store(plat::TickCount());
    return true;
}

bool SWinApplication::ScriptsStage()
{
    IClientInterface* client = m_pClient.load();
    // The client calls PumpCallback, with this application as context, and FlashCallback after
    // this.
    if (client == nullptr || !client->InitLogic(m_pAudio, 0, PumpCallback, this, FlashCallback))
        return false;
    Refresh();
    IUiManager* ui = m_pUiManager.load();
    if (ui == nullptr)
        return true;
    const bool local = m_pPakMgr != nullptr && m_pPakMgr->IsLocal() != 0;
    // Only a loaded bundle may serve the UI's scripts: without one they come
    // from the packs.
    const bool bundle = !local && m_Services.loadUiBundle && m_Services.loadUiBundle();
    if (bundle) {
        if (SClientCore* core = SGetClientCore())
            if (IScriptEnv* env = core->GetScriptEnv())
                env->SetScriptLoader(core);
    }
    // A UI whose start script does not run to its end shows nothing and
    // never logs in: the start fails, naming the script and where it came
    // from (its Lua error is on standard error and in the game log before).
    const bool ran = ui->DoString("dofile('./scripts/ui/znk_main.lua')");
    m_strUiStartFault = SUiStartScriptFault(ran, bundle);
    if (bundle) {
        if (SClientCore* core = SGetClientCore())
            if (IScriptEnv* env = core->GetScriptEnv())
                env->SetScriptLoader(nullptr);
        if (m_Services.freeUiBundle)
            m_Services.freeUiBundle();
    }
    if (!m_strUiStartFault.empty()) {
        SReportDataFault(m_strUiStartFault + "; the start-up stops");
        return false;
    }
    Refresh();

    // Outside text reaches the scripts as Lua values, never as Lua source.
    const SLaunchParams& p = m_LaunchParams;
    // A valid port goes to the script as an integer; otherwise the original text is passed as a
    // string.
    const uint32_t port = SValidPort(p.port);
    const SUiScriptArg initIp[] = {SUiScriptArg::String(p.host),
                                   port != 0 ? SUiScriptArg::Integer(port) : SUiScriptArg::String(p.port)};
    ui->CallScript("Login.SetInitIP", initIp, 2);
    Refresh();
    const SUiScriptArg autoLogin[] = {SUiScriptArg::String(p.account), SUiScriptArg::String(p.password)};
    ui->CallScript("Login.SetAutoLogin", autoLogin, 2);
    IGameConfigs* configs = m_Services.gameConfigs ? m_Services.gameConfigs() : nullptr;
    const bool hide = configs != nullptr && configs->GetBool("GameConfigs", "HideLogin", false);
    const SUiScriptArg hideArg[] = {SUiScriptArg::Integer(hide ? 1 : 0)};
    ui->CallScript("Login.SetAlwaysHide", hideArg, 1);

    const SUiScriptArg isAdult[] = {SUiScriptArg::Integer(p.isAdult)};
    ui->CallScript("Login.SetIsAdult", isAdult, 1);
    const SUiScriptArg gameId[] = {SUiScriptArg::Integer(p.gameId)};
    ui->CallScript("Login.SetGameID", gameId, 1);
    const SUiScriptArg verifyType[] = {SUiScriptArg::Integer(p.verifyType)};
    ui->CallScript("Login.SetVerifyType", verifyType, 1);
    const SUiScriptArg timeStamp[] = {SUiScriptArg::Integer(p.timeStamp)};
    ui->CallScript("Login.SetTimeStamp", timeStamp, 1);
    const SUiScriptArg sign[] = {SUiScriptArg::String(p.sign)};
    ui->CallScript("Login.SetSign", sign, 1);
    const SUiScriptArg userId[] = {SUiScriptArg::String(p.userId)};
    ui->CallScript("Login.SetUserID", userId, 1);
    const SUiScriptArg serverId[] = {SUiScriptArg::String(p.serverId)};
    ui->CallScript("Login.SetServerID", serverId, 1);
    SSendRegisterUrlToScripts(ui, m_Settings);
    Refresh();
    SSendGlobalVarsToScripts(ui, m_Settings);
    return true;
}

// ------------------------------------------------------------ logic thread

std::string SWinApplication::GetPendingError(std::string* detail) const
{
    // An empty key means no pending error.
    std::lock_guard<std::mutex> hold(m_PendingLock);
    if (detail != nullptr)
        *detail = m_strPendingDetail;
    return m_strPendingError;
}

void SWinApplication::SetPendingError(const char* key, const std::string& detail)
{
    std::lock_guard<std::mutex> hold(m_PendingLock);
    m_strPendingError = key;
    m_strPendingDetail = detail;
}

void SWinApplication::StartLogicThread()
{
    // Starting an already running thread does nothing.
    if (m_LogicThread.joinable())
        return;
    m_bLogicStop.store(false);
    try {
        m_LogicThread = std::thread(&SWinApplication::LogicLoop, this);
    } catch (const std::system_error&) {
        // No logic: the main thread keeps pumping and drawing.
    }
}

void SWinApplication::StopLogicThread()
{
    // The event stays set until the logic thread waits: a stop made between
    // its check of the flag and its wait still ends that wait.
    m_bLogicStop.store(true);
    m_LogicWake.Set();
    // m_bStopRequest also makes PumpCallback return 0, so client work calling back ends as well.
    m_bStopRequest.store(true);
    if (m_LogicThread.joinable())
        m_LogicThread.join();
}

void SWinApplication::LogicLoop()
{
    // Each pass is followed by a sleep until the next due work or a wake; a failed pass ends the
    // thread.
    while (!m_bLogicStop.load()) {
        if (!LogicPass())
            return;
        const uint32_t wait = LogicWaitMs();
        if (wait > 0)
            m_LogicWake.WaitFor(wait);
    }
}

uint32_t SIdleWaitMs(std::initializer_list<int64_t> waits, uint32_t cap)
{
    // The smallest non-negative wait below the cap wins, and negative entries mean no deadline.
    // {-1, 12, 40} with cap 100 gives 12, and all -1 gives the cap.
    int64_t next = cap;
    for (const int64_t w : waits)
        if (w >= 0 && w < next)
            next = w;
    return static_cast<uint32_t>(next);
}

int64_t SWinApplication::UiWaitMs() const
{
    if (m_pUiManager.load() == nullptr)
        return -1;
    const uint32_t elapsed = plat::TicksSince(plat::TickCount(), m_nLastUiUpdate.load());
    // Without a UI there is no deadline; with 20 ms elapsed the wait is 13.
    return elapsed >= kUiUpdateMs ? 0 : kUiUpdateMs - elapsed;
}

uint32_t SWinApplication::LogicWaitMs()
{
    IClientInterface* client = m_pClient.load();
    return SIdleWaitMs({client != nullptr ? client->MsUntilDue() : -1, UiWaitMs(),
                        m_pGraphic != nullptr ? m_pGraphic->MsUntilEvent() : -1},
                       kIdleWaitCapMs);
}

void SWinApplication::WakeLogic()
{
    // Multi-thread mode sets the logic event; single-thread mode wakes the main window's message
    // wait.
    if (m_bMultiThread.load())
        m_LogicWake.Set();
    else if (m_pWindow)
        m_pWindow->Wake();
}

void SWinApplication::NetWakeCallback(void* app)
{
    static_cast<SWinApplication*>(app)->WakeLogic();
}

bool SWinApplication::LogicStartup()
{
    // Failures store a key for Frame to raise on the main thread. UM_UICREATED tells the main
    // window the UI exists, and the loop then ticks the UI until it is ready or a stop is
    // requested.
    if (m_pClient.load() == nullptr && !ClientStage()) {
        SetPendingError(kKeyLogicInitFailed);
        return false;
    }
    if (!UiStage()) {
        SetPendingError(kKeyGameUiInitFailed);
        return false;
    }
    m_bUiCreated.store(true);
    UiTick();
    PostToMainWindow(UM_UICREATED, 0, 0);
    m_nLastUiUpdate.store(plat::TickCount());
    for (;;) {
        IUiManager* ui = m_pUiManager.load();
        if (ui != nullptr && ui->IsReady())
            break;
        // A quit while the UI is still loading ends the wait at once.
        if (m_bLogicStop.load())
            return false;
        UiTick();
        std::this_thread::yield();
    }
    if (!ScriptsStage()) {
        SetPendingError(kKeyLogicInitFailed, m_strUiStartFault);
        return false;
    }
    m_bStartupDone.store(true);
    WriteGameLog("Init application succeed.\n");
    return true;
}

bool SWinApplication::LogicPass()
{
    // Start-up runs within the first passes. After it, each pass drains input, ticks the client
    // and UI, and runs a logic frame.
    if (!m_bStartupDone.load() && !LogicStartup())
        return false;
    DrainInputRing();
    if (!m_bFirstFrame.load()) {
        RunUiScript("LoginMgr:ShowStartBackScence();");
        m_bFirstFrame.store(true);
    }
    if (IClientInterface* client = m_pClient.load())
        client->Tick();
    UiTick();
    if (m_pGraphic != nullptr)
        m_pGraphic->LogicFrame();
    return true;
}

int32_t SWinApplication::PumpCallback(void* context)
{
    auto* app = static_cast<SWinApplication*>(context);
    // Returns 0 without work once a stop is requested. Otherwise it keeps the client alive and the
    // UI updating, and either renders or drains input depending on the mode.
    if (app == nullptr || app->m_bStopRequest.load())
        return 0;
    if (IClientInterface* client = app->m_pClient.load())
        client->KeepAlive();
    app->UiTick();
    if (!app->m_bMultiThread.load()) {
        if (app->m_pGraphic != nullptr)
            app->m_pGraphic->RenderFrame();
    } else {
        app->DrainInputRing();
        if (app->m_pGraphic != nullptr)
            app->m_pGraphic->LogicFrame();
    }
    return 1;
}

void SWinApplication::FlashCallback()
{
    // The callback receives no context, so it uses the current application. The flag is taken by
    // the next Frame, and the wake ends that frame's wait.
    if (auto* app = dynamic_cast<SWinApplication*>(SGetCurrentApp())) {
        app->m_bFlashRequest.store(true);
        if (app->m_pWindow)
            app->m_pWindow->Wake();
    }
}
