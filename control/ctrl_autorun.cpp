// Player control: the auto-run step, pending commands and arrival actions.
// Placeholder bodies: each does nothing until its half of the module is built.
#include "control/player_ctrl_mgr.h"

void SClientPlayerCtrMgr::CommandStep()
{
}

int32_t SClientPlayerCtrMgr::AutoRunStep()
{
    return 0;
}

void SClientPlayerCtrMgr::StopAutoPath()
{
}

void SClientPlayerCtrMgr::StopMoveInput(uint32_t skill)
{
}

int32_t SClientPlayerCtrMgr::RemoveMoveMarker()
{
    return 0;
}

void SClientPlayerCtrMgr::StartFollowNpc(uint32_t id)
{
}

void SClientPlayerCtrMgr::StartUseNpc(uint32_t id)
{
}

void SClientPlayerCtrMgr::StartUsePlayer(uint32_t id)
{
}

void SClientPlayerCtrMgr::StartPickup(uint32_t id)
{
}

void SClientPlayerCtrMgr::GuideArrowStep()
{
}

void SClientPlayerCtrMgr::SendInput(int32_t value)
{
}

int32_t SClientPlayerCtrMgr::AutoGotoInst(int32_t entryId)
{
    return 0;
}

int32_t SClientPlayerCtrMgr::DialogNpcByTmplteId(int32_t templateId)
{
    return 0;
}
