/*
 * Runs the debugger's network server. A worker thread accepts connections and takes each through a
 * login, an environment list and an attach. It then hands the attached connection to that
 * environment's hooker, which serves it from the script thread. Script environments register here
 * and each gets an id and a hooker. The id table, guarded by m_mutex, is shared by the worker, the
 * script threads and the hookers, whose Detach frees an environment by clearing its user. A login
 * checker must be set before Start; SScriptDbgPasswordChecker compares one user name and password
 * over whole zero-padded fields.
 */
#include "script/script_dbg_svr.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <openssl/crypto.h>

#include "base/byte_order.h"
#include "sys/clock.h"
#include "script/dbg_net.h"
#include "script/script_dbg_hooker.h"

namespace {

constexpr uint8_t kLogin = 1;
constexpr uint8_t kList = 2;
constexpr uint8_t kAttach = 3;
// A login packet is 1 type byte, 64 user bytes and 64 password bytes. An attach packet is 1 type
// byte and a 4-byte id.
constexpr uint32_t kLoginSize = 129;
constexpr uint32_t kAttachSize = 5;
constexpr size_t kField = 64;
constexpr size_t kNameField = 128;
// Each list record is 196 bytes: a 4-byte id, a 128-byte name and a 64-byte user, the size that
// clients divide by.
constexpr size_t kRecord = 4 + kNameField + kField;

constexpr uint8_t kStatusOk = 0;
constexpr uint8_t kStatusRefused = 2;
constexpr uint8_t kStatusNoEnv = 2;
constexpr uint8_t kStatusTaken = 3;

// A zero-padded text field whose last byte is always zero.
void PutField(uint8_t* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    // Example: a 70-character text in a 64-byte field keeps 63 characters and the zero. An empty
    // text yields all zeros.
    std::memcpy(field, text.data(), text.size() < size - 1 ? text.size() : size - 1);
}

void Reply(IScriptDbgNetConnection* conn, uint8_t type, uint8_t status)
{
    const uint8_t packet[2] = {type, status};
    // Every reply is two bytes: the request type echoed back, then a status.
    conn->Send(packet, sizeof packet);
}

} // namespace

IScriptRemoteDbgSvr* SCreateScriptRemoteDbgSvr()
{
    // With nothrow, a failed allocation returns null instead of throwing.
    return new (std::nothrow) SScriptRemoteDbgSvr();
}

SScriptRemoteDbgSvr::~SScriptRemoteDbgSvr()
{
    Stop();
    // Environments still attached are detached here: their hookers go with
    // the server so that no hook is left pointing at it, and each
    // environment forgets the server, so that it never calls a server that
    // is gone. The table is emptied first: the environment's detaching
    // unregisters through it and finds nothing left to do.
    std::map<int32_t, SScriptDbgEnvEntry> envs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        envs.swap(m_envs);
    }
    for (auto& [id, entry] : envs) {
        delete entry.hooker;
        if (entry.env)
            entry.env->AttachDebugger(nullptr);
    }
}

void SScriptRemoteDbgSvr::SetLoginChecker(IScriptDbgLoginChecker* checker)
{
    m_checker.store(checker);
}

bool SScriptRemoteDbgSvr::Start(const char* address, uint16_t port)
{
    // Starting again while running is a no-op that reports success.
    if (m_running.load())
        return true;
    // Anyone who can reach the port could read and change the scripts'
    // state: without a checker nobody may log in, so the server does not run.
    if (!m_checker.load())
        return false;
    // A null or empty address listens on loopback only.
    const char* where = (address && *address) ? address : "127.0.0.1";
    SScriptDbgNetServer* net = SCreateScriptDbgNetServer();
    if (!net)
        return false;
    if (!net->Listen(where, port)) {
        net->Release();
        return false;
    }
    m_net = net;
    m_running.store(true);
    m_worker.m_pOwner = this;
    m_worker.m_pfnBody = &SScriptRemoteDbgSvr::WorkerLoop;
    // If the worker cannot start, the listener is released so that a later Start begins afresh.
    if (!m_worker.Start()) {
        m_running.store(false);
        m_net->Release();
        m_net = nullptr;
        return false;
    }
    return true;
}

void SScriptRemoteDbgSvr::Stop()
{
    if (!m_running.load())
        return;
    // m_running is cleared first so that WorkerLoop leaves its loop. The listener is released
    // after m_worker.Stop, because that loop uses m_net.
    m_running.store(false);
    m_worker.Stop();
    if (m_net) {
        m_net->Release();
        m_net = nullptr;
    }
}

uint16_t SScriptRemoteDbgSvr::GetListenPort()
{
    // A port of 0, like an empty address, means the server is not listening.
    return m_running.load() && m_net ? m_net->LocalPort() : 0;
}

std::string SScriptRemoteDbgSvr::GetListenAddress()
{
    return m_running.load() && m_net ? m_net->LocalAddress() : std::string();
}

int32_t SScriptRemoteDbgSvr::RegisterEnv(IScriptEnv* env)
{
    if (!env)
        return -1;
    int32_t id = m_nextId.fetch_add(1);
    // -1 is this function's failure value, so a counter that reaches it moves on to the next id.
    if (id == -1)
        id = m_nextId.fetch_add(1);
    // The hooker is built outside the lock; its constructor installs the hook on the environment's
    // Lua state.
    auto* hooker = new SScriptDbgHooker(env, id, this);
    const char* name = env->GetEnvName();
    std::lock_guard<std::mutex> lock(m_mutex);
    SScriptDbgEnvEntry& entry = m_envs[id];
    delete entry.hooker;   // an id used again after the counter wrapped
    entry.hooker = hooker;
    entry.env = env;
    entry.user.clear();
    entry.name = name ? name : "";
    return id;
}

void SScriptRemoteDbgSvr::UnregisterEnv(int32_t envId)
{
    SScriptDbgHooker* hooker = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An unknown id, such as one already taken out by the destructor's swap, returns without
        // effect.
        auto it = m_envs.find(envId);
        if (it == m_envs.end())
            return;
        hooker = it->second.hooker;
        m_envs.erase(it);
    }
    // Out of the table first: the worker touches hookers only through it.
    delete hooker;
}

void SScriptRemoteDbgSvr::ClearRemoteUser(int32_t envId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_envs.find(envId);
    // An empty user marks the environment free, since HandleAttach refuses only entries that have
    // a user.
    if (it != m_envs.end())
        it->second.user.clear();
}

// ---------------------------------------------------------------- worker

void SScriptRemoteDbgSvr::WorkerLoop()
{
    while (m_running.load()) {
        while (IScriptDbgNetConnection* conn = m_net->Accept()) {
            // Once kMaxPeers connections are in the handshake, new ones are closed at once.
            // Attached connections have left m_peers and do not count.
            if (m_peers.size() >= kMaxPeers) {
                conn->Close();
                continue;
            }
            SScriptDbgPeer peer;
            peer.connection = conn;
            peer.since = plat::TickCount();
            m_peers.push_back(peer);
        }
        // Each pass gives every pending peer one receive. A false return from ServePeer removes
        // the peer, which is either closed or handed to a hooker.
        for (auto it = m_peers.begin(); it != m_peers.end();) {
            if (ServePeer(*it))
                ++it;
            else
                it = m_peers.erase(it);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Only connections still in the handshake are closed here, because attached ones belong to
    // their hookers.
    for (SScriptDbgPeer& peer : m_peers)
        peer.connection->Close();
    m_peers.clear();
}

bool SScriptRemoteDbgSvr::ServePeer(SScriptDbgPeer& peer)
{
    IScriptDbgNetConnection* conn = peer.connection;
    if (!conn->IsConnected()) {
        conn->Close();
        return false;
    }
    // The timeout runs from the accept and applies only until login, so a logged-in peer may wait
    // before listing or attaching.
    if (peer.state == SScriptDbgPeer::kConnected &&
        plat::TicksSince(plat::TickCount(), peer.since) >= m_loginTimeoutMs.load()) {
        conn->Close();
        return false;
    }
    const uint32_t n = conn->Receive(m_recv, kReceiveBuffer);
    if (n == 0) {
        if (!conn->IsConnected()) {
            conn->Close();
            return false;
        }
        return true;
    }
    const uint8_t type = m_recv[0];
    // Type 0, the remote-call frame, is refused before attach. Each handshake packet must have its
    // exact size: 129 for login, 1 for list, 5 for attach. Any breach closes the connection.
    const bool malformed = type == 0 || type > kAttach ||
                           (type == kLogin && n != kLoginSize) ||
                           (type == kList && n != 1) ||
                           (type == kAttach && n != kAttachSize);
    if (malformed) {
        conn->Close();
        return false;
    }
    switch (type) {
    case kLogin:
        HandleLogin(peer, m_recv);
        break;
    case kList:
        // A list request before login is ignored rather than answered.
        if (peer.state == SScriptDbgPeer::kLoggedIn)
            SendList(peer);
        break;
    case kAttach:
        // A successful attach drops the peer without closing it. peer.connection is already null,
        // and the connection now belongs to the hooker.
        if (HandleAttach(peer, m_recv))
            return false;
        break;
    default:
        break;
    }
    return true;
}

void SScriptRemoteDbgSvr::HandleLogin(SScriptDbgPeer& peer, const uint8_t* packet)
{
    // A peer gets one successful login. A refused login leaves the state at kConnected, so the
    // peer may retry until the login timeout.
    if (!peer.user.empty() || peer.state != SScriptDbgPeer::kConnected)
        return;
    char user[kField];
    char password[kField];
    std::memcpy(user, packet + 1, kField);
    std::memcpy(password, packet + 1 + kField, kField);
    // Forcing the last byte to zero turns a field with no terminator into at most 63 characters.
    user[kField - 1] = 0;
    password[kField - 1] = 0;
    IScriptDbgLoginChecker* checker = m_checker.load();
    // An empty user name is refused without asking the checker.
    const bool ok = user[0] != 0 && checker && checker->CheckLogin(user, password) != 0;
    OPENSSL_cleanse(password, sizeof password);
    // The received packet still holds the password, so it is cleared along with the local copy
    // before any reply.
    OPENSSL_cleanse(m_recv, kLoginSize);
    if (!ok) {
        Reply(peer.connection, kLogin, kStatusRefused);
        return;
    }
    peer.user = user;
    peer.state = SScriptDbgPeer::kLoggedIn;
    Reply(peer.connection, kLogin, kStatusOk);
}

void SScriptRemoteDbgSvr::SendList(SScriptDbgPeer& peer)
{
    // The first two bytes are the type and the record count, and the records follow. Example:
    // three environments give 2 + 3 × 196 = 590 bytes.
    std::vector<uint8_t> packet(2);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t count = 0;
        for (const auto& [id, entry] : m_envs) {
            // The listing is capped at kMaxListed records, and the count is stored in a single
            // byte.
            if (count == kMaxListed)
                break;
            const size_t at = packet.size();
            packet.resize(at + kRecord);
            uint8_t* r = packet.data() + at;
            const auto uid = static_cast<uint32_t>(id);
            StoreLe32(r, uid);
            PutField(r + 4, kNameField, entry.name);
            // The user field shows who holds the environment; an empty field means it is free.
            PutField(r + 4 + kNameField, kField, entry.user);
            ++count;
        }
        packet[1] = static_cast<uint8_t>(count);
    }
    packet[0] = kList;
    peer.connection->Send(packet.data(), static_cast<uint32_t>(packet.size()));
}

bool SScriptRemoteDbgSvr::HandleAttach(SScriptDbgPeer& peer, const uint8_t* packet)
{
    if (peer.state != SScriptDbgPeer::kLoggedIn)
        return false;
    // The id is read little-endian from bytes 1 to 4, matching the StoreLe32 in SendList.
    const auto id = static_cast<int32_t>(LoadLe32(packet + 1));
    // The lock is held through SetConnection, so the entry and its hooker cannot be unregistered
    // between the lookup and the handover.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_envs.find(id);
    if (it == m_envs.end()) {
        Reply(peer.connection, kAttach, kStatusNoEnv);
        return false;
    }
    if (!it->second.user.empty()) {
        Reply(peer.connection, kAttach, kStatusTaken);
        return false;
    }
    // The reply goes out before the hooker owns the connection, so it
    // always comes before anything the hooker sends.
    Reply(peer.connection, kAttach, kStatusOk);
    // Setting the user marks the environment taken until the hooker's Detach clears it through
    // ClearRemoteUser.
    it->second.user = peer.user;
    it->second.hooker->SetConnection(peer.connection);
    peer.state = SScriptDbgPeer::kAttached;
    peer.connection = nullptr;
    return true;
}

// ---------------------------------------------------------------- password checker

SScriptDbgPasswordChecker::SScriptDbgPasswordChecker(const char* user, const char* password)
{
    // A null argument yields the full size, which fails the validity test below.
    const size_t userLen = user ? strnlen(user, sizeof m_user) : sizeof m_user;
    const size_t passLen = password ? strnlen(password, sizeof m_password) : sizeof m_password;
    // The login fields hold at most 63 characters: longer ones could never
    // match, and an empty user name is never accepted.
    m_valid = user && password && userLen > 0 && userLen < sizeof m_user &&
              passLen < sizeof m_password;
    // An invalid checker copies nothing, and CheckLogin then refuses every login.
    if (m_valid) {
        std::memcpy(m_user, user, userLen);
        std::memcpy(m_password, password, passLen);
    }
}

SScriptDbgPasswordChecker::~SScriptDbgPasswordChecker()
{
    OPENSSL_cleanse(m_password, sizeof m_password);
}

int SScriptDbgPasswordChecker::CheckLogin(const char* user, const char* password)
{
    if (!user || !password)
        return 0;
    // Whole fields, zero-padded, so that neither the length nor the first
    // differing byte changes the time the comparison takes.
    unsigned char u[64] = {};
    unsigned char p[64] = {};
    std::memcpy(u, user, strnlen(user, sizeof u - 1));
    std::memcpy(p, password, strnlen(password, sizeof p - 1));
    // Both comparisons always run, so the result does not reveal whether the user or the password
    // differed.
    const int userDiff = CRYPTO_memcmp(u, m_user, sizeof u);
    const int passDiff = CRYPTO_memcmp(p, m_password, sizeof p);
    // The padded copy of the password is cleared before returning.
    OPENSSL_cleanse(p, sizeof p);
    return (m_valid && userDiff == 0 && passDiff == 0) ? 1 : 0;
}
