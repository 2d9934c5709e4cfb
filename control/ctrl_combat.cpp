// Player control: skill casting, targeting and combat commands.
// Placeholder bodies: each does nothing until its half of the module is built.
#include "control/player_ctrl_mgr.h"

// Each call sets autoRun to 0 before answering, so asking whether input is accepted also clears
// the auto-run flag; the answer is true in every state, with or without a pending command.
bool SClientPlayerCtrMgr::AcceptInput()
{
    // Until the gate is built every input is accepted.
    autoRun = 0;
    return true;
}

// Answers 0 for any skill, point and source, and writes no field of the module.
int32_t SClientPlayerCtrMgr::ForceCastSkill(uint32_t skill, int32_t x, int32_t y, int32_t source)
{
    return 0;
}

int32_t SClientPlayerCtrMgr::CastComboSkill(uint32_t skill, int32_t x, int32_t y, int32_t z, int32_t source)
{
    return 0;
}

int32_t SClientPlayerCtrMgr::CastAtNpc(uint32_t skill, int32_t npc, int32_t x, int32_t y, int32_t z)
{
    return 0;
}

// Answers false and never writes through p, so a caller must not read *p after this call as if it
// held cast values.
bool SClientPlayerCtrMgr::ComputeCastParams(SCastParams* p, uint32_t skill, int32_t npc, int32_t x, int32_t y, int32_t z, int32_t show)
{
    return false;
}

void SClientPlayerCtrMgr::SendSkillOut(int32_t second, int32_t first, uint32_t skill, int32_t third, int32_t extra)
{
}

void SClientPlayerCtrMgr::FollowAttack(uint32_t targetId, uint32_t skill, int32_t count)
{
}

void SClientPlayerCtrMgr::FollowAttackStep()
{
}

void SClientPlayerCtrMgr::CancelCurSkill()
{
}

void SClientPlayerCtrMgr::SteerSkillHeading(int32_t heading, int32_t a, int32_t b)
{
}

void SClientPlayerCtrMgr::FacingStep()
{
}

// Answers 0 for any role id and leaves switchTarget and the command record as they were.
int32_t SClientPlayerCtrMgr::SetPlayerTarget(uint32_t roleId)
{
    return 0;
}

void SClientPlayerCtrMgr::SwitchTarget()
{
}

void SClientPlayerCtrMgr::SwitchFight()
{
}

// 0 in every state, whatever the fight mode or the target.
int32_t SClientPlayerCtrMgr::CanSwitchFight()
{
    return 0;
}

void SClientPlayerCtrMgr::OnFightChged()
{
}

void SClientPlayerCtrMgr::SwitchPKMode(int32_t mode)
{
}

void SClientPlayerCtrMgr::Revive()
{
}

void SClientPlayerCtrMgr::ShowMoveMarker(int32_t x, int32_t y, int32_t z, int32_t restart)
{
}
