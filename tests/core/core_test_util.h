#pragma once
// Shared pieces of the client core tests: modules that record what they
// receive, a connection fed by the test, and a working folder with the
// server-call script.
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "core/client_core.h"
#include "core/client_modules.h"
#include "core/net_client.h"
#include "tests/support/fakes/recording_connection.h"
#include "tests/support/test_support.h"

namespace coretest {

using Bytes = std::vector<uint8_t>;

inline Bytes Msg(std::initializer_list<int> bytes)
{
    Bytes out;
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

// A message of `length` bytes with id `id` (the rest numbered).
inline Bytes MsgOfLength(uint8_t id, uint32_t length)
{
    Bytes out(length);
    if (length > 0)
        out[0] = id;
    for (uint32_t i = 1; i < length; ++i)
        out[i] = static_cast<uint8_t>(i);
    return out;
}

// Each part becomes a 16-bit length and the part.
inline Bytes BundleContent(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& p : parts) {
        out.push_back(static_cast<uint8_t>(p.size()));
        out.push_back(static_cast<uint8_t>(p.size() >> 8));
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

inline Bytes PlainBundle(const Bytes& content)
{
    Bytes out = {0, 0};
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// What the recording modules saw, in order: "init Slot", "shutdown Slot",
// "reset Slot", "msg Slot id len".
struct ModuleJournal {
    std::vector<std::string> events;
    std::vector<std::pair<EClientModule, Bytes>> messages;
    int failInitSlot = -1;              // this slot's Init answers false
    int32_t loginState = 0;
    int autoLoginChecks = 0;
    int loginMode = -1;
    std::function<void(const uint8_t*, uint32_t)> onMessage;  // runs inside OnMessage

    void Clear() { *this = ModuleJournal{}; }
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

inline ModuleJournal& Journal()
{
    static ModuleJournal journal;
    return journal;
}

class RecModule : public IClientLogicModule {
public:
    explicit RecModule(EClientModule slot) : m_slot(slot) {}
    bool Init() override
    {
        Journal().events.push_back("init " + Name());
        return static_cast<int>(m_slot) != Journal().failInitSlot;
    }
    void Shutdown() override { Journal().events.push_back("shutdown " + Name()); }
    void Reset() override { Journal().events.push_back("reset " + Name()); }
    int OnMessage(const uint8_t* data, uint32_t length) override
    {
        Journal().events.push_back("msg " + Name() + " " + std::to_string(data[0]) + " " +
                                   std::to_string(length));
        Journal().messages.emplace_back(m_slot, Bytes(data, data + length));
        if (Journal().onMessage)
            Journal().onMessage(data, length);
        return 1;
    }
    std::string Name() const { return SClientModuleInfoOf(m_slot).className; }

private:
    EClientModule m_slot;
};

class RecLoginModule final : public RecModule, public IClientLoginState {
public:
    RecLoginModule() : RecModule(EClientModule::LoginMgr) {}
    int32_t GetLoginState() const override { return Journal().loginState; }
    void CheckAutoLogin() override { ++Journal().autoLoginChecks; }
    void SetLoginMode(int32_t mode) override { Journal().loginMode = mode; }
    // The core itself never calls these.
    void BeginEnterGame() override { ADD_FAILURE() << "BeginEnterGame"; }
    void PollStep() override { ADD_FAILURE() << "PollStep"; }
    void StartSwitchLogin(const char*, int32_t, const char*, int32_t) override
    {
        ADD_FAILURE() << "StartSwitchLogin";
    }
    int32_t IsInGameSettled() const override { return 0; }
};

template <int Slot>
std::unique_ptr<IClientLogicModule> MakeRecModule()
{
    if constexpr (Slot == static_cast<int>(EClientModule::LoginMgr))
        return std::make_unique<RecLoginModule>();
    else
        return std::make_unique<RecModule>(static_cast<EClientModule>(Slot));
}

template <int... Slots>
SClientModuleFactories MakeFactories(std::integer_sequence<int, Slots...>)
{
    SClientModuleFactories f;
    ((f.make[Slots] = &MakeRecModule<Slots>), ...);
    return f;
}

inline const SClientModuleFactories& RecFactories()
{
    static const SClientModuleFactories f = MakeFactories(std::make_integer_sequence<int, kClientModuleCount>{});
    return f;
}

// A connection whose incoming frames the test queues.
class FakeConnection final : public zktest::RecordingConnection {
public:
    std::deque<Bytes> incoming;
    std::vector<Bytes> sent;
    bool connected = true;
    int closes = 0;
    int receives = 0;

    int32_t Send(const void* data, uint32_t length) override
    {
        const auto* p = static_cast<const uint8_t*>(data);
        sent.emplace_back(p, p + length);
        return 1;
    }
    uint8_t* Receive(uint32_t* length) override
    {
        ++receives;
        if (incoming.empty()) {
            *length = 0;
            return nullptr;
        }
        m_current = std::move(incoming.front());
        incoming.pop_front();
        *length = static_cast<uint32_t>(m_current.size());
        // A zero-length frame is consumed and answers null, like the real one.
        return m_current.empty() ? nullptr : m_current.data();
    }
    void Close() override { ++closes; }
    int32_t IsConnected() override { return connected ? 1 : 0; }

private:
    Bytes m_current;
};

// A folder with ./scripts/s2crpc.lua, made the working directory. The script
// given is the server-call script; `extra` runs after it (event handlers).
struct ScriptFolder {
    zktest::TempDir dir;
    std::unique_ptr<zktest::ScopedCwd> cwd;
    explicit ScriptFolder(const std::string& s2c = "S2CGate = {}\n")
    {
        zktest::WriteFile(dir / "scripts/s2crpc.lua", s2c);
        cwd = std::make_unique<zktest::ScopedCwd>(dir.path());
    }
};

// A Lua global read back as text ("" when not a string or number).
inline std::string LuaGlobal(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return s;
}

// Event handlers that append to the Lua global `log` ("ExitGame;Disconnect 15;").
inline const char* kEventRecorder = R"(
log = ""
OnLoginEvent = { ExitGame = function() log = log .. "ExitGame;" end }
OnCoreEvent = {
  Disconnect = function(r) log = log .. "Disconnect " .. tostring(r) .. ";" end,
  Ping = function(ms) log = log .. "Ping " .. tostring(ms) .. ";" end,
  EndGame = function() log = log .. "EndGame;" end,
}
)";

} // namespace coretest
