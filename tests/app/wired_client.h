#pragma once
// The client core wired as the program wires it, on a game folder of the
// sample data with the sample scripts, for tests that log in against the
// scripted game server and drive the client through the scripts' bound
// functions as the UI does.
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "app/client_wiring.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "map/map_geometry.h"
#include "platform/graphics/graphic.h"
#include "platform/geometry/null_geometry.h"
#include "script/script_env.h"
#include "tests/config/cfg_test_util.h"
#include "tests/support/test_support.h"
#include "world/npc/npc.h"

namespace zktest {

// The scripted server's log-in steps up to the avatar's map entry: the role
// "Hero" (level 30) enters map 1 as NPC 9001 with 250 gold, and the client
// reports the map ready. A scenario goes on after them.
constexpr const char* kEnterWithAvatar = R"(
    {"expect": {"login": true}},
    {"send": [{"login_result": {"code": 1}},
              {"role_list": {"create": 1, "total": 1, "server_id": 7,
                             "roles": [{"name": "Hero", "prof": 1, "level": 30, "key": 5}]}}]},
    {"expect": {"role_request": 3}},
    {"send": [{"enter_game": {"role_id": 4242, "name": "Hero", "text32": "realm"}},
              {"base_data": {"exp": 100, "money": 250}}, {"start_game": {}},
              {"npc": {"msg": 25, "id": 9001, "template": 1, "level": 12, "life": 480, "mana": 220,
                       "life_limit": 500, "mana_limit": 250, "name": "Hero", "app_name": ""}}]},
    {"send": [{"map_enter": {"map_id": 1, "x": 8000, "y": 7000, "z": 5, "line": 1, "level": 0, "owner": ""}}]},
    {"expect": {"request": "MapLReady"}},
)";

// The scripted server's scenario: the log-in steps of kEnterWithAvatar,
// then `steps` (a comma-separated list of steps without a trailing comma).
inline std::string EnterWithAvatarScenario(const std::string& steps)
{
    return std::string(R"({"timeout": 20, "steps": [)") + kEnterWithAvatar + steps + "]}";
}

// The UI script's part that keeps the name of the first role of the role
// list in `firstRole`, for WiredClient::EnterWithAvatar. A UI script with
// more login events defines the same handler in its own OnLoginEvent.
constexpr const char* kKeepFirstRole = R"(
OnLoginEvent = {
  LoginRoleList = function(roles) firstRole = roles[1] and roles[1].RoleName end,
}
)";

// One cell of a tab table: {row, column name, text}; rows 0 and 1 are the
// names and the column kinds.
struct TableCell {
    size_t row;
    std::string column;
    std::string text;
};

// A tab table's text with some data cells replaced; a column not named yet
// is appended (its kind as the first column's, empty in the other rows).
inline std::string EditTable(const std::string& text, const std::vector<TableCell>& cells)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> row;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, '\t');)
            row.push_back(f);
        if (!line.empty() && line.back() == '\t')
            row.emplace_back();
        rows.push_back(row);
    }
    for (const TableCell& c : cells) {
        size_t col = 0;
        while (col < rows[0].size() && rows[0][col] != c.column)
            ++col;
        if (col == rows[0].size()) {
            rows[0].push_back(c.column);
            rows[1].resize(col + 1);
            rows[1][col] = rows[1][0];
        }
        if (rows[c.row].size() <= col)
            rows[c.row].resize(col + 1);
        rows[c.row][col] = c.text;
    }
    std::string out;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            out += (i ? "\t" : "") + row[i];
        out += "\r\n";
    }
    return out;
}

// EditTable on a table file of the game folder, before the client starts.
inline void EditTableFile(const std::filesystem::path& path, const std::vector<TableCell>& cells)
{
    WriteFile(path.string(), EditTable(ReadFile(path.string()), cells));
}

class WiredClient : public ::testing::Test {
protected:
    // The sample scripts and a version.ini go into the game folder; a test
    // may change the folder's files after this and before StartClient.
    void PrepareGameFolder()
    {
        namespace fs = std::filesystem;
        fs::copy(SourceDir() + "/sample/data/scripts", m_game / "scripts", fs::copy_options::recursive);
        fs::create_directories(m_game / "scripts/player");
        if (!fs::exists(m_game / "scripts/player/preload_c.lua"))
            WriteFile(m_game / "scripts/player/preload_c.lua", "-- nothing to preload\n");
        WriteFile(m_game / "version.ini",
                  "[Version]\r\nMajorVersion=3\r\nMinorVersion=1\r\nRevisionVersion=4\r\nBuildVersion=15\r\n");
    }

    // Wires the client, starts the core and its logic on `graphic` (none
    // by default) and runs the UI script of the test.
    void StartClient(const char* uiScript, IGraphic* graphic = nullptr)
    {
        SInstallClientWiring(SLaunchParams{});
        m_iface = new SClientInterface();
        m_frameGraphic = graphic;
        ASSERT_EQ(1, m_iface->Init(graphic));
        ASSERT_EQ(1, m_iface->InitLogic(nullptr, 0, nullptr, nullptr, nullptr));
        m_env = SGetScriptEnv();
        ASSERT_NE(nullptr, m_env);
        ASSERT_TRUE(m_env->DoString(uiScript));
    }

    void TearDown() override
    {
        if (m_iface != nullptr) {
            m_iface->Shutdown();
            m_iface->Release();
        }
        // The maps give their geometry back to the library on the way out.
        SSetGeometryLibrary(nullptr);
        SSetClientInterfaceHooks({});
        SSetClientCoreHooks({});
        SRemoveClientWiring();
    }

    // Runs Lua and answers its one result as text ("ERROR ..." on an error).
    std::string Eval(const std::string& lua)
    {
        lua_State* L = m_env->GetLuaState();
        const int top = lua_gettop(L);
        std::string out;
        if (luaL_loadstring(L, lua.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            out = std::string("ERROR ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        } else if (lua_isboolean(L, -1)) {
            out = lua_toboolean(L, -1) ? "true" : "false";
        } else if (lua_isstring(L, -1)) {
            out = lua_tostring(L, -1);
        } else {
            out = lua_typename(L, lua_type(L, -1));
        }
        lua_settop(L, top);
        return out;
    }

    // Ticks the client as the application does (the core's tick, then the
    // graphics' logic-side frame step, which fires the scene's events) until
    // `done` holds (at most `ms` milliseconds).
    bool TickUntil(const std::function<bool()>& done, int ms = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            m_iface->Tick();
            if (m_frameGraphic != nullptr)
                m_frameGraphic->LogicFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    int32_t LoginState()
    {
        IClientLoginState* login = SGetClientLoginState();
        return login != nullptr ? login->GetLoginState() : -1;
    }

    // Logs in as "tester" on the scripted server at `port`, as the login
    // screen does, and waits until the role list is shown (login state 3).
    bool LogInToRoleList(int port, const std::string& password = "pw")
    {
        return Eval("LoginMgr:StartLogin('127.0.0.1', " + std::to_string(port) + ", 'tester', '" + password +
                    "')") == "nil" &&
               TickUntil([&] { return LoginState() == 3; });
    }

    // Logs in, picks the first role of the list (the UI script keeps it as
    // kKeepFirstRole does), which is kEnterWithAvatar's "Hero", and waits
    // until the avatar is in the game (login state 9).
    bool EnterWithAvatar(int port)
    {
        return LogInToRoleList(port) && Eval("LoginMgr:SelectRole(firstRole); return firstRole") == "Hero" &&
               TickUntil([&] { return SGetMyNpc() != nullptr && LoginState() == 9; });
    }

    // The notes the UI script keeps in its table `seen`, joined by "; ".
    std::string Seen() { return Eval("return table.concat(seen, '; ')"); }

    ScopedTimeZone m_tz{"UTC"};
    SNullGeometryLibrary m_flatWorld;
    GameFolder m_game{true};
    SClientInterface* m_iface = nullptr;
    IScriptEnv* m_env = nullptr;
    IGraphic* m_frameGraphic = nullptr;
};

} // namespace zktest
