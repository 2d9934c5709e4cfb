#pragma once
// A client core for the player tests: the real player set, a login module
// that records what the player set asks of it, a string table of the
// test's texts, and Lua event tables that log every event raised.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "player/player.h"
#include "player/player_set.h"
#include "sys/clock.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"
#include "tolua++.h"
#include "tests/support/lua_event_log.h"

namespace playertest {

// A reader over a table the test loaded.
class TableReader : public SZenkarObject<ILogicCfgReader> {
public:
    explicit TableReader(ILogicCfg* cfg) : m_cfg(cfg) {}
    ILogicCfg* GetCfg() override { return m_cfg; }
    bool HasChanged() override { return false; }
    void Sync() override {}

private:
    ILogicCfg* m_cfg;
};


using Bytes = std::vector<uint8_t>;

// What the fake login module was asked, in order.
struct LoginJournal {
    std::vector<std::string> calls;
    int32_t state = 0;
    int32_t settled = 0;
    std::string switchHost, switchToken;
    int32_t switchPort = -1, switchRoleSel = -1;
};

inline LoginJournal& Login()
{
    static LoginJournal journal;
    return journal;
}

class FakeLogin final : public IClientLogicModule, public IClientLoginState {
public:
    void Reset() override { Login().calls.push_back("Reset"); }
    int32_t GetLoginState() const override { return Login().state; }
    void CheckAutoLogin() override { Login().calls.push_back("CheckAutoLogin"); }
    void SetLoginMode(int32_t mode) override { Login().calls.push_back("SetLoginMode " + std::to_string(mode)); }
    void BeginEnterGame() override { Login().calls.push_back("BeginEnterGame"); }
    void PollStep() override { Login().calls.push_back("PollStep"); }
    void StartSwitchLogin(const char* host, int32_t port, const char* token, int32_t roleSelection) override
    {
        Login().calls.push_back("StartSwitchLogin");
        Login().switchHost = host;
        Login().switchPort = port;
        Login().switchToken = token;
        Login().switchRoleSel = roleSelection;
    }
    int32_t IsInGameSettled() const override { return Login().settled; }
};

// The string table of the test: id -> text.
inline std::map<int32_t, std::string>& Strings()
{
    static std::map<int32_t, std::string> strings;
    return strings;
}

inline const char* StringText(int32_t id)
{
    const auto it = Strings().find(id);
    return it == Strings().end() ? "" : it->second.c_str();
}

// Every event of these tables is logged as "Table.Name arg arg ...";
// MainUI:Show() as "MainUI.Show".
inline const std::string kEventLogger = zktest::LuaEventLoggerScript(
    {"OnPlayerEvent", "OnCombatEvent", "OnItemEvent", "OnMapEvent", "OnDlyAction", "OnCoreEvent", "OnLoginEvent",
     "OnTaskEvent", "OnInstanceEvent", "OnRepresentEvent"},
    "MainUI = { Show = function(self) events[#events + 1] = \"MainUI.Show\" end }\n");

// The core with the player set and the fake login module in a folder with
// the scripts they load; the test clock starts at 10,000 ms.
class PlayerCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        Login() = LoginJournal{};
        Strings().clear();
        plat::SetTestClock(10000, 1700000000);
        zktest::WriteFile(m_dir / "scripts/s2crpc.lua", kEventLogger);
        if (WithPreloadScript())
            zktest::WriteFile(m_dir / "scripts/player/preload_c.lua", "preloaded = (preloaded or 0) + 1\n");
        m_cwd = std::make_unique<zktest::ScopedCwd>(m_dir.path());
        ASSERT_EQ(1, SCreatePlayerPoolOfPlayers(0));

        SClientCoreHooks hooks;
        hooks.stringResText = StringText;
        hooks.openLuaApi = LuaApi();
        SSetClientCoreHooks(hooks);
        SClientModuleFactories factories;
        factories.make[static_cast<int>(EClientModule::LoginMgr)] = [] {
            return std::unique_ptr<IClientLogicModule>(new FakeLogin());
        };
        factories.make[static_cast<int>(EClientModule::PlayerSet)] = SMakePlayerSet;
        ASSERT_EQ(1, SNewClientCore(&factories));
        core = SGetClientCore();
        if (LuaApi() == nullptr) {
            // The scripts know the two user types as the Lua API package
            // would register them.
            lua_State* L = core->GetScriptEnv()->GetLuaState();
            tolua_open(L);
            tolua_usertype(L, "SPlayerSet");
            tolua_usertype(L, "SPlayer");
        }
        initOk = core->Init();
        set = dynamic_cast<SPlayerSet*>(core->GetModules().GetModule(EClientModule::PlayerSet));
        ASSERT_NE(set, nullptr);
        ClearRaised();
        Login().calls.clear();
    }
    void TearDown() override
    {
        if (SGetClientCore() != nullptr) {
            SGetClientCore()->EndGame();
            SDeleteClientCore();
        }
        for (ILogicCfgReader* r : m_readers)
            r->Release();
        m_readers.clear();
        SReleaseClientCfgList();
        m_tables.clear();
        SSetClientCoreHooks({});
        gPlayers.Free();
        plat::ClearTestClock();
        m_cwd.reset();
    }
    virtual bool WithPreloadScript() const { return true; }
    // The Lua API package to open on the core's state; null: none.
    virtual int (*LuaApi() const)(lua_State*) { return nullptr; }

    lua_State* L() { return core->GetScriptEnv()->GetLuaState(); }
    bool Lua(const char* text) { return core->GetScriptEnv()->DoString(text); }
    std::string LuaText(const char* expr)
    {
        Lua((std::string("probe = tostring(") + expr + ")").c_str());
        lua_getglobal(L(), "probe");
        std::string s = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "";
        lua_pop(L(), 1);
        return s;
    }
    std::vector<std::string> Raised() { return zktest::LuaEventsRaised(L()); }
    void ClearRaised() { Lua("events = {}"); }
    void Send(const Bytes& msg) { set->OnMessage(msg.data(), static_cast<uint32_t>(msg.size())); }
    std::vector<std::string> SendAndLog(const Bytes& msg)
    {
        ClearRaised();
        Send(msg);
        return Raised();
    }

    // Messages.
    static Bytes EnterGame(uint32_t id, const std::string& name, const std::string& text32 = "",
                           int32_t svrTime = 1234)
    {
        Bytes m(109, 0);
        m[0] = 4;
        StoreLe32(m.data() + 1, id);
        for (int i = 0; i < 50; ++i)
            m[5 + i] = static_cast<uint8_t>(i + 1);
        std::memcpy(m.data() + 55, name.data(), std::min<size_t>(name.size(), 17));
        std::memcpy(m.data() + 72, text32.data(), std::min<size_t>(text32.size(), 32));
        StoreLe32(m.data() + 105, static_cast<uint32_t>(svrTime));
        return m;
    }
    static Bytes Attr(int type, int32_t value)
    {
        Bytes m(6, 0);
        m[0] = 19;
        m[1] = static_cast<uint8_t>(type);
        StoreLe32(m.data() + 2, static_cast<uint32_t>(value));
        return m;
    }
    static Bytes ExpMsg(uint64_t exp)
    {
        Bytes m(9, 0);
        m[0] = 6;
        StoreLe64(m.data() + 1, exp);
        return m;
    }
    static Bytes Short(std::initializer_list<int> bytes)
    {
        Bytes m;
        for (int b : bytes)
            m.push_back(static_cast<uint8_t>(b));
        return m;
    }
    void Enter(uint32_t id = 77, const std::string& name = "Hero")
    {
        Send(EnterGame(id, name));
        ASSERT_NE(SGetMe(), nullptr);
        ClearRaised();
        Login().calls.clear();
    }

    // Loads a table (a header line, a line the reader skips, then the rows)
    // into a slot of the core's reader block for the test.
    bool InstallTable(ILogicCfgReader** slot, STabConfigCreator& creator, const std::string& text)
    {
        cfgtest::TablePtr table = cfgtest::ParseTab(creator, text);
        if (table == nullptr)
            return false;
        auto* reader = new TableReader(table.get());
        m_tables.push_back(std::move(table));
        m_readers.push_back(reader);
        *slot = reader;
        return true;
    }

    SClientCore* core = nullptr;
    SPlayerSet* set = nullptr;
    int32_t initOk = 0;

private:
    std::vector<cfgtest::TablePtr> m_tables;
    std::vector<ILogicCfgReader*> m_readers;
    zktest::TempDir m_dir;
    std::unique_ptr<zktest::ScopedCwd> m_cwd;
};

} // namespace playertest
