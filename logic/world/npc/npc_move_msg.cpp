// The server's movement and action messages of a world object. Each one
// reads its whole layout through the bounded reader into locals first and
// acts only when every field was there: a short message changes nothing.
// Most of them end in a server command to the action; every request made
// of the action passes the action tap first, so the tests can watch what
// a message asks for without the machine itself.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "base/le_reader.h"
#include "base/log.h"
#include "control/player_ctrl_mgr.h"
#include "control/route_finder.h"
#include "map/map.h"
#include "skill/skill.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_combat.h"
#include "world/npc/npc_msg_fields.h"
#include "world/npc/npc_set.h"

namespace {

// The observer set through SSetNpcActionTap. While it is null nothing is reported, and the helpers
// below only act.
SNpcActionTap g_actionTap = nullptr;

// Tap values are 64-bit so that unsigned words and coordinates alike keep
// their value.
void Tap(const SNpc& npc, const char* what, std::initializer_list<int64_t> values)
{
    if (g_actionTap != nullptr)
        g_actionTap(npc, what, values.begin(), static_cast<int32_t>(values.size()));
}

// Every server command passes here, so a tap sees the same six values the action receives. The
// extra value defaults to 0 for messages that carry none.
void Command(SNpc& npc, int32_t kind, int32_t a1, int32_t a2, int32_t a3, uint32_t a4, int32_t extra = 0)
{
    Tap(npc, "command", {kind, a1, a2, a3, a4, extra});
    npc.m_action.ApplyCommand(kind, a1, a2, a3, a4, extra);
}

// Placing with a representation kind: 1 at once, 5 with the current
// action, 0 leaving the model where it is.
void Place(SNpc& npc, const SPoint3& pos, int32_t representKind, int32_t flag = 0)
{
    // The tap records the point and representation kind but not the flag.
    Tap(npc, "place", {pos.x, pos.y, pos.z, representKind});
    npc.MoveTo(pos, representKind, flag);
}

void StopToIdle(SNpc& npc)
{
    Tap(npc, "idle", {});
    npc.m_action.StopToIdle(0);
}

// A zero out-of-step time marks the object as in step. ApplyCheckedMoveMsg sets it to the tick of
// the first lag and leaves it alone while it is non-zero.
void ClearLag(SNpc& npc) { npc.m_nOutOfStepTime = 0; }

// The heading from the server, wrapped and stored as the received heading;
// a cast turns through the casting turn. With notification this is the
// turn every attribute message makes.
void TurnTo(SNpc& npc, int32_t heading, int32_t notify)
{
    // With notification the whole turn is left to TurnToReceivedHeading. The path below is the
    // quiet turn that the run messages use.
    if (notify != 0) {
        npc.TurnToReceivedHeading(heading);
        return;
    }
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345.
    heading &= 0xFFFF;
    npc.m_nServerHeading = heading;
    // During a cast the heading goes through the skill direction with the action's turn parameter.
    // Otherwise it is set as a plain direction with both extra values 0.
    if (npc.m_action.GetKind() == npcdo_skill)
        npc.SetSkillDirection(-1, heading, npc.m_action.GetSkillTurnParam());
    else
        npc.SetDirectionNotify(heading, 0, 0);
    // Runs after whichever setter ran, so the target just set is applied to the object.
    npc.ApplyTargetDirection();
}

// Three int16 fields in a row (motion, jump and velocity values).
void ReadShorts(SLeReader& in, int32_t out[3])
{
    for (int32_t i = 0; i < 3; ++i)
        out[i] = in.I16();
}

// The difference of two 32-bit values is below 2^32, so its square fits
// 64 unsigned bits.
uint64_t Sq(int64_t v)
{
    // The absolute value is taken before the cast. The largest difference, 2^32 - 1, squares to
    // just under 2^64.
    const uint64_t u = static_cast<uint64_t>(v < 0 ? -v : v);
    return u * u;
}

// Each square can be close to 2^64, so the sum caps at UINT64_MAX instead of wrapping. RootOf then
// caps the result at INT32_MAX.
uint64_t SaturatedSum(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The exact integer root (rounded down), saturated to int32: the distance
// thresholds below (100 and 300 units) are compared exactly, and the
// messages may arrive before any table is built.
int32_t RootOf(uint64_t v)
{
    // A double holds 53 bits, so for large values the estimate may be off by one; the two loops
    // below correct it.
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
    // Capped at 2^32 - 1, the largest root any 64-bit value has.
    if (r > 0xFFFFFFFFull)
        r = 0xFFFFFFFFull;
    // Downward step: for v = 99 with an estimate of 10, 100 > 99, so r becomes 9.
    while (r > 0 && r * r > v)
        --r;
    // Upward step: an estimate of 9 for v = 100 becomes 10, because 10 * 10 <= 100.
    while ((r + 1) * (r + 1) <= v && r < 0xFFFFFFFFull)
        ++r;
    // A root above 2^31 - 1 reads as INT32_MAX, which still compares correctly against the 100 and
    // 300 thresholds.
    return r > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(r);
}

int32_t Dist2D(const SPoint3& a, const SPoint3& b)
{
    // Only x and y count, so a target built with height 0, as in ApplyCheckedMoveMsg, is measured
    // by ground distance alone.
    return RootOf(SaturatedSum(Sq(int64_t{a.x} - b.x), Sq(int64_t{a.y} - b.y)));
}

int32_t Dist3D(const SPoint3& a, const SPoint3& b)
{
    return RootOf(
        SaturatedSum(SaturatedSum(Sq(int64_t{a.x} - b.x), Sq(int64_t{a.y} - b.y)), Sq(int64_t{a.z} - b.z)));
}

bool InJump(const SNpc& npc)
{
    const int32_t kind = npc.m_action.GetKind();
    // Besides the jump action itself, a cast whose sub-motion is 2 counts as jumping.
    return kind == npcdo_jump || (kind == npcdo_skill && npc.m_action.state.subMotion == 2);
}

// The move that comes before a server cast: far points are reached at once,
// near ones with the current action.
constexpr int32_t kCastPlaceAtOnce = 300;

void MoveForCast(SNpc& npc, const SPoint3& pos)
{
    // At 300 units or more the object is set at the point at once (kind 1). At 299 units it goes
    // there with its current action (kind 5).
    Place(npc, pos, Dist3D(npc.m_pos, pos) >= kCastPlaceAtOnce ? 1 : 5);
    // The server has just set the position, so the object counts as in step.
    ClearLag(npc);
}

void ClearGravityWhileJumping(SNpc& npc)
{
    // Outside a jump nothing changes. During a jump, channel 0's velocity, acceleration, flags and
    // remaining count are all set to zero.
    if (!InJump(npc))
        return;
    const int32_t zero[3] = {0, 0, 0};
    Tap(npc, "impulse", {0, 0, 0, 0, 0, 0, 0, 0, 0});
    npc.m_action.motion.SetImpulse(0, zero, zero, 0, 0);
}

SNpc* FindOther(uint32_t id)
{
    SNpcSet* set = SGetNpcSet();
    // Id 0 never names another object, and without a set nothing can be found; either case answers
    // null.
    return set != nullptr && id != 0 ? set->FindNpcByID(id) : nullptr;
}

// A cast's target value: the server id of an object target (mode -1)
// becomes its pool slot (-1 when not in view).
int32_t CastTargetValue(int32_t mode, int32_t target)
{
    // Any other mode keeps the value as sent.
    if (mode != -1)
        return target;
    SNpcSet* set = SGetNpcSet();
    // Without a set, the target reads as not in view (-1).
    return set != nullptr ? set->FindNpcIndex(static_cast<uint32_t>(target)) : -1;
}

// The (style, second word) pair of the three move messages of each family.
int32_t MoveStyle(uint8_t id, uint8_t first) { return id == first + 2 ? 1 : 0; }
// For the family starting at 43: id 43 gives (0, 0), id 45 gives (1, 0) and id 47 gives (0, 1).
// Any other id gives (0, 0).
int32_t MoveSecond(uint8_t id, uint8_t first) { return id == first + 4 ? 1 : 0; }

// How far a moving object may be behind its server position before it
// counts as lagging, in forward run distances.
constexpr int64_t kLagRunDistances = 6;

} // namespace

// Passing null switches reporting off.
void SSetNpcActionTap(SNpcActionTap tap) { g_actionTap = tap; }

SPoint3 SReadMsgPoint(SLeReader& in)
{
    SPoint3 p;
    p.x = in.I32();
    p.y = in.I32();
    p.z = in.I32();
    return p;
}

SMsgPackedPos SReadMsgPacked(SLeReader& in, uint32_t bytes)
{
    // At most six bytes are read, with the first byte lowest. Five bytes hold x and y in full (17
    // bits each) but only the low 6 bits of the 14-bit third field; six bytes hold all of it. A
    // larger count is cut to six.
    uint8_t raw[6] = {};
    if (bytes > sizeof raw)
        bytes = sizeof raw;
    in.Bytes(raw, bytes);
    uint64_t v = 0;
    for (int n = static_cast<int>(bytes) - 1; n >= 0; --n)
        v = (v << 8) | raw[n];
    return {static_cast<int32_t>(v & 0x1FFFF), static_cast<int32_t>((v >> 17) & 0x1FFFF),
            static_cast<int32_t>((v >> 34) & 0x3FFF)};
}

// ---------------------------------------------------------------- 38 to 40

bool SNpc::ApplyHurtMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    // Skips the five leading bytes, which begin with the message id (ApplyMoveMsg reads it there).
    // Every field below is read before any of them is used.
    in.Skip(5);
    const SPoint3 pos = SReadMsgPoint(in);
    int32_t m[3];
    ReadShorts(in, m);
    const int32_t m4 = in.U16();
    const uint32_t v5 = in.U8();
    // Only the low nibble is the type; it becomes the top nibble of a4 below.
    const uint32_t type = in.U8() & 0x0F;
    const uint32_t v6 = in.U8();
    const uint32_t v7 = in.U8();
    const uint32_t attacker = in.U32();
    const int32_t castMark2 = in.U16();
    const int32_t castMark1 = in.U8();
    // A message too short for its fields changes nothing and reports failure.
    if (!in.Ok())
        return false;
    ClearLag(*this);
    // With the attacker in view, the hurt is neither placed nor started now. It is queued on the
    // attacker's combat state under cast mark 1.
    if (SNpc* by = FindOther(attacker)) {
        // The attacker's cast shows the hit when it reaches the hit point.
        SHitRecord hit;
        hit.otherId = m_nId;
        hit.kind = kHitHurt;
        hit.flags = static_cast<int32_t>(type | 0x60);
        hit.sourceId = castMark2;
        const int32_t params[10] = {pos.x, pos.y, pos.z, m[0], m[1], m[2], m4, static_cast<int32_t>(v5),
                                    static_cast<int32_t>(v6), static_cast<int32_t>(v7)};
        std::copy(std::begin(params), std::end(params), std::begin(hit.params));
        Tap(*this, "queued", {by->m_nId, hit.kind, castMark1, castMark2, hit.flags});
        by->m_combat.AddHit(hit, castMark1, 0);
        return true;
    }
    // With no attacker in view, the object is set at the server's point at once (kind 1) before
    // the hurt starts.
    Place(*this, pos, 1);
    // A hurt-away with the server's velocity: the motion values are its x
    // and y velocity, heaviness and gravity; value 5 the animation choice,
    // value 6 the slow motion, value 7 the steps to lie down.
    const int32_t a3 = static_cast<int32_t>((v7 & 0xFFFFu) + (static_cast<uint32_t>(m[2]) << 16));
    // From low to high: value 5, value 6, the low byte of m4, the value 2 in bits 24-27, then the
    // type in bits 28-31. For example, v5 = 1, v6 = 0, m4 = 4 and type 3 give 0x32040001.
    const uint32_t a4 =
        (v5 & 0xFF) | (v6 & 0xFF) << 8 | (static_cast<uint32_t>(m4) & 0xFF) << 16 | 2u << 24 | type << 28;
    Tap(*this, "hurt", {m[0], m[1], a3, a4});
    StartHurt(m[0], m[1], a3, a4);
    return true;
}

bool SNpc::ApplyStaggerEndMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    if (!in.Ok())
        return false;
    // Only a stagger that plays the heavy animation holds until the server
    // ends it: a heavy command on a figure without that animation staggers
    // lightly and ends by itself.
    const SActionBlock& hurt = m_action.current;
    // The nibble in bits 24-27 of the running hurt's p4 must be 1 and the body's heavy flag must
    // be set; otherwise the message is read and ignored.
    if (m_action.GetKind() != npcdo_hurt || ((hurt.p4 >> 24) & 0x0F) != 1 || m_action.body.heavy == 0)
        return true;
    // The remaining lie-down steps are cleared before the motion jumps to hold 3, so none are left
    // after the server's end.
    m_action.body.downSteps = 0;
    Tap(*this, "hold", {3, 0, 0, 0});
    m_action.motion.JumpToHold(3, 0, 0, 0);
    return true;
}

bool SNpc::ApplyDeathMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const uint32_t killer = in.U32();
    const SPoint3 pos = SReadMsgPoint(in);
    int32_t m[3];
    ReadShorts(in, m);
    const int32_t m4 = in.U16();
    const int32_t heading = in.U16();
    const uint8_t typeAndStyle = in.U8();
    if (!in.Ok())
        return false;
    // For the own avatar the killer is not recorded and the death is never queued; it always plays
    // at once below.
    if (!IsOwnAvatar()) {
        m_nLastAttackerId = killer;
        m_nLastAttackerFlag = typeAndStyle >> 4;
        SNpc* by = FindOther(killer);
        // The death is queued only when the killer is another object in view that is casting.
        // Otherwise it plays at once.
        if (by != nullptr && by != this && by->m_action.GetKind() == npcdo_skill) {
            // The killer's cast shows the death at its hit point.
            SHitRecord hit;
            hit.otherId = m_nId;
            hit.kind = kHitKill;
            hit.sourceId = by->m_combat.GetCastSkill();
            // Slot 7 packs the death type with the heading: type 2 and heading 100 give 2 + 100 *
            // 65536 = 6553602.
            const int32_t params[10] = {pos.x, pos.y, pos.z, m[0], m[1], m[2], m4,
                                        (typeAndStyle & 0x0F) + heading * 65536, -1, -1};
            std::copy(std::begin(params), std::end(params), std::begin(hit.params));
            // Queued under the killer's last event index, because this message carries no cast
            // mark.
            const int32_t hitIndex = by->m_combat.GetLastEventIndex();
            Tap(*this, "queued", {by->m_nId, hit.kind, hitIndex, hit.sourceId, hit.flags});
            by->m_combat.AddHit(hit, hitIndex, 0);
            return true;
        }
    }
    // The object is placed with its current action, turned with notification and brought back in
    // step before the death action starts.
    Place(*this, pos, 5);
    TurnTo(*this, heading, 1);
    ClearLag(*this);
    Tap(*this, "death", {typeAndStyle & 0x0F, m4, m[0], m[1], m[2]});
    m_action.StartDeath(typeAndStyle & 0x0F, m4, m[0], m[1], m[2]);
    return true;
}

// ---------------------------------------------------------------- 41 to 49

bool SNpc::ApplyPostureMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t heading = in.U16();
    const int32_t a1 = in.U8();
    const int32_t a2 = in.U8();
    const SPoint3 pos = SReadMsgPoint(in);
    const int32_t a3 = in.U8();
    if (!in.Ok())
        return false;
    // The turn comes before the placement. The turn message below places the object but does not
    // turn it through TurnTo.
    TurnTo(*this, heading, 1);
    Place(*this, pos, 5);
    Command(*this, npcdo_posture, a1, a2, a3, 0);
    return true;
}

bool SNpc::ApplyTurnMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t a1 = in.U16();
    const int32_t a2 = in.U8();
    const int32_t a3 = in.U8();
    const SPoint3 pos = SReadMsgPoint(in);
    if (!in.Ok())
        return false;
    Place(*this, pos, 5);
    Command(*this, npcdo_turn, a1, a2, a3, 0);
    return true;
}

bool SNpc::ApplyMoveMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    // The id byte is read here because three ids share this layout and it picks the run style and
    // second word.
    const uint8_t id = in.U8();
    in.Skip(4);
    const int32_t heading = in.U16();
    // Five packed bytes: x and y in full, and the third field cut to 6 bits, which is not used
    // here.
    const SMsgPackedPos to = SReadMsgPacked(in, 5);
    if (!in.Ok())
        return false;
    // The own avatar's plain moves are its own prediction's.
    if (id == 43 && IsOwnAvatar())
        return true;
    // A quiet turn stores the heading without notification before the run toward (x, y) starts.
    TurnTo(*this, heading, 0);
    Command(*this, npcdo_run, to.x, to.y, MoveStyle(id, 43), static_cast<uint32_t>(MoveSecond(id, 43)));
    return true;
}

bool SNpc::ApplyCheckedMoveMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    const uint8_t id = in.U8();
    in.Skip(4);
    const int32_t heading = in.U16();
    // Six packed bytes, so the third field keeps all 14 bits.
    const SMsgPackedPos to = SReadMsgPacked(in, 6);
    if (!in.Ok())
        return false;
    const bool own = IsOwnAvatar();
    if (!own) {
        TurnTo(*this, heading, 0);
        // The server's distance goes into the second word above bit 8: second word 1 with distance
        // 500 gives 1 | 500 << 8 = 128001.
        Command(*this, npcdo_run, to.x, to.y, MoveStyle(id, 44),
                static_cast<uint32_t>(MoveSecond(id, 44)) | static_cast<uint32_t>(to.third) << 8);
    }
    // The third field is the server's distance to the target: far off from
    // ours, and not reachable in a straight line, the object lags.
    const SPoint3 target{to.x, to.y, 0};
    // Example: our distance 1000 against the server's 400 gives an offset of 600. With a forward
    // run distance of 90 the limit is 540, so unless the way is straight the object lags.
    const int64_t off = std::llabs(int64_t{Dist2D(m_pos, target)} - to.third);
    if (SCanWalkStraight(m_pos, target) || off <= kLagRunDistances * GetFigureRunDistance(1, 0))
        ClearLag(*this);
    else if (!own && m_nOutOfStepTime == 0)
        m_nOutOfStepTime = plat::TickCount();
    return true;
}

bool SNpc::ApplyStopMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    if (!in.Ok())
        return false;
    // A stop ends only a run; any other action goes on.
    if (m_action.GetKind() == npcdo_run)
        StopToIdle(*this);
    return true;
}

// ---------------------------------------------------------------- 50 to 56

bool SNpc::ApplySkillMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t extra = in.U8();
    const int32_t mode = in.I32();
    const int32_t target = in.I32();
    const int32_t a4 = in.I32();
    const int32_t z = in.I32();
    const SMsgPackedPos at = SReadMsgPacked(in, 6);
    if (!in.Ok())
        return false;
    // Without a map nothing is placed or commanded, but the message still counts as read.
    if (GetMap() == nullptr)
        return true;
    // The height comes from its own field. The packed third field becomes the command's first
    // value.
    MoveForCast(*this, SPoint3{at.x, at.y, z});
    ClearGravityWhileJumping(*this);
    Command(*this, npcdo_skill, at.third, mode, target, static_cast<uint32_t>(a4), extra);
    return true;
}

bool SNpc::ApplyPosSkillMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t target = in.U16();
    const int32_t a4 = in.U16();
    const int32_t word = in.I32();
    const SMsgPackedPos at = SReadMsgPacked(in, 6);
    if (!in.Ok())
        return false;
    if (GetMap() == nullptr)
        return true;
    // The low nibble is the extra value, the top 24 bits (with their sign)
    // the height.
    const int32_t extra = word & 0x0F;
    // The shift keeps the sign: word 0xFFFFFF05 gives extra 5 and height -1. Bits 4-7 are not
    // used.
    const int32_t z = word >> 8;
    MoveForCast(*this, SPoint3{at.x, at.y, z});
    ClearGravityWhileJumping(*this);
    // This layout carries no mode field, so the fixed mode -2 is passed instead.
    Command(*this, npcdo_skill, at.third, -2, target, static_cast<uint32_t>(a4), extra);
    return true;
}

bool SNpc::ApplyJumpSkillMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    // Six bytes are skipped, one more than most handlers skip, before the mode.
    in.Skip(6);
    const int32_t mode = in.I32();
    const int32_t target = in.I32();
    const int32_t a4 = in.I32();
    const int32_t z = in.I32();
    int32_t j[3];
    ReadShorts(in, j);
    const int32_t j4 = in.U8();
    const SMsgPackedPos at = SReadMsgPacked(in, 6);
    if (!in.Ok())
        return false;
    if (GetMap() == nullptr)
        return true;
    MoveForCast(*this, SPoint3{at.x, at.y, z});
    // An object that is not already jumping is stopped and started in a jump with the message's
    // jump values, so the cast command always follows a jump.
    if (!InJump(*this)) {
        StopToIdle(*this);
        Command(*this, npcdo_jump, j[0], j[1], j[2], static_cast<uint32_t>(j4));
    }
    Command(*this, npcdo_skill, at.third, mode, target, static_cast<uint32_t>(a4), 0);
    return true;
}

bool SNpc::ApplyCastTurnMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t heading = in.U16();
    const int32_t turn = in.U16();
    if (!in.Ok())
        return false;
    // The own avatar takes the server's cast heading only while its action can be interrupted.
    // Other objects take it whenever they are casting.
    if (m_action.GetKind() == npcdo_skill && (!IsOwnAvatar() || m_action.IsInterruptible())) {
        m_nServerHeading = heading;
        SetSkillDirection(-1, heading, turn);
    }
    return true;
}

bool SNpc::ApplyCastPosMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t heading = in.U16();
    const int32_t turn = in.U16();
    const SPoint3 pos = SReadMsgPoint(in);
    if (!in.Ok())
        return false;
    if (GetMap() == nullptr)
        return true;
    // The position is applied even when the object is not casting; only the heading depends on the
    // cast.
    Place(*this, pos, 5);
    ClearLag(*this);
    if (m_action.GetKind() == npcdo_skill && (!IsOwnAvatar() || m_action.IsInterruptible())) {
        m_nServerHeading = heading;
        SetSkillDirection(-1, heading, turn);
    }
    return true;
}

bool SNpc::ApplyCastFromMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t skillId = in.U16();
    const int32_t mode = in.I32();
    const int32_t target = in.I32();
    const int32_t castValue = in.I32();
    const SPoint3 castPos = SReadMsgPoint(in);
    const int32_t hitIndex = in.U8();
    const int32_t elapsed = in.U16();
    const int32_t serial = in.U16();
    const int32_t afterHeading = in.I32();
    const uint8_t classMask = in.U8();
    if (!in.Ok())
        return false;
    const SPoint3 old = m_pos;
    // Moved to the cast point without touching the model (kind 0), so the cast starts from there.
    Place(*this, castPos, 0);
    // A skill the object does not have is dropped.
    if (SSkill* skill = m_skills.FindSkill(static_cast<uint32_t>(skillId))) {
        // The offset runs from the cast point back to where the object stood: standing at (100,
        // 50, 0) and casting from (90, 50, 0) gives (10, 0, 0).
        const SPoint3 offset{old.x - castPos.x, old.y - castPos.y, old.z - castPos.z};
        const int32_t value = CastTargetValue(mode, target);
        Tap(*this, "cast", {skillId, mode, value, castValue, hitIndex, elapsed, afterHeading, serial, classMask});
        SSkill::StartCast(value, m_nIndex, skill, mode, castValue, -1, hitIndex, elapsed, afterHeading, serial,
                          &offset, classMask);
    }
    // The own avatar goes back to where it stood, again without moving the model. Other objects
    // stay at the cast point.
    if (IsOwnAvatar())
        Place(*this, old, 0);
    return true;
}

bool SNpc::ApplyCastMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t skillId = in.U16();
    const int32_t mode = in.I32();
    const int32_t target = in.I32();
    const int32_t castValue = in.I32();
    const int32_t hitIndex = in.U8();
    const int32_t elapsed = in.U16();
    const int32_t serial = in.U16();
    const int32_t afterHeading = in.I32();
    const uint8_t classMask = in.U8();
    if (!in.Ok())
        return false;
    SSkill* skill = m_skills.FindSkill(static_cast<uint32_t>(skillId));
    // An unknown skill drops the message but reports it as read. This layout places nothing.
    if (skill == nullptr)
        return true;
    const int32_t value = CastTargetValue(mode, target);
    Tap(*this, "cast", {skillId, mode, value, castValue, hitIndex, elapsed, afterHeading, serial, classMask});
    SSkill::StartCast(value, m_nIndex, skill, mode, castValue, -1, hitIndex, elapsed, afterHeading, serial, nullptr,
                      classMask);
    return true;
}

// ---------------------------------------------------------------- 58 to 68

bool SNpc::ApplyApproachMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    // The op byte picks the layout of the rest: op 0 starts an approach, op 1 syncs its time, and
    // any other op carries no more fields.
    const uint8_t op = in.U8();
    if (op == 0) {
        const SPoint3 pos = SReadMsgPoint(in);
        const SPoint3 target = SReadMsgPoint(in);
        const int32_t duration = in.I32();
        if (!in.Ok())
            return false;
        Place(*this, pos, 5);
        ClearLag(*this);
        // A duration below 1 only places the object; no approach starts.
        if (duration >= 1)
            Command(*this, npcdo_approach, target.x, target.y, target.z, static_cast<uint32_t>(duration));
        return true;
    }
    if (op == 1) {
        const int32_t time = in.I32();
        if (!in.Ok())
            return false;
        // A time sync reaches only an object that is already approaching.
        if (m_action.GetKind() == npcdo_approach) {
            Tap(*this, "approach", {1, time});
            m_action.SyncApproach(1, time);
        }
        return true;
    }
    if (!in.Ok())
        return false;
    // Step -1 stores only the mode: 2 ends the approach.
    if (op == 2 && m_action.GetKind() == npcdo_approach) {
        Tap(*this, "approach", {2, -1});
        m_action.SyncApproach(2, -1);
    }
    return true;
}

bool SNpc::ApplyStateActMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const uint32_t a1 = in.U8();
    const uint32_t b6 = in.U8();
    const uint32_t b7 = in.U8();
    const uint32_t b8 = in.U8();
    const uint32_t b9 = in.U8();
    const uint32_t heading = in.U16();
    const uint32_t b12 = in.U8();
    const SPoint3 pos = SReadMsgPoint(in);
    if (!in.Ok())
        return false;
    TurnTo(*this, static_cast<int32_t>(heading), 1);
    Place(*this, pos, 5);
    ClearLag(*this);
    // a2 is 100 * 65536 + b6 * 256 + b7, so b6 = 2 and b7 = 3 give 6554115. a3 is b9 * 65536 + b8.
    // a4 holds the heading shifted up one byte, with b12 in the low byte.
    Command(*this, npcdo_specialaction, static_cast<int32_t>(a1), static_cast<int32_t>(100u * 65536 + b6 * 256 + b7),
            static_cast<int32_t>(b9 * 65536 + b8), heading * 256 + b12);
    return true;
}

bool SNpc::ApplyAttachMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t holder = in.I32();
    const int32_t a2 = in.U8();
    const int32_t a3 = in.U8();
    if (!in.Ok())
        return false;
    Command(*this, npcdo_attached, holder, a2, a3, 0);
    return true;
}

bool SNpc::ApplyJumpMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t heading = in.U16();
    const SPoint3 pos = SReadMsgPoint(in);
    int32_t j[3];
    ReadShorts(in, j);
    // Example: byte 0x12 gives level 1 and a fourth value of 1 + 2 * 256 = 513.
    const uint32_t j4 = in.U8();
    if (!in.Ok())
        return false;
    Place(*this, pos, 5);
    ClearLag(*this);
    // The own avatar keeps its heading; only other objects turn.
    if (!IsOwnAvatar())
        TurnTo(*this, heading, 1);
    // The level in the high nibble, the start-at-frame-2 mark in the low one.
    Command(*this, npcdo_jump, j[0], j[1], j[2], (j4 >> 4) + (j4 & 15) * 256);
    return true;
}

bool SNpc::ApplyJumpFixMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    // Seven bytes are skipped before the point.
    in.Skip(7);
    const SPoint3 pos = SReadMsgPoint(in);
    int32_t v[3];
    ReadShorts(in, v);
    const int32_t frame = in.U8();
    if (!in.Ok())
        return false;
    // Standing in a blocked place the correction would pull the object
    // further into it.
    if (GetPosBlockState() == 1)
        return true;
    ClearLag(*this);
    // The object is placed first without touching the model. Only during a jump are the corrected
    // velocity and frame then set, and the model follows with kind 5.
    Place(*this, pos, 0);
    if (m_action.GetKind() == npcdo_jump) {
        Tap(*this, "jumpfix", {v[0], v[1], v[2], frame});
        m_action.CorrectJump(v[0], v[1], v[2]);
        m_action.motion.SetFrame(frame);
        Place(*this, pos, 5);
    }
    return true;
}

bool SNpc::ApplyTeleportMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const SPoint3 pos = SReadMsgPoint(in);
    const int32_t movieId = in.U16();
    const int32_t flag = in.U8();
    if (!in.Ok())
        return false;
    // The movie id sits in the low 16 bits and the flag from bit 16: movie 7 with flag 1 gives
    // 65543.
    TeleportTo(movieId | flag << 16, pos);
    ClearLag(*this);
    return true;
}

bool SNpc::ApplyEffectMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t effectId = in.U16();
    const uint32_t sourceId = in.U32();
    if (!in.Ok())
        return false;
    const SNpc* source = FindOther(sourceId);
    // The source's body handle when the source is in view and has one; 0 otherwise.
    const int32_t handle = source != nullptr && source->m_represent.m_body.m_nHandle >= 0
                               ? source->m_represent.m_body.m_nHandle
                               : 0;
    m_represent.PlayEffectById(effectId, handle);
    return true;
}

bool SNpc::ApplyBodyEffectMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const uint8_t add = in.U8();
    const int32_t effectId = in.U16();
    if (!in.Ok())
        return false;
    // Any non-zero byte adds the effect; 0 removes it.
    if (add != 0)
        ClientAddBodyEF(effectId, &m_represent, 1);
    else
        ClientRmvBodyEF(effectId);
    return true;
}

bool SNpc::ApplyReviveMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    if (!in.Ok())
        return false;
    Command(*this, npcdo_revive, 0, 0, 0, 0);
    return true;
}

// ---------------------------------------------------------------- 76 to 79

bool SNpc::ApplyDisplacement(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t remaining = in.I16();
    const int32_t channel = in.U8();
    int32_t velocity[3];
    ReadShorts(in, velocity);
    int32_t accel[3];
    // The two horizontal accelerations are single signed bytes; the third is a full int32.
    accel[0] = in.I8();
    accel[1] = in.I8();
    accel[2] = in.I32();
    if (!in.Ok())
        return false;
    // Only channels 0 to 3 are applied. A higher channel is dropped after the full read.
    if (channel > 3)
        return true;
    // Any non-zero remaining count, positive or negative, sets flag 1.
    const int32_t flags = remaining != 0 ? 1 : 0;
    Tap(*this, "impulse", {channel, velocity[0], velocity[1], velocity[2], accel[0], accel[1], accel[2], flags,
                           remaining});
    m_action.motion.SetImpulse(channel, velocity, accel, flags, remaining);
    return true;
}

bool SNpc::ApplyMoveFixMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const SPoint3 to = SReadMsgPoint(in);
    if (!in.Ok())
        return false;
    const bool own = IsOwnAvatar();
    // Another object that can move now and has a straight way runs to the point. The own avatar,
    // and any object that cannot move now or has no straight way, is set there at once.
    if (!own && m_action.CanMoveNow() && SCanWalkStraight(m_pos, to)) {
        const uint32_t d = static_cast<uint32_t>(Dist2D(m_pos, to));
        // The distance goes into the fourth value above bit 8: 250 units gives 64000.
        Command(*this, npcdo_run, to.x, to.y, 0, d * 256);
        return true;
    }
    Place(*this, to, 1);
    if (own) {
        // After the server moves the own avatar, its automatic run target is dropped.
        if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
            ctrl->ClearAutoRunTarget();
    }
    return true;
}

bool SNpc::ApplyActionSync(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(5);
    const int32_t actionId = in.U8();
    const int32_t frame = in.U8();
    const SPoint3 pos = SReadMsgPoint(in);
    int32_t velocity[3];
    ReadShorts(in, velocity);
    if (!in.Ok())
        return false;
    // Same action: the position is set with the current action and flag 1, and the motion is
    // resynced to the server's frame and velocity.
    if (m_action.GetActionId() == actionId) {
        Place(*this, pos, 5, 1);
        Tap(*this, "resync", {frame, velocity[0], velocity[1], velocity[2]});
        m_action.ResyncMotion(frame, velocity);
    } else if (Dist3D(m_pos, pos) >= 100) {
        Place(*this, pos, 1, 1);
    }
    return true;
}
