// The whole login against the scripted game server on 127.0.0.1: the client
// core with its real login module and player set, wired as the program
// wires them, driven through the scripts' LoginMgr as the UI drives it.
// The server checks the login request against the independent encoder and
// password decoder of tools/, and records what it saw.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "app/client_wiring.h"
#include "base/byte_order.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/logic_pools.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "map/map.h"
#include "map/map_set.h"
#include "player/player.h"
#include "player/player_set.h"
#include "platform/geometry/null_geometry.h"
#include "platform/graphics/headless_scene.h"
#include "script/script_env.h"
#include "world/npc/npc.h"
#include "tests/config/cfg_test_util.h"
#include "tests/core/game_peer.h"
#include "tests/support/test_support.h"
#include "tests/app/wire_fields.h"
#include "tests/app/wired_client.h"

namespace {

using zktest::GamePeer;

constexpr const char* kPassword = "flow-Pass 7";

// The body of the first frame the server recorded after `from` whose
// description starts with `description` ("c0 recv HEX | DESCRIPTION"); empty
// when there is none.
std::vector<uint8_t> SentAfter(const std::string& record, size_t from, const std::string& description)
{
    const size_t at = record.find("| " + description, from);
    if (at == std::string::npos)
        return {};
    const size_t line = record.rfind('\n', at) + 1;
    const size_t hex = record.find(" recv ", line);
    if (hex == std::string::npos || hex > at)
        return {};
    std::vector<uint8_t> body;
    for (size_t i = hex + 6; i + 1 < at && record[i] != ' '; i += 2)
        body.push_back(static_cast<uint8_t>(std::stoi(record.substr(i, 2), nullptr, 16)));
    return body;
}

// Event handlers of the test's UI: every event is noted in `seen` (a list
// the test reads back). The role list is raised before the role screen is
// up (state 3), where a selection is refused; the test selects the first
// role once it is, as a player would.
constexpr const char* kUiScript = R"(
seen = {}
local function note(text) seen[#seen + 1] = text end
OnLoginEvent = {
  LoginAccountRet = function(code) note("ret " .. code .. (Me and " with Me" or "")) end,
  LoginRoleList = function(roles, page)
    local names = {}
    for i = 1, #roles do names[#names + 1] = roles[i].RoleName end
    note("roles " .. table.concat(names, ",") .. " page " .. page)
    firstRole = roles[1] and roles[1].RoleName
  end,
  ExitGame = function() note("exit") end,
}
OnCoreEvent = {
  StartGame = function() note("start " .. (Me and Me:GetName() or "no Me")) end,
  Disconnect = function(code) note("disconnect " .. code) end,
}
MainUI = { Show = function() note("main ui") end }
)";

// A role list of two roles; the second has the larger ordering key and is
// shown first.
std::string RoleList()
{
    return R"({"role_list": {"create": 1, "total": 2, "server_id": 7, "roles": [
        {"name": "Second", "prof": 2, "level": 9, "key": 1},
        {"name": "Hero", "prof": 1, "level": 30, "key": 5}]}})";
}

std::string EnterGame(int roleId, const std::string& name)
{
    return R"({"enter_game": {"role_id": )" + std::to_string(roleId) + R"(, "name": ")" + name +
           R"(", "text32": "realm"}}, {"base_data": {"exp": 100, "money": 250}}, {"start_game": {}})";
}

// The server checks the request byte for byte against the independent
// encoder: the lower-cased account, the password block under the default
// key, the versions of version.ini, no fingerprint (the test has no
// graphics object), the start mode "normal" and the switch token. Only the
// hardware address is the machine's own.
std::string CheckLogin(const std::string& token)
{
    return R"({"check_login": {"account": "tester", "password": ")" + std::string(kPassword) +
           R"(", "switch_token": ")" + token + R"(", "encoder": {"versions": [3, 1, 4, 15], "facts": null,
           "start_mode_byte": 0, "switch_token": ")" + token + R"("}}})";
}

int g_window = 0;

class LoginFlow : public zktest::WiredClient {
protected:
    // Without a graphics object: the servers of these tests check the login
    // request byte for byte, and a graphics object adds its fingerprint.
    void SetUp() override
    {
        PrepareGameFolder();
        StartClient(kUiScript);
    }

    // Starts the client again on its headless scene, as the program runs
    // without a window: casts wait for the hits of their animations, which
    // the scene's frame step fires.
    void RestartOnScene()
    {
        TearDown();
        m_iface = nullptr;
        m_scene = SSmtPtr<SHeadlessScene>(new SHeadlessScene());
        SGraphicDisplayDesc display;
        display.window = &g_window;
        display.clientWidth = 800;
        display.clientHeight = 600;
        ASSERT_EQ(1, m_scene->Init(display, {}));
        StartClient(kUiScript, m_scene.Get());
    }

    bool HasLoginModules()
    {
        return Eval("return type(LoginMgr) == 'userdata' and type(PlayerSet) == 'userdata'") == "true";
    }

    std::string Seen() { return Eval("return table.concat(seen, '; ')"); }

    // Once the role screen is up, the first role of the list is chosen.
    bool SelectFirstRole()
    {
        if (!TickUntil([&] { return LoginState() == 3; }))
            return false;
        return Eval("LoginMgr:SelectRole(firstRole); return firstRole") == "Hero" &&
               TickUntil([&] { return LoginState() == 7 || LoginState() >= 8; });
    }

    // State 9 with the local player published.
    bool InGame()
    {
        return TickUntil([&] { return LoginState() == 9 && Eval("return Me ~= nil") == "true"; });
    }
    SSmtPtr<SHeadlessScene> m_scene;
};

TEST_F(LoginFlow, LogsInSelectsARoleAndEntersTheGame)
{
    if (!HasLoginModules())
        GTEST_SKIP() << "the login module or the player set is missing";
    GamePeer server(R"({"timeout": 15, "steps": [
        {"expect": {"login": true}}, )" + CheckLogin("") + R"(,
        {"send": [{"login_result": {"code": 1}}, )" + RoleList() + R"(]},
        {"expect": {"role_request": 3}},
        {"send": [)" + EnterGame(4242, "Hero") + R"(]},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();

    // The account is sent lower-cased; the script's own text stays as it was.
    ASSERT_EQ("Tester", Eval("account = 'Tester'; LoginMgr:StartLogin('127.0.0.1', " +
                             std::to_string(server.port()) + ", account, '" + kPassword +
                             "'); return account"));
    ASSERT_TRUE(SelectFirstRole()) << Seen() << "\n" << server.Record();
    ASSERT_TRUE(InGame()) << Seen() << "\n" << server.Record();
    EXPECT_TRUE(server.WaitRecord("c0 login ok")) << server.Record();
    EXPECT_EQ("true", Eval("return LoginMgr:IsPlaying() == 1 or LoginMgr:IsPlaying() == true"));
    EXPECT_EQ("Hero", Eval("return Me:GetName()"));
    EXPECT_EQ(0u, Seen().rfind("ret 1; roles Hero,Second page 0; start Hero", 0)) << Seen();
    // The login messages the server saw (the client's pings aside).
    std::vector<std::string> received;
    for (const std::string& line : server.Received())
        if (line.rfind("login ", 0) == 0)
            received.push_back(line);
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ("login request account=\"tester\" protocol=519 version=3.1.4.15 start-mode=0 "
              "switch-token=\"\" password block present",
              received[0]);
    EXPECT_EQ("login select-role name=\"Hero\"", received[1]);
    // The record never holds the password, in any form the test knows.
    EXPECT_EQ(std::string::npos, server.Record().find(kPassword));
    EXPECT_EQ(std::string::npos, server.Record().find(zktest::ToHex(std::string(kPassword))));
}

// A port beyond 65535 would be cut to another port (here the server's own)
// and an account beyond its field to another account: the scripts' login
// answers 0 and nothing starts. The server sees one connection only, the
// good login's.
TEST_F(LoginFlow, ValuesThatWouldBeCutSendNothing)
{
    if (!HasLoginModules())
        GTEST_SKIP() << "the login module or the player set is missing";
    GamePeer server(R"({"timeout": 15, "steps": [
        {"expect": {"login": true}}, )" + CheckLogin("") + R"(,
        {"send": [{"login_result": {"code": 1}}]},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string port = std::to_string(server.port());

    EXPECT_EQ("0", Eval("return LoginMgr:StartLogin('127.0.0.1', " + std::to_string(server.port() + 65536) +
                        ", 'tester', '" + kPassword + "')"));
    EXPECT_EQ(0, LoginState());
    EXPECT_EQ("0", Eval("return LoginMgr:StartLogin('127.0.0.1', " + port + ", 'tester' .. string.rep('x', 26), '" +
                        kPassword + "')"));
    EXPECT_EQ(0, LoginState());
    ASSERT_EQ("1", Eval("return LoginMgr:StartLogin('127.0.0.1', " + port + ", 'tester', '" + kPassword + "')"));
    ASSERT_TRUE(TickUntil([&] { return LoginState() == 6; })) << Seen() << "\n" << server.Record();
    EXPECT_TRUE(server.WaitRecord("c0 login ok")) << server.Record();
    std::vector<std::string> logins;
    for (const std::string& line : server.Received())
        if (line.rfind("login request", 0) == 0)
            logins.push_back(line);
    EXPECT_EQ(1u, logins.size()) << server.Record();
    EXPECT_EQ(std::string::npos, server.Record().find("c1 ")) << server.Record();
}

TEST_F(LoginFlow, AKickWithReasonFiveLogsInAgainAndASwitchReconnectsWithItsToken)
{
    if (!HasLoginModules())
        GTEST_SKIP() << "the login module or the player set is missing";
    // The server the switch sends the client to: it enters the game at once
    // (no role selection), as the login result allows.
    GamePeer target(R"({"timeout": 15, "steps": [
        {"expect": {"login": true}}, )" + CheckLogin("switch-token-7") + R"(,
        {"send": [{"login_result": {"code": 1}}]},
        {"send": [)" + EnterGame(4243, "Hero") + R"(]},
        {"wait_close": true}]})");
    ASSERT_TRUE(target.ok()) << target.error();
    GamePeer server(R"({"timeout": 15, "connections": [
        {"steps": [{"expect": {"login": true}}, {"send": [{"login_result": {"code": 1}}, )" + RoleList() + R"(]},
                   {"expect": {"role_request": 3}}, {"send": [)" + EnterGame(4242, "Hero") + R"(]},
                   {"expect": {"request": "KickMe"}}, {"send": [{"kicked": {"reason": 5}}]},
                   {"wait_close": true}]},
        {"steps": [{"expect": {"login": true}}, )" + CheckLogin("") + R"(,
                   {"send": [{"login_result": {"code": 1}}, )" + RoleList() + R"(]},
                   {"expect": {"role_request": 3}}, {"send": [)" + EnterGame(4242, "Hero") + R"(]},
                   {"expect": {"request": "SwitchMe"}},
                   {"send": [{"switch_server": {"host": "127.0.0.1", "port": )" +
                    std::to_string(target.port()) + R"(, "token": "switch-token-7"}}]},
                   {"wait_close": true}]}]})");
    ASSERT_TRUE(server.ok()) << server.error();

    ASSERT_EQ("nil", Eval("LoginMgr:StartLogin('127.0.0.1', " + std::to_string(server.port()) +
                          ", 'tester', '" + kPassword + "')"));
    ASSERT_TRUE(SelectFirstRole()) << Seen() << "\n" << server.Record();
    ASSERT_TRUE(InGame()) << Seen() << "\n" << server.Record();

    // Reason 5: back to the login screen, then the stored values log in
    // again on a new connection.
    ASSERT_EQ("1", Eval("return SCallSvr('KickMe')"));
    ASSERT_TRUE(TickUntil([&] { return server.Record().find("c1 login ok") != std::string::npos; }))
        << Seen() << "\n" << server.Record();
    ASSERT_TRUE(SelectFirstRole()) << Seen() << "\n" << server.Record();
    ASSERT_TRUE(InGame()) << Seen() << "\n" << server.Record();
    EXPECT_EQ("Hero", Eval("return Me:GetName()"));
    // The player was gone when the new login was answered.
    EXPECT_NE(std::string::npos, Seen().find("exit; ret 1; roles Hero,Second")) << Seen();

    // The switch: the first server lets go; the target gets the token.
    ASSERT_EQ("1", Eval("return SCallSvr('SwitchMe')"));
    ASSERT_TRUE(TickUntil([&] { return target.Record().find("c0 login ok") != std::string::npos; }))
        << Seen() << "\n" << server.Record() << "\n" << target.Record();
    EXPECT_TRUE(server.WaitRecord("c1 peer-closed"));
    ASSERT_TRUE(InGame()) << Seen() << "\n" << target.Record();
    EXPECT_EQ("Hero", Eval("return Me:GetName()"));
    EXPECT_NE(std::string::npos, target.Received().at(0).find("switch-token=\"switch-token-7\""));
}

// The requests of the sample's round as their layouts read them, field by
// field: the walk to the merchant asks once for each point it runs to, the
// talk and the pick-up name their objects by server id, the purchase its
// shop row and count, the key's cast of Fire Bolt (a direction skill) goes
// out with the player control's flag, the title and the instance choice
// carry what the scripts chose.
void ExpectSampleRoundFields(const GamePeer& server)
{
    using zktest::WireFields;
    const std::vector<WireFields> moves = zktest::ReceivedAs(server, zktest::kMoveRequestLayout);
    ASSERT_FALSE(moves.empty()) << server.Record();
    for (size_t i = 1; i < moves.size(); ++i)
        EXPECT_FALSE(moves[i] == moves[i - 1]) << "move request " << i << " repeats the one before\n"
                                               << server.Record();
    EXPECT_EQ(zktest::ReceivedRequests(server, {"Dialg", {{"npc", 'u'}}}),
              (std::vector<WireFields>{{{"npc", 200003}}}));
    EXPECT_EQ(zktest::ReceivedRequests(server, {"Buy", {{"row", 'u'}, {"count", 'i'}}}),
              (std::vector<WireFields>{{{"row", 1}, {"count", 1}}}));
    // Two casts: Fire Bolt by the key, then the mount's ride skill at the
    // end of the round (its fields are checked with the round's last steps).
    const std::vector<WireFields> casts = zktest::ReceivedAs(server, zktest::kSkillCastLayout);
    ASSERT_EQ(casts.size(), 2u) << server.Record();
    EXPECT_EQ(casts[1].at("skill"), 12);
    EXPECT_EQ(casts[0].at("skill"), 2);
    EXPECT_EQ(casts[0].at("kind"), -2);
    EXPECT_EQ(casts[0].at("flag"), 1);
    EXPECT_EQ(zktest::ReceivedRequests(server, {"Pick", {{"object", 'u'}}}),
              (std::vector<WireFields>{{{"object", 300003}}}));
    EXPECT_EQ(zktest::ReceivedRequests(server, {"ReqSwtTitle", {{"colour", 'i'}, {"title", 'u'}}}),
              (std::vector<WireFields>{{{"colour", 1}, {"title", 1}}}));
    EXPECT_EQ(zktest::ReceivedRequests(server, {"ReqSelIsMap", {{"index", 'i'}}}),
              (std::vector<WireFields>{{{"index", 0}}}));
}

// The main job's sample: the sample UI script against the sample server's
// scenario logs in with the account and password the command line gives,
// picks the first role and shows Me, without ever printing the password;
// at the end it plays as a player, and the server checks each request.
TEST_F(LoginFlow, TheSampleUiScriptLogsInWithTheSampleScenario)
{
    if (!HasLoginModules())
        GTEST_SKIP() << "the login module or the player set is missing";
    RestartOnScene();
    if (HasFatalFailure())
        return;
    zktest::CommandResult scenario = zktest::RunCommand(
        {zktest::PythonPath(), "-c",
         "import json, sys; sys.path.insert(0, sys.argv[1]); import prepare; print(json.dumps(prepare.SCENARIO))",
         zktest::SourceDir() + "/sample"});
    ASSERT_EQ(0, scenario.exitCode);
    GamePeer server(scenario.out);
    ASSERT_TRUE(server.ok()) << server.error();
    // The flat world the running client gets from its graphics library, so
    // that the sample's maps have cells and the objects stand in view.
    SSetGeometryLibrary(&m_flatWorld);

    ASSERT_TRUE(m_env->DoString("printed = {}; print = function(s) printed[#printed + 1] = s end"));
    ASSERT_TRUE(m_env->DoString("dofile('./scripts/ui/znk_main.lua')"));
    ASSERT_TRUE(m_env->DoString(("Login.SetInitIP('127.0.0.1', " + std::to_string(server.port()) +
                                 ") Login.SetAutoLogin('tester', 'sample-password')")
                                    .c_str()));
    auto printed = [&] { return Eval("return table.concat(printed, '\\n')"); };
    ASSERT_TRUE(TickUntil([&] { return printed().find("\"MainUI.Show: playing\" 1") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    const std::string log = printed();
    for (const char* line : {"[sample ui] \"logging in to\" \"127.0.0.1\"",
                             "[sample ui] \"OnLoginEvent.LoginRoleList page\" 0 \"roles\" \"Aldric, Brenna\"",
                             "[sample ui] \"selecting role\" \"Aldric\"",
                             "[sample ui] \"OnCoreEvent.StartGame: in game as\" \"Aldric\"",
                             "[sample ui] \"MainUI.Show: playing\" 1 \"Me\" \"Aldric\""})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    EXPECT_EQ(std::string::npos, log.find("sample-password"));
    EXPECT_TRUE(server.WaitRecord("c0 login ok")) << server.Record();
    EXPECT_EQ(std::string::npos, server.Record().find("sample-password"));

    // The role's task list arrives: the UI script hears the activities on
    // offer (the sample has none) and the list's running task is the role's.
    ASSERT_TRUE(TickUntil([&] { return printed().find("OnTaskEvent.OnRecommanded") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    EXPECT_NE(std::string::npos, printed().find("[sample ui] \"OnTaskEvent.OnRecommanded\" 0 \"activities\""))
        << printed();
    ASSERT_NE(SGetMe(), nullptr);
    EXPECT_NE(SGetMe()->GetTask().IsTaskProc(1), 0);

    // The merchant's client AI script hears that it came to life when the
    // merchant enters the view.
    ASSERT_TRUE(TickUntil([&] { return printed().find("[sample npc ai] merchant revived") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    EXPECT_NE(std::string::npos, printed().find("[sample npc ai] merchant revived, kind 2, with its object"))
        << printed();

    // Later in the scenario a status comes on the avatar, is brought up to
    // date and ends; the script hears each step, in order.
    ASSERT_TRUE(TickUntil([&] { return printed().find("OnStatusEvent.SelfRmv") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    const std::string statuses = printed();
    size_t at = 0;
    for (const char* event : {"OnStatusEvent.SelfAdd", "OnStatusEvent.SelfPersistChg", "OnStatusEvent.SelfPileChg",
                              "OnStatusEvent.SelfRmv"}) {
        at = statuses.find(event, at);
        EXPECT_NE(std::string::npos, at) << event << "\n" << statuses;
    }

    // Then the wolf's combat result: the damage shown on the avatar.
    ASSERT_TRUE(TickUntil([&] { return printed().find("OnRepresentEvent.OnCombatInfo") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    const std::string shown = printed();
    const size_t info = shown.find("\"OnRepresentEvent.OnCombatInfo\"");
    const std::string line = shown.substr(info, shown.find('\n', info) - info);
    EXPECT_EQ(line.substr(line.size() - 8), " 0 0 -35") << shown;
    // The objects around the avatar get their heads on the 200 ms pass: the
    // avatar, the merchant and the hurt wolf at least; the wolf's life bar
    // is drawn.
    ASSERT_TRUE(TickUntil([&] { return printed().find("\"heads shown\" 3") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    EXPECT_NE(std::string::npos, printed().find("\"OnRepresentEvent.UpdateBloodInfo\"")) << printed();
    // The first other character whose head comes up is read back through
    // the NPC set by its id: name, level and life percent.
    ASSERT_TRUE(TickUntil([&] { return printed().find("\"npc in view\"") != std::string::npos; })) << printed();
    EXPECT_NE(std::string::npos,
              printed().find("[sample ui] \"npc in view\" \"Merchant Oda\" \"level\" 30 \"life\" 100"))
        << printed();
    // Then the avatar's skill list arrives and changes: the learnt skill is
    // announced, the known one becomes usable, the first is set back and
    // gains an extra level, and the skill points change.
    ASSERT_TRUE(TickUntil([&] { return printed().find("\"OnSkillEvent.SkillPointChged\" 2") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    const std::string skills = printed();
    at = 0;
    // The skills are read back through their bindings (GetSkillId).
    for (const char* event : {"\"OnSkillEvent.AddSkill\" \"skill 1\" 1", "\"OnSkillEvent.AddSkill\" \"skill 3\" 1",
                              "\"OnSkillEvent.RmvSkill\" 1", "\"OnSkillEvent.OnExtraLevelChg\" 1",
                              "\"OnSkillEvent.SkillPointChged\" 2"}) {
        at = skills.find(event, at);
        EXPECT_NE(std::string::npos, at) << event << "\n" << skills;
        at = at == std::string::npos ? 0 : at + 1;
    }
    // Then the role's two pets arrive, the second under its own name, and
    // the first gains a level.
    ASSERT_TRUE(TickUntil([&] { return printed().find("\"OnCreatureEvent.OnLevelUp\"") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    const std::string pets = printed();
    at = 0;
    for (const char* event : {"\"OnCreatureEvent.OnAdd\"", "\"OnCreatureEvent.OnNameChgd\" 600002 \"Cinder\"",
                              "\"OnCreatureEvent.OnAdd\"", "\"OnCreatureEvent.OnLevelUp\" 600001 5"}) {
        at = pets.find(event, at);
        EXPECT_NE(std::string::npos, at) << event << "\n" << pets;
        at = at == std::string::npos ? 0 : at + 1;
    }
    EXPECT_EQ(std::string::npos, pets.find("OnCreatureEvent.OnCreatureMaximum")) << pets;
    // The script reads the list through the bindings: both pets, the first
    // one by name and its new level.
    EXPECT_NE(std::string::npos, pets.find("\"Me.GetCreatureList\" 2 \"Grey Wolf\" 5", pets.find("OnLevelUp")))
        << pets;
    // Then the creature-fight board: the rank list, one challenge and a result.
    ASSERT_TRUE(
        TickUntil([&] { return printed().find("\"OnCreatureEvent.OnCrtFightResult\"") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    const std::string fights = printed();
    at = 0;
    for (const char* event : {"\"OnCreatureEvent.OnRefCFRank\" 2 2 1", "\"OnCreatureEvent.SwtChallengeData\" 1",
                              "\"OnCreatureEvent.OnCrtFightResult\""}) {
        at = fights.find(event, at);
        EXPECT_NE(std::string::npos, at) << event << "\n" << fights;
        at = at == std::string::npos ? 0 : at + 1;
    }
    // With the ride skill learnt a mount comes and is brought up to date.
    auto rideChanges = [&] {
        const std::string text = printed();
        size_t n = 0;
        for (size_t pos = 0; (pos = text.find("OnRideEvent.OnRideChged", pos)) != std::string::npos; ++pos)
            ++n;
        return n;
    };
    ASSERT_TRUE(TickUntil([&] { return rideChanges() >= 2; })) << printed() << "\n" << server.Record();
    const std::string rides = printed();
    at = 0;
    // The mount's id is read through its binding.
    for (const char* event : {"\"OnRideEvent.OnRideAdd\" 700001", "\"OnRideEvent.OnRideChged\" 700001",
                              "\"OnRideEvent.OnRideChged\" 700001"}) {
        at = rides.find(event, at);
        EXPECT_NE(std::string::npos, at) << event << "\n" << rides;
        at = at == std::string::npos ? 0 : at + 1;
    }
    // Last the player's talents: one style is added and becomes current.
    ASSERT_TRUE(TickUntil([&] { return printed().find("\"OnTalentEvent.SwitchTalent\" 0") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    const std::string talents = printed();
    EXPECT_LT(talents.find("\"OnTalentEvent.AddMainTalent\""), talents.find("\"OnTalentEvent.SwitchTalent\" 0"))
        << talents;
    // Then the role's items come (this game folder holds no item tables, so
    // they make no items) and the item module sets the money of the item
    // box, the store and the trade box, in that order.
    // (The base data set them once before: 12345 in the item box.)
    auto moneyLines = [&] {
        const std::string text = printed();
        const size_t from = text.find("\"OnItemEvent.MoneyChged\" 1 12500");
        return from == std::string::npos ? std::string() : text.substr(from);
    };
    ASSERT_TRUE(TickUntil([&] { return moneyLines().find("\"OnItemEvent.MoneyChged\" 3 0") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    const std::string money = moneyLines();
    EXPECT_LT(money.find("\"OnItemEvent.MoneyChged\" 2 500"), money.find("\"OnItemEvent.MoneyChged\" 3 0"))
        << money;
    // After the money the treasure links of the last draws and a turned card
    // of the welfare house board.
    ASSERT_TRUE(TickUntil([&] { return printed().find("\"OnItemEvent.OnReceiveWHItem\" 1 3") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    EXPECT_NE(printed().find("\"OnItemEvent.OnReceiveTreasureLinkInfo\" \"Aldric\" 1 2 1"), std::string::npos)
        << printed();
    // Then a pet offered at another player's stall arrives with its price.
    ASSERT_TRUE(TickUntil([&] { return printed().find("\"OnSaleEvent.AddCreatureSale\" 1500") != std::string::npos; }))
        << printed() << "\n" << server.Record();

    // Then the server plays the opening movie: the scripts hear its start
    // and, a second later, its end.
    ASSERT_TRUE(TickUntil([&] { return printed().find("\"OnPlayerEvent.EndMovie\" 0 1") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    const std::string movie = printed();
    EXPECT_LT(movie.find("\"OnPlayerEvent.StartMovie\""), movie.find("\"OnPlayerEvent.EndMovie\" 0 1")) << movie;

    // An item move the client asks for comes back as the server's move: a
    // potion in the last open slot of the item box goes to the first free
    // one once the server answers.
    SPlayer* me = SGetMe();
    ASSERT_NE(me, nullptr);
    SPlayerItemList& items = me->GetItemList();
    const int32_t last = items.GetSizeByPlace(kPosItemBox, 1) - 1;
    ASSERT_GE(last, 1);
    ASSERT_EQ(items.GetItemByPlace(kPosItemBox, last), nullptr);
    const int32_t potion = SCreateItem(0, SItemKind{1, 1, 0, 1}, 3);  // the sample's small healing potion
    ASSERT_GE(potion, 0);
    ASSERT_TRUE(items.AddItem(potion, kPosItemBox, last, 0, 0));
    int32_t free = 0;
    while (items.GetItemByPlace(kPosItemBox, free) != nullptr)
        ++free;
    ASSERT_LT(free, last);
    const uint32_t potionId = SGetItem(potion)->GetID();
    ASSERT_TRUE(items.ReqMoveItem(kPosItemBox, last, 0, kPosItemBox, free, 0, 0));
    ASSERT_TRUE(TickUntil([&] { return items.GetItemUIPosByID(potionId) == free; })) << server.Record();
    EXPECT_EQ(items.GetItemByPlace(kPosItemBox, last), nullptr);
    EXPECT_NE(std::string::npos, server.Record().find("item-move src=[1, " + std::to_string(last) + ", 0] dst=[1, " +
                                                      std::to_string(free) + ", 0]"))
        << server.Record();
    // The sample UI describes the moved potion through the item bindings:
    // name, sell price, stack limit, count and whether it is equipment.
    EXPECT_NE(std::string::npos, printed().find("[sample ui] \"item\" \"Small Healing Potion\" 5 99 3 0")) << printed();

    // A local compound check over the role's items: the herbalist's shop
    // opens and the cost of laying the potion is asked for (no rule takes
    // it, so the shop's last entry answers: 100, money only).
    SPlayerCompound& compound = me->GetCompound();
    compound.OpenShop(1);
    compound.ReqGetCost(0, potionId);
    EXPECT_NE(std::string::npos, printed().find("[sample ui] \"OnPlayerEvent.OpenCompound\" 1 0")) << printed();
    EXPECT_NE(std::string::npos, printed().find("[sample ui] \"OnItemEvent.CmpGetCostResult\" 100 2")) << printed();

    // Then the activities: the month's sign-ups reach the sign-up member and
    // a quiz question (the first, 4 of its 10 seconds gone) the quiz module,
    // which the scripts hold as a global.
    ASSERT_TRUE(TickUntil([&] { return printed().find("\"OnPlayerEvent.OnReceiveAnswerInfo\"") != std::string::npos; }))
        << printed() << "\n" << server.Record();
    EXPECT_NE(std::string::npos, printed().find("[sample ui] \"OnPlayerEvent.OnSignupMonthData\" 11")) << printed();
    EXPECT_NE(std::string::npos,
              printed().find("[sample ui] \"OnPlayerEvent.OnReceiveAnswerInfo\" 0 1 6 \"quiz module\" \"userdata\""))
        << printed();
    // Then a page of the first ranking list and the battle race's
    // qualifying ranking with its two numbers.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("\"OnBattleRaceEvent.OnSrhQualityRankResult\" 1 3") != std::string::npos;
    })) << printed() << "\n" << server.Record();
    EXPECT_NE(std::string::npos, printed().find("\"OnPlayerEvent.OnSearchRank\" 1 2 -1")) << printed();
    // Then a cash shop search result with two goods reaches the cash shop
    // module, which the scripts hold as a global.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("\"OnIBEvent.OnSearchRet\" 2 1 \"cash shop\" \"userdata\"") != std::string::npos;
    })) << printed() << "\n" << server.Record();
    // Then the role's powers: after the full state a second template
    // reaches the ex-store.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("[sample ui] \"OnPowerEvent.OnAddToExStore\" 2") != std::string::npos;
    })) << printed() << "\n" << server.Record();
    // After the opening movie, the facts of a recent contact reach the
    // scripts, which hold the society utility as a global.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("[sample ui] \"S2CGate.RpAnswer\" \"Brenna\" \"at the forge\" 31 2 1 \"userdata\"") !=
               std::string::npos;
    })) << printed() << "\n" << server.Record();
    // Then a team search result reaches the scripts as a table of records,
    // with the team module as their global.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("[sample ui] \"OnTeamEvent.OnSearchRet\" 1 0 1 \"Crypt run\" 2 \"userdata\"") !=
               std::string::npos;
    })) << printed() << "\n" << server.Record();
    // Then a verification picture reaches the scripts whole, through the
    // module they hold as VerifyMgr.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("[sample ui] \"OnPlayerEvent.ReceivedVerificationBuffer\" 16384 128 32 7 "
                              "\"userdata\" \"userdata\"") != std::string::npos;
    })) << printed() << "\n" << server.Record();
    // Then a line in the global chat channel reaches the scripts through the
    // chat module, which they hold as a global.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("[sample ui] \"OnChatEvent.ShowMsgInChannel\" \"Brenna\" \"Well met\" 2 \"userdata\"") !=
               std::string::npos;
    })) << printed() << "\n" << server.Record();
    // Then a page of buy requests reaches the auction house and the
    // player's question list the game-master module, both held by the
    // scripts as globals.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("[sample ui] \"OnGMEnv.OnRefQueList\" 1 \"questions\" \"userdata\"") !=
               std::string::npos;
    })) << printed() << "\n" << server.Record();
    EXPECT_NE(std::string::npos,
              printed().find("[sample ui] \"OnAucEvent.OnSearchReqRet\" 1 \"auction\" \"userdata\""))
        << printed();
    // Then the role's friend list: its one friend reaches the scripts with
    // his record, and the friend module is their global.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("[sample ui] \"OnFriendEvent.OnFriendAdded\" \"Brenna\" 1 40 \"userdata\"") !=
               std::string::npos;
    })) << printed() << "\n" << server.Record();
    // Then the mailbox hears of two new mails; the scripts hold it as a
    // global.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("[sample ui] \"OnMailEvent.OnNewMailCount\" 2 \"mailbox\" \"userdata\"") !=
               std::string::npos;
    })) << printed() << "\n" << server.Record();
    // The UI script read the ranking page, the cash shop's offers and the
    // movie module back through their bindings when their events came.
    for (const char* line : {"[sample ui] \"RankMgr.GetRkLsRecord\" 1 \"first\" \"ends\"",
                             "[sample ui] \"IBMgr.GetSellItemsCnt\" 2 \"amounts\" 4 6",
                             "[sample ui] \"MovieMgr.IsPlaying\" 0"})
        EXPECT_NE(std::string::npos, printed().find(line)) << line << "\n" << printed();
    // Then the league tells the role that its application to found a league
    // went through.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("[sample ui] \"OnLeagueEnv.OnApplyCrtLgSuc\" \"founding\"") != std::string::npos;
    })) << printed() << "\n" << server.Record();
    // Then the league hears of free lands in area b; the scripts hold the
    // league module as a global.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("[sample ui] \"OnLeagueEnv.OnRefFreeLand\" 4 \"lands\" \"userdata\"") !=
               std::string::npos;
    })) << printed() << "\n" << server.Record();
    // In the same event the scripts ask the league module: the land area of
    // map 432, the level to found a league and the leader's default title.
    EXPECT_NE(printed().find("[sample ui] \"LeagueMgr.GetLandAreaByMapTmpId\" 1 1 \"sample\""), std::string::npos)
        << printed();
    // The scripts read the template that reached the ex-store back through
    // the power module's bindings: its name, and its first attribute value
    // at level 2.
    EXPECT_NE(printed().find("[sample ui] \"PowerMgr.GetPowerName\" 2 \"Gale\" 18"), std::string::npos)
        << printed();
    // Then who holds a hidden item: the record's fields as the scripts read
    // them through its bindings.
    ASSERT_TRUE(TickUntil([&] {
        return printed().find("[sample ui] \"OnItemEvent.SerectItemInfo\" \"Brenna\" 2 3 1 2 0 4") !=
               std::string::npos;
    })) << printed() << "\n" << server.Record();
    // With it the task window parses a kill condition through the task
    // module and reads the battle race's state.
    EXPECT_NE(std::string::npos, printed().find("[sample ui] \"TaskMgr.ObjDescToKillCount\" 3005 12 \"Wolves\" 1 "
                                                "\"race state\" 0"))
        << printed();
    // And the star sign of a date and the quiz length through the activity
    // modules' bindings.
    EXPECT_NE(std::string::npos, printed().find("[sample ui] \"ConstellaMgr.GetConstellByDataTime\" 1 -1 30"))
        << printed();
    // The loaded map: the local player as the scripts hold it (Me), found
    // again through the player set, and the login module's role count.
    EXPECT_NE(std::string::npos, printed().find("[sample ui] \"Me.GetName\" \"Aldric\" 12 \"PlayerSet\" 1 true \"roles\" 2"))
        << printed();

    // Last the player's own round through the UI's bound functions: the
    // avatar walks to the merchant and talks to it, buys a potion from the
    // shop that opens and drinks it, casts at the wolf, picks up the pelt,
    // says a line, wears a title and, as the team's captain, chooses an
    // instance. The server got each request in this order and played its
    // whole scenario.
    ASSERT_TRUE(TickUntil([&] { return server.Record().find("c0 scenario played") != std::string::npos; }, 30000))
        << printed() << "\n" << server.Record();
    const std::string round = printed();
    at = 0;
    // A click on the ground south of the avatar runs it there; from there
    // it walks to the merchant.
    for (const char* step : {"[sample ui] \"Ctrl.LDownScreen on the ground\" 8000 ",
                             "[sample ui] \"PlayerCtrl.AutoFindNpc\" 5 \"from\" \"8000,",
                             "[sample ui] \"OnPlayerEvent.OpenSale\" 1 \"Potions\" \"goods\" 2",
                             "[sample ui] \"goods\" 1 \"Small Healing Potion\" \"price\" 10 \"can buy\" 1",
                             "[sample ui] \"OnItemEvent.MoneyChged\" 1 12490",
                             "[sample ui] \"S2CGate.UseBagItem\" 1 2 \"Small Healing Potion\" \"count\" 1 \"usable\" 1",
                             "[sample ui] \"OnItemEvent.ItemBoxChged\" 1 2 \"empty\"",
                             "[sample ui] \"PlayerCtrl.ForceCastSkill\" 2 1",
                             // The server's result for the key's cast shows at
                             // the cast animation's hit, not when it arrives.
                             "[sample ui] \"hit shown\" \"Grey Wolf#200001(template 3, level 10)\" -60 "
                             "\"ms after the cast\" \"200 or more\"",
                             "[sample ui] \"ClientCastSkillToNpc\" \"Grey Wolf\" 13 40",
                             // The client's own cast launches its dart at the hit.
                             "[sample ui] \"missile out\" \"fire bolt\" \"ms after the cast\" \"200 or more\"",
                             "[sample ui] \"PlayerCtrl.PickupObject\" 300003",
                             "[sample ui] \"OnRepresentEvent.ObjRmv\" 300003",
                             "[sample ui] \"OnChatEvent.ShowMsgInChannel\" \"Aldric\" \"Fine wares, Oda!\" 2",
                             "[sample ui] \"Title.ReqSwitchTitle\" 1 1 \"have\" 1",
                             "[sample ui] \"OnPlayerEvent.SwitchTitle\" 1 1 \"worn\" 1",
                             "[sample ui] \"InstanceChoicer.CanChoice\" 1 \"captain\" 1 \"select\" 1"}) {
        at = round.find(step, at);
        EXPECT_NE(std::string::npos, at) << step << "\n" << round;
        at = at == std::string::npos ? 0 : at + 1;
    }
    // The client's own cast foresees its hit: the base value and a spread
    // of 0 to 49, shown at the hit as well.
    const size_t own = round.find("\"hit shown\" \"Grey Wolf#200001(template 3, level 10)\" ",
                                  round.find("\"ClientCastSkillToNpc\""));
    ASSERT_NE(std::string::npos, own) << round;
    const std::string ownHit = round.substr(own, round.find('\n', own) - own);
    const int value = std::atoi(ownHit.c_str() + ownHit.find(")\" ") + 3);
    EXPECT_LE(value, -40) << ownHit;
    EXPECT_GE(value, -89) << ownHit;
    EXPECT_NE(std::string::npos, ownHit.find("\"ms after the cast\" \"200 or more\"")) << ownHit;
    EXPECT_EQ(std::string::npos, round.find("\"under 200\"")) << round;
    // The combat texts name the avatar by the sample's own-name text, as
    // the acting object and as the target, and both read as sentences.
    for (const char* text : {"\"OnCombatEvent.Dot\" \"Grey Wolf: Slash hits You for 35\" -35 0",
                             "\"OnCombatEvent.Dot\" \"You: Fire Bolt hits Grey Wolf for 60\" -60 1"})
        EXPECT_NE(std::string::npos, round.find(text)) << text << "\n" << round;
    EXPECT_EQ(std::string::npos, round.find("You's")) << round;
    const std::string record = server.Record();
    at = record.find("| item-use item=700002");
    ASSERT_NE(std::string::npos, at) << record;
    for (const char* request : {"| move-request ", "| request Dialg u200003", "| request Buy u1 i1",
                                "| item-use item=700004 ", "| skill op=1 skill=2 ", "| request Pick u300003",
                                "| id 17 ", "| request ReqSwtTitle i1 u1", "| request ReqSelIsMap i0",
                                "c0 scenario played"}) {
        at = record.find(request, at);
        EXPECT_NE(std::string::npos, at) << request << "\n" << record;
        at = at == std::string::npos ? 0 : at + 1;
    }
    EXPECT_EQ(std::string::npos, record.find(" fail ")) << record;
    ExpectSampleRoundFields(server);

    // At the end of the round the avatar jumps, a mail goes to a friend and
    // the mount is called; each request went out as its layout gives it.
    for (const char* step : {"[sample ui] \"PlayerCtrl.Jump\"", "[sample ui] \"MailMgr.GetFixTax\" 10",
                             "[sample ui] \"MailMgr.SendMail\" \"Brenna\" \"Pelts\" \"A wolf pelt for your cloak.\" 1",
                             "[sample ui] \"RideList.ReqSummon\" \"rides\" 1"})
        EXPECT_NE(std::string::npos, round.find(step)) << step << "\n" << round;
    const SNpc* avatar = SGetMyNpc();
    ASSERT_NE(avatar, nullptr);
    const size_t selected = record.find("| request ReqSelIsMap");
    ASSERT_NE(std::string::npos, selected) << record;
    // The jump: the move report (19 bytes) with the avatar's facing as both
    // the direction and the heading, where the avatar stands, no sideways
    // key, and the walk-or-run flag.
    const std::vector<uint8_t> jump = SentAfter(record, selected, "move-report");
    ASSERT_EQ(jump.size(), 19u) << record;
    EXPECT_EQ(jump[0], 6);
    EXPECT_EQ(LoadLe16(&jump[1]), LoadLe16(&jump[3]));
    EXPECT_EQ(static_cast<int32_t>(LoadLe32(&jump[5])), avatar->m_pos.x);
    EXPECT_EQ(static_cast<int32_t>(LoadLe32(&jump[9])), avatar->m_pos.y);
    EXPECT_EQ(jump[17], 0);
    EXPECT_LE(jump[18], 1);
    // The mail: receiver and title in their NUL-padded fields, no money, no
    // cash on delivery, no items, then the text with its NUL and length.
    const std::vector<uint8_t> mail = SentAfter(record, selected, "mail ");
    const std::string text = "A wolf pelt for your cloak.";
    ASSERT_EQ(mail.size(), 310u + text.size() + 1) << record;
    EXPECT_EQ(mail[0], 19);
    EXPECT_EQ(mail[1], 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&mail[2])), "Brenna");
    EXPECT_TRUE(std::all_of(&mail[2 + 6], &mail[19], [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&mail[19])), "Pelts");
    EXPECT_TRUE(std::all_of(&mail[19 + 5], &mail[275], [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(LoadLe32(&mail[275]), 0u);
    EXPECT_EQ(LoadLe32(&mail[279]), 0u);
    EXPECT_TRUE(std::all_of(&mail[283], &mail[308], [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(LoadLe16(&mail[308]), text.size() + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&mail[310])), text);
    EXPECT_EQ(mail.back(), 0);
    // The mount: skill message 16, operation 1, the ride skill (12) cast at
    // the avatar itself (kind -1 and its server id) with the avatar's heading
    // in the packed heading and pitch and as the aim value, from where it
    // stands, with the player control's flag.
    const std::vector<uint8_t> summon = SentAfter(record, selected, "skill op=1 skill=12 ");
    ASSERT_EQ(summon.size(), 33u) << record;
    EXPECT_EQ(summon[0], 16);
    EXPECT_EQ(summon[1], 1);
    EXPECT_EQ(LoadLe16(&summon[2]), 12);
    EXPECT_EQ(static_cast<int32_t>(LoadLe32(&summon[4])), -1);
    EXPECT_EQ(LoadLe32(&summon[8]), avatar->m_nId);
    EXPECT_EQ(static_cast<int32_t>(LoadLe32(&summon[16])), avatar->m_pos.x);
    EXPECT_EQ(static_cast<int32_t>(LoadLe32(&summon[20])), avatar->m_pos.y);
    EXPECT_EQ(LoadLe32(&summon[12]) >> 16, LoadLe16(&jump[3]));
    EXPECT_EQ(LoadLe32(&summon[28]), LoadLe16(&jump[3]));
    EXPECT_EQ(summon[32], 1);
}

// In the game, the server's map entry switches the map set to the map the
// independent peer names, the scripts learn of it, the client reports the
// map loaded, and the marker the server places reaches the scripts in
// large-map coordinates.
TEST_F(LoginFlow, TheServersMapEntryAndMarkerReachTheScripts)
{
    if (!HasLoginModules() || SGetMapSet() == nullptr)
        GTEST_SKIP() << "the login module, the player set or the map set is missing";
    GamePeer server(R"({"timeout": 15, "steps": [
        {"expect": {"login": true}},
        {"send": [{"login_result": {"code": 1}}, )" + RoleList() + R"(]},
        {"expect": {"role_request": 3}},
        {"send": [)" + EnterGame(4242, "Hero") + R"(]},
        {"send": [{"map_enter": {"map_id": 1, "x": 8000, "y": 7000, "z": 5, "line": 3, "level": 2,
                                 "owner": "Hero League"}}]},
        {"expect": {"request": "MapLReady"}},
        {"send": [{"map_marker": {"op": 1, "marker": 77, "style": 2, "x": 9600, "y": 6400}},
                  {"map_marker": {"op": 7, "marker": 78}},
                  {"map_marker": {"op": 0, "marker": 77}}]},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(m_env->DoString(R"(
local function note(text) seen[#seen + 1] = text end
OnMapEvent.OnMapReload = function(res, spawns, traps, previous)
  note("reload " .. res .. " spawns " .. #spawns .. " traps " .. table.concat(traps, ",") .. " previous " ..
       previous .. " " .. CurMap:GetName())
end
OnMapEvent.UpdateTabImage = function(marker, x, y, text) note("place " .. marker .. " " .. x .. " " .. y .. " " .. text) end
OnMapEvent.RmvTabImage = function(marker) note("remove " .. marker) end
)"));

    ASSERT_EQ("nil", Eval("LoginMgr:StartLogin('127.0.0.1', " + std::to_string(server.port()) + ", 'tester', '" +
                          kPassword + "')"));
    ASSERT_TRUE(SelectFirstRole()) << Seen() << "\n" << server.Record();
    ASSERT_TRUE(TickUntil([&] { return Seen().find("remove 77") != std::string::npos; }))
        << Seen() << "\n" << server.Record();

    SMapSet* set = SGetMapSet();
    ASSERT_NE(set->GetCurMap(), nullptr);
    EXPECT_EQ(set->GetCurMap()->MapId, 1);
    EXPECT_EQ(set->GetCurMap()->InstanceLv, 2);
    EXPECT_EQ(set->GetCurMap()->LineNo, 3);
    EXPECT_STREQ(set->GetCurMap()->OwnerLeague, "Hero League");
    EXPECT_EQ("Sample Vale", Eval("return CurMap:GetName()"));
    const std::string place = "place 77 " + std::to_string(set->MapCoordX2TabCoord(1, 9600)) + " " +
                              std::to_string(set->MapCoordY2TabCoord(1, 6400)) + " color=yellow;bold=1";
    // The first map of the run: the sample valley's own trap leads on. The
    // map switch keeps the window alive while its loading screen shows, so
    // the main UI's second show may come in between.
    std::string seen = Seen();
    for (size_t at; (at = seen.find("main ui; ")) != std::string::npos;)
        seen.erase(at, 9);
    EXPECT_NE(std::string::npos, seen.find("reload sample_vale spawns 0 traps 1 previous 0 Sample Vale; " + place +
                                           "; remove 77"))
        << Seen();
    EXPECT_TRUE(server.WaitRecord("c0 step 6 ok")) << server.Record();
}

} // namespace
