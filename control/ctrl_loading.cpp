// Player control: scene loading, the loading screen and scene changes.
// Placeholder bodies: each does nothing until its half of the module is built.
#include "control/player_ctrl_mgr.h"

#include <algorithm>

void SClientPlayerCtrMgr::StartLoad(uint32_t flags)
{
}

void SClientPlayerCtrMgr::StopLoad(uint32_t* flags)
{
}

void SClientPlayerCtrMgr::ShowLoadEffect()
{
}

void SClientPlayerCtrMgr::OnLoadDone()
{
}

void SClientPlayerCtrMgr::DelayedStep()
{
}

void SClientPlayerCtrMgr::ApplySceneChange()
{
}

void SClientPlayerCtrMgr::PreloadResByCamera(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f)
{
}

void SClientPlayerCtrMgr::PreloadResByRange(int32_t a, int32_t b, int32_t c, int32_t d)
{
}

void SClientPlayerCtrMgr::PreloadResByType(const std::string& name, int32_t n, int32_t m)
{
}

void SClientPlayerCtrMgr::PreloadResByPartRes(int32_t a, int32_t b, int32_t c)
{
}

void SClientPlayerCtrMgr::FreshDisplaySettings()
{
}

int32_t SClientPlayerCtrMgr::NeedHideLocalEf()
{
    return 0;
}

// ---------------------------------------------------------------- the map switch

void SClientPlayerCtrMgr::BeginGLoad(const std::string& scene, int32_t mode, uint32_t flags)
{
    // The loading screen and the graphics load come with the loading half;
    // the switch's request is kept so it can be seen.
    (void)mode;
    sceneName = scene;
    loadFlags = flags;
}

void SClientPlayerCtrMgr::EndGLoad(int32_t wait, int32_t value)
{
    // Waiting for the graphics load comes with the loading half.
    (void)wait;
    (void)value;
}

void SClientPlayerCtrMgr::ResetOnMapSwitch(int32_t loadFlag, int32_t value)
{
    // The blur, the pumped wait and the camera turn come with the loading
    // half; what the walk and the commands keep is cleared now.
    (void)loadFlag;
    (void)value;
    if (SGetPlayerCtrlWorld().AvatarNpcIndex() < 0)
        return;
    walkPoint = kNoCtrlPoint;
    cmdMode = cmdFlag = 0;
    cmdTarget = 0;
    std::fill(std::begin(cmdParams), std::end(cmdParams), 0);
    ClearAutoRunTarget();
}

void SClientPlayerCtrMgr::RequestSceneChange(const std::string& resName, const std::string& music,
                                             const std::string& sceneEffect)
{
    // Applying the change is the slow step's, which comes with the loading
    // half; the request is kept in its fields.
    sceneName = resName;
    sceneMusic = music;
    sceneExtra = sceneEffect;
}
