// The player's features in the running client: the client core wired as the
// program wires it, logged in against the scripted game server and driven
// through the scripts' bound functions as the UI drives them. Instance
// choice, titles and reward items ask the team, the avatar and the item
// manager through the seams the wiring installs.
#include <chrono>
#include <filesystem>
#include <fstream>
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
#include "player/player.h"
#include "player/player_set.h"
#include "platform/geometry/null_geometry.h"
#include "script/script_env.h"
#include "tests/config/cfg_test_util.h"
#include "tests/core/game_peer.h"
#include "tests/support/test_support.h"
#include "world/npc/npc.h"

namespace {

using zktest::GamePeer;

constexpr const char* kUiScript = R"(
OnLoginEvent = {
  LoginRoleList = function(roles) firstRole = roles[1] and roles[1].RoleName end,
}
)";

// A tab table's text with some data cells replaced: {row, column name,
// text}; rows 0 and 1 are the names and the column kinds, a column not
// named yet is appended (its kind as the first column's, empty in the other
// rows).
struct Cell {
    size_t row;
    std::string column;
    std::string text;
};

std::string EditTable(const std::string& text, const std::vector<Cell>& cells)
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
    for (const Cell& c : cells) {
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

void EditTableFile(const std::filesystem::path& path, const std::vector<Cell>& cells)
{
    zktest::WriteFile(path.string(), EditTable(zktest::ReadFile(path.string()), cells));
}

class FeatureFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::copy(zktest::SourceDir() + "/sample/data/scripts", m_game / "scripts", fs::copy_options::recursive);
        fs::create_directories(m_game / "scripts/player");
        if (!fs::exists(m_game / "scripts/player/preload_c.lua"))
            zktest::WriteFile(m_game / "scripts/player/preload_c.lua", "-- nothing to preload\n");
        zktest::WriteFile(m_game / "version.ini",
                          "[Version]\r\nMajorVersion=3\r\nMinorVersion=1\r\nRevisionVersion=4\r\nBuildVersion=15\r\n");
        // The first achievement rewards a healing potion.
        EditTableFile(m_game / "settings/player/achievement.txt", {{2, "achieve_item_0", "1,2,0,1"}});
        SInstallClientWiring(SLaunchParams{});
        // The maps stand on flat ground.
        SSetGeometryLibrary(&m_flatWorld);
        m_iface = new SClientInterface();
        ASSERT_EQ(1, m_iface->Init(nullptr));
        ASSERT_EQ(1, m_iface->InitLogic(nullptr, 0, nullptr, nullptr, nullptr));
        m_env = SGetScriptEnv();
        ASSERT_NE(nullptr, m_env);
        ASSERT_TRUE(m_env->DoString(kUiScript));
    }

    void TearDown() override
    {
        if (m_iface != nullptr) {
            m_iface->Shutdown();
            m_iface->Release();
        }
        SSetGeometryLibrary(nullptr);
        SSetClientInterfaceHooks({});
        SSetClientCoreHooks({});
    }

    // Runs Lua and answers its one result as text ("ERROR ..." on an error).
    std::string Eval(const std::string& lua)
    {
        lua_State* L = m_env->GetLuaState();
        const int top = lua_gettop(L);
        std::string out;
        if (luaL_loadstring(L, lua.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            out = std::string("ERROR ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        else if (lua_isboolean(L, -1))
            out = lua_toboolean(L, -1) ? "true" : "false";
        else if (lua_isstring(L, -1))
            out = lua_tostring(L, -1);
        else
            out = lua_typename(L, lua_type(L, -1));
        lua_settop(L, top);
        return out;
    }

    bool TickUntil(const std::function<bool()>& done, int ms = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            m_iface->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    int32_t LoginState()
    {
        IClientLoginState* login = SGetClientLoginState();
        return login != nullptr ? login->GetLoginState() : -1;
    }

    // Logs in, picks the role, and waits until the avatar is there.
    bool EnterWithAvatar(int port)
    {
        Eval("LoginMgr:StartLogin('127.0.0.1', " + std::to_string(port) + ", 'tester', 'pw')");
        return TickUntil([&] { return LoginState() == 3; }) &&
               Eval("LoginMgr:SelectRole(firstRole); return firstRole") == "Hero" &&
               TickUntil([&] { return SGetMyNpc() != nullptr && LoginState() == 9; });
    }

    // Whether the server has received a frame with this description.
    static bool Got(const GamePeer& server, const std::string& frame)
    {
        for (const std::string& line : server.Received())
            if (line == frame)
                return true;
        return false;
    }

    zktest::ScopedTimeZone m_tz{"UTC"};
    SNullGeometryLibrary m_flatWorld;
    zktest::GameFolder m_game{true};
    SClientInterface* m_iface = nullptr;
    IScriptEnv* m_env = nullptr;
};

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

// The team decides who may choose: a plain member's choice is not sent, the
// captain's is; the title request comes between the two as the server's cue
// to make the player captain.
TEST_F(FeatureFlow, OnlyTheCaptainChoosesAnInstanceAndATitleIsWorn)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + kEnterWithAvatar + R"(
        {"send": [{"team": {"msg": 128, "sub": 1, "team": 77, "kind": 1,
                            "members": [{"id": 4242, "kind": 1, "name": "Hero"},
                                        {"id": 5000, "kind": 2, "name": "Lead"}]}}]},
        {"expect": {"request": "ReqSwtTitle"}},
        {"send": [{"team": {"msg": 128, "sub": 1, "team": 77, "kind": 2,
                            "members": [{"id": 4242, "kind": 2, "name": "Hero"},
                                        {"id": 5000, "kind": 1, "name": "Lead"}]}}]},
        {"expect": {"request": "ReqSelIsMap"}},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    EXPECT_EQ("1", Eval("return Me:GetInstanceChoicer():CanChoice()"));
    ASSERT_TRUE(TickUntil([&] { return Eval("return Me:IsInTeam()") == "1"; })) << server.Record();

    // A plain member.
    EXPECT_EQ("0", Eval("return Me:GetInstanceChoicer():CanChoice()"));
    Eval("Me:GetInstanceChoicer():ReqSelInstance(1)");

    // The avatar wears an owned title.
    Eval("Me:GetTitle():AddTitle(1)");
    ASSERT_EQ("1", Eval("return Me:GetTitle():HaveTitle(1)"));
    Eval("Me:GetTitle():ReqSwitchTitle(0, 1)");
    ASSERT_TRUE(TickUntil([&] { return Got(server, "request ReqSwtTitle i0 u1"); })) << server.Record();
    Eval("Me:GetTitle():SwitchTitle(0, 1)");
    EXPECT_EQ(1, SGetMyNpc()->m_nTitles[0]);
    EXPECT_EQ("1", Eval("return Me:GetTitle():GetTitleByColor(0)"));

    // The captain.
    ASSERT_TRUE(TickUntil([&] { return Eval("return Me:GetInstanceChoicer():CanChoice()") == "1"; }))
        << server.Record();
    Eval("Me:GetInstanceChoicer():ReqSelInstance(2)");
    ASSERT_TRUE(TickUntil([&] { return Got(server, "request ReqSelIsMap i2"); })) << server.Record();
    EXPECT_FALSE(Got(server, "request ReqSelIsMap i1")) << server.Record();
}

// A reward the scripts show is the item manager's item with its icon.
TEST_F(FeatureFlow, AnAchievementRewardShowsItsItemIcon)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + kEnterWithAvatar + R"(
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    EXPECT_EQ("icon_potion_red", Eval("return Me:GetAchievement():GetAchRwdItem(1, 0):GetImage()"));
    EXPECT_EQ("nil", Eval("return Me:GetAchievement():GetAchRwdItem(2, 0)"));
}

} // namespace
