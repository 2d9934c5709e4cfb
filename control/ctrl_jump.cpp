// Player control: jump, catch, fly-gallop and the control skill slots.
// Placeholder bodies: each does nothing until its half of the module is built.
#include "control/player_ctrl_mgr.h"

void SClientPlayerCtrMgr::Jump()
{
}

void SClientPlayerCtrMgr::Catch(int32_t x, int32_t y)
{
}

void SClientPlayerCtrMgr::FlyGallop()
{
}

void SClientPlayerCtrMgr::OnSkillAdded(uint32_t skill)
{
}

void SClientPlayerCtrMgr::RefreshSkillSlots(uint32_t skill)
{
}

void SClientPlayerCtrMgr::OnOwnSkillCast(uint32_t skill)
{
}

int32_t SClientPlayerCtrMgr::DirectionalFollowUp(int32_t code)
{
    return 0;
}

bool SClientPlayerCtrMgr::JumpPositionTest()
{
    return false;
}

void SClientPlayerCtrMgr::OnLandDmged()
{
}

void SClientPlayerCtrMgr::OnNoLandDmged()
{
}

void SClientPlayerCtrMgr::OnCanPick()
{
}

void SClientPlayerCtrMgr::OnJump(int32_t value)
{
}
