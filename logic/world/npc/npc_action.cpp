// The action state machine: commands, the step loop, the common start and
// end of every kind, idle and turning in place, the support check and the
// queries. The move kind and its locomotion live in npc_action_move.cpp.
#include "world/npc/npc_action.h"

#include <algorithm>
#include <cstdlib>

#include "base/log.h"
#include "config/npc_tables.h"
#include "config/skill_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_interface.h"
#include "core/frame_scheduler.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "player/player_set.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action_util.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"
#include "world/scene/scene_env.h"

namespace {

// Fixed step length. Tick turns speed-scaled elapsed time into whole 50 ms steps and carries the
// rest, so with speed 100, 120 ms elapsed and no remainder it runs 2 steps and keeps 20 ms.
constexpr int32_t kStepMs = 50;
// Upper bound for the synced speed percent, so the represent's speed factor is at most 2.55.
constexpr int32_t kMaxSpeedPercent = 255;
// Sentinel kept in idleTurnAnim, or in any turn state, while no turn animation is recorded as
// playing.
constexpr int32_t kNoAnim = 256;
// Frame-statistics counters: the whole tick, the motion step, the kind's step.
constexpr int32_t kStatTick = 10;
constexpr int32_t kStatMotion = 24;
constexpr int32_t kStatKindStep = 25;
// Idle poses.
constexpr int32_t kActStand = 0;
constexpr int32_t kActFightStand = 1;
constexpr int32_t kActWoundedStand = 2;
// Chosen only when the npc set's first display slot names this owner and its figure has the
// action.
constexpr int32_t kActDisplayStand = 157;
constexpr int32_t kActShowPose = 135;
constexpr int32_t kActFightShowPose = 107;
// Turning in place.
constexpr int32_t kTurnThreshold = 13653;        // 75 degrees
constexpr int32_t kAvatarTurnThreshold = 910;    // 5 degrees
// While a turn animation is recorded, the body layers keep turning until the gap drops to this
// size.
constexpr int32_t kTurnKeepGoing = 1820;         // 10 degrees
// Limits for an immediate pitch in TurnModelTo. Pitches between them are pulled to the nearer
// limit, and timed turns are not clamped.
constexpr int32_t kPitchUpLimit = 5461;          // 30 degrees up
constexpr int32_t kPitchDownLimit = 60075;       // 30 degrees down
constexpr int32_t kPitchTurnMs = 200;
// A move-cast's body channels follow a new heading over this time.
constexpr int32_t kSkillRunTurnMs = 60;

}  // namespace

// ------------------------------------------------------------ owner facts

SNpc* SActionOwner(int32_t owner) { return SGetNpcRecord(owner); }

// Works in 64 bits so the subtraction cannot overflow. It masks to 0..65535 and folds the result
// into 0..32768. For example, a=0 and b=1000 gives 64536, which folds to 1000; a=100 and b=65500
// gives 136.
int32_t SShortAngle(int32_t a, int32_t b)
{
    int32_t d = static_cast<int32_t>((static_cast<int64_t>(a) - b) & 0xFFFF);
    return d > 32768 ? 65536 - d : d;
}

// True when going from `from` towards `to` by increasing angle is the shorter way. Equal or
// exactly opposite angles give false. For example, from=65000 and to=100 gives d=636, so the
// result is true.
bool SInIncreasingHalf(int32_t from, int32_t to)
{
    const int32_t d = static_cast<int32_t>((static_cast<int64_t>(to) - from) & 0xFFFF);
    return d > 0 && d < 32768;
}

bool SActionFight(const SNpc& npc) { return (npc.m_nSync[kSyncStateFlags] & kNpcStateFight) != 0; }

// A movie role never counts as rooted, whatever the synced flag says.
bool SActionRooted(const SNpc& npc)
{
    return (npc.m_nSync[kSyncStateFlags] & kNpcStateRooted) != 0 && npc.m_bMovieRole == 0;
}

// The template's hurt-state blood percent is the line. A negative line disables the wounded state,
// and a missing template row gives false. For example, with a line of 30, a life of 25 percent is
// wounded and 31 percent is not.
bool SActionWounded(const SNpc& npc)
{
    const SCfgTableRow row = SGetNpcTemplateRow(npc.m_nTemplateId);
    if (!row)
        return false;
    const int32_t line = row.GetInt(kNpcTaHurtStateBloodPerc);
    return line >= 0 && npc.GetLifePercent() <= line;
}

// Needs the own avatar, a control manager with style 1, and the manager allowing action. A missing
// manager gives false.
bool SOwnAvatarSteers(const SNpc& npc)
{
    if (!npc.IsOwnAvatar())
        return false;
    SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr();
    return ctrl != nullptr && ctrl->GetCtrlStyle() == 1 && ctrl->CanAct();
}

// While the own player avatar stands and may act, it looks at the cursor
// target: the graphics library turns it, not the idle pose. The player
// record keeps no flag that holds the look back, so none is asked.
static void UpdateOwnLookAt(SNpc& npc)
{
    // Only the own avatar kind with a player record gets the look-at mode. Mode 1 is set while
    // control allows action and 0 otherwise, including when no control manager exists.
    if (npc.m_nKind != kNpcKindAvatar || !npc.IsOwnAvatar() || SGetMe() == nullptr)
        return;
    SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr();
    npc.m_represent.SetLocalAvatarMode(ctrl != nullptr && ctrl->CanAct() ? 1 : 0);
}

// Negative synced speeds become 0, which makes Tick run no steps and only keep the remainder.
int32_t SActionSpeedPercent(const SNpc& npc) { return std::clamp(npc.m_nSync[kSyncActSpeed], 0, kMaxSpeedPercent); }

// ----------------------------------------------------------------- set-up

void SNpcAction::Init(int32_t ownerIndex)
{
    owner = ownerIndex;
    previous = SActionBlock();
    current = SActionBlock();
    pending = SActionBlock();
    state = SActionKindState();
    move = SActionMoveState();
    body = SActionBodyState();
    misc = SActionMiscState();
    skipTicks = 0;
    holdSteps = 0;
    remainderMs = 0;
    // Starts free, which a pending run needs before RunPendingCommand will start it.
    free = 1;
    motion.Init(ownerIndex);
    stepDivisor = 1;
    deathStarted = 0;
    supportCheckDue = 0;
    interruptLockUntil = 0;
    // Stamped with the current tick, as CheckSupport does after each test.
    supportCheckTime = plat::TickCount();
    idleSteps = 0;
    idleTurnAnim = kNoAnim;
}

// ---------------------------------------------------------------- the tick

void SNpcAction::Tick(uint32_t elapsedMs)
{
    SFrameStatProbe probe(kStatTick);
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr)
        return;
    const int32_t speed = SActionSpeedPercent(*npc);
    // The represent plays animations at the same scale as the step time, so 100 percent maps to a
    // factor of 1.0.
    npc->m_represent.SetSpeedFactor(static_cast<float>(speed) / 100.0f);

    // 64-bit: a long tick at full speed must not wrap the scaled time.
    const uint64_t acc = uint64_t{remainderMs} + uint64_t{static_cast<uint32_t>(speed)} * elapsedMs / 100;
    // For example, speed 150, 40 ms elapsed and a 30 ms remainder give acc = 30 + 60 = 90, which
    // is 1 step with 40 ms kept.
    const uint64_t steps = acc / kStepMs;
    for (uint64_t i = 0; i < steps; ++i) {
        // The hold count drops on every step, including one that is then skipped.
        if (holdSteps > 0)
            --holdSteps;
        if (skipTicks > 0) {
            // A skipped tick drops its scaled time: the remainder stays.
            --skipTicks;
            // Returning here also drops the steps still left in this tick and leaves remainderMs
            // unchanged.
            return;
        }
        // Order per step: a pending command may start first, then the motion advances, then the
        // kind's step reads the motion, for example HasEnded.
        RunPendingCommand();
        {
            SFrameStatProbe motionProbe(kStatMotion);
            motion.Step(kStepMs);
        }
        {
            SFrameStatProbe stepProbe(kStatKindStep);
            Step();
        }
        // After each step, stepDivisor - 1 later steps are skipped. A divisor of 2 therefore runs
        // every other step. LeaveKind resets it to 1 when a run ends.
        skipTicks += stepDivisor - 1;
    }
    // The kept remainder is always below kStepMs.
    remainderMs = static_cast<uint32_t>(acc % kStepMs);
}

// -------------------------------------------------------------- commands

void SNpcAction::ApplyCommand(int32_t kind, int32_t a1, int32_t a2, int32_t a3, uint32_t a4, int32_t extra)
{
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr)
        return;
    pending.kind = kind;
    pending.p1 = a1;
    pending.p2 = a2;
    pending.p3 = a3;
    pending.p4 = a4;
    // Remembered so a command that does not start its kind can give the running action its flag
    // back at the end.
    const uint32_t wasFree = free;
    // A server command replaces whatever runs.
    free = 1;
    bool deferred = false;
    switch (kind) {
    case npcdo_stand:
        StopToIdle(0);
        break;
    case npcdo_run:
        if (npc->GetPosBlockState() == 0)
            npc->SnapToGround();
        StartMove(a1, a2, a3, static_cast<int32_t>(a4));
        break;
    case npcdo_skill:
        ApplySkillCommand(extra);
        break;
    case npcdo_hurt:
        BeginHurt();
        break;
    case npcdo_death:
        BeginDeath();
        break;
    case npcdo_revive:
        BeginRevive();
        break;
    case npcdo_specialaction:
        BeginStateAction();
        break;
    case npcdo_attached:
        BeginAttach();
        break;
    // Movie roles ignore jump commands.
    case npcdo_jump:
        if (npc->m_bMovieRole == 0)
            BeginJump();
        break;
    case npcdo_posture:
        BeginPosture();
        break;
    case npcdo_turn:
        if (current.kind == npcdo_turn)
            deferred = true;  // starts after the running turn
        else
            BeginTimedTurn();
        break;
    default:
        break;  // started locally only
    }
    // Only a deferred turn stays pending. Every other command is consumed here, whether or not it
    // started.
    if (!deferred)
        pending.kind = npcdo_none;
    // A command counts as started when current.kind now equals it. Stand while already standing
    // keeps free at 1, because StopToIdle returns without change. Kinds in the default case, or a
    // refused jump, restore the old flag unless that kind was already running.
    if (current.kind != kind)
        free = wasFree;  // refused: the running action keeps its flag
}

// Runs at the start of every step, before the motion advances.
void SNpcAction::RunPendingCommand()
{
    switch (pending.kind) {
    case npcdo_none:
        return;
    case npcdo_run:
        // A pending run stays pending across steps until some action sets free to 1.
        if (free != 1)
            return;  // waits for a free action
        StartMove(pending.p1, pending.p2, pending.p3, static_cast<int32_t>(pending.p4));
        break;
    case npcdo_specialaction:
        BeginStateAction();
        break;
    case npcdo_turn:
        if (current.kind == npcdo_turn)
            return;  // waits for the running turn to end
        BeginTimedTurn();
        break;
    // Any other pending kind is dropped without starting.
    default:
        break;
    }
    pending.kind = npcdo_none;
}

// ---------------------------------------------------------------- stepping

void SNpcAction::Step()
{
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr)
        return;
    const int32_t kindBefore = current.kind;
    switch (current.kind) {
    case npcdo_stand:
        // Counts steps spent standing. StopToIdle resets it when idle begins.
        ++idleSteps;
        UpdateOwnLookAt(*npc);
        // Idle refreshes its pose every step with a timed turn (atOnce 0) towards the owner's
        // heading.
        RefreshIdlePose(0, npc->m_nHeading);
        break;
    case npcdo_run:
        StepMove();
        break;
    case npcdo_skill:
        StepSkill();
        break;
    case npcdo_hurt:
        StepHurt();
        break;
    case npcdo_death:
        StepDeath();
        break;
    case npcdo_revive:
        StepRevive();
        break;
    case npcdo_specialaction:
        StepStateAction();
        break;
    case npcdo_pick:
        StepPickup();
        break;
    case npcdo_attached:
        StepAttach();
        break;
    case npcdo_jump:
        StepJump(1);
        break;
    case npcdo_getup:
        // A get-up ends into idle once its motion reports the end.
        if (motion.HasEnded())
            StopToIdle(0);
        break;
    case npcdo_posture:
        StepPosture();
        break;
    case npcdo_approach:
        StepApproach();
        break;
    case npcdo_turn:
        StepTimedTurn();
        break;
    default:
        break;
    }
    // The support test runs after every kind's step, but it only acts when a check has been
    // requested.
    CheckSupport();
    if (current.kind != kindBefore)
        previous = current;
}

// ------------------------------------------------------- begin and leave

void SNpcAction::Begin(int32_t kind, uint32_t freeFlag, int32_t p1, int32_t p2, int32_t p3, uint32_t p4)
{
    // LeaveKind must run before current is overwritten: it reads current.kind as the kind being
    // left, and TurnModelTo inside it switches on that same kind.
    previous = current;
    LeaveKind(kind);
    current.kind = kind;
    current.p1 = p1;
    current.p2 = p2;
    current.p3 = p3;
    current.p4 = p4;
    current.text.clear();
    free = freeFlag;
}

void SNpcAction::LeaveKind(int32_t newKind)
{
    SNpc* npc = SActionOwner(owner);
    const int32_t zero[3] = {0, 0, 0};
    // Every leave clears the impulse, resets the target to (-1,-1,-1), releases the motion and
    // requests a support check, even when the owner record is missing.
    motion.SetImpulse(0, zero, zero, 0, 0);
    motion.target = SPoint3{-1, -1, -1};
    motion.Release();
    supportCheckDue = 1;
    if (npc == nullptr)
        return;
    const int32_t oldKind = current.kind;
    const bool own = npc->IsOwnAvatar();
    SClientPlayerCtrMgr* ctrl = own ? SGetPlayerCtrMgr() : nullptr;
    // The player control reads how long ago the own avatar's last move
    // ended: no time while it moves.
    if (newKind == npcdo_run && oldKind != npcdo_run && ctrl != nullptr)
        ctrl->moveStopTime = 0;

    switch (oldKind) {
    case npcdo_stand:
        if (own)
            npc->m_represent.SetLocalAvatarMode(0);
        // A turn animation still playing from idle is stopped and forgotten.
        if (idleTurnAnim != kNoAnim) {
            npc->m_represent.StopAction(idleTurnAnim);
            idleTurnAnim = kNoAnim;
        }
        break;
    case npcdo_run:
        // Only a run ending into another kind stamps the stop time and removes the move marker.
        if (newKind != npcdo_run && ctrl != nullptr) {
            ctrl->moveStopTime = plat::TickCount();
            ctrl->RemoveMoveMarker();
        }
        stepDivisor = 1;
        break;
    case npcdo_skill:
        LeaveSkill(newKind);
        break;
    case npcdo_hurt:
        // The kind is still hurt here, so TurnModelTo sets pitch 0 at once through its clamped
        // branch.
        TurnModelTo(0, 1);
        break;
    case npcdo_death:
        npc->RegisterObstacle();
        TurnModelTo(0, 1);
        // The death-started mark survives only when death is begun again.
        if (newKind != npcdo_death)
            deathStarted = 0;
        break;
    case npcdo_attached:
        npc->RegisterObstacle();
        npc->m_represent.m_body.Detach();
        // Pick mask 0 for the own avatar and 6 otherwise. The position and direction are pushed at
        // once from the record's position and heading.
        npc->m_represent.SetPickMask(own ? 0 : 6);
        npc->m_represent.UpdatePosition(npc->m_pos, -1, 1, npc->m_nHeading, 0, 0);
        npc->m_represent.SetDirection(npc->m_nHeading, 1, 0, 0);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------- support check

void SNpcAction::CheckSupport()
{
    SNpc* npc = SActionOwner(owner);
    // Owners without a map, and movie roles, are never tested.
    if (npc == nullptr || npc->GetMap() == nullptr || npc->m_bMovieRole != 0)
        return;
    // The obstacle shape is refreshed every step, even when no test is due.
    npc->RefreshObstacleShape();
    if ((npc->NeedTabView() & 0x800) != 0 || supportCheckDue == 0)
        return;
    // Cleared before testing, so one request gives one test unless the result asks again.
    supportCheckDue = 0;
    supportCheckTime = plat::TickCount();
    int32_t obstacle = 0;
    const int32_t support = npc->TestPosBlockState(&obstacle);
    // With no support, any carrier link is dropped and the fall depends on the running kind.
    if (support == 0) {
        npc->UnlinkFromCarrier();
        FallWithoutSupport();
        return;
    }
    SNpc* carrier = npc->FindObstacleOwner(obstacle);
    // A body carries riders only when its barrier flags include kBarrierCarriesRiders.
    const bool carries = carrier != nullptr && (carrier->GetBarrierAutoFlag() & kBarrierCarriesRiders) != 0;
    if (support == 1) {
        // Standing on a body: it may move away under the owner at any step.
        if (obstacle != 0)
            supportCheckDue = 1;
        // An obstacle with no owning body drops any carrier link. A non-carrying owner leaves the
        // link as it is.
        if (carrier == nullptr) {
            npc->UnlinkFromCarrier();
        } else if (carries && !(npc->m_carrier == SNpcHandle{carrier->m_nId, carrier->m_nIndex})) {
            // Only a new carrier is linked: linking the one it rides again
            // would take the rider off its list and put it back every step.
            npc->LinkToCarrier(carrier->m_nIndex);
        }
        return;
    }
    // Other results, and sinking into a body that carries no riders, change nothing.
    if (support == 2 && carries) {
        // Sunk into a carrier: put it back on the carrier's surface.
        SPoint3 point;
        // The owner is moved only when the geometry returns a surface point.
        if (npc->GetMap()->Geometry.GetPoint(obstacle, npc->m_pos, &point) != 0)
            npc->MoveTo(point, 1);
    }
}

void SNpcAction::FallWithoutSupport()
{
    // Stand, run and pick settle onto the ground. Skill, death and special actions fall only in
    // motion mode 1. Hurt falls only once its motion has ended. Every other kind stays where it
    // is.
    switch (current.kind) {
    case npcdo_stand:
    case npcdo_run:
    case npcdo_pick:
        SettleOnGround();
        break;
    case npcdo_skill:
    case npcdo_death:
    case npcdo_specialaction:
        if (motion.moveMode == 1)
            StartFallImpulse();
        break;
    case npcdo_hurt:
        if (motion.HasEnded())
            StartFallImpulse();
        break;
    case npcdo_jump:
        // A jump stopped on its way (its first landing seen) while nothing
        // holds it up comes down.
        if (body.jump.blocked != 0)
            StartFallImpulse();
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------- local starts

void SNpcAction::StopToIdle(int32_t forced)
{
    (void)forced;
    SNpc* npc = SActionOwner(owner);
    // Already standing is a no-op, so idleSteps and the pose are not reset. The forced argument is
    // ignored.
    if (npc == nullptr || current.kind == npcdo_stand)
        return;
    Begin(npcdo_stand, 1, 0, 0, 0, 0);
    idleSteps = 0;
    idleTurnAnim = kNoAnim;
    // Turns at once when the own avatar is steered by the player, and over time otherwise.
    RefreshIdlePose(SOwnAvatarSteers(*npc) ? 1 : 0, npc->m_nHeading);
}

void SNpcAction::HoldIdle(int32_t steps)
{
    SNpc* npc = SActionOwner(owner);
    // Refused for movie roles, the dead and a running revive.
    if (npc == nullptr || npc->m_bMovieRole != 0 || npc->IsDead() || current.kind == npcdo_revive)
        return;
    // Riding along on another object (attachment mode 1) keeps its action.
    if (current.kind == npcdo_attached && current.p3 == 1)
        return;
    StopToIdle(1);
    // Set even when the owner was already standing. Tick lowers it by one each step.
    holdSteps = steps;
}

void SNpcAction::OnRepresentChanged()
{
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr)
        return;
    // A new represent may stand differently, so the next step tests support again.
    supportCheckDue = 1;
    // A running move is restarted with its own parameters. free is forced to 1 and pending mirrors
    // the run during StartMove, then pending is cleared.
    if (current.kind == npcdo_run) {
        const SActionBlock again = current;
        pending = SActionBlock{npcdo_run, again.p1, again.p2, again.p3, again.p4, {}};
        free = 1;
        StartMove(again.p1, again.p2, again.p3, static_cast<int32_t>(again.p4));
        pending.kind = npcdo_none;
    } else if (free == 1) {
        const int32_t kind = current.kind;
        StopToIdle(1);
        // StopToIdle does nothing when already standing, so the pose is refreshed at once here.
        if (kind == npcdo_stand)
            RefreshIdlePose(1, npc->m_nHeading);
    }
}

void SNpcAction::OnModelCreated()
{
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr)
        return;
    // A living owner just goes idle on the new model.
    if (!npc->IsDead()) {
        StopToIdle(1);
        return;
    }
    // Restart the lying animation on the new model.
    const int32_t action = motion.action;
    // A negative action means no lying motion to restart.
    if (action >= 0) {
        motion.Start(action, motion.rate, motion.curveOn, motion.playParam, motion.noDisplacement);
        npc->m_represent.PlayAction(action, 0, 1, 1, 1.0f, 1, 0);
    }
    if (!npc->IsOwnAvatar())
        return;
    // Not forced: the scene environment's record skips a model it follows.
    SMeshUnit* model = npc->m_represent.GetActiveModel();
    // The camera target is null when the active model is missing or has a negative handle.
    SSetCameraTarget(model != nullptr && model->m_nHandle >= 0 ? model : nullptr, 1, &SGetSceneCamera(), 500, 0);
}

void SNpcAction::PlayShowPose()
{
    SNpc* npc = SActionOwner(owner);
    // Only a free action is replaced by the show pose.
    if (npc == nullptr || free != 1)
        return;
    const bool fight = SActionFight(*npc);
    const int32_t pose = fight ? kActFightShowPose : kActShowPose;
    // The state action starts only when the figure has the pose, but the face name below is set
    // either way.
    if (SNpcHasFigureAction(npc, pose))
        StartStateAction(0, 0, 1, pose, npc->m_nHeading, 1, 100, 1);
    const SNpcResSet* res = SGetNpcResSet();
    IGraphic* graphic = SGetGraphic();
    if (graphic != nullptr && res != nullptr && npc->m_represent.m_body.m_nHandle >= 0)
        graphic->SetObjectFaceName(npc->m_represent.m_body.m_nHandle,
                                   res->GetCommonName(fight ? kCommonFightFaceName : kCommonNormalFaceName));
}

// --------------------------------------------------- idle pose and turning

void SNpcAction::RefreshIdlePose(int32_t atOnce, int32_t heading)
{
    SNpc* npc = SActionOwner(owner);
    // Only the stand kind picks an idle pose.
    if (npc == nullptr || current.kind != npcdo_stand)
        return;
    int32_t stand = kActStand;
    SNpcSet* set = SGetNpcSet();
    // The target stand (137) also asks the combat record's flags, which
    // come with the combat feedback.
    if (set != nullptr && set->m_nDisplay[0] >= 0 && set->m_nDisplay[0] == npc->m_nIndex &&
               SNpcHasFigureAction(npc, kActDisplayStand)) {
        stand = kActDisplayStand;
    } else if (SActionFight(*npc)) {
        // In a fight a wounded stand wins over the fight stand, each only if the figure has it.
        // For example, with a line of 30 and a life of 20 percent, pose 2 is used if present.
        // Outside a fight, and without a display slot, pose 0 is used.
        if (SActionWounded(*npc) && SNpcHasFigureAction(npc, kActWoundedStand))
            stand = kActWoundedStand;
        else if (SNpcHasFigureAction(npc, kActFightStand))
            stand = kActFightStand;
    }
    // Idle passes playMode -1, so the stand pose is started only in the settled branch, with mode
    // 1.
    TurnInPlace(heading, stand, &idleTurnAnim, atOnce, -1);
}

void SNpcAction::TurnInPlace(int32_t heading, int32_t standAction, int32_t* turnState, int32_t atOnce,
                             int32_t playMode)
{
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr)
        return;
    SNpcRepresent& rep = npc->m_represent;
    // Without an animation entry for the stand pose, the model just faces the heading.
    if (npc->GetAniEntry(standAction) == nullptr) {
        rep.SetDirection(heading, atOnce, 0, 0);
        return;
    }
    // The gap is measured against the model's own heading, which can lag behind the record while a
    // timed turn runs.
    const int32_t modelHeading = rep.GetModelHeading(0);
    const int32_t diff = SShortAngle(heading, modelHeading);
    // The motion entry's turn-with-animation flag comes with the motion
    // records; until it is asked here a turn rotates the model.
    const bool animated = false;
    int32_t threshold = kTurnThreshold;
    // Avatars turn over time from a 5 degree gap instead of 75.
    if (!animated && npc->m_nKind == kNpcKindAvatar)
        threshold = kAvatarTurnThreshold;

    if (diff >= threshold) {
        const bool increasing = SInIncreasingHalf(modelHeading, heading);
        const bool fight = SActionFight(*npc);
        // The turn animation is chosen by turn direction, and the fight variants are used when the
        // figure has them.
        int32_t turnAnim = increasing ? 159 : 161;
        if (fight && SNpcHasFigureAction(npc, increasing ? 169 : 171))
            turnAnim = increasing ? 169 : 171;
        // Scales from 200 ms at the threshold to 400 ms at a half turn. For example, an avatar
        // with diff 16384 gets 200 + 200*15474/31858 = 297 ms.
        int32_t duration = 200 + 200 * (diff - threshold) / (32768 - threshold);
        const int32_t frames = npc->GetActionFrameCount(turnAnim);
        if (frames > 0)
            duration = static_cast<int32_t>(int64_t{frames} * diff * 1000 / 327680);
        // Callers with a real play mode get the stand pose started under the turn if it is not
        // already playing.
        if (playMode != -1 && rep.IsPlayingAction(standAction) == 0)
            rep.PlayAction(standAction, 0, playMode, -1, 1.0f, 1, 0);
        if (animated) {
            rep.PlayAction(turnAnim, 0, 1, 1, 2.0f, 1, 0);
            *turnState = turnAnim;
            rep.TurnLayer(heading, 1, 0, 0, duration);
            rep.TurnLayer(heading, 2, 0, 0, duration);
        } else {
            rep.SetDirection(heading, atOnce, duration, 0);
        }
        return;
    }
    // A recorded turn animation keeps both body layers turning in 200 ms slices while the gap
    // exceeds 10 degrees.
    if (*turnState != kNoAnim && diff > kTurnKeepGoing) {
        rep.TurnLayer(heading, 1, 0, 0, 200);
        rep.TurnLayer(heading, 2, 0, 0, 200);
        return;
    }
    // The turn is over: back to the stand pose (played only when it is not
    // already, since idle calls this every step).
    if (*turnState != kNoAnim) {
        rep.StopAction(*turnState);
        *turnState = kNoAnim;
    }
    if (rep.IsPlayingAction(standAction) == 0)
        rep.PlayAction(standAction, 0, playMode != -1 ? playMode : 1, -1, 1.0f, 1, 0);
    rep.SetDirection(heading, atOnce, 0, 0);
}

void SNpcAction::OnHeadingChanged(int32_t heading, int32_t atOnce, int32_t duration)
{
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr)
        return;
    switch (current.kind) {
    case npcdo_stand:
        RefreshIdlePose(atOnce, heading);
        break;
    // A run reorients from its own move direction and style. The new heading is not used here.
    case npcdo_run:
        OrientLocomotion(move.direction, move.style, move.type == 2 ? 1 : 0, SOwnAvatarSteers(*npc) ? 1 : 0, 0,
                         move.rate);
        break;
    case npcdo_specialaction:
    case npcdo_pick:
        TurnStateTo(heading, atOnce);
        break;
    case npcdo_skill:
        // Only a skill in sub-motion 1 with a valid skill template row gets the split turn. Other
        // skills turn the whole model.
        if (state.subMotion == 1 && SGetSkillTemplateRow(current.p1).IsValid()) {
            // The upper and lower body follow the heading, the run keeps its
            // own direction.
            npc->m_represent.TurnLayer(heading, 1, 0, 0, kSkillRunTurnMs);
            npc->m_represent.TurnLayer(heading, 2, 0, 0, kSkillRunTurnMs);
            OrientLocomotion(move.direction, move.style, 1, SOwnAvatarSteers(*npc) ? 1 : 0, 1, move.rate);
        } else {
            npc->m_represent.SetDirection(heading, atOnce, duration, 0);
        }
        break;
    default:
        npc->m_represent.SetDirection(heading, atOnce, duration, 0);
        break;
    }
}

void SNpcAction::TurnModelTo(int32_t pitch, int32_t atOnce)
{
    SNpc* npc = SActionOwner(owner);
    IGraphic* graphic = SGetGraphic();
    if (npc == nullptr || graphic == nullptr)
        return;
    const int32_t handle = npc->m_represent.m_body.m_nHandle;
    if (handle < 0)
        return;
    // The switch is on current.kind, which inside LeaveKind is still the kind being left.
    switch (current.kind) {
    case npcdo_skill:
        // Skills always turn the pitch over time, without limits.
        graphic->TurnObjectTo(handle, pitch, 0, 0, kPitchTurnMs, 2, 1);
        break;
    case npcdo_stand:
    case npcdo_hurt:
    case npcdo_death:
        if (atOnce != 0) {
            // For example, pitch 8000 becomes 5461 and pitch 40000 becomes 60075, while -1000
            // masks to 64536 and is kept.
            int32_t p = pitch & 0xFFFF;
            if (p > kPitchUpLimit && p < 32768)
                p = kPitchUpLimit;
            else if (p >= 32768 && p < kPitchDownLimit)
                p = kPitchDownLimit;
            graphic->SetObjectOrientation(handle, p, 0, 0, 2, 1);
        } else {
            graphic->TurnObjectTo(handle, pitch, 0, 0, kPitchTurnMs, 2, 1);
        }
        break;
    default:
        break;
    }
}

void SNpcAction::OnActionTrigger()
{
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr)
        return;
    switch (current.kind) {
    case npcdo_skill:
        // Sets bit 4 of the skill flags for the skill's own step to read.
        state.skillFlags |= 4;
        break;
    case npcdo_specialaction:
        // A special action frees at its trigger only when the low 16 bits of p3 are nonzero.
        if ((current.p3 & 0xFFFF) != 0)
            free = 1;
        break;
    case npcdo_pick:
        OnPickupTrigger();
        break;
    case npcdo_hurt:
        if (((current.p4 >> 24) & 0xF) == 3)  // a push frees at its trigger
            free = 1;
        break;
    case npcdo_posture:
        // Marks the posture as hit for its step.
        misc.hitMark = 1;
        break;
    default:
        break;
    }
}

void SNpcAction::ResyncMotion(int32_t frame, const int32_t velocity[3])
{
    int32_t accel[3] = {0, 0, 0};
    int32_t oldVelocity[3] = {0, 0, 0};
    // Jumps to the frame first, then keeps the motion's gravity acceleration and replaces only its
    // velocity. The old velocity read here is discarded.
    motion.JumpToFrame(frame);
    motion.GetGravityImpulse(accel, oldVelocity);
    motion.SetGravityImpulse(accel, velocity);
}

// Small members other objects call.
void SNpcAction::ReapplyAnimation() {}
void SNpcAction::RefreshMotion() {}
void SNpcAction::SetHeading(int32_t heading, int32_t notify, int32_t value)
{
    (void)notify;
    // notify is ignored, value becomes atOnce, and the duration is 0.
    OnHeadingChanged(heading, value, 0);
}
void SNpcAction::MarkMoved() {}
// Reports none as stand, so callers never see an empty kind.
int32_t SNpcAction::GetKind() const { return current.kind == npcdo_none ? npcdo_stand : current.kind; }
int32_t SNpcAction::GetActionId() const { return state.actionId; }
int32_t SNpcAction::GetAnimFrame() const { return motion.frame; }
