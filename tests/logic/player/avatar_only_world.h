#pragma once
#include "player/player_world.h"

// The player's world with an avatar and nothing else around it: no map,
// position or flags, no objects, an empty bag with room, no NPCs, movies or
// graphics. Test worlds derive from it and answer only what they are about.
struct AvatarOnlyWorld : IPlayerWorld {
    bool HasAvatar() override { return true; }
    bool GetAvatarMap(SPlayerMapFacts*) override { return false; }
    bool GetAvatarPos(int32_t*) override { return false; }
    bool GetAvatarDisplayFlags(uint32_t*) override { return false; }
    int32_t GetTransCnt() override { return 0; }
    int32_t GetTransLevel() override { return 0; }
    int32_t GetAvatarTeamId() override { return 0; }
    void SetAvatarTeamId(int32_t) override {}
    bool ObjectsAroundAvatar() override { return false; }
    bool GetGroundObject(int32_t, SGroundObjectFacts*) override { return false; }
    int32_t BagFullState() override { return 0; }
    int32_t CountItemsInBag(int32_t, int32_t, int32_t) override { return 0; }
    bool FindItemInBag(int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool GetNpcId(int32_t, uint32_t*) override { return false; }
    bool GetNpcLevelProf(int32_t, int32_t*, int32_t*) override { return false; }
    bool IsAvatarInNpcRange(int32_t) override { return false; }
    bool IsNpcHandleInAvatarMap(uint32_t, int32_t) override { return false; }
    int32_t FindNpcIndex(uint32_t) override { return -1; }
    void SetAvatarHiddenForView(bool) override {}
    void ClearAvatarEffectFlag() override {}
    void SetCameraTarget(int32_t) override {}
    void MoveAvatarTo(int32_t) override {}
    bool MovieIsWebNoUse(int32_t) override { return false; }
    bool PlayMovieScene(int32_t) override { return false; }
    void StopMovieScene() override {}
    bool GetGraphicsDevice(char*, uint32_t, uint32_t*, uint32_t*) override { return false; }
};
