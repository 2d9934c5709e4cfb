#pragma once
// Shared bits of the Lua API tests: real tab tables built from text, a host
// that serves them and records what the functions asked of the client, and
// an environment with client_all opened.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/string_tables.h"
#include "config/style_tables.h"
#include "config/tab_config.h"
#include "luaapi/client_all.h"
#include "script/script_env.h"
#include "tolua++.h"
#include "tests/script/script_test_util.h"

namespace zkluaapi_test {

// A loaded tab table of the creator's class. Columns: {name, is text}. Row
// cells are tab-joined.
template <class Creator = STabConfigCreator>
class TestTableOf {
public:
    TestTableOf(std::vector<std::pair<std::string, bool>> columns, const std::vector<std::string>& rows)
    {
        std::string text;
        std::string flags;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].second)
                m_creator.AddStrColumn(columns[i].first.c_str());
            else
                m_creator.AddIntColumn(columns[i].first.c_str());
            text += (i ? "\t" : "") + columns[i].first;
            flags += i ? "\t0" : "0";
        }
        text += "\r\n" + flags + "\r\n";
        for (const auto& r : rows)
            text += r + "\r\n";
        m_cfg = m_creator.Create();
        auto* tab = static_cast<STabConfigHelper*>(m_cfg);
        char* copy = new char[text.size() + 1];
        std::copy(text.begin(), text.end(), copy);
        copy[text.size()] = '\0';
        tab->SetText(copy, true);
        m_ok = m_cfg->Parse(nullptr);
    }
    ~TestTableOf() { m_cfg->Release(); }
    TestTableOf(const TestTableOf&) = delete;
    TestTableOf& operator=(const TestTableOf&) = delete;

    ILogicCfg* Cfg() const { return m_cfg; }
    bool Ok() const { return m_ok; }

private:
    Creator m_creator;
    ILogicCfg* m_cfg = nullptr;
    bool m_ok = false;
};

using TestTable = TestTableOf<>;
// Tables of the package's own classes.
using StringTable = TestTableOf<STabCreatorOf<SStringRes>>;
using StyleTable = TestTableOf<STabCreatorOf<SRepresentStyle>>;
using MultiValTable = TestTableOf<STabCreatorOf<SMultivalCfg>>;

// What the host was asked; one at a time (the host is process-wide).
struct HostRecord {
    std::map<std::string, ILogicCfg*> tables;
    std::map<std::string, std::string> toolTexts;   // "kind/id/index" -> text
    IScriptEnv* env = nullptr;
    uint32_t clock = 0;
    uint32_t randState = 0;
    std::vector<std::string> calls;   // names of the hooks that ran, in order
    std::vector<std::string> filtered;   // texts the filter saw
    std::string bannedWord;              // the filter reports this word
    std::string maskWord;                // and masks this one
};

inline HostRecord& Rec()
{
    static HostRecord record;
    return record;
}

// Runs `text` on the state and answers its results joined by "|" (nil as
// "nil", numbers as Lua prints them); "ERROR: message" when it raised, the
// message without the position of the calling line that Lua puts first.
inline std::string EvalOn(lua_State* L, const std::string& text)
{
    const int top = lua_gettop(L);
    std::string out;
    if (luaL_loadstring(L, text.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        const std::string where = "[string \"";
        if (message.compare(0, where.size(), where) == 0) {
            const size_t end = message.find("\"]:");
            const size_t colon = end == std::string::npos ? end : message.find(": ", end + 3);
            if (colon != std::string::npos)
                message.erase(0, colon + 2);
        }
        out = "ERROR: " + message;
    } else {
        for (int i = top + 1; i <= lua_gettop(L); ++i) {
            if (i > top + 1)
                out += "|";
            if (lua_isnil(L, i)) {
                out += "nil";
            } else if (lua_type(L, i) == LUA_TNUMBER || lua_type(L, i) == LUA_TSTRING) {
                lua_pushvalue(L, i);
                out += lua_tostring(L, -1);
                lua_pop(L, 1);
            } else {
                out += lua_typename(L, lua_type(L, i));
            }
        }
    }
    lua_settop(L, top);
    return out;
}

// Installs a host whose pieces read and write Rec(); removes it at the end.
struct ScopedHost {
    ScopedHost()
    {
        Rec() = HostRecord();
        SLuaApiHost h;
        h.getCfg = [](const char* name) -> ILogicCfg* {
            auto it = Rec().tables.find(name);
            return it == Rec().tables.end() ? nullptr : it->second;
        };
        h.toolText = [](int32_t kind, int32_t id, int32_t index) -> const char* {
            auto it = Rec().toolTexts.find(std::to_string(kind) + "/" + std::to_string(id) + "/" +
                                           std::to_string(index));
            return it == Rec().toolTexts.end() ? nullptr : it->second.c_str();
        };
        h.filterText = [](char* text, char fill) -> int32_t {
            Rec().filtered.emplace_back(text);
            if (!Rec().maskWord.empty()) {
                for (char* p = strstr(text, Rec().maskWord.c_str()); p; p = strstr(p, Rec().maskWord.c_str()))
                    for (size_t i = 0; i < Rec().maskWord.size(); ++i)
                        *p++ = fill;
            }
            return !Rec().bannedWord.empty() && strstr(text, Rec().bannedWord.c_str()) ? 1 : 0;
        };
        h.scriptEnv = []() { return Rec().env; };
        h.clock = []() { return Rec().clock; };
        h.logicRandState = []() { return &Rec().randState; };
        h.exit = []() { Rec().calls.emplace_back("exit"); };
        h.exit2RoleList = []() { Rec().calls.emplace_back("exit2RoleList"); };
        h.excExit = []() { Rec().calls.emplace_back("excExit"); };
        h.exc2RoleList = []() { Rec().calls.emplace_back("exc2RoleList"); };
        h.traceLog = [](const char* t) { Rec().calls.emplace_back(std::string("traceLog:") + t); };
        h.isTiny = []() -> int32_t { return 1; };
        h.setStatMode = [](int32_t m) { Rec().calls.emplace_back("stat:" + std::to_string(m)); };
        h.flashWindow = []() { Rec().calls.emplace_back("flash"); };
        h.playMessageSound = [](const char* f) { Rec().calls.emplace_back(std::string("sound:") + f); };
        SSetLuaApiHost(h);
    }
    ~ScopedHost()
    {
        SSetLuaApiHost(SLuaApiHost());
        Rec() = HostRecord();
    }
};

// An environment with client_all opened and the recording host installed.
struct ApiFixture : zkscript_test::EnvFixture {
    ScopedHost host;
    int opened = 0;
    ApiFixture()
    {
        opened = client_all_open(L());
        Rec().env = env;
    }
    bool Run(const std::string& text) { return env->DoString(text.c_str()); }
    std::string Eval(const std::string& text) { return EvalOn(L(), text); }
};

} // namespace zkluaapi_test
