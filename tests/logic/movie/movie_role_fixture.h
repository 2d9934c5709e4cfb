#pragma once
// The camera and character roles' test world: the world objects' test world
// (recording graphics, NPC pool and set, tables) with a map set whose
// current and movie map is map 1 in slot 0, a scene manager installed for
// the roles, the local player with an avatar, and Lua helpers: `Exc(ch,
// text)` records on the current `CurMovieRole`, `Note(text)` appends to the
// events the test reads back (as does OnChatEvent.HideNpcMsg).

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "tolua++.h"

#include "map/map_set.h"
#include "movie/movie_camera_role.h"
#include "movie/movie_entity_role.h"
#include "movie/movie_role.h"
#include "movie/movie_scene_mgr.h"
#include "player/player.h"
#include "tests/logic/world/world_fixture.h"
#include "world/scene/scene_env.h"
#include "world/world_seams.h"

namespace movierole {

// The recording graphics with the camera calls of the scene environment
// and the camera focus logged as well.
class FocusGraphic : public zktest::RecordingGraphic {
public:
    using zktest::RecordingGraphic::RecordingGraphic;
    void SetCameraMode(int32_t mode, int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        log.Add("IGraphic::SetCameraMode", mode, a, b, c, d);
    }
    void SetCameraPosition(int32_t x, int32_t y, int32_t z, int32_t flag) override
    {
        log.Add("IGraphic::SetCameraPosition", x, y, z, flag);
    }
    void ApplyCamera() override { log.Add("IGraphic::ApplyCamera"); }
    void StartCameraTrack(const char* track, int32_t flag, const char* scene, const int32_t r[4][3], int32_t anchored,
                          int32_t blendMs, int32_t continued) override
    {
        log.Add("IGraphic::StartCameraTrack", track, flag, scene, r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2],
                r[2][0], r[2][1], r[2][2], r[3][0], r[3][1], r[3][2], anchored, blendMs, continued);
    }
    int32_t LockCameraFocus(int32_t kind, const SCameraFocusNode* focus, int32_t duration) override
    {
        if (focus == nullptr)
            log.Add("IGraphic::LockCameraFocus", kind, "null", duration);
        else
            log.Add("IGraphic::LockCameraFocus", kind, focus->handle, focus->value, focus->node, duration);
        return 1;
    }
    int32_t LockCameraFocusPoint(const int32_t p[3], int32_t duration) override
    {
        log.Add("IGraphic::LockCameraFocus", kCameraFocusPoint, p[0], p[1], p[2], duration);
        return 1;
    }
};

// Exc(channel, text): ExcScript on the published character role.
inline int LuaExc(lua_State* L)
{
    lua_getglobal(L, "CurMovieRole");
    auto* role = static_cast<SMovieEntityRole*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    if (role != nullptr)
        role->ExcScript(static_cast<int32_t>(lua_tointeger(L, 1)), lua_tostring(L, 2) != nullptr ? lua_tostring(L, 2) : "");
    return 0;
}

inline SMovieKeyFrame Key(int32_t x, int32_t y, int32_t z, int32_t moveKind = MovieDefs::movie_trans_null,
                          const std::string& script = "")
{
    SMovieKeyFrame k;
    k.Pos[0] = x;
    k.Pos[1] = y;
    k.Pos[2] = z;
    k.MoveKind = moveKind;
    k.Script = script;
    return k;
}

class MovieRoleWorld : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (HasFatalFailure())
            return;
        ZK_NEED_NPC_POOL();
        // The camera's focus calls are logged too.
        SSetLogicDevices(nullptr, nullptr);
        graphic->Release();
        graphic = new FocusGraphic(log);
        SSetLogicDevices(graphic, nullptr);
        SInitSceneEnv();
        SInstallWorldSeams();

        lua_State* L = this->L();
        for (const char* type : {"SMovieEntityRole", "SMovieCameraRole"})
            tolua_usertype(L, type);
        lua_register(L, "Exc", LuaExc);
        ASSERT_TRUE(Lua("function Note(text) events[#events + 1] = tostring(text) end "
                        "OnChatEvent = {HideNpcMsg = function(npc) Note('HideNpcMsg') end}"));

        mapSet = std::make_unique<SMapSet>();
        map = LoadMap(1, 0);
        ASSERT_NE(map, nullptr);
        mapSet->CurMapSlot = 0;
        mapSet->MovieMapSlot = 0;

        mgr = std::make_unique<SMovieSceneMgr>();
        mgr->SceneCreated = 1;
        mgr->PlayState = 1;
        mgr->TotalFrames = 100;
        SSetMovieSceneMgrForTest(mgr.get());

        // Template 1 is the player's, 5 an actor; both use figure 1.
        ASSERT_TRUE(NpcTemplates({{{"npcta_type", "0"}, {"npcta_res", "1"}},
                                  {{"npcta_type", "1"}, {"npcta_res", "1"}},
                                  {{"npcta_type", "1"}, {"npcta_res", "1"}},
                                  {{"npcta_type", "1"}, {"npcta_res", "1"}},
                                  {{"npcta_type", "1"}, {"npcta_res", "1"}},
                                  {{"npcta_type", "1"}, {"npcta_res", "9"}}}));
        ASSERT_TRUE(NpcFigures({{{"npc_figure_res", "hero"}}}));
        log.Clear();
        ClearEvents();
    }
    void TearDown() override
    {
        roles.clear();
        SSetMovieSceneMgrForTest(nullptr);
        mgr.reset();
        mapSet.reset();
        SRemoveWorldSeams();
        SFreeSceneEnv();
        WorldTest::TearDown();
    }

    // The local player with an avatar of template 1 standing in map 1.
    SNpc* MakeMyNpc(int32_t x = 1000, int32_t y = 1000)
    {
        SPlayer* me = MakeMe();
        SNpc* npc = PoolNpc(true, 77);
        if (me == nullptr || npc == nullptr)
            return nullptr;
        npc->SetTemplate(1, 1, -1, 1, 0, 0);
        me->NpcIndex = npc->m_nIndex;
        npcs->AddNpcToMap(0, npc->m_nIndex, SPoint3{x, y, 0});
        return npc;
    }

    SMovieEntityRole* Actor(const std::string& name, int32_t templateId = 5,
                            int32_t reference = MovieDefs::runtime_npc_normal)
    {
        roles.push_back(std::make_unique<SMovieEntityRole>(name, templateId, reference));
        return static_cast<SMovieEntityRole*>(roles.back().get());
    }
    SMovieCameraRole* Camera(const std::string& name = "Cam")
    {
        roles.push_back(std::make_unique<SMovieCameraRole>(name));
        auto* camera = static_cast<SMovieCameraRole*>(roles.back().get());
        camera->Active = 1;
        mgr->CurCamera = camera;
        return camera;
    }

    std::unique_ptr<SMapSet> mapSet;
    SMap* map = nullptr;
    std::unique_ptr<SMovieSceneMgr> mgr;
    std::vector<std::unique_ptr<SMovieRole>> roles;
};

}  // namespace movierole
