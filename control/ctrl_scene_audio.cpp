// Player control: camera, scene, audio and the movie hand-over.
// Placeholder bodies: each does nothing until its half of the module is built.
#include "control/player_ctrl_mgr.h"

// The four camera steps ignore step and change neither cameraPushed nor cameraActionFlag.
void SClientPlayerCtrMgr::CameraUp(int32_t step)
{
}

void SClientPlayerCtrMgr::CameraDown(int32_t step)
{
}

void SClientPlayerCtrMgr::CameraClockWise(int32_t step)
{
}

void SClientPlayerCtrMgr::CameraCounterClockWise(int32_t step)
{
}

// false in every state.
bool SClientPlayerCtrMgr::TurnBack()
{
    return false;
}

void SClientPlayerCtrMgr::StopCameraAction()
{
}

void SClientPlayerCtrMgr::PushCameraNear()
{
}

void SClientPlayerCtrMgr::PushCameraFar()
{
}

// mapAudioSet is not written, so MapAudioOverride answers as before the call.
void SClientPlayerCtrMgr::PlayAudio(int32_t audioId, int32_t quiet, int32_t force, int32_t loop)
{
}

void SClientPlayerCtrMgr::SwitchMapAudio(int32_t audioId)
{
}

// delayedAudioKind, delayedAudioTime and delayedAudioData keep their values, and delayMs is not
// read.
void SClientPlayerCtrMgr::DlySwitchMapAudio(const std::string& name, int32_t value, int32_t delayMs)
{
}

void SClientPlayerCtrMgr::StopAudio(int32_t audioId)
{
}

void SClientPlayerCtrMgr::OnUIEdgeVisible()
{
}

// 0 for every skill and state.
int32_t SClientPlayerCtrMgr::SkillCameraTurnRate()
{
    return 0;
}

void SClientPlayerCtrMgr::AlignAvatarToScene()
{
}

void SClientPlayerCtrMgr::ChangeScene(const std::string& name, int32_t a, int32_t b, int32_t c)
{
}

void SClientPlayerCtrMgr::ScheduleIntroAudio()
{
}

// resourceName is never read, so a null name is accepted.
void SClientPlayerCtrMgr::OnLoadProgress(int32_t kind, const char* resourceName, int64_t value)
{
}

void SClientPlayerCtrMgr::ResetForMovie()
{
}

// align is not read.
void SClientPlayerCtrMgr::ResumeAfterMovie(int32_t align)
{
}
