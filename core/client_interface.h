#pragma once
#include <cstdint>

#include "base/zenkar.h"
#include "core/logic_pools.h"
#include "core/net_client.h"

class IAudio;
class IClient;
class IGraphic;
class IScriptRemoteDbgSvr;
struct lua_State;
struct SClientModuleFactories;

// The facade through which the application starts, drives and ends the
// game logic. Init (third start-up stage) keeps the graphics object, builds
// the math tables, loads the configuration and creates the client core;
// InitLogic (once the UI is ready) creates the network client and the object
// pools and initialises the core; Tick runs one logic frame; Shutdown ends
// it all. Every call comes from the thread that runs the logic.

// Answers 0 when a loading loop must stop.
using SPumpFunc = int32_t (*)(void* context);
// Asks the main window to flash (the Lua global SGFlashWindow).
using SFlashWindowFunc = void (*)();

// Work of other subsystems that the interface runs at its place in the
// order; the client wiring fills them. A hook left null (a test without
// that piece) skips its step, unless the hook names what null does.
struct SClientInterfaceHooks {
    // Makes the remote script debugger's server object (created, never
    // started); null: SCreateScriptRemoteDbgSvr.
    IScriptRemoteDbgSvr* (*createDebugServer)() = nullptr;
    // Version file, configuration manager, resource bundles, every table;
    // false fails Init ("LogicCfg Init Failed").
    bool (*initLogicCfg)() = nullptr;
    // The local player's pool (capacity 1); its result is not checked.
    bool (*createPlayerPool)() = nullptr;
    // The other object pools; false fails InitLogic ("GlobalData Failed").
    bool (*initGlobalData)() = nullptr;
    // After the core initialised: free the start-up bundles no longer needed.
    void (*freeStartupBundles)() = nullptr;
    // At shutdown: free all bundles, release every table and the manager.
    void (*releaseLogicCfg)() = nullptr;
    // The pool release's calls into the map and NPC modules.
    SLogicPoolHooks poolHooks;
    // Module factories for the core; null: the process-wide table.
    const SClientModuleFactories* moduleFactories = nullptr;
};
void SSetClientInterfaceHooks(const SClientInterfaceHooks& hooks);
const SClientInterfaceHooks& SGetClientInterfaceHooks();

class IClientInterface : public IZenkar {
public:
    virtual int32_t Init(IGraphic* graphic) = 0;
    virtual int32_t InitLogic(IAudio* audio, int32_t flag, SPumpFunc pump, void* pumpContext,
                              SFlashWindowFunc flash) = 0;
    virtual lua_State* GetLuaState() = 0;
    virtual void Tick() = 0;
    virtual void KeepAlive() = 0;
    virtual void UpdateClock() = 0;
    virtual void Shutdown() = 0;
    // Milliseconds until Tick has a frame callback due (0: one is due now);
    // -1 while none is registered. The thread that ticks sleeps at most
    // this long, so no callback runs late.
    virtual int64_t MsUntilDue() = 0;
    // Whom the network client wakes when a frame or a lost connection
    // waits for Tick; null: nobody. Kept for a network client made later.
    virtual void SetNetWake(SNetWakeFunc wake, void* context) = 0;
};

class SClientInterface final : public SZenkarObject<IClientInterface> {
public:
    SClientInterface() = default;

    // 1 or 0: "Scripts Failed" (a debugger object exists already or cannot
    // be made), "g_MathUtility Init Failed", "SNavInit Init Failed",
    // "LogicCfg Init Failed"; 0 when a core exists already.
    int32_t Init(IGraphic* graphic) override;
    // 1 or 0: "NetWork Init Failed", "GlobalData Failed", "InitCore Failed".
    int32_t InitLogic(IAudio* audio, int32_t flag, SPumpFunc pump, void* pumpContext,
                      SFlashWindowFunc flash) override;
    lua_State* GetLuaState() override;
    void Tick() override;
    // Core clock = now; a ping when more than 5 seconds passed since the last.
    void KeepAlive() override;
    void UpdateClock() override;
    int64_t MsUntilDue() override;
    void SetNetWake(SNetWakeFunc wake, void* context) override;
    // Ends whatever was created, also after a failed InitLogic: the core
    // (EndGame, then deleted), the debugger object, the pools (leak report),
    // the network client (its threads joined), the configuration, the math
    // tables. A second call does nothing. Nothing is left alive for the end
    // of the process: a network client whose thread still runs, or a core
    // whose Lua state still holds the scripts, would be torn down by the
    // exit handlers in no set order.
    void Shutdown() override;

    bool IsLogicInitialised() const { return m_bLogicInit != 0; }

protected:
    // The last release: shuts down what is still alive.
    ~SClientInterface() override;

private:
    int32_t m_bLogicInit = 0;
    bool m_bMathBuilt = false;
    bool m_bNavBuilt = false;
    bool m_bCfgStarted = false;
    bool m_bPoolsMade = false;
};

// The globals the interface keeps for the whole logic.
IGraphic* SGetGraphic();
IAudio* SGetAudio();
// Points the two at the given objects without starting anything and without
// taking a reference: for logic driven without the client interface (tests,
// benchmarks). Null clears.
void SSetLogicDevices(IGraphic* graphic, IAudio* audio);
int32_t SGetLogicFlag();
// Runs the pump function; 1 when none was given.
int32_t SPumpOnce();
// Whether a pump function was given.
bool SHasPumpFunc();
// A blocking wait of the logic that keeps the application alive: for `ms`
// milliseconds, runs the pump function (when one was given) and sleeps 1 ms,
// over and over; answers the milliseconds that passed (0 for 0 or less,
// without running the pump).
int32_t SWaitAndPump(int32_t ms);
// Gives the logic a pump function without InitLogic (tests that count the
// pumps of a wait); null removes it.
void SSetPumpFuncForTest(SPumpFunc pump, void* context);
SFlashWindowFunc SGetFlashWindowFunc();
// A named sound through the same audio device, nothing without one or for
// an empty name: on a scene object (its handle, `value` handed to the
// device) or, with -1, everywhere.
void SPlaySoundByName(const char* name, int64_t emitter, int32_t value, int32_t loop);
// The background music: one track by name. A new name fades the old track
// out and brings the new one up from quiet; the same name starts again only
// with `force`; the empty name fades the track out. Nothing without an audio
// device.
void SPlayBackgroundMusic(const char* name, int32_t loop, int32_t force);
// The background music's name ("" none).
const char* SGetBackgroundMusic();
IClient* SGetNetClient();
IScriptRemoteDbgSvr* SGetDebugServer();

// 1 when the machine has more than one processor.
int32_t SIsMultiProcessor();

// A time text, in a static buffer valid until the next call.
// Days (text 115), else hours (116), else minutes (117, when not 0) and
// seconds (118, when not 0); "" for 0 or less.
const char* STimeIntrvalToStr(int64_t seconds);
