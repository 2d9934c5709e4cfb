// Player control: movement keys, the movement step, directional casts, control styles and the low-life warning.
// Placeholder bodies: each does nothing until its half of the module is built.
#include "control/player_ctrl_mgr.h"

// The four button-down handlers do not read mode and leave keyMask, keyMode and keyHoldTicks
// unchanged.
void SClientPlayerCtrMgr::LButtonDown(int32_t mode)
{
}

void SClientPlayerCtrMgr::RButtonDown(int32_t mode)
{
}

void SClientPlayerCtrMgr::UpButtonDown(int32_t mode)
{
}

void SClientPlayerCtrMgr::DownButtonDown(int32_t mode)
{
}

void SClientPlayerCtrMgr::LButtonUp()
{
}

void SClientPlayerCtrMgr::RButtonUp()
{
}

void SClientPlayerCtrMgr::UpButtonUp()
{
}

void SClientPlayerCtrMgr::DownButtonUp()
{
}

// The double-click handlers ignore their argument and change no field.
void SClientPlayerCtrMgr::LButtonDClick(int32_t a)
{
}

void SClientPlayerCtrMgr::RButtonDClick(int32_t a)
{
}

void SClientPlayerCtrMgr::UpButtonDClick(int32_t a)
{
}

void SClientPlayerCtrMgr::DownButtonDClick(int32_t a)
{
}

// ctrlStyle keeps its value through both ChgCtrlStyle and SetCtrlStyle.
void SClientPlayerCtrMgr::ChgCtrlStyle(int32_t style)
{
}

void SClientPlayerCtrMgr::SetCtrlStyle(int32_t style)
{
}

// autoRun and forceAutorun are not written by StartAutorun, StopAutorun or ForceAutorun.
void SClientPlayerCtrMgr::StartAutorun()
{
}

void SClientPlayerCtrMgr::StopAutorun()
{
}

void SClientPlayerCtrMgr::ForceAutorun(int32_t n)
{
}

void SClientPlayerCtrMgr::SelectRSkillID(uint32_t skill)
{
}

void SClientPlayerCtrMgr::CleanSwitchTarget()
{
}

void SClientPlayerCtrMgr::ChgEnimeyPlayerBloodStyle(int32_t n)
{
}

// immediate is not read, and walkPoint stays as it was, so HasPendingWalk gives the same answer
// before and after.
void SClientPlayerCtrMgr::StepMovement(bool immediate)
{
}

void SClientPlayerCtrMgr::KeyMove(int32_t code, bool immediate)
{
}

void SClientPlayerCtrMgr::DodgeCast(int32_t code)
{
}

void SClientPlayerCtrMgr::SpecialActionCast(int32_t code)
{
}

// The lowLifeEffect handle is neither created nor released here; it keeps -1 or whatever it
// already held.
void SClientPlayerCtrMgr::UpdateLowLifeWarning()
{
}

void SClientPlayerCtrMgr::HideLowLifeWarning()
{
}

// Answers 0 for every skill, without searching skillSlots.
uint32_t SClientPlayerCtrMgr::FindOwnSkill(uint32_t skill)
{
    return 0;
}
