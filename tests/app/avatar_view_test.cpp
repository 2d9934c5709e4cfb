// The own avatar on the client's headless scene: the client core wired as
// the program wires it, logged in against the scripted game server, its
// scene stepped after each tick as the application steps it. After the map
// is loaded the camera follows the avatar's model, so the scene knows which
// model is the avatar; a walk the player asks for moves that model where
// the logic moves the avatar.
#include <string>

#include <gtest/gtest.h>

#include "platform/graphics/headless_scene.h"
#include "tests/app/wired_client.h"
#include "tests/core/game_peer.h"
#include "world/npc/npc.h"
#include "world/scene/scene_env.h"

namespace {

using zktest::GamePeer;

// The client's headless scene, except that what a pick at any screen point
// finds is set by the test, as the scene under the pointer would.
class AvatarViewScene : public SHeadlessScene {
public:
    using SHeadlessScene::PickScene;
    bool PickScene(const char*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                   SScenePick* out) override
    {
        *out = pick;
        return true;
    }
    SScenePick pick;

protected:
    ~AvatarViewScene() override = default;
};

int g_avatarViewWindow = 0;

class AvatarView : public zktest::WiredClient {
protected:
    void SetUp() override
    {
        PrepareGameFolder();
        m_scene = SSmtPtr<AvatarViewScene>(new AvatarViewScene());
        SGraphicDisplayDesc display;
        display.window = &g_avatarViewWindow;
        display.clientWidth = 800;
        display.clientHeight = 600;
        ASSERT_EQ(1, m_scene->Init(display, {}));
        StartClient("", m_scene.Get());
        if (HasFatalFailure())
            return;
        SSetGeometryLibrary(&m_flatWorld);
    }

    // Logged in as Hero, in map 1 at (8000, 7000).
    void EnterTheMap(GamePeer& server)
    {
        ASSERT_EQ("nil", Eval("LoginMgr:StartLogin('127.0.0.1', " + std::to_string(server.port()) +
                              ", 'tester', 'pw')"));
        ASSERT_TRUE(TickUntil([&] { return LoginState() == 3; })) << server.Record();
        ASSERT_EQ("nil", Eval("LoginMgr:SelectRole('Hero')"));
        ASSERT_TRUE(TickUntil([] { return SGetMyNpc() != nullptr && SGetMyNpc()->GetMap() != nullptr; }))
            << server.Record();
    }

    SHeadlessScene::SObjectState Model(int32_t handle)
    {
        SHeadlessScene::SObjectState state;
        EXPECT_TRUE(m_scene->Object(handle, &state));
        return state;
    }

    SSmtPtr<AvatarViewScene> m_scene;
};

// The map's load sets the camera free; the scene change the map switch
// asks for then puts it on the avatar's model, so it stays there once the
// scene is shown.
TEST_F(AvatarView, TheCameraFollowsTheAvatarAfterTheMapIsLoaded)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + zktest::kEnterWithAvatar +
                    R"({"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    EnterTheMap(server);
    if (HasFatalFailure())
        return;
    SNpc* me = SGetMyNpc();
    ASSERT_TRUE(TickUntil([&] {
        return std::string(SGetCurrentSceneName()) == "sample_vale" && me->m_represent.m_body.m_nHandle >= 0 &&
               m_scene->CameraFollow() == me->m_represent.m_body.m_nHandle;
    })) << "scene '" << SGetCurrentSceneName() << "' follows " << m_scene->CameraFollow() << ", avatar model "
        << me->m_represent.m_body.m_nHandle;
}

// A click on open ground: the avatar runs there, and its model goes along
// with the logic's position, not staying where the avatar set off.
TEST_F(AvatarView, TheAvatarsModelWalksWhereTheLogicMovesIt)
{
    GamePeer server(std::string(R"({"timeout": 20, "steps": [)") + zktest::kEnterWithAvatar +
                    R"({"expect": {"npc_client": {"msg": 10}}},
                       {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    EnterTheMap(server);
    if (HasFatalFailure())
        return;
    SNpc* me = SGetMyNpc();
    const int32_t model = me->m_represent.m_body.m_nHandle;
    ASSERT_TRUE(TickUntil([&] { return m_scene->CameraFollow() == model && me->m_action.CanMoveNow(); }));
    const int32_t startX = me->m_pos.x, startY = me->m_pos.y;

    m_scene->pick = SScenePick{1, startX, startY + 600, 0, 0};
    ASSERT_TRUE(TickUntil([&] {
        if (me->m_pos.y < startY + 50 && me->m_action.GetKind() != 2)
            Eval("PlayerCtrl:LClickScreen(400, 300, 0)");
        return me->m_pos.y >= startY + 200;
    })) << server.Record();
    // Mid-way: the model is where the logic has the avatar.
    SHeadlessScene::SObjectState state = Model(model);
    EXPECT_EQ(state.x, me->m_pos.x);
    EXPECT_EQ(state.y, me->m_pos.y);
    EXPECT_GE(state.y, startY + 200);
    // At the end of the run too.
    ASSERT_TRUE(TickUntil([&] { return me->m_action.GetKind() != 2; })) << me->m_pos.y;
    state = Model(model);
    EXPECT_EQ(state.x, me->m_pos.x);
    EXPECT_EQ(state.y, me->m_pos.y);
    EXPECT_GT(state.y, startY + 500);
}

} // namespace
