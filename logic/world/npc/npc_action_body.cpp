// Hurt, death, revive, jump and get-up actions, and settling on the ground.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/log.h"
#include "config/motion_table.h"
#include "config/npc_tables.h"
#include "control/player_ctrl_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_action_util.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// Hurt types, read from bits 24 to 27 of a hurt command's a4 by HurtType.
constexpr int32_t kHurtStagger = 1;
constexpr int32_t kHurtAway = 2;
constexpr int32_t kHurtPush = 3;

// Representation flag bits (the template's special flag).
constexpr int32_t kRepNoAirHurt = 0x8;
// A thrown hurt takes an owner with kRepDropObstacle out of the obstacles, and SettleOnGround
// skips the height check for a kRepFixed owner and only stops it to idle.
constexpr int32_t kRepDropObstacle = 0x20;
constexpr int32_t kRepFixed = 0x800;

int32_t LayerOf(int32_t channel) { return SActionLayerOf(channel); }

SNpc* OwnerOf(int32_t owner) { return SGetNpc(owner); }

bool IsOwnerDead(const SNpc& npc) { return npc.IsDead(); }

// A hurt's a4 holds choice in bits 0 to 7, the slow byte in 8 to 15, gravity in 16 to 23, type in
// 24 to 27 and family in 28 to 31; for example 0x21050003 reads as family 2, type 1, gravity 5 and
// choice 3.
uint32_t HurtType(uint32_t a4) { return (a4 >> 24) & 0xF; }
uint32_t HurtFamily(uint32_t a4) { return (a4 >> 28) & 0xF; }
uint32_t Gravity(uint32_t a4) { return (a4 >> 16) & 0xFF; }

// The stagger action of a family: the first or second of its pair, the
// fight-stance number when in fight stance and the figure has it, else the
// number used outside it; none (-1) when the figure lacks that one too.
int32_t StaggerAction(const SNpc& npc, uint32_t family, int32_t second)
{
    static const int32_t kFight[3][2] = {{15, 22}, {5, 193}, {6, 194}};
    static const int32_t kCalm[3][2] = {{198, 195}, {199, 196}, {200, 197}};
    // A family of 3 or more uses family 0's pair, so the table reads stay in range.
    const uint32_t f = family < 3 ? family : 0;
    const bool fight = (npc.m_nSync[kSyncStateFlags] & kNpcStateFight) != 0;
    if (fight && SNpcHasFigureAction(&npc, kFight[f][second]))
        return kFight[f][second];
    if (SNpcHasFigureAction(&npc, kCalm[f][second]))
        return kCalm[f][second];
    return -1;
}

// Alternates 15 and 16 over all objects' light staggers.
int32_t g_staggerToggle = 0;

} // namespace

SHurtCommand SAdjustHurtCommand(const SHurtCommand& in, const SHurtFacts& facts)
{
    SHurtCommand c = in;
    const uint32_t type = HurtType(c.a4);
    const uint32_t family = HurtFamily(c.a4);
    // A hit in the air becomes a thrown hurt unless the owner has the no-air-hurt flag or the hurt
    // is already thrown: a1 and a2 take the current horizontal velocity, a3 the land-keep steps
    // (low half) and vertical velocity (high half), and a4 gets choice 0, slow byte 255, the
    // downward acceleration's low byte as gravity and the same family.
    if (facts.inAir != 0 && facts.noAirHurt == 0 && type != kHurtAway) {
        // Hit in the air: keep flying the current flight and lie down after it.
        c.a1 = facts.velocity[0];
        c.a2 = facts.velocity[1];
        c.a3 = static_cast<int32_t>((static_cast<uint32_t>(facts.landKeepSteps) & 0xFFFF) +
                                    (static_cast<uint32_t>(facts.velocity[2]) << 16));
        c.a4 = (255u << 8) | ((static_cast<uint32_t>(facts.downAccel) & 0xFF) << 16) | (uint32_t{kHurtAway} << 24) |
               (family << 28);
    } else if (type == kHurtPush && facts.lying != 0) {
        // Pushed while lying: a stagger facing the pusher.
        c.a1 = facts.pushStaggerFrames;
        // The push direction turns half a circle, wrapped to 16 bits: 16384 becomes 49152, and
        // 40000 becomes 72768 & 0xFFFF = 7232.
        c.a2 = static_cast<int32_t>((static_cast<uint32_t>(c.a2) + 32768u) & 0xFFFF);
        c.a3 = 0;
        // Only the type changes to stagger; a3 set to 0 makes it a light stagger, and a1, the
        // frame count of action 17, becomes its down steps.
        c.a4 = (c.a4 & ~(0xFu << 24)) | (uint32_t{kHurtStagger} << 24);
    }
    // Runs after both rewrites, so a converted command also gets the default gravity's low byte
    // when its own byte is 0.
    if (Gravity(c.a4) == 0)
        c.a4 |= (static_cast<uint32_t>(facts.defaultGravity) & 0xFF) << 16;
    return c;
}

SHurtAwayRate SHurtAwayPlayRate(int32_t choice, int32_t gravity, int32_t vz, int32_t holdEnd)
{
    SHurtAwayRate r;
    // Choice 1 or no gravity keeps rate 1.0 and no slow apex.
    if (choice == 1 || gravity <= 0)
        return r;
    // k is the number of steps until vz runs out under gravity, at least 1, so the flight takes
    // about 2k steps; vz 40 with gravity 4 gives k 10.
    const int32_t k = std::max(1, vz / gravity);
    if (2 * int64_t{k} < holdEnd) {
        // A flight shorter than the hold stretch plays the motion faster to fit it, at most 4
        // times: k 10 with holdEnd 30 gives 30 / 20 = 1.5.
        r.rate = std::min(4.0f, static_cast<float>(holdEnd) / static_cast<float>(2 * k));
    } else if (int64_t{vz} * k / 2 > 150) {
        // Otherwise, when vz·k/2 (the rise, velocity times time over 2) passes 150, the apex is
        // slowed: vz 60 with gravity 2 gives k 30 and 900, so rate 1.6 with slowApex set; smaller
        // rises keep rate 1.0.
        r.slowApex = 1;
        r.rate = 1.6f;
    }
    return r;
}

void SDeathLieTimeout(int32_t lieMode, int32_t* lieCount, int32_t* timeout)
{
    // A negative lie mode is kept as the lie count, which StepDeath never counts down, and the
    // time-out becomes the largest int32; any other mode lies for a count of 2 with a 200-step
    // time-out.
    if (lieMode < 0) {
        *lieCount = lieMode;
        *timeout = 2147483647;
    } else {
        *lieCount = 2;
        *timeout = 200;
    }
}

int32_t SNpcAction::StartLocal(int32_t kind, int32_t a1, int32_t a2, int32_t a3, uint32_t a4,
                               int32_t (SNpcAction::*begin)())
{
    // The begin methods read their command from the pending block, so it is filled first; clearing
    // the kind afterwards leaves no pending command behind whatever the start returned.
    pending.kind = kind;
    pending.p1 = a1;
    pending.p2 = a2;
    pending.p3 = a3;
    pending.p4 = a4;
    const int32_t result = (this->*begin)();
    pending.kind = npcdo_none;
    return result;
}

int32_t SNpcAction::StartHurt(int32_t a1, int32_t a2, int32_t a3, uint32_t a4)
{
    return StartLocal(npcdo_hurt, a1, a2, a3, a4, &SNpcAction::BeginHurt);
}

int32_t SNpcAction::StartHurt(int32_t family, int32_t slow, int32_t choice, int32_t targetAction, int32_t type,
                              int32_t a1, int32_t a2, int32_t heavy, int32_t gravity, int32_t downSteps)
{
    (void)targetAction;  // the hurt command has no field for it
    // a3 holds the down steps in its low half and heavy in its high half; BeginHurt reads a
    // nonzero high half of a stagger as heavy, while for a thrown hurt that half is the vertical
    // velocity.
    const uint32_t a3 = static_cast<uint32_t>(downSteps) + (static_cast<uint32_t>(heavy) << 16);
    // Choice 2, slow 0, gravity 5, type 2 and family 1 pack into 0x12050002.
    const uint32_t a4 = (static_cast<uint32_t>(choice) & 0xFF) | ((static_cast<uint32_t>(slow) & 0xFF) << 8) |
                        ((static_cast<uint32_t>(gravity) & 0xFF) << 16) | ((static_cast<uint32_t>(type) & 0xF) << 24) |
                        ((static_cast<uint32_t>(family) & 0xF) << 28);
    return StartHurt(a1, a2, static_cast<int32_t>(a3), a4);
}

int32_t SNpcAction::StartDeath(int32_t family, int32_t lie, int32_t a1, int32_t a2, int32_t a3)
{
    const SNpc* npc = OwnerOf(owner);
    // Without an owner the packed heading is 0.
    const uint32_t heading = npc != nullptr ? static_cast<uint32_t>(npc->m_nHeading) & 0xFFFF : 0;
    // a4 holds the heading in bits 0 to 15, lie's low byte in bits 16 to 23 and family from bit 24
    // upward.
    const uint32_t a4 = heading + (((static_cast<uint32_t>(family) << 8) + (static_cast<uint32_t>(lie) & 0xFF)) << 16);
    return StartLocal(npcdo_death, a1, a2, a3, a4, &SNpcAction::BeginDeath);
}

void SNpcAction::CorrectJump(int32_t vx, int32_t vy, int32_t vz)
{
    // Corrections apply only while the jump kind runs; they replace the velocity but keep the
    // current acceleration.
    if (current.kind != npcdo_jump)
        return;
    int32_t accel[3];
    int32_t velocity[3];
    motion.GetGravityImpulse(accel, velocity);
    const int32_t v[3] = {vx, vy, vz};
    motion.SetImpulse(0, v, accel, 0, 0);
    // The count is mirrored into the kind state, where the world object's queries read it.
    ++body.jump.corrections;
    state.jumpCorrections = body.jump.corrections;
    // Only the horizontal parts are written back into the running block.
    current.p1 = vx;
    current.p2 = vy;
}

int32_t SNpcAction::BeginHurt()
{
    SNpc* npc = OwnerOf(owner);
    // A missing, cell-less, destroyed or dead owner refuses the hurt with 0.
    if (npc == nullptr || npc->m_nCellIndex < 0 || npc->m_nDestroy != 0 || IsOwnerDead(*npc))
        return 0;
    SHurtCommand cmd{pending.p1, pending.p2, pending.p3, pending.p4};
    // Only a thrown hurt goes through on a not-yet-held attachment; other types play the flinch on
    // channel 3's layer and return 0 without changing the kind.
    if (current.kind == npcdo_attached && state.attachIndex < 0 && HurtType(cmd.a4) != kHurtAway) {
        // Caught but not held yet: only flinch.
        npc->m_represent.PlayAction(15, 0, 0, 1, 1.0f, LayerOf(3), 0);
        return 0;
    }
    // Whether a hit interrupts a cast is the skill's decision.
    if (current.kind == npcdo_skill && MarkSkillCastBy(2) == 0)
        return 0;
    SHurtFacts facts;
    // A thrown hurt that has not landed counts as in the air even when the position check reports
    // support, so a second hit mid-flight carries on the flight.
    const bool thrownInFlight = current.kind == npcdo_hurt && HurtType(current.p4) == kHurtAway && state.hurtLanded == 0;
    facts.inAir = npc->GetPosBlockState() == 0 || thrownInFlight ? 1 : 0;
    facts.noAirHurt = (npc->NeedTabView() & kRepNoAirHurt) != 0 ? 1 : 0;
    facts.lying = IsDown() ? 1 : 0;
    int32_t accel[3];
    motion.GetGravityImpulse(accel, facts.velocity);
    // The acceleration's z is negative downward, so the negation gives a positive downward value.
    facts.downAccel = -accel[2];
    facts.landKeepSteps = SGetNpcCfgInt(kNpcCommonVar, kNpcHurtawayLandkeepFrame);
    facts.pushStaggerFrames = npc->GetActionFrameCount(17);
    facts.defaultGravity = SGetDefaultGravity();
    cmd = SAdjustHurtCommand(cmd, facts);
    pending.p1 = cmd.a1;
    pending.p2 = cmd.a2;
    pending.p3 = cmd.a3;
    pending.p4 = cmd.a4;

    // Read before Begin and the body reset clear it: a hurt arriving during a thrown hurt hands
    // over the remaining down steps, which a resulting stagger uses instead of a1 when above 0.
    const int32_t keptDownSteps = current.kind == npcdo_hurt && HurtType(current.p4) == kHurtAway ? body.downSteps : 0;
    const bool lying = facts.lying != 0;
    // Begin runs before the body and landed state are reset, so anything the new hurt needs from
    // the old state must be captured above.
    Begin(npcdo_hurt, 0, cmd.a1, cmd.a2, cmd.a3, cmd.a4);
    body = SActionBodyState();
    state.hurtLanded = 0;

    const uint32_t type = HurtType(cmd.a4);
    const int32_t gravity = static_cast<int32_t>(Gravity(cmd.a4));
    if (type == kHurtStagger) {
        body.downSteps = keptDownSteps > 0 ? keptDownSteps : cmd.a1;
        int32_t action = -1;
        float rate = 1.0f;
        // A zero high half of a3 (not heavy) or a lying owner gives the light stagger.
        if ((static_cast<uint32_t>(cmd.a3) >> 16) == 0 || lying) {
            action = StaggerAction(*npc, HurtFamily(cmd.a4), 0);
            // When the family's light action is 15 or missing, a shared toggle alternates: the
            // first such stagger flips it to 1 and plays 16 if the figure has it, the next flips
            // it back to 0 and plays 15.
            if (action == -1 || action == 15) {
                g_staggerToggle ^= 1;
                action = g_staggerToggle != 0 && SNpcHasFigureAction(npc, 16) ? 16 : 15;
            }
            // A lying owner always plays 20, at rate 1.0.
            if (lying) {
                action = 20;
            } else if (body.downSteps > 0) {
                // The rate stretches the action over the down steps: 30 frames over 20 steps gives
                // 1.5.
                rate = static_cast<float>(npc->GetActionFrameCount(action)) / static_cast<float>(body.downSteps);
            }
        } else {
            action = StaggerAction(*npc, HurtFamily(cmd.a4), 1);
            if (action != -1) {
                // A heavy stagger does not end on its down count alone; StepHurt waits for the
                // motion's end.
                body.heavy = 1;
            } else {
                // Without a heavy action the light one of the pair plays, not marked heavy.
                action = StaggerAction(*npc, HurtFamily(cmd.a4), 0);
            }
        }
        state.actionId = action;
        npc->m_represent.PlayAction(action, 0, 0, 1, rate, LayerOf(1), 0);
        motion.Start(action, rate, 1, 0, 0);
        if (npc->m_nKind == kNpcKindNoTitle) {
            // Small objects hop back instead of turning.
            SObjectJumpParam jump;
            const int32_t values[8] = {600, 1000, 1000, 1000, 1000, 30, 30, 30};
            std::copy(values, values + 8, jump.values);
            // The cosine is taken opposite the hit direction a2; without the math tables it is
            // 65536, a factor of 1.
            const int64_t c = g_MathUtility.IsBuilt() ? g_MathUtility.Cos((cmd.a2 + 32768) & 0xFFFF) : 65536;
            // Both values become (v + 20) times the cosine over 65536: 30 gives 50 at a cosine of
            // 65536 and -50 at -65536.
            jump.values[5] = static_cast<int32_t>(c * (jump.values[5] + 20) / 65536);
            jump.values[6] = static_cast<int32_t>(c * (jump.values[6] + 20) / 65536);
            jump.values[7] /= 3;
            npc->m_represent.StartJump(&jump);
        } else {
            // Other objects turn to the hit direction a2.
            npc->SetDirection(cmd.a2, 0, 1, 1, 0);
        }
    } else if (type == kHurtAway) {
        // A thrown owner turns opposite its horizontal velocity when either part exceeds 8, so a
        // near-vertical throw keeps its heading.
        if ((std::abs(cmd.a1) > 8 || std::abs(cmd.a2) > 8) && npc->m_nKind != kNpcKindNoTitle &&
            g_MathUtility.IsBuilt())
            npc->SetDirection((g_MathUtility.GetAngle(cmd.a1, cmd.a2) + 32768) & 0xFFFF, 0, 1, 1, 0);
        // Down steps come from a3's low half; its high half, shifted as a signed value, is the
        // vertical velocity.
        body.downSteps = cmd.a3 & 0xFFFF;
        const int32_t choice = static_cast<int32_t>(cmd.a4 & 0xFF);
        static const int32_t kThrown[3] = {18, 19, 43};
        // Choices 0 to 2 pick from the table; any other value, or an action the figure lacks,
        // plays 18.
        int32_t action = choice < 3 ? kThrown[choice] : 18;
        if (!SNpcHasFigureAction(npc, action))
            action = 18;
        const int32_t vz = cmd.a3 >> 16;
        motion.Start(action, 1.0f, 1, 0, 0);
        // The rate fits the flight into the motion's opening stretch: up to
        // the end of its second segment (the first when it has one), else
        // the whole motion.
        int32_t holdEnd = npc->GetActionFrameCount(action);
        if (const SNpcMotion* rec = motion.Record(); rec != nullptr && !rec->segments.empty())
            holdEnd = rec->segments[rec->segments.size() > 1 ? 1 : 0].v[kSegEndFrame];
        const SHurtAwayRate r = SHurtAwayPlayRate(choice, gravity, vz, holdEnd);
        body.slowApex = r.slowApex;
        npc->MoveTo(npc->m_pos, 5);
        state.actionId = action;
        npc->m_represent.PlayAction(action, 0, 0, 1, r.rate, LayerOf(1), 0);
        motion.rate = r.rate;
        // The curve is off while the apex is to be slowed; OnApex turns it back on.
        motion.SetCurve(r.slowApex != 0 ? 0 : 1);
        motion.SetPathFlag(1);
        motion.SetMoveMode(2);
        const int32_t v[3] = {cmd.a1, cmd.a2, vz};
        // Gravity acts as a constant downward acceleration on channel 0.
        const int32_t a[3] = {0, 0, -gravity};
        motion.SetImpulse(0, v, a, 0, 0);
        // A changed rate or choice 1 starts the motion at its first hold.
        if (r.rate != 1.0f || choice == 1)
            motion.StartAtFirstHold();
        if ((npc->NeedTabView() & kRepDropObstacle) != 0)
            npc->UnregisterObstacle();
    } else if (type == kHurtPush) {
        SPoint3 target = npc->m_pos;
        if (g_MathUtility.IsBuilt())
            SMoveAlongAngle(cmd.a2 & 0xFFFF, target, cmd.a1);
        // A negative a1 pushes the other way along a2 and uses 187 when the figure has it.
        const int32_t action = cmd.a1 < 0 && SNpcHasFigureAction(npc, 187) ? 187 : 17;
        state.actionId = action;
        npc->m_represent.PlayAction(action, 0, 0, 1, 1.0f, LayerOf(1), 0);
        const SPoint3 before = npc->m_pos;
        // The sweep may stop short of the target; the position is registered and the heading set
        // only when the owner moved.
        const int32_t heading = SweepToward(target, std::abs(cmd.a1));
        if (npc->m_pos.x != before.x || npc->m_pos.y != before.y || npc->m_pos.z != before.z) {
            npc->MoveTo(npc->m_pos, 1);
            // A positive push turns the owner against the sweep's heading, a negative one along
            // it; small objects keep their heading.
            if (npc->m_nKind != kNpcKindNoTitle)
                npc->SetDirection(cmd.a1 > 0 ? (heading + 32768) & 0xFFFF : heading, 0, 1, 1, 0);
        }
        motion.Start(action, 1.0f, 1, 0, 0);
    }
    return 1;
}

void SNpcAction::StepHurt()
{
    SNpc* npc = OwnerOf(owner);
    if (npc == nullptr)
        return;
    const uint32_t type = HurtType(current.p4);
    // A stagger counts its down steps to 0; a heavy one then jumps to hold 3 and waits for the
    // motion to end.
    if (type == kHurtStagger) {
        if (body.downSteps > 0) {
            --body.downSteps;
            if (body.downSteps == 0 && body.heavy != 0)
                motion.JumpToHold(3, 0, 0, 0);
        }
        // A light stagger ends once its steps are used up, so one started with 0 down steps ends
        // on its first step; a landed owner gets up, others settle.
        if ((body.downSteps == 0 && body.heavy == 0) || motion.HasEnded()) {
            if (state.hurtLanded != 0)
                StartGetUp();
            else
                SettleOnGround();
        }
    } else if (type == kHurtAway) {
        // A thrown hurt does nothing until OnBodyBlocked reports the landing.
        if (state.hurtLanded == 0)
            return;
        if ((npc->m_nFigureFlag & 0x20) != 0) {
            // The first landed step sets a slide of GetPopupChance percent of the blocked
            // displacement: 50 with (40, -20) gives (20, -10).
            if (body.stepsSinceLanding == 0) {
                // Slide on along the ground the way the throw was stopped.
                const int32_t s = npc->GetPopupChance();
                const int32_t v[3] = {s * body.blockedDisp[0] / 100, s * body.blockedDisp[1] / 100, 0};
                const int32_t a[3] = {0, 0, 0};
                motion.SetImpulse(0, v, a, 0, 0);
            } else if (motion.frame + 1 >= motion.GetFrameCount()) {
                int32_t accel[3];
                int32_t velocity[3];
                motion.GetGravityImpulse(accel, velocity);
                if (velocity[0] != 0 || velocity[1] != 0) {
                    velocity[0] = 0;
                    velocity[1] = 0;
                    motion.SetGravityImpulse(accel, velocity);
                }
            }
        }
        ++body.stepsSinceLanding;
        // An avatar gets effect 61 on its 20th landed step only.
        if (npc->m_nKind == kNpcKindAvatar && body.stepsSinceLanding == 20)
            npc->m_represent.PlayEffectById(61, 0);
        // The down steps are spent first, then 40 more steps are counted before a get-up once the
        // motion has ended: 10 down steps give a get-up on the 50th landed step at the earliest.
        if (body.downSteps == 0) {
            ++body.downCount;
            if (body.downCount > 39 && motion.HasEnded())
                StartGetUp();
        } else {
            --body.downSteps;
        }
    } else if (motion.HasEnded()) {
        // A push settles once its motion has ended.
        SettleOnGround();
    }
}

int32_t SNpcAction::GetSubState() const
{
    switch (current.kind) {
    case npcdo_hurt: return static_cast<int32_t>(HurtType(current.p4));
    case npcdo_skill: return state.subMotion;
    default: return 0;
    }
}

int32_t SNpcAction::StartGetUp()
{
    // A get-up already running is not restarted.
    if (current.kind == npcdo_getup)
        return 0;
    SNpc* npc = OwnerOf(owner);
    // Without action 23 the owner goes straight to idle and the get-up reports 0.
    if (npc == nullptr || !SNpcHasFigureAction(npc, 23)) {
        StopToIdle(0);
        return 0;
    }
    Begin(npcdo_getup, 0, 0, 0, 0, 0);
    state.actionId = 23;
    npc->m_represent.PlayAction(23, 0, 0, 1, 1.0f, LayerOf(1), 0);
    motion.Start(23, 1.0f, 1, 0, 0);
    return 1;
}

int32_t SNpcAction::BeginDeath()
{
    SNpc* npc = OwnerOf(owner);
    // A dead owner is not killed again, so OnDeath runs once per death.
    if (npc == nullptr || IsOwnerDead(*npc))
        return 0;
    deathStarted = 1;
    uint32_t a4 = pending.p4;
    // A zero gravity byte takes the default gravity's low byte, written back so Begin records it.
    if (Gravity(a4) == 0)
        a4 |= (static_cast<uint32_t>(SGetDefaultGravity()) & 0xFF) << 16;
    pending.p4 = a4;
    npc->OnDeath();
    const int32_t a1 = pending.p1;
    const int32_t a2 = pending.p2;
    const int32_t a3 = pending.p3;
    Begin(npcdo_death, 0, a1, a2, a3, a4);
    body = SActionBodyState();
    // The low 16 bits of a4, read as signed, are the lie mode: 0xFFFF gives -1 and a count that
    // never runs down, 5 gives count 2 and time-out 200.
    SDeathLieTimeout(static_cast<int16_t>(a4 & 0xFFFF), &body.lieCount, &body.timeout);
    state.deathResting = 0;

    // Nonzero bits 28 to 31 are the stage StepDeath continues from; the owner plays 26 and rests
    // at once, with no fall or movie.
    if ((a4 >> 28) != 0) {
        state.actionId = 26;
        npc->m_represent.PlayAction(26, 0, 0, 1, 1.0f, LayerOf(1), 0);
        motion.Start(26, 1.0f, 1, 0, 0);
        state.deathResting = 1;
        return 1;
    }
    const int32_t movie = npc->GetDeathMovieId();
    if (movie > 0 && SGetMoviesPort() != nullptr)
        SGetMoviesPort()->Play(movie, npc->m_pos, npc->m_nHeading);
    // A supported owner with no velocity, or one with the no-air-hurt flag, dies in place with 24;
    // others are thrown with the packed velocity and gravity.
    const bool still = npc->GetPosBlockState() != 0 && a1 == 0 && a2 == 0 && a3 == 0;
    if (still || (npc->NeedTabView() & kRepNoAirHurt) != 0) {
        state.actionId = 24;
        npc->m_represent.PlayAction(24, 0, 0, 1, 1.0f, LayerOf(1), 0);
        motion.Start(24, 1.0f, 1, 0, 0);
    } else {
        if ((std::abs(a1) > 8 || std::abs(a2) > 8) && npc->m_nKind != kNpcKindNoTitle && g_MathUtility.IsBuilt())
            npc->SetDirection((g_MathUtility.GetAngle(a1, a2) + 32768) & 0xFFFF, 0, 1, 1, 0);
        // Falls back to 18 when the figure lacks 29.
        const int32_t action = SNpcHasFigureAction(npc, 29) ? 29 : 18;
        state.actionId = action;
        npc->m_represent.PlayAction(action, 0, 0, 1, 1.0f, LayerOf(1), 0);
        motion.Start(action, 1.0f, 1, 0, 0);
        motion.SetPathFlag(1);
        motion.SetMoveMode(2);
        const int32_t v[3] = {a1, a2, a3};
        const int32_t a[3] = {0, 0, -static_cast<int32_t>(Gravity(a4))};
        motion.SetImpulse(0, v, a, 0, 0);
    }
    // Resting becomes 1 later, when OnBodyBlocked reports the landing or StepDeath sees the motion
    // end.
    state.deathResting = 0;
    return 1;
}

void SNpcAction::StepDeath()
{
    // The stage lives in bits 28 to 31 of the running block's p4 and is written back at the end;
    // stage 3 is final and stops all further work.
    uint32_t stage = current.p4 >> 28;
    if (stage == 3)
        return;
    SNpc* npc = OwnerOf(owner);
    // The time-out counts each step of stages 0 to 2 and forces stage 3 when it reaches 0; 200
    // steps are 10 seconds of action time.
    if (body.timeout > 0 && --body.timeout == 0)
        stage = 3;
    else if (stage == 0) {
        if (motion.HasEnded()) {
            state.deathResting = 1;
            stage = 1;
        }
    } else if (stage == 1) {
        // A negative lie count stops here, so only the time-out ends such a death; with count 2
        // and the motion already ended, the second stage-1 step reaches 0.
        if (motion.HasEnded() && body.lieCount >= 0) {
            if (body.lieCount > 0)
                --body.lieCount;
            if (body.lieCount == 0) {
                // Non-avatars with action 25 play it with zero velocity and acceleration; avatars
                // and figures without it go straight to stage 3.
                if (npc != nullptr && npc->m_nKind != kNpcKindAvatar && SNpcHasFigureAction(npc, 25)) {
                    stage = 2;
                    state.actionId = 25;
                    npc->m_represent.PlayAction(25, 0, 0, 1, 1.0f, LayerOf(1), 0);
                    motion.Start(25, 1.0f, 1, 0, 0);
                    const int32_t zero[3] = {0, 0, 0};
                    motion.SetImpulse(0, zero, zero, 0, 0);
                } else {
                    stage = 3;
                }
            }
        }
    } else if (stage == 2 && motion.HasEnded()) {
        stage = 3;
    }
    // Keeps bits 0 to 27 and writes the stage.
    current.p4 = (current.p4 & 0x0FFFFFFFu) | (stage << 28);
}

int32_t SNpcAction::BeginRevive()
{
    // A revive already running refuses a second one.
    if (current.kind == npcdo_revive)
        return 0;
    SNpc* npc = OwnerOf(owner);
    if (npc == nullptr)
        return 0;
    Begin(npcdo_revive, 0, pending.p1, pending.p2, pending.p3, pending.p4);
    body = SActionBodyState();
    SPoint3 ground;
    const int32_t height = npc->GetHeightAboveGround(&ground, 0);
    // A height of 1 to 99 is closed by moving onto the ground; larger heights are left to
    // SettleOnGround at the end.
    if (height > 0 && height < 100)
        npc->MoveTo(ground, 1);
    // Without action 27 the revive finishes at once through StepRevive.
    if (!SNpcHasFigureAction(npc, 27)) {
        StepRevive();
        return 1;
    }
    state.actionId = 27;
    npc->m_represent.PlayAction(27, 0, 0, 1, 1.0f, LayerOf(1), 0);
    // Non-avatars play their revive effect when it is not empty; avatars play effect 12.
    if (npc->m_nKind != kNpcKindAvatar) {
        const std::string effect = npc->GetReviveEffect();
        if (!effect.empty())
            npc->m_represent.PlayEffect(effect.c_str(), 1);
    } else {
        npc->m_represent.PlayEffectById(12, 0);
    }
    motion.Start(27, 1.0f, 1, 0, 0);
    return 1;
}

void SNpcAction::StepRevive()
{
    SNpc* npc = OwnerOf(owner);
    // Waits while action 27 plays; owners without it finish on the first step.
    if (npc != nullptr && SNpcHasFigureAction(npc, 27) && !motion.HasEnded())
        return;
    // Idle comes before settling, and SettleOnGround may then replace it with a fall.
    StopToIdle(0);
    SettleOnGround();
    if (npc != nullptr && npc->IsOwnAvatar())
        npc->NotifyRevive();
}

int32_t SNpcAction::BeginJump()
{
    SNpc* npc = OwnerOf(owner);
    if (npc == nullptr)
        return 0;
    const int32_t a1 = pending.p1;
    const int32_t a2 = pending.p2;
    const int32_t a3 = pending.p3;
    const uint32_t a4 = pending.p4;
    Begin(npcdo_jump, 0, a1, a2, a3, a4);
    // Level is a4's low byte and any bits above make the motion start at frame 2, so
    // SettleOnGround's 257 (0x101) is a level-1 jump from frame 2.
    const int32_t level = static_cast<int32_t>(a4 & 0xFF);
    body = SActionBodyState();
    body.jump.level = level;
    state.jumpCorrections = 0;
    const bool fight = (npc->m_nSync[kSyncStateFlags] & kNpcStateFight) != 0;
    // Level 1 plays 30, or 33 in fight stance when the figure has it.
    int32_t action = 29 + level;
    if (fight && SNpcHasFigureAction(npc, 32 + level))
        action = 32 + level;
    npc->MoveTo(npc->m_pos, 5);
    state.actionId = action;
    npc->m_represent.PlayAction(action, 0, 0, 1, 1.0f, LayerOf(1), 0);
    npc->m_represent.SetDirection(npc->m_nHeading, 1, 0, 0);
    motion.Start(action, 1.0f, 1, 0, 0);
    const int32_t v[3] = {a1, a2, a3};
    const int32_t zero[3] = {0, 0, 0};
    motion.SetImpulse(0, v, zero, 0, 0);
    motion.SetMoveMode(2);
    motion.SetCurve(motion.curveOn);
    if ((a4 >> 8) != 0 && SNpcHasFigureAction(npc, action))
        motion.JumpToFrame(2);
    if (npc->IsOwnAvatar() && SGetPlayerCtrMgr() != nullptr)
        SGetPlayerCtrMgr()->OnJump(level);
    return 1;
}

int32_t SNpcAction::StepJump(int32_t withAnimation)
{
    // The inner step marks the landing; this one frees the action once done, and goes idle
    // whenever the motion has ended, landed or not.
    const int32_t done = StepJump(&body.jump, withAnimation);
    if (done != 0 || body.jump.done != 0)
        free = 1;
    if (motion.HasEnded())
        StopToIdle(0);
    return body.jump.done;
}

int32_t SNpcAction::StepJump(SNpcJumpState* jump, int32_t withAnimation)
{
    // Only a motion with an air hold takes part.
    if (jump == nullptr || !motion.HasAirHold())
        return 0;
    SNpc* npc = OwnerOf(owner);
    if (jump->landing == 0 && npc != nullptr) {
        const int32_t h = npc->GetHeightAboveGround(nullptr, 0);
        int32_t v[3];
        motion.GetFrameVelocity(v);
        // Landing begins once the owner falls (vz below 0), is under 32 units above the ground and
        // the motion is past its landing frames; with animation it jumps to hold 2.
        if (v[2] < 0 && h < 32 && motion.frame >= motion.GetLandingFrames()) {
            jump->landing = 1;
            if (withAnimation != 0)
                motion.JumpToHold(2, 0, 1, 1);
        }
    }
    // OnBodyBlocked sets blocked on landing; the jump is then marked done once and its level
    // cleared to 0.
    if (jump->blocked != 0 && jump->done == 0) {
        if (withAnimation != 0) {
            motion.SkipActiveHold();
            if (jump->landing == 0)
                motion.JumpToHold(2, 0, 1, 1);
        }
        jump->done = 1;
        jump->level = 0;
    }
    return 0;
}

void SNpcAction::SettleOnGround()
{
    SNpc* npc = OwnerOf(owner);
    // Dead owners and movie roles are left where they are.
    if (npc == nullptr || IsOwnerDead(*npc) || npc->m_bMovieRole != 0)
        return;
    if ((npc->NeedTabView() & kRepFixed) != 0) {
        StopToIdle(0);
        return;
    }
    SPoint3 ground = npc->m_pos;
    const int32_t height = npc->GetHeightAboveGround(&ground, 0);
    // More than 100 units above the ground with a fall action starts a fall as a local jump
    // command; otherwise the owner is put on the ground.
    if (height > kSettleFallHeight && SNpcHasFigureAction(npc, 30)) {
        // A fall: level 1 from its second frame.
        StopToIdle(0);
        StartLocal(npcdo_jump, 0, 0, 0, 257, &SNpcAction::BeginJump);
        return;
    }
    if (height > 0)
        npc->MoveTo(ground, 0);
    StopToIdle(0);
}

void SNpcAction::OnBodyBlocked(const int32_t displacement[3], int32_t landed)
{
    SNpc* npc = OwnerOf(owner);
    if (current.kind == npcdo_hurt && HurtType(current.p4) == kHurtAway) {
        // Kept for the slide along the ground after landing.
        std::copy(displacement, displacement + 3, body.blockedDisp);
        std::copy(displacement, displacement + 3, body.blockedDispAgain);
        if (npc != nullptr)
            body.blockedPos = npc->m_pos;
        body.blocked = 1;
        // The first landing aligns the pitch to the ground and sets hurtLanded, which StepHurt
        // waits for; later blocks only update the displacement.
        if (landed != 0 && state.hurtLanded == 0) {
            if (npc != nullptr)
                npc->AlignPitchToGround();
            state.hurtLanded = 1;
        }
    } else if (current.kind == npcdo_death) {
        // A thrown death rests at its first landing.
        if (landed != 0 && state.deathResting == 0) {
            if (npc != nullptr)
                npc->AlignPitchToGround();
            state.deathResting = 1;
        }
    } else if (current.kind == npcdo_jump) {
        // A jump's landing is left for StepJump to finish.
        if (landed != 0)
            body.jump.blocked = 1;
    }
}

void SNpcAction::StartFallImpulse()
{
    int32_t accel[3];
    int32_t velocity[3];
    motion.GetGravityImpulse(accel, velocity);
    // With no acceleration in the motion the default gravity pulls down; the running velocity is
    // kept.
    if (accel[0] == 0 && accel[1] == 0 && accel[2] == 0)
        accel[2] = -SGetDefaultGravity();
    motion.SetImpulse(0, velocity, accel, 0, 0);
    motion.SetPathFlag(1);
    motion.SetMoveMode(2);
    SNpc* npc = OwnerOf(owner);
    if (npc != nullptr)
        npc->MoveTo(npc->m_pos, 5);
    motion.SetCurve(motion.curveOn);
}

void SNpcAction::OnApex(int32_t flag)
{
    (void)flag;
    // Only a thrown hurt whose start set slowApex reacts.
    if (current.kind != npcdo_hurt || body.slowApex == 0)
        return;
    // The slow byte over 255 gives the rate: 255, as the in-air rewrite sets it, gives 1.0 and 128
    // about 0.5.
    const float rate = static_cast<float>((current.p4 >> 8) & 0xFF) / 255.0f;
    motion.rate = rate;
    motion.SetCurve(motion.curveOn);
    if (motion.segment >= 0 && motion.GetFirstSegmentFrame() >= 0)
        motion.SkipActiveHold();
    SNpc* npc = OwnerOf(owner);
    if (npc == nullptr)
        return;
    // The animation's speed is set to the same rate as the motion.
    npc->m_represent.SetActionSpeed(state.actionId, rate);
    npc->MoveTo(npc->m_pos, 5);
}
