#pragma once
// A client core with the real login module and nothing else, event handlers
// that record every login event into the Lua global `log`, a string table
// fed by the test, and a network the test drives (a resolver and a connector
// whose calls it counts and can hold).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tolua++.h>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/text_filter.h"
#include "core/client_core.h"
#include "login/login_env.h"
#include "login/login_mgr.h"
#include "sys/clock.h"
#include "tests/core/core_test_util.h"

namespace logintest {

using coretest::Bytes;
using coretest::FakeConnection;

// Every event the module raises, appended to `log` as "Name args;".
inline const char* kLoginEventScript = R"(
log = ""
local function rec(name)
  return function(...)
    local parts = { name }
    for i = 1, select("#", ...) do
      local v = select(i, ...)
      if type(v) == "table" then
        local n = 0
        for _ in pairs(v) do n = n + 1 end
        v = "#" .. n
      end
      parts[#parts + 1] = tostring(v)
    end
    log = log .. table.concat(parts, " ") .. ";"
  end
end
OnLoginEvent = {}
for _, n in ipairs({ "LoginAccountRet", "EnterExc", "LoginRoleList", "OnRenameDone", "CreateRoleRet",
                     "DelRoleRet", "OnRenameNeed", "OnShowAccount", "ExitGame" }) do
  OnLoginEvent[n] = rec(n)
end
local recList = OnLoginEvent.LoginRoleList
OnLoginEvent.LoginRoleList = function(t, page) lastRoles = t; recList(t, page) end
OnCoreEvent = { Disconnect = rec("Disconnect"), OnQueueChge = rec("OnQueueChge") }
OnPlayerEvent = { ErrorMessage = rec("ErrorMessage") }
S2CGate = {}
)";

// The string table: id -> text.
inline std::map<int32_t, std::string>& Texts()
{
    static std::map<int32_t, std::string> texts;
    return texts;
}
inline const char* TextOf(int32_t id)
{
    auto it = Texts().find(id);
    return it == Texts().end() ? "" : it->second.c_str();
}

// Game log lines.
inline std::vector<std::string>& GameLog()
{
    static std::vector<std::string> lines;
    return lines;
}
inline std::mutex& GameLogLock()
{
    static std::mutex m;
    return m;
}

// The player control's loading screen as the login module drives it: the
// calls in order. A stop is also appended to the Lua `log`, so that its
// place among the events shows.
inline std::vector<std::string>& LoadScreenCalls()
{
    static std::vector<std::string> calls;
    return calls;
}
inline void RecordStopLoad(uint32_t flags)
{
    LoadScreenCalls().push_back("StopLoad " + std::to_string(flags));
    if (SClientCore* core = SGetClientCore())
        core->GetScriptEnv()->DoString(("log = log .. 'StopLoad " + std::to_string(flags) + ";'").c_str());
}

// A reader over a fixed table version (the core's reader block).
class FixedReader final : public SZenkarObject<ILogicCfgReader> {
public:
    explicit FixedReader(ILogicCfg* cfg) : m_cfg(cfg) {}
    ILogicCfg* GetCfg() override { return m_cfg; }
    bool HasChanged() override { return false; }
    void Sync() override {}

private:
    ILogicCfg* m_cfg;
};

// What the fake network saw, shared with the worker thread.
struct NetScript {
    std::mutex m;
    std::condition_variable cv;
    int resolves = 0;
    int connects = 0;
    std::vector<std::string> connectedTo;   // "address:port"
    int32_t resolveError = 0;               // answered by every resolve
    bool holdResolve = false;               // resolve blocks until released
    bool holdConnect = false;               // connect blocks until released
    bool inResolve = false;
    bool inConnect = false;
    bool connectFails = false;
    bool notConnected = false;              // connections report not connected
    std::vector<std::shared_ptr<FakeConnection>> made;

    void Release()
    {
        std::lock_guard<std::mutex> hold(m);
        holdResolve = false;
        holdConnect = false;
        cv.notify_all();
    }
    // Waits (bounded) until the condition holds; false on time-out.
    template <class Pred>
    bool WaitFor(Pred pred, int ms = 10000)
    {
        std::unique_lock<std::mutex> hold(m);
        return cv.wait_for(hold, std::chrono::milliseconds(ms), pred);
    }
};

inline SLoginNetOps MakeOps(const std::shared_ptr<NetScript>& net)
{
    SLoginNetOps ops;
    ops.resolve = [net](const std::string& host, std::string* dotted) {
        std::unique_lock<std::mutex> hold(net->m);
        ++net->resolves;
        net->inResolve = true;
        net->cv.notify_all();
        net->cv.wait(hold, [&] { return !net->holdResolve; });
        net->inResolve = false;
        if (net->resolveError != 0)
            return net->resolveError;
        *dotted = host == "localhost" ? "127.0.0.1" : host;
        return 0;
    };
    ops.connect = [net](const std::string& address, uint16_t port) -> IConnection* {
        std::unique_lock<std::mutex> hold(net->m);
        ++net->connects;
        net->connectedTo.push_back(address + ":" + std::to_string(port));
        net->inConnect = true;
        net->cv.notify_all();
        net->cv.wait(hold, [&] { return !net->holdConnect; });
        net->inConnect = false;
        if (net->connectFails)
            return nullptr;
        auto conn = std::make_shared<FakeConnection>();
        conn->connected = !net->notConnected;
        net->made.push_back(conn);
        net->cv.notify_all();
        return conn.get();
    };
    return ops;
}

// The two user types the module pushes (the binding package registers
// them with their methods in the client).
inline void RegisterLoginTypes(lua_State* L)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_usertype(L, "SClientLoginMgr");
    tolua_usertype(L, "SClientRoleInfo");
    tolua_cclass(L, "SClientLoginMgr", "SClientLoginMgr", "", nullptr);
    tolua_cclass(L, "SClientRoleInfo", "SClientRoleInfo", "", nullptr);
    tolua_endmodule(L);
}

class LoginCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        Texts().clear();
        {
            std::lock_guard<std::mutex> hold(GameLogLock());
            GameLog().clear();
        }
        SSetLoginStartMode(0);
        plat::SetTestClock(50000, 1700000000);
        SClientCoreHooks hooks;
        hooks.stringResText = TextOf;
        AdjustHooks(hooks);
        SSetClientCoreHooks(hooks);
        SLoginHostHooks host;
        host.svrAd = [] { return int32_t{0}; };
        host.gameLog = [](const char* line) {
            std::lock_guard<std::mutex> hold(GameLogLock());
            GameLog().push_back(line);
        };
        LoadScreenCalls().clear();
        host.showLoadEffect = [] { LoadScreenCalls().push_back("ShowLoadEffect"); };
        host.setStopLoadTime = [](uint32_t tick) {
            LoadScreenCalls().push_back("StopLoadTime " + std::to_string(tick));
        };
        host.stopLoad = RecordStopLoad;
        SSetLoginHostHooks(host);
        // A name filter that refuses "gm" for names and "bad" everywhere.
        filter = new STextFilter();
        filter->AddEntry(0, "gm", 1);
        filter->AddEntry(0, "bad", 0);
        filter->FinishLoading();
        filterSlot = SGetClientCfgList().m_fixed[SCfgSlotOf(kTextFilterName)];
        SGetClientCfgList().m_fixed[SCfgSlotOf(kTextFilterName)] = new FixedReader(filter);

        factories.make[static_cast<int>(EClientModule::LoginMgr)] = &SMakeClientLoginMgr;
        ASSERT_EQ(1, SNewClientCore(&factories));
        core = SGetClientCore();
        if (hooks.openLuaApi == nullptr)
            RegisterLoginTypes(core->GetScriptEnv()->GetLuaState());
        ASSERT_EQ(1, core->Init());
        mgr = SGetClientLoginMgr();
        ASSERT_NE(mgr, nullptr);
        net = std::make_shared<NetScript>();
        mgr->SetNetOps(MakeOps(net));
    }
    void TearDown() override
    {
        if (net)
            net->Release();
        if (SGetClientCore() != nullptr) {
            SGetClientCore()->EndGame();
            SDeleteClientCore();
        }
        SSetClientCoreHooks({});
        SSetLoginHostHooks({});
        SSetLoginStartMode(0);
        ILogicCfgReader*& slot = SGetClientCfgList().m_fixed[SCfgSlotOf(kTextFilterName)];
        slot->Release();
        slot = filterSlot;
        filter->Release();
        plat::ClearTestClock();
    }

    // A test that opens the Lua API package sets it here.
    virtual void AdjustHooks(SClientCoreHooks& hooks) { (void)hooks; }

    std::string Log() { return coretest::LuaGlobal(core->GetScriptEnv()->GetLuaState(), "log"); }
    void ClearLog() { core->GetScriptEnv()->DoString("log = ''"); }
    IConnection* CoreConnection() { return core->GetCommunication().GetConnection(); }
    void Deliver(const Bytes& msg) { mgr->OnMessage(msg.data(), static_cast<uint32_t>(msg.size())); }

    // Lets the clock pass one connect interval at a time until the worker
    // has made `n` connections in all. The worker notes the time of a try
    // after it, so an interval that passed before it did counts from then:
    // the next one starts the try.
    bool AdvanceUntilConnects(int n)
    {
        for (int i = 0; i < 500; ++i) {
            plat::AdvanceTestClock(SClientLoginMgr::kConnectIntervalMs + 1);
            if (net->WaitFor([&] { return net->connects >= n && !net->inConnect; }, 20))
                return true;
        }
        return false;
    }
    // Waits until the worker has handed a connection back and the poll
    // takes it (state 2).
    bool PollUntilHandedOver()
    {
        for (int i = 0; i < 10000 && mgr->GetLoginState() == 1; ++i) {
            mgr->PollStep();
            if (mgr->GetLoginState() == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return mgr->GetLoginState() == 2;
    }
    // StartLogin and the hand-over: state 2 with the connection in the core.
    FakeConnection* LogIn(const char* account = "Alice", const char* password = "pw")
    {
        int next;
        {
            std::lock_guard<std::mutex> hold(net->m);
            next = net->connects + 1;
        }
        mgr->StartLogin("localhost", 7000, account, password);
        EXPECT_TRUE(AdvanceUntilConnects(next));
        EXPECT_TRUE(PollUntilHandedOver());
        std::lock_guard<std::mutex> hold(net->m);
        return net->made.empty() ? nullptr : net->made.back().get();
    }

    SClientModuleFactories factories;
    coretest::ScriptFolder folder{kLoginEventScript};
    SClientCore* core = nullptr;
    SClientLoginMgr* mgr = nullptr;
    std::shared_ptr<NetScript> net;
    STextFilter* filter = nullptr;
    ILogicCfgReader* filterSlot = nullptr;
};

// One role record of 65 bytes.
struct RoleRec {
    std::string name;
    uint8_t flags = 0;
    uint8_t prof = 1;
    uint8_t level = 10;
    uint8_t face = 2;
    int16_t lastMap = 3;
    uint32_t destroySeconds = 0xFFFFFFFFu;
    uint32_t color = 0;
    uint8_t element = 255;
    uint32_t key = 0;
    uint8_t stateByte = 0;
    bool nameWithoutNul = false;   // the 17 name bytes all set
};

inline Bytes RoleList(const std::vector<RoleRec>& recs, int count = -1, int canCreate = 1, int total = -1,
                      int page = 0, uint32_t serverId = 77)
{
    Bytes m(10 + 65 * recs.size(), 0);
    m[0] = 3;
    m[1] = 0;
    m[2] = static_cast<uint8_t>(canCreate);
    m[3] = static_cast<uint8_t>(total < 0 ? recs.size() : total);
    m[4] = static_cast<uint8_t>(page);
    m[5] = static_cast<uint8_t>(count < 0 ? recs.size() : count);
    StoreLe32(&m[6], serverId);
    for (size_t i = 0; i < recs.size(); ++i) {
        uint8_t* r = &m[10 + 65 * i];
        const RoleRec& rec = recs[i];
        if (rec.nameWithoutNul)
            std::memset(r, 'x', 17);
        else
            std::memcpy(r, rec.name.c_str(), std::min<size_t>(rec.name.size(), 16));
        r[17] = rec.flags;
        r[18] = rec.prof;
        r[19] = rec.level;
        r[20] = rec.face;
        StoreLe16(r + 25, static_cast<uint16_t>(rec.lastMap));
        StoreLe32(r + 27, rec.destroySeconds);
        for (int k = 0; k < 24; ++k)
            r[31 + k] = static_cast<uint8_t>(k + 1);
        StoreLe32(r + 55, rec.color);
        r[59] = rec.element;
        StoreLe32(r + 60, rec.key);
        r[64] = rec.stateByte;
    }
    return m;
}

inline Bytes Result(int code) { return {3, 1, static_cast<uint8_t>(code)}; }
inline Bytes ResultWithParam(int code, int32_t param)
{
    Bytes m = {3, 1, static_cast<uint8_t>(code), 0, 0, 0, 0};
    StoreLe32(&m[3], static_cast<uint32_t>(param));
    return m;
}
inline Bytes Queue(int32_t position)
{
    Bytes m = {3, 2, 0, 0, 0, 0};
    StoreLe32(&m[2], static_cast<uint32_t>(position));
    return m;
}

} // namespace logintest
