// The local player and the modules around it in the running client: the
// client core wired as the program wires it, logged in against the scripted
// game server with the sample's tables. The server's item messages fill the
// bag through the item manager and the item list, which tell the player; the
// avatar's level messages reach the player through the avatar; the start of
// the game reaches the item list, the avatar's model and the task icons; a
// monster's death reaches the player's events. The graphics object is the
// client's own headless scene; it only keeps a log of the pick masks the
// logic sets, beside the marks the test's UI script leaves in it.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "platform/graphics/headless_scene.h"
#include "player/player.h"
#include "player/player_set.h"
#include "tests/app/wired_client.h"
#include "tests/core/game_peer.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

using zktest::GamePeer;

constexpr uint32_t kPlayerJoinsAvatarId = 9001;
constexpr uint32_t kPlayerJoinsWolfId = 200001;

// The headless scene with a log of the pick masks set on objects ("pick
// HANDLE MASK") and of the marks the UI script leaves ("mark TEXT").
class PlayerJoinsScene : public SHeadlessScene {
public:
    void SetObjectPickMask(int32_t handle, int32_t mask) override
    {
        log.push_back("pick " + std::to_string(handle) + " " + std::to_string(mask));
        SHeadlessScene::SetObjectPickMask(handle, mask);
    }
    std::vector<std::string> log;
};

PlayerJoinsScene* g_playerJoinsScene = nullptr;
int g_playerJoinsWindow = 0;

// Lua PlayerJoinsMark(text): a mark in the scene's log.
int PlayerJoinsMark(lua_State* L)
{
    if (g_playerJoinsScene != nullptr)
        g_playerJoinsScene->log.push_back(std::string("mark ") + luaL_checkstring(L, 1));
    return 0;
}

// The UI script: every event these tests look at goes into `seen` in the
// order raised; the start of synchronisation's end and of the game also
// leave a mark in the scene's log.
constexpr const char* kPlayerJoinsUi = R"(
seen = {}
local function note(text) seen[#seen + 1] = text end
OnLoginEvent = {
  LoginRoleList = function(roles) firstRole = roles[1] and roles[1].RoleName end,
}
OnItemEvent = {
  SyncEnd = function() note("SyncEnd") PlayerJoinsMark("SyncEnd") end,
}
OnCoreEvent = {
  StartGame = function() note("StartGame") PlayerJoinsMark("StartGame") end,
}
OnAppEvent = {
  Add = function(app, value) note("AppAdd " .. app .. " " .. value) end,
}
OnPlayerEvent = {
  RuntimeMessage = function(text) note("Message " .. text) end,
  LevelUp = function() note("LevelUp " .. Me:GetLevel()) end,
  KillExpContributed = function(handle) note("KillExp " .. string.format("%d", handle)) end,
}
function SeenText() return table.concat(seen, "\n") end
)";

// The scripted server's log-in up to the role's entry; the scenario's own
// steps follow.
std::string PlayerJoinsScenario(const std::string& steps)
{
    return std::string(R"({"timeout": 20, "steps": [
        {"expect": {"login": true}},
        {"send": [{"login_result": {"code": 1}},
                  {"role_list": {"create": 1, "total": 1, "server_id": 7,
                                 "roles": [{"name": "Hero", "prof": 0, "level": 12, "key": 5}]}}]},
        {"expect": {"role_request": 3}},
)") + steps + R"(
        {"wait_close": true}]})";
}

// The role enters with its avatar (template 1, profession 0) at `level`.
std::string PlayerJoinsEnter(int level)
{
    return R"({"enter_game": {"role_id": 4242, "name": "Hero", "text32": "realm"}},
              {"base_data": {"exp": 100, "money": 250}},
              {"npc": {"msg": 25, "id": 9001, "template": 1, "level": )" +
           std::to_string(level) + R"(, "life": 480, "mana": 220,
                       "life_limit": 500, "mana_limit": 250, "name": "Hero", "app_name": ""}})";
}

constexpr const char* kPlayerJoinsMapEnter = R"(
        {"send": [{"map_enter": {"map_id": 1, "x": 8000, "y": 7000, "z": 5, "line": 1, "level": 0, "owner": ""}}]},
        {"expect": {"request": "MapLReady"}},)";

// A tab file's lines without their line ends, its cells split at tabs.
std::vector<std::vector<std::string>> PlayerJoinsReadTable(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(zktest::ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> row;
        size_t from = 0;
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
            row.push_back(line.substr(from, tab - from));
            from = tab + 1;
        }
        row.push_back(line.substr(from));
        rows.push_back(row);
    }
    return rows;
}

void PlayerJoinsWriteTable(const std::string& path, const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            text += (i ? "\t" : "") + row[i];
        text += "\r\n";
    }
    zktest::WriteFile(path, text);
}

size_t PlayerJoinsColumn(const std::vector<std::string>& names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

class PlayerJoins : public zktest::WiredClient {
protected:
    void SetUp() override
    {
        PrepareGameFolder();
        // A bag of two slots, filled by two items.
        const std::string cfg = (m_game / "settings/player/playercfg.ini");
        std::string ini = zktest::ReadFile(cfg);
        const size_t at = ini.find("player_box_initsize=36");
        ASSERT_NE(at, std::string::npos);
        ini.replace(at, 22, "player_box_initsize=2");
        zktest::WriteFile(cfg, ini);
        // Profession 0 gets levels 11 (with the upgrade guide) to 13 (with
        // it again) beyond the sample's ten, each like level 10.
        const std::string levels = (m_game / "settings/player/playerlv/levelup_0_0.txt");
        auto rows = PlayerJoinsReadTable(levels);
        const size_t lv = PlayerJoinsColumn(rows[0], "lv_lv");
        const size_t guide = PlayerJoinsColumn(rows[0], "lv_guide_enable");
        const size_t tip = PlayerJoinsColumn(rows[0], "lv_tip");
        const std::vector<std::string> ten = rows.back();
        for (const auto& [level, wanted] : {std::pair{11, "1"}, {12, "0"}, {13, "1"}}) {
            std::vector<std::string> row = ten;
            row[lv] = std::to_string(level);
            row[guide] = wanted;
            row[tip] = "";
            rows.push_back(row);
        }
        PlayerJoinsWriteTable(levels, rows);
        // The grey wolf's experience is counted for its killer.
        const std::string npcs = (m_game / "settings/npc/npctemplate.txt");
        auto templates = PlayerJoinsReadTable(npcs);
        templates[2 + 2][PlayerJoinsColumn(templates[0], "npcta_special_flag")] = "1";
        PlayerJoinsWriteTable(npcs, templates);

        m_scene = SSmtPtr<PlayerJoinsScene>(new PlayerJoinsScene());
        g_playerJoinsScene = m_scene.Get();
        SGraphicDisplayDesc display;
        display.window = &g_playerJoinsWindow;
        display.clientWidth = 800;
        display.clientHeight = 600;
        ASSERT_EQ(1, m_scene->Init(display, {}));
        SInstallClientWiring(SLaunchParams{});
        StartClientWithMark();
        // The flat ground the graphics library gives the running client.
        SSetGeometryLibrary(&m_flatWorld);
    }

    void TearDown() override
    {
        WiredClient::TearDown();
        g_playerJoinsScene = nullptr;
    }

    // StartClient with PlayerJoinsMark bound before the UI script runs.
    void StartClientWithMark()
    {
        m_iface = new SClientInterface();
        m_frameGraphic = m_scene.Get();
        ASSERT_EQ(1, m_iface->Init(m_scene.Get()));
        ASSERT_EQ(1, m_iface->InitLogic(nullptr, 0, nullptr, nullptr, nullptr));
        m_env = SGetScriptEnv();
        ASSERT_NE(nullptr, m_env);
        lua_register(m_env->GetLuaState(), "PlayerJoinsMark", PlayerJoinsMark);
        ASSERT_TRUE(m_env->DoString(kPlayerJoinsUi));
    }

    bool LogIn(const GamePeer& server)
    {
        Eval("LoginMgr:StartLogin('127.0.0.1', " + std::to_string(server.port()) + ", 'tester', 'pw')");
        return TickUntil([&] { return LoginState() == 3; }) &&
               Eval("LoginMgr:SelectRole(firstRole); return firstRole") == "Hero";
    }

    std::vector<std::string> Seen()
    {
        std::vector<std::string> out;
        std::istringstream in(Eval("return SeenText()"));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    // The events seen that start with one of the prefixes, in order.
    std::vector<std::string> SeenOf(const std::vector<std::string>& prefixes)
    {
        std::vector<std::string> out;
        for (const std::string& e : Seen())
            for (const std::string& p : prefixes)
                if (e.rfind(p, 0) == 0) {
                    out.push_back(e);
                    break;
                }
        return out;
    }

    bool SeenEvent(const std::string& event)
    {
        for (const std::string& e : Seen())
            if (e == event)
                return true;
        return false;
    }

    SSmtPtr<PlayerJoinsScene> m_scene;
};

// The bag's two slots fill before the game starts, then items move out, in
// and away: the item list tells the player each time the bag changes, and
// the player shows "full" (string 73) and "room" (string 74) by turns. The start of the
// game ends the item synchronisation, resets the avatar's pick state on its
// model and, the avatar being above level 10, adds application icon 8.
TEST_F(PlayerJoins, StartOfTheGameAndTheBagNotices)
{
    GamePeer server(PlayerJoinsScenario(std::string(R"({"send": [)") + PlayerJoinsEnter(12) + R"(,
            {"item": {"msg": 104, "gain": 0, "id": 501, "general": 1, "detail": 2, "particular": 0, "level": 1,
                      "place": 1, "column": 0, "count": 1}},
            {"item": {"msg": 104, "gain": 0, "id": 502, "general": 1, "detail": 2, "particular": 0, "level": 1,
                      "place": 1, "column": 1, "count": 1}},
            {"item": {"msg": 104, "gain": 0, "id": 503, "general": 1, "detail": 2, "particular": 0, "level": 1,
                      "place": 2, "column": 0, "count": 1}},
            {"start_game": {}}]},)" + kPlayerJoinsMapEnter + R"(
        {"send": [{"item": {"msg": 108, "src_place": 1, "src_column": 1, "dst_place": 2, "dst_column": 1}}]},
        {"send": [{"item": {"msg": 104, "gain": 0, "id": 504, "general": 1, "detail": 2, "particular": 0,
                            "level": 1, "place": 1, "column": 1, "count": 1}}]},
        {"send": [{"item": {"msg": 106, "id": 501, "reason": 0}}]},
        {"send": [{"item": {"msg": 106, "id": 503, "reason": 0}}]},)"));
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(LogIn(server)) << server.Record();
    ASSERT_TRUE(TickUntil([&] { return SeenEvent("StartGame") && SGetMyNpc() != nullptr && LoginState() == 9; }))
        << server.Record();
    SNpc* avatar = SGetMyNpc();
    ASSERT_EQ(kPlayerJoinsAvatarId, avatar->m_nId);

    // The full bag's notice came with the second item, before the start
    // (the later notices may have come already).
    std::vector<std::string> start = SeenOf({"Message Sample text 7", "SyncEnd", "AppAdd 8 ", "StartGame"});
    ASSERT_GE(start.size(), 4u);
    start.resize(4);
    EXPECT_EQ(start, (std::vector<std::string>{"Message Sample text 73", "SyncEnd", "AppAdd 8 -1", "StartGame"}));

    // Between the end of the synchronisation and the start event the
    // avatar's model was made unpickable, and nothing else was.
    const int32_t body = avatar->m_represent.m_body.m_nHandle;
    ASSERT_NE(-1, body);
    std::vector<std::string> between;
    bool in = false;
    for (const std::string& line : m_scene->log) {
        if (line == "mark SyncEnd")
            in = true;
        else if (line == "mark StartGame")
            in = false;
        else if (in)
            between.push_back(line);
    }
    EXPECT_EQ(between, std::vector<std::string>{"pick " + std::to_string(body) + " 0"});
    EXPECT_EQ(0, avatar->m_represent.m_nPickMask);
    SHeadlessScene::SObjectState state;
    ASSERT_TRUE(m_scene->Object(body, &state));
    EXPECT_EQ(0, state.pickMask);

    // A move to the store frees a slot ("room"), a new item fills it
    // ("full"), a removal frees one ("room"); a removal from the store
    // leaves the bag and its notice as they were.
    ASSERT_TRUE(TickUntil([&] {
        SPlayer* me = SGetMe();
        return me != nullptr && me->GetItemList().SearchID(503) == nullptr;
    })) << server.Record();
    EXPECT_EQ(SeenOf({"Message Sample text 7"}),
              (std::vector<std::string>{"Message Sample text 73", "Message Sample text 74", "Message Sample text 73",
                                        "Message Sample text 74"}));
    EXPECT_EQ(2, SGetMe()->GetItemList().GetItemPlaceByID(502));
    EXPECT_EQ(0, SGetMe()->BagNoticeShown);
}

// The avatar's level messages reach the player's level-up: at level 11 the
// upgrade guide's icon 3 (its row asks for a guide) and icon 8; at 12 none
// (no guide, and icon 8 only opens at 11); at 13 the guide again. A role that
// starts the game below level 11 gets no icon 8 at the start.
TEST_F(PlayerJoins, LevelUpsAddTheGuideAndTheLevel11Icons)
{
    GamePeer server(PlayerJoinsScenario(std::string(R"({"send": [)") + PlayerJoinsEnter(10) + R"(,
            {"start_game": {}}]},)" + kPlayerJoinsMapEnter + R"(
        {"send": [{"npc": {"msg": 85, "id": 9001, "level": 11, "effect": 1}}]},
        {"send": [{"npc": {"msg": 85, "id": 9001, "level": 12, "effect": 1}}]},
        {"send": [{"npc": {"msg": 85, "id": 9001, "level": 13, "effect": 1}}]},)"));
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(LogIn(server)) << server.Record();
    ASSERT_TRUE(TickUntil([&] { return SeenEvent("LevelUp 13"); })) << server.Record();
    EXPECT_EQ(SeenOf({"StartGame", "LevelUp", "AppAdd 3 ", "AppAdd 8 "}),
              (std::vector<std::string>{"StartGame", "LevelUp 11", "AppAdd 3 -1", "AppAdd 8 -1", "LevelUp 12",
                                        "LevelUp 13", "AppAdd 3 -1"}));
}

// A wolf the avatar killed (message 40 names the avatar as the killer with
// the contribution flag, and the wolf's template counts the kill) tells the
// scripts the scene handle of the wolf's model; a wolf someone else killed
// before it tells nothing.
TEST_F(PlayerJoins, AKillThatCountsCarriesTheVictimsModel)
{
    GamePeer server(PlayerJoinsScenario(std::string(R"({"send": [)") + PlayerJoinsEnter(12) + R"(,
            {"start_game": {}}]},)" + kPlayerJoinsMapEnter + R"(
        {"send": [{"npc": {"msg": 26, "id": 200002, "x": 8300, "y": 7000, "z": 5, "template": 3, "level": 10,
                           "run_speed": 100, "heading": 0, "action": 1}},
                  {"npc": {"msg": 40, "id": 200002, "killer": 5555, "x": 8300, "y": 7000, "z": 5,
                           "type_style": 16}},
                  {"npc": {"msg": 26, "id": 200001, "x": 8200, "y": 7000, "z": 5, "template": 3, "level": 10,
                           "run_speed": 100, "heading": 0, "action": 1}},
                  {"npc": {"msg": 40, "id": 200001, "killer": 9001, "x": 8200, "y": 7000, "z": 5,
                           "type_style": 16}}]},)"));
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(LogIn(server)) << server.Record();
    ASSERT_TRUE(TickUntil([&] { return !SeenOf({"KillExp"}).empty(); })) << server.Record();
    const SNpcSet* npcs = SGetNpcSet();
    const SNpc* wolf = npcs != nullptr ? SGetNpc(npcs->FindNpcIndex(kPlayerJoinsWolfId)) : nullptr;
    ASSERT_NE(nullptr, wolf);
    const int32_t body = wolf->m_represent.m_body.m_nHandle;
    ASSERT_NE(-1, body);
    EXPECT_EQ(SeenOf({"KillExp"}), std::vector<std::string>{"KillExp " + std::to_string(body)});
}

} // namespace
