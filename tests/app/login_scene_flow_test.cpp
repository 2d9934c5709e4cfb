// The login and role screens in the running client: the client core wired
// as the program wires it, on the headless scene the client draws with,
// logged in against the scripted game server. The background movie plays
// and is jumped to the screens' frames; the role screen's models stand in
// the scene where the movie's named roles stand, follow a click, and follow
// the role list when a role is deleted.
#include <string>

#include "config/cfg_list.h"
#include "config/login_scene_table.h"
#include "login/login_mgr.h"
#include "login/login_scene.h"
#include "login/login_scene_world.h"
#include "movie/movie_scene_mgr.h"
#include "platform/graphics/headless_scene.h"
#include "tests/app/wired_client.h"
#include "tests/core/game_peer.h"
#include "tests/support/headless_scene_support.h"

namespace {

using zktest::GamePeer;

int g_window = 0;

constexpr const char* kTiming = "name\tlength\thits\tradius\r\n";

// The UI notes the scene's events.
constexpr const char* kUiScript = R"(
seen = {}
local function note(text) seen[#seen + 1] = text end
OnLoginEvent = {
  LoginRoleList = function(roles) firstRole = roles[1] and roles[1].RoleName end,
  OnRoleNodeCret = function(slot, handle) note("cret " .. slot) end,
  OnNewRoleNodeCret = function(slot, handle) note("newcret " .. slot) end,
  OnRoleNodeDestroy = function(handle) if handle ~= -1 then note("destroy") end end,
  OnRoleSel = function(slot) note("sel " .. slot) end,
  DelRoleRet = function(code) note("delret " .. code) end,
}
)";

// The login movie (id 1 of the sample's login scene table): the places of
// the role screen's two roles and of the creation screen's five
// professions, each with its own heading.
constexpr const char* kLoginMovie = R"(
MovieEnv = MovieEnv or {}
function MovieEnv:Load1()
  MovieMgr:CreateScene(1)
  MovieMgr:ChgTotalFrames(2000)
  MovieMgr:CreateCameraRole("cam")
  MovieMgr:ChgRoleKeyFrame("cam", 0, 1, 8000, 7600, 600, 0, 0, 0, "", 0, "", "")
  for i = 0, 1 do
    MovieMgr:CreateNormalNpcRole("selrole" .. i, 1)
    MovieMgr:ChgRoleKeyFrame("selrole" .. i, 0, 1, 7800 + 400 * i, 8000, 0, 0, 0, 1000 + i, "", 0, "", "")
  end
  for i = 0, 4 do
    MovieMgr:CreateNormalNpcRole("newrole" .. i, 1)
    MovieMgr:ChgRoleKeyFrame("newrole" .. i, 0, 1, 7600 + 200 * i, 8400, 0, 0, 0, 2000 + i, "", 0, "", "")
  end
end
function MovieEnv:Load1PreDo() end
function MovieEnv:Load1Pre() end
)";

struct Place {
    int32_t x, y, heading;
};
constexpr Place kSelPlaces[] = {{7800, 8000, 1000}, {8200, 8000, 1001}};

std::string RoleList(bool both)
{
    return std::string(R"({"role_list": {"create": 1, "total": )") + (both ? "2" : "1") +
           R"(, "server_id": 7, "roles": [{"name": "Hero", "prof": 1, "level": 30, "key": 5})" +
           (both ? R"(, {"name": "Second", "prof": 2, "level": 9, "key": 1})" : "") + "]}}";
}

class LoginSceneFlow : public zktest::WiredClient {
protected:
    void SetUp() override
    {
        PrepareGameFolder();
        zktest::WriteFile(m_game / "scripts/movie/1.lua", kLoginMovie);
        m_scene = zktest::StartHeadlessScene(&g_window, 800, 600, kTiming);
        ASSERT_TRUE(m_scene);
        StartClient(kUiScript, m_scene.Get());
    }

    void TearDown() override
    {
        SRemoveLoginSceneWorld();
        zktest::WiredClient::TearDown();
    }

    SLoginScene& Scene() { return SGetClientLoginMgr()->GetScene(); }

    // The slot's model as the scene keeps it; false when the slot has none.
    bool Model(int32_t slot, SHeadlessScene::SObjectState* out)
    {
        const int32_t handle = Scene().GetSlotHandle(slot);
        return handle != -1 && m_scene->Object(handle, out);
    }

    void ExpectModelAt(int32_t slot, const Place& place)
    {
        SHeadlessScene::SObjectState model;
        ASSERT_TRUE(Model(slot, &model)) << "slot " << slot;
        EXPECT_EQ(place.x, model.x) << "slot " << slot;
        EXPECT_EQ(place.y, model.y) << "slot " << slot;
        EXPECT_EQ(place.heading, model.heading) << "slot " << slot;
        EXPECT_TRUE(model.visible) << "slot " << slot;
        EXPECT_NE(0, model.pickMask & 15) << "slot " << slot;
    }

    SSmtPtr<SHeadlessScene> m_scene;
};

TEST_F(LoginSceneFlow, TheMoviePlaysAndTheRoleScreenShowsTheRolesWhereTheMoviePlacesThem)
{
    SMovieSceneMgr* movies = SGetMovieSceneMgr();
    ASSERT_NE(nullptr, movies);
    ASSERT_NE(nullptr, SGetClientLoginMgr());

    ASSERT_NE(nullptr, SGetLoginScenceTable());
    // The sample's scene table as the table reader reads it.
    ASSERT_EQ(1, SLoginScenceCfg::GetMapInt(SGetLoginScenceTable(), kLsStartMovieId));
    // The first frame of the login screen starts the background movie.
    ASSERT_EQ("nil", Eval("LoginMgr:ShowStartBackScence()"));
    EXPECT_EQ(1, movies->IsPlaying());
    EXPECT_EQ(1, movies->MovieId);
    EXPECT_EQ(1, movies->BackgroundMode);
    EXPECT_EQ(kMoviePlayLoop, movies->PlayFlags & kMoviePlayLoop);
    EXPECT_TRUE(TickUntil([&] { return movies->CurFrame > 0; })) << "the movie does not advance";

    GamePeer server(R"({"timeout": 15, "steps": [
        {"expect": {"login": true}},
        {"send": [{"login_result": {"code": 1}}, )" + RoleList(true) + R"(]},
        {"expect": {"role_request": 2}},
        {"send": [{"login_result": {"code": 1}}, )" + RoleList(false) + R"(]},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(LogInToRoleList(server.port(), "secret 1")) << Seen() << "\n" << server.Record();
    ASSERT_TRUE(TickUntil([&] { return Scene().GetSlotHandle(1) != -1; })) << Seen() << "\n" << server.Record();

    // The role screen jumped the movie to its frame and built one model per
    // role at the named roles' places; the first is selected.
    EXPECT_GE(movies->CurFrame, 120);
    EXPECT_LT(movies->CurFrame, 300);
    ExpectModelAt(0, kSelPlaces[0]);
    ExpectModelAt(1, kSelPlaces[1]);
    EXPECT_EQ(-1, Scene().GetSlotHandle(2));
    EXPECT_EQ(0, Scene().GetSelectedSlot());
    SHeadlessScene::SObjectState model;
    ASSERT_TRUE(Model(0, &model));
    EXPECT_TRUE(model.selected) << "the selected role is outlined";
    EXPECT_EQ("cret 0; cret 1; sel 0", Seen());

    // A click on the second role's model selects it (the view looks at the
    // roles; the frame step reports the loaded models to their units, as the
    // application's frame does).
    m_scene->SetCameraPosition(8000, 8000, 0, 0);
    m_scene->LogicFrame();
    int32_t sx = 0, sy = 0;
    m_scene->WorldToScreen(kSelPlaces[1].x, kSelPlaces[1].y, &sx, &sy);
    Eval("LoginMgr:MouseClick(" + std::to_string(sx) + ", " + std::to_string(sy) + ")");
    EXPECT_EQ(1, Scene().GetSelectedSlot());
    ASSERT_TRUE(Model(1, &model));
    EXPECT_TRUE(model.selected);
    ASSERT_TRUE(Model(0, &model));
    EXPECT_FALSE(model.selected) << "the role left loses its outline";

    // The deleted role's model goes; the remaining role stands alone.
    Eval("seen = {}; LoginMgr:DelRole('Second', 'secret 1')");
    ASSERT_TRUE(TickUntil([&] { return Seen().find("cret 0") != std::string::npos; }))
        << Seen() << "\n" << server.Record();
    EXPECT_EQ("delret 1; destroy; destroy; cret 0; sel 0", Seen());
    ExpectModelAt(0, kSelPlaces[0]);
    EXPECT_EQ(-1, Scene().GetSlotHandle(1));
}

TEST_F(LoginSceneFlow, TheCreationScreenJumpsToItsFrameAndShowsTheProfessions)
{
    SMovieSceneMgr* movies = SGetMovieSceneMgr();
    ASSERT_NE(nullptr, movies);
    ASSERT_EQ("nil", Eval("LoginMgr:ShowStartBackScence()"));
    GamePeer server(R"({"timeout": 15, "steps": [
        {"expect": {"login": true}},
        {"send": [{"login_result": {"code": 1}}, )" + RoleList(false) + R"(]},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(LogInToRoleList(server.port(), "secret 1")) << Seen() << "\n" << server.Record();
    ASSERT_TRUE(TickUntil([&] { return Scene().GetSlotHandle(0) != -1; })) << Seen() << "\n" << server.Record();
    const int32_t roleModel = Scene().GetSlotHandle(0);

    Eval("seen = {}; LoginMgr:PrepareCreateRole()");
    EXPECT_EQ(300, movies->CurFrame) << "the creation screen's frame";
    SHeadlessScene::SObjectState gone;
    EXPECT_FALSE(m_scene->Object(roleModel, &gone)) << "the role screen's model is released";
    // The professions' models stand at their places until the first
    // profession without an NPC template (the sample has templates 1..5:
    // rows 1 and 3 of the five creation rows 1, 3, 5, 7, 9).
    const Place created[] = {{7600, 8400, 2000}, {7800, 8400, 2001}};
    for (int32_t slot = 0; slot < 2; ++slot)
        ExpectModelAt(slot, created[slot]);
    for (int32_t slot = 2; slot < SLoginScene::kSlotCount; ++slot)
        EXPECT_EQ(-1, Scene().GetSlotHandle(slot)) << slot;
    EXPECT_EQ("destroy; newcret 0; newcret 1", Seen());
}

// Entering the game takes the role models away and tells the graphics
// object that the view leaves the login screens.
TEST_F(LoginSceneFlow, EnteringTheGameReleasesTheModelsAndLeavesTheLoginView)
{
    ASSERT_EQ("nil", Eval("LoginMgr:ShowStartBackScence()"));
    GamePeer server(R"({"timeout": 15, "steps": [
        {"expect": {"login": true}},
        {"send": [{"login_result": {"code": 1}}, )" + RoleList(true) + R"(]},
        {"expect": {"role_request": 3}},
        {"send": [{"enter_game": {"role_id": 4242, "name": "Hero", "text32": "realm"}},
                  {"base_data": {"exp": 100, "money": 250}}, {"start_game": {}}]},
        {"wait_close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(LogInToRoleList(server.port(), "secret 1")) << Seen() << "\n" << server.Record();
    ASSERT_TRUE(TickUntil([&] { return Scene().GetSlotHandle(1) != -1; })) << Seen() << "\n" << server.Record();
    const int32_t models[] = {Scene().GetSlotHandle(0), Scene().GetSlotHandle(1)};
    float value = 0.0f;
    int32_t flag = 0;
    EXPECT_EQ(0, m_scene->EnterGameViewCount(&value, &flag));

    Eval("LoginMgr:SelectRole(firstRole)");
    ASSERT_TRUE(TickUntil([&] { return LoginState() == 9; })) << Seen() << "\n" << server.Record();
    EXPECT_EQ(1, m_scene->EnterGameViewCount(&value, &flag));
    EXPECT_EQ(1.0f, value);
    EXPECT_EQ(1, flag);
    SHeadlessScene::SObjectState gone;
    for (int32_t handle : models)
        EXPECT_FALSE(m_scene->Object(handle, &gone)) << handle;
    for (int32_t slot = 0; slot < SLoginScene::kSlotCount; ++slot)
        EXPECT_EQ(-1, Scene().GetSlotHandle(slot)) << slot;
}

} // namespace
