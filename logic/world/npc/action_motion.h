#pragma once
#include <cstdint>

#include "base/fixed_math.h"

struct SNpc;
struct SNpcMotion;

// The motion controller of a world object's action: plays the action's
// motion record ("MotionCfg") in 50 ms frames, with its hold segments and
// four impulse channels traced through the map geometry.

// One impulse channel; velocity and acceleration in 1/1024 map units per
// frame (and per frame squared).
struct SMotionImpulse {
    int32_t velocity[3] = {0, 0, 0};
    int32_t accel[3] = {0, 0, 0};
    int32_t flags = 0;      // bit 0: limited distance
    int32_t remaining = 0;  // map units, with bit 0
};

// The part of the play state that a prediction runs on a copy of.
struct SMotionPlayState {
    int32_t keyCursor = -1;
    int32_t segment = -1;
    int32_t frameVelocity[3] = {0, 0, 0};
};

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

    void Start(int32_t actionId, float playRate, int32_t curve, int32_t param, int32_t noDisplace);
    void Release();
    void Step(int32_t ms);
    bool HasEnded() const;
    int32_t GetFrameCount() const;
    bool IsSplitBody(int32_t actionId) const;
    bool IsPastFreeFrame() const;
    bool IsNearHitPoint() const;
    int32_t GetFirstSegmentFrame() const;
    int32_t GetFirstHoldStart() const;
    int32_t GetLandingFrames() const;
    bool HasAirHold() const;
    bool IsHoldMoving() const;
    void SetFrame(int32_t frameIndex);
    void JumpToFrame(int32_t frameIndex);
    void SkipActiveHold();
    bool JumpToHold(int32_t what, int32_t param, int32_t last, int32_t channel);
    void StartAtFirstHold();
    void SetMoveMode(int32_t mode);
    void SetPathFlag(int32_t flag);
    // Velocity and acceleration in map units unless raw.
    void SetImpulse(int32_t channel, const int32_t velocity[3], const int32_t accel[3], int32_t flags,
                    int32_t remaining, int32_t raw = 0);
    // Note the order: acceleration first.
    void SetGravityImpulse(const int32_t accel[3], const int32_t velocity[3], int32_t raw = 0);
    void GetGravityImpulse(int32_t accel[3], int32_t velocity[3]) const;
    bool IsGravityVelocityZero() const;
    void GetFrameVelocity(int32_t out[3]) const;
    void Predict(int32_t ms, SPoint3* out) const;
    void SetCurve(int32_t on);

    // The record playing: the owner's figure, the group at the start and
    // the action; null when none.
    const SNpcMotion* Record() const;

private:
    enum : int32_t { kReprStart = 0, kReprUpdate = 1, kReprPlay = 2 };
    // The representation starts, continues or plays the motion from a
    // segment.
    void ContinueFromSegment(int32_t index, int32_t how);
    void StepFrame(SNpc& npc);
    // Scaled by the model scale and turned by the heading.
    void ToWorld(const SNpc& npc, const int32_t in[3], int32_t out[3]) const;
    void OwnDisplacement(const SNpcMotion& rec, int32_t f, SMotionPlayState* st, int32_t out[3]) const;
    void ImpulseDisplacement(SNpc& npc, int32_t out[3]);
    void PassApex(SNpc& npc, int64_t az);
    void Block(int32_t kind, int32_t d[3]);
    int32_t Apply(SNpc& npc, int32_t d[3]);
    // The next frame from f; `live` lets the segments act (the
    // representation, move mode, path flag), a prediction only reads.
    int32_t NextFrame(const SNpcMotion* rec, int32_t f, int32_t vertical, SMotionPlayState* st, bool live);
    int32_t EvaluateSegment(const SNpcMotion& rec, int32_t index, int32_t f, int32_t vertical, SMotionPlayState* st,
                            bool live);
};

// The graphics library's end-of-animation callback; the argument is
// owner x 65536 + serial.
void SOnActionMotionEnd(int32_t argument);
// The trigger hook's callback (same argument): the owner's action machine
// hears that its animation reached the action's trigger.
void SOnActionMotionTrigger(int32_t argument);
