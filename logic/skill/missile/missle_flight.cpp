// One flying step of a missile: speed and vertical motion, the five move
// kinds, the maximum distance, the geometry, and the hit tests against
// objects and other missiles.

#include <algorithm>
#include <cstdlib>

#include "config/motion_table.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "skill/missile/missle.h"
#include "world/npc/npc.h"
#include "world/npc/npc_combat.h"
#include "world/npc/npc_motion.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"
#include "world/scene/scene_env.h"

namespace {

// The time given to the body's pitch turn in VerticalStep.
constexpr uint32_t kTurnMs = 200;
// The sub-step length of a straight or following missile whose collide range is below 1.
constexpr int32_t kLeastSubStep = 4096;
constexpr int32_t kCircleRadius = 800;
// The spiral radius grows by 10 per tick from 200 and stops at this cap.
constexpr int32_t kSpiralRadiusMax = 1000;
// The re-aim interval of a following missile when its template cell is negative or missing.
constexpr int32_t kDefaultReaim = 4;
// Pitch (angle steps) up to which a missile past its maximum distance
// keeps flying for a few more steps.
constexpr int32_t kShallowPitch = 1820;
// The extra lifetime, in steps, of a shallow missile after it passes its maximum distance.
constexpr int32_t kAfterDistSteps = 8;
constexpr int32_t kDefaultRadius = 80;
constexpr int32_t kLeastHeight = 48;
// Added to the hit radius when gathering nearby cells, so objects just past a cell's edge are
// still found.
constexpr int32_t kCellMargin = 200;
constexpr int32_t kMaxCells = 16;
// Equals 4,096 squared, so in nearest-only tests an object farther than one map cell is never
// chosen.
constexpr int64_t kNearestStart = 16777216;
// The ground sweep of a ground-bound missile.
constexpr int32_t kGroundSweepStep = 800;
constexpr int32_t kGroundSweepMask = 3;
// kRayFree is the mode of the first ray of a flying move; kRaySecond is the mode of the retry
// after sliding onto a slope.
constexpr int32_t kRayFree = -1;
constexpr int32_t kRaySecond = 1;
// The geometry's point test of a path-line branch condition.
constexpr int32_t kPathTestFilter = 4;
constexpr int32_t kPathTestMode = 1;

// Installed through SSetMissleHitPlayer; OnHit reports the module as absent while this is null.
SMissleHitPlayer g_hitPlayer = nullptr;

// Null both for an empty slot and for an NPC marked for destruction, so destroyed NPCs are never
// followed, tested or used as casters.
SNpc* LiveNpc(int32_t index)
{
    SNpc* npc = SGetNpc(index);
    return npc != nullptr && npc->m_nDestroy == 0 ? npc : nullptr;
}

// Saturates at the 32-bit limits instead of wrapping.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Squares of coordinate differences (up to 2^33) held at a quarter of the
// 64-bit range, far beyond any reach, so that sums of three never wrap.
constexpr int64_t kSquareCap = INT64_MAX / 4;
int64_t Sq(int64_t v)
{
    // The absolute value is taken in unsigned arithmetic so the most negative value cannot
    // overflow. Anything above 2^32 returns the cap, because its square would not fit in 64 bits.
    const uint64_t a = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (a > 0xFFFFFFFFu)
        return kSquareCap;
    return static_cast<int64_t>(std::min<uint64_t>(a * a, static_cast<uint64_t>(kSquareCap)));
}

// TemplateInt gives -1 for a missing cell, and -1 read as unsigned has every bit set, so a missing
// flag cell reads as all flags on.
uint32_t Flags(const SMissle& m, int32_t column) { return static_cast<uint32_t>(m.TemplateInt(column)); }

int32_t Length3(int64_t x, int64_t y, int64_t z)
{
    return g_MathUtility.Sqrt64(Sq(x) + Sq(y) + Sq(z));
}

// The path line is found through the template row's motion record. It is null without the template
// set, a valid row or a non-negative motion id.
const SNpcMotion* PathLine(const SMissle& m)
{
    const SMissleTemplateSet* set = SGetMissleTemplateSet();
    const SMissleRowRef row = m.Template();
    if (set == nullptr || !row.IsValid())
        return nullptr;
    const int32_t id = set->GetMotionRecord(row.row).motionId;
    return id >= 0 ? SGetMoveLine(SGetMotionTable(), id) : nullptr;
}

// The chord of a circle step: direction along the tangent, displacement
// between the two points of the circle of radius `radius`.
void CircleStep(SMissle& m, int32_t w, int32_t radius, int32_t b, SPoint3* d)
{
    const SMathUtility& math = g_MathUtility;
    // q is the phase one step back (wrapped by 65,535). The displacement runs from the circle
    // point at q to the point at the current phase, and the direction is the tangent at the
    // current phase.
    int32_t q = m.m_nPhase - w;
    if (q < 0)
        q += 65535;
    int32_t tangent = m.m_nPhase + 16383;
    if (tangent >= 65535)
        tangent -= 65535;
    m.SetDirection(math.Cos(tangent), math.Sin(tangent), m.m_Dir.z, 0);
    d->x = static_cast<int32_t>((static_cast<int64_t>(math.Cos(m.m_nPhase)) - math.Cos(q)) * radius >> 16);
    d->y = static_cast<int32_t>((static_cast<int64_t>(math.Sin(m.m_nPhase)) - math.Sin(q)) * radius >> 16);
    d->z = b;
    // The phase advances after the chord, so the next call's chord starts where this one ended.
    m.m_nPhase += w;
    if (m.m_nPhase >= 65535)
        m.m_nPhase -= 65535;
}

} // namespace

void SSetMissleHitPlayer(SMissleHitPlayer player) { g_hitPlayer = player; }
SMissleHitPlayer SGetMissleHitPlayer() { return g_hitPlayer; }

bool SMissleInSweep(int32_t dx, int32_t dy, int32_t moveAngle, int64_t moveLenSq, int64_t o2, const SMathUtility& math)
{
    const int64_t dist2 = Sq(dx) + Sq(dy);
    if (dist2 < o2)
        return true;
    if (dist2 > moveLenSq + o2)
        return false;
    // The bearing difference is folded into 0..32,768; beyond a quarter turn (16,384) the object
    // lies behind the start.
    int32_t diff = math.GetAngle(dx, dy) - moveAngle;
    diff = ((diff % 65536) + 65536) % 65536;
    if (diff > 32768)
        diff = 65536 - diff;
    if (diff > 16384)
        return false;
    const int64_t s = math.Sin(diff);
    // sin^2 x dist^2 as a 128-bit product, so a far object cannot wrap it.
    const unsigned __int128 perp = static_cast<unsigned __int128>(static_cast<uint64_t>(s * s)) *
                                   static_cast<uint64_t>(dist2);
    // sin is scaled by 65,536, so s*s is scaled by 2^32, and shifting the product by 32 gives the
    // squared perpendicular distance. At a difference of 0 it is 0, so any object straight ahead
    // within reach passes.
    return static_cast<int64_t>(perp >> 32) < o2;
}

// ---------------------------------------------------------------- Fly

void SMissle::Fly()
{
    // The vertical step is taken first and uses the speed before this step's acceleration.
    const int32_t vz = VerticalStep();
    // The step moves with the old speed s; the accelerated speed only applies from the next Fly.
    const int32_t s = m_nSpeed;
    int64_t speed = static_cast<int64_t>(s) + m_nAccel;
    if (m_bSpeedLimits != 0) {
        const int32_t lo = TemplateInt(kMissleSpeedMin);
        const int32_t hi = TemplateInt(kMissleSpeedMax);
        // A limit of 0 means no limit on that side.
        if (lo != 0 && speed < lo)
            speed = lo;
        if (hi != 0 && speed > hi)
            speed = hi;
    }
    m_nSpeed = Clamp32(speed);
    // The acceleration itself grows by accelerate_ex every step, so the speed can change faster
    // and faster.
    m_nAccel = Clamp32(static_cast<int64_t>(m_nAccel) + TemplateInt(kMissleAccelerateEx));

    // The collide range grows by a per-10,000 factor each step: range 100 with scale 500 becomes
    // 100 + 500 * 100 / 10,000 = 105.
    m_nCollideRange = Clamp32(m_nCollideRange + static_cast<int64_t>(TemplateInt(kMissleCollideRangeScaleSpeed)) *
                                                    m_nCollideRange / 10000);
    const int32_t rangeMax = TemplateInt(kMissleCollideRangeScaleMax);
    if (rangeMax > 0 && rangeMax < m_nCollideRange)
        m_nCollideRange = rangeMax;

    const int32_t test = (Flags(*this, kMissleMColideFlag) & kMissleMcNoFlyingHits) != 0 ? 0 : 1;
    // A hit ends the flight only when the missile vanishes, while an end result always finishes
    // it. Either way Fly returns at once.
    auto endNow = [this](int32_t r) {
        if (r == kMissleStepHit && Vanishes()) {
            Finish();
            return true;
        }
        if (r == kMissleStepEnd) {
            Finish();
            return true;
        }
        return false;
    };

    // Circle, spiral and path moves take one whole step; only straight and following moves are cut
    // into sub-steps.
    if (m_nMoveKind != kMissleMoveStraight && m_nMoveKind != kMissleMoveFollow) {
        endNow(Step(s, test, vz));
        return;
    }
    // Twice the radius: a radius of 1,000 moves in sub-steps of 2,000.
    // Raising every length below 4,095 to a cell would give every missile
    // of a radius under 2,048 the same sub-step of 4,096, and the radius
    // would no longer set it at all. Only a missile without a radius
    // (which hits only the nearest object) moves in steps of a cell, which
    // also keeps the length from being 0.
    int32_t len = Clamp32(2 * static_cast<int64_t>(m_nCollideRange));
    if (len < 1)
        len = kLeastSubStep;
    // Speed 5,000 and range 1,000 give len 2,000 and n = 2: two steps of 2,000, then one of 1,000.
    // A vertical part of 7 splits as 3, 3 and then 1.
    const int32_t n = s / len;
    bool subTest = test != 0;
    if (n > 0) {
        for (int32_t i = 0; i < n; ++i) {
            const SPoint3 before = m_Pos;
            if (endNow(Step(len, subTest ? 1 : 0, vz / n)))
                return;
            // A sub-step that did not move turns off the object test for the next sub-step;
            // testing resumes after a sub-step that moves.
            subTest = test != 0 && !(m_Pos == before);
        }
        // A remainder of 0 makes a straight missile stand still for this step, but it still tests
        // objects when subTest holds.
        endNow(Step(s % len, subTest ? 1 : 0, vz % n));
        return;
    }
    // No whole sub-step: the one step carries the speed and all of the
    // vertical part.
    endNow(Step(s, subTest ? 1 : 0, vz));
}

int32_t SMissle::VerticalStep()
{
    // Move style 0 has no vertical motion.
    if (TemplateInt(kMissleMoveStyle) == 0)
        return 0;
    const int32_t old = m_nZSpeed;
    // e is the direction's vertical share of the speed: a tangent of 32,768 (one half) at speed
    // 1,000 gives 500.
    const int64_t e = static_cast<int64_t>(m_Dir.z) * m_nSpeed >> 16;
    // The z speed is read before its acceleration, so the acceleration shows in the next step.
    m_nZSpeed = Clamp32(static_cast<int64_t>(m_nZSpeed) + m_nZAccel);
    if (m_nSpeed != 0) {
        const int32_t a = g_MathUtility.Atan(Clamp32(static_cast<int64_t>(m_nZSpeed) * 65536 / m_nSpeed));
        const int32_t b = g_MathUtility.Atan(m_Dir.z);
        // The body pitches to the sum of the z speed's angle and the direction's angle, turning
        // over kTurnMs.
        m_Body.RotateTo(m_nYaw, -(a + b), 0, kTurnMs);
    }
    return Clamp32(old + e);
}

// ---------------------------------------------------------------- Step

int32_t SMissle::Step(int32_t a, int32_t test, int32_t b)
{
    // Only a flying missile moves; a placed or ended one reports an end.
    if (m_nState != kMissleFlying)
        return kMissleStepEnd;
    const SMathUtility& math = g_MathUtility;
    // A held missile, or a straight one with length 0, keeps d at zero but still runs the object
    // tests below.
    const bool moveOff = m_bHeld != 0 || (a == 0 && m_nMoveKind == kMissleMoveStraight);
    SPoint3 d{0, 0, 0};
    if (!moveOff) {
        switch (m_nMoveKind) {
        case kMissleMoveStraight:
            d.x = static_cast<int32_t>(static_cast<int64_t>(m_Dir.x) * a >> 16);
            d.y = static_cast<int32_t>(static_cast<int64_t>(m_Dir.y) * a >> 16);
            d.z = b;
            break;
        case kMissleMoveCircle: {
            // The angular step grows with the length: a = 504 gives 504 * 65,535 / 5,040 = 6,553,
            // about a tenth of a turn, kept within 1..32,768.
            const int32_t w = Clamp(Clamp32(static_cast<int64_t>(a) * 65535 / 5040), 1, 32768);
            CircleStep(*this, w, kCircleRadius, b, &d);
            break;
        }
        case kMissleMoveSpiral: {
            // At tick 30 the radius is 500, k is 8 and extra is 60, so a = 300 gives w = 360 *
            // 65,535 / 2,880 = 8,191.
            const int32_t radius =
                Clamp32(std::min<int64_t>(10 * static_cast<int64_t>(m_nTick) + 200, kSpiralRadiusMax));
            const int32_t k = std::max(radius * 17 / 1000, 1);
            const int64_t extra = std::min<int64_t>(2 * static_cast<int64_t>(m_nTick), 300);
            const int32_t w = Clamp(Clamp32((a + extra) * 65535 / (static_cast<int64_t>(k) * 360)), 1, 32768);
            CircleStep(*this, w, radius, b, &d);
            break;
        }
        case kMissleMoveFollow: {
            SNpc* followed = LiveNpc(m_nFollowIndex);
            // A zero-length follow step snaps the missile to the followed NPC's position plus the
            // attach offset turned by the NPC's heading. With no live NPC, d stays zero.
            if (a == 0) {
                if (followed != nullptr) {
                    int32_t ox = 0, oy = 0, oz = 0;
                    math.Rotate3D(0, m_AttachOffset.x, m_AttachOffset.y, m_AttachOffset.z, followed->m_nHeading, 0,
                                  ox, oy, oz);
                    d.x = Clamp32(static_cast<int64_t>(followed->m_pos.x) + ox - m_Pos.x);
                    d.y = Clamp32(static_cast<int64_t>(followed->m_pos.y) + oy - m_Pos.y);
                    d.z = Clamp32(static_cast<int64_t>(followed->m_pos.z) + oz - m_Pos.z);
                }
                break;
            }
            int32_t every = TemplateInt(kMissleFollowChgAngleLimit);
            if (every < 0)
                every = kDefaultReaim;
            // The counter is compared before it is increased, so re-aiming happens on every (every
            // + 1)-th step: with 4, on the fifth; with 0, on every step.
            if (m_nReaimCounter++ >= every) {
                m_nReaimCounter = 0;
                if (followed != nullptr) {
                    // The aim point is the followed NPC's mid-height, not its feet.
                    SPoint3 aim{Clamp32(static_cast<int64_t>(followed->m_pos.x) - m_Pos.x),
                                Clamp32(static_cast<int64_t>(followed->m_pos.y) - m_Pos.y),
                                Clamp32(static_cast<int64_t>(followed->m_pos.z) + followed->GetFigureHeight() / 2 -
                                        m_Pos.z)};
                    SNormalizeVector3(aim);
                    SetDirection(aim.x, aim.y, aim.z, 0);
                }
            }
            // Unlike a straight move, a following move takes its vertical part from the direction
            // and ignores b.
            d.x = static_cast<int32_t>(static_cast<int64_t>(m_Dir.x) * a >> 16);
            d.y = static_cast<int32_t>(static_cast<int64_t>(m_Dir.y) * a >> 16);
            d.z = static_cast<int32_t>(static_cast<int64_t>(m_Dir.z) * a >> 16);
            break;
        }
        case kMissleMovePath:
            PathStep(&d);
            d.z = Clamp32(static_cast<int64_t>(d.z) + b);
            break;
        default:
            break;
        }
    }

    // Object tests.
    int32_t r = kMissleStepNone;
    bool intervalTest = false;
    if (test != 0) {
        const int32_t interval = TemplateInt(kMissleDamageInterval);
        // With colide stop, a missile waiting for its next hit step returns before moving. A hit
        // holds it in place and returns before the move; a miss releases the hold so it moves
        // again in this same step.
        if (TemplateInt(kMissleColideStop) != 0) {
            if (m_nNextHitStep != 0 && m_nNextHitStep >= m_nTick)
                return kMissleStepNone;
            r = HitTest(d.x, d.y, d.z) > 0 ? kMissleStepHit : kMissleStepNone;
            if (r == kMissleStepHit) {
                if (interval != 0)
                    m_nNextHitStep = interval == -1 ? m_nTick - 1 : Clamp32(static_cast<int64_t>(m_nTick) + interval);
                m_bHeld = 1;
                return kMissleStepHit;
            }
            m_nNextHitStep = 0;
            m_bHeld = 0;
        } else if (interval == 0) {
            r = HitTest(d.x, d.y, d.z) > 0 ? kMissleStepHit : kMissleStepNone;
        } else if (m_nTick >= m_nNextHitStep) {
            m_nNextHitStep = Clamp32(static_cast<int64_t>(m_nTick) + interval);
            r = HitTest(d.x, d.y, d.z) > 0 ? kMissleStepHit : kMissleStepNone;
            intervalTest = true;
        }
        // HitTest can finish this missile, so the state is checked again before going on.
        if (m_nState != kMissleFlying)
            return kMissleStepEnd;
        if (r == kMissleStepHit) {
            if (Vanishes())
                return kMissleStepHit;
            const SMissleTemplateSet* set = SGetMissleTemplateSet();
            const SMissleMotionRecord rec =
                set != nullptr ? set->GetMotionRecord(Template().row) : SMissleMotionRecord{};
            // A hit that does not vanish turns the heading by the motion record's values in turn:
            // with values {8,192, -8,192}, the first hit adds 8,192, the second subtracts it and
            // the third adds it again.
            const int32_t turn = rec.count > 0 ? rec.values[m_nCollisionTurns % rec.count] : 0;
            int32_t yaw = Clamp32(static_cast<int64_t>(m_nYaw) + turn) % 65535;
            if (yaw < 0)
                yaw += 65535;
            SetDirection(math.Cos(yaw), math.Sin(yaw), m_Dir.z, 0);
            m_nYaw = yaw;
            ++m_nCollisionTurns;
        }
    }

    // Maximum distance.
    if (m_nMaxDist > 0) {
        // Once the maximum distance has been reached, the speed halves on every later step.
        if (m_bDistReached != 0) {
            m_nSpeed /= 2;
        } else {
            int64_t flown = 0;
            // A straight missile measures the straight line from its launch point; other kinds add
            // up the lengths of their steps.
            if (m_nMoveKind == kMissleMoveStraight)
                flown = Length3(static_cast<int64_t>(m_Pos.x) + d.x - m_LaunchPos.x,
                                static_cast<int64_t>(m_Pos.y) + d.y - m_LaunchPos.y,
                                static_cast<int64_t>(m_Pos.z) + d.z - m_LaunchPos.z);
            else
                flown = static_cast<int64_t>(m_nFlownDist) + Length3(d.x, d.y, d.z);
            m_nFlownDist = Clamp32(flown);
            if (flown >= m_nMaxDist) {
                // d is shortened so the move stops at the maximum: flown 1,100, maximum 1,000 and
                // a step of 300 give back = 100, so a d.x of 300 becomes 200.
                const int64_t excess = flown - m_nMaxDist;
                const int64_t len = Length3(d.x, d.y, d.z);
                if (len > 0) {
                    const int64_t back = std::min(excess, len);
                    d.x = static_cast<int32_t>(d.x - d.x * back / len);
                    d.y = static_cast<int32_t>(d.y - d.y * back / len);
                    d.z = static_cast<int32_t>(d.z - d.z * back / len);
                }
                m_bDistReached = 1;
                // A set heading turns the missile level in that direction for the rest of its
                // flight.
                if (m_nAfterDistHeading != -1) {
                    const int32_t h = m_nAfterDistHeading;
                    SetDirection(math.Cos(h), math.Sin(h), 0, 0);
                    m_nPathYaw = h;
                }
                if ((Flags(*this, kMissleRepresentFlag) & kMissleRpGoOnAfterMaxDist) == 0)
                    return kMissleStepEnd;
                // A shallow missile gains the extra gravity of max_flyed_g and lives
                // kAfterDistSteps more steps; a steep one ends at this tick. A lifetime of -1
                // stays unlimited.
                const bool shallow = math.Atan(m_Dir.z) < kShallowPitch;
                if (shallow)
                    m_nZAccel = Clamp32(static_cast<int64_t>(m_nZAccel) + TemplateInt(kMissleMaxFlyedG));
                if (m_nLifetime != -1)
                    m_nLifetime = shallow ? m_nTick + kAfterDistSteps : m_nTick;
            }
        }
    }

    // Move.
    SPoint3 from = m_Pos;
    // Circle and spiral targets are the caster's position plus d, not the missile's own. When the
    // caster is gone and there is a move to make, the missile plays its impact or barrier effect
    // and ends.
    if (m_nMoveKind == kMissleMoveCircle || m_nMoveKind == kMissleMoveSpiral) {
        const SNpc* caster = LiveNpc(m_nCasterIndex);
        if (caster == nullptr && !(d == SPoint3{0, 0, 0})) {
            PlayEffect(HitsBarrier() ? kMissleEfBarrier : kMissleEfImpact, m_Pos.x, m_Pos.y, m_Pos.z);
            m_bBarrierHit = 1;
            return kMissleStepEnd;
        }
        if (caster != nullptr)
            from = caster->m_pos;
    }
    // A zero move counts as done without calling MoveTo.
    const bool moved = d == SPoint3{0, 0, 0} ||
                       MoveTo(Clamp32(static_cast<int64_t>(from.x) + d.x), Clamp32(static_cast<int64_t>(from.y) + d.y),
                              Clamp32(static_cast<int64_t>(from.z) + d.z)) == 1;
    if (!moved) {
        PlayEffect(HitsBarrier() ? kMissleEfBarrier : kMissleEfImpact, m_Pos.x, m_Pos.y, m_Pos.z);
        m_bBarrierHit = 1;
        return kMissleStepEnd;
    }
    // The vertical sense of the move (1 rising, 2 level, 3 falling) is what condition type 1 of
    // the path segments compares against.
    if (m_nMoveKind == kMissleMovePath)
        NextPathSegment(d.z >= 1 ? 1 : (d.z == 0 ? 2 : 3));
    // The collide effect plays on every interval test, whether or not that test hit.
    if (intervalTest && (Flags(*this, kMissleCollideEfFlag) & kMissleCeHitPlaysCollide) != 0)
        PlayEffect(kMissleEfCollide, m_Pos.x, m_Pos.y, m_Pos.z);
    return r;
}

// ---------------------------------------------------------------- MoveTo

int32_t SMissle::MoveTo(int32_t x, int32_t y, int32_t z)
{
    SMap* map = SGetMapInSlot(m_nMapIndex);
    if (map == nullptr)
        return 0;
    const SPoint3 target{x, y, z};
    // Moving to the current position succeeds without any geometry test or cell relink.
    if (target == m_Pos)
        return 1;
    int32_t result = 0;
    const SMissleRowRef row = Template();
    // Without a template row, or with ignore-barrier set, the missile goes straight to the target.
    if (!row.IsValid() || row.GetInt(kMissleIgnoreBarrier) != 0) {
        m_Pos = target;
        result = 1;
    } else {
        const int32_t style = row.GetInt(kMissleMoveStyle);
        if (style == 1) {
            SPoint3 hit = m_Pos;
            int32_t surface = 0, flags = 0;
            // RayCast answering 1 means the path is clear. Otherwise the missile stops at the hit
            // point and result stays 0, which Step treats as blocked.
            if (map->Geometry.RayCast(m_Pos, target, kRayFree, &hit, &surface, &flags) == 1) {
                m_Pos = target;
                result = 1;
            } else if (surface != 1 || (flags & 1) != 0) {
                m_Pos = hit;
            } else {
                // A slope: it slides on, and no longer tests objects.
                m_bCollideTests = 0;
                if (map->Geometry.RayCast(m_Pos, target, kRaySecond, &hit, &surface, &flags) == 1) {
                    m_Pos = target;
                    result = 1;
                } else {
                    m_Pos = hit;
                }
            }
        } else if (style == 0) {
            SPoint3 reached = m_Pos;
            int32_t blocked = 0;
            const int32_t answer = map->Geometry.SweepFrom(m_Pos, target, nullptr, 0, kGroundSweepStep,
                                                           kGroundSweepMask, 0, 0, &reached, &blocked);
            // With an answer of 0 and nothing blocked, the sweep found no ground.
            if (answer == 0 && blocked == 0) {
                // The sweep found no ground: the missile cannot go there
                // (as no missile is created where there is no ground).
                return 0;
            }
            // If the sweep reached no new x or y, only the height is taken and the move counts as
            // blocked.
            if (reached.x == m_Pos.x && reached.y == m_Pos.y) {
                m_Pos = reached;
            } else {
                m_Pos = answer != 0 ? target : reached;
                result = 1;
            }
        } else {
            // Move styles other than 0 and 1 never move.
            return 0;
        }
    }
    int32_t column = -1, rowIndex = -1;
    map->GetCellCoords(m_Pos, &column, &rowIndex);
    // A position outside the grid returns 0. By then m_Pos has already been written, and it is not
    // relinked.
    if (column == -1 || rowIndex == -1)
        return 0;
    // Relinking after each move keeps the cell lists that HitTest walks up to date.
    RelinkCell();
    return result;
}

// ---------------------------------------------------------------- path lines

void SMissle::PathStep(SPoint3* d)
{
    *d = SPoint3{0, 0, 0};
    const SNpcMotion* line = PathLine(*this);
    if (line == nullptr)
        return;
    const SMathUtility& math = g_MathUtility;
    SPoint3 disp{0, 0, 0};
    const SNpcMotionSegment* branch =
        m_nPathBranch >= 0 && static_cast<size_t>(m_nPathBranch) < line->segments.size()
            ? &line->segments[static_cast<size_t>(m_nPathBranch)]
            : nullptr;
    if (branch == nullptr) {
        const int32_t frames = line->frameCount;
        int32_t f = m_nPathSegment;
        // Without a branch, the frame is the current segment, held at the last frame unless the
        // line loops back to 0.
        if (f >= frames - 1)
            f = TemplateInt(kMissleComMoveLineLoop) != 0 ? 0 : frames - 1;
        const int32_t keyCount = static_cast<int32_t>(line->keys.size());
        int32_t found = -1;
        // The key after the current one is tried first; only when its frame differs are all keys
        // scanned in order.
        int32_t at = m_nPathSegment + 1;
        if (at < 0 || at >= keyCount)
            at = keyCount - 1;
        if (at >= 0 && line->keys[static_cast<size_t>(at)].frame == f)
            found = at;
        for (int32_t i = 0; found < 0 && i < keyCount; ++i)
            if (line->keys[static_cast<size_t>(i)].frame == f)
                found = i;
        if (found >= 0) {
            m_nPathSegment = found;
            const SNpcMotionKey& key = line->keys[static_cast<size_t>(found)];
            // Key displacements are scaled by percent per axis: a key value of 400 at 50 gives
            // 200.
            disp = {static_cast<int32_t>(static_cast<int64_t>(key.d[0]) * m_aPathScale[0] / 100),
                    static_cast<int32_t>(static_cast<int64_t>(key.d[1]) * m_aPathScale[1] / 100),
                    static_cast<int32_t>(static_cast<int64_t>(key.d[2]) * m_aPathScale[2] / 100)};
            const int32_t e = key.extra[0], g = key.extra[1];
            // Nonzero key extras turn the heading and the pitch relative to the current ones.
            if (e != 0 || g != 0) {
                const int32_t yaw = m_nYaw + e;
                SetDirection(math.Cos(yaw), math.Sin(yaw), math.Tan(math.Atan(m_Dir.z) + g), 0);
            }
        }
    } else {
        // In a branch, each axis keeps a running velocity that grows by the segment's
        // acceleration. The step uses the old velocity plus half the increase: old 100 and
        // increase 20 move 110 and leave 120.
        for (int32_t axis = 0; axis < 3; ++axis) {
            const int32_t inc = branch->v[kSegAccel + axis];
            const int32_t old = m_aPathSums[axis];
            m_aPathSums[axis] = Clamp32(static_cast<int64_t>(old) + inc);
            (&disp.x)[axis] = Clamp32(static_cast<int64_t>(old) + inc / 2);
        }
    }
    int32_t rx = 0, ry = 0, rz = 0;
    // The line's local displacement is turned into world axes by the path's roll, yaw and pitch.
    math.Rotate3D(m_nPathRoll, disp.x, disp.y, disp.z, m_nPathYaw, 65535 - m_nPathPitch, rx, ry, rz);
    *d = SPoint3{rx, ry, rz};
    if (TemplateInt(kMissleComMoveLineAutoChgDir) != 0) {
        const int64_t horiz = g_MathUtility.Sqrt64(Sq(rx) + Sq(ry));
        int32_t z = m_Dir.z;
        // The pitch follows the move only when both the horizontal and the vertical parts exceed
        // 16, so tiny moves keep the old pitch. The heading stays m_nYaw.
        if (horiz > 16 && std::llabs(rz) > 16)
            z = Clamp32(static_cast<int64_t>(rz) * 65536 / horiz);
        SetDirection(math.Cos(m_nYaw), math.Sin(m_nYaw), z, 0);
    }
}

void SMissle::NextPathSegment(int32_t code)
{
    const SNpcMotion* line = PathLine(*this);
    if (line == nullptr)
        return;
    SMap* map = SGetMapInSlot(m_nMapIndex);
    auto holds = [&](const SNpcMotionSegment& rec) {
        // Condition types: 1 matches the vertical code, 2 always holds, 3 holds when the
        // geometry's point test finds the position free, 4 when it finds it blocked; any other
        // type never holds.
        switch (rec.v[kSegCondType]) {
        case 1:
            return code == rec.v[kSegCondValue];
        case 2:
            return true;
        case 3:
        case 4: {
            if (map == nullptr)
                return false;
            int32_t hit = 0;
            const bool blocked = map->Geometry.TestPoint(m_Pos, nullptr, kPathTestFilter, kPathTestMode, &hit) != 0;
            return rec.v[kSegCondType] == 3 ? !blocked : blocked;
        }
        default:
            return false;
        }
    };
    int32_t next = -1;
    const int32_t count = static_cast<int32_t>(line->segments.size());
    if (m_nPathBranch >= 0 && m_nPathBranch < count) {
        const SNpcMotionSegment& active = line->segments[static_cast<size_t>(m_nPathBranch)];
        // An active branch stays while its condition holds, and a type 1 branch jumps back to its
        // start frame. Once it fails, the branch is left and play continues after its end frame.
        if (holds(active)) {
            if (active.v[kSegType] == 1)
                next = active.v[kSegStart];
        } else {
            m_nPathBranch = -1;
            next = active.v[kSegEndFrame] + 1;
        }
    }
    for (int32_t i = 0; next < 0 && i < count; ++i) {
        const SNpcMotionSegment& rec = line->segments[static_cast<size_t>(i)];
        // The scan stops at the first segment that ends after the current frame, so segments are
        // read as ordered by end frame.
        if (rec.v[kSegEndFrame] > m_nPathSegment)
            break;
        if (rec.v[kSegEndFrame] != m_nPathSegment || !holds(rec) || rec.v[kSegType] != 1)
            continue;
        next = rec.v[kSegStart];
        // Entering a new branch seeds the running velocities with that segment's velocity values.
        if (m_nPathBranch != i) {
            m_nPathBranch = i;
            for (int32_t axis = 0; axis < 3; ++axis)
                m_aPathSums[axis] = rec.v[kSegVelocity + axis];
        }
    }
    if (next < 0)
        next = m_nPathSegment + 1;
    const int32_t last = line->frameCount - 1;
    // The next frame never goes past the last frame of the line.
    if (next > last || line->frameCount < m_nPathSegment)
        next = last;
    m_nPathSegment = next;
}

// ---------------------------------------------------------------- hit tests

void SMissle::OnHit(int32_t npcIndex)
{
    const SNpc* npc = SGetNpc(npcIndex);
    // A missing NPC or one with id 0 gets no effect and is not recorded.
    if (npc == nullptr || npc->m_nId == 0)
        return;
    SNpc* caster = LiveNpc(m_nCasterIndex);
    if (caster != nullptr && caster->m_bMovieRole != 0) {
        SHitRecord record;
        record.otherId = npc->m_nId;
        record.kind = 3;
        record.source = 2;
        record.sourceId = m_nMissleId;
        // reported is static, so the absent module is reported once for all missiles. The effect
        // plays even for an NPC already in the recent hits.
        static bool reported = false;
        if (g_hitPlayer != nullptr)
            g_hitPlayer(caster, record);
        else
            SReportPortAbsent("missile hit effects of the combat feedback", &reported);
    }
    // The recent hits form a ring of 25 without duplicates. The position advances before writing,
    // so the first entry goes to place 1 and the oldest entry is overwritten.
    for (int32_t v : m_aRecentHits)
        if (v == npcIndex)
            return;
    m_nRecentHitPos = (m_nRecentHitPos + 1) % kMissleRecentHits;
    m_aRecentHits[m_nRecentHitPos] = npcIndex;
}

int32_t SMissle::HitTest(int32_t dx, int32_t dy, int32_t dz)
{
    // After a missile slides onto a slope (MoveTo), it no longer hits anything.
    if (m_bCollideTests == 0)
        return 0;
    SMap* map = SGetMapInSlot(m_nMapIndex);
    if (map == nullptr)
        return 0;
    const SMathUtility& math = g_MathUtility;
    const bool moving = dx != 0 || dy != 0 || dz != 0;
    const int32_t moveAngle = moving ? math.GetAngle(dx, dy) : 0;
    const int64_t moveLenSq = Sq(dx) + Sq(dy);

    const int32_t rawRadius = m_nCollideRange;
    // A range below 1 uses radius 80. A hit height of -1 means the radius, with 48 as the least:
    // range 0 gives radius 80 and height 80.
    int64_t radius = rawRadius < 1 ? kDefaultRadius : rawRadius;
    int64_t height = m_nHitHeight == -1 ? radius : m_nHitHeight;
    if (height < kLeastHeight)
        height = kLeastHeight;
    SNpc* followed = LiveNpc(m_nFollowIndex);
    if (TemplateInt(kMissleMColideFollowerEf) != 0 && followed != nullptr) {
        radius += followed->GetFigureRadius();
        height += followed->GetFigureHeight();
    }
    // The vertical span reaches radius below and height above the position, stretched by the move:
    // z 1,000, radius 80, height 100 and dz -50 give 870..1,100.
    int64_t spanLo = static_cast<int64_t>(m_Pos.z) - radius;
    int64_t spanHi = static_cast<int64_t>(m_Pos.z) + height;
    if (dz < 1)
        spanLo += dz;
    else
        spanHi += dz;

    // Cells near the start and near the end of the move.
    SMapCell* cells[kMaxCells] = {};
    // Cells around both ends of the move are gathered without duplicates, up to 16 in all.
    const int32_t margin = Clamp32(radius + kCellMargin);
    int32_t cellCount = map->GetNearbyCells(cells, kMaxCells, margin, m_Pos);
    if (moving && cellCount < kMaxCells) {
        SMapCell* more[kMaxCells] = {};
        const SPoint3 end{Clamp32(static_cast<int64_t>(m_Pos.x) + dx), Clamp32(static_cast<int64_t>(m_Pos.y) + dy),
                          Clamp32(static_cast<int64_t>(m_Pos.z) + dz)};
        const int32_t moreCount = map->GetNearbyCells(more, kMaxCells, margin, end);
        for (int32_t i = 0; i < moreCount && cellCount < kMaxCells; ++i)
            if (std::find(cells, cells + cellCount, more[i]) == cells + cellCount)
                cells[cellCount++] = more[i];
    }

    SNpc* caster = LiveNpc(m_nCasterIndex);
    const uint32_t represent = Flags(*this, kMissleRepresentFlag);
    // The camera shakes on each test of a flagged missile cast by the player's own NPC, whether or
    // not it hits.
    if ((represent & kMissleRpCameraShake) != 0 && caster != nullptr && caster == SGetMyNpc()) {
        uint32_t start = 0;
        SCameraShakeParam shake;
        shake.durationMs = 300;
        SStartCameraEffect(&start, shake);
    }

    m_HitShape = SMissleHitShape{};
    m_HitShape.pos = m_Pos;
    m_HitShape.flag = 1;
    if (!moving) {
        m_HitShape.kind = 5;
        m_HitShape.angle = m_nYaw;
        m_HitShape.radius = Clamp32(height);
        m_HitShape.height = Clamp32(radius);
    } else {
        const int64_t horiz = math.Sqrt64(moveLenSq);
        m_HitShape.kind = 3;
        m_HitShape.angle = moveAngle;
        // The capsule's radius is half the move length plus the radius: a move of 300 with radius
        // 80 gives (300 + 160) / 2 = 230.
        m_HitShape.radius = Clamp32((Length3(dx, dy, dz) + 2 * radius) / 2);
        m_HitShape.height = Clamp32(radius);
        m_HitShape.halfHeight = Clamp32(height / 2);
        m_HitShape.pitch =
            65535 - (horiz > 0 ? math.Atan(Clamp32(static_cast<int64_t>(dz) * 65536 / horiz)) : math.Atan(0));
    }

    const uint32_t mcolide = Flags(*this, kMissleMColideFlag);
    const int32_t perTime = TemplateInt(kMissleMaxHitCountPerTime);
    int32_t budget = perTime > 0 ? perTime : 0;
    // In nearest-only mode only one candidate per cell is hit. nearestDist is shared across cells,
    // so a later cell's candidate must be nearer than any earlier one.
    const bool nearestOnly = rawRadius < 1 || m_nHitsLeft == 1 || perTime == 1;
    const bool atkFollower = TemplateInt(kMissleAtkFollower) != 0;
    const bool damageLand = TemplateInt(kMissleDamageLand) != 0;
    // Move kind 0 can always hit the same NPC again.
    const bool repeat = TemplateInt(kMissleCanRepeatDamage) != 0 || m_nMoveKind == 0;
    const int32_t filter =
        TemplateInt(kMissleDamageFilterSelf) == 0 ? m_nTargetFilter : TemplateInt(kMissleDamageFilterType);

    int32_t count = 0;
    // Counts one hit; true when the test must stop.
    auto counted = [&]() {
        ++count;
        if (m_nHitsLeft != 0 && --m_nHitsLeft == 0) {
            if (Vanishes())
                Finish();
            return true;
        }
        if (budget > 0 && --budget == 0)
            return true;
        return rawRadius < 1;
    };
    auto inRecentHits = [&](int32_t index) {
        return std::find(std::begin(m_aRecentHits), std::end(m_aRecentHits), index) != std::end(m_aRecentHits);
    };

    int64_t nearestDist = kNearestStart;
    // NPCs are tested only with a live caster, because the caster decides which targets are valid.
    for (int32_t c = 0; c < cellCount && caster != nullptr; ++c) {
        SMapCell* cell = cells[c];
        int32_t nearest = -1;
        SMapCellIter::Begin(cell);
        for (int32_t index = SMapCellIter::NextNpc(cell); index != -1; index = SMapCellIter::NextNpc(cell)) {
            SNpc* npc = SGetNpc(index);
            if (npc == nullptr || npc->m_nDestroy != 0)
                continue;
            if (!atkFollower && index == m_nFollowIndex)
                continue;
            // Only NPCs of kind kNpcKindNoTitle are hit unless the any-kind flag is set.
            if (npc->m_nKind != kNpcKindNoTitle && (mcolide & kMissleMcAnyNpcKind) == 0)
                continue;
            if (!damageLand && npc->GetActionStateParam() != 0)
                continue;
            const int64_t fh = npc->GetFigureHeight();
            // The doubled centres are compared: the NPC's span z..z+fh overlaps lo..hi when |2z +
            // fh - (lo + hi)| < fh + (hi - lo). z 1,000 and fh 200 against 870..1,100 give |230| <
            // 430, which overlaps.
            if (std::llabs(2 * static_cast<int64_t>(npc->m_pos.z) + fh - (spanLo + spanHi)) >= fh + (spanHi - spanLo))
                continue;
            // NPCs of collision filter 2 skip the circle test and are checked with the geometry's
            // shape overlap after the target check.
            const bool special = npc->GetTemplateColFilter() == 2;
            if (!special) {
                const int64_t o = npc->GetFigureRadius() + radius;
                const int64_t ox = static_cast<int64_t>(npc->m_pos.x) - m_Pos.x;
                const int64_t oy = static_cast<int64_t>(npc->m_pos.y) - m_Pos.y;
                const bool inside = moving ? SMissleInSweep(Clamp32(ox), Clamp32(oy), moveAngle, moveLenSq, o * o)
                                           : Sq(ox) + Sq(oy) <= o * o;
                if (!inside)
                    continue;
            }
            if (!repeat && inRecentHits(index))
                continue;
            if (!caster->IsValidTarget(index, filter))
                continue;
            if (special) {
                SGeoShape shape;
                shape.center = m_HitShape.pos;
                shape.radius = m_HitShape.radius;
                shape.height = m_HitShape.height;
                SGeoQuery query;
                if (map->Geometry.OverlapShape(nullptr, shape, query) == 0)
                    continue;
            }
            if (nearestOnly) {
                // Nearest-only compares squared distances in all three axes.
                const int64_t dist = Sq(static_cast<int64_t>(npc->m_pos.x) - m_Pos.x) +
                                     Sq(static_cast<int64_t>(npc->m_pos.y) - m_Pos.y) +
                                     Sq(static_cast<int64_t>(npc->m_pos.z) - m_Pos.z);
                if (dist < nearestDist) {
                    nearestDist = dist;
                    nearest = index;
                }
                continue;
            }
            OnHit(index);
            if (counted())
                return count;
        }
        // A cell's nearest candidate is hit only after all of that cell's NPCs have been seen.
        if (nearest != -1) {
            OnHit(nearest);
            if (counted())
                return count;
        }
    }

    // Other missiles are searched only in the first gathered cell, the one around the start.
    if ((mcolide & kMissleMcHitsMissles) != 0 && cellCount > 0) {
        // Range 100 gives o2 = 10,000 + 10,000 = 20,000; range 0 gives 0 + 6,400.
        const int64_t o2 = Sq(m_nCollideRange) + Sq(radius);
        SCellList& list = cells[0]->Missles;
        for (int32_t pos = list.Begin(); pos != kCellListEnd; pos = list.Next(pos)) {
            SMissle* other = SGetMissle(list.At(pos));
            if (other == nullptr || other == this || other->m_bFinished != 0)
                continue;
            // Missiles that cannot be hit by missiles, have no template, or share this missile's
            // caster are skipped.
            if ((Flags(*other, kMissleMColideFlag) & kMissleMcHitByMissles) == 0 || !other->Template().IsValid() ||
                other->m_nCasterIndex == m_nCasterIndex)
                continue;
            const int64_t ox = static_cast<int64_t>(other->m_Pos.x) - m_Pos.x;
            const int64_t oy = static_cast<int64_t>(other->m_Pos.y) - m_Pos.y;
            const bool inside =
                moving ? SMissleInSweep(Clamp32(ox), Clamp32(oy), moveAngle, moveLenSq, o2) : Sq(ox) + Sq(oy) <= o2;
            if (!inside)
                continue;
            if (caster != nullptr && caster->m_bMovieRole != 0 &&
                (Flags(*other, kMissleCollideEfFlag) & kMissleCeOtherPlaysCollide) != 0)
                other->PlayEffect(kMissleEfCollide, other->m_Pos.x, other->m_Pos.y, other->m_Pos.z);
            // Hitting another missile finishes it when it vanishes, and it counts as one of this
            // missile's hits.
            if (other->Vanishes())
                other->Finish();
            if (counted())
                return count;
        }
    }
    return count;
}

void SMissle::TestAtRest()
{
    // Placed missiles with this flag never test anything.
    if ((Flags(*this, kMissleMColideFlag) & kMissleMcNoPlacedHits) != 0)
        return;
    // A placed missile whose map or cell is gone ends.
    if (SGetMapInSlot(m_nMapIndex) == nullptr || m_nCellIndex < 0) {
        Finish();
        return;
    }
    // The resting test uses a zero move, so HitTest builds a sphere and uses plain distances.
    if (HitTest(0, 0, 0) > 0 && Vanishes())
        Finish();
}
