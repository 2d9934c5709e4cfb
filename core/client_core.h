#pragma once
#include <cstdint>

#include "core/client_modules.h"
#include "core/core_dispatch.h"
#include "core/frame_scheduler.h"
#include "script/script_env.h"

class ICompressor;
class IConnection;
struct lua_State;

// The one root object of the game logic. Exactly one exists while the game
// logic runs, reached through SGetClientCore(): null before the client
// interface creates it and after it deletes it. It owns the compressor, the
// script environment, the container of every logic module, the current
// server connection with its ping state, the clock, the frame-tick scheduler
// and the statistics tables. One thread (the one that runs the logic) uses
// it; nothing is locked.

// Work of higher layers that the core runs at its place in the order; the
// client wiring fills the hooks. A hook left null (a test without that
// piece) skips its step, which then answers what an empty piece would: no
// text, no server time.
struct SClientCoreHooks {
    // Registers the Lua API package on the core's state; 0 fails the core's
    // creation ("client_all_open Failed").
    int (*openLuaApi)(lua_State* L) = nullptr;
    // The core's block of table readers: takes them (false fails Init with
    // "Client core cfglist Failed") and releases them at the end.
    bool (*initCfgList)() = nullptr;
    void (*releaseCfgList)() = nullptr;
    // The text of a string id (string table row id - 1); null or "" when none.
    const char* (*stringResText)(int32_t id) = nullptr;
    // A script from the preloaded UI bundle; false when it holds no such path
    // (or no bundle store exists).
    bool (*findUiBundledScript)(const char* path, const char** data, uint32_t* length) = nullptr;
    // The player set's last server time and the millisecond timer reading
    // stored with it; false (or a time of 0) when none arrived yet.
    bool (*serverTime)(uint32_t* unixTime, uint32_t* stampMs) = nullptr;
    // The representation units' callback, handed to the graphics object by
    // Init and taken back (null) by EndGame.
    void (*representCallback)(int32_t operation, const void* record) = nullptr;
    // Forgets every representation unit once the game has ended.
    void (*releaseRepresent)() = nullptr;
    // One line to the game log (without its line end): a lost connection.
    void (*gameLog)(const char* line) = nullptr;
};
void SSetClientCoreHooks(const SClientCoreHooks& hooks);
const SClientCoreHooks& SGetClientCoreHooks();

// What the core and the other logic modules need of the login module (the
// module in the LoginMgr slot implements it beside IClientLogicModule).
// Without it the login state counts as 0 (not in game).
class IClientLoginState {
public:
    // 9 means in game; above 2 the role list was reached.
    virtual int32_t GetLoginState() const = 0;
    // After a lost connection or a kick: arm an automatic login with the
    // stored values when one is due (the next reset then logs in again).
    virtual void CheckAutoLogin() = 0;
    // What its next reset does (kLoginMode*).
    virtual void SetLoginMode(int32_t mode) = 0;
    // The enter-game message arrived: login state 8; the poll reaches 9
    // 120 ms later.
    virtual void BeginEnterGame() = 0;
    // One step of the login poll, at once (the start-game message runs it).
    virtual void PollStep() = 0;
    // A server-switch login to host:port with the server's token; with
    // `roleSelection` 0 the login result leads straight into the game.
    virtual void StartSwitchLogin(const char* host, int32_t port, const char* token,
                                  int32_t roleSelection) = 0;
    // 1 when in game (state 9) for more than 5,000 ms.
    virtual int32_t IsInGameSettled() const = 0;

protected:
    ~IClientLoginState() = default;
};

// The login module of the current core; null without a core or when no
// factory made a login module.
IClientLoginState* SGetClientLoginState();

inline constexpr int32_t kLoginStateInGame = 9;
// OnCoreEvent.Disconnect's argument.
inline constexpr int32_t kDisconnectReason = 15;
// The login modes (what the login module's next reset does).
inline constexpr int32_t kLoginModeLoginScreen = 0;
inline constexpr int32_t kLoginModeAutoLogin = 1;
inline constexpr int32_t kLoginModeRoleList = 2;
inline constexpr int32_t kLoginModeServerSwitch = 3;

// Prints script output and errors as lines of the application log and of
// the debugger output.
class SClientScriptLoger final : public IScriptPrinter {
public:
    void Print(const char* text) override;
};

class SClientCore final : public IScriptLoader {
public:
    // Builds every module (no script environment exists yet) with the
    // process-wide module factories, or with the given ones.
    SClientCore();
    explicit SClientCore(const SClientModuleFactories& factories);
    // Destroys the scheduler's groups, the communication object and the
    // modules; releases what EndGame did not.
    ~SClientCore();
    SClientCore(const SClientCore&) = delete;
    SClientCore& operator=(const SClientCore&) = delete;

    // Creates the script environment, sets the log printer and registers the
    // Lua API; 1 or 0.
    int32_t CreateScriptEnv();
    // Readers, compressor, communication (s2crpc.lua, SCallSvr), every
    // module's Init, the scheduler's start, the seeds; 1 or 0.
    int32_t Init();
    // One logic frame: clock, connection poll, scheduler, statistics, seed.
    void Tick();
    // Polls the connection and runs the disconnect handling on a loss,
    // which the game log tells with the peer and the reason.
    void PollConnection();
    // The end of the game logic: OnCoreEvent.EndGame, modules shut down
    // (reverse order), connection closed, script environment and compressor
    // released, readers released. Nothing without a successful Init, nor a second time.
    void EndGame();

    // A script from the preloaded UI bundle (see the hooks).
    bool LoadScript(const char* path, const char** data, uint32_t* length) override;

    IScriptEnv* GetScriptEnv() const { return m_pScriptEnv; }
    ICompressor* GetCompressor() const { return m_pCompressor; }
    SClientModules& GetModules() { return m_Modules; }
    SClientCommunication& GetCommunication() { return m_Communication; }
    SFrameScheduler& GetScheduler() { return m_Scheduler; }
    SFrameStats& GetStats() { return m_Stats; }
    uint32_t GetClock() const { return m_nClock; }
    void UpdateClock();
    // The login module's state (0 without a login module).
    int32_t GetLoginState() const;
    // Advanced on every level change of the local player, so that readers
    // can tell that level-dependent values need a new look; it never takes
    // the value -1.
    int32_t GetLevelChangeCount() const { return m_nLevelChangeCount; }
    void AdvanceLevelChangeCount()
    {
        m_nLevelChangeCount = static_cast<int32_t>(static_cast<uint32_t>(m_nLevelChangeCount) + 1u);
        if (m_nLevelChangeCount == -1)
            m_nLevelChangeCount = 0;
    }

    int32_t m_bExitRequested = 0;
    int32_t m_bGameEnded = 0;
    int32_t m_bInitialised = 0;

private:
    ICompressor* m_pCompressor = nullptr;
    IScriptEnv* m_pScriptEnv = nullptr;
    SClientModules m_Modules;
    SClientCommunication m_Communication;
    uint32_t m_nClock = 0;
    SFrameScheduler m_Scheduler;
    SFrameStats m_Stats;
    int32_t m_nLevelChangeCount = 0;
};

// The core; null when none exists.
SClientCore* SGetClientCore();
// Builds the core (with the given factories, or the process-wide ones) and
// creates its script environment; answers that result. "Core new Failed"
// when it cannot be allocated. A core that exists already answers 0.
int32_t SNewClientCore(const SClientModuleFactories* factories = nullptr);
// Deletes the core and clears the global.
void SDeleteClientCore();

// Replaces the current connection (closing a previous one). Null also stops
// the evaluation of ping replies. Nothing without a core.
void SSetServerConnection(IConnection* connection);
// Sends one message on the current connection: 1 sent, 0 not (no core, no
// connection, ring full, too long).
int32_t SSendPacket(const void* data, uint32_t length);
// Leaves the game world at once: OnLoginEvent.ExitGame, with the flag
// OnCoreEvent.Disconnect(15), the connection closed, every module reset
// (last registered first).
void SExcExit(SClientCore* core, int32_t raiseDisconnect);
// Outside the game: SExcExit. In game: sends "ReqLgout" and sets exit
// requested, so the loss of the connection raises no disconnect event.
void SExit();
// Sends "ReqLgRoLs".
void SExit2Rolelist();
// OnLoginEvent.ExitGame.
void SFireExitGameEvent();
// Back to the role list keeping the connection: OnLoginEvent.ExitGame, the
// login module's mode set to 2, every module reset (last registered first).
void SExc2Rolelist();
// After a map load ends: round trips count from ten seconds on.
void SStartPingMeasure();
// While a map loads: round trips are dropped and not counted.
void SStopPingMeasure();

// The core's script environment; null without a core.
IScriptEnv* SGetScriptEnv();
// The server's Unix time (from the player set's last time message plus the
// whole seconds since), else the core clock; 0 without a core.
uint32_t SSvrUnixTimeStamp();
// The text of string id n; "" when none.
const char* SGetStringResText(int32_t id);
// One line to the application log and to the debugger output.
void STraceLog(const char* text);

// The logic random state, shared with the Lua global SLogicRand.
uint32_t& SLogicRandState();
// Advances the state (x * 134,775,813 + 1) and answers 1 when the high 32
// bits of x * 100 are below `percent`.
int32_t SLogicRandPercent(int32_t percent);

// Whether the Unix time `now` (compared as an unsigned 32-bit stamp, like
// the clock) lies in the yearly range from month a, day b (00:00:00) to
// month c, day d (23:59:00), local time with daylight saving time off for
// both ends; the range may cross the year end. The Lua API's
// SChkInMonthDayRange asks it with the core clock.
int32_t SChkInMonthDayRangeAt(int64_t now, int32_t a, int32_t b, int32_t c, int32_t d);

// Lower-case hex of `length` bytes into `out` (129 bytes), NUL-terminated;
// *count = text length + 1. More than 64 bytes answer 0 and leave the
// digits of the first 64 bytes (128 digits and the NUL) in `out`, *count
// untouched.
inline constexpr uint32_t kHexEncodeMaxBytes = 64;
int32_t SHexEncode(char* out, const void* data, uint32_t length, uint32_t* count);
