/*
 * Sets up and unbinds a world object's motion controller and stores what its setters are given:
 * frame, move mode, path flag and curve. The queries give fixed answers: the motion has ended,
 * there are no frames, holds or segments (-1), it is past the free frame and near the hit point.
 * The gravity and frame velocity readers write zeros. Init must come first for each pool slot,
 * since it binds the owner index that Detach later sets back to -1.
 */
#include "world/npc/action_motion.h"

#include "world/npc/npc_motion.h"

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

// Bodies below are filled in by the motion change.
void SActionMotion::Start(int32_t actionId, float playRate, int32_t curve, int32_t param, int32_t noDisplace) {}
// Only the ended flag changes; frame, impulses and owner stay as they were.
void SActionMotion::Release() { ended = 1; }
void SActionMotion::Step(int32_t ms) {}
bool SActionMotion::HasEnded() const { return true; }
int32_t SActionMotion::GetFrameCount() const { return 0; }
bool SActionMotion::IsSplitBody(int32_t actionId) const { return false; }
bool SActionMotion::IsPastFreeFrame() const { return true; }
bool SActionMotion::IsNearHitPoint() const { return true; }
int32_t SActionMotion::GetFirstSegmentFrame() const { return -1; }
int32_t SActionMotion::GetFirstHoldStart() const { return -1; }
int32_t SActionMotion::GetLandingFrames() const { return 0; }
bool SActionMotion::HasAirHold() const { return false; }
bool SActionMotion::IsHoldMoving() const { return false; }
void SActionMotion::SetFrame(int32_t frameIndex) { frame = frameIndex; }
void SActionMotion::JumpToFrame(int32_t frameIndex) {}
void SActionMotion::SkipActiveHold() {}
bool SActionMotion::JumpToHold(int32_t what, int32_t param, int32_t last, int32_t channel) { return false; }
void SActionMotion::StartAtFirstHold() {}
void SActionMotion::SetMoveMode(int32_t mode) { moveMode = mode; }
void SActionMotion::SetPathFlag(int32_t flag) { pathFlag = flag; }
void SActionMotion::SetImpulse(int32_t channel, const int32_t velocity[3], const int32_t accel[3], int32_t flags,
                               int32_t remaining, int32_t raw)
{
}
void SActionMotion::SetGravityImpulse(const int32_t accel[3], const int32_t velocity[3], int32_t raw) {}
void SActionMotion::GetGravityImpulse(int32_t accel[3], int32_t velocity[3]) const
{
    // Both output arrays are fully overwritten, so callers such as IsFallingToward may pass them
    // in without setting them first.
    for (int i = 0; i < 3; ++i) {
        accel[i] = 0;
        velocity[i] = 0;
    }
}
bool SActionMotion::IsGravityVelocityZero() const { return true; }
void SActionMotion::GetFrameVelocity(int32_t out[3]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = 0;
}
void SActionMotion::Predict(int32_t ms, SPoint3* out) const {}
void SActionMotion::SetCurve(int32_t on) { curveOn = on; }

void SOnActionMotionEnd(int32_t argument) {}
