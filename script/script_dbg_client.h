#pragma once
// The debugger's side of the protocol: the packet handlers of a debugger
// client. The program itself never creates a client; a debugger front end
// built on this code base does.
#include <cstdint>

class IScriptEnv;

// Calls from the program arrive as methods of Zenkar.Debug.S2CRPCGate.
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
    // `records`: count records of 196 bytes (id, name[128], user[64]).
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
    ~SScriptRemoteDbgClient();
    SScriptRemoteDbgClient(const SScriptRemoteDbgClient&) = delete;
    SScriptRemoteDbgClient& operator=(const SScriptRemoteDbgClient&) = delete;

    // The methods that the program's remote calls reach.
    void Break(const char* text) { if (m_sink) m_sink->OnBreak(text); }
    void Expressions(const char* text) { if (m_sink) m_sink->OnExpressions(text); }
    void PrintMsg(const char* text)
    {
        if (m_state == kAttached && m_listener)
            m_listener->OnPrintMsg(text);
    }

    // One packet from the program (the payload of one frame).
    void HandlePacket(const void* data, uint32_t length);

    void SetState(State s) { m_state = s; }
    State GetState() const { return m_state; }
    IScriptEnv* GetEnv() const { return m_env; }

private:
    void HandleRemoteCall(const uint8_t* data, uint32_t length);

    IScriptEnv* m_env;
    IScriptRemoteDbgClientSink* m_sink;
    IScriptRemoteDbgListener* m_listener;
    State m_state = kNotLoggedIn;
};
