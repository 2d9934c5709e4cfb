/*
 * Keeps the process-wide state the game logic runs with (graphics and audio devices, pump, flash
 * and wake callbacks, network client, debug server, current background music) and drives start-up,
 * frames and shutdown through the client core. Init must come before InitLogic: Init sets the
 * geometry library, makes the debug server, builds the math and navigation tables, loads the
 * configuration through a hook and creates the core, which InitLogic initialises after making the
 * network client and pools. Each stage that succeeds sets a member flag, so Shutdown releases only
 * what was built and then clears the globals for a later run.
 */
#include "core/client_interface.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "base/fixed_math.h"
#include "base/log.h"
#include "base/machine_info.h"
#include "base/process_services.h"
#include "core/client_core.h"
#include "core/core_dispatch.h"
#include "core/net_client.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/graphic.h"
#include "sys/clock.h"
#include "script/script_dbg.h"

namespace {

// A copy of what SSetClientInterfaceHooks was last given; Init, InitLogic and Shutdown read each
// hook at the moment its step runs.
SClientInterfaceHooks g_hooks;
IGraphic* g_pGraphic = nullptr;
IAudio* g_pAudio = nullptr;
int32_t g_nLogicFlag = 0;
SPumpFunc g_pPump = nullptr;
void* g_pPumpContext = nullptr;
SFlashWindowFunc g_pFlash = nullptr;
IClient* g_pNetClient = nullptr;
// Kept apart from the network client so that a wake set before InitLogic still reaches the client
// InitLogic creates.
SNetWakeFunc g_pNetWake = nullptr;
void* g_pNetWakeContext = nullptr;
// Logic thread only.
std::string g_backgroundMusic;
// Used both to fade the old track out and to fade the new one in.
constexpr int32_t kMusicFadeMs = 1500;
// A new track starts at this volume and is faded up to 1.0 over kMusicFadeMs.
constexpr float kMusicStartVolume = 0.1f;
IScriptRemoteDbgSvr* g_pDebugServer = nullptr;

// Notes the locale the process runs with, then runs the logic in "C".
void CheckLocale()
{
    // A null locale argument only queries the current locale without changing it.
    if (const char* current = std::setlocale(LC_ALL, nullptr)) {
        STraceLog("Chking CurLocale:");
        STraceLog(current);
    }
    // The "C" locale fixes number formatting and parsing, for example '.' as the decimal point,
    // whatever the user's settings.
    const bool ok = std::setlocale(LC_ALL, "C") != nullptr;
    STraceLog(ok ? "Locale sucess" : "Locale failed");
}

} // namespace

void SSetClientInterfaceHooks(const SClientInterfaceHooks& hooks) { g_hooks = hooks; }
const SClientInterfaceHooks& SGetClientInterfaceHooks() { return g_hooks; }

IGraphic* SGetGraphic() { return g_pGraphic; }
IAudio* SGetAudio() { return g_pAudio; }
void SSetLogicDevices(IGraphic* graphic, IAudio* audio)
{
    g_pGraphic = graphic;
    g_pAudio = audio;
}
int32_t SGetLogicFlag() { return g_nLogicFlag; }
// With no pump the answer is 1, so a loading loop that stops on 0 keeps going.
int32_t SPumpOnce() { return g_pPump != nullptr ? g_pPump(g_pPumpContext) : 1; }
bool SHasPumpFunc() { return g_pPump != nullptr; }

int32_t SWaitAndPump(int32_t ms)
{
    if (ms <= 0)
        return 0;
    const uint32_t start = plat::TickCount();
    uint32_t passed = 0;
    // Elapsed time is measured again each round, so a slow pump ends the loop after fewer rounds
    // and the answer can exceed `ms`.
    while ((passed = plat::TicksSince(plat::TickCount(), start)) < static_cast<uint32_t>(ms)) {
        if (g_pPump != nullptr)
            g_pPump(g_pPumpContext);   // its answer does not end the wait
        plat::SleepMs(1);
    }
    // Clamped because the elapsed count is unsigned and could exceed what int32_t holds.
    return static_cast<int32_t>(std::min<uint32_t>(passed, INT32_MAX));
}
void SSetPumpFuncForTest(SPumpFunc pump, void* context)
{
    g_pPump = pump;
    g_pPumpContext = context;
}
SFlashWindowFunc SGetFlashWindowFunc() { return g_pFlash; }

void SPlaySoundByName(const char* name, int64_t emitter, int32_t value, int32_t loop)
{
    if (g_pAudio == nullptr || name == nullptr || *name == 0)
        return;
    // Any negative emitter plays everywhere at full volume; otherwise the emitter becomes a 32-bit
    // object handle, e.g. 5 plays on object 5.
    if (emitter < 0)
        g_pAudio->PlaySound(name, 1.0f, 1.0f, loop, 0, -1, 0);
    else
        g_pAudio->PlaySoundOnObject(name, 1.0f, loop, static_cast<uint32_t>(emitter), 1, value);
}

void SPlayBackgroundMusic(const char* name, int32_t loop, int32_t force)
{
    if (g_pAudio == nullptr)
        return;
    const std::string next = name != nullptr ? name : "";
    // Current "a" and name "a": force 0 returns here, force 1 replays it; an empty name equal to
    // an empty current track never does anything.
    if (next == g_backgroundMusic && (force == 0 || next.empty()))
        return;
    // A forced restart of the same name is not faded out, only played again.
    if (!g_backgroundMusic.empty() && next != g_backgroundMusic)
        g_pAudio->FadeSound(g_backgroundMusic.c_str(), 0.0f, kMusicFadeMs, 1, -1);
    // Stored before the empty check so that an empty name clears the current name after its
    // fade-out.
    g_backgroundMusic = next;
    if (next.empty())
        return;
    g_pAudio->PlaySound(next.c_str(), kMusicStartVolume, 1.0f, loop, 0, -1, 0);
    g_pAudio->FadeSound(next.c_str(), 1.0f, kMusicFadeMs, 1, -1);
}

const char* SGetBackgroundMusic() { return g_backgroundMusic.c_str(); }

IClient* SGetNetClient() { return g_pNetClient; }
IScriptRemoteDbgSvr* SGetDebugServer() { return g_pDebugServer; }

int32_t SClientInterface::Init(IGraphic* graphic)
{
    // Stored even when a later step fails.
    g_pGraphic = graphic;
    // The maps' geometry comes from the same library.
    SSetGeometryLibrary(graphic != nullptr ? graphic->GetGeometryLibrary() : nullptr);
    // A debug server left by an earlier Init without Shutdown fails this Init.
    if (g_pDebugServer != nullptr) {
        SGlobalLog().Printf("Scripts Failed");
        return 0;
    }
    // Created dormant: the client never starts it.
    g_pDebugServer = g_hooks.createDebugServer != nullptr ? g_hooks.createDebugServer()
                                                          : SCreateScriptRemoteDbgSvr();
    if (g_pDebugServer == nullptr) {
        SGlobalLog().Printf("Scripts Failed");
        return 0;
    }
    if (!g_MathUtility.Init()) {
        SGlobalLog().Printf("g_MathUtility Init Failed");
        return 0;
    }
    // Each flag is set as soon as its step succeeds, so Shutdown releases it even when a later
    // step returns 0.
    m_bMathBuilt = true;
    if (!SNavInit()) {
        SGlobalLog().Printf("SNavInit Init Failed");
        return 0;
    }
    m_bNavBuilt = true;
    if (g_hooks.initLogicCfg != nullptr) {
        // Set before the hook runs, so releaseLogicCfg still runs at shutdown when initLogicCfg
        // fails.
        m_bCfgStarted = true;
        // The logic must not run on tables that did not load.
        if (!g_hooks.initLogicCfg()) {
            SGlobalLog().Printf("LogicCfg Init Failed");
            return 0;
        }
    }
    // An existing core is left untouched and Init answers 0.
    if (SGetClientCore() != nullptr)
        return 0;
    // SNewClientCore's answer becomes Init's answer.
    return SNewClientCore(g_hooks.moduleFactories);
}

int32_t SClientInterface::InitLogic(IAudio* audio, int32_t flag, SPumpFunc pump, void* pumpContext,
                                    SFlashWindowFunc flash)
{
    g_pAudio = audio;
    g_nLogicFlag = flag;
    g_pPump = pump;
    g_pPumpContext = pumpContext;
    g_pFlash = flash;
    SClearUnownedMsgLengths();
    // An existing network client counts as failure rather than being reused.
    if (g_pNetClient != nullptr || (g_pNetClient = SCreateClient()) == nullptr) {
        SGlobalLog().Printf("NetWork Init Failed");
        return 0;
    }
    // Hands over the wake stored by an earlier SetNetWake.
    g_pNetClient->SetReceiveWake(g_pNetWake, g_pNetWakeContext);
    // Set before the pool hooks run, so Shutdown frees the pools even when initGlobalData fails.
    m_bPoolsMade = true;
    if (g_hooks.createPlayerPool != nullptr)
        g_hooks.createPlayerPool();
    if (g_hooks.initGlobalData != nullptr && !g_hooks.initGlobalData()) {
        SGlobalLog().Printf("GlobalData Failed");
        return 0;
    }
    SClientCore* core = SGetClientCore();
    // The core initialises only after the network client, pools and global data exist.
    if (core == nullptr || !core->Init()) {
        SGlobalLog().Printf("InitCore Failed");
        return 0;
    }
    if (g_hooks.freeStartupBundles != nullptr)
        g_hooks.freeStartupBundles();
    CheckLocale();
    // Only a fully successful InitLogic sets this, and only then does Shutdown call
    // ShutdownProcessServices.
    m_bLogicInit = 1;
    return 1;
}

lua_State* SClientInterface::GetLuaState()
{
    IScriptEnv* env = SGetScriptEnv();
    return env != nullptr ? env->GetLuaState() : nullptr;
}

void SClientInterface::Tick()
{
    if (SClientCore* core = SGetClientCore())
        core->Tick();
}

void SClientInterface::KeepAlive()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr)
        return;
    core->UpdateClock();
    SClientCommunication& comm = core->GetCommunication();
    // The clock is in seconds: last ping at 10 sends again at 16 but not at 15; without a
    // connection nothing is sent.
    if (comm.GetConnection() != nullptr && core->GetClock() - comm.GetLastPing() > 5) {
        comm.SendPing();
        comm.SetLastPing(core->GetClock());
    }
}

int64_t SClientInterface::MsUntilDue()
{
    SClientCore* core = SGetClientCore();
    // -1 without a core, the same as no callback registered.
    return core != nullptr ? core->GetScheduler().MsUntilDue() : -1;
}

void SClientInterface::SetNetWake(SNetWakeFunc wake, void* context)
{
    g_pNetWake = wake;
    g_pNetWakeContext = context;
    // Without a client the wake is only stored, for the one InitLogic makes.
    if (g_pNetClient != nullptr)
        g_pNetClient->SetReceiveWake(wake, context);
}

void SClientInterface::UpdateClock()
{
    if (SClientCore* core = SGetClientCore())
        core->UpdateClock();
}

void SClientInterface::Shutdown()
{
    if (SClientCore* core = SGetClientCore()) {
        // The core is ended and deleted before anything else Init or InitLogic made is released.
        core->EndGame();
        SDeleteClientCore();
    }
    if (g_pDebugServer != nullptr) {
        g_pDebugServer->Release();
        g_pDebugServer = nullptr;
    }
    // Every release below is guarded by a flag or a null check and resets it, so a second Shutdown
    // does nothing.
    if (m_bPoolsMade) {
        SFreeLogicPools(&SGlobalLog(), &g_hooks.poolHooks);
        m_bPoolsMade = false;
    }
    if (g_pNetClient != nullptr) {
        g_pNetClient->Shutdown();
        g_pNetClient->Release();
        g_pNetClient = nullptr;
    }
    // Whom it woke belongs to this run of the logic, not to the next.
    g_pNetWake = nullptr;
    g_pNetWakeContext = nullptr;
    if (m_bCfgStarted) {
        if (g_hooks.releaseLogicCfg != nullptr)
            g_hooks.releaseLogicCfg();
        m_bCfgStarted = false;
    }
    if (m_bNavBuilt) {
        SNavShutdown();
        m_bNavBuilt = false;
    }
    if (m_bMathBuilt) {
        g_MathUtility.Release();
        m_bMathBuilt = false;
    }
    if (m_bLogicInit)
        ShutdownProcessServices();
    m_bLogicInit = 0;
    // Cleared so the getters answer null after shutdown.
    g_pGraphic = nullptr;
    SSetGeometryLibrary(nullptr);
    g_pAudio = nullptr;
    g_backgroundMusic.clear();
    g_pPump = nullptr;
    g_pPumpContext = nullptr;
    g_pFlash = nullptr;
}

// Safe after an explicit Shutdown because of the cleared flags and pointers.
SClientInterface::~SClientInterface() { Shutdown(); }

// ---------------------------------------------------------------------------

int32_t SIsMultiProcessor()
{
    SCpuInfo info{};
    SGetCpuInfo(&info);
    return info.m_nCount > 1 ? 1 : 0;
}

const char* STimeIntrvalToStr(int64_t seconds)
{
    // Shared by every call: each call overwrites the previous text.
    static char text[160];
    text[0] = 0;
    if (seconds <= 0)
        return text;
    const int64_t day = 86400, hour = 3600;
    if (seconds >= day) {
        // Only the largest unit is shown: 90000 seconds give "1" plus text 115, the leftover hours
        // are dropped.
        std::snprintf(text, sizeof text, "%lld%s", static_cast<long long>(seconds / day), SGetStringResText(115));
        return text;
    }
    if (seconds >= hour) {
        std::snprintf(text, sizeof text, "%lld%s", static_cast<long long>(seconds / hour), SGetStringResText(116));
        return text;
    }
    // 125 seconds give 2 minutes and 5 seconds: "2" + text 117 followed by "5" + text 118; 60
    // gives only the minutes part.
    const int64_t minutes = seconds / 60, rest = seconds % 60;
    int used = 0;
    if (minutes != 0)
        used = std::snprintf(text, sizeof text, "%lld%s", static_cast<long long>(minutes), SGetStringResText(117));
    // The seconds go after the minutes text, or at the start when minutes were 0; a snprintf error
    // or a full buffer skips them.
    if (rest != 0 && used >= 0 && static_cast<size_t>(used) < sizeof text)
        std::snprintf(text + used, sizeof text - static_cast<size_t>(used), "%lld%s", static_cast<long long>(rest),
                      SGetStringResText(118));
    return text;
}
