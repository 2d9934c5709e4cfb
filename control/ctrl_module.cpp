// Player control: the module lifecycle and its three periodic steps.
// Placeholder bodies: each does nothing until its half of the module is built.
#include "control/player_ctrl_mgr.h"

bool SClientPlayerCtrMgr::Init()
{
    // The frame-tick callbacks, the "PlayerCtrl" global and the graphics
    // library's camera and load callbacks come with the input and loading
    // half of the module; until then Init only sets the start values.
    SetStartValues();
    RegisterLoadCallbacks();
    return true;
}

void SClientPlayerCtrMgr::Shutdown()
{
}

void SClientPlayerCtrMgr::Reset()
{
}

void SClientPlayerCtrMgr::SlowStep()
{
}

void SClientPlayerCtrMgr::CommandTick()
{
}

void SClientPlayerCtrMgr::FastStep()
{
}
