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

#include <gtest/gtest.h>

#include "platform/graphics/headless_scene.h"
#include "player/player.h"
#include "player/player_set.h"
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
// skill of reach 300) and Leap (4); then it waits for each request the
// test's actions send, in this order: a move, the cast, the pick-up (the
// coins then leave the ground) and the jump skill's cast.
std::string Scenario()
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
        {"expect": {"npc_client": {"msg": 10}}},
        {"expect": {"skill_client": {"op": 1, "skill": 1}}},
        {"expect": {"request": "Pick"}},
        {"send": [{"ground": {"msg": 125, "id": 300001, "reason": 4, "picker": 100001}}]},
        {"expect": {"skill_client": {"op": 1, "skill": 4}}},
        {"wait_close": true}]})";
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
        ASSERT_EQ("nil", Eval("LoginMgr:StartLogin('127.0.0.1', " + std::to_string(server.port()) +
                              ", 'tester', 'pw')"));
        ASSERT_TRUE(TickUntil([&] { return LoginState() == 3; })) << server.Record();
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
    ASSERT_EQ("1", Eval("return PlayerCtrl:ForceCastSkill(1)"));
    EXPECT_TRUE(server.WaitRecord("c0 step 9 ok")) << server.Record();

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

    // Jump: standing on the ground, the avatar may leave it; the jump key
    // casts the avatar's jump skill, Leap, once the common cooldown of the
    // cast before has run out.
    ASSERT_TRUE(TickUntil([&] { return avatar->m_skills.GetSkillTotalLeftCD(4) == 0; }));
    ASSERT_EQ("nil", Eval("PlayerCtrl:Jump()"));
    ASSERT_TRUE(TickUntil([&] { return server.Record().find("c0 step 12 ok") != std::string::npos; }))
        << server.Record();
    EXPECT_EQ(picks(), 1) << server.Record();
}

} // namespace
