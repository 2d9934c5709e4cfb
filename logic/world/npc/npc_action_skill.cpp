// The skill kind of the action machine: a world object casting a skill. It
// faces the target, plays the cast animation at the skill's speed, may keep
// running or keep flying through a jump while it casts, holds a charged pose
// until the cast is marked, turns within the skill's turn rate, and ends in
// a move, a fall or idle. The own avatar's casts with a cast line are shown
// to the scripts as a delayed action (OnDlyAction New and Cancel).
//
// Skill facts come from the caster's skill objects (skill/skill.h) and,
// where a skill is asked about before or without an object, straight from
// its template row.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log.h"
#include "config/motion_table.h"
#include "config/skill_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_interface.h"
#include "core/frame_scheduler.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "skill/skill.h"
#include "skill/skill_check.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_action_util.h"
#include "world/npc/npc_set.h"
#include "world/npc/npc_skill_list.h"
#include "world/ports.h"

namespace {

// Frame-statistics counters: the start gate and the delayed-action event.
constexpr int32_t kStatSkillGate = 5;
constexpr int32_t kStatDlyEvent = 1;
// The delayed-action kind of a cast (`dly_action_skill`).
constexpr int32_t kDlyActionSkill = 1;
constexpr int32_t kMaxSkillSteps = 65535;
// A target this close on both x and y gives no direction of its own.
constexpr int32_t kNearTarget = 8;
// The turn rate is in degrees per second: 360 degrees x 20 steps a second.
constexpr int32_t kTurnRateDivisor = 7200;
// A skill without a cast action plays cast action 1.
constexpr int32_t kDefaultCastAction = 1;
// The run action whose split body decides how a move-cast's run goes on.
constexpr int32_t kActRun = 3;
// Bit of `skill_special_flag`: a jump does not go on through the cast.
constexpr int32_t kSkillFlagStopsJump = 0x8;
// Bit of the template's special flags: a hit does not jolt the caster.
constexpr int32_t kNpcFlagNoHitJolt = 0x40;
// The ground-position event record of a cast (representation kind 7).
constexpr int32_t kCastPointEvent = 7;
constexpr int32_t kCastPointEventValue = 512;
constexpr int32_t kActStyleSpecialAct = 1;

SNpc* Caster(int32_t owner) { return SGetNpc(owner); }

// A cell of the skill's template row; `missing` without the row or when
// the cell is not an integer.
int32_t TemplateInt(int32_t skillId, int32_t column, int32_t missing = -1)
{
    const SCfgRowRef row = SGetSkillTemplateRow(skillId);
    if (!row.IsValid())
        return missing;
    return row.GetInt(column);
}

bool HasTemplateRow(int32_t skillId) { return SGetSkillTemplateRow(skillId).IsValid(); }

// The caster's skill object of an id: the exact id, else the owned skill of
// the same sub-skill (a level id finds the skill stored under its series).
SSkill* KnownSkill(const SNpc& npc, int32_t skillId)
{
    if (skillId <= 0)
        return nullptr;
    SSkill* s = npc.m_skills.FindSkill(static_cast<uint32_t>(skillId));
    return s != nullptr ? s : npc.m_skills.FindSameSubSkill(static_cast<uint32_t>(skillId));
}

int32_t WrapAngle(int64_t angle) { return static_cast<int32_t>(angle & 0xFFFF); }

int32_t CastPitch(const SActionBlock& b, const SPoint3& pos)
{
    int32_t pitch = 0;
    int32_t heading = 0;
    if (SCalcCastDirection(b.p3, static_cast<int32_t>(b.p4), &pitch, &heading, pos, b.p2) == 0)
        return 0;
    return pitch;
}

}  // namespace

// ------------------------------------------------------------- the start

void SNpcAction::ApplySkillCommand(int32_t extra)
{
    SNpc* npc = Caster(owner);
    if (npc == nullptr)
        return;
    if (pending.p2 == -1) {
        // The server names the target by its id: the cast aims at its slot.
        SNpcSet* set = SGetNpcSet();
        const int32_t slot = set != nullptr ? set->FindNpcIndex(static_cast<uint32_t>(pending.p3)) : -1;
        if (slot < 0 || SGetNpc(slot) == nullptr)
            return;
        pending.p3 = slot;
    }
    if (!npc->IsOwnAvatar()) {
        // Other objects learn the skills they are seen casting.
        const uint32_t id = static_cast<uint32_t>(pending.p1);
        SSkill* s = npc->m_skills.FindSameSubSkill(id);
        if (s == nullptr && npc->m_skills.AddSkill(id, 2) != 0)
            s = npc->m_skills.FindSameSubSkill(id);
        if (s != nullptr)
            s->SetEnhanceMask(extra);
    }
    StartSkillGate();
}

int32_t SNpcAction::StartSkill(int32_t skillId, int32_t a2, int32_t a3, uint32_t a4)
{
    SNpc* npc = Caster(owner);
    if (npc == nullptr || SActionRooted(*npc))
        return 1;
    pending = SActionBlock{npcdo_skill, skillId, a2, a3, a4, {}};
    const int32_t result = StartSkillGate();
    pending.kind = npcdo_none;
    return result;
}

int32_t SNpcAction::StartSkillGate()
{
    SFrameStatProbe probe(kStatSkillGate);
    SNpc* npc = Caster(owner);
    if (npc == nullptr || npc->IsDead() || npc->m_nCellIndex < 0 || pending.p3 < 0)
        return 1;
    SSkill* skillObj = npc->m_skills.FindSameSubSkill(static_cast<uint32_t>(pending.p1));
    if (skillObj == nullptr)
        return 1;
    BeginSkill(skillObj);
    if (npc->IsOwnAvatar()) {
        if (skillObj->GetCastLine() != 0) {
            SFrameStatProbe eventProbe(kStatDlyEvent);
            const float totalMs = static_cast<float>(skillObj->CalcTotalActTime(npc) * 1000.0);
            SRaiseLuaEvent("OnDlyAction", "New", {totalMs, kDlyActionSkill, skillObj->GetCastLineStyle()});
        }
        if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
            ctrl->StopMoveInput(static_cast<uint32_t>(current.p1));
    }
    skillObj->RunActScript(npc);
    return 0;
}

// Starts (or restarts) the run of a move-cast toward a point; on failure
// the motion's curve comes back and the gravity channel is cleared.
static void StartSkillRun(SNpcAction& a, const SPoint3& target, int32_t style, int32_t expected, int32_t value)
{
    a.skill.runStyle = style;
    if (a.StartLocomotion(target, 1, style, &a.move, expected, value) != 0) {
        a.state.subMotion = 1;
        return;
    }
    a.state.subMotion = 0;
    a.motion.SetCurve(1);
    const int32_t zero[3] = {0, 0, 0};
    a.motion.SetImpulse(0, zero, zero, 0, 0);
}

void SNpcAction::BeginSkill(SSkill* skillObj)
{
    SNpc* npc = Caster(owner);
    if (npc == nullptr || skillObj == nullptr)
        return;
    const int32_t id = pending.p1;
    const int32_t mode = pending.p2;
    uint32_t p4 = pending.p4;
    if (TemplateInt(id, kSkillAttrPitchAf) == 0) {
        if (mode == -2)
            p4 = 0;
        else if (mode == -1)
            p4 &= 0xFFFF0000u;
    }
    // What the caster was doing, for the carry-over below.
    const SActionBlock old = current;
    const SActionKindState oldState = state;
    const SActionSkillState oldSkill = skill;
    const SActionMoveState oldMove = move;
    const SNpcJumpState oldJump = body.jump;
    SPoint3 oldTarget;
    GetMoveTarget(&oldTarget);
    int32_t gravityAccel[3] = {0, 0, 0};
    int32_t gravityVelocity[3] = {0, 0, 0};
    motion.GetGravityImpulse(gravityAccel, gravityVelocity);
    const int32_t support = npc->GetPosBlockState();

    Begin(npcdo_skill, 0, id, mode, pending.p3, p4);
    state = SActionKindState();
    state.skillId = id;
    skill = SActionSkillState();

    const bool moveCast = skillObj->CanMoveCast();
    const bool inAir = support == 0;
    const int32_t runStyle = skillObj->GetMixRunType();
    auto carryJump = [&]() {
        body.jump = oldJump;
        state.subMotion = 2;
        motion.SetGravityImpulse(gravityAccel, gravityVelocity);
    };
    if (old.kind == npcdo_run) {
        if (moveCast)
            StartSkillRun(*this, oldTarget, runStyle, 0, 0);
    } else if (old.kind == npcdo_jump) {
        if (inAir && (skillObj->GetSpecialFlag() & kSkillFlagStopsJump) == 0)
            carryJump();
    } else if (old.kind == npcdo_skill) {
        if (moveCast && oldState.subMotion == 1) {
            move = oldMove;
            StartSkillRun(*this, SPoint3{oldMove.targetX, oldMove.targetY, 0}, runStyle, 0, 0);
        } else if (oldState.subMotion == 2 && inAir) {
            carryJump();
        }
        // A follow-up named by the running skill keeps its step count.
        if (TemplateInt(old.p1, kSkillAttrDirectInsectSkill, 0) == id &&
            (TemplateInt(old.p1, kSkillAttrCastType, 0) & 1) != 0)
            skill.steps = oldSkill.steps;
    }

    skill.rate = static_cast<float>(skillObj->CalcActSpeedScale(npc));
    int32_t castAction = skillObj->GetCastAction();
    const bool noCastAction = castAction == -1;
    if (noCastAction)
        castAction = kDefaultCastAction;
    const int32_t action = SGetActionAniIndex(castAction);
    skill.pitchParam = -1;
    if (old.kind == npcdo_skill && old.p1 == id)
        skill.repeatCount = oldSkill.repeatCount + 1;
    state.actionId = action;

    // The heading toward the target.
    int32_t heading = npc->m_nHeading;
    if (mode == -1) {
        SNpc* target = SGetNpc(current.p3);
        if (target == nullptr)
            return;  // the kind stays without an animation and ends at its next step
        skill.targetSerial = static_cast<int32_t>(target->m_nId);
        const bool near = std::llabs(int64_t{target->m_pos.x} - npc->m_pos.x) <= kNearTarget &&
                          std::llabs(int64_t{target->m_pos.y} - npc->m_pos.y) <= kNearTarget;
        if (target->GetKind9ActionNpc() == npc || near) {
            if (npc->m_nKind == kNpcKindAvatar) {
                int32_t pitch = 0;
                SCalcCastDirection(current.p3, static_cast<int32_t>(current.p4), &pitch, &heading, npc->m_pos, -1);
            }
        } else {
            heading = g_MathUtility.GetAngle(target->m_pos.x - npc->m_pos.x, target->m_pos.y - npc->m_pos.y);
        }
    } else if (mode == -2) {
        heading = current.p3;
    } else {
        heading = g_MathUtility.GetAngle(mode - npc->m_pos.x, current.p3 - npc->m_pos.y);
    }
    heading = WrapAngle(heading);
    npc->m_nTargetHeading = heading;
    npc->SetSkillDirection(-1, heading, GetSkillTurnParam());
    npc->ApplyTargetDirection();
    npc->MoveTo(npc->m_pos, 5);

    // The cast animation.
    const bool running = state.subMotion == 1;
    if (action >= 0) {
        npc->m_represent.PlayAction(action, 0, 0, noCastAction ? -1 : 1, skill.rate, SActionLayerOf(running ? 2 : 1),
                                    0);
        if (npc->m_represent.m_body.m_nHandle >= 0) {
            const SNpcAniCfgSet* names = SGetNpcAniCfg();
            const std::string effect = skillObj->GetCastEfName();
            npc->m_represent.m_body.EnableActionTrigger(names != nullptr ? names->GetActionName(action) : "", 0,
                                                        effect.c_str());
        }
    }
    skillObj->UpdateEnhanceActTriggers(npc);

    npc->m_combat.BeginCast(id, skillObj->GetCastAction(), mode, current.p3, static_cast<int32_t>(current.p4));

    if (skillObj->GetActStyle() != kActStyleSpecialAct && skillObj->GetStyle() == kSkillStylePosition && mode >= 0) {
        SMeshUnit* model = npc->m_represent.GetActiveModel();
        IGraphic* graphic = SGetGraphic();
        if (model != nullptr && model->m_nHandle >= 0 && graphic != nullptr) {
            const SNpcAniCfgSet* names = SGetNpcAniCfg();
            const char* name = names != nullptr ? names->GetActionName(action) : "";
            SObjectEventHandler record;
            record.callerValue = kCastPointEventValue;
            record.values[0] = mode;
            record.values[1] = current.p3;
            record.values[2] = static_cast<int32_t>(current.p4);
            record.subKind = -1;
            std::snprintf(record.name, sizeof record.name, "%s", name != nullptr ? name : "");
            graphic->AddObjectEventHandler(model->m_nHandle, kCastPointEvent, record);
        }
    }

    const SNpcMotion* rec = npc->GetAniEntry(action);
    const int32_t curve = rec != nullptr && rec->lowerNibble == 0 && !running ? 1 : 0;
    motion.Start(action, skill.rate, curve, 0, running ? 1 : 0);
    // The cast's own motion record does not carry the sub-motion: the run's
    // or the jump's impulse on channel 0 still moves the caster.
    if (running) {
        motion.target = SPoint3{move.targetX, move.targetY, 0};
        motion.SetPathFlag(1);
    } else if (state.subMotion == 2) {
        motion.SetMoveMode(2);
        motion.SetPathFlag(1);
    }
}

// ---------------------------------------------------------------- the step

void SNpcAction::StepSkill()
{
    SNpc* npc = Caster(owner);
    if (npc == nullptr)
        return;
    skill.steps = std::min(skill.steps + 1, kMaxSkillSteps);
    if (KnownSkill(*npc, current.p1) == nullptr) {
        EndSkill();
        return;
    }
    if ((state.skillFlags & kSkillCastMarked) == 0 && current.p2 == -1) {
        // The target is gone when its handle no longer holds in the
        // caster's map or it died.
        const SNpcHandle handle{static_cast<uint32_t>(skill.targetSerial), current.p3};
        const SNpc* target = SIsNpcHandleInMap(handle, npc->m_nMapIndex) ? SGetNpc(current.p3) : nullptr;
        if (target == nullptr || target->IsDead()) {
            MarkSkillCast(0);
            return;
        }
    }
    StepSkillTurn();
    if (state.subMotion == 1) {
        if (StepLocomotion(1, &move) == 0) {
            state.subMotion = 0;
            motion.SetCurve(1);
        }
    } else if (state.subMotion == 2) {
        StepJump(&body.jump, 0);
        if (body.jump.done != 0)
            state.subMotion = 0;
    }
    if ((state.skillFlags & kSkillHitReached) != 0 && npc->GetPosBlockState() == 1 && motion.IsPastFreeFrame())
        free = 1;
    if (motion.HasEnded())
        EndSkill();
}

int32_t SSkillTurnStep(int32_t turnState, int32_t wanted, int32_t step)
{
    if (turnState == -1)
        return wanted;
    return SStepAngle(turnState, step, wanted);
}

int32_t SSkillTurnRate(int32_t degreesPerSecond)
{
    return static_cast<int32_t>(int64_t{degreesPerSecond} * 65535 / kTurnRateDivisor);
}

void SNpcAction::StepSkillTurn()
{
    SNpc* npc = Caster(owner);
    if (npc == nullptr || npc->GetMap() == nullptr)
        return;
    const int32_t step = SSkillTurnRate(TemplateInt(current.p1, kSkillAttrChgDirAngleLimit));
    if (step < 1 || (skill.turnHeading == -1 && skill.turnPitch == -1))
        return;
    int32_t wantedHeading = npc->m_nHeading;
    int32_t wantedPitch = 0;
    SCalcCastDirection(current.p3, static_cast<int32_t>(current.p4), &wantedPitch, &wantedHeading, npc->m_pos,
                       current.p2);
    // The cast direction is stored with the turn, so the next step goes on
    // from where this one left it.
    const int32_t heading = WrapAngle(SSkillTurnStep(skill.turnHeading, WrapAngle(wantedHeading), step));
    const int32_t pitch = WrapAngle(SSkillTurnStep(skill.turnPitch, WrapAngle(wantedPitch), step));
    TurnForCast(heading, pitch, skill.pitchParam);
}

// What the caster's casting turn does once no turn state holds it: the cast
// direction stored, the heading set, the pitch applied.
void SNpcAction::TurnForCast(int32_t heading, int32_t pitch, int32_t pitchParam)
{
    SNpc* npc = Caster(owner);
    if (npc == nullptr)
        return;
    StoreCastDirection(heading, pitch, pitchParam);
    npc->SetDirectionNotify(heading, 1, 0);
    if (TemplateInt(current.p1, kSkillAttrPitchAf) == 0)
        return;
    npc->m_nSkillTurnHeading = pitch;
    TurnModelTo(pitch, SOwnAvatarSteers(*npc) ? 1 : 0);
}

// ------------------------------------------------------ marking and ending

void SNpcAction::MarkSkillCast(int32_t quiet)
{
    SNpc* npc = Caster(owner);
    if (npc == nullptr || current.kind != npcdo_skill || !SIsIndexedSkillId(current.p1) ||
        (state.skillFlags & kSkillCastMarked) != 0 || KnownSkill(*npc, current.p1) == nullptr)
        return;
    if (npc->IsOwnAvatar()) {
        if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
            ctrl->OnOwnSkillCast(static_cast<uint32_t>(current.p1));
    }
    state.skillFlags |= kSkillCastMarked;
    if (quiet == 0)
        motion.JumpToHold(3, 1, 0, 1);  // a charged pose is released
}

int32_t SNpcAction::MarkSkillCastBy(int32_t reason)
{
    SNpc* npc = Caster(owner);
    if (npc == nullptr || current.kind != npcdo_skill)
        return 0;
    SSkill* skillObj = KnownSkill(*npc, current.p1);
    if (skillObj == nullptr)
        return 0;
    if (HasTemplateRow(current.p1)) {
        bool allowed;
        if (reason == 1)
            allowed = skillObj->IsInterruptMode01();
        else if (reason == 64)
            allowed = !skillObj->IsInterruptMode40();
        else
            allowed = (TemplateInt(current.p1, kSkillAttrInterruptMode) & reason) != 0;
        if (!allowed)
            return 0;
    }
    MarkSkillCast(reason == 2 ? 1 : 0);
    return 1;
}

void SNpcAction::EndSkill()
{
    SNpc* npc = Caster(owner);
    if (npc == nullptr)
        return;
    if (state.actionId >= 0)
        npc->m_represent.StopAction(state.actionId);
    if (state.subMotion == 1) {
        // The run goes on as a plain move.
        const SPoint3 target{move.targetX, move.targetY, 0};
        const int32_t style = skill.runStyle;
        Begin(npcdo_run, 1, target.x, target.y, 0, 0);
        const int32_t type = motion.IsSplitBody(kActRun) ? 2 : 3;
        if (StartLocomotion(target, type, style, &move, 0, 0) != 0)
            return;
    }
    SettleOnGround();
}

void SNpcAction::LeaveSkill(int32_t newKind)
{
    SNpc* npc = Caster(owner);
    if (npc == nullptr)
        return;
    const int32_t oldId = current.p1;
    const bool row = HasTemplateRow(oldId);
    // A skill that follows a skill keeps the pitch unless the old one never
    // pitched.
    if (!(newKind == npcdo_skill && (!row || TemplateInt(oldId, kSkillAttrPitchAf) == 0)))
        TurnModelTo(0, 0);
    if (npc->IsOwnAvatar() && !(row && TemplateInt(oldId, kSkillAttrCastLine) == 0))
        SRaiseLuaEvent("OnDlyAction", "Cancel", {kDlyActionSkill});
    npc->m_combat.currentSerial = 0;
    const int32_t zero[3] = {0, 0, 0};
    motion.SetImpulse(1, zero, zero, 0, 0);
}

// ------------------------------------------------------------ the run and hits

int32_t SNpcAction::ReaimMoveCast()
{
    SNpc* npc = Caster(owner);
    if (npc == nullptr || current.kind != npcdo_skill || state.subMotion == 2)
        return 0;
    SSkill* skillObj = KnownSkill(*npc, current.p1);
    if (skillObj == nullptr || !skillObj->CanMoveCast() || !motion.IsSplitBody(state.actionId))
        return 0;
    const int32_t style = motion.IsPastFreeFrame() ? pending.p3 : skillObj->GetMixRunType();
    const int32_t a4 = static_cast<int32_t>(pending.p4);
    StartSkillRun(*this, SPoint3{pending.p1, pending.p2, pending.p3}, style, a4 >> 8, a4 & 0xFF);
    return 1;
}

void SNpcAction::OnHitWhileCasting()
{
    SNpc* npc = Caster(owner);
    if (npc == nullptr || (npc->NeedTabView() & kNpcFlagNoHitJolt) != 0)
        return;
    if (current.kind == npcdo_skill) {
        const int32_t hurtAct = TemplateInt(current.p1, kSkillAttrMinHurtAct);
        if (hurtAct > 0)
            npc->m_represent.PlayAction(hurtAct, 0, 0, 1, 1.0f,
                                        SActionLayerOf(npc->m_nKind == kNpcKindNoTitle ? 1 : 2), 0);
    }
    const int32_t h = npc->IsOwnAvatar() || npc->m_nKind == kNpcKindNoTitle ? 32 : 48;
    SObjectJumpParam jolt;
    const int32_t values[8] = {600, 1000, 1000, 1000, 1000, 30, h, h};
    std::copy(std::begin(values), std::end(values), std::begin(jolt.values));
    npc->m_represent.StartJump(&jolt);
}

// ------------------------------------------------------ direction and target

int32_t SNpcAction::GetSkillTurnParam() const
{
    const SNpc* npc = Caster(owner);
    if (npc == nullptr || current.kind != npcdo_skill)
        return 0;
    return CastPitch(current, npc->m_pos);
}

int32_t SNpcAction::SetSkillTurnState(int32_t heading, int32_t pitch, int32_t pitchParam)
{
    if (current.kind != npcdo_skill || TemplateInt(current.p1, kSkillAttrChgDirAngleLimit) <= 0)
        return 0;
    skill.turnHeading = heading;
    skill.turnPitch = pitch;
    skill.turnExtra = pitchParam;
    return 1;
}

void SNpcAction::StoreCastDirection(int32_t heading, int32_t pitch, int32_t pitchParam)
{
    if (current.kind != npcdo_skill)
        return;
    if (TemplateInt(current.p1, kSkillAttrPitchAf) == 0)
        pitch = 0;
    if (current.p2 == -2) {
        current.p3 = heading;
        current.p4 = static_cast<uint32_t>(pitch);
    } else if (current.p2 == -1) {
        current.p4 = static_cast<uint32_t>(heading) * 65536u + (static_cast<uint32_t>(pitch) & 0xFFFFu);
    }
    if (pitchParam != -1)
        skill.pitchParam = pitchParam;
}

void SNpcAction::GetSkillTargetPoint(SPoint3* out) const
{
    const SNpc* npc = Caster(owner);
    if (out == nullptr || npc == nullptr || current.kind != npcdo_skill)
        return;
    if (current.p2 >= 0) {
        *out = SPoint3{current.p2, current.p3, static_cast<int32_t>(current.p4)};
    } else if (current.p2 == -1) {
        if (const SNpc* target = SGetNpc(current.p3))
            *out = target->m_pos;
    } else if (current.p2 == -2) {
        *out = npc->m_pos;
        const SSkill* skillObj = KnownSkill(*npc, current.p1);
        SMoveAlongAngle(current.p3, *out, skillObj != nullptr ? skillObj->GetRange() : 0);
    }
}

bool SNpcAction::IsSkillFlagged() const
{
    return current.kind == npcdo_skill && TemplateInt(current.p1, kSkillAttrCastType) == 1;
}

bool SNpcAction::IsInSkillWindow() const
{
    if (current.kind != npcdo_skill || TemplateInt(current.p1, kSkillContiChgSpeedOp) == 0)
        return false;
    const int32_t begin = TemplateInt(current.p1, kSkillContiChgSpeedDefBeginTime);
    const int32_t end = TemplateInt(current.p1, kSkillContiChgSpeedDefEndTime);
    if (begin >= 1 && motion.frame < begin / 50)
        return false;
    if (end >= 1 && end / 50 < motion.frame)
        return false;
    return true;
}

// ------------------------------------------------------------ the skills port

namespace {

// The skill templates as the world objects read them, straight from the
// loaded table.
class SkillTemplatePort final : public IWorldSkillsPort {
public:
    bool GetSkillPitchAf(int32_t skillId, int32_t* value) override
    {
        const SCfgRowRef row = SGetSkillTemplateRow(skillId);
        if (!row.IsValid())
            return false;
        if (value != nullptr)
            *value = row.GetInt(kSkillAttrPitchAf);
        return true;
    }
};

}  // namespace

IWorldSkillsPort* SSkillTemplatePort()
{
    static SkillTemplatePort port;
    return &port;
}
