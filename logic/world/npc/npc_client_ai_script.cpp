// The scripted executor of the client AI (every AI type but 0 and 1): the
// NpcAi scripts' methods, the atom operations that move the object, play
// its actions and cast its skills, the timers, and the two events the
// scripted step raises.
#include <algorithm>
#include <cstdlib>

#include "config/cfg_numbers.h"
#include "core/client_core.h"
#include "core/frame_scheduler.h"
#include "core/lua_event.h"
#include "skill/skill.h"
#include "skill/skill_mgr.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_client_ai.h"
#include "world/npc/npc_set.h"

namespace {

// Five timers and four data slots, matching the arrays of SNpcClientAI; the index checks below
// compare against these counts as unsigned, so a negative index fails too.
constexpr int32_t kTimerCount = 5;
constexpr int32_t kSlotCount = 4;
// Slot 2 holds the object the owner faces and slot 3 the target of the running atom operation;
// BeginAtomOpOn writes both.
constexpr int32_t kFaceSlot = 2;
constexpr int32_t kTargetSlot = 3;
// Compared with squared distances, so no square root is taken.
constexpr int32_t kArrivedSq = 400;       // 20 units
// SetTimer divides an interval by this to get a count of AI steps: 1000 ms gives 3 steps, and
// anything under 333 ms gives 1.
constexpr int32_t kMsPerAiStep = 333;
// Headings run at 65536 per full turn, so 70 * 65536 / 360 is about 12743.
constexpr int32_t kRunAroundTurn = 12743;  // 70 degrees
constexpr int32_t kRunAroundStep = 300;
// Added past the keep-off distance when ApproachObject picks its point, so the run ends somewhat
// closer than the keep-off.
constexpr int32_t kOvershoot = 150;
// CastSkillAt casts no skill id above this.
constexpr int32_t kMaxClientSkill = 4000;

SNpcHandle HandleOf(const SNpc* npc) { return npc != nullptr ? SNpcHandle{npc->m_nId, npc->m_nIndex} : SNpcHandle(); }

// Only x and y count; height is ignored.
int64_t DistSq2D(const SPoint3& a, const SPoint3& b) { return SDistSq2D({a.x, a.y}, {b.x, b.y}); }

int32_t Dist2D(const SPoint3& a, const SPoint3& b) { return SDist2D({a.x, a.y}, {b.x, b.y}); }

// A heading brought back into 0..65536 after adding an offset.
int32_t WrapHeading(int64_t heading)
{
    // One correction only: a heading plus an offset of at most one turn comes back inside the
    // range, e.g. 60000 + 12743 = 72743 gives 7207.
    if (heading < 0)
        heading += 65536;
    else if (heading > 65536)
        heading -= 65536;
    return static_cast<int32_t>(heading);
}

// Truncating conversion: 90 degrees gives 16384, 70 gives 12743, and a negative angle truncates
// towards zero.
int32_t DegreesToHeading(int32_t degrees) { return static_cast<int32_t>(int64_t{degrees} * 65536 / 360); }

int32_t AngleTo(const SPoint3& from, const SPoint3& to)
{
    // Differences are taken in 64 bits, then narrowed for GetAngle.
    const int64_t dx = int64_t{to.x} - from.x;
    const int64_t dy = int64_t{to.y} - from.y;
    return g_MathUtility.GetAngle(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
}

// The object lies within the square of half-size `half` around the owner
// (a half-size of -1 counts as 32).
bool WithinBox(const SNpc& npc, const SNpc& object, int32_t half)
{
    // Each axis is tested on its own, so this is a square, not a circle: an object 31 units off on
    // both x and y is inside the default box.
    const int64_t h = half == -1 ? 32 : half;
    return std::llabs(int64_t{object.m_pos.x} - npc.m_pos.x) < h &&
           std::llabs(int64_t{object.m_pos.y} - npc.m_pos.y) < h;
}

// The final part of attribute 2, used here as the run speed.
int32_t FinalRunSpeed(const SNpc& npc) { return npc.m_attrs[2].parts[kNpcAttrPartFinal]; }

SSkill* DescSkill(int32_t id)
{
    SSkillMgr* mgr = SGetSkillMgr();
    // Id 0 or a missing skill manager gives null without a lookup.
    return mgr != nullptr && id != 0 ? mgr->GetDescSkill(static_cast<uint32_t>(id)) : nullptr;
}

// The skill's own caster when its target type has bit 0, else the object.
SNpc* CastTargetOf(int32_t skillId, SNpc* owner, SNpc* object)
{
    const SSkill* skill = DescSkill(skillId);
    return skill != nullptr && (skill->GetTargetType() & 1) != 0 ? owner : object;
}

}  // namespace

int32_t SNpcAiRandDraw(int32_t n)
{
    if (n < 1)
        return 0;
    uint32_t& x = SLogicRandState();
    // A linear congruential step on the shared logic random state; every draw advances it, so
    // draws made here change later draws made elsewhere.
    x = x * 134775813u + 1u;
    // Multiplying by n and keeping the high 32 bits maps the state onto 0..n-1 without a modulo: a
    // state of 0x80000000 with n = 10 gives 5.
    return static_cast<int32_t>((static_cast<uint64_t>(x) * static_cast<uint32_t>(n)) >> 32);
}

// ------------------------------------------------------------ scripted step

void SNpcClientAI::ScriptStep()
{
    // A start that failed through FailStart is reported here, one step later and before the
    // running operation is stepped; the event carries the id, a success flag that is 1 only for
    // result 1, and the raw result.
    if (reportId != 0) {
        const int32_t id = reportId;
        // Only the kind is cleared, so the operation that ran before the failed start stops too;
        // opId and opParams stay until the next start.
        opKind = kNpcAiOpNone;
        reportId = 0;
        SRaiseLuaMethodEvent("NpcAi", "OnAtomOpEnd",
                             {static_cast<uint32_t>(aiType), SLuaUserArg{Owner(), "SNpc"}, id,
                              static_cast<uint32_t>(reportResult == 1 ? 1 : 0), reportResult});
    }
    // Each step function may end its operation, raising OnAtomOpEnd at once through EndAtomOp.
    switch (opKind) {
    case kNpcAiOpRunTo:
        StepRunTo();
        break;
    case kNpcAiOpFollow:
        StepFollow();
        break;
    case kNpcAiOpStateAction:
        StepPlayedAction();
        break;
    case kNpcAiOpRunAround:
        StepRunAround();
        break;
    case kNpcAiOpSkill:
        StepSkill();
        break;
    default:
        break;
    }
    // Timers run after the operation, so a timer event sees the operation as it stands after this
    // step.
    RunTimers();
}

void SNpcClientAI::RunTimers()
{
    for (int32_t i = 0; i < kTimerCount; ++i) {
        SNpcAITimer& t = timers[i];
        // A timer fires only when it has an interval, is enabled and has a nonzero trigger; the
        // trigger is the value handed to the scripts.
        if (t.reloadSteps == -1 || t.enabled == 0 || t.trigger == 0)
            continue;
        // The countdown drops before the test: a timer set to 3 steps fires on the third step
        // after SetTimer, then reloads to 3.
        if (--t.countdown > 0)
            continue;
        t.countdown = t.reloadSteps;
        SRaiseLuaMethodEvent("NpcAi", "OnTimeTrigger",
                             {static_cast<uint32_t>(aiType), SLuaUserArg{Owner(), "SNpc"}, t.trigger});
    }
}

void SNpcClientAI::ClearAtomOp()
{
    opKind = kNpcAiOpNone;
    opId = 0;
    for (int32_t& p : opParams)
        p = 0;
    opTimeout = -1;
}

void SNpcClientAI::EndAtomOp(int32_t result)
{
    // An operation without an id runs until it is replaced.
    if (opId == 0)
        return;
    const int32_t id = opId;
    // Clearing reportId drops a failed start that is still waiting, so only this end is announced.
    reportId = 0;
    ClearAtomOp();
    // The operation is cleared even when no event is raised.
    if (aiType == 0 || serverDriven != 0)
        return;
    SRaiseLuaMethodEvent("NpcAi", "OnAtomOpEnd",
                         {static_cast<uint32_t>(aiType), SLuaUserArg{Owner(), "SNpc"}, id,
                          static_cast<uint32_t>(result == 1 ? 1 : 0), result});
}

void SNpcClientAI::StartAtomOp(int32_t kind, int32_t id)
{
    // A running operation is replaced without a report.
    ClearAtomOp();
    opKind = kind;
    opId = id;
}

void SNpcClientAI::FailStart(int32_t id, int32_t result)
{
    // Only the latest failure is kept; a second FailStart before the next step overwrites the
    // first.
    reportId = id;
    reportResult = result;
}

bool SNpcClientAI::IsOwnerUsable() const
{
    const SNpc* npc = Owner();
    // Usable means present, not being destroyed and alive; every start and step checks this.
    return npc != nullptr && npc->m_nDestroy == 0 && !npc->IsDead();
}

SNpc* SNpcClientAI::AtomTarget() const
{
    // The handle is checked against the owner's map before its index is used, so a target in
    // another map gives null.
    return SIsNpcInSameMap(owner, npcData[kTargetSlot]) ? SGetNpc(npcData[kTargetSlot].index) : nullptr;
}

SNpc* SNpcClientAI::LiveAtomTarget()
{
    SNpc* object = AtomTarget();
    // Ending with 0 here clears the operation, so each step function that calls this only returns
    // on null.
    if (object != nullptr && IsOwnerUsable())
        return object;
    EndAtomOp(0);
    return nullptr;
}

void SNpcClientAI::BeginAtomOpOn(SNpc* target)
{
    // The start time feeds the run-around timeout.
    opStartTime = plat::TickCount();
    npcData[kTargetSlot] = HandleOf(target);
    // The facing slot follows the new target only when it already names an object in the owner's
    // map; an empty or remote facing slot is left alone.
    if (SIsNpcInSameMap(owner, npcData[kFaceSlot]))
        npcData[kFaceSlot] = HandleOf(target);
}

void SNpcClientAI::IssueMove(const SPoint3& point, int32_t face)
{
    SNpc* npc = Owner();
    if (npc == nullptr)
        return;
    // With face set, the owner turns towards the point, unless the face flag is on and
    // FaceAtomTarget turns it to the target instead.
    if (face != 0 && !((flags & kNpcAiFace) != 0 && FaceAtomTarget()))
        npc->FacePoint(point);
    npc->CmdMoveTo(point, 0);
}

// The point `length` units from the owner towards the object (in 3D), at
// least four run steps away, moved to with facing.
static void ApproachObject(SNpcClientAI& ai, SNpc& npc, const SNpc& object, int32_t keepOff)
{
    // Example: 2D distance 1000, keepOff 200, run speed 100 give max(1000 - 200 + 150, 400) = 950
    // units along the line to the object.
    const int64_t length =
        std::max(int64_t{Dist2D(npc.m_pos, object.m_pos)} - keepOff + kOvershoot, int64_t{4} * FinalRunSpeed(npc));
    SPoint3 point = npc.m_pos;
    // Each axis is clamped, so extreme coordinates cannot overflow 32 bits.
    const SPoint3 direction{SClampToInt32(int64_t{object.m_pos.x} - npc.m_pos.x),
                            SClampToInt32(int64_t{object.m_pos.y} - npc.m_pos.y),
                            SClampToInt32(int64_t{object.m_pos.z} - npc.m_pos.z)};
    SMoveAlongVector(point, direction, SClampToInt32(length));
    ai.IssueMove(point, 1);
}

// ---------------------------------------------------------- run to a point

int32_t SNpcClientAI::StartRunToPoint(int32_t id, const SPoint3& point)
{
    SNpc* npc = Owner();
    // Negative coordinates are refused, as is an owner that cannot move now; the failure is
    // reported at the next step.
    if (!IsOwnerUsable() || point.x < 0 || point.y < 0 || !npc->m_action.CanMoveNow()) {
        FailStart(id, 0);
        return 0;
    }
    StartAtomOp(kNpcAiOpRunTo, id);
    // Only x and y are kept; each step uses the owner's current height.
    opParams[0] = point.x;
    opParams[1] = point.y;
    opStartTime = plat::TickCount();
    IssueMove(point, 1);
    return 1;
}

void SNpcClientAI::StepRunTo()
{
    SNpc* npc = Owner();
    if (!IsOwnerUsable()) {
        EndAtomOp(0);
        return;
    }
    const SPoint3 point{opParams[0], opParams[1], npc->m_pos.z};
    // Arriving within 20 units ends with 1; still running re-issues the move each step; having
    // stopped anywhere else ends with 0.
    if (DistSq2D(npc->m_pos, point) <= kArrivedSq)
        EndAtomOp(1);
    else if (npc->IsRunning() != 0)
        IssueMove(point, 1);
    else
        EndAtomOp(0);
}

void SNpcClientAI::AtomRunToSpwanPos(int32_t id)
{
    const SNpc* npc = Owner();
    if (npc == nullptr) {
        FailStart(id, 0);
        return;
    }
    // The spawn position goes through the same checks, so a spawn with a negative coordinate
    // fails.
    StartRunToPoint(id, npc->m_spawnPos);
}

void SNpcClientAI::AtomRunRand(int32_t id, int32_t range)
{
    const SNpc* npc = Owner();
    if (npc == nullptr) {
        FailStart(id, 0);
        return;
    }
    // Two draws give offsets in 0..range-1, centred by subtracting range/2: range 100 puts the
    // point within -50..49 of the spawn on each axis; a range below 1 runs to the spawn itself.
    const int32_t d1 = SNpcAiRandDraw(range);
    const int32_t d2 = SNpcAiRandDraw(range);
    const SPoint3& spawn = npc->m_spawnPos;
    // In 64 bits: a wide range may pass the 32-bit limit before its half
    // is taken off.
    StartRunToPoint(id, SPoint3{SClampToInt32(int64_t{spawn.x} + d1 - range / 2),
                                SClampToInt32(int64_t{spawn.y} + d2 - range / 2), spawn.z});
}

void SNpcClientAI::AtomRunDist(int32_t id, int32_t angleDeg, int32_t distance)
{
    const SNpc* npc = Owner();
    if (distance <= 0 || npc == nullptr) {
        // Nothing to run: done.
        FailStart(id, distance <= 0 ? 1 : 0);
        return;
    }
    // The angle is relative to the owner's current heading.
    const int32_t heading = WrapHeading(int64_t{npc->m_nHeading} + DegreesToHeading(angleDeg));
    SPoint3 point = npc->m_pos;
    SMoveAlongAngle(heading, point, distance);
    StartRunToPoint(id, point);
}

// ------------------------------------------------------------------ follow

void SNpcClientAI::AtomRunFollowNpc(int32_t id, SNpc* object, int32_t distance)
{
    SNpc* npc = Owner();
    if (object == nullptr || !IsOwnerUsable()) {
        FailStart(id, 0);
        return;
    }
    // Without a distance, the box half-size is the two figure radii plus 200, and opParams[1] = 1
    // keeps the follow going once inside.
    const int32_t box = distance != -1 ? distance : npc->GetFigureRadius() + object->GetFigureRadius() + 200;
    // Already inside the box: reported as done at the next step without starting.
    if (WithinBox(*npc, *object, box)) {
        FailStart(id, 1);
        return;
    }
    StartAtomOp(kNpcAiOpFollow, id);
    opParams[0] = box;
    opParams[1] = distance == -1 ? 1 : 0;
    BeginAtomOpOn(object);
}

void SNpcClientAI::StepFollow()
{
    SNpc* npc = Owner();
    SNpc* object = LiveAtomTarget();
    if (object == nullptr)
        return;
    // Inside the box the follow waits; outside it, a new approach is issued only once the owner
    // has stopped running.
    if (WithinBox(*npc, *object, opParams[0])) {
        // A follow without a distance of its own goes on.
        if (opParams[1] == 0)
            EndAtomOp(1);
        return;
    }
    if (npc->IsRunning() != 0)
        return;
    // The keep-off is the box half-size, so the owner runs to about box - 150 units short of the
    // object, inside the box.
    ApproachObject(*this, *npc, *object, opParams[0]);
}

// ---------------------------------------------------------- special action

void SNpcClientAI::AtomDoSpecial(int32_t id, int32_t action, int32_t entryMode, int32_t playCount,
                                 int32_t interruptible, int32_t freeValue, int32_t force)
{
    SNpc* npc = Owner();
    if (!IsOwnerUsable()) {
        FailStart(id, 0);
        return;
    }
    StartAtomOp(kNpcAiOpStateAction, id);
    // The action id is kept so the step can tell this action from another; -1 accepts any special
    // action.
    opParams[0] = action;
    opStartTime = plat::TickCount();
    // The arguments go in a different order than this method takes them: the free value comes
    // before interruptible.
    npc->PlayStateAction(action, entryMode, playCount, freeValue, interruptible, force);
}

void SNpcClientAI::StepPlayedAction()
{
    SNpc* npc = Owner();
    if (!IsOwnerUsable()) {
        EndAtomOp(0);
        return;
    }
    // Ends with 1 as soon as the owner leaves special actions or plays a different one, whether it
    // finished or was interrupted.
    const bool playing = npc->m_action.GetKind() == npcdo_specialaction &&
                         (opParams[0] == -1 || npc->m_action.GetActionId() == opParams[0]);
    if (!playing)
        EndAtomOp(1);
}

// -------------------------------------------------------------- run around

void SNpcClientAI::AtomRunAround(int32_t id, SNpc* object, int32_t value, int32_t timeoutMs)
{
    if (object == nullptr || !IsOwnerUsable()) {
        FailStart(id, 0);
        return;
    }
    // The side is drawn once per start with even odds and kept for every step.
    const int32_t side = SLogicRandPercent(50) != 0 ? 1 : 0;
    StartAtomOp(kNpcAiOpRunAround, id);
    opParams[0] = value;
    opParams[1] = side;
    opTimeout = timeoutMs;
    BeginAtomOpOn(object);
}

void SNpcClientAI::StepRunAround()
{
    SNpc* npc = Owner();
    SNpc* object = LiveAtomTarget();
    if (object == nullptr)
        return;
    // Unsigned subtraction of tick counts stays right across a wrap of the counter; -1 means no
    // timeout.
    if (opTimeout != -1 && plat::TickCount() - opStartTime >= static_cast<uint32_t>(opTimeout)) {
        EndAtomOp(0);
        return;
    }
    // Each step heads 70 degrees off the line to the object, on the drawn side, and moves 300
    // units; the operation ends only by timeout or by losing its target or owner.
    const int32_t turn = opParams[1] == 0 ? kRunAroundTurn : -kRunAroundTurn;
    const int32_t heading = WrapHeading(int64_t{AngleTo(npc->m_pos, object->m_pos)} + turn);
    SPoint3 point = npc->m_pos;
    SMoveAlongAngle(heading, point, kRunAroundStep);
    // Moved without IssueMove, so no facing is set here.
    npc->CmdMoveTo(point, 0);
}

// ------------------------------------------------------------------- skill

void SNpcClientAI::AtomDoSkill(int32_t id, int32_t skillId, SNpc* object, int32_t value, int32_t approach,
                               int32_t casts, int32_t castAtOnce, int32_t angleDeg, int32_t ignoredFlag,
                               int32_t faceFlag, int32_t endMode)
{
    SNpc* npc = Owner();
    // A nonzero answer from CanActSkill refuses the start, as do zero casts and an end mode other
    // than 0 or 1.
    if (object == nullptr || skillId == 0 || !IsOwnerUsable() || npc->CanActSkill(skillId) != 0 || casts < 1 ||
        (endMode != 0 && endMode != 1)) {
        FailStart(id, 0);
        return;
    }
    StartAtomOp(kNpcAiOpSkill, id);
    opParams[0] = skillId;
    // Bit 0 is approach, bit 1 the ignored flag and bit 2 facing while casting.
    opParams[1] = (approach != 0 ? 0x1 : 0) | (ignoredFlag != 0 ? 0x2 : 0) | (faceFlag != 0 ? 0x4 : 0);
    opParams[2] = casts;
    opParams[3] = castAtOnce;
    opParams[4] = DegreesToHeading(angleDeg);
    // End mode 0 waits for the owner to leave its skill action, mode 1 for skill action flag 4.
    opParams[5] = endMode;
    opParams[6] = value;
    BeginAtomOpOn(object);
    // With castAtOnce, the first cast happens here and counts down the casts left; StepSkill then
    // casts the rest on later steps without range tests.
    if (opParams[3] != 0 && CastSkillAt(skillId, opParams[6], CastTargetOf(skillId, npc, object)) != 0)
        --opParams[2];
}

int32_t SNpcClientAI::CastSkillAt(int32_t skillId, int32_t value, SNpc* target)
{
    SNpc* npc = Owner();
    if (npc == nullptr || skillId < 1 || skillId > kMaxClientSkill)
        return 0;
    SNpc::ClientCastSkillToNpc(target, npc, skillId, value);
    return 1;
}

void SNpcClientAI::StepSkill()
{
    SNpc* npc = Owner();
    SNpc* object = LiveAtomTarget();
    if (object == nullptr)
        return;
    const int32_t skillId = opParams[0];
    SSkill* skill = DescSkill(skillId);
    // While casts remain, each step casts once, approaches or waits; once they are spent, the step
    // waits for the end condition.
    if (opParams[2] > 0) {
        const int32_t range = skill != nullptr ? skill->GetRange() : 0;
        // castAtOnce, or a skill without a range, casts with no distance test.
        bool cast = opParams[3] != 0 || range <= 0;
        int32_t approachTo = -1;  // -1: no approach
        if (!cast) {
            int32_t height = 0, radius = 0, angle = 0;
            // A range above 0 means the skill was found, since a null skill gives range 0.
            skill->GetAffectShape(&height, &radius, &angle, npc);
            const int64_t d2 = DistSq2D(npc->m_pos, object->m_pos);
            // Both compare squared 2D distances: range 300 and distance 250 give 62500 <= 90000,
            // so in range.
            const bool inR = d2 <= int64_t{range} * range;
            const bool inA = d2 <= int64_t{radius} * radius;
            // Position skills need only the range; target skills need both the range and the
            // affect radius and approach to the smaller of the two; direction skills use the
            // radius alone.
            if (skill->IsPositionStyle()) {
                cast = inR;
                approachTo = inR ? -1 : range;
            } else if (skill->IsTargetStyle()) {
                cast = inR && inA;
                approachTo = cast ? -1 : std::min(range, radius);
            } else if (skill->IsDirectionStyle()) {
                if ((opParams[1] & 0x1) != 0) {
                    cast = inA;
                    approachTo = inA ? -1 : radius;
                } else {
                    // Without approaching, it fires only from beyond its reach.
                    cast = !inA;
                }
            } else {
                // Any other style approaches with keep-off 0, which runs 150 units past the
                // object, and never casts.
                approachTo = 0;
            }
        }
        if (cast) {
            // Casts made here pass 0 as the value, not the value given to AtomDoSkill.
            if (CastSkillAt(skillId, 0, CastTargetOf(skillId, npc, object)) != 0)
                --opParams[2];
        } else if (approachTo >= 0) {
            ApproachObject(*this, *npc, *object, approachTo);
        }
        return;
    }
    const bool done = opParams[5] == 0 ? npc->m_action.GetKind() != npcdo_skill : npc->GetSkillActionFlag4() != 0;
    if (done) {
        EndAtomOp(1);
        return;
    }
    // While the skill plays and is interruptible, the face flag turns the owner towards the object
    // each step.
    if ((opParams[1] & 0x4) != 0 && npc->m_action.GetKind() == npcdo_skill && npc->m_action.IsInterruptible())
        npc->FacePoint(object->m_pos);
}

// --------------------------------------------------- the scripts' methods

int32_t SNpcClientAI::GetAIParam(int32_t n) const
{
    const SNpc* npc = Owner();
    return npc != nullptr ? npc->GetAIParam(n) : 0;
}

void SNpcClientAI::SetTimer(int32_t index, int32_t intervalMs, int32_t trigger, int32_t)
{
    // The unsigned cast makes a negative index fail the bound test as well.
    if (static_cast<uint32_t>(index) >= kTimerCount)
        return;
    int32_t steps = -1;
    // An interval of 0 or less leaves reloadSteps at -1, which RunTimers skips: the timer is off,
    // though still marked enabled with its trigger.
    if (intervalMs > 0)
        steps = std::max(intervalMs / kMsPerAiStep, 1);
    SNpcAITimer& t = timers[index];
    t.reloadSteps = steps;
    t.countdown = steps;
    t.trigger = trigger;
    t.enabled = 1;
}

void SNpcClientAI::SetTimerEnable(int32_t index, int32_t enable)
{
    if (static_cast<uint32_t>(index) >= kTimerCount)
        return;
    SNpcAITimer& t = timers[index];
    // An off timer stays as it is; re-enabling restarts the countdown at a full interval, while
    // disabling keeps the countdown.
    if (t.reloadSteps == -1 || t.enabled == enable)
        return;
    t.enabled = enable;
    if (enable != 0)
        t.countdown = t.reloadSteps;
}

void SNpcClientAI::SetAIFlags(int32_t value, int32_t serverDrivenFlag)
{
    flags = value;
    serverDriven = serverDrivenFlag;
    // The built-in behaviour is for task NPCs that ask for it.
    const SNpc* npc = Owner();
    // Type 1 stays only for an owner of task kind with nonzero flags; otherwise it drops to 0
    // without a re-announce.
    if (aiType == 1 && !(npc != nullptr && npc->m_nKind == kNpcKindTaskState && flags != 0))
        aiType = 0;
}

void SNpcClientAI::SetAIType(int32_t type)
{
    // Negative types become large unsigned values and are refused, like 65535 and above.
    if (static_cast<uint32_t>(type) >= 65535u)
        return;
    aiType = type;
    SetAIType();
}

int32_t SNpcClientAI::GetAIIntData(int32_t index) const
{
    return static_cast<uint32_t>(index) < kSlotCount ? intData[index] : 0;
}

void SNpcClientAI::SetAIIntData(int32_t index, int32_t value)
{
    if (static_cast<uint32_t>(index) < kSlotCount)
        intData[index] = value;
}

void SNpcClientAI::ModAIIntData(int32_t index, int32_t delta)
{
    if (static_cast<uint32_t>(index) < kSlotCount)
        intData[index] = static_cast<int32_t>(static_cast<uint32_t>(intData[index]) + static_cast<uint32_t>(delta));
}

void SNpcClientAI::SetAINpcData(int32_t index, SNpc* npc)
{
    if (static_cast<uint32_t>(index) < kSlotCount)
        npcData[index] = HandleOf(npc);
}

SNpc* SNpcClientAI::GetAINpcData(int32_t index) const
{
    const SNpc* npc = Owner();
    if (npc == nullptr || static_cast<uint32_t>(index) >= kSlotCount)
        return nullptr;
    // Unlike AtomTarget, this checks the handle against the owner's map index.
    return SIsNpcHandleInMap(npcData[index], npc->m_nMapIndex) ? SGetNpc(npcData[index].index) : nullptr;
}

SNpc* SNpcClientAI::FindClientPlayerNpc(int32_t range) const
{
    SNpc* me = SGetMyNpc();
    // Range -1 returns the player object with no distance test; a missing player gives null.
    if (me == nullptr || range == -1)
        return me;
    const SNpc* npc = Owner();
    if (npc == nullptr)
        return nullptr;
    // Each difference of two 32-bit coordinates squares within 64 unsigned
    // bits; a sum beyond them is out of any range rather than wrapped into one.
    uint64_t d2 = 0;
    for (const int64_t d : {int64_t{me->m_pos.x} - npc->m_pos.x, int64_t{me->m_pos.y} - npc->m_pos.y,
                            int64_t{me->m_pos.z} - npc->m_pos.z}) {
        const uint64_t a = d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
        if (__builtin_add_overflow(d2, a * a, &d2))
            return nullptr;
    }
    // A 3D test, unlike the 2D distances elsewhere: range 100 accepts a squared distance up to
    // 10000.
    return d2 <= static_cast<uint64_t>(int64_t{range} * range) ? me : nullptr;
}

int32_t SNpcClientAI::GetDistToNpc(SNpc* other) const
{
    const SNpc* npc = Owner();
    // The owner itself, a null object or no owner all give 0.
    if (other == nullptr || npc == nullptr || other == npc)
        return 0;
    return Dist2D(npc->m_pos, other->m_pos);
}

// Sets the target without starting an operation or touching the facing slot.
void SNpcClientAI::SetAtomOpTarget(SNpc* npc) { npcData[kTargetSlot] = HandleOf(npc); }

int32_t SNpcClientAI::IsFarFromSpawnPos(int32_t distance) const
{
    const SNpc* npc = Owner();
    if (npc == nullptr)
        return 0;
    // Like WithinBox, a square test per axis: far means at least the distance off on x or on y,
    // with -1 meaning 32.
    const int64_t d = distance == -1 ? 32 : distance;
    return std::llabs(int64_t{npc->m_pos.x} - npc->m_spawnPos.x) >= d ||
                   std::llabs(int64_t{npc->m_pos.y} - npc->m_spawnPos.y) >= d
               ? 1
               : 0;
}
