// Player control: mouse clicks, hover, targeting and ground-object focus.
// Placeholder bodies: each does nothing until its half of the module is built.
#include "control/player_ctrl_mgr.h"

void SClientPlayerCtrMgr::LClickScreen(int32_t x, int32_t y, int32_t down)
{
}

void SClientPlayerCtrMgr::LReleaseScreen()
{
}

int32_t SClientPlayerCtrMgr::RClickScreen(int32_t x, int32_t y, int32_t flag)
{
    return 0;
}

void SClientPlayerCtrMgr::RReleaseScreen(int32_t x, int32_t y, int32_t flag)
{
}

int32_t SClientPlayerCtrMgr::HoverState(int32_t x, int32_t y)
{
    return 0;
}

uint32_t SClientPlayerCtrMgr::GetCurFocusNpcId()
{
    return 0;
}

void SClientPlayerCtrMgr::PickupObject(uint32_t id)
{
}

void SClientPlayerCtrMgr::PickupAroundObject()
{
}

void SClientPlayerCtrMgr::GMAddBuffToFocuseNpc(int32_t status, int32_t value1, int32_t value2)
{
}

void SClientPlayerCtrMgr::FocusNearestObj()
{
}

void SClientPlayerCtrMgr::FetchScreenPos(int32_t* x, int32_t* y)
{
}

void SClientPlayerCtrMgr::PlayerClicked(int32_t npc)
{
}

void SClientPlayerCtrMgr::MouseFollowStep()
{
}
