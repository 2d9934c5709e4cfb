// The move kind and the locomotion it shares with a skill's run, a moving
// state action and the walk to a ground object: an impulse of limited
// distance on motion channel 0 aimed at the target, while the body plays a
// walk or run animation chosen by the angle between heading and direction.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "control/robot_mgr.h"

#include "map/map.h"
#include "map/map_geometry.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_action_util.h"

namespace {

// ChooseMoveAnim returns this for a style of 2 or more, and OrientLocomotion then neither plays an
// action nor sets an action speed for it.
constexpr int32_t kNoAnim = 256;
// StartMove asks whether this action (or kActRun for any other style) splits the body: type 2 if
// it does, type 3 if not.
constexpr int32_t kActWalk = 39;
constexpr int32_t kActRun = 3;
constexpr int32_t kSideAngle = 5461;         // 30 degrees: forward or backward
constexpr int32_t kStrafeFallback = 20480;   // 112.5 degrees: beyond it a missing sideways step goes backward
constexpr int32_t kAvatarUpperLimit = 8192;  // 45 degrees
constexpr int32_t kOtherUpperLimit = 10922;  // 60 degrees
constexpr int32_t kQuarterTurn = 16384;
// StartLocomotion refuses when distance + 1 < 4, that is under 3 units: a target 2 units away
// fails, 3 units starts.
constexpr int32_t kMinMoveDistance = 3;
// Without a push on channels 2 or 3, a squared distance under 16 (closer than 4 units) counts as
// arrived.
constexpr int32_t kArrivedSq = 16;
// An expected distance within 64 of distance + 1 keeps the rate at 1.
constexpr int32_t kRateSlack = 64;
// CatchUpToModel follows a model node only within this range, compared squared, and caps its sweep
// at it.
constexpr int32_t kCatchUpRange = 300;

// Rows of move animations: side 0 forward, 1 backward, 2 and 3 sideways.
constexpr int32_t kWalkFightRow[4] = {183, 184, 181, 182};
// Each row is indexed by the side from ChooseMoveAnim; entries 2 and 3 must both exist for a
// strafe.
constexpr int32_t kWalkRow[4] = {39, 40, 54, 55};
constexpr int32_t kRunWoundedRow[4] = {11, 12, 52, 53};
constexpr int32_t kRunFightRow[4] = {7, 8, 50, 51};
constexpr int32_t kRunRow[4] = {3, 4, 48, 49};

bool Has(const SNpc& npc, int32_t action) { return SNpcHasFigureAction(&npc, action); }

// Keeps the low 16 bits, so a turn is 65536: 60000 + 32768 = 92768 wraps to 27232.
int32_t Wrap(int64_t angle) { return static_cast<int32_t>(angle & 0xFFFF); }

// A speed below 8 units, or below 8 units in 1/1024 units: a slow mover.
bool SlowSpeed(int32_t speed) { return speed < 8 || (speed >= 1024 && speed < 8192); }

// The channel 0 impulse toward `direction` at `speed` (raw 1/1024 units
// above 1024), limited to `limit` units.
void AimImpulse(SActionMotion& motion, int32_t direction, int64_t speed, int32_t limit, bool keepLimit)
{
    // Speeds above 1024 go out with the raw flag set, so the motion reads them in 1/1024 units.
    const int32_t raw = speed > 1024 ? 1 : 0;
    // Products are taken in 64 bits and clamped to the int32 range before they become the
    // velocity; z stays 0.
    const int64_t cx = int64_t{g_MathUtility.Cos(direction)} * speed / 65536;
    const int64_t cy = int64_t{g_MathUtility.Sin(direction)} * speed / 65536;
    const int32_t velocity[3] = {static_cast<int32_t>(std::clamp<int64_t>(cx, INT32_MIN, INT32_MAX)),
                                 static_cast<int32_t>(std::clamp<int64_t>(cy, INT32_MIN, INT32_MAX)), 0};
    const int32_t none[3] = {0, 0, 0};
    // While channels 2 or 3 push, the velocity goes to the gravity impulse with no acceleration
    // and `limit` is unused; otherwise channel 0 gets it, capped at `limit`.
    if (keepLimit)
        motion.SetGravityImpulse(none, velocity, raw);
    else
        motion.SetImpulse(0, velocity, none, 1, limit, raw);
}

// True when any component of channel 2 or 3 is nonzero; StepLocomotion then judges arrival by
// channel 0, and OrientLocomotion clears the ground flag.
bool Pushing(const SActionMotion& motion)
{
    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < 3; ++i)
            if (motion.channels[c].velocity[i] != 0)
                return true;
    return false;
}

// Squared x/y distance only; z is ignored.
int64_t DistanceSq(const SPoint3& a, int32_t x, int32_t y)
{
    const int64_t dx = int64_t{x} - a.x;
    const int64_t dy = int64_t{y} - a.y;
    return dx * dx + dy * dy;
}

}  // namespace

// -------------------------------------------------------------- move start

int32_t SNpcAction::StartMove(int32_t x, int32_t y, int32_t style, int32_t value)
{
    // Returns 0 when the move is refused for now (hold steps, not movable, a cast took it or would
    // not be marked) and 1 otherwise, including a missing owner, zero distance or no map.
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr)
        return 1;
    if (holdSteps > 0)
        return 0;
    const int32_t distance =
        style == 1 ? npc->GetFigureWalkDistance(1, 1) : npc->GetFigureRunDistance(1, 1);
    if (distance <= 0 || npc->GetMap() == nullptr)
        return 1;
    if (!CanMoveNow())
        return 0;
    // With nothing moving, the own avatar first snaps toward its model node, so the direction
    // below starts from where the body is shown.
    if (!HasLocomotion())
        CatchUpToModel();
    if (current.kind == npcdo_skill) {
        // A move-cast takes the move into its run; any other cast must let
        // a move mark it first.
        if (ReaimMoveCast() != 0)
            return 0;
        if (free != 1 && MarkSkillCastBy(1) == 0)
            return 0;
    }
    // Still busy after the cast checks: reported as handled without a move.
    if (free != 1)
        return 1;
    Begin(npcdo_run, 1, x, y, style, static_cast<uint32_t>(value));
    const int32_t splitAction = style == 1 ? kActWalk : kActRun;
    const int32_t type = motion.IsSplitBody(splitAction) ? 2 : 3;
    // The expected distance is the signed upper 24 bits.
    const int32_t expected = value >> 8;
    // A target under 3 units away drops to idle, yet the call still returns 1.
    if (StartLocomotion(SPoint3{x, y, 0}, type, style, &move, expected, value & 0xFF) == 0)
        StopToIdle(1);
    return 1;
}

// -------------------------------------------------------------- locomotion

int32_t SNpcAction::StartLocomotion(const SPoint3& target, int32_t type, int32_t style, SActionMoveState* st,
                                    int32_t expectedDistance, int32_t value)
{
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr || st == nullptr)
        return 0;
    // The direction from the owner to the target; the anim and side below are chosen against the
    // current heading.
    const int32_t direction = g_MathUtility.GetAngle(target.x - npc->m_pos.x, target.y - npc->m_pos.y);
    const bool fight = SActionFight(*npc);
    const bool wounded = SActionWounded(*npc);
    int32_t side = 0;
    int32_t canStrafe = 0;
    int32_t hasBackward = 0;
    const int32_t anim = ChooseMoveAnim(npc->m_nHeading, style, direction, fight ? 1 : 0, wounded ? 1 : 0, &side,
                                        &canStrafe, &hasBackward);
    int64_t speed = npc->GetStepDistance(direction, style, 1);

    st->style = style;
    // Zero makes StepLocomotion read GetStepDistance again at each re-aim rather than a fixed
    // speed.
    st->speed = 0;
    st->direction = direction;
    st->targetX = target.x;
    st->targetY = target.y;
    st->value = value;
    st->steps = 0;
    st->blocked = 0;
    st->type = type;

    const int64_t distSq = DistanceSq(npc->m_pos, target.x, target.y);
    const int64_t distance = g_MathUtility.LengthOfSquared(static_cast<uint64_t>(distSq));
    // Too close: the state is filled in but no impulse is set, and the caller stops.
    if (distance + 1 < kMinMoveDistance + 1)
        return 0;

    // Out of fight stance, or slow, a move advances every other tick at
    // double speed.
    if (current.kind == npcdo_run && (!fight || SlowSpeed(static_cast<int32_t>(speed))))
        stepDivisor = 2;
    // stepDivisor keeps its previous value for other kinds; StepLocomotion multiplies by it the
    // same way, and PredictPosition divides its steps by it.
    speed *= stepDivisor;

    // Arrived steps count this down; with 3, a non-avatar keeps returning 1 for two arrived steps
    // before it stops.
    st->linger = type == 1 || npc->IsOwnAvatar() ? 1 : 3;
    float rate = 1.0f;
    // Expected 400 and distance + 1 = 300 differ by 100, so rate = 0.75; expected 1000 gives 0.3,
    // clamped to 0.7.
    if (expectedDistance != 0 && std::llabs(int64_t{expectedDistance} - (distance + 1)) > kRateSlack) {
        rate = static_cast<float>(distance + 1) / static_cast<float>(expectedDistance);
        // The own avatar within 5% of the expected distance keeps full speed, e.g. 1950 against
        // 2000.
        if (npc->IsOwnAvatar() && std::fabs(rate - 1.0f) <= 0.05f)
            rate = 1.0f;
        rate = std::clamp(rate, 0.7f, 1.3f);
    }
    st->rate = rate;
    speed = static_cast<int64_t>(static_cast<double>(speed) * rate);

    // A move splits only when its anim splits the body and a backward anim exists; other kinds
    // split for every type but 3.
    const int32_t split =
        current.kind == npcdo_run ? (motion.IsSplitBody(anim) && hasBackward != 0 ? 1 : 0) : (type != 3 ? 1 : 0);
    OrientLocomotion(direction, style, split, SOwnAvatarSteers(*npc) ? 1 : 0, type == 1 ? 1 : 0, rate);
    // The body faces the way it goes (a backward walk keeps its heading):
    // the heading turns now and stays the target heading, so the move
    // request the control sends next carries the walk's direction.
    if (type == 3 && side != 1)
        npc->SetDirection(direction, 0, 1, 1, 0);

    motion.SetCurve(0);
    // The impulse is capped at distance + 1 units, so a target 10 units away caps it at 11.
    AimImpulse(motion, direction, speed, static_cast<int32_t>(std::min<int64_t>(distance + 1, INT32_MAX)), false);
    motion.target = SPoint3{target.x, target.y, target.z};
    motion.SetPathFlag(1);
    motion.SetCurve(1);
    return 1;
}

// Returns 1 while still moving and 0 once arrived, after channel 0 is zeroed.
int32_t SNpcAction::StepLocomotion(int32_t type, SActionMoveState* st)
{
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr || st == nullptr)
        return 0;
    ++st->steps;
    const bool pushing = Pushing(motion);
    const int64_t distSq = DistanceSq(npc->m_pos, st->targetX, st->targetY);
    bool arrived;
    // Without a push, a block reported by OnMotionBlocked also counts as arriving.
    if (!pushing) {
        arrived = st->blocked != 0 || distSq < kArrivedSq;
    } else {
        const SMotionImpulse& c0 = motion.channels[0];
        arrived = c0.velocity[0] == 0 && c0.velocity[1] == 0 && c0.velocity[2] == 0;
    }
    if (arrived) {
        --st->linger;
        // Type 0 stops on its first arrived step whatever the linger count.
        if (st->linger >= 1 && type != 0)
            return 1;
        if (type == 1) {
            npc->m_represent.m_body.StopAnimation(1, 0);
            npc->m_represent.m_second.StopAnimation(1, 0);
        }
        const int32_t zero[3] = {0, 0, 0};
        motion.SetImpulse(0, zero, zero, 0, 0);
        return 0;
    }
    // The impulse is re-aimed on even steps only, which is why speed carries the stepDivisor
    // factor.
    if (st->steps % 2 == 0) {
        int64_t speed = st->speed != 0 ? st->speed : npc->GetStepDistance(st->direction, st->style, 1);
        // Step distance 10, rate 0.8 and divisor 2 give 16.
        speed = static_cast<int64_t>(static_cast<double>(speed) * st->rate) * stepDivisor;
        const int64_t left = g_MathUtility.LengthOfSquared(static_cast<uint64_t>(distSq));
        // A raw speed is in 1/1024 units, so the distance left is shifted to match: 2 units left
        // caps a speed of 4096 at 2048.
        const int64_t limitUnits = speed > 1024 ? left << 10 : left;
        speed = std::min(speed, limitUnits);
        AimImpulse(motion, st->direction, speed, static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX)), pushing);
    }
    int32_t split = type != 3 ? 1 : 0;
    // A move picks its split again each step, since the heading can turn away from the direction
    // while it runs.
    if (current.kind == npcdo_run) {
        int32_t side = 0;
        int32_t canStrafe = 0;
        int32_t hasBackward = 0;
        const int32_t anim = ChooseMoveAnim(npc->m_nHeading, st->style, st->direction, SActionFight(*npc) ? 1 : 0,
                                            SActionWounded(*npc) ? 1 : 0, &side, &canStrafe, &hasBackward);
        split = motion.IsSplitBody(anim) && hasBackward != 0 ? 1 : 0;
    }
    OrientLocomotion(st->direction, st->style, split, SOwnAvatarSteers(*npc) ? 1 : 0, type == 1 ? 1 : 0, st->rate);
    return 1;
}

void SNpcAction::StepMove()
{
    SNpc* npc = SActionOwner(owner);
    // Acts only once StepLocomotion reports the move over.
    if (npc == nullptr || StepLocomotion(move.type, &move) != 0)
        return;
    // Walks and blocked moves go straight to idle; only a run that arrives plays a stop.
    if (move.style == 1 || move.blocked != 0) {
        StopToIdle(0);
        return;
    }
    const bool fight = SActionFight(*npc);
    const bool wounded = SActionWounded(*npc);
    int32_t side = 0;
    int32_t canStrafe = 0;
    int32_t hasBackward = 0;
    ChooseMoveAnim(npc->m_nHeading, move.style, move.direction, fight ? 1 : 0, wounded ? 1 : 0, &side, &canStrafe,
                   &hasBackward);
    // Stop actions are base + side: out of fight 139, fight 143, fight while wounded 147; a fight
    // stop on side 2 is 145.
    const int32_t base = fight ? (wounded ? 147 : 143) : 139;
    int32_t stop = base + side;
    int32_t heading = npc->m_nHeading;
    if (side >= 2 && !Has(*npc, stop)) {
        // No sideways stop: stop forward or backward and turn toward the
        // move by at most the upper-body limit.
        const int32_t diff = SShortAngle(move.direction, npc->m_nHeading);
        // Beyond 112.5 degrees between move and heading, the stop goes backward, and the aim below
        // points the other way.
        side = diff > kStrafeFallback ? 1 : 0;
        stop = base + side;
        const int32_t aim = side == 0 ? move.direction : Wrap(int64_t{move.direction} + 32768);
        const int32_t limit = npc->m_nKind == kNpcKindAvatar ? kAvatarUpperLimit : kOtherUpperLimit;
        const int32_t left = SShortAngle(aim, heading);
        // An avatar with heading 0 and aim 20000 exceeds 8192, so it turns to 8192 or 57344
        // depending on the half.
        if (left <= limit)
            heading = aim;
        else
            heading = Wrap(int64_t{heading} + (SInIncreasingHalf(heading, aim) ? limit : -limit));
    }
    // The stop plays as a state action with the heading found; an object without it goes idle.
    if (Has(*npc, stop))
        StartStateAction(0, 0, 1, stop, heading, 1, 100, 1);
    else
        StopToIdle(0);
}

int32_t SNpcAction::ChooseMoveAnim(int32_t heading, int32_t style, int32_t direction, int32_t fight,
                                   int32_t wounded, int32_t* side, int32_t* canStrafe, int32_t* hasBackward) const
{
    const SNpc* npc = SActionOwner(owner);
    // Within 30 degrees of the heading is side 0, within 30 degrees of its opposite side 1, and
    // otherwise side 2 or 3 by the half of the turn the direction lies in.
    const int32_t diff = SShortAngle(direction, heading);
    int32_t s;
    if (diff <= kSideAngle)
        s = 0;
    else if (32768 - diff <= kSideAngle)
        s = 1;
    else
        s = SInIncreasingHalf(heading, direction) ? 3 : 2;

    // Walk rows need style 1 and the row's forward walk; run rows go wounded-fight, then fight,
    // then plain, each only when it has this side's action.
    const int32_t* row = kRunRow;
    bool walk = style == 1;
    if (walk) {
        row = fight != 0 ? kWalkFightRow : kWalkRow;
        if (npc != nullptr && !Has(*npc, row[0]))
            walk = false;  // no walk: the run rows stand in
    }
    if (!walk) {
        if (npc != nullptr && wounded != 0 && fight != 0 && Has(*npc, kRunWoundedRow[s]))
            row = kRunWoundedRow;
        else if (npc != nullptr && fight != 0 && Has(*npc, kRunFightRow[s]))
            row = kRunFightRow;
        else
            row = kRunRow;
    }
    const bool strafe = npc != nullptr && Has(*npc, row[2]) && Has(*npc, row[3]);
    // Heading 0 and direction 20000 give a sideways side; without that entry, 20000 <= 20480 turns
    // it forward. A missing owner always falls back this way.
    if (s >= 2 && (npc == nullptr || !Has(*npc, row[s])))
        s = diff > kStrafeFallback ? 1 : 0;
    const bool backward = npc != nullptr && Has(*npc, row[1]);
    // No backward action: the object runs forward, and OrientLocomotion turns the upper body to
    // the direction instead.
    if (s == 1 && !backward)
        s = 0;
    if (side != nullptr)
        *side = s;
    if (canStrafe != nullptr)
        *canStrafe = strafe ? 1 : 0;
    if (hasBackward != nullptr)
        *hasBackward = backward ? 1 : 0;
    if (style >= 2)
        return kNoAnim;  // a skill's mixed run has no leg animation
    return row[s];
}

void SNpcAction::OrientLocomotion(int32_t direction, int32_t style, int32_t splitBody, int32_t steering,
                                  int32_t skillRun, float rate)
{
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr)
        return;
    SNpcRepresent& rep = npc->m_represent;
    // Turn times for the layer and direction calls: the steering own avatar turns its legs faster
    // and its upper body slower.
    const int32_t t1 = steering != 0 ? 64 : 80;
    const int32_t t2 = steering != 0 ? 300 : 150;
    int32_t side = 0;
    int32_t canStrafe = 0;
    int32_t hasBackward = 0;
    const int32_t anim = ChooseMoveAnim(npc->m_nHeading, style, direction, SActionFight(*npc) ? 1 : 0,
                                        SActionWounded(*npc) ? 1 : 0, &side, &canStrafe, &hasBackward);
    // Legs follow the direction, turn around for a backward anim, and for a strafe take the
    // heading (steering avatar) or the direction a quarter turn aside, minus for side 3.
    int32_t legs = direction;
    if (side == 1 && hasBackward != 0)
        legs = Wrap(int64_t{direction} + 32768);
    else if (side >= 2 && canStrafe != 0)
        legs = SOwnAvatarSteers(*npc) ? npc->m_nHeading
                                      : Wrap(int64_t{direction} + (side == 3 ? -kQuarterTurn : kQuarterTurn));

    if (splitBody != 0) {
        // A skill's run plays on layer 2 and leaves the upper body to the cast, so only other
        // moves turn it below.
        const int32_t layer = skillRun != 0 ? 2 : 1;
        if (anim != kNoAnim && rep.IsPlayingAction(anim) == 0)
            rep.PlayAction(anim, 0, 1, -1, rate, layer, 0);
        rep.TurnLayer(legs, 1, 0, 0, t1);
        if (skillRun == 0) {
            int32_t upper = npc->m_nHeading;
            const int32_t limit = npc->m_nKind == kNpcKindAvatar ? kAvatarUpperLimit : kOtherUpperLimit;
            // Backward without an anim faces the way it goes; without strafe anims the twist
            // between legs and upper body stays within 45 degrees (avatar) or 60.
            if (side == 1 && hasBackward == 0) {
                upper = direction;
            } else if (canStrafe == 0 && SShortAngle(upper, legs) > limit) {
                upper = Wrap(int64_t{legs} + (SInIncreasingHalf(legs, upper) ? limit : -limit));
            }
            rep.TurnLayer(upper, 2, 0, 0, t2);
        }
    } else {
        if (anim != kNoAnim && rep.IsPlayingAction(anim) == 0)
            rep.PlayAction(anim, 0, 1, -1, rate, 1, 0);
        // Both branches give t1 when steering and t2 otherwise.
        const int32_t t = skillRun != 0 ? (steering != 0 ? t1 : t2) : (steering != 0 ? t1 : t2);
        rep.SetDirection(legs, 0, t, 0);
    }
    // Walk speed is attribute 3, run speed 2; a final part of 120 percent at rate 0.9 plays the
    // action at 1.08.
    const int32_t speedAttr = style == 1 ? 3 : 2;
    const float percent = static_cast<float>(npc->GetAttrPart(speedAttr, kNpcAttrPartFinal));
    if (anim != kNoAnim)
        rep.SetActionSpeed(anim, percent / 100.0f * rate);
    // The ground flag holds only for forward or backward sides with no push on channels 2 or 3.
    rep.SetGroundFlag((side == 0 || side == 1) && !Pushing(motion) ? 1 : 0);
}

void SNpcAction::CatchUpToModel()
{
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr || !npc->IsOwnAvatar())
        return;
    SMap* map = npc->GetMap();
    SPoint3 node{};
    if (map == nullptr || npc->m_represent.GetNodePosition(&node.x, &node.y, &node.z) == 0)
        return;
    const int64_t dx = int64_t{node.x} - npc->m_pos.x;
    const int64_t dy = int64_t{node.y} - npc->m_pos.y;
    // A node farther than 300 units, or at the same x and y, leaves the position alone.
    if (dx * dx + dy * dy > int64_t{kCatchUpRange} * kCatchUpRange || (dx == 0 && dy == 0))
        return;
    SPoint3 reached = npc->m_pos;
    int32_t blocked = 0;
    // The position moves only as far as the geometry lets it along the way to the node.
    map->Geometry.MoveAlong(npc->m_pos, node, &npc->m_obstacle.agent, npc->m_obstacle.collisionMode, kCatchUpRange,
                            npc->GetBarrierMask(), 0, 0, &reached, &blocked);
    npc->MoveTo(reached, 0);
}

// Returns SweepFrom's result; without a map, with a distance of 0 or less, or at the target itself
// it returns 0 and reports the current position.
int32_t SNpcAction::SweepToward(const SPoint3& target, int32_t distance, SPoint3* reached) const
{
    SNpc* npc = SActionOwner(owner);
    if (npc == nullptr)
        return 0;
    SPoint3 end = npc->m_pos;
    int32_t blocked = 0;
    int32_t result = 0;
    SMap* map = npc->GetMap();
    if (map != nullptr && distance > 0) {
        const int64_t dx = int64_t{target.x} - npc->m_pos.x;
        const int64_t dy = int64_t{target.y} - npc->m_pos.y;
        const int64_t len = g_MathUtility.LengthOfSquared(static_cast<uint64_t>(dx * dx + dy * dy));
        SPoint3 aim = target;
        // A target 100 away at (60, 80) with distance 50 is shortened to (30, 40) from the owner.
        if (len > distance) {
            aim.x = static_cast<int32_t>(npc->m_pos.x + dx * distance / len);
            aim.y = static_cast<int32_t>(npc->m_pos.y + dy * distance / len);
        }
        if (len > 0)
            result = map->Geometry.SweepFrom(npc->m_pos, aim, &npc->m_obstacle.agent,
                                             npc->m_obstacle.collisionMode, distance, npc->GetBarrierMask(), 0, 0,
                                             &end, &blocked);
    }
    if (reached != nullptr)
        *reached = end;
    return result;
}

void SNpcAction::OnMotionBlocked(const int32_t displacement[3], int32_t landed)
{
    if (current.kind == npcdo_run) {
        // StepLocomotion then counts the move as arrived and StepMove goes idle without a stop
        // action.
        move.blocked = 1;
        // The guide robot changes its next fight target when the own
        // avatar keeps running into something.
        const SNpc* npc = SActionOwner(owner);
        SClientRobotMgr* robot = SGetRobotMgr();
        if (npc != nullptr && npc->IsOwnAvatar() && robot != nullptr)
            robot->NoteStuck();
    } else {
        OnBodyBlocked(displacement, landed);
    }
}
