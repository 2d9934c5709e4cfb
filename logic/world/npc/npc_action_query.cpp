// The questions other code asks a world object's action: what it plays,
// whether it may cast, jump, move or be interrupted now, and where its
// action takes it next. None of them changes the machine.
#include <algorithm>

#include "base/log.h"
#include "config/motion_table.h"
#include "config/skill_tables.h"
#include "map/map.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_action_util.h"
#include "world/npc/npc_set.h"
#include "skill/skill.h"
#include "skill/skill_check.h"
#include "skill/skill_mgr.h"
#include "world/ports.h"

namespace {

// CanJump needs this figure action whatever the state.
constexpr int32_t kActJump = 30;
// IsFallingToward accepts a fall within this many angle units of the asked direction.
constexpr int32_t kFallingCone = 800;
// PredictPosition looks ahead this many milliseconds per step.
constexpr int32_t kStepMs = 50;

bool MoviePlayingNow()
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    return movies != nullptr && movies->IsPlaying();
}

// Bits 24 to 27 of p4; type 2 is what IsHurtAway and IsDown test for.
int32_t HurtType(const SActionBlock& block) { return static_cast<int32_t>((block.p4 >> 24) & 0xF); }

// The state action walks (flags bit 0 of p3's high half).
bool StateActionWalks(const SActionBlock& block) { return ((block.p3 >> 16) & 1) != 0; }

}  // namespace

// ------------------------------------------------------------ world object

int32_t SNpc::GetCurAct() const
{
    // A stand shows 2 when fighting and wounded, else 1 when fighting, else 0, each only if the
    // figure has it; 256 means no action.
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

// Returns 0 when the cast may start, 1 when refused, or a skill string when the action condition
// fails.
int32_t SNpc::CanActSkill(int32_t skillId)
{
    const SNpcAction& a = m_action;
    const int32_t kind = a.GetKind();
    // During a skill a new one must cut into it; otherwise the action must
    // be free.
    auto byAction = [&]() { return kind == npcdo_skill ? (a.CanSkillCut(skillId) ? 0 : 1) : (a.free == 1 ? 0 : 1); };
    // Skill 0 asks only whether the action would allow a cast at all.
    if (skillId == 0)
        return byAction();
    const SCfgRowRef row = SGetSkillTemplateRow(skillId);
    if (!row.IsValid())
        return 1;
    const SSkill* known = m_skills.FindSkill(static_cast<uint32_t>(skillId));
    // An owned skill's own interrupt condition wins over the template's.
    const int32_t interruptCond =
        known != nullptr ? known->m_words[kSkillWordInterruptCond] : row.GetInt(kSkillAttrInterruptCond);

    // A support state of 0 is treated as being in the air, by the cases below and by BeginSkill.
    const int32_t support = GetPosBlockState();
    switch (row.GetInt(kSkillAttrActCond)) {
    case 1:
        if (kind != npcdo_jump)
            return kSkillStringNoActCondJump;
        break;
    case 2: {
        if (!a.IsDown())
            return kSkillStringNoActCondLanding;
        const int32_t param = row.GetInt(kSkillAttrActCondParam);
        // A condition parameter of 300 needs 6 steps since landing while hurt.
        if (kind == npcdo_hurt && param >= 1 && a.body.stepsSinceLanding < param / 50)
            return kSkillStringNoActCondLanding;
        break;
    }
    case 3:
        if (kind != npcdo_hurt || a.IsHurtAway())
            return kSkillStringNoActCondHurt;
        break;
    case 4:
        if (kind != npcdo_hurt || support != 0)
            return kSkillStringNoActCondHurtAway;
        break;
    case 5:
        if (support != 0)
            return kSkillStringNoActCondSky;
        break;
    default:
        break;
    }
    // A follow-up skill only cuts into a running one.
    if (row.GetInt(kSkillAttrParentSkillGroup) > 0 && kind != npcdo_skill)
        return 1;
    // In the air the skill must allow move-casting (bit 2); a jump or a hurt with interrupt bit 2
    // lets it start, and without that bit the action must be free.
    if (support == 0) {
        if ((row.GetInt(kSkillAttrCanMoveCast) & 2) == 0)
            return 1;
        if (kind == npcdo_skill)
            return a.CanSkillCut(skillId) ? 0 : 1;
        if (kind == npcdo_jump)
            return 0;
        if ((interruptCond & 2) == 0)
            return a.free == 1 ? 0 : 1;
        if (kind == npcdo_hurt)
            return 0;
    }
    if (row.GetInt(kSkillAttrActStyle) == 1) {
        const int32_t act = row.GetInt(kSkillAttrSpecialAct);
        const int32_t param = row.GetInt(kSkillAttrSpecialActParam0);
        // A jump act needs the next jump level, e.g. parameter 2 while on the first jump.
        if (act == 1 && !(param == a.GetJumpCount() + 1 && a.CanJump()))
            return 1;
        if (act == 2 && a.CanSpecialAct(param) == 0)
            return 1;
    }
    // Interrupt bit 4 allows a cast while down, and bit 1 allows one during a hurt that is not
    // type 2, whatever the action's freedom.
    if (((interruptCond & 4) != 0 && a.IsDown()) || ((interruptCond & 1) != 0 && kind == npcdo_hurt && !a.IsHurtAway()))
        return 0;
    return byAction();
}

// ------------------------------------------------------------------ machine

bool SNpcAction::CanSkillCut(int32_t newSkillId) const
{
    // No running skill leaves nothing to cut.
    if (current.kind != npcdo_skill)
        return true;
    const SNpc* npc = SActionOwner(owner);
    if (npc == nullptr || !SGetSkillTemplateRow(current.p1).IsValid())
        return false;
    const SSkill* running = npc->m_skills.FindSkill(static_cast<uint32_t>(current.p1));
    if (running == nullptr)
        return false;
    const SSkill* next = npc->m_skills.FindSkill(static_cast<uint32_t>(newSkillId));
    // A skill the caster doesn't own is judged by the manager's description.
    if (next == nullptr) {
        SSkillMgr* mgr = SGetSkillMgr();
        next = mgr != nullptr && newSkillId > 0 ? mgr->GetDescSkill(static_cast<uint32_t>(newSkillId)) : nullptr;
    }
    bool raise = false;
    if (!SSkill::CanInsectSkill(running, next, skill.repeatCount, &raise))
        return false;
    // A raise from CanInsectSkill cuts at once; otherwise the running skill must have reached its
    // hit.
    return raise || (state.skillFlags & kSkillHitReached) != 0;
}

bool SNpcAction::CanJump() const
{
    const SNpc* npc = SActionOwner(owner);
    if (npc == nullptr || !SNpcHasFigureAction(npc, kActJump))
        return false;
    if (free == 1)
        return true;
    if (current.kind == npcdo_skill) {
        const SSkill* running = npc->m_skills.FindSkill(static_cast<uint32_t>(current.p1));
        return running != nullptr && running->IsInterruptMode40();
    }
    // A second jump is allowed from the first; a third is not.
    return current.kind == npcdo_jump && GetJumpCount() < 2;
}

// Returns 1 when the special act may start and 0 when not.
int32_t SNpcAction::CanSpecialAct(int32_t param) const
{
    switch (current.kind) {
    case npcdo_hurt:
        // Lying out its down steps: no special act of kind 1 yet.
        return param == 1 && body.downSteps > 0 ? 0 : 1;
    case npcdo_posture:
        // In a down posture only act 1 before the first segment ends and before the free frame is
        // refused; the rest depends on the hit mark.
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
    // Rooted objects never move, even when free.
    if (npc == nullptr || SActionRooted(*npc))
        return false;
    if (free == 1)
        return true;
    switch (current.kind) {
    case npcdo_specialaction:
        return StateActionWalks(current);
    case npcdo_pick:
        return (current.p3 & 1) != 0;
    case npcdo_skill: {
        if (current.p1 == 0 || !SGetSkillTemplateRow(current.p1).IsValid())
            return false;
        const SSkill* running = npc->m_skills.FindSkill(static_cast<uint32_t>(current.p1));
        return running != nullptr && (running->CanMoveCast() || running->IsInterruptMode01());
    }
    default:
        return false;
    }
}

bool SNpcAction::IsInterruptible() const
{
    // Comparing the signed difference keeps the lock correct when the tick count wraps.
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
    case npcdo_skill:
        return IsSkillInterruptible();
    default:
        return false;
    }
}

bool SNpcAction::IsSkillInterruptible() const
{
    const SNpc* npc = SActionOwner(owner);
    if (npc == nullptr || !SGetSkillTemplateRow(current.p1).IsValid())
        return false;
    const SSkill* running = npc->m_skills.FindSkill(static_cast<uint32_t>(current.p1));
    if (running == nullptr || !running->CanTurnCast())
        return false;
    const int32_t flags = running->m_words[kSkillWordInterruptCond];
    const bool hit = (state.skillFlags & kSkillHitReached) != 0;
    // A cast already marked refuses interruption when its condition bit 1 is set.
    if ((state.skillFlags & kSkillCastMarked) != 0 && (flags & 1) != 0)
        return false;
    // Bit 2 protects the moment near the hit point before the hit lands; bit 4 protects the frames
    // before the action frame.
    if ((flags & 2) != 0 && !hit && motion.IsNearHitPoint())
        return false;
    if ((flags & 4) != 0) {
        const SNpcMotion* entry = npc->GetAniEntry(motion.action);
        if (entry == nullptr || motion.frame >= entry->actionFrame || hit)
            return false;
    }
    return true;
}

void SNpcAction::PredictPosition(SPoint3* out) const
{
    const SNpc* npc = SActionOwner(owner);
    if (out == nullptr || npc == nullptr)
        return;
    *out = npc->m_pos;
    // At 100 percent speed this is 2 steps, 1 with a divisor of 2; under 50 percent it is 0 and
    // the current position stands.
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
    case npcdo_skill:
        // A walking state action and a move-cast's run: the motion ahead,
        // then the walk or run toward it.
        if (current.kind == npcdo_skill ? state.subMotion == 1 : StateActionWalks(current)) {
            SPoint3 ahead = npc->m_pos;
            // The walk is swept from the current position toward where the motion would carry it.
            motion.Predict(steps * kStepMs, &ahead);
            SweepToward(ahead, steps * npc->GetStepDistance(move.direction, move.style, 0), out);
        } else {
            motion.Predict(steps * kStepMs, out);
        }
        break;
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
    // Without horizontal velocity there is no fall direction.
    return SShortAngle(g_MathUtility.GetAngle(velocity[0], velocity[1]), angle) < kFallingCone;
}

int32_t SNpcAction::GetSkillTargetNpc() const
{
    const SNpc* npc = SActionOwner(owner);
    // Only a cast aimed at an object (mode -1) has a target, and only while its serial and slot
    // still hold in the caster's map.
    if (npc == nullptr || current.kind != npcdo_skill || current.p2 != -1)
        return -1;
    const SNpcHandle handle{static_cast<uint32_t>(skill.targetSerial), current.p3};
    return SIsNpcHandleInMap(handle, npc->m_nMapIndex) ? current.p3 : -1;
}

// The locomotion of the current kind: a move, a move-cast's run, a moving
// state action or a pick-up walk.
bool SNpcAction::HasLocomotion() const
{
    return current.kind == npcdo_run || (current.kind == npcdo_skill && state.subMotion == 1) ||
           (current.kind == npcdo_specialaction && state.stateMoving != 0);
}

void SNpcAction::GetMoveTarget(SPoint3* out) const
{
    const SNpc* npc = SActionOwner(owner);
    if (out == nullptr || npc == nullptr)
        return;
    *out = npc->m_pos;
    if (HasLocomotion())
        *out = SPoint3{move.targetX, move.targetY, 0};
}

int32_t SNpcAction::GetMoveDirection() const
{
    const SNpc* npc = SActionOwner(owner);
    if (HasLocomotion())
        return move.direction;
    return npc != nullptr ? npc->m_nHeading : 0;
}

int32_t SNpcAction::GetMoveStyle() const
{
    // 1 for a walk, 2 for any other style or no locomotion.
    if (HasLocomotion())
        return move.style == 1 ? 1 : 2;
    return 2;
}

int32_t SNpcAction::GetJumpCount() const
{
    // The jump state's level: 1 or 2 while in the air, 0 once landed.
    const bool jumping = current.kind == npcdo_jump || (current.kind == npcdo_skill && state.subMotion == 2);
    return jumping ? body.jump.level : 0;
}

bool SNpcAction::IsDown() const
{
    switch (current.kind) {
    case npcdo_hurt:
        // A type 2 hurt is down only once it has landed.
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

