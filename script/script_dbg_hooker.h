#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <lua.hpp>

#include "script/script_env.h"

class IScriptRemoteDbgSvr;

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

// The debugger inside one script environment: breakpoints, watches, the run
// mode and the stack layer that variable access refers to. It registers
// itself in the Lua registry under "SDbgHooker" (out of the scripts' reach),
// and it alone keeps the selected activation record: Zenkar.Debug.GetLocal
// and friends take the frame from here, never from a value that scripts can
// overwrite.
class SScriptDbgHooker : public IScriptDbgC2SRPCProvider, public IScriptPrinter {
public:
    enum RunMode { kRunning = 0, kStepInto = 1, kStepOver = 2, kStepOut = 3, kHeld = 4 };

    SScriptDbgHooker(IScriptEnv* env, int32_t envId, IScriptRemoteDbgSvr* server);
    ~SScriptDbgHooker();
    SScriptDbgHooker(const SScriptDbgHooker&) = delete;
    SScriptDbgHooker& operator=(const SScriptDbgHooker&) = delete;

    // The hooker registered in a state, or null.
    static SScriptDbgHooker* FromState(lua_State* L);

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

    // Without a connection printed texts go nowhere.
    void Print(const char* text) override { (void)text; }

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
    bool HasBreakPoint(const std::string& source, int line) const;
    const std::set<std::string>& Watches() const { return m_watches; }

private:
    IScriptEnv* m_env;
    int32_t m_envId;
    IScriptRemoteDbgSvr* m_server;
    std::map<std::string, std::set<int>> m_breakPoints;
    std::set<std::string> m_watches;
    int m_runMode = kRunning;
    int m_callDepth = 0;
    int m_stepDepth = 0;
    int m_layer = -1;
    bool m_hasLayer = false;
    lua_Debug m_layerRecord{};
};

// The debugger's side of remote calls: the program's "Break", "Expressions"
// and "PrintMsg" arrive as methods of Zenkar.Debug.S2CRPCGate.
class IScriptRemoteDbgClientSink {
public:
    virtual void OnBreak(const char* text) = 0;
    virtual void OnExpressions(const char* text) = 0;
protected:
    ~IScriptRemoteDbgClientSink() = default;
};

class IScriptRemoteDbgListener {
public:
    virtual void OnLoginReply(int status) = 0;
    virtual void OnEnvList(int count, const void* records) = 0;
    virtual void OnAttachReply(int status) = 0;
    virtual void OnPrintMsg(const char* text) = 0;
protected:
    ~IScriptRemoteDbgListener() = default;
};

class SScriptRemoteDbgClient {
public:
    enum State { kNotLoggedIn = 0, kLoggedIn = 1, kAttached = 2 };

    SScriptRemoteDbgClient(IScriptEnv* env, IScriptRemoteDbgClientSink* sink,
                           IScriptRemoteDbgListener* listener)
        : m_env(env), m_sink(sink), m_listener(listener) {}

    void Break(const char* text) { if (m_sink) m_sink->OnBreak(text); }
    void Expressions(const char* text) { if (m_sink) m_sink->OnExpressions(text); }
    void PrintMsg(const char* text)
    {
        if (m_state == kAttached && m_listener)
            m_listener->OnPrintMsg(text);
    }

    void SetState(State s) { m_state = s; }
    State GetState() const { return m_state; }
    IScriptEnv* GetEnv() const { return m_env; }

private:
    IScriptEnv* m_env;
    IScriptRemoteDbgClientSink* m_sink;
    IScriptRemoteDbgListener* m_listener;
    State m_state = kNotLoggedIn;
};
