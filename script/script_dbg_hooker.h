#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "script/script_dbg_client.h"   // the other gate class of the bindings
#include "script/script_env.h"

class IScriptRemoteDbgSvr;
class IScriptDbgNetConnection;

// The operations that a remote debugger calls on the program (also the
// methods that the scripts see on Zenkar.Debug.C2SRPCGate).
class IScriptDbgC2SRPCProvider {
public:
    virtual void AddBreakPoint(const char* source, int line) = 0;
    virtual void RemoveBreakPoint(const char* source, int line) = 0;
    virtual void AddWatchExpression(const char* expression) = 0;
    virtual void RemoveWatchExpression(const char* expression) = 0;
    virtual void StepInto() = 0;
    virtual void StepOver() = 0;
    virtual void StepOut() = 0;
    virtual void Go() = 0;
    virtual void Pause() = 0;
    virtual void DoString(const char* text) = 0;
    virtual void ChangeCurStackLayer(int layer) = 0;
protected:
    ~IScriptDbgC2SRPCProvider() = default;
};

// The debugger inside one script environment. It installs a Lua line hook
// and registers itself in the Lua registry under "SDbgHooker" (out of the
// scripts' reach). Once the server hands it a debugger's connection it
// serves that debugger alone on the script thread: it reads remote calls on
// every executed line, stops at breakpoints and steps, and while the scripts
// are held sends the stack, the locals and the watches and runs the
// debugger's commands until it lets them go on (or goes away).
//
// It alone keeps the selected activation record: Zenkar.Debug.GetLocal and
// friends take the frame from here, never from a value that scripts can
// overwrite.
//
// Only the environment's own Lua thread is debugged: lines that run inside
// coroutines neither stop nor read remote calls, because a frame of another
// Lua thread cannot be used with the environment's stack.
class SScriptDbgHooker final : public IScriptDbgC2SRPCProvider, public IScriptPrinter {
public:
    enum RunMode { kRunning = 0, kStepInto = 1, kStepOver = 2, kStepOut = 3, kHeld = 4 };

    // Incoming frames larger than this close the connection.
    static constexpr uint32_t kReceiveBuffer = 4096;

    SScriptDbgHooker(IScriptEnv* env, int32_t envId, IScriptRemoteDbgSvr* server);
    ~SScriptDbgHooker();
    SScriptDbgHooker(const SScriptDbgHooker&) = delete;
    SScriptDbgHooker& operator=(const SScriptDbgHooker&) = delete;

    // The hooker registered in a state, or null.
    static SScriptDbgHooker* FromState(lua_State* L);

    // The server hands over an attached debugger's connection (worker
    // thread, under the server's lock). The hooker owns it from then on.
    void SetConnection(IScriptDbgNetConnection* connection);
    // Whether a debugger is attached; notices a lost connection and then
    // drops all debugging state and frees the environment on the server.
    // Script thread only.
    bool CheckRemoteAttached();

    void AddBreakPoint(const char* source, int line) override;
    void RemoveBreakPoint(const char* source, int line) override;
    void AddWatchExpression(const char* expression) override;
    void RemoveWatchExpression(const char* expression) override;
    void StepInto() override;
    void StepOver() override;
    void StepOut() override;
    void Go() override;
    void Pause() override;
    void DoString(const char* text) override;
    void ChangeCurStackLayer(int layer) override;

    // Sends the text to the debugger as "PrintMsg" (nothing without one).
    void Print(const char* text) override;

    // Holding the scripts at a break: held mode with layer 0 selected
    // (`offset` levels below the caller: 0 from the hook itself, 1 from a C
    // function that scripts called), and leaving it again.
    void EnterBreak(int offset);
    void LeaveBreak();

    // Selects the layer `layer` + `offset` levels down the stack; -1 clears
    // the selection. False when the stack has no such level.
    bool SelectLayer(int layer, int offset);
    // The selected activation record, or null.
    const lua_Debug* SelectedFrame() const { return m_hasLayer ? &m_layerRecord : nullptr; }

    int GetRunMode() const { return m_runMode; }
    int GetCallDepth() const { return m_callDepth; }
    int GetStepDepth() const { return m_stepDepth; }
    int32_t GetEnvId() const { return m_envId; }
    bool HasBreakPoint(std::string_view source, int line) const;
    size_t BreakPointCount() const;
    const std::set<std::string>& Watches() const { return m_watches; }

    // The number of stack levels of `L` (lua_getstack finds levels 0 to
    // the result - 1).
    static int StackDepth(lua_State* L);

private:
    static void Hook(lua_State* L, lua_Debug* ar);
    void OnLine(lua_State* L, lua_Debug* ar);
    void Hold();
    void PollRemote();
    void Detach();
    // Sends one call with one text argument; a text that does not fit into
    // one packet is not sent.
    void SendText(const char* name, const std::string& text);
    void SendBreak();
    void SendLocals();
    void SendWatch(const std::string& expression);
    void SendWatches();

    IScriptEnv* m_env;
    int32_t m_envId;
    IScriptRemoteDbgSvr* m_server;
    std::atomic<IScriptDbgNetConnection*> m_conn{nullptr};
    std::map<std::string, std::set<int>, std::less<>> m_breakPoints;
    std::set<std::string> m_watches;
    int m_runMode = kRunning;
    int m_callDepth = 0;
    int m_stepDepth = 0;
    int m_layer = -1;
    bool m_hasLayer = false;
    lua_Debug m_layerRecord{};
    uint8_t m_recv[kReceiveBuffer] = {};
};

