// The sub-objects of a world object: what its Init and Clear set. Their
// steps and handlers come with the actions, skills, statuses, combat and
// client AI changes; until then those bodies do nothing and the queries
// answer the idle, empty state.
#include "sys/clock.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_client_ai.h"
#include "world/npc/npc_combat.h"
#include "world/npc/npc_motion.h"
#include "world/npc/npc_set.h"
#include "world/npc/npc_skill_list.h"
#include "world/npc/npc_status_list.h"

// ------------------------------------------------------------ SActionMotion

void SActionMotion::Init(int32_t ownerIndex)
{
    *this = SActionMotion();
    owner = ownerIndex;
    // A fresh controller walks (mode 1) and has no displacement of its own
    // until an action's motion gives one.
    moveMode = 1;
    noDisplacement = 1;
}

void SActionMotion::Detach() { owner = -1; }

// Not built yet: does nothing.
void SActionMotion::SetImpulse(int32_t channel, const int32_t velocity[3], const int32_t accel[3], int32_t flags,
                               int32_t remaining)
{
}

// Not built yet: reports a still channel.
void SActionMotion::GetGravityImpulse(int32_t velocity[3], int32_t accel[3]) const
{
    for (int i = 0; i < 3; ++i) {
        velocity[i] = 0;
        accel[i] = 0;
    }
}

// Not built yet: does nothing.
void SActionMotion::SetGravityImpulse(const int32_t velocity[3]) {}
void SActionMotion::JumpToFrame(int32_t frame) {}
void SActionMotion::JumpToHold(int32_t a, int32_t b, int32_t c, int32_t d) {}

// --------------------------------------------------------------- SNpcAction

void SNpcAction::Init(int32_t ownerIndex)
{
    owner = ownerIndex;
    previous = SActionBlock();
    current = SActionBlock();
    pending = SActionBlock();
    state = SActionKindState();
    skipTicks = 0;
    holdSteps = 0;
    remainderMs = 0;
    free = 1;
    motion.Init(ownerIndex);
    stepDivisor = 1;
    deathStarted = 0;
    supportCheckDue = 0;
    interruptLockUntil = 0;
    supportCheckTime = plat::TickCount();
}

// Not built yet: the steps below do nothing.
void SNpcAction::Tick(uint32_t elapsedMs) {}
void SNpcAction::ApplyCommand(int32_t kind, int32_t a1, int32_t a2, int32_t a3, uint32_t a4, int32_t extra) {}
void SNpcAction::StopToIdle(int32_t forced) {}
void SNpcAction::HoldIdle(int32_t steps) {}
void SNpcAction::OnRepresentChanged() {}
void SNpcAction::OnModelCreated() {}
void SNpcAction::PlayShowPose() {}
void SNpcAction::ReapplyAnimation() {}
void SNpcAction::RefreshMotion() {}
void SNpcAction::SetHeading(int32_t heading, int32_t notify, int32_t value) {}
void SNpcAction::MarkMoved() {}
void SNpcAction::EndStateAction() {}
void SNpcAction::CorrectJump(int32_t vx, int32_t vy, int32_t vz) {}
void SNpcAction::ResyncMotion(int32_t frame, const int32_t velocity[3]) {}
void SNpcAction::TurnModelTo(int32_t pitch, int32_t atOnce) {}
void SNpcAction::StoreCastDirection(int32_t heading, int32_t pitch, int32_t pitchParam) {}

// Not built yet: every start is refused (0: nothing started).
int32_t SNpcAction::StartMove(int32_t x, int32_t y, int32_t z, int32_t value) { return 0; }
int32_t SNpcAction::StartSkill(int32_t skillId, int32_t a2, int32_t a3, uint32_t a4) { return 0; }
int32_t SNpcAction::StartHurt(int32_t a1, int32_t a2, int32_t a3, uint32_t a4) { return 0; }
int32_t SNpcAction::StartDeath(int32_t family, int32_t lie, int32_t a1, int32_t a2, int32_t a3) { return 0; }
int32_t SNpcAction::StartStateAction(int32_t playKind, int32_t a, int32_t first, int32_t actionId, int32_t b,
                                     int32_t second, int32_t rate, int32_t third)
{
    return 0;
}
int32_t SNpcAction::StartPickup(int32_t groundObjectIndex) { return 0; }
int32_t SNpcAction::StartApproach(const SPoint3& point, int32_t distancePerStep) { return 0; }

// Not built yet: the skill's turn state never takes a change.
int32_t SNpcAction::SetSkillTurnState(int32_t heading, int32_t pitch, int32_t pitchParam) { return 0; }
int32_t SNpcAction::GetSkillTurnParam() const { return 0; }

// Not built yet: the idle state, in which anything may interrupt.
bool SNpcAction::IsInterruptible() const { return true; }
int32_t SNpcAction::GetKind() const { return current.kind == npcdo_none ? npcdo_stand : current.kind; }
int32_t SNpcAction::GetActionId() const { return state.actionId; }
int32_t SNpcAction::GetAnimFrame() const { return motion.frame; }

// ------------------------------------------------------------ SNpcSkillList

void SNpcSkillList::Reset(int32_t ownerIndex)
{
    Clear();
    owner = ownerIndex;
    commonCooldownEnd = 0;
    skillPoints = 0;
    for (int32_t& n : actStyleCounts)
        n = 0;
    seriesCursorPos = 0;
    seriesCursorId = 0;
    learnContext1 = 0;
    learnContext2 = 0;
    leagueMode = 0;
    prayerSettings.clear();
}

void SNpcSkillList::Clear()
{
    skills.clear();
    seriesIndex.clear();
}

// Not built yet: no skill is found.
SSkill* SNpcSkillList::FindSkill(uint32_t id) const { return nullptr; }

// ----------------------------------------------------------- SNpcStatusList

void SNpcStatusList::SetOwner(int32_t ownerIndex)
{
    owner = ownerIndex;
    cursor = 0;
}

void SNpcStatusList::Clear()
{
    records.clear();
    cursor = 0;
}

// Not built yet: no status is held and nothing is sent.
bool SNpcStatusList::IsHaveStatus(int32_t statusId) const { return false; }
void SNpcStatusList::ReqRmvStatus(int32_t instanceId) {}
void SNpcStatusList::ReqRmvCancelableStatus() {}

// --------------------------------------------------------------- SNpcCombat

void SNpcCombat::Init(int32_t index)
{
    casts.clear();
    currentSerial = 0;
    busy = 0;
    hitCount = 0;
    killCount = 0;
    serialCounter = 0;
    holdEnd = 0;
    lastKillTime = 0;
    heldLife = -1;
    ownerIndex = index;
}

void SNpcCombat::Reset()
{
    // The waiting results go back to the set's pool; applying the kill blows
    // among them comes with the combat feedback.
    if (SNpcSet* set = SGetNpcSet())
        for (auto& [serial, cast] : casts)
            for (auto& [hit, group] : cast.groups)
                for (SHitRecord* record : group.records)
                    set->GiveHitRecord(record);
    casts.clear();
    currentSerial = 0;
    busy = 0;
    holdEnd = 0;
    heldLife = -1;
    ownerIndex = -1;
}

// Not built yet: does nothing.
void SNpcCombat::Tick() {}
void SNpcCombat::EndCast() {}

// ------------------------------------------------------------- SNpcClientAI

SNpcClientAI::SNpcClientAI()
{
    for (int i = 0; i < 4; ++i)
        relaxDlgCursors[i] = relaxDlgSets[i].end();
}

void SNpcClientAI::Reset(int32_t ownerIndex)
{
    owner = ownerIndex;
    flags = 0;
    serverDriven = 0;
    state = 0;
    relaxDlgTime = 0;
    farCount = 0;
    subState = 0;
    for (int i = 0; i < 4; ++i)
        relaxDlgCursors[i] = relaxDlgSets[i].end();
    lastShow = 256;
    scriptState = 0;
    enabled = 1;
    ClearAllTimer();
    opKind = 0;
    opId = 0;
    reportId = 0;
    reportResult = 0;
    opStartTime = 0;
    for (int32_t& p : opParams)
        p = 0;
    opTimeout = -1;
}

void SNpcClientAI::Clear()
{
    for (int i = 0; i < 4; ++i) {
        relaxDlgSets[i].clear();
        relaxDlgCursors[i] = relaxDlgSets[i].end();
    }
}

void SNpcClientAI::ClearAllTimer()
{
    for (SNpcAITimer& t : timers) {
        t = SNpcAITimer();
        t.countdown = -1;
    }
}

// Not built yet: does nothing.
void SNpcClientAI::ReadTemplate() {}
void SNpcClientAI::SetAIType() {}
void SNpcClientAI::Tick() {}
void SNpcClientAI::SetSubState(int32_t value) {}

// ------------------------------------------------------------- motion table

// Not built yet: no table, no record.
const SNpcMotionTable* SGetMotionTable() { return nullptr; }
const SNpcMotion* SFindAniEntry(int32_t figureId, int32_t group, int32_t action, const SNpcMotionTable* table)
{
    return nullptr;
}
int32_t SGetMotionFrameCount(const SNpcMotion* motion) { return 0; }
bool SIsMotionDisabled(int32_t figureId, int32_t group, int32_t action, const SNpcMotionTable* table)
{
    return false;
}
bool SHasMotionFigure(int32_t figureId, const SNpcMotionTable* table) { return false; }
