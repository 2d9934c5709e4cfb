#pragma once
#include <cstdint>
#include <string>

#include "base/fixed_math.h"
#include "world/npc/action_motion.h"

class SSkill;

// The action state machine of a world object: what the object is doing
// (standing, moving, casting, hurt, dead, ...), advanced in 50 ms steps of
// action time scaled by the object's speed percent. Its motion controller
// (action_motion.h) plays the action's motion record.

// Action kinds.
enum ENpcDo : int32_t {
    npcdo_none = 0,
    npcdo_stand = 1,
    npcdo_run = 2,
    npcdo_skill = 3,
    npcdo_hurt = 4,
    npcdo_death = 5,
    npcdo_revive = 6,
    npcdo_specialaction = 7,
    npcdo_pick = 8,
    npcdo_attached = 9,
    npcdo_clientact = 10,
    npcdo_jump = 11,
    npcdo_getup = 12,
    npcdo_posture = 13,
    npcdo_approach = 14,
    npcdo_turn = 15,
    npcdo_num = 16,
};

// A running action (kind, p1 to p4, text) or a command being applied
// (kind, a1 to a4, text).
struct SActionBlock {
    int32_t kind = 0;
    int32_t p1 = 0;
    int32_t p2 = 0;
    int32_t p3 = 0;
    uint32_t p4 = 0;
    std::string text;
};

// The state of the running kind, one kind's at a time. Only the values the
// world object's queries read are named here; the actions change adds the
// rest of each kind's state.
struct SActionKindState {
    int32_t skillId = 0;          // skill action: the running skill
    int32_t skillFlags = 0;       // skill action: bit value 4 hit point reached
    int32_t subMotion = 0;        // skill action: 1 running, 2 jumping while casting
    int32_t hurtLanded = 0;       // hurt reaction: the landed value
    int32_t deathResting = 0;     // death: the resting value
    int32_t stateMoving = 0;      // state action: moving flag
    int32_t stateFollowUp = 255;  // state action: follow-up byte (255 none)
    int32_t attachIndex = -1;     // attached: pool index held on to
    int32_t attachRelease = -1;   // attached: release value
    int32_t jumpCorrections = 0;  // jump: corrections received
    int32_t actionId = -1;        // the action id (motion) being played
};

// The skill kind's state beyond the shared values above (the running skill
// id, its flags and its sub-motion live in SActionKindState); cleared at
// every skill start. The run of a move-cast uses the move state, a jump
// carried through the cast the body state's jump.
struct SActionSkillState {
    int32_t targetSerial = 0;  // the target object's id (mode -1), for its handle
    float rate = 1.0f;         // animation and motion rate of the cast
    int32_t steps = 0;         // steps run, at most 65,535
    int32_t pitchParam = -1;   // handed back to the caster's pitch turning
    int32_t repeatCount = 0;   // starts of the same skill in a row before this one
    int32_t turnHeading = -1;  // the rate-limited turn, -1 unset
    int32_t turnPitch = -1;
    int32_t turnExtra = -1;
    int32_t runStyle = 0;      // the move-cast run's style
};
// Bits of SActionKindState::skillFlags.
inline constexpr int32_t kSkillHitReached = 0x4;
inline constexpr int32_t kSkillCastMarked = 0x8;

// The rate-limited turn of a cast: the angle units a step turns for a
// rate in degrees per second, and the angle a step reaches: the turn state
// is the goal a casting turn set (-1 none: the cast's own direction stays);
// the cast direction moves one whole step toward it the shorter way, not
// cut at the goal.
int32_t SSkillTurnRate(int32_t degreesPerSecond);
int32_t SSkillTurnStep(int32_t turnState, int32_t wanted, int32_t step);

// The world objects' port to the skill templates, answered from the loaded
// skill table (the application registers it).
class IWorldSkillsPort;
IWorldSkillsPort* SSkillTemplatePort();

// The move kind's locomotion (also the walk of a state action, a pick-up
// and a skill's run).
struct SActionMoveState {
    int32_t style = 0;      // 1 walk, 0 run, 2 or more a skill's mixed run
    int32_t speed = 0;      // step distance in force, 0: the owner's own
    int32_t direction = 0;  // 0..65535
    int32_t targetX = 0;
    int32_t targetY = 0;
    int32_t value = 0;  // the low byte of the command's a4
    int32_t steps = 0;
    int32_t blocked = 0;
    float rate = 1.0f;  // 0.7 to 1.3
    int32_t linger = 0;  // steps left after arrival before the move stops
    int32_t type = 0;    // 1 a sub-motion, 2 split-body move, 3 plain move
};

// A jump and fall (also the jump a skill carries while it casts).
struct SNpcJumpState {
    int32_t level = 0;        // jumps taken: 1 or 2
    int32_t blocked = 0;      // the motion's first landing was seen
    int32_t done = 0;         // landed and finished
    int32_t corrections = 0;  // server corrections received
    int32_t landing = 0;      // the landing part of the animation plays
};

// Hurt, death, revive, jump and get-up.
struct SActionBodyState {
    // hurt
    int32_t downSteps = 0;  // steps to lie (hurt-away) or stagger
    int32_t stepsSinceLanding = 0;
    int32_t downCount = 0;  // steps counted after the down steps ran out
    // landed: the kind state's hurtLanded (set by the motion's landing)
    int32_t blockedDisp[3] = {0, 0, 0};
    SPoint3 blockedPos{0, 0, 0};
    int32_t blockedDispAgain[3] = {0, 0, 0};
    uint32_t blocked = 0;
    int32_t slowApex = 0;  // slow down at the top of the throw
    int32_t heavy = 0;
    // death
    int32_t lieCount = 0;  // 2, or a negative lie mode: lie without end
    int32_t timeout = 0;   // steps before the death is done anyway
    // resting: the kind state's deathResting
    // jump
    SNpcJumpState jump;
};

// The hurt command as the hurt start reads it, with the facts about the
// owner that may turn it into another hurt type.
struct SHurtCommand {
    int32_t a1 = 0;
    int32_t a2 = 0;
    int32_t a3 = 0;
    uint32_t a4 = 0;
};
struct SHurtFacts {
    int32_t inAir = 0;           // in the air, or thrown and not landed yet
    int32_t noAirHurt = 0;       // representation flag bit 3: never thrown in the air
    int32_t lying = 0;           // the owner lies down
    int32_t velocity[3] = {0, 0, 0};  // channel 0, map units per frame
    int32_t downAccel = 0;       // channel 0's downward acceleration
    int32_t landKeepSteps = 0;   // npc_hurtaway_landkeep_frame
    int32_t pushStaggerFrames = 0;  // the frame count of action 17
    int32_t defaultGravity = 1;
};
// The hurt command after the in-air and lying rules and the default gravity.
SHurtCommand SAdjustHurtCommand(const SHurtCommand& in, const SHurtFacts& facts);
// The play rate of a thrown hurt and whether it slows down at the apex:
// choice is a4's low byte, gravity its third byte, vz a3's high half, and
// holdEnd the end frame of the motion's second segment (or first, or the
// frame count).
struct SHurtAwayRate {
    float rate = 1.0f;
    int32_t slowApex = 0;
};
SHurtAwayRate SHurtAwayPlayRate(int32_t choice, int32_t gravity, int32_t vz, int32_t holdEnd);
// A death's lie count and time-out for the signed lie mode of its command.
void SDeathLieTimeout(int32_t lieMode, int32_t* lieCount, int32_t* timeout);
// Above this height (map units) a settling owner falls instead of being put
// on the ground.
inline constexpr int32_t kSettleFallHeight = 100;

// State action, pick-up, attachment, client animation, posture, approach and
// timed turn.
struct SActionMiscState {
    // state action and pick-up walk
    int32_t walking = 0;
    SActionMoveState walk;
    int32_t turnState = 256;  // the running turn animation, 256 none
    float rate = 1.0f;
    // pick-up
    int32_t pickDone = 0;
    int32_t startHeading = 0;
    // attachment: the holder slot and the release countdown are the kind
    // state's attachIndex and attachRelease
    // posture
    int32_t hitMark = 0;
    // approach
    int32_t approachMode = 0;
    int32_t approachSteps = 0;
    int32_t syncedSteps = 0;
};

// An attachment node name from its common.ini format ("CatchTagFmt",
// "CatchedTagFmt", "CommonRideTagName", "CommonRideSeatName") and the seat.
std::string SAttachNodeName(const char* format, int32_t value);

// The heading of a timed turn from its start heading, direction (1 one way,
// else the other), rate percent (0 counts as 1) and the motion's progress.
int32_t STimedTurnHeading(int32_t start, int32_t direction, int32_t ratePercent, int32_t frame, int32_t frameCount,
                          int32_t ended);

// The idle-show choice among the candidates the figure has (0, 1 or 2 of
// them, in order): `preferred` is the index of the one to take without a
// draw (-1 none). One percent draw of the logic random generator for two
// candidates.
int32_t SChooseIdleShowOf(const int32_t* candidates, int32_t count, int32_t preferred, int32_t previousShow);

struct SNpcAction {
    int32_t owner = -1;
    SActionBlock previous;
    SActionBlock current;
    SActionBlock pending;
    SActionKindState state;
    int32_t skipTicks = 0;
    int32_t holdSteps = 0;
    uint32_t remainderMs = 0;
    uint32_t free = 1;
    SActionMotion motion;
    uint32_t supportCheckTime = 0;
    uint32_t supportCheckDue = 0;
    int32_t stepDivisor = 1;
    int32_t deathStarted = 0;
    uint32_t interruptLockUntil = 0;
    // Idle: steps spent idle and the turn animation running (256 none).
    int32_t idleSteps = 0;
    int32_t idleTurnAnim = 256;

    SActionMoveState move;
    SActionBodyState body;
    SActionMiscState misc;
    SActionSkillState skill;

    // Prepares the machine for a pool slot (the world object's Init).
    void Init(int32_t ownerIndex);

    // ---- the machine: commands, the step loop, begin and leave, idle,
    // turning in place, support check, triggers
    void RunPendingCommand();
    void Step();
    void Begin(int32_t kind, uint32_t freeFlag, int32_t p1, int32_t p2, int32_t p3, uint32_t p4);
    void LeaveKind(int32_t newKind);
    void CheckSupport();
    // The support check's answer to no support under the owner, by kind.
    void FallWithoutSupport();
    void RefreshIdlePose(int32_t atOnce, int32_t heading);
    void TurnInPlace(int32_t heading, int32_t standAction, int32_t* turnState, int32_t atOnce, int32_t playMode);
    void OnHeadingChanged(int32_t heading, int32_t atOnce, int32_t duration);
    void OnActionTrigger();
    void OnMotionBlocked(const int32_t displacement[3], int32_t landed);
    // The thrown hurt, the thrown death and the jump note where their
    // flight was stopped and whether it landed.
    void OnBodyBlocked(const int32_t displacement[3], int32_t landed);

    // ---- the queries
    bool CanSkillCut(int32_t newSkillId) const;
    bool CanJump() const;
    int32_t CanSpecialAct(int32_t param) const;
    bool CanScriptAct() const;
    bool CanMoveNow() const;
    void PredictPosition(SPoint3* out) const;
    bool IsFallingToward(int32_t angle) const;
    int32_t GetSkillTargetNpc() const;
    void GetMoveTarget(SPoint3* out) const;
    int32_t GetMoveDirection() const;
    int32_t GetMoveStyle() const;
    int32_t GetJumpCount() const;
    bool IsDown() const;
    bool IsHurtAway() const;
    bool IsSkillFlagged() const;
    bool IsInSkillWindow() const;
    // The skill branch of IsInterruptible.
    bool IsSkillInterruptible() const;
    // A move, a move-cast's run or a moving state action runs.
    bool HasLocomotion() const;

    // ---- the move and locomotion
    int32_t StartLocomotion(const SPoint3& target, int32_t type, int32_t style, SActionMoveState* state,
                            int32_t expectedDistance, int32_t value);
    int32_t StepLocomotion(int32_t type, SActionMoveState* state);
    void OrientLocomotion(int32_t direction, int32_t style, int32_t splitBody, int32_t steering, int32_t skillRun,
                          float rate);
    int32_t ChooseMoveAnim(int32_t heading, int32_t style, int32_t direction, int32_t fight, int32_t wounded,
                           int32_t* side, int32_t* canStrafe, int32_t* hasBackward) const;
    void CatchUpToModel();
    int32_t SweepToward(const SPoint3& target, int32_t distance, SPoint3* reached = nullptr) const;
    void StepMove();

    // ---- hurt, death, revive, jump, get-up
    int32_t BeginHurt();
    int32_t BeginDeath();
    int32_t BeginRevive();
    int32_t BeginJump();
    int32_t StartGetUp();
    void StepHurt();
    void StepDeath();
    void StepRevive();
    // The jump kind's step on its own state: free once landed, idle when the
    // motion has ended. Answers whether the jump is done.
    int32_t StepJump(int32_t withAnimation);
    // The jump and fall on a given state (the skill's jump uses its own).
    int32_t StepJump(SNpcJumpState* jump, int32_t withAnimation);
    void SettleOnGround();
    void StartFallImpulse();
    void OnApex(int32_t flag);

    // ---- state action, pick-up, attachment, client animation, posture,
    // approach, timed turn
    int32_t BeginStateAction();
    int32_t BeginPickup();
    int32_t BeginAttach();
    int32_t BeginClientAct();
    int32_t BeginPosture();
    int32_t BeginApproach();
    int32_t BeginTimedTurn();
    void StepStateAction();
    void StepPickup();
    void StepAttach();
    void StepPosture();
    void StepApproach();
    void StepTimedTurn();
    void TurnStateTo(int32_t heading, int32_t atOnce);
    int32_t ChooseIdleShow(int32_t previousShow) const;
    void SyncApproach(int32_t mode, int32_t step);
    // Writes a local command to the pending block, runs its start and
    // clears the pending kind; the start's result.
    int32_t StartLocal(int32_t kind, int32_t a1, int32_t a2, int32_t a3, uint32_t a4, int32_t (SNpcAction::*begin)());
    // The pick-up animation's trigger: frees the action and, for the own
    // avatar, asks the server once for the object.
    void OnPickupTrigger();

    // ---- the skill kind (npc_action_skill.cpp)
    // The start gate of a skill command in the pending block: 1 refused,
    // 0 started.
    int32_t StartSkillGate();
    void BeginSkill(SSkill* skillObj);
    void StepSkill();
    void EndSkill();
    void MarkSkillCast(int32_t quiet);
    int32_t MarkSkillCastBy(int32_t reason);
    int32_t ReaimMoveCast();
    void GetSkillTargetPoint(SPoint3* out) const;
    void OnHitWhileCasting();
    // The rate-limited turn of a step, and the turn it ends in (the cast
    // direction stored, the heading set, the pitch applied).
    void StepSkillTurn();
    void TurnForCast(int32_t heading, int32_t pitch, int32_t pitchParam);
    // The skill kind's part of leaving it for `newKind`.
    void LeaveSkill(int32_t newKind);
    // The kind-3 command: the target id turned into a slot, a non-own
    // caster given the skill, then the start gate.
    void ApplySkillCommand(int32_t extra);

    // ---- the commands and local starts other objects call
    // One tick with the elapsed (scaled) milliseconds.
    void Tick(uint32_t elapsedMs);
    void ApplyCommand(int32_t kind, int32_t a1, int32_t a2, int32_t a3, uint32_t a4, int32_t extra);
    void StopToIdle(int32_t forced);
    void HoldIdle(int32_t steps);
    void OnRepresentChanged();
    void OnModelCreated();
    void PlayShowPose();
    void ReapplyAnimation();
    void RefreshMotion();
    void SetHeading(int32_t heading, int32_t notify, int32_t value);
    void MarkMoved();
    // The move command a1 to a4: target x, y, style (1 walk, else run),
    // expected distance << 8 | value. 0 refused for now, 1 otherwise.
    int32_t StartMove(int32_t x, int32_t y, int32_t style, int32_t value);
    int32_t StartSkill(int32_t skillId, int32_t a2, int32_t a3, uint32_t a4);
    // A hurt from a packed command (a1 to a4 as the server sends them).
    int32_t StartHurt(int32_t a1, int32_t a2, int32_t a3, uint32_t a4);
    // A client-side hit: packs its fields (slow, choice and gravity as their
    // low bytes) and starts it.
    int32_t StartHurt(int32_t family, int32_t slow, int32_t choice, int32_t targetAction, int32_t type, int32_t a1,
                      int32_t a2, int32_t heavy, int32_t gravity, int32_t downSteps);
    int32_t StartDeath(int32_t family, int32_t lie, int32_t a1, int32_t a2, int32_t a3);
    // heading: 0..65535, or -1 (any value outside) to keep the current one.
    int32_t StartStateAction(int32_t entryMode, int32_t flags, int32_t playCount, int32_t actionId, int32_t heading,
                             int32_t freeValue, int32_t ratePercent, int32_t interruptible);
    void EndStateAction();
    int32_t StartPickup(int32_t groundObjectIndex);
    int32_t StartApproach(const SPoint3& point, int32_t distancePerStep);
    void CorrectJump(int32_t vx, int32_t vy, int32_t vz);
    void ResyncMotion(int32_t frame, const int32_t velocity[3]);
    void TurnModelTo(int32_t pitch, int32_t atOnce);
    int32_t SetSkillTurnState(int32_t heading, int32_t pitch, int32_t pitchParam);
    void StoreCastDirection(int32_t heading, int32_t pitch, int32_t pitchParam);
    int32_t GetSkillTurnParam() const;
    bool IsInterruptible() const;
    int32_t GetKind() const;
    // The running kind's sub-state: a hurt's type (1 stagger, 2 thrown,
    // 3 pushed), a skill's sub-motion (1 running, 2 jumping); 0 otherwise.
    int32_t GetSubState() const;
    int32_t GetActionId() const;
    int32_t GetAnimFrame() const;
};
