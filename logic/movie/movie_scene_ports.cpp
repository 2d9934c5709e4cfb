// What the world objects, the maps and the player control ask of the movie
// module, answered by the module in the client core's container (none
// without a core, before it has made its modules or after it released them).
#include "movie/movie_scene_ports.h"

#include "config/cfg_list.h"
#include "config/style_tables.h"
#include "map/map_world.h"
#include "movie/movie_scene_mgr.h"
#include "world/npc/npc.h"
#include "world/ports.h"

namespace {

class SMovieWorldPort final : public IWorldMoviesPort, public IMapMovies {
public:
    bool IsPlaying() override
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        return mgr != nullptr && mgr->PlayState == 1;
    }
    int32_t GetMovieCfgFlag(int32_t movieId) override
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        return mgr != nullptr ? mgr->GetMovieCfgFlag(movieId) : 0;
    }
    // A movie of a world object (its death movie): played in the world at
    // the object's place, turned by its heading.
    bool Play(int32_t movieId, const SPoint3& pos, int32_t heading) override
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        if (mgr == nullptr)
            return false;
        mgr->Play(movieId, 1, pos, 0, 0, heading, 1, 0, 0, 1, 0, 0, 0, 1);
        mgr->BeginPlay(0);
        return true;
    }
    void BeginPlay() override
    {
        if (SMovieSceneMgr* mgr = SGetMovieSceneMgr())
            mgr->BeginPlay(0);
    }
    SNpc* FindNpcRole(const char* roleName) override
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        return mgr != nullptr ? mgr->FindNpcRole(roleName) : nullptr;
    }
    SNpc* FindRoleNpcById(uint32_t id) override
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        return mgr != nullptr ? mgr->FindRoleNpcById(id) : nullptr;
    }
    void RelinkRoleNpc(const char* roleName) override
    {
        if (SMovieSceneMgr* mgr = SGetMovieSceneMgr())
            mgr->RelinkRoleNpc(roleName);
    }
    // Only the own avatar reports its parts here.
    void OnSelfRPChged(int32_t part, int32_t value) override
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        SNpc* me = SGetMyNpc();
        if (mgr != nullptr && me != nullptr && mgr->SceneCreated == 1)
            mgr->OnSelfRPChged(me->m_nIndex, part, value);
    }
    SRepresentUnit* GetRoleFocusNode(const char* roleName) override
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        return mgr != nullptr ? mgr->GetRoleFocusNode(roleName) : nullptr;
    }
    bool HasScene() override
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        return mgr != nullptr && (mgr->SceneCreated == 1 || mgr->PlayState == 1);
    }
    void StopMovie() override
    {
        if (SMovieSceneMgr* mgr = SGetMovieSceneMgr())
            mgr->Stop();
    }
    bool PlayServerMovie(int32_t movieId) override
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        if (mgr == nullptr)
            return false;
        mgr->Play(movieId, 0, SPoint3{}, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1);
        mgr->BeginPlay(0);
        return mgr->SceneCreated == 1;
    }
    bool IsWebNoUse(int32_t movieId) override
    {
        return SCfgGetIntById(movieId, SGetFixedCfg(SCfgSlotOf(kMovieName)), kMovieWebNoUse) == 1;
    }

    int32_t LoadedMovieId() override
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        return mgr != nullptr ? mgr->MovieId : 0;
    }
    void JumpLoaded(int32_t frame, int32_t exact) override
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        if (mgr != nullptr && mgr->SceneCreated == 1)
            mgr->Goto(frame, exact);
    }
    bool PlaysInWorld() override
    {
        SMovieSceneMgr* mgr = SGetMovieSceneMgr();
        return mgr != nullptr && mgr->PlayState == 1 && mgr->InWorld == 1;
    }

    // IMapMovies: the map's NPCs that stay for movies look at it.
    bool IsMoviePlaying() override { return HasScene(); }
};

SMovieWorldPort g_port;

}  // namespace

void SInstallMoviePorts()
{
    SSetMoviesPort(&g_port);
    SSetMapMovies(&g_port);
}

void SRemoveMoviePorts()
{
    SSetMoviesPort(nullptr);
    SSetMapMovies(nullptr);
}
