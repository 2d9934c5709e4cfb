#pragma once
// The remote script debugger server (see IScriptRemoteDbgSvr).
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "base/thread.h"
#include "script/script_dbg.h"

class IScriptDbgNetConnection;
class SScriptDbgHooker;
class SScriptDbgNetServer;

// One registered environment.
struct SScriptDbgEnvEntry {
    SScriptDbgHooker* hooker = nullptr;   // owned by the server
    IScriptEnv* env = nullptr;            // told to forget the server if it goes first
    std::string user;                     // the attached debugger's user, "" when free
    std::string name;                     // the environment's name at registration
};

// A connection that has not attached yet.
struct SScriptDbgPeer {
    enum State { kConnected = 1, kLoggedIn = 2, kAttached = 3 };
    IScriptDbgNetConnection* connection = nullptr;
    int state = kConnected;
    std::string user;
    uint32_t since = 0;   // tick of the accept
};

class SScriptRemoteDbgSvr final : public SZenkarObject<IScriptRemoteDbgSvr> {
public:
    // At most this many connections wait to attach; more are closed at once.
    static constexpr size_t kMaxPeers = 8;
    // A connection that has not logged in within this time is closed.
    static constexpr uint32_t kDefaultLoginTimeoutMs = 10000;
    // Incoming frames larger than this close the connection.
    static constexpr uint32_t kReceiveBuffer = 16384;
    // The list reply names at most this many environments.
    static constexpr size_t kMaxListed = 64;

    SScriptRemoteDbgSvr() = default;

    void SetLoginChecker(IScriptDbgLoginChecker* checker) override;
    bool Start(const char* address, uint16_t port) override;
    void Stop() override;
    bool IsRunning() override { return m_running.load(); }
    int32_t RegisterEnv(IScriptEnv* env) override;
    void UnregisterEnv(int32_t envId) override;
    void ClearRemoteUser(int32_t envId) override;
    uint16_t GetListenPort() override;

    // The address listened on ("" when not running).
    std::string GetListenAddress();
    void SetLoginTimeout(uint32_t ms) { m_loginTimeoutMs.store(ms); }

protected:
    ~SScriptRemoteDbgSvr() override;

private:
    void WorkerLoop();
    // False when the peer ended (closed, or handed to a hooker).
    bool ServePeer(SScriptDbgPeer& peer);
    void HandleLogin(SScriptDbgPeer& peer, const uint8_t* packet);
    void SendList(SScriptDbgPeer& peer);
    // True when the peer attached and its connection now belongs to a hooker.
    bool HandleAttach(SScriptDbgPeer& peer, const uint8_t* packet);

    std::mutex m_mutex;                              // guards m_envs and the entries
    std::map<int32_t, SScriptDbgEnvEntry> m_envs;
    std::list<SScriptDbgPeer> m_peers;               // worker thread only
    SThreadHelper<SScriptRemoteDbgSvr> m_worker;
    std::atomic<bool> m_running{false};
    std::atomic<int32_t> m_nextId{0};
    SScriptDbgNetServer* m_net = nullptr;
    std::atomic<IScriptDbgLoginChecker*> m_checker{nullptr};
    std::atomic<uint32_t> m_loginTimeoutMs{kDefaultLoginTimeoutMs};
    uint8_t m_recv[kReceiveBuffer] = {};             // worker thread only
};
