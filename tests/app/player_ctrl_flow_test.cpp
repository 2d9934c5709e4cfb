// The player's own actions in the running client: the client core wired as
// the program wires it, logged in against the scripted game server, with
// the sample's tables. The UI's calls go through the bound PlayerCtrl as a
// real UI makes them; the avatar, the wolf, the skills and the ground object
// are the real world objects the server's messages made; the server checks
// the request each action sends. The graphics object is the client's own
// headless scene, stepped after each tick as the application steps it, so
// its animation events drive the actions; only the scene picks a mouse
// click asks for are set by the test.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/headless_scene.h"
#include "player/player.h"
#include "player/player_set.h"
#include "sys/clock.h"
#include "tests/app/wire_fields.h"
#include "tests/app/wired_client.h"
#include "tests/core/game_peer.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/obj/obj_set.h"
#include "world/scene/scene_env.h"

namespace {

using zktest::GamePeer;

constexpr uint32_t kAvatarId = 100001;
constexpr uint32_t kWolfId = 200001;
constexpr uint32_t kCoinsId = 300001;
constexpr int32_t kStartX = 8000;
constexpr int32_t kStartY = 8000;

// The client's headless scene, except that what a pick at any screen point
// finds is set by the test, as the scene under the pointer would.
class PickGraphic : public SHeadlessScene {
public:
    using SHeadlessScene::PickScene;
    bool PickScene(const char*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                   SScenePick* out) override
    {
        *out = pick;
        return true;
    }
    SScenePick pick;
};

// The server: log-in, the avatar in map 1 at (8000, 8000), a wolf 200 units
// east, copper coins 50 units east, the avatar's skills Slash (1, a target
// skill of reach 300) and Leap (4); then the test's own steps.
std::string Scenario(const std::string& steps)
{
    return R"({"timeout": 20, "steps": [
        {"expect": {"login": true}},
        {"send": [{"login_result": {"code": 1}}, {"role_list": {"create": 1, "total": 1, "server_id": 7,
                  "roles": [{"name": "Hero", "prof": 1, "level": 12, "key": 5}]}}]},
        {"expect": {"role_request": 3}},
        {"send": [{"enter_game": {"role_id": 4242, "name": "Hero", "text32": "realm"}},
                  {"base_data": {"exp": 100, "money": 250}}, {"start_game": {}},
                  {"npc": {"msg": 25, "id": 100001, "template": 1, "level": 12, "life": 480, "mana": 220,
                           "life_limit": 500, "mana_limit": 250, "ministun_line": 30, "name": "Hero"}}]},
        {"send": [{"map_enter": {"map_id": 1, "x": 8000, "y": 8000, "z": 0, "line": 1, "level": 0, "owner": ""}}]},
        {"expect": {"request": "MapLReady"}},
        {"sleep_ms": 500},
        {"send": [{"npc": {"msg": 26, "id": 200001, "x": 8200, "y": 8000, "z": 0, "template": 3, "level": 10,
                           "run_speed": 100, "heading": 49152, "action": 1}},
                  {"ground": {"msg": 124, "id": 300001, "template": 1, "x": 8050, "y": 8000, "z": 0, "color": 0,
                              "type": 1, "mode": 0, "name": "Copper coins"}},
                  {"skill": {"msg": 86, "points": 0, "skills": [[1, 1, 2, 0, 0], [4, 1, 2, 0, 0]]}}]},
        )" + steps + R"(
        {"wait_close": true}]})";
}

// The server waits for each request the test's actions send, in this
// order: a move, the cast at the wolf (by the wolf's id), the pick-up (the
// coins then leave the ground) and the jump skill's cast.
std::string Scenario()
{
    return Scenario(R"(
        {"expect": {"npc_client": {"msg": 10}}},
        {"expect": {"skill_client": {"op": 1, "skill": 1, "kind": -1, "value": 200001}}},
        {"expect": {"request": "Pick"}},
        {"send": [{"ground": {"msg": 125, "id": 300001, "reason": 4, "picker": 100001}}]},
        {"expect": {"skill_client": {"op": 1, "skill": 4}}},)");
}

// The casts the server received, as their layout reads them.
std::vector<zktest::WireFields> Casts(const GamePeer& server)
{
    return zktest::ReceivedAs(server, zktest::kSkillCastLayout);
}

// The checks every cast at the wolf must pass: Slash, aimed at an object,
// which the request names by the wolf's server id; sent from where the
// avatar stands, with the flag the player control passes.
void ExpectCastAtTheWolf(const zktest::WireFields& cast, const SPoint3& from)
{
    EXPECT_EQ(cast.at("skill"), 1);
    EXPECT_EQ(cast.at("kind"), -1);
    EXPECT_EQ(cast.at("target"), int64_t{kWolfId});
    EXPECT_EQ(cast.at("x"), from.x);
    EXPECT_EQ(cast.at("y"), from.y);
    EXPECT_EQ(cast.at("z"), from.z);
    EXPECT_EQ(cast.at("flag"), 1);
}

int g_window = 0;

class PlayerCtrlFlow : public zktest::WiredClient {
protected:
    void SetUp() override
    {
        PrepareGameFolder();
        m_graphic = SSmtPtr<PickGraphic>(new PickGraphic());
        // Headless: a window handle without a canvas. The scene reads its
        // timing table from the game folder.
        SGraphicDisplayDesc display;
        display.window = &g_window;
        display.clientWidth = 800;
        display.clientHeight = 600;
        ASSERT_EQ(1, m_graphic->Init(display, {}));
        StartClient("", m_graphic.Get());
        if (HasFatalFailure())
            return;
        // The flat world the running client gets from its graphics library,
        // so that the map has cells and the objects stand in view.
        SSetGeometryLibrary(&m_flatWorld);
    }

    // Logged in as Hero, in map 1 with the scene loaded, the wolf and the
    // coins in view and the skill list known.
    void EnterTheValley(GamePeer& server)
    {
        ASSERT_TRUE(LogInToRoleList(server.port())) << server.Record();
        ASSERT_EQ("nil", Eval("LoginMgr:SelectRole('Hero')"));
        ASSERT_TRUE(TickUntil([&] {
            SNpc* avatar = SGetMyNpc();
            const SNpcSet* npcs = SGetNpcSet();
            const SObjSet* objs = SGetObjSet();
            return avatar != nullptr && avatar->GetMap() != nullptr && avatar->m_skills.FindSkill(4) != nullptr &&
                   npcs != nullptr && npcs->FindNpcIndex(kWolfId) >= 0 && objs != nullptr &&
                   objs->FindObjIndex(kCoinsId) >= 0;
        })) << "avatar " << (SGetMyNpc() != nullptr) << " map "
            << (SGetMyNpc() != nullptr && SGetMyNpc()->GetMap() != nullptr) << " skill "
            << (SGetMyNpc() != nullptr && SGetMyNpc()->m_skills.FindSkill(4) != nullptr) << " wolf "
            << (SGetNpcSet() != nullptr ? SGetNpcSet()->FindNpcIndex(kWolfId) : -2) << " coins "
            << (SGetObjSet() != nullptr ? SGetObjSet()->FindObjIndex(kCoinsId) : -2) << "\n"
            << server.Record();
        // The loading screen the map switch shows ends, as the UI ends it.
        ASSERT_EQ("nil", Eval("PlayerCtrl:BeginGLoad('sample_vale', '', 1, 139) PlayerCtrl:EndGLoad(1)"));
        // The avatar has settled on the ground of the loaded scene.
        ASSERT_TRUE(TickUntil([] {
            return std::string(SGetCurrentSceneName()) == "sample_vale" && SGetMyNpc()->m_action.CanMoveNow();
        }));
    }

    SSmtPtr<PickGraphic> m_graphic;
};

// A click on open ground walks the avatar there and asks the server to
// move; a skill key casts Slash at the wolf in reach and the server gets
// the cast; the coins the player clicks are picked up; the jump key takes
// the avatar off the ground.
TEST_F(PlayerCtrlFlow, TheAvatarWalksCastsAndPicksUpAsThePlayerAsks)
{
    GamePeer server(Scenario());
    ASSERT_TRUE(server.ok()) << server.error();
    EnterTheValley(server);
    if (HasFatalFailure())
        return;
    SNpc* avatar = SGetMyNpc();
    ASSERT_NE(avatar, nullptr);

    // Walk: the ground 600 units west is under the pointer.
    m_graphic->pick = SScenePick{1, kStartX - 600, kStartY, 0, 0};
    // Right after the map switch a click may land before the avatar has
    // settled; the player clicks again until it sets off.
    ASSERT_TRUE(TickUntil([&] {
        if (avatar->m_pos.x >= kStartX - 50 && avatar->m_action.GetKind() != 2)
            Eval("PlayerCtrl:LClickScreen(400, 300, 0)");
        return avatar->m_pos.x < kStartX - 50;
    })) << server.Record();
    EXPECT_TRUE(server.WaitRecord("c0 step 8 ok")) << server.Record();
    // The request names the clicked point and the heading of the walk the
    // avatar has turned to (west: half a turn, -32768 in its signed
    // 16-bit field); 600 units is a run.
    const std::vector<zktest::WireFields> moves = zktest::ReceivedAs(server, zktest::kMoveRequestLayout);
    ASSERT_FALSE(moves.empty()) << server.Record();
    EXPECT_EQ(moves[0].at("heading"), -32768);
    EXPECT_EQ(moves[0].at("x"), kStartX - 600);
    EXPECT_EQ(moves[0].at("y"), kStartY);
    EXPECT_EQ(moves[0].at("run"), 1);
    EXPECT_EQ(avatar->m_nHeading, 32768);
    // Back next to the wolf for the cast.
    m_graphic->pick = SScenePick{1, kStartX, kStartY, 0, 0};
    ASSERT_EQ("nil", Eval("PlayerCtrl:LClickScreen(400, 300, 0)"));
    ASSERT_TRUE(TickUntil([&] { return avatar->m_pos.x > kStartX - 60 && avatar->m_action.GetKind() == 1; }))
        << avatar->m_pos.x << "\n" << server.Record();

    // Cast: the pointer rests on the wolf, which becomes the target (a
    // hostile NPC in reach of the selected skill); the key asks for Slash,
    // which reaches it.
    const int32_t wolf = SGetNpcSet()->FindNpcIndex(kWolfId);
    ASSERT_GE(wolf, 0);
    const int32_t wolfModel = SGetNpc(wolf)->m_represent.m_body.m_nHandle;
    ASSERT_GT(wolfModel, 0);
    m_graphic->pick = SScenePick{0, 0, 0, 0, static_cast<uint32_t>(wolfModel)};
    Eval("PlayerCtrl:HoverState(420, 280)");
    ASSERT_NE(avatar->GetTargetNpc(), nullptr);
    EXPECT_EQ(avatar->GetTargetNpc()->m_nIndex, wolf);
    m_graphic->pick = SScenePick{};
    const SPoint3 castFrom = avatar->m_pos;
    ASSERT_EQ("1", Eval("return PlayerCtrl:ForceCastSkill(1)"));
    EXPECT_TRUE(server.WaitRecord("c0 step 9 ok")) << server.Record();
    ASSERT_EQ(Casts(server).size(), 1u) << server.Record();
    ExpectCastAtTheWolf(Casts(server)[0], castFrom);

    // Pick-up: the click on the coins beside the avatar, once Slash's swing
    // has ended. The avatar plays its pick-up animation; the request goes
    // out once, when the scene's frame step reaches the animation's trigger,
    // and never again while the coins wait for the server's answer.
    ASSERT_TRUE(TickUntil([&] { return avatar->m_action.free != 0; }));
    auto picks = [&] {
        const std::vector<std::string> received = server.Received();
        return std::count_if(received.begin(), received.end(),
                             [](const std::string& r) { return r.rfind("request Pick", 0) == 0; });
    };
    ASSERT_EQ(picks(), 0);
    ASSERT_EQ("nil", Eval("PlayerCtrl:PickupObject(" + std::to_string(kCoinsId) + ")"));
    const int32_t avatarModel = avatar->m_represent.m_body.m_nHandle;
    SHeadlessScene::SObjectState model;
    ASSERT_TRUE(TickUntil([&] {
        return m_graphic->Object(avatarModel, &model) &&
               (model.layerAnim[0] == "pick" || model.layerAnim[1] == "pick");
    })) << model.layerAnim[0] << " " << model.layerAnim[1];
    ASSERT_TRUE(TickUntil([&] { return server.Record().find("c0 step 10 ok") != std::string::npos; }))
        << server.Record();
    ASSERT_TRUE(TickUntil([&] { return SGetObjSet()->FindObjIndex(kCoinsId) < 0; })) << server.Record();
    EXPECT_EQ(picks(), 1) << server.Record();
    EXPECT_EQ(zktest::ReceivedRequests(server, {"Pick", {{"object", 'u'}}}),
              (std::vector<zktest::WireFields>{{{"object", kCoinsId}}}));

    // Jump: standing on the ground, the avatar may leave it; the jump key
    // casts the avatar's jump skill, Leap, once the common cooldown of the
    // cast before has run out.
    ASSERT_TRUE(TickUntil([&] { return avatar->m_skills.GetSkillTotalLeftCD(4) == 0; }));
    ASSERT_EQ("nil", Eval("PlayerCtrl:Jump()"));
    ASSERT_TRUE(TickUntil([&] { return server.Record().find("c0 step 12 ok") != std::string::npos; }))
        << server.Record();
    EXPECT_EQ(picks(), 1) << server.Record();
}

// Out of reach, a cast at the wolf walks the avatar up to it and casts once
// there; a follow-attack the scripts start casts at it as well. Each cast
// names the wolf by its server id, whatever pool slot the client keeps it in.
TEST_F(PlayerCtrlFlow, AFarCastAndAFollowAttackNameTheWolfByItsId)
{
    GamePeer server(Scenario(R"(
        {"expect": {"npc_client": {"msg": 10}}},
        {"expect": {"skill_client": {"op": 1, "skill": 1, "kind": -1, "value": 200001}}},
        {"note": "far cast"},
        {"expect": {"skill_client": {"op": 1, "skill": 1, "kind": -1, "value": 200001}}},
        {"note": "follow-attack"},)"));
    ASSERT_TRUE(server.ok()) << server.error();
    EnterTheValley(server);
    if (HasFatalFailure())
        return;
    SNpc* avatar = SGetMyNpc();
    const int32_t wolf = SGetNpcSet()->FindNpcIndex(kWolfId);
    ASSERT_GE(wolf, 0);
    // The wolf's pool slot is not its id: a slot sent as the target would
    // name nothing.
    ASSERT_NE(static_cast<uint32_t>(wolf), kWolfId);

    // 700 units west of the wolf, beyond Slash's reach.
    m_graphic->pick = SScenePick{1, kStartX - 500, kStartY, 0, 0};
    ASSERT_TRUE(TickUntil([&] {
        if (avatar->m_pos.x >= kStartX - 50 && avatar->m_action.GetKind() != 2)
            Eval("PlayerCtrl:LClickScreen(400, 300, 0)");
        return avatar->m_pos.x < kStartX - 450 && avatar->m_action.GetKind() == 1;
    })) << avatar->m_pos.x << "\n" << server.Record();
    m_graphic->pick = SScenePick{0, 0, 0, 0, static_cast<uint32_t>(SGetNpc(wolf)->m_represent.m_body.m_nHandle)};
    Eval("PlayerCtrl:HoverState(420, 280)");
    ASSERT_NE(avatar->GetTargetNpc(), nullptr);
    m_graphic->pick = SScenePick{};
    EXPECT_EQ("0", Eval("return PlayerCtrl:ForceCastSkill(1)")) << "out of reach: no cast yet";
    ASSERT_TRUE(TickUntil([&] { return server.Record().find("c0 far cast") != std::string::npos; }))
        << avatar->m_pos.x << "\n" << server.Record();
    std::vector<zktest::WireFields> casts = Casts(server);
    ASSERT_EQ(casts.size(), 1u) << server.Record();
    EXPECT_EQ(casts[0].at("target"), int64_t{kWolfId});
    EXPECT_EQ(casts[0].at("kind"), -1);
    EXPECT_GT(casts[0].at("x"), kStartX - 400) << "cast from within reach";

    // The scripts' follow-attack, once Slash may be cast again.
    ASSERT_TRUE(TickUntil([&] { return avatar->m_skills.GetSkillTotalLeftCD(1) == 0 && avatar->m_action.free != 0; }));
    ASSERT_EQ("nil", Eval("PlayerCtrl:FollowAttack(" + std::to_string(kWolfId) + ", 1)"));
    ASSERT_TRUE(TickUntil([&] { return server.Record().find("c0 follow-attack") != std::string::npos; }))
        << server.Record();
    casts = Casts(server);
    ASSERT_GE(casts.size(), 2u) << server.Record();
    for (const zktest::WireFields& cast : casts) {
        EXPECT_EQ(cast.at("skill"), 1);
        EXPECT_EQ(cast.at("kind"), -1);
        EXPECT_EQ(cast.at("target"), int64_t{kWolfId});
        EXPECT_EQ(cast.at("flag"), 1);
    }
}

// Caught by the wolf (the server's attach), the avatar's action tells the
// player control that a bind began: the first seven presses are refused
// quietly, the eighth and every later one send the struggle byte.
TEST_F(PlayerCtrlFlow, ABoundAvatarStrugglesFromTheEighthPress)
{
    GamePeer server(Scenario(R"(
        {"expect": {"request": "CatchMe"}},
        {"send": [{"npc": {"msg": 60, "id": 100001, "holder": 200001, "a2": 0, "a3": 0}}]},
        {"expect": {"request": "Nine"}},)"));
    ASSERT_TRUE(server.ok()) << server.error();
    EnterTheValley(server);
    if (HasFatalFailure())
        return;
    SNpc* avatar = SGetMyNpc();
    ASSERT_EQ("1", Eval("return SCallSvr('CatchMe')"));
    ASSERT_TRUE(TickUntil([&] { return avatar->m_action.GetKind() == 9; })) << server.Record();

    // Each mark goes out after the presses before it, on the same connection.
    for (int press = 1; press <= 7; ++press)
        Eval("PlayerCtrl:UpButtonDown(0) PlayerCtrl:UpButtonUp()");
    ASSERT_EQ("1", Eval("return SCallSvr('Seven')"));
    Eval("PlayerCtrl:LButtonDown(0)");
    ASSERT_EQ("1", Eval("return SCallSvr('Eight')"));
    Eval("PlayerCtrl:RButtonDown(0)");
    ASSERT_EQ("1", Eval("return SCallSvr('Nine')"));
    ASSERT_TRUE(TickUntil([&] { return server.Record().find("c0 step 10 ok") != std::string::npos; }))
        << server.Record();

    std::vector<std::string> order;
    for (const std::string& hex : server.ReceivedHex()) {
        const std::string name = zktest::WireRequestName(hex);
        if (hex == "08")
            order.push_back("struggle");
        else if (name == "Seven" || name == "Eight" || name == "Nine")
            order.push_back(name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Seven", "struggle", "Eight", "struggle", "Nine"}));
    EXPECT_EQ(zktest::ReceivedAs(server, zktest::kStruggleLayout).size(), 2u);
    EXPECT_TRUE(zktest::ReceivedAs(server, zktest::kMoveRequestLayout).empty()) << "a bound avatar does not walk";
}

// A short click walks the avatar there; the same click after it has rested
// for more than 200 ms sets it off running: the move request's run flag
// follows the end of the avatar's last move.
TEST_F(PlayerCtrlFlow, AShortClickAfterARestRuns)
{
    GamePeer server(Scenario(R"(
        {"expect": {"npc_client": {"msg": 10, "x": 7850, "y": 8000}}},
        {"expect": {"npc_client": {"msg": 10, "x": 7700, "y": 8000}}},)"));
    ASSERT_TRUE(server.ok()) << server.error();
    EnterTheValley(server);
    if (HasFatalFailure())
        return;
    SNpc* avatar = SGetMyNpc();
    auto walkTo = [&](int32_t x) {
        m_graphic->pick = SScenePick{1, x, kStartY, 0, 0};
        const int32_t from = avatar->m_pos.x;
        return TickUntil([&] {
            if (avatar->m_pos.x == from && avatar->m_action.GetKind() != 2)
                Eval("PlayerCtrl:LClickScreen(400, 300, 0)");
            return avatar->m_pos.x < from - 100 && avatar->m_action.GetKind() == 1;
        });
    };
    // The avatar has not moved in this map yet: 150 units are a walk.
    ASSERT_TRUE(walkTo(kStartX - 150)) << avatar->m_pos.x << "\n" << server.Record();
    const uint32_t stopped = plat::TickCount();
    ASSERT_TRUE(TickUntil([&] { return plat::TicksSince(plat::TickCount(), stopped) > 250; }));
    ASSERT_TRUE(walkTo(kStartX - 300)) << avatar->m_pos.x << "\n" << server.Record();
    ASSERT_TRUE(TickUntil([&] { return server.Record().find("c0 step 9 ok") != std::string::npos; }))
        << server.Record();

    std::vector<int64_t> runs;
    for (const zktest::WireFields& move : zktest::ReceivedAs(server, zktest::kMoveRequestLayout))
        if (move.at("y") == kStartY && (move.at("x") == kStartX - 150 || move.at("x") == kStartX - 300))
            runs.push_back(move.at("x") * 10 + move.at("run"));
    ASSERT_FALSE(runs.empty()) << server.Record();
    EXPECT_EQ(runs.front(), (kStartX - 150) * 10 + 0) << server.Record();
    EXPECT_EQ(runs.back(), (kStartX - 300) * 10 + 1) << server.Record();
}

// One auto-goto, one move request per pace: the run to a point in the map
// asks the server once for its way, though each command step walks on
// toward the waypoint while the avatar runs there. The last 300 units are
// walked, which the server hears of once more (when a control step sees
// the avatar within them before it arrives).
TEST_F(PlayerCtrlFlow, AnAutoGotoAsksTheServerOnce)
{
    GamePeer server(Scenario(R"(
        {"expect": {"npc_client": {"msg": 10, "x": 9000, "y": 8000}}},)"));
    ASSERT_TRUE(server.ok()) << server.error();
    EnterTheValley(server);
    if (HasFatalFailure())
        return;
    SNpc* avatar = SGetMyNpc();
    ASSERT_EQ("1", Eval("return PlayerCtrl:AutoGoto(1, 9000, 8000, 0)"));
    ASSERT_TRUE(TickUntil([&] { return Eval("return PlayerCtrl:IsAutoPathing()") == "0"; }))
        << avatar->m_pos.x << "\n" << server.Record();
    EXPECT_GT(avatar->m_pos.x, 9000 - 48);
    ASSERT_TRUE(TickUntil([&] { return server.Record().find("c0 step 8 ok") != std::string::npos; }))
        << server.Record();
    // The arrival stops the run; a later step or a stop would show here.
    ASSERT_EQ("1", Eval("return SCallSvr('Arrived')"));
    ASSERT_TRUE(TickUntil([&] { return !zktest::ReceivedRequests(server, {"Arrived", {}}).empty(); }))
        << server.Record();
    const std::vector<zktest::WireFields> moves = zktest::ReceivedAs(server, zktest::kMoveRequestLayout);
    ASSERT_GE(moves.size(), 1u) << server.Record();
    ASSERT_LE(moves.size(), 2u) << server.Record();
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].at("x"), 9000);
        EXPECT_EQ(moves[i].at("y"), 8000);
        EXPECT_EQ(moves[i].at("run"), i == 0 ? 1 : 0) << i;
    }
}

} // namespace
