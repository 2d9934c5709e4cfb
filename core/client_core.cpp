/*
 * Manages the lifetime of the game logic's single root object and provides the free functions the
 * rest of the client uses to reach it. SNewClientCore allocates the core and creates its script
 * environment. Init builds the compressor, the communication and the modules, then seeds the
 * random states. Tick polls the connection and runs the scheduler once per frame. EndGame tears
 * these pieces down before SDeleteClientCore frees the object. Functions such as SSendPacket and
 * SGetScriptEnv reach the core through g_pClientCore and answer 0 or null while it is unset, and
 * higher layers plug in through g_hooks, where each null hook skips its step.
 */
#include "core/client_core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "base/compressor.h"
#include "base/crc32.h"
#include "base/file_utils.h"
#include "base/hex_text.h"
#include "base/log.h"
#include "base/machine_info.h"
#include "base/output.h"
#include "core/client_interface.h"
#include "core/net_client.h"
#include "core/rpc_msg.h"
#include "platform/graphics/graphic.h"
#include "sys/clock.h"
#include "script/script_call.h"

namespace {

// Frame statistics slots under which Tick times the connection poll and the scheduler tick.
constexpr int32_t kProbePoll = 14;
constexpr int32_t kProbeSchedulerTick = 15;

SClientCore* g_pClientCore = nullptr;
SClientCoreHooks g_hooks;
SClientScriptLoger g_scriptLoger;
// Seeded by Init from a CRC of a fresh GUID text and advanced by SLogicRandPercent.
uint32_t g_logicRand = 0;

IConnection* CurrentConnection()
{
    // Given to SSetRequestConnectionSource, so request senders ask for the connection that is
    // current at send time instead of keeping one.
    return g_pClientCore != nullptr ? g_pClientCore->GetCommunication().GetConnection() : nullptr;
}

// Calls table.func(); skipped when the scripts define no such function.
void FireEvent(IScriptEnv* env, const char* table, const char* func, const int32_t* arg = nullptr)
{
    if (env == nullptr || env->GetLuaState() == nullptr)
        return;
    SScriptCall call(env, table, func);
    if (!call.IsFound())
        return;
    // The argument is pushed only after the lookup succeeded, so a missing function leaves nothing
    // on the Lua stack.
    if (arg != nullptr)
        env->PushInt(*arg);
    call.Call();
}

// Cut to 32 bits, the width of the core clock.
uint32_t NowUnix() { return static_cast<uint32_t>(plat::UnixTime()); }

// The text and a line break on the debugger output.
void DebugLine(const char* text)
{
    SDebugOutput out;
    out.PutText(text);
    out.PutText("\n");
}

// Cut-scene movies change the scheduler's time scale; the graphics library
// animates at the same pace.
void PassTimeScaleToGraphic(void*, float scale)
{
    // Called by the scheduler on each time scale change; without a graphics object the scale is
    // not passed on.
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetTimeScale(scale);
}

} // namespace

void SSetClientCoreHooks(const SClientCoreHooks& hooks) { g_hooks = hooks; }
const SClientCoreHooks& SGetClientCoreHooks() { return g_hooks; }

void SClientScriptLoger::Print(const char* text)
{
    if (text == nullptr || *text == 0)
        return;
    // A script's print hands over its pieces one by one: the texts, the tabs
    // between them and the closing line end. Each text is one log line, which
    // the log ends itself, so the separators and the line end add no lines of
    // their own and a text's own line end is not doubled.
    std::string_view line(text);
    // Example: print("a", "b") hands over "a", "\t", "b" and "\n"; the tab has no other character
    // and the line end strips to nothing, so only the log lines "a" and "b" are written.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.find_first_not_of('\t') != std::string_view::npos)
        SGlobalLog().Printf("%s", std::string(line).c_str());
    // The debugger output takes the text as it is: a script's print already
    // ends its line.
    SDebugOutput out;
    out.PutText(text);
}

// ---------------------------------------------------------------------------
// SClientCore

SClientCore::SClientCore() : SClientCore(SGetClientModuleFactories()) {}

SClientCore::SClientCore(const SClientModuleFactories& factories) : m_Modules(factories)
{
    m_Stats.ClearCounters();
    m_Stats.ClearPerFrame();
    // Publishes this core's table as the global frame statistics; the destructor withdraws it only
    // while it is still this one.
    SSetFrameStats(&m_Stats);
    // No compressor or script environment exists yet; CreateScriptEnv and Init refill the context
    // as each one appears.
    m_Communication.SetContext({nullptr, nullptr, &m_Modules, &m_Stats});
    m_Scheduler.SetTimeScaleSink(&PassTimeScaleToGraphic, nullptr);
}

SClientCore::~SClientCore()
{
    if (m_Communication.GetConnection() != nullptr)
        m_Communication.CloseConnection();
    // Whatever EndGame already released is null here, so nothing is released twice.
    if (m_pScriptEnv != nullptr)
        m_pScriptEnv->Release();
    if (m_pCompressor != nullptr)
        m_pCompressor->Release();
    m_pScriptEnv = nullptr;
    m_pCompressor = nullptr;
    // Another core may have published its own table meanwhile, and that one is left in place.
    if (SGetFrameStats() == &m_Stats)
        SSetFrameStats(nullptr);
}

int32_t SClientCore::CreateScriptEnv()
{
    // A second call keeps the existing environment and answers 0.
    if (m_pScriptEnv != nullptr)
        return 0;
    m_pScriptEnv = SCreateScriptEnv();
    if (m_pScriptEnv == nullptr) {
        SGlobalLog().Printf("SCreateScriptEnv Failed");
        return 0;
    }
    m_pScriptEnv->SetPrinter(&g_scriptLoger);
    // The compressor may still be null here, because SNewClientCore calls this before Init creates
    // it.
    m_Communication.SetContext({m_pCompressor, m_pScriptEnv, &m_Modules, &m_Stats});
    // Without the hook no Lua API is registered and creation still succeeds.
    if (g_hooks.openLuaApi != nullptr && g_hooks.openLuaApi(m_pScriptEnv->GetLuaState()) == 0) {
        SGlobalLog().Printf("client_all_open Failed");
        return 0;
    }
    return 1;
}

void SClientCore::UpdateClock() { m_nClock = NowUnix(); }

int32_t SClientCore::Init()
{
    UpdateClock();
    if (g_hooks.initCfgList != nullptr && !g_hooks.initCfgList()) {
        SGlobalLog().Printf("Client core cfglist Failed");
        return 0;
    }
    m_Stats.ClearCounters();
    if (m_pCompressor == nullptr) {
        // Created only once; a compressor left over from an earlier Init is reused.
        m_pCompressor = new (std::nothrow) SMLZOCompressor();
        if (m_pCompressor == nullptr) {
            SGlobalLog().Printf("Compressor init Failed");
            return 0;
        }
    }
    // Refreshed so the communication sees the new compressor together with the environment from
    // CreateScriptEnv.
    m_Communication.SetContext({m_pCompressor, m_pScriptEnv, &m_Modules, &m_Stats});
    if (!m_Communication.Init()) {
        SGlobalLog().Printf("m_Communication init Failed");
        return 0;
    }
    if (!m_Modules.InitAll()) {
        SGlobalLog().Printf("Modules init Failed");
        return 0;
    }
    m_Scheduler.Start();
    IGraphic* graphic = SGetGraphic();
    // The callback goes to the graphics object only when both exist; EndGame takes it back.
    if (graphic != nullptr && g_hooks.representCallback != nullptr)
        graphic->SetRepresentCallback(g_hooks.representCallback);
    UpdateClock();
    m_bExitRequested = 0;
    // Clearing the ended flag lets a core that is initialised again after EndGame end once more.
    m_bGameEnded = 0;
    m_bInitialised = 1;
    std::srand(m_nClock);

    SGuid guid{};
    char text[kGuidTextSize] = {};
    if (SMakeGuid(&guid))
        SGuidToString(&guid, text, sizeof text);
    // Standard CRC-32 over the whole text buffer, trailing zeros included: start with all bits set
    // and invert at the end.
    uint32_t crc = 0xFFFFFFFFu;
    SCrc32Update(text, sizeof text, &crc);
    g_logicRand = ~crc;
    return 1;
}

void SClientCore::Tick()
{
    UpdateClock();
    {
        SFrameStatProbe probe(&m_Stats, kProbePoll);
        PollConnection();
    }
    {
        SFrameStatProbe probe(&m_Stats, kProbeSchedulerTick);
        m_Scheduler.Tick();
    }
    // With frame statistics switched on, every frame writes its per-frame table, under a title
    // line, to the debugger output.
    if (SGetFrameStatMode() != 0) {
        char text[kFrameStatDumpBytes + 32];
        int head = std::snprintf(text, sizeof text, "Client  EffecientStat:\n");
        // A failed snprintf leaves the title out instead of shifting the dump by a negative
        // offset.
        if (head < 0)
            head = 0;
        m_Stats.DumpPerFrame(text + head, sizeof text - static_cast<size_t>(head));
        SDebugOutput debug;
        debug.Write(text, static_cast<uint32_t>(std::strlen(text)));
    }
    // The C generator is reseeded at the end of every frame, after the scheduler's work.
    std::srand(static_cast<unsigned>(plat::UnixTime()));
}

int32_t SClientCore::GetLoginState() const
{
    // The cast gives null when the LoginMgr slot is empty or its module lacks IClientLoginState,
    // and the state then counts as 0.
    auto* login = dynamic_cast<IClientLoginState*>(m_Modules.GetModule(EClientModule::LoginMgr));
    return login != nullptr ? login->GetLoginState() : 0;
}

void SClientCore::PollConnection()
{
    // Only a lost connection gets past this point; otherwise the frame goes on.
    if (!m_Communication.Poll(m_nClock))
        return;
    // Said once, before the resets, so that it follows the login's last
    // line ("waiting for the server's answer") and precedes the new login's.
    if (g_hooks.gameLog != nullptr) {
        const SClientCommunication::Loss& loss = m_Communication.GetLoss();
        const std::string line = "Connection to " + loss.peer +
                                 (m_bExitRequested ? " ended after the logout request: " : " lost: ") +
                                 loss.reason;
        g_hooks.gameLog(line.c_str());
    }
    int32_t raise = 0;
    // An automatic login is armed only for a loss after the role list was reached (state above 2)
    // that the logout request did not cause.
    if (!m_bExitRequested && GetLoginState() > 2) {
        if (auto* login = dynamic_cast<IClientLoginState*>(m_Modules.GetModule(EClientModule::LoginMgr)))
            login->CheckAutoLogin();
    }
    if (!m_bExitRequested)
        raise = 1;
    // A loss after SExit's logout request raises no disconnect event, and the flag is cleared so
    // the next connection starts without it.
    m_bExitRequested = 0;
    SExcExit(this, raise);
}

void SClientCore::EndGame()
{
    if (!m_bInitialised || m_bGameEnded)
        return;
    // Set first, so a call that comes back in from the steps below returns at once.
    m_bGameEnded = 1;
    // Fired before the modules shut down and the environment is released, so the scripts can still
    // reach both.
    FireEvent(m_pScriptEnv, "OnCoreEvent", "EndGame");
    m_Modules.ShutdownAll();
    if (m_Communication.GetConnection() != nullptr)
        m_Communication.CloseConnection();
    // The context drops the compressor and the environment before they are released, so the
    // communication holds no pointer to freed objects.
    m_Communication.SetContext({nullptr, nullptr, &m_Modules, &m_Stats});
    if (m_pScriptEnv != nullptr)
        m_pScriptEnv->Release();
    m_pScriptEnv = nullptr;
    if (m_pCompressor != nullptr)
        m_pCompressor->Release();
    m_pCompressor = nullptr;
    if (g_hooks.releaseCfgList != nullptr)
        g_hooks.releaseCfgList();
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetRepresentCallback(nullptr);
    if (g_hooks.releaseRepresent != nullptr)
        g_hooks.releaseRepresent();
}

bool SClientCore::LoadScript(const char* path, const char** data, uint32_t* length)
{
    if (g_hooks.findUiBundledScript == nullptr || path == nullptr || data == nullptr || length == nullptr)
        return false;
    return g_hooks.findUiBundledScript(path, data, length);
}

// ---------------------------------------------------------------------------
// Creation

SClientCore* SGetClientCore() { return g_pClientCore; }

int32_t SNewClientCore(const SClientModuleFactories* factories)
{
    // Only one core may exist; a second call answers 0 and leaves the first untouched.
    if (g_pClientCore != nullptr)
        return 0;
    g_pClientCore = factories != nullptr ? new (std::nothrow) SClientCore(*factories)
                                         : new (std::nothrow) SClientCore();
    if (g_pClientCore == nullptr) {
        SGlobalLog().Printf("Core new Failed");
        return 0;
    }
    SSetRequestConnectionSource(&CurrentConnection);
    // The core stays allocated even when its script environment fails; only the 0 answer tells the
    // caller.
    return g_pClientCore->CreateScriptEnv();
}

void SDeleteClientCore()
{
    SClientCore* core = g_pClientCore;
    if (core == nullptr)
        return;
    // The source and the global are cleared before deletion, so nothing finds the core while its
    // destructor runs.
    SSetRequestConnectionSource(nullptr);
    g_pClientCore = nullptr;
    delete core;
}

// ---------------------------------------------------------------------------
// Connection and exits

void SSetServerConnection(IConnection* connection)
{
    if (g_pClientCore != nullptr)
        g_pClientCore->GetCommunication().SetConnection(connection);
}

int32_t SSendPacket(const void* data, uint32_t length)
{
    IConnection* cnn = CurrentConnection();
    if (cnn == nullptr || data == nullptr)
        return 0;
    return cnn->Send(data, length) != 0 ? 1 : 0;
}

IClientLoginState* SGetClientLoginState()
{
    SClientCore* core = g_pClientCore;
    if (core == nullptr)
        return nullptr;
    return dynamic_cast<IClientLoginState*>(core->GetModules().GetModule(EClientModule::LoginMgr));
}

void SExcExit(SClientCore* core, int32_t raiseDisconnect)
{
    if (core == nullptr)
        return;
    IScriptEnv* env = core->GetScriptEnv();
    FireEvent(env, "OnLoginEvent", "ExitGame");
    if (raiseDisconnect) {
        const int32_t reason = kDisconnectReason;
        // Both events fire while the connection is still open and the modules still hold their
        // state; ResetAll comes last.
        FireEvent(env, "OnCoreEvent", "Disconnect", &reason);
    }
    if (core->GetCommunication().GetConnection() != nullptr)
        core->GetCommunication().CloseConnection();
    core->GetModules().ResetAll();
}

void SExit()
{
    SClientCore* core = g_pClientCore;
    if (core == nullptr)
        return;
    // Outside the game there is no logout round trip, so the exit runs at once without a
    // disconnect event.
    if (core->GetLoginState() != kLoginStateInGame) {
        SExcExit(core, 0);
        return;
    }
    SRpcMsg msg;
    if (msg.Begin("ReqLgout"))
        msg.Send();
    // PollConnection reads this flag when the server then drops the connection.
    core->m_bExitRequested = 1;
}

void SExit2Rolelist()
{
    SRpcMsg msg;
    if (msg.Begin("ReqLgRoLs"))
        msg.Send();
}

void SFireExitGameEvent()
{
    if (g_pClientCore != nullptr)
        FireEvent(g_pClientCore->GetScriptEnv(), "OnLoginEvent", "ExitGame");
}

void SExc2Rolelist()
{
    SClientCore* core = g_pClientCore;
    if (core == nullptr)
        return;
    SFireExitGameEvent();
    // The connection stays open; the login module, when present, is set so that the reset below
    // leads to the role list.
    if (auto* login = dynamic_cast<IClientLoginState*>(core->GetModules().GetModule(EClientModule::LoginMgr)))
        login->SetLoginMode(kLoginModeRoleList);
    core->GetModules().ResetAll();
}

void SStartPingMeasure()
{
    if (g_pClientCore != nullptr)
        g_pClientCore->GetCommunication().StartPingWindow();
}

void SStopPingMeasure()
{
    if (g_pClientCore != nullptr)
        g_pClientCore->GetCommunication().StopPingWindow();
}

// ---------------------------------------------------------------------------
// Small helpers

IScriptEnv* SGetScriptEnv() { return g_pClientCore != nullptr ? g_pClientCore->GetScriptEnv() : nullptr; }

uint32_t SSvrUnixTimeStamp()
{
    if (g_pClientCore == nullptr)
        return 0;
    uint32_t svr = 0, stamp = 0;
    // Example: server time 1000 stored at tick 5000 ms and read at tick 7500 gives 1000 + 2 =
    // 1002. The unsigned subtraction stays right across a wrap of the millisecond counter, and a
    // server time of 0 counts as none.
    if (g_hooks.serverTime != nullptr && g_hooks.serverTime(&svr, &stamp) && svr != 0)
        return svr + (plat::TickCount() - stamp) / 1000u;
    return g_pClientCore->GetClock();
}

const char* SGetStringResText(int32_t id)
{
    const char* text = g_hooks.stringResText != nullptr ? g_hooks.stringResText(id) : nullptr;
    return text != nullptr ? text : "";
}

void STraceLog(const char* text)
{
    if (text == nullptr)
        return;
    SGlobalLog().Printf("%s", text);
    DebugLine(text);
}

uint32_t& SLogicRandState() { return g_logicRand; }

int32_t SLogicRandPercent(int32_t percent)
{
    // A 32-bit linear congruential step; the multiply wraps modulo 2^32.
    g_logicRand = g_logicRand * 134775813u + 1u;
    // Scales the state to a roll from 0 to 99: state 0x80000000 gives (0x80000000 * 100) >> 32 =
    // 50, so percent 50 answers 0 and percent 51 answers 1; percent 0 never hits and percent 100
    // always does.
    const int32_t roll = static_cast<int32_t>((static_cast<uint64_t>(g_logicRand) * 100u) >> 32);
    return roll < percent ? 1 : 0;
}

int32_t SChkInMonthDayRangeAt(int64_t now, int32_t a, int32_t b, int32_t c, int32_t d)
{
    const time_t t = static_cast<time_t>(now);
    tm today{};
    if (localtime_r(&t, &today) == nullptr)
        return 0;
    const int32_t year = today.tm_year + 1900;
    const int32_t month = today.tm_mon + 1;
    const int32_t day = today.tm_mday;
    int32_t startYear = year;
    int32_t endYear = year;
    // For a range across the year end such as a=12, b=20, c=1, d=10, January (month <= c) moves
    // the start to last year and December moves the end to next year. In the months between,
    // neither moves, so the start lies after the end and the answer is 0.
    if (a > c) {
        if (month >= a)
            endYear = year + 1;
        else if (month <= c)
            startYear = year - 1;
    }
    // Example a=c=3, b=25, d=5: on March 28 the end moves to next year's March 5, and on March 2
    // the start moves to last year's March 25. From March 6 to 24 neither moves, so the range is
    // empty.
    if (a == c && b > d) {  // crosses the year end within one month
        if (month > a || (month == a && day >= b))
            endYear = year + 1;
        else if (month < a || (month == a && day <= d))
            startYear = year - 1;
    }
    // Both ends as local standard time (daylight saving time off).
    const int64_t start = SDateTime{startYear, a, b, 0, 0, 0}.ToTime();
    // The end is 23:59:00, so the last 59 seconds of day d fall outside.
    const int64_t end = SDateTime{endYear, c, d, 23, 59, 0}.ToTime();
    // Unsigned 32-bit comparison, as the clock is an unsigned stamp.
    const uint32_t clock = static_cast<uint32_t>(now);
    // Both ends are cut to 32 bits as well, so every operand is compared as the same kind of
    // unsigned stamp.
    return static_cast<uint32_t>(start) <= clock && clock <= static_cast<uint32_t>(end) ? 1 : 0;
}

int32_t SHexEncode(char* out, const void* data, uint32_t length, uint32_t* count)
{
    // A null output, or null data with a non-zero length, answers 0 and writes nothing.
    if (out == nullptr || (data == nullptr && length != 0))
        return 0;
    // The text holds at most 128 digits. Longer data keeps the digits of
    // its first 64 bytes, and the answer tells the caller it was cut.
    const uint32_t fitting = length > kHexEncodeMaxBytes ? kHexEncodeMaxBytes : length;
    WriteHexDigits(out, data, fitting, kLowerHexDigits);
    out[2 * fitting] = 0;
    if (length > kHexEncodeMaxBytes)
        return 0;
    // Example: 3 bytes give 6 digits, and *count becomes 7 to include the NUL; zero bytes give a
    // count of 1.
    if (count != nullptr)
        *count = 2 * length + 1;
    return 1;
}
