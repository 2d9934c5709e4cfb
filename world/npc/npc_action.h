#pragma once
#include <cstdint>
#include <string>

#include "base/fixed_math.h"

// The action state machine of a world object and its motion controller.
// The fields and the initialisation are here; the kinds, the ticks and the
// commands come with the actions change: until then their bodies do nothing
// and the queries answer the idle state.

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

// One impulse channel of the motion controller; velocity and acceleration
// in 1/1024 map units per frame (and per frame squared).
struct SMotionImpulse {
    int32_t velocity[3] = {0, 0, 0};
    int32_t accel[3] = {0, 0, 0};
    int32_t flags = 0;      // bit 0: limited distance
    int32_t remaining = 0;  // map units, with bit 0
};

// The motion controller: plays an action's motion record in 50 ms frames.
struct SActionMotion {
    int32_t action = -1;
    float rate = 1.0f;
    int32_t aheadFrame = 0;
    int32_t frame = 0;
    int32_t remainderMs = 0;
    int32_t keyCursor = -1;
    int32_t frameVelocity[3] = {0, 0, 0};
    int32_t segment = -1;
    int32_t moveMode = 0;
    int32_t pathFlag = 0;
    int32_t group = -1;
    uint32_t apexFlags = 0;
    int32_t noDisplacement = 0;
    SPoint3 target{-1, -1, -1};
    int32_t playParam = 0;
    int32_t ended = 0;
    int32_t curveOn = 0;
    uint16_t serial = 0;
    SMotionImpulse channels[4];
    int32_t carry[3] = {0, 0, 0};
    int32_t owner = -1;

    // Binds the controller to its owner with nothing playing.
    void Init(int32_t ownerIndex);
    // Unbinds it (owner -1) when the world object is cleared.
    void Detach();

    // Not built yet: do nothing.
    void SetImpulse(int32_t channel, const int32_t velocity[3], const int32_t accel[3], int32_t flags,
                    int32_t remaining);
    void GetGravityImpulse(int32_t velocity[3], int32_t accel[3]) const;
    void SetGravityImpulse(const int32_t velocity[3]);
    void JumpToFrame(int32_t frame);
    void JumpToHold(int32_t a, int32_t b, int32_t c, int32_t d);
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

    // Prepares the machine for a pool slot (the world object's Init).
    void Init(int32_t ownerIndex);

    // ---- not built yet: the bodies do nothing; queries answer idle.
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
    int32_t StartMove(int32_t x, int32_t y, int32_t z, int32_t value);
    int32_t StartSkill(int32_t skillId, int32_t a2, int32_t a3, uint32_t a4);
    int32_t StartHurt(int32_t a1, int32_t a2, int32_t a3, uint32_t a4);
    int32_t StartDeath(int32_t family, int32_t lie, int32_t a1, int32_t a2, int32_t a3);
    int32_t StartStateAction(int32_t playKind, int32_t a, int32_t first, int32_t actionId, int32_t b, int32_t second,
                             int32_t rate, int32_t third);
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
    int32_t GetActionId() const;
    int32_t GetAnimFrame() const;
};
