/*
 * Turns the owner's current action animation into movement, one 50 ms frame at a time, and moves
 * the owner through the map's geometry. Start looks up the motion record by figure, animation
 * group and action, bumps the serial and registers end and trigger hooks keyed by owner × 65536 +
 * serial. Step converts elapsed time, scaled by the play rate, into frames. Each StepFrame adds
 * the record's own displacement (keys, or the active hold segment) to four impulse channels kept
 * in 1/1024 units, scales the sum, applies it, then picks the next frame through the segment
 * rules. Predict runs the same frames on a copy, and SetCurve pushes the summed channel rates to
 * the active model whenever they change.
 */
#include "world/npc/action_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "config/map_tables.h"
#include "map/map.h"
#include "map/map_geometry.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion.h"
#include "world/npc/npc_set.h"

namespace {

// One frame lasts 50 ms. Step divides elapsed time by this, and JumpToFrame multiplies by it to
// get the action time: frame 6 is 300 ms.
constexpr int32_t kFrameMs = 50;
// Attribute index of the model scale percentage (its final part). At 100, displacements pass
// through unchanged.
constexpr int32_t kModelScaleAttr = 59;
constexpr int32_t kFixedShift = 10;  // impulses are kept in 1/1024 units

// Segment condition types.
constexpr int32_t kCondVertical = 1;
constexpr int32_t kCondAlways = 2;
constexpr int32_t kCondInAir = 3;
constexpr int32_t kCondOnGround = 4;
// Segment types besides the hold.
constexpr int32_t kSegSetMoveMode = 2;
constexpr int32_t kSegSetPathFlag = 3;

// Blocking kinds and responses.
constexpr int32_t kBlockDown = 4;
constexpr int32_t kBlockGround = 7;
// Used by Block when there is no record. It sets both response bits: stop velocity along the
// blocked direction, and clear every channel on a downward stop.
constexpr int32_t kDefaultResponse = 3;

// Position update kinds handed to SNpc::MoveTo.
constexpr int32_t kRepresentNone = 0;
// Apply hands MoveTo kRepresentNone while the curve is on and kRepresentStep otherwise. PassApex
// resends with kRepresentResend after changing the speed.
constexpr int32_t kRepresentStep = 4;
constexpr int32_t kRepresentResend = 5;

// A negative owner, as Detach leaves it, yields null without a lookup.
SNpc* OwnerOf(int32_t owner) { return owner >= 0 ? SGetNpc(owner) : nullptr; }

int32_t ScalePercent(const SNpc& npc) { return npc.m_attrs[kModelScaleAttr].parts[kNpcAttrPartFinal]; }

// The product is taken in 64 bits so large values do not overflow, and the division truncates
// toward zero: 1000 at 150 gives 1500, and -7 at 50 gives -3.
int32_t Scaled(int32_t v, int32_t percent) { return static_cast<int32_t>(int64_t{v} * percent / 100); }

// Saturates to the int32 range instead of wrapping, for every fixed-point result stored back into
// 32-bit fields.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Support state of the owner: 0 in the air, 1 on the ground.
int32_t Support(SNpc& npc) { return npc.GetPosBlockState(); }

bool IsHold(const SNpcMotionSegment& s) { return s.v[kSegType] == kSegTypeHold; }

// The context is the hook argument built in Start, cast back to 32 bits before HookOwner decodes
// it.
void EndHook(int32_t, uintptr_t context, int32_t, int32_t) { SOnActionMotionEnd(static_cast<int32_t>(context)); }
void TriggerHook(int32_t, uintptr_t context, int32_t, int32_t)
{
    SOnActionMotionTrigger(static_cast<int32_t>(context));
}

// The owner a hook argument (owner x 65536 + serial) names, while its motion
// still plays the start that registered the hook; null for a stale one.
SNpc* HookOwner(int32_t argument)
{
    // The shift is unsigned, so the top half is read as the owner. Owner 3 and serial 2 give
    // 196610, which splits back into 3 and 2.
    const int32_t owner = static_cast<int32_t>(static_cast<uint32_t>(argument) >> 16);
    const uint16_t serial = static_cast<uint16_t>(argument & 0xFFFF);
    SNpc* npc = OwnerOf(owner);
    return npc != nullptr && npc->m_action.motion.serial == serial ? npc : nullptr;
}

void ZeroVelocity(SMotionImpulse& c)
{
    for (int32_t& v : c.velocity)
        v = 0;
}

// A channel is idle only when every velocity and acceleration component is zero; its flags and
// remaining distance do not count.
bool ChannelIdle(const SMotionImpulse& c)
{
    for (int a = 0; a < 3; ++a)
        if (c.velocity[a] != 0 || c.accel[a] != 0)
            return false;
    return true;
}

// Signed shift to whole units (toward minus infinity, like the carry).
int32_t Whole(int64_t fixed) { return Clamp32(fixed >> kFixedShift); }

} // namespace

// ---------------------------------------------------------------- set-up

void SActionMotion::Init(int32_t ownerIndex)
{
    *this = SActionMotion();
    // Every field is first reset by default construction, so only the values that differ from the
    // defaults are set here.
    owner = ownerIndex;
    // A fresh controller walks (mode 1) and has no displacement of its own
    // until an action's motion gives one.
    moveMode = 1;
    noDisplacement = 1;
}

void SActionMotion::Detach() { owner = -1; }

const SNpcMotion* SActionMotion::Record() const
{
    // Record uses the group saved by Start, so a later group change does not silently switch
    // records; Step releases the motion instead. With no saved group it falls back to the owner's
    // current group.
    if (action < 0)
        return nullptr;
    SNpc* npc = OwnerOf(owner);
    if (npc == nullptr)
        return nullptr;
    return SFindAniEntry(npc->GetFigureId(), group >= 0 ? group : npc->GetAniGroup(), action, SGetMotionTable());
}

void SActionMotion::Start(int32_t actionId, float playRate, int32_t curve, int32_t param, int32_t noDisplace)
{
    SNpc* npc = OwnerOf(owner);
    if (npc == nullptr)
        return;
    const int32_t currentGroup = npc->GetAniGroup();
    // An action missing for this figure and group releases the current motion rather than starting
    // anything.
    if (SFindAniEntry(npc->GetFigureId(), currentGroup, actionId, SGetMotionTable()) == nullptr) {
        Release();
        return;
    }
    rate = playRate;
    action = actionId;
    group = currentGroup;
    playParam = param;
    noDisplacement = noDisplace;
    frame = 0;
    remainderMs = 0;
    for (int32_t& v : frameVelocity)
        v = 0;
    apexFlags = 0;
    keyCursor = -1;
    segment = -1;
    target = SPoint3{-1, -1, -1};
    // rec cannot be null here: Record repeats the lookup that just succeeded, with the same
    // figure, group and action.
    const SNpcMotion* rec = Record();
    moveMode = rec->moveMode;
    pathFlag = rec->pathFlag;
    // The new serial makes hooks registered by earlier starts stale: HookOwner rejects any
    // argument whose low 16 bits no longer match.
    ++serial;
    ended = 0;
    const auto hookArgument = static_cast<uintptr_t>(static_cast<uint32_t>(owner) * 65536u + serial);
    npc->m_represent.SetActionEndHook(actionId, &EndHook, hookArgument);
    npc->m_represent.SetActionTriggerHook(actionId, &TriggerHook, hookArgument);
    // SetCurve runs last, so the model's rates reflect the new play rate.
    SetCurve(curve);
}

void SActionMotion::Release()
{
    // The hooks are cleared only for the action being released, and only while the owner still
    // exists. The mode and path flag go back to 1.
    ended = 1;
    if (SNpc* npc = OwnerOf(owner); npc != nullptr && action >= 0) {
        npc->m_represent.SetActionEndHook(action, nullptr, 0);
        npc->m_represent.SetActionTriggerHook(action, nullptr, 0);
    }
    SetCurve(0);
    rate = 1.0f;
    action = -1;
    group = -1;
    segment = -1;
    moveMode = 1;
    pathFlag = 1;
    frame = 0;
    remainderMs = 0;
    for (int32_t& v : frameVelocity)
        v = 0;
}

// ---------------------------------------------------------------- queries

bool SActionMotion::HasEnded() const
{
    // A detached controller counts as ended. The ended flag alone is not enough: the motion ends
    // only once the frame reaches the record's frame count, or when the record is gone.
    if (OwnerOf(owner) == nullptr)
        return true;
    if (ended == 0)
        return false;
    const SNpcMotion* rec = Record();
    return rec == nullptr || frame >= rec->frameCount;
}

int32_t SActionMotion::GetFrameCount() const
{
    const SNpcMotion* rec = Record();
    return rec != nullptr ? rec->frameCount : 0;
}

bool SActionMotion::IsSplitBody(int32_t actionId) const
{
    SNpc* npc = OwnerOf(owner);
    if (npc == nullptr)
        return false;
    const SNpcMotion* rec = SFindAniEntry(npc->GetFigureId(), npc->GetAniGroup(), actionId, SGetMotionTable());
    return rec != nullptr && rec->upperNibble != 0;
}

bool SActionMotion::IsPastFreeFrame() const
{
    const SNpcMotion* rec = Record();
    return rec == nullptr || frame >= rec->actionFrameHigh;
}

bool SActionMotion::IsNearHitPoint() const
{
    const SNpcMotion* rec = Record();
    if (rec == nullptr || rec->hits.empty())
        return true;
    // With a first hit at frame 10, this is true from frame 9 on. With no record or no hits it is
    // always true.
    return frame > rec->hits.front().Frame() - 2;
}

int32_t SActionMotion::GetFirstSegmentFrame() const
{
    const SNpcMotion* rec = Record();
    return rec != nullptr && !rec->segments.empty() ? rec->segments.front().v[kSegEndFrame] : -1;
}

int32_t SActionMotion::GetFirstHoldStart() const
{
    const SNpcMotion* rec = Record();
    if (rec == nullptr || rec->segments.empty() || !IsHold(rec->segments.front()))
        return -1;
    return rec->segments.front().v[kSegStart];
}

// A fixed four frames whenever a record exists. Apply ignores downward stops during these frames.
int32_t SActionMotion::GetLandingFrames() const { return Record() != nullptr ? 4 : 0; }

bool SActionMotion::HasAirHold() const
{
    const SNpcMotion* rec = Record();
    if (rec == nullptr)
        return false;
    return std::any_of(rec->segments.begin(), rec->segments.end(),
                       [](const SNpcMotionSegment& s) { return IsHold(s) && s.v[kSegCondType] == kCondInAir; });
}

bool SActionMotion::IsHoldMoving() const
{
    const SNpcMotion* rec = Record();
    if (rec == nullptr || segment < 0 || segment >= static_cast<int32_t>(rec->segments.size()))
        return false;
    // The active hold counts as moving when the absolute value of its segment velocity is above
    // 16.
    return std::abs(int64_t{rec->segments[static_cast<size_t>(segment)].v[kSegVelocity]}) > 16;
}

// ---------------------------------------------------------------- frame control

void SActionMotion::ContinueFromSegment(int32_t index, int32_t how)
{
    SNpc* npc = OwnerOf(owner);
    if (npc == nullptr)
        return;
    // kReprStart and kReprUpdate restart or update the representation's motion from the segment at
    // the owner's position. Any other value plays the segment by its index.
    switch (how) {
    case kReprStart:
        npc->m_represent.StartMotion(action, npc->m_pos, index, curveOn, playParam);
        break;
    case kReprUpdate:
        npc->m_represent.UpdateMotion(action, npc->m_pos, index, curveOn, playParam);
        break;
    default:
        npc->m_represent.PlayActionByIndex(index, action, playParam, 0, 0, 0, 0);
        break;
    }
}

void SActionMotion::SetFrame(int32_t frameIndex)
{
    frame = frameIndex;
    const SNpcMotion* rec = Record();
    if (rec == nullptr || segment < 0 || segment >= static_cast<int32_t>(rec->segments.size()))
        return;
    const SNpcMotionSegment& s = rec->segments[static_cast<size_t>(segment)];
    // A frame inside the active hold's range keeps the hold. Outside it, the hold ends and the
    // representation updates from that segment: with a hold of 5..12, setting frame 14 ends it.
    if (frameIndex >= s.v[kSegStart] && frameIndex <= s.v[kSegEndFrame])
        return;
    const int32_t ending = segment;
    segment = -1;
    ContinueFromSegment(ending, kReprUpdate);
    SetCurve(curveOn);
}

void SActionMotion::JumpToFrame(int32_t frameIndex)
{
    const SNpcMotion* rec = Record();
    // Frames up to and including the frame count are accepted. Larger ones are ignored, leaving
    // both the frame and the action time unchanged.
    if (rec == nullptr || rec->frameCount < frameIndex)
        return;
    SetFrame(frameIndex);
    if (SNpc* npc = OwnerOf(owner))
        npc->m_represent.SetActionTime(action, frameIndex * kFrameMs);
}

void SActionMotion::SkipActiveHold()
{
    const SNpcMotion* rec = Record();
    if (rec == nullptr || segment < 0 || segment >= static_cast<int32_t>(rec->segments.size()))
        return;
    const int32_t ending = segment;
    // The frame after the hold's end is capped at the frame count, so a hold ending on the last
    // frame leaves the motion at its end.
    frame = std::min(rec->segments[static_cast<size_t>(ending)].v[kSegEndFrame] + 1, rec->frameCount);
    segment = -1;
    ContinueFromSegment(ending, kReprUpdate);
    SetCurve(curveOn);
}

bool SActionMotion::JumpToHold(int32_t what, int32_t param, int32_t last, int32_t channel)
{
    const SNpcMotion* rec = Record();
    if (rec == nullptr)
        return false;
    // Finds the first hold, or the last one when last is 1. Bit 1 of what moves the frame past
    // that hold, and bit 2 plays it in the representation. The result is true whenever a hold
    // exists, even when what is 0.
    int32_t found = -1;
    for (size_t i = 0; i < rec->segments.size(); ++i)
        if (IsHold(rec->segments[i])) {
            found = static_cast<int32_t>(i);
            if (last != 1)
                break;
        }
    if (found < 0)
        return false;
    if (what & 1) {
        frame = std::min(rec->segments[static_cast<size_t>(found)].v[kSegEndFrame] + 1, rec->frameCount);
        segment = -1;
    }
    if (what & 2) {
        if (SNpc* npc = OwnerOf(owner))
            npc->m_represent.PlayActionByIndex(found, action, param, channel, 0, 0, 0);
    }
    return true;
}

void SActionMotion::StartAtFirstHold()
{
    const SNpcMotion* rec = Record();
    if (rec == nullptr || rec->segments.empty() || !IsHold(rec->segments.front()))
        return;
    SetFrame(rec->segments.front().v[kSegStart]);
    ContinueFromSegment(0, kReprPlay);
}

void SActionMotion::SetMoveMode(int32_t mode)
{
    moveMode = mode;
    if (SNpc* npc = OwnerOf(owner))
        npc->m_represent.UpdateMotion(action, npc->m_pos, segment, curveOn, playParam);
    SetCurve(curveOn);
}

void SActionMotion::SetPathFlag(int32_t flag)
{
    pathFlag = flag;
    if (SNpc* npc = OwnerOf(owner))
        npc->m_represent.UpdateMotion(action, npc->m_pos, segment, curveOn, playParam);
    SetCurve(curveOn);
}

// ---------------------------------------------------------------- impulses

void SActionMotion::SetImpulse(int32_t channel, const int32_t velocity[3], const int32_t accel[3], int32_t flags,
                               int32_t remaining, int32_t raw)
{
    // Channel 0 carries gravity and channels 2 and 3 carry the pushes that Step checks. Unless raw
    // is set, whole units are scaled to 1/1024: 3 becomes 3072.
    if (channel < 0 || channel > 3 || OwnerOf(owner) == nullptr)
        return;
    SMotionImpulse& c = channels[channel];
    for (int a = 0; a < 3; ++a) {
        c.velocity[a] = raw ? velocity[a] : Clamp32(int64_t{velocity[a]} * 1024);
        c.accel[a] = raw ? accel[a] : Clamp32(int64_t{accel[a]} * 1024);
    }
    c.flags = flags;
    c.remaining = remaining;
    if (curveOn)
        SetCurve(curveOn);
}

void SActionMotion::SetGravityImpulse(const int32_t accel[3], const int32_t velocity[3], int32_t raw)
{
    // Channel 0 keeps its flags and remaining distance. Mind the argument order: the acceleration
    // comes first here, the velocity first in SetImpulse.
    SetImpulse(0, velocity, accel, channels[0].flags, channels[0].remaining, raw);
}

void SActionMotion::GetGravityImpulse(int32_t accel[3], int32_t velocity[3]) const
{
    for (int a = 0; a < 3; ++a) {
        // Converts back to whole units, rounding toward minus infinity.
        accel[a] = channels[0].accel[a] >> kFixedShift;
        velocity[a] = channels[0].velocity[a] >> kFixedShift;
    }
}

bool SActionMotion::IsGravityVelocityZero() const
{
    if (OwnerOf(owner) == nullptr)
        return true;
    const int32_t* v = channels[0].velocity;
    return v[0] == 0 && v[1] == 0 && v[2] == 0;
}

// ---------------------------------------------------------------- the step

void SActionMotion::ToWorld(const SNpc& npc, const int32_t in[3], int32_t out[3]) const
{
    const int32_t percent = ScalePercent(npc);
    // x and y are scaled, then rotated by the owner's heading; z passes through untouched.
    g_MathUtility.Rotate2D(npc.m_nHeading, Scaled(in[0], percent), Scaled(in[1], percent), out[0], out[1]);
    out[2] = in[2];
}

void SActionMotion::GetFrameVelocity(int32_t out[3]) const
{
    for (int a = 0; a < 3; ++a)
        out[a] = 0;
    SNpc* npc = OwnerOf(owner);
    if (npc == nullptr)
        return;
    int32_t v[3];
    for (int a = 0; a < 3; ++a)
        v[a] = Clamp32(static_cast<int64_t>(static_cast<double>(frameVelocity[a]) * rate));
    ToWorld(*npc, v, out);
}

void SActionMotion::OwnDisplacement(const SNpcMotion& rec, int32_t f, SMotionPlayState* st, int32_t out[3]) const
{
    for (int a = 0; a < 3; ++a)
        out[a] = 0;
    if (noDisplacement)
        return;
    // Outside a hold, the displacement is the key whose frame equals f. The search starts just
    // after the last key found, then again from key 0. With no matching key the displacement and
    // the frame velocity are both zero.
    if (st->segment < 0 || st->segment >= static_cast<int32_t>(rec.segments.size())) {
        const int32_t count = static_cast<int32_t>(rec.keys.size());
        int32_t found = -1;
        for (int32_t i = st->keyCursor + 1; i >= 0 && i < count && found < 0; ++i)
            if (rec.keys[static_cast<size_t>(i)].frame == f)
                found = i;
        for (int32_t i = 0; i < count && found < 0; ++i)
            if (rec.keys[static_cast<size_t>(i)].frame == f)
                found = i;
        if (found >= 0) {
            st->keyCursor = found;
            for (int a = 0; a < 3; ++a)
                st->frameVelocity[a] = rec.keys[static_cast<size_t>(found)].d[a];
        } else {
            for (int32_t& v : st->frameVelocity)
                v = 0;
        }
        for (int a = 0; a < 3; ++a)
            out[a] = st->frameVelocity[a];
        return;
    }
    // Inside a hold the motion accelerates uniformly: d = v + a/2, then v becomes v + a. With v 10
    // and a 4, d is 12 and v becomes 14. The division truncates, so v 0 and a -1 give d 0.
    const SNpcMotionSegment& s = rec.segments[static_cast<size_t>(st->segment)];
    for (int a = 0; a < 3; ++a) {
        const int64_t acc = s.v[kSegAccel + a];
        const int64_t old = st->frameVelocity[a];
        out[a] = Clamp32((acc + 2 * old) / 2);
        st->frameVelocity[a] = Clamp32(old + acc);
    }
}

void SActionMotion::ImpulseDisplacement(SNpc& npc, int32_t out[3])
{
    int64_t sum[3] = {0, 0, 0};
    for (int ch = 0; ch < 4; ++ch) {
        SMotionImpulse& c = channels[ch];
        if (ChannelIdle(c))
            continue;
        // Flag bit 1 limits the channel to its remaining distance in whole units. Once that is
        // used up, the velocity is zeroed but the acceleration stays, and the curve is refreshed.
        const bool limited = (c.flags & 1) != 0;
        if (limited && c.remaining <= 0) {
            ZeroVelocity(c);
            if (curveOn)
                SetCurve(curveOn);
            continue;
        }
        int64_t acc[3] = {c.accel[0], c.accel[1], c.accel[2]};
        // A falling body keeps falling: gravity never rounds to nothing.
        if (acc[2] < 0)
            acc[2] = std::min<int64_t>(acc[2], -1);
        int64_t d[3];
        for (int a = 0; a < 3; ++a)
            d[a] = (acc[a] + 2 * int64_t{c.velocity[a]}) / 2;
        // The step's length in whole units is compared with the remaining distance. A step of
        // length 8 with 5 remaining is cut to 5 along the same direction, and remaining becomes 0.
        if (limited) {
            const uint64_t sq = static_cast<uint64_t>(d[0] * d[0]) + static_cast<uint64_t>(d[1] * d[1]) +
                                static_cast<uint64_t>(d[2] * d[2]);
            const int64_t length = static_cast<int64_t>(g_MathUtility.LengthOfSquared(sq)) >> kFixedShift;
            if (c.remaining < length) {
                SPoint3 p{0, 0, 0};
                const SPoint3 dir{Clamp32(d[0]), Clamp32(d[1]), Clamp32(d[2])};
                SMoveAlongVector(p, dir, Clamp32(int64_t{c.remaining} << kFixedShift));
                d[0] = p.x, d[1] = p.y, d[2] = p.z;
                c.remaining = 0;
            } else {
                c.remaining = Clamp32(c.remaining - length);
            }
        }
        // The velocity advances only after the displacement has used the old one, matching the
        // half-step rule above.
        for (int a = 0; a < 3; ++a) {
            sum[a] += d[a];
            c.velocity[a] = Clamp32(int64_t{c.velocity[a]} + acc[a]);
        }
        // The apex is tracked only on the gravity channel, and only while it accelerates downward.
        if (ch == 0 && acc[2] < 0)
            PassApex(npc, acc[2]);
    }
    for (int a = 0; a < 3; ++a) {
        // Per axis, the fraction left over from the whole units is kept in the carry, so slow
        // motion accumulates: 512 per frame moves 0, then 1, then 0, then 1.
        const int64_t total = sum[a] + carry[a];
        out[a] = Whole(total);
        carry[a] = static_cast<int32_t>(total & ((1 << kFixedShift) - 1));
    }
}

void SActionMotion::PassApex(SNpc& npc, int64_t az)
{
    // Bit 1 marks the top of the arc: it is set once the upward speed is no more than twice the
    // gravity step, and OnApex(1) fires. Bit 2 marks a real fall, at vz ≤ -2g. With g 1024, bit 1
    // is set at vz ≤ 2048.
    const int64_t vz = channels[0].velocity[2];
    const int64_t g = -az;
    if ((apexFlags & 1) == 0) {
        if (vz <= 2 * g) {
            apexFlags |= 1;
            npc.m_action.OnApex(1);
        }
        return;
    }
    if ((apexFlags & 2) == 0 && vz <= -2 * g) {
        apexFlags |= 2;
        // A hurt reaction slowed for its rise plays its fall at full speed.
        if (npc.m_action.GetKind() == npcdo_hurt) {
            rate = 1.0f;
            SetCurve(curveOn);
            npc.m_represent.SetActionSpeed(action, 1.0f);
            npc.MoveTo(npc.m_pos, kRepresentResend);
        }
    }
}

void SActionMotion::Block(int32_t kind, int32_t d[3])
{
    const SNpcMotion* rec = Record();
    // The response comes from the record's byte1. Bit 1 stops every channel's velocity moving in
    // the blocked direction and zeroes that axis of d. Bit 2, on a downward stop, also clears all
    // velocity and any downward acceleration.
    const int32_t response = rec != nullptr ? rec->byte1 : kDefaultResponse;
    auto sameSign = [](int64_t a, int64_t b) { return (a > 0 && b > 0) || (a < 0 && b < 0); };
    // Kinds 1 and 2 stand for the x and y axes; all other kinds except kBlockDown leave everything
    // unchanged.
    if (kind == 1 || kind == 2) {
        const int axis = kind - 1;
        if (response & 1) {
            for (SMotionImpulse& c : channels)
                if (sameSign(c.velocity[axis], d[axis]))
                    c.velocity[axis] = 0;
            d[axis] = 0;
        }
        return;
    }
    if (kind != kBlockDown)
        return;
    if (response & 1)
        for (SMotionImpulse& c : channels)
            if (sameSign(c.velocity[2], d[2]))
                c.velocity[2] = 0;
    if (d[2] < 0 && (response & 2)) {
        for (SMotionImpulse& c : channels) {
            ZeroVelocity(c);
            if (c.accel[2] < 0)
                c.accel[2] = 0;
        }
        SNpc* npc = OwnerOf(owner);
        // It is a landing only if the owner now stands on the ground. If the last segment is an
        // in-air hold whose end frame has been reached, the motion falls back to mode 1.
        if (npc != nullptr && Support(*npc) == 1) {
            d[2] = 0;
            if (rec != nullptr && !rec->segments.empty()) {
                const SNpcMotionSegment& lastSeg = rec->segments.back();
                if (IsHold(lastSeg) && lastSeg.v[kSegCondType] == kCondInAir && frame >= lastSeg.v[kSegEndFrame])
                    moveMode = 1;
            }
        }
    }
    if (response & 1)
        d[2] = 0;
}

int32_t SActionMotion::Apply(SNpc& npc, int32_t d[3])
{
    SMap* map = npc.GetMap();
    if (map == nullptr)
        return 0;
    // With no map the step is dropped with result 0. From an invalid position it returns 7 without
    // moving.
    if (!SIsValidPos(npc.m_pos))
        return 7;
    const int32_t kind = curveOn ? kRepresentNone : kRepresentStep;
    const int32_t isAvatar = npc.m_nKind == kNpcKindAvatar ? 1 : 0;
    const int32_t isPlain = !isAvatar && npc.m_bMovieRole == 0 ? 1 : 0;
    int32_t result = 0;
    // In mode 1 the owner moves only in x and y. With a target, the sweep heads toward it over the
    // length of the displacement; otherwise the displacement itself is tried. Being blocked is
    // reported through the action and returns 7.
    if (moveMode == 1) {
        SPoint3 reached = npc.m_pos;
        int32_t blocked = 0;
        if (SIsValidPos(target)) {
            const int32_t length = Clamp32(
                static_cast<int64_t>(g_MathUtility.LengthOfSquared(static_cast<uint64_t>(int64_t{d[0]} * d[0]) +
                                                                   static_cast<uint64_t>(int64_t{d[1]} * d[1]))));
            map->Geometry.SweepFrom(npc.m_pos, target, &npc.m_obstacle.agent, npc.GetMoveMode(), length,
                                    npc.GetBarrierMask(), isAvatar, isPlain, &reached, &blocked);
        } else {
            blocked = map->Geometry.TryMoveBy(npc.m_pos, d[0], d[1], &npc.m_obstacle.agent, npc.GetMoveMode(),
                                              npc.GetBarrierMask(), isAvatar, isPlain, &reached) == 0
                          ? 1
                          : 0;
        }
        npc.MoveTo(reached, kind);
        if (blocked) {
            Block(kBlockGround, d);
            npc.m_action.OnMotionBlocked(d, 0);
            npc.m_represent.StartMotionEx(action, reached, playParam);
            result = 7;
        }
    } else if (moveMode == 2) {
        SPoint3 reached = npc.m_pos;
        int32_t flags = 0;
        map->Geometry.TryMoveEx(npc.m_pos, d[0], d[1], d[2], &npc.m_obstacle.agent, npc.GetMoveMode(),
                                npc.GetBarrierMask(), &reached, &flags);
        npc.MoveTo(reached, kind);
        // Leaving the ground, a body still touches it: a downward stop in
        // the first frames is not a landing.
        if ((flags & 4) && d[2] < 0 && frame < GetLandingFrames())
            flags &= ~4;
        if (flags & 4) {
            const int32_t landed = d[2] < 0 ? 1 : 0;
            Block(kBlockDown, d);
            npc.m_action.OnMotionBlocked(d, landed);
            npc.m_represent.StartMotionEx(action, reached, playParam);
        }
        result = flags;
    }
    if (curveOn)
        SetCurve(curveOn);
    return result;
}

int32_t SActionMotion::EvaluateSegment(const SNpcMotion& rec, int32_t index, int32_t f, int32_t vertical,
                                       SMotionPlayState* st, bool live)
{
    // Returns the frame to jump to, or -1 to let the frame advance normally. Side effects on the
    // representation happen only when live is set.
    const SNpcMotionSegment& s = rec.segments[static_cast<size_t>(index)];
    SNpc* npc = OwnerOf(owner);
    // Without an owner, support is -1, so neither the in-air nor the on-ground condition can hold.
    const int32_t support = npc != nullptr ? Support(*npc) : -1;
    bool holds = false;
    switch (s.v[kSegCondType]) {
    case kCondVertical: holds = vertical == s.v[kSegCondValue]; break;
    case kCondAlways: holds = true; break;
    case kCondInAir: holds = support == 0; break;
    case kCondOnGround: holds = support == 1; break;
    default: break;
    }
    const int32_t afterEnd = std::min(s.v[kSegEndFrame] + 1, rec.frameCount);
    if (holds) {
        // A hold whose condition holds is entered on its first evaluation, taking its segment
        // velocity. On its end frame it loops back to its start: a hold of 5..12 at f 12 returns
        // 5.
        if (IsHold(s)) {
            if (st->segment < 0) {
                st->segment = index;
                for (int a = 0; a < 3; ++a)
                    st->frameVelocity[a] = s.v[kSegVelocity + a];
                if (live) {
                    ContinueFromSegment(index, kReprStart);
                    SetCurve(curveOn);
                }
            }
            return f == s.v[kSegEndFrame] ? s.v[kSegStart] : -1;
        }
        // Segments that are not holds only switch the move mode or the path flag, and only in live
        // play.
        if (live && s.v[kSegType] == kSegSetMoveMode)
            SetMoveMode(s.v[kSegStart]);
        else if (live && s.v[kSegType] == kSegSetPathFlag)
            SetPathFlag(s.v[kSegStart]);
        return -1;
    }
    if (!IsHold(s))
        return -1;
    // When the active hold's condition fails, the hold is left and play continues after its end:
    // with an end of 12 and 20 frames, the next frame is 13.
    if (st->segment == index) {
        st->segment = -1;
        if (live) {
            ContinueFromSegment(index, kReprUpdate);
            SetCurve(curveOn);
        }
        return afterEnd;
    }
    // An in-air hold that is not active, with f already past its start, is skipped past and played
    // from its own segment.
    if (s.v[kSegCondType] == kCondInAir && f >= s.v[kSegStart]) {
        st->segment = -1;
        if (live) {
            ContinueFromSegment(index, kReprPlay);
            SetCurve(curveOn);
        }
        return afterEnd;
    }
    return -1;
}

int32_t SActionMotion::NextFrame(const SNpcMotion* rec, int32_t f, int32_t vertical, SMotionPlayState* st, bool live)
{
    if (rec == nullptr)
        return 0;
    // A frame beyond the end is pulled back to the frame count.
    if (f > rec->frameCount)
        return rec->frameCount;
    int32_t candidate = -1;
    const int32_t active = st->segment;
    const int32_t count = static_cast<int32_t>(rec->segments.size());
    if (active >= 0 && active < count) {
        const int32_t r = EvaluateSegment(*rec, active, f, vertical, st, live);
        if (r >= 0)
            candidate = r;
    }
    // Segments come in order of their end frame: the scan ends with the
    // first one that ends beyond f (a hold holding f is still looked at).
    for (int32_t i = 0; i < count; ++i) {
        const SNpcMotionSegment& s = rec->segments[static_cast<size_t>(i)];
        const bool inRange = IsHold(s) ? (f >= s.v[kSegStart] && f <= s.v[kSegEndFrame]) : f == s.v[kSegEndFrame];
        if (i != active && inRange) {
            const int32_t r = EvaluateSegment(*rec, i, f, vertical, st, live);
            if (r >= 0)
                candidate = r;
        }
        if (s.v[kSegEndFrame] > f)
            break;
    }
    // The last segment that asked for a jump wins. Otherwise the motion advances one frame, never
    // past the frame count.
    return std::min(candidate >= 0 ? candidate : f + 1, rec->frameCount);
}

void SActionMotion::Step(int32_t ms)
{
    SNpc* npc = OwnerOf(owner);
    if (npc == nullptr)
        return;
    // A standing owner moves only on a map whose type is neither 0 nor 4, and only while a push
    // channel (2 or 3) still has velocity.
    if (npc->m_action.GetKind() == npcdo_stand) {
        SMap* map = npc->GetMap();
        const int32_t type = map != nullptr ? map->GetType() : 0;
        const bool pushVelocity = [&] {
            for (int ch = 2; ch < 4; ++ch)
                for (int a = 0; a < 3; ++a)
                    if (channels[ch].velocity[a] != 0)
                        return true;
            return false;
        }();
        if (type == 0 || type == 4 || !pushVelocity)
            return;
    }
    // When the owner's animation group has changed since Start, the record no longer applies and
    // the motion is released.
    if (group >= 0 && npc->GetAniGroup() != group) {
        Release();
        return;
    }
    // With rate 1.5, 70 ms and a remainder of 10, the total is 105 + 10 = 115: two frames run and
    // 15 ms carry over.
    const int64_t total = static_cast<int64_t>(static_cast<double>(rate) * ms) + remainderMs;
    const int64_t frames = std::max<int64_t>(total / kFrameMs, 0);
    remainderMs = static_cast<int32_t>(total - frames * kFrameMs);
    if (remainderMs < 0)
        remainderMs = 0;
    for (int64_t n = 0; n < frames; ++n) {
        // The owner is looked up again before each frame, so a frame that detaches it stops the
        // loop.
        npc = OwnerOf(owner);
        if (npc == nullptr)
            return;
        StepFrame(*npc);
    }
}

void SActionMotion::StepFrame(SNpc& npc)
{
    // Whether the motion has ended is read before moving. An ended motion still applies its
    // impulses but no longer advances frames.
    const bool isEnded = HasEnded();
    const SNpcMotion* rec = Record();
    int32_t d[3] = {0, 0, 0};
    if (!isEnded && rec != nullptr) {
        SMotionPlayState st{keyCursor, segment, {frameVelocity[0], frameVelocity[1], frameVelocity[2]}};
        int32_t own[3];
        OwnDisplacement(*rec, frame, &st, own);
        keyCursor = st.keyCursor;
        for (int a = 0; a < 3; ++a)
            frameVelocity[a] = st.frameVelocity[a];
        ToWorld(npc, own, d);
    }
    if (pathFlag) {
        int32_t impulse[3];
        ImpulseDisplacement(npc, impulse);
        for (int a = 0; a < 3; ++a)
            d[a] = Clamp32(int64_t{d[a]} + impulse[a]);
    }
    const int32_t percent = ScalePercent(npc);
    for (int32_t& v : d)
        v = Scaled(v, percent);
    const bool moving = d[0] != 0 || d[1] != 0 || d[2] != 0;
    if (moving)
        Apply(npc, d);
    if (isEnded)
        return;
    rec = Record();
    // vertical is 1 when rising, 3 when falling and 0 when level. Mode 1 forces 2, and segments
    // with a vertical condition compare against this value.
    int32_t vertical = d[2] >= 1 ? 1 : d[2] < 0 ? 3 : 0;
    if (moveMode == 1)
        vertical = 2;
    // When a hold is active and nothing moved, the action is asked to check its support.
    if (segment >= 0 && !moving)
        npc.m_action.supportCheckDue = 1;
    SMotionPlayState st{keyCursor, segment, {frameVelocity[0], frameVelocity[1], frameVelocity[2]}};
    const int32_t next = NextFrame(rec, frame, vertical, &st, true);
    segment = st.segment;
    for (int a = 0; a < 3; ++a)
        frameVelocity[a] = st.frameVelocity[a];
    frame = next;
}

// ---------------------------------------------------------------- prediction

void SActionMotion::Predict(int32_t ms, SPoint3* out) const
{
    SNpc* npc = OwnerOf(owner);
    if (npc == nullptr || npc->GetMap() == nullptr || out == nullptr)
        return;
    const SNpcMotion* rec = Record();
    int64_t span = ms;
    if (rec != nullptr)
        span = static_cast<int64_t>(static_cast<double>(rate) * ms);
    int64_t sum[3] = {0, 0, 0};
    if (rec != nullptr) {
        // The frames ahead on a copy: the real hold and key state stay.
        SActionMotion copy = *this;
        SMotionPlayState st{keyCursor, segment, {frameVelocity[0], frameVelocity[1], frameVelocity[2]}};
        int32_t f = frame;
        // At most one pass over the record (frame count + 1 frames), however long the span.
        const int64_t frames = std::min<int64_t>(span / kFrameMs, rec->frameCount + 1);
        for (int64_t n = 0; n < frames; ++n) {
            int32_t own[3];
            int32_t world[3];
            copy.OwnDisplacement(*rec, f, &st, own);
            copy.ToWorld(*npc, own, world);
            for (int a = 0; a < 3; ++a)
                sum[a] += world[a];
            // Mode 1 passes vertical 2 as StepFrame does; every other mode passes 0, since no
            // displacement has been applied yet.
            f = copy.NextFrame(rec, f, moveMode == 1 ? 2 : 0, &st, false);
        }
    }
    if (pathFlag) {
        int64_t fixed[3] = {0, 0, 0};
        for (const SMotionImpulse& c : channels) {
            if ((c.flags & 1) && c.remaining <= 0)
                continue;
            int64_t d[3];
            for (int a = 0; a < 3; ++a)
                d[a] = span * ((span * c.accel[a] / kFrameMs + 2 * int64_t{c.velocity[a]}) / 2) / kFrameMs;
            if (c.flags & 1) {
                // A limited channel is scaled down proportionally, so its length does not exceed
                // the remaining distance.
                const double len = std::sqrt(static_cast<double>(d[0]) * d[0] + static_cast<double>(d[1]) * d[1] +
                                             static_cast<double>(d[2]) * d[2]) /
                                   1024.0;
                if (len > c.remaining && len > 0) {
                    const double k = c.remaining / len;
                    for (int64_t& v : d)
                        v = static_cast<int64_t>(static_cast<double>(v) * k);
                }
            }
            for (int a = 0; a < 3; ++a)
                fixed[a] += d[a];
        }
        for (int a = 0; a < 3; ++a)
            sum[a] += fixed[a] >> kFixedShift;
    }
    const int32_t percent = ScalePercent(*npc);
    int32_t d[3];
    for (int a = 0; a < 3; ++a)
        d[a] = Clamp32(sum[a] * percent / 100);
    SMap* map = npc->GetMap();
    const int32_t isAvatar = npc->m_nKind == kNpcKindAvatar ? 1 : 0;
    const int32_t isPlain = !isAvatar && npc->m_bMovieRole == 0 ? 1 : 0;
    SPoint3 reached = npc->m_pos;
    // The moves match Apply's, but nothing is moved, blocked or reported, and the mode 2 flags are
    // discarded.
    if (moveMode == 1) {
        if (SIsValidPos(target)) {
            const int32_t length = Clamp32(static_cast<int64_t>(g_MathUtility.LengthOfSquared(
                static_cast<uint64_t>(int64_t{d[0]} * d[0]) + static_cast<uint64_t>(int64_t{d[1]} * d[1]))));
            map->Geometry.SweepFrom(npc->m_pos, target, &npc->m_obstacle.agent, npc->GetMoveMode(), length,
                                    npc->GetBarrierMask(), isAvatar, isPlain, &reached, nullptr);
        } else {
            map->Geometry.TryMoveBy(npc->m_pos, d[0], d[1], &npc->m_obstacle.agent, npc->GetMoveMode(),
                                    npc->GetBarrierMask(), isAvatar, isPlain, &reached);
        }
    } else if (moveMode == 2) {
        int32_t flags = 0;
        map->Geometry.TryMoveEx(npc->m_pos, d[0], d[1], d[2], &npc->m_obstacle.agent, npc->GetMoveMode(),
                                npc->GetBarrierMask(), &reached, &flags);
    } else {
        // Callers use the answer as a point: where the displacement leads
        // from the owner, not the bare displacement.
        reached = SPoint3{Clamp32(int64_t{npc->m_pos.x} + d[0]), Clamp32(int64_t{npc->m_pos.y} + d[1]),
                          Clamp32(int64_t{npc->m_pos.z} + d[2])};
    }
    *out = reached;
}

// ---------------------------------------------------------------- the curve

void SActionMotion::SetCurve(int32_t on)
{
    curveOn = on;
    SNpc* npc = OwnerOf(owner);
    if (npc == nullptr)
        return;
    int32_t rates[6] = {0, 0, 0, 0, 0, 0};
    if (on) {
        const int32_t divisor = std::max(npc->m_action.stepDivisor, 1);
        // Converts fixed units per frame into whole units per second: 20 frames of 50 ms make a
        // second. At rate 1, divisor 1 and scale 100, k is 20. Accelerations take k², because both
        // of their time factors change.
        const double k = 1.0 / divisor * rate * 20.0 * ScalePercent(*npc) / 100.0;
        int64_t v[3] = {0, 0, 0};
        int64_t a[3] = {0, 0, 0};
        for (const SMotionImpulse& c : channels)
            for (int i = 0; i < 3; ++i) {
                v[i] += c.velocity[i];
                a[i] += c.accel[i];
            }
        for (int i = 0; i < 3; ++i) {
            rates[i] = Clamp32(static_cast<int64_t>(k * static_cast<double>(v[i]) / 1024.0));
            rates[3 + i] = Clamp32(static_cast<int64_t>(k * k * static_cast<double>(a[i]) / 1024.0));
        }
    }
    // With the curve off, every rate is sent as zero.
    if (SMeshUnit* model = npc->m_represent.GetActiveModel())
        model->SetMotionRates(rates);
}

void SOnActionMotionEnd(int32_t argument)
{
    // Hooks from an earlier start, or for a removed owner, are ignored.
    if (SNpc* npc = HookOwner(argument))
        npc->m_action.motion.ended = 1;
}

void SOnActionMotionTrigger(int32_t argument)
{
    if (SNpc* npc = HookOwner(argument))
        npc->m_action.OnActionTrigger();
}
