/*
 * A World hands the application an SAppServices whose factory lambdas build fakes that all write
 * to one shared Journal, and it keeps raw pointers to the last fake of each kind so a test can
 * drive or inspect it. Counted gives each reference-counted fake a count that starts at 1 and
 * makes its final Release journal "release <name>" before deleting the object, so the journal
 * records the order of teardown. WorldSetup flags choose which factory returns null and which Init
 * answers failure. The pointers World keeps are not cleared when an object deletes itself; they
 * hold only while the application still has a reference.
 */
#pragma once
// Recording fakes of everything the application object drives: each call
// that matters to an order is written to one journal ("release graphic",
// "ui DoString SExit()"...), and each fake can be told to fail.
#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/application.h"
#include "core/client_interface.h"
#include "pak/pak_manager.h"
#include "platform/graphics/graphic.h"
#include "platform/ui/ui_manager.h"
#include "platform/window/headless_window.h"

namespace apptest {

// A mutex-guarded list of lines; every query runs over the copy that Lines() takes, so a test can
// read while other threads are still adding lines.
class Journal {
public:
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_lines.push_back(line);
    }
    // Returns a copy taken under the lock, so later Adds never change what a caller holds.
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_lines;
    }
    // Lines that start with `prefix`, in order.
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        // rfind with start 0 can only match at position 0, so this is a prefix test: "ui " picks
        // "ui Init" and "ui DoString ..." but not "audio Init".
        std::vector<std::string> out;
        for (const std::string& l : Lines())
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
    // Counts whole-line matches only; "ui Init" does not count "ui Init x".
    int Count(const std::string& line) const
    {
        const auto lines = Lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    bool Has(const std::string& line) const { return Count(line) > 0; }
    // Index of the first occurrence, -1 when absent.
    int IndexOf(const std::string& line) const
    {
        const auto lines = Lines();
        auto it = std::find(lines.begin(), lines.end(), line);
        // The index is into one snapshot, so comparing two IndexOf results orders events only when
        // both lines were already written.
        return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
    }

private:
    // Mutable so that the const queries can still lock.
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

template <class I>
class Counted : public I {
public:
    Counted(Journal* j, std::string name) : m_journal(j), m_name(std::move(name)) {}
    int32_t AddRef() override { return ++m_ref; }
    // The journal line is written before delete this because it reads m_journal and m_name;
    // afterwards only the local `left` is used. Example: a new object at 1, AddRef gives 2,
    // Release gives 1, and the next Release gives 0, journals "release graphic" and deletes it.
    int32_t Release() override
    {
        const int32_t left = --m_ref;
        if (left == 0) {
            m_journal->Add("release " + m_name);
            delete this;
        }
        return left;
    }
    int32_t GetRefCount() override { return m_ref.load(); }

protected:
    Journal* m_journal;
    std::string m_name;
    // Starts at 1: whoever created the object holds the first reference.
    std::atomic<int32_t> m_ref{1};
};

class FakeRenderer final : public Counted<IUiRenderer> {
public:
    explicit FakeRenderer(Journal* j) : Counted(j, "renderer") {}
};

class FakeGraphicWindow final : public Counted<IGraphicWindow> {
public:
    explicit FakeGraphicWindow(Journal* j) : Counted(j, "graphic window") {}
    int32_t Init(SModuleHandle, SWindowHandle, int32_t) override { return 1; }
    void SetInputDisplay(IInputDisplay*) override {}
    // Counts ticks so a test can tell whether the loop drove the window.
    void Tick() override { ticks.fetch_add(1); }
    std::atomic<int> ticks{0};
};

class FakeAudio final : public Counted<IAudio> {
public:
    explicit FakeAudio(Journal* j) : Counted(j, "audio") {}
    void Init(float, int32_t, int32_t) override { m_journal->Add("audio Init"); }
    void PlaySound(const char*, float, float, int32_t, int32_t, int32_t, int32_t) override {}
    void PlaySoundOnObject(const char*, float, int32_t, uint32_t, int32_t, int32_t) override {}
    void SetMusicVolume(float) override {}
    void SetSoundVolume(float) override {}
    float GetMusicVolume(bool) override { return 0.5f; }
    float GetSoundVolume(bool) override { return 0.5f; }
};

// What a fake graphics object should refuse.
struct GraphicFaults {
    bool init = false;
    bool window = false;
    bool renderer = false;
    bool audio = false;
};

// Init and the Create calls answer failure or null according to the GraphicFaults it was built
// with.
class FakeGraphic final : public Counted<IGraphic> {
public:
    FakeGraphic(Journal* j, GraphicFaults f) : Counted(j, "graphic"), m_faults(f) {}
    int32_t Init(const SGraphicDisplayDesc& d, const SGraphicStartDesc& s) override
    {
        // With multiThread 1 and downloadStart 0 the line reads "graphic Init mt=1 download=0".
        m_journal->Add("graphic Init mt=" + std::to_string(d.multiThread) + " download=" +
                       std::to_string(s.downloadStart));
        return m_faults.init ? 0 : 1;
    }
    IGraphicWindow* CreateWindowTarget() override
    {
        // The last window made is kept in the public `window`; it deletes itself on its final
        // Release, so the pointer is usable only while that window is still held.
        return m_faults.window ? nullptr : (window = new FakeGraphicWindow(m_journal));
    }
    IUiRenderer* CreateUiRenderer() override { return m_faults.renderer ? nullptr : new FakeRenderer(m_journal); }
    IAudio* CreateAudio() override { return m_faults.audio ? nullptr : new FakeAudio(m_journal); }
    void RenderFrame() override { frames.fetch_add(1); }
    void LogicFrame() override { logicFrames.fetch_add(1); }
    int64_t MsUntilEvent() override { return eventWait.load(); }
    void SetActive(bool a) override { m_active.store(a); }
    bool IsActive() override { return m_active.load(); }
    bool IsDeviceReady() override { return deviceReady.load(); }
    void SetScreenshotDir(const char* dir) override { m_journal->Add(std::string("graphic screenshots ") + dir); }
    void SetEventCallback(SGraphicEventCallback) override {}
    void SetDisplayQuality(int32_t) override {}
    int32_t GetDisplayQuality(bool) override { return 2; }
    void SetMouseSensitivity(float) override {}
    float GetMouseSensitivity(bool) override { return 0.4f; }
    void ResizeTarget(const SGraphicTargetRect&) override {}
    void SetOverlayWindow(bool) override {}
    void RunAction() override { m_journal->Add("graphic RunAction"); }
    void SetTimeScale(float) override {}
    void SetRepresentCallback(SRepresentCallback) override {}
    bool GetDeviceDescription(char*, uint32_t*, uint32_t*) override { return false; }

    std::atomic<int> frames{0};
    std::atomic<int> logicFrames{0};
    std::atomic<bool> deviceReady{true};
    // Starts at -1; a test stores another value to change what MsUntilEvent answers.
    std::atomic<int64_t> eventWait{-1};   // MsUntilEvent's answer
    FakeGraphicWindow* window = nullptr;

private:
    GraphicFaults m_faults;
    std::atomic<bool> m_active{false};
};

// A UI manager that journals what it is asked to run and, for the calls with
// arguments, keeps the arguments as given.
class FakeUiManager final : public Counted<IUiManager> {
public:
    // `ready` points at World::uiReady, so a test can flip readiness while the application runs;
    // null means always ready.
    FakeUiManager(Journal* j, bool failInit, std::atomic<bool>* ready)
        : Counted(j, "ui manager"), m_failInit(failInit), m_ready(ready) {}
    bool Init(std::ostream*, IUiRenderer*, IUiScriptEnv*, int32_t, IGraphic*, IAudio*, IPakfileMgr*,
              IUIAppHelper*) override
    {
        m_journal->Add("ui Init");
        return !m_failInit;
    }
    void Resize(int32_t w, int32_t h, int32_t) override {}
    bool SetStandaloneMode(bool s) override
    {
        m_journal->Add(std::string("ui Standalone ") + (s ? "1" : "0"));
        return true;
    }
    bool IsReady() override { return m_ready == nullptr || m_ready->load(); }
    // Updates() copies under the same lock, so the test can read the recorded frame times while
    // the application keeps updating.
    void Update(float seconds) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        updates.push_back(seconds);
    }
    void Render() override {}
    // Journals first, then runs the hook, then answers false only for a text equal to failingText.
    bool DoString(const char* text) override
    {
        m_journal->Add(std::string("ui DoString ") + text);
        if (onDoString)
            onDoString(text);
        return failingText != text;
    }
    // A text that does not run (DoString answers false).
    std::string failingText;
    // Called with each text after it is journaled and before DoString answers.
    std::function<void(const std::string&)> onDoString;
    // Integers are written as " #n" and texts quoted using their length, so a text need not end in
    // a zero byte: path "a.b" with the integer 3 and the text "hi" gives "ui Call a.b #3 'hi'".
    bool CallScript(const char* path, const SUiScriptArg* args, int32_t count) override
    {
        std::string line = std::string("ui Call ") + path;
        for (int32_t i = 0; i < count; ++i) {
            if (args[i].kind == SUiScriptArg::kInteger)
                line += " #" + std::to_string(args[i].integer);
            else
                line += " '" + std::string(args[i].text, args[i].length) + "'";
        }
        m_journal->Add(line);
        return true;
    }
    void OnInput(int32_t kind, int32_t value) override
    {
        m_journal->Add("ui OnInput " + std::to_string(kind) + " " + std::to_string(value));
    }
    int32_t OnMouse(int32_t, int32_t, int32_t) override { return 0; }
    void OnRelayA(int32_t, int32_t) override {}
    void OnRelayB(int32_t, int32_t) override {}
    void OnRelayC(int32_t, int32_t) override {}
    void OnRelayD(int32_t) override {}
    void OnRelayE(int32_t) override {}
    void OnFocusLost() override {}
    void Notify(int32_t) override {}

    std::vector<float> Updates()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return updates;
    }

private:
    bool m_failInit;
    std::atomic<bool>* m_ready;
    std::mutex m_lock;
    std::vector<float> updates;
};

// A client interface with its own Lua state (base libraries open), so a real
// UI manager can run in it.
class FakeClient final : public Counted<IClientInterface> {
public:
    // Owns its Lua state; the destructor closes it, which happens when the final Release deletes
    // the client.
    FakeClient(Journal* j, bool failInit, bool failLogic) : Counted(j, "client"), m_failInit(failInit), m_failLogic(failLogic)
    {
        m_L = luaL_newstate();
        luaL_openlibs(m_L);
    }
    ~FakeClient() override { lua_close(m_L); }
    int32_t Init(IGraphic*) override
    {
        m_journal->Add("client Init");
        return m_failInit ? 0 : 1;
    }
    // Keeps the pump function and its context so a test can call the pump itself.
    int32_t InitLogic(IAudio*, int32_t, SPumpFunc pump, void* ctx, SFlashWindowFunc) override
    {
        m_journal->Add("client InitLogic");
        pumpFunc = pump;
        pumpContext = ctx;
        return m_failLogic ? 0 : 1;
    }
    lua_State* GetLuaState() override { return m_L; }
    void Tick() override { ticks.fetch_add(1); }
    void KeepAlive() override {}
    void UpdateClock() override {}
    void Shutdown() override { m_journal->Add("client Shutdown"); }
    int64_t MsUntilDue() override { return dueWait.load(); }
    // The context is stored before the function, and FrameArrives loads the function first, so a
    // thread that sees the new function also sees its context.
    void SetNetWake(SNetWakeFunc wake, void* context) override
    {
        netWakeContext.store(context);
        netWake.store(wake);
    }
    // What the network client would do when a frame arrives.
    void FrameArrives()
    {
        // Does nothing until SetNetWake has stored a function.
        if (SNetWakeFunc wake = netWake.load())
            wake(netWakeContext.load());
    }

    std::atomic<int> ticks{0};
    std::atomic<int64_t> dueWait{-1};   // MsUntilDue's answer
    std::atomic<SNetWakeFunc> netWake{nullptr};
    std::atomic<void*> netWakeContext{nullptr};
    SPumpFunc pumpFunc = nullptr;
    void* pumpContext = nullptr;

private:
    bool m_failInit, m_failLogic;
    lua_State* m_L;
};

// Init journals the list and the download argument, writing "(null)" when there is no download
// text.
class FakePakMgr final : public Counted<IPakfileMgr> {
public:
    FakePakMgr(Journal* j, bool failInit, bool local) : Counted(j, "pak"), m_failInit(failInit), m_local(local) {}
    int Init(const char* list, uint32_t, const char* download) override
    {
        m_journal->Add(std::string("pak Init ") + list + " '" + (download ? download : "(null)") + "'");
        return m_failInit ? 0 : 1;
    }
    void Shutdown() override { m_journal->Add("pak Shutdown"); }
    int CheckPacks(const char*, std::vector<SPakCheckFailure>*) override { return 1; }
    int NeedUpdate(const char*) override { return 0; }
    int Exists(const char*) override { return 0; }
    int RequestDownload(const char*, int) override { return 0; }
    const void* PopDownloadEvent() override { return nullptr; }
    void CancelDownload(const char*) override {}
    void SetDownloadSpeedCap(int32_t) override {}
    void AddOnlyInPak(const char* t) override { m_journal->Add(std::string("pak OnlyInPak ") + t); }
    // Answers from the `local` flag of WorldSetup.
    int IsLocal() override { return m_local ? 1 : 0; }

private:
    bool m_failInit, m_local;
};

// Not reference counted: World owns it and hands out its address, so it lives exactly as long as
// the World.
class FakeConfigs final : public IGameConfigs {
public:
    explicit FakeConfigs(Journal* j) : m_journal(j) {}
    void Open(const char* name, const char*, int32_t) override { m_journal->Add(std::string("configs Open ") + name); }
    bool Save() override
    {
        m_journal->Add("configs Save");
        return true;
    }
    int32_t GetInt(const char*, const char*, int32_t d) override { return d; }
    int32_t GetValue(const char*, const char*, int32_t d) override { return d; }
    std::string GetString(const char*, const char*, const char* d) override { return d; }
    bool GetBool(const char*, const char* key, bool d) override
    {
        // Only FullWindow and HideLogin come from the public fields; every other key answers the
        // caller's default.
        return std::string(key) == "FullWindow" ? fullWindow : (std::string(key) == "HideLogin" ? hideLogin : d);
    }
    void SetInt(const char*, const char*, int32_t) override {}
    // Journals section, key and value, e.g. "configs SetValue s k 3".
    void SetValue(const char* s, const char* k, int32_t v) override
    {
        m_journal->Add(std::string("configs SetValue ") + s + " " + k + " " + std::to_string(v));
    }
    void SetString(const char*, const char*, const char*) override {}
    void SetBool(const char*, const char*, bool) override {}

    bool fullWindow = false;
    bool hideLogin = false;

private:
    Journal* m_journal;
};

// LogError sets the flag and Clear resets it, so a test can see whether an error was logged since
// the last Clear.
class FakeUiLogger final : public IUiLogger {
public:
    bool HasError() override { return error; }
    void LogError(std::ostream*, const char*) override { error = true; }
    void Clear() override { error = false; }
    // A null text is kept as an empty string.
    void SetSecret(const char* text) override { secret = text != nullptr ? text : ""; }
    bool error = false;
    std::string secret;
};

// Which piece fails, and how the world looks.
struct WorldSetup {
    bool settingsFail = false;
    bool windowFail = false;
    bool pakFail = false;
    bool noGraphic = false;
    GraphicFaults graphic;
    bool clientInitFail = false;
    bool uiCreateFail = false;
    bool uiInitFail = false;
    bool logicFail = false;
    bool startScriptFails = false;   // the UI start script does not run
    bool local = false;
    // More than 1 makes the multiProcessor service answer 1, else 0.
    int32_t processors = 1;
    bool realUi = false;   // the UI manager of this build in the fake client's Lua state
    SStartupSettings settings;
};

// A world of fakes and the services that hand them out.
class World {
public:
    // The journal is declared before the configs, so configs is built after the journal it writes
    // to.
    explicit World(WorldSetup s = {}) : setup(std::move(s)), configs(&journal) {}

    // Every lambda captures this, so the World must outlive the services and whatever application
    // uses them.
    SAppServices Services()
    {
        SAppServices sv;
        // The window is owned by the returned unique_ptr; World keeps only a raw pointer to it.
        sv.createWindow = [this]() -> std::unique_ptr<IMainWindow> {
            journal.Add("window made");
            auto w = std::make_unique<SHeadlessWindow>();
            w->FailCreate(setup.windowFail);
            window = w.get();
            return w;
        };
        sv.createPakMgr = [this]() -> IPakfileMgr* { return new FakePakMgr(&journal, setup.pakFail, setup.local); };
        sv.createGraphic = [this]() -> IGraphic* {
            if (setup.noGraphic)
                return nullptr;
            // Each call makes a new graphic and overwrites the kept pointer.
            graphic = new FakeGraphic(&journal, setup.graphic);
            return graphic;
        };
        sv.createUiManager = [this]() -> IUiManager* {
            if (setup.uiCreateFail)
                return nullptr;
            // The real UI manager is neither recorded in `ui` nor journaled by a fake, so `ui`
            // stays null in this setup.
            if (setup.realUi)
                return SCreateUiManager();
            ui = new FakeUiManager(&journal, setup.uiInitFail, &uiReady);
            // DoString then answers false for exactly this text and for no other.
            if (setup.startScriptFails)
                ui->failingText = "dofile('./scripts/ui/znk_main.lua')";
            return ui;
        };
        sv.createClientInterface = [this]() -> IClientInterface* {
            client = new FakeClient(&journal, setup.clientInitFail, setup.logicFail);
            return client;
        };
        sv.gameConfigs = [this]() -> IGameConfigs* { return &configs; };
        sv.uiLogger = [this]() -> IUiLogger* { return &logger; };
        sv.multiProcessor = [this] { return setup.processors > 1 ? 1 : 0; };
        // Journals before it may fail, so the journal shows that settings were asked for even when
        // the read fails.
        sv.readSettings = [this](std::ostream*, int32_t, SStartupSettings* v) {
            journal.Add("settings read");
            if (setup.settingsFail)
                return false;
            *v = setup.settings;
            return true;
        };
        sv.configureReport = [this](const SStartupSettings&, const SLaunchParams&, SWinApplication*) {
            journal.Add("error report configured");
        };
        sv.shutdownProcess = [this] { journal.Add("process shutdown"); };
        sv.installCrashFilter = [this](const std::string& prefix) { journal.Add("crash filter " + prefix); };
        sv.reportFailure = [this](const char* key, const std::string& detail) {
            // A key "k" with detail "d" gives "report k (d)"; an empty detail gives just "report
            // k".
            journal.Add(std::string("report ") + key + (detail.empty() ? "" : " (" + detail + ")"));
        };
        sv.messageBox = [this](const std::string& text) { journal.Add("message box " + text); };
        sv.startLauncher = [this] {
            journal.Add("launcher");
            return true;
        };
        sv.useProgramFolder = false;
        return sv;
    }

    WorldSetup setup;
    Journal journal;
    FakeConfigs configs;
    FakeUiLogger logger;
    // Starts true, so the fake UI manager reports ready unless a test clears it.
    std::atomic<bool> uiReady{true};
    SHeadlessWindow* window = nullptr;
    FakeGraphic* graphic = nullptr;
    FakeUiManager* ui = nullptr;
    FakeClient* client = nullptr;
};

} // namespace apptest
