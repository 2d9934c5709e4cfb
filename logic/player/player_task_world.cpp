#include "control/player_ctrl_mgr.h"
#include "movie/movie_scene_mgr.h"
#include "player/player_task.h"
#include "world/npc/npc.h"

namespace {

// The world's own side: the local avatar of the NPC set, the movie module
// and player control's loading screen.
class SWorldTaskSide final : public IPlayerTaskWorld {
public:
    bool CanShowGainEffect() override
    {
        if (SGetMyNpc() == nullptr)
            return false;
        const SMovieSceneMgr* movie = SGetMovieSceneMgr();
        if (movie != nullptr && movie->HoldsScreen())
            return false;
        const SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr();
        return ctrl == nullptr || ctrl->loading == 0;
    }
    void PlayAvatarEffect(int32_t effectId) override
    {
        if (SNpc* avatar = SGetMyNpc())
            avatar->m_represent.PlayEffectById(effectId, -1);
    }
};

SWorldTaskSide gWorldSide;
IPlayerTaskWorld* gInstalled = nullptr;

}  // namespace

void SSetPlayerTaskWorld(IPlayerTaskWorld* world) { gInstalled = world; }

IPlayerTaskWorld& SGetPlayerTaskWorld() { return gInstalled != nullptr ? *gInstalled : gWorldSide; }
