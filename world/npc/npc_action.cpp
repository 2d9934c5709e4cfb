// The action state machine: commands, the step loop, the common start and
// end of every kind, idle and turning in place, the support check and the
// queries; the move kind and its locomotion.
#include "world/npc/npc_action.h"

#include "sys/clock.h"

// Resets the machine for a pool slot so no block, per-kind state or timer of the slot's previous
// object remains; the world object's Init calls it with the same pool index.
void SNpcAction::Init(int32_t ownerIndex)
{
    owner = ownerIndex;
    previous = SActionBlock();
    current = SActionBlock();
    pending = SActionBlock();
    state = SActionKindState();
    move = SActionMoveState();
    body = SActionBodyState();
    special = SActionSpecialState();
    skipTicks = 0;
    holdSteps = 0;
    remainderMs = 0;
    // A free value of 1 lets a new action start: CanJump, CanMoveNow and CanScriptAct can answer
    // yes, and CanActSkill(0) returns 0.
    free = 1;
    // The motion controller is bound to the same owner and starts walking with no displacement of
    // its own.
    motion.Init(ownerIndex);
    // With 1, PredictPosition's step count is left undivided; that method also clamps the divisor
    // to at least 1.
    stepDivisor = 1;
    deathStarted = 0;
    supportCheckDue = 0;
    // IsInterruptible compares the tick count against this value by signed difference, so it holds
    // a tick time, not a duration.
    interruptLockUntil = 0;
    // Starting from the clock at Init means the first support check is timed from when the slot
    // was prepared.
    supportCheckTime = plat::TickCount();
}

// Bodies below are filled in by the actions change.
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
void SNpcAction::ResyncMotion(int32_t frame, const int32_t velocity[3]) {}
void SNpcAction::TurnModelTo(int32_t pitch, int32_t atOnce) {}
void SNpcAction::StoreCastDirection(int32_t heading, int32_t pitch, int32_t pitchParam) {}
int32_t SNpcAction::StartMove(int32_t x, int32_t y, int32_t z, int32_t value) { return 0; }
int32_t SNpcAction::StartSkill(int32_t skillId, int32_t a2, int32_t a3, uint32_t a4) { return 0; }
int32_t SNpcAction::SetSkillTurnState(int32_t heading, int32_t pitch, int32_t pitchParam) { return 0; }
int32_t SNpcAction::GetSkillTurnParam() const { return 0; }
bool SNpcAction::IsInterruptible() const { return true; }
// A block of kind npcdo_none (0), as after Init, reads as npcdo_stand (1), so GetCurAct and
// IsInterruptible treat a freshly prepared object as standing.
int32_t SNpcAction::GetKind() const { return current.kind == npcdo_none ? npcdo_stand : current.kind; }
// After Init this gives -1, the kind state's default for no action id.
int32_t SNpcAction::GetActionId() const { return state.actionId; }
// After Init this gives 0, since the controller's Init resets its frame.
int32_t SNpcAction::GetAnimFrame() const { return motion.frame; }

void SNpcAction::RunPendingCommand() {}
void SNpcAction::Step() {}
void SNpcAction::Begin(int32_t kind, uint32_t freeFlag, int32_t p1, int32_t p2, int32_t p3, uint32_t p4) {}
void SNpcAction::LeaveKind(int32_t newKind) {}
void SNpcAction::CheckSupport() {}
void SNpcAction::RefreshIdlePose(int32_t atOnce, int32_t heading) {}
void SNpcAction::TurnInPlace(int32_t heading, int32_t standAction, int32_t* turnState, int32_t atOnce,
                             int32_t playMode)
{
}
void SNpcAction::OnHeadingChanged(int32_t heading, int32_t atOnce, int32_t duration) {}
void SNpcAction::OnActionTrigger() {}
void SNpcAction::OnMotionBlocked(const int32_t displacement[3], int32_t landed) {}

bool SNpcAction::CanSkillCut(int32_t newSkillId) const { return true; }
bool SNpcAction::CanJump() const { return false; }
int32_t SNpcAction::CanSpecialAct(int32_t param) const { return 0; }
bool SNpcAction::CanScriptAct() const { return false; }
bool SNpcAction::CanMoveNow() const { return true; }
void SNpcAction::PredictPosition(SPoint3* out) const {}
bool SNpcAction::IsFallingToward(int32_t angle) const { return false; }
int32_t SNpcAction::GetSkillTargetNpc() const { return -1; }
void SNpcAction::GetMoveTarget(SPoint3* out) const {}
int32_t SNpcAction::GetMoveDirection() const { return 0; }
int32_t SNpcAction::GetMoveStyle() const { return 2; }
int32_t SNpcAction::GetJumpCount() const { return 0; }
bool SNpcAction::IsDown() const { return false; }
bool SNpcAction::IsHurtAway() const { return false; }
bool SNpcAction::IsSkillFlagged() const { return false; }
bool SNpcAction::IsInSkillWindow() const { return false; }

int32_t SNpcAction::StartLocomotion(const SPoint3& target, int32_t type, int32_t style, SActionMoveState* state,
                                    int32_t expectedDistance, int32_t value)
{
    return 0;
}
int32_t SNpcAction::StepLocomotion(int32_t type, SActionMoveState* state) { return 0; }
void SNpcAction::OrientLocomotion(int32_t direction, int32_t style, int32_t splitBody, int32_t steering,
                                  int32_t skillRun, float rate)
{
}
int32_t SNpcAction::ChooseMoveAnim(int32_t heading, int32_t style, int32_t direction, int32_t fight,
                                   int32_t wounded, int32_t* side, int32_t* canStrafe, int32_t* hasBackward) const
{
    return 0;
}
void SNpcAction::CatchUpToModel() {}
int32_t SNpcAction::SweepToward(const SPoint3& target, int32_t distance) { return 0; }
