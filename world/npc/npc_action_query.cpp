// The questions other code asks a world object's action: what it plays,
// whether it may cast, jump, move or be interrupted now, and where its
// action takes it next. None of them changes the machine.
#include <algorithm>

#include "base/log.h"
#include "map/map.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_action_util.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

constexpr int32_t kActJump = 30;
constexpr int32_t kFallingCone = 800;
constexpr int32_t kStepMs = 50;

bool MoviePlayingNow()
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    return movies != nullptr && movies->IsPlaying();
}

int32_t HurtType(const SActionBlock& block) { return static_cast<int32_t>((block.p4 >> 24) & 0xF); }

// The state action walks (flags bit 0 of p3's high half).
bool StateActionWalks(const SActionBlock& block) { return ((block.p3 >> 16) & 1) != 0; }

}  // namespace

// ------------------------------------------------------------ world object

int32_t SNpc::GetCurAct() const
{
    switch (m_action.GetKind()) {
    case npcdo_stand:
        if (SActionFight(*this)) {
            if (SActionWounded(*this) && SNpcHasFigureAction(this, 2))
                return 2;
            if (SNpcHasFigureAction(this, 1))
                return 1;
        }
        return 0;
    case npcdo_run:
        return 3;
    case npcdo_skill:
    case npcdo_hurt:
    case npcdo_death:
    case npcdo_revive:
    case npcdo_specialaction:
    case npcdo_jump:
    case npcdo_getup:
    case npcdo_posture:
        return m_action.motion.action;
    default:
        return 256;
    }
}

int32_t SNpc::CanActSkill(int32_t skillId)
{
    if (skillId != 0) {
        // Every skill needs its template row, which comes with the skill
        // tables: without a row the skill may not start.
        static bool reported = false;
        if (!reported) {
            reported = true;
            SGlobalLog().Printf("NpcAction: skill cast check not handled (no skill tables)");
        }
        return 1;
    }
    // Skill 0 asks only whether the action lets anything start now; no
    // object runs a skill yet.
    return m_action.free == 1 ? 0 : 1;
}

// ------------------------------------------------------------------ machine

bool SNpcAction::CanSkillCut(int32_t newSkillId) const
{
    (void)newSkillId;
    // Outside a skill nothing is cut; no object runs one until the skill
    // objects exist, and a running one without its object may not be cut.
    return current.kind != npcdo_skill;
}

bool SNpcAction::CanJump() const
{
    const SNpc* npc = SActionOwner(owner);
    if (npc == nullptr || !SNpcHasFigureAction(npc, kActJump))
        return false;
    if (free == 1)
        return true;
    return current.kind == npcdo_jump && GetJumpCount() < 2;
}

int32_t SNpcAction::CanSpecialAct(int32_t param) const
{
    switch (current.kind) {
    case npcdo_hurt:
        // Lying out its down steps: no special act of kind 1 yet.
        return param == 1 && body.downSteps > 0 ? 0 : 1;
    case npcdo_posture:
        if (current.p2 == 1) {
            const int32_t firstEnd = motion.GetFirstSegmentFrame();
            if ((firstEnd >= 0 && motion.frame >= firstEnd) || motion.IsPastFreeFrame() || param != 1)
                return 0;
        }
        return misc.hitMark != 0 ? 1 : 0;
    case npcdo_skill:
        return 1;
    default:
        return free == 1 ? 1 : 0;
    }
}

bool SNpcAction::CanScriptAct() const
{
    const SNpc* npc = SActionOwner(owner);
    return npc != nullptr && SNpcHasFigureAction(npc, 0) && free == 1;
}

bool SNpcAction::CanMoveNow() const
{
    const SNpc* npc = SActionOwner(owner);
    if (npc == nullptr || SActionRooted(*npc))
        return false;
    if (free == 1)
        return true;
    switch (current.kind) {
    case npcdo_specialaction:
        return StateActionWalks(current);
    case npcdo_pick:
        return (current.p3 & 1) != 0;
    default:
        return false;  // a skill without its object may not move
    }
}

bool SNpcAction::IsInterruptible() const
{
    if (static_cast<int32_t>(plat::TickCount() - interruptLockUntil) < 0 || MoviePlayingNow())
        return false;
    switch (GetKind()) {
    case npcdo_stand:
    case npcdo_run:
    case npcdo_jump:
        return true;
    case npcdo_specialaction:
        return (current.p2 & 0xFF) != 0;
    case npcdo_pick:
        return current.p2 != 0;
    default:
        return false;  // and a skill without its object
    }
}

void SNpcAction::PredictPosition(SPoint3* out) const
{
    const SNpc* npc = SActionOwner(owner);
    if (out == nullptr || npc == nullptr)
        return;
    *out = npc->m_pos;
    const int32_t steps = SActionSpeedPercent(*npc) / 50 / std::max(1, stepDivisor);
    if (steps == 0 || SActionRooted(*npc))
        return;
    switch (current.kind) {
    case npcdo_run: {
        const int32_t distance = steps * npc->GetStepDistance(move.direction, move.style, 0);
        SweepToward(SPoint3{current.p1, current.p2, current.p3}, distance, out);
        break;
    }
    case npcdo_specialaction:
        if (StateActionWalks(current)) {
            SPoint3 ahead = npc->m_pos;
            motion.Predict(steps * kStepMs, &ahead);
            SweepToward(ahead, steps * npc->GetStepDistance(move.direction, move.style, 0), out);
        } else {
            motion.Predict(steps * kStepMs, out);
        }
        break;
    case npcdo_skill:
    case npcdo_hurt:
    case npcdo_jump:
        motion.Predict(steps * kStepMs, out);
        break;
    default:
        break;
    }
}

bool SNpcAction::IsFallingToward(int32_t angle) const
{
    if (current.kind != npcdo_jump)
        return false;
    int32_t accel[3] = {0, 0, 0};
    int32_t velocity[3] = {0, 0, 0};
    motion.GetGravityImpulse(accel, velocity);
    if (velocity[0] == 0 && velocity[1] == 0)
        return false;
    return SShortAngle(g_MathUtility.GetAngle(velocity[0], velocity[1]), angle) < kFallingCone;
}

int32_t SNpcAction::GetSkillTargetNpc() const
{
    // The skill's target handle is kept by the skill state, which comes
    // with the skill objects; until then no object runs a skill.
    return -1;
}

void SNpcAction::GetMoveTarget(SPoint3* out) const
{
    const SNpc* npc = SActionOwner(owner);
    if (out == nullptr || npc == nullptr)
        return;
    *out = npc->m_pos;
    if (current.kind == npcdo_run || (current.kind == npcdo_specialaction && state.stateMoving != 0))
        *out = SPoint3{move.targetX, move.targetY, 0};
}

int32_t SNpcAction::GetMoveDirection() const
{
    const SNpc* npc = SActionOwner(owner);
    if (current.kind == npcdo_run || (current.kind == npcdo_specialaction && state.stateMoving != 0))
        return move.direction;
    return npc != nullptr ? npc->m_nHeading : 0;
}

int32_t SNpcAction::GetMoveStyle() const
{
    if (current.kind == npcdo_run || (current.kind == npcdo_specialaction && state.stateMoving != 0))
        return move.style == 1 ? 1 : 2;
    return 2;
}

int32_t SNpcAction::GetJumpCount() const
{
    // The jump state's level: 1 or 2 while in the air, 0 once landed.
    return current.kind == npcdo_jump ? body.jump.level : 0;
}

bool SNpcAction::IsDown() const
{
    switch (current.kind) {
    case npcdo_hurt:
        return HurtType(current) == 2 && state.hurtLanded != 0;
    case npcdo_death:
        return state.deathResting != 0;
    case npcdo_posture:
        return current.p2 == 1;
    default:
        return false;
    }
}

bool SNpcAction::IsHurtAway() const { return current.kind == npcdo_hurt && HurtType(current) == 2; }

bool SNpcAction::IsSkillFlagged() const { return false; }  // needs the skill template
bool SNpcAction::IsInSkillWindow() const { return false; }  // needs a running skill
