// State actions, pick-up, attachment, client animation, posture, approach
// and timed turn.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/checked_format.h"
#include "config/npc_tables.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "player/player.h"
#include "player/player_set.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_set.h"
#include "world/obj/obj_set.h"

namespace {

// Channel 1 plays on the whole body, channel 2 on the upper body only.
int32_t LayerOf(int32_t channel) { return channel == 2 ? 1 : 2; }

// A play count of 255 in the low byte of p4 marks a looping state action: BeginStateAction plays
// it with -1 repeats, and StepStateAction returns at once, so the action never ends by itself.
constexpr int32_t kLoopForever = 255;
// The figure action that pick-up plays, triggers on and starts motion with.
constexpr int32_t kPickAction = 28;
constexpr int32_t kApproachAction = 152;

// Posture tables of four actions each.
constexpr int32_t kPostures[3][4] = {{44, 45, 46, 47}, {136, 38, 41, 42}, {162, 163, 164, 165}};

// Builds an attachment node name by formatting the resource set's common name for key with value;
// the format goes through SAttachNodeName, so a name that does not take the integer comes out as
// plain text.
std::string NodeName(int32_t key, int32_t value)
{
    SNpcResSet* res = SGetNpcResSet();
    return SAttachNodeName(res != nullptr ? res->GetCommonName(key) : "", value);
}

// Turns the body toward a point: the lower channel quickly for small
// angles, the upper channel over 200 ms.
void TurnBodyToward(SNpc& npc, const SPoint3& target)
{
    // Without the math utility the turn is skipped, and the body keeps its heading.
    if (!g_MathUtility.IsBuilt())
        return;
    const int32_t angle = g_MathUtility.GetAngle(target.x - npc.m_pos.x, target.y - npc.m_pos.y);
    const int32_t diff = SAngleDiff(angle, npc.m_represent.GetModelHeading(0));
    // Layer 0 takes diff/13 ms, held to 20..300. For example, a diff of 2600 gives 200 ms, 16384
    // gives 1260 and is cut to 300, and anything under 260 gets the 20 ms floor.
    npc.m_represent.TurnLayer(angle, 0, 0, 0, std::clamp(diff / 13, 20, 300));
    npc.m_represent.TurnLayer(angle, 1, 0, 0, 200);
}

// The component-wise vector from `from` to `to`, in the form TryMoveAlong takes as a direction.
SPoint3 Difference(const SPoint3& to, const SPoint3& from)
{
    return SPoint3{to.x - from.x, to.y - from.y, to.z - from.z};
}

} // namespace

std::string SAttachNodeName(const char* format, int32_t value)
{
    // The format is data: one that does not take exactly that integer shows
    // as plain text rather than reading arguments that are not there.
    return SFormatChecked(format, {value});
}

// Picks an idle show from up to two candidates. 256 stands for no show, both as the result and as
// a previousShow, and an in-range preferred index bypasses the random draw.
int32_t SChooseIdleShowOf(const int32_t* candidates, int32_t count, int32_t preferred, int32_t previousShow)
{
    if (count <= 0)
        return 256;
    if (count == 1)
        return candidates[0];
    // With two candidates, a preferred index of 0 or 1 (set by ChooseIdleShow when exactly one
    // candidate is split-body) decides outright.
    if (preferred == 0 || preferred == 1)
        return candidates[preferred];
    // Shown just now: less likely again; nothing shown yet: even odds.
    int32_t chance = 75;
    // 98 and 105 are the first candidates ChooseIdleShow offers outside and inside a fight. After
    // one of them, the first candidate gets 25 instead of 75.
    if (previousShow == 98 || previousShow == 105)
        chance = 25;
    else if (previousShow == 256)
        chance = 50;
    // chance is given as the percent for the first candidate. For example, after 102 was shown,
    // chance stays 75, so 98 is favoured.
    return SLogicRandPercent(chance) != 0 ? candidates[0] : candidates[1];
}

// Packs the request into three words that BeginStateAction unpacks. A word can only carry the bits
// its field keeps, so out-of-range values are cut.
int32_t SNpcAction::StartStateAction(int32_t entryMode, int32_t flags, int32_t playCount, int32_t actionId,
                                     int32_t heading, int32_t freeValue, int32_t ratePercent,
                                     int32_t interruptible)
{
    // p2 layout: bits 0-7 interruptible, bits 8-15 entry mode, bits 16-31 rate percent. For
    // example, entry 1 at rate 150 with interruptible 0 gives 0x00960100.
    const int32_t a2 = static_cast<int32_t>((static_cast<uint32_t>(interruptible) & 0xFF) |
                                            ((static_cast<uint32_t>(entryMode) & 0xFF) << 8) |
                                            (static_cast<uint32_t>(ratePercent) << 16));
    // p3 layout: the low 16 bits are the free value that Begin receives, and the flags sit from
    // bit 16, where bit 16 asks to keep walking.
    const int32_t a3 =
        static_cast<int32_t>((static_cast<uint32_t>(freeValue) & 0xFFFF) | (static_cast<uint32_t>(flags) << 16));
    // p4 layout: bits 0-7 play count, heading from bit 8. A heading of -1 shifts to 0xFFFFFF00,
    // reads back as 0xFFFFFF > 65535, and so keeps the NPC's current heading.
    const uint32_t a4 = (static_cast<uint32_t>(playCount) & 0xFF) | (static_cast<uint32_t>(heading) << 8);
    return StartLocal(npcdo_specialaction, actionId, a2, a3, a4, &SNpcAction::BeginStateAction);
}

void SNpcAction::EndStateAction()
{
    // Only a running state action can be ended. Any other kind is left untouched.
    if (current.kind != npcdo_specialaction)
        return;
    // Entry mode 2 plays past the first hold: a looping pose comes to its end.
    StartLocal(npcdo_specialaction, current.p1,
               static_cast<int32_t>((static_cast<uint32_t>(current.p2) & ~0xFF00u) | (2u << 8)), current.p3, current.p4,
               &SNpcAction::BeginStateAction);
}

int32_t SNpcAction::BeginStateAction()
{
    SNpc* npc = SGetNpc(owner);
    if (npc == nullptr)
        return 0;
    const int32_t a1 = pending.p1;
    const int32_t a2 = pending.p2;
    const int32_t a3 = pending.p3;
    const uint32_t a4 = pending.p4;
    const int32_t entry = (a2 >> 8) & 0xFF;
    // Entry 0 and 1 need free set, but entry 2 passes regardless, which is why EndStateAction can
    // always finish a pose. Entries above 2 and actions the figure lacks are refused.
    if ((entry != 2 && free == 0) || entry > 2 || !SNpcHasFigureAction(npc, a1))
        return 0;
    const uint32_t commanded = a4 >> 8;
    // Only 0..65535 counts as a commanded heading. Anything larger keeps the NPC's heading.
    const int32_t heading = commanded > 65535 ? npc->m_nHeading : static_cast<int32_t>(commanded);

    const int32_t oldKind = current.kind;
    SPoint3 oldTarget = npc->m_pos;
    GetMoveTarget(&oldTarget);
    const int32_t oldStyle = GetMoveStyle();
    // The previous move target and style are read before Begin overwrites the action, so a walk
    // can carry on toward the same point.
    const bool wasWalking = oldKind == npcdo_run || (oldKind == npcdo_specialaction && misc.walking != 0);
    const bool walkFlag = ((static_cast<uint32_t>(a3) >> 16) & 1) != 0;
    // Walking on requires three things: the previous action was moving, flag bit 16 is set, and
    // the action splits the body so the legs stay free.
    const bool walk = wasWalking && walkFlag && motion.IsSplitBody(a1);
    // A walking state action must stay interruptible so a move can re-aim it.
    const int32_t p2 = walk && (a2 & 0xFF) == 0 ? (a2 | 1) : a2;

    // Begin takes the free value from the low 16 bits of p3 and the possibly adjusted p2.
    Begin(npcdo_specialaction, static_cast<uint32_t>(a3 & 0xFFFF), a1, p2, a3, a4);
    misc = SActionMiscState();
    misc.turnState = 256;
    // The rate comes from the top 16 bits of p2. For example, 150 gives a speed of 1.5.
    misc.rate = static_cast<float>(static_cast<uint32_t>(a2) >> 16) / 100.0f;
    if (walk) {
        // If locomotion cannot restart, motion falls back to curve 1 with a zero impulse, and the
        // action plays standing.
        misc.walking = StartLocomotion(oldTarget, 1, oldStyle, &misc.walk, 0, 0) != 0 ? 1 : 0;
        if (misc.walking == 0) {
            motion.SetCurve(1);
            const int32_t zero[3] = {0, 0, 0};
            motion.SetImpulse(0, zero, zero, 0, 0);
        }
    }
    state.stateMoving = misc.walking;

    const int32_t playCount = static_cast<int32_t>(a4 & 0xFF);
    // While walking the action goes to channel 2, so only the upper body plays it and the legs
    // keep the walk.
    const int32_t channel = misc.walking != 0 ? 2 : 1;
    // An action already playing is not restarted, so a repeat or re-aim continues smoothly; its
    // speed is still updated to the new rate.
    if (npc->m_represent.IsPlayingAction(a1) == 0)
        npc->m_represent.PlayAction(a1, 0, 0, playCount == kLoopForever ? -1 : 1, misc.rate, LayerOf(channel), 0);
    npc->m_represent.SetActionSpeed(a1, misc.rate);
    state.actionId = a1;
    TurnStateTo(heading, 0);
    // The motion is restarted only for a different action or one that has ended. While walking,
    // the second argument is 0 instead of 1.
    if (motion.action != a1 || motion.HasEnded())
        motion.Start(a1, 1.0f, misc.walking != 0 ? 0 : 1, 0, misc.walking);
    // Entry 1 starts at the first hold. Entry 2 jumps on, and if that jump fails the NPC goes
    // straight to idle. Entry 0 plays from the start.
    if (entry == 1) {
        motion.StartAtFirstHold();
    } else if (entry == 2 && !motion.JumpToHold(3, 0, 0, 0)) {
        StopToIdle(0);
    }
    return 1;
}

// Ends a walk that outlived its animation as a plain move toward its target;
// settles when there is no walk or the move cannot start.
static void ContinueWalkOrSettle(SNpcAction& act, int32_t walking)
{
    // A walk resumes as an npcdo_run toward the walk's target, this time with locomotion mode 2
    // into act.move. If the run fails, the NPC settles like one that was not walking.
    if (walking != 0) {
        SPoint3 target{0, 0, 0};
        act.GetMoveTarget(&target);
        const int32_t style = act.GetMoveStyle();
        act.Begin(npcdo_run, 1, target.x, target.y, style, 0);
        if (act.StartLocomotion(target, 2, style, &act.move, 0, 0) != 0)
            return;
    }
    act.SettleOnGround();
}

void SNpcAction::StepStateAction()
{
    const int32_t playCount = static_cast<int32_t>(current.p4 & 0xFF);
    // Looping actions are neither counted nor ended here, so only EndStateAction or another action
    // stops them.
    if (playCount == kLoopForever)
        return;
    if (motion.HasEnded()) {
        // Each finished play restarts with the count one lower, until a count of 1 ends. For
        // example, a count of 3 plays three times in all.
        if (playCount <= 1) {
            ContinueWalkOrSettle(*this, misc.walking);
            return;
        }
        // The action's own play goes on whether the client may replace it.
        const uint32_t wasFree = free;
        // free is forced to 1 so BeginStateAction's check lets entries 0 and 1 through. On failure
        // the old value is put back before settling.
        free = 1;
        const int32_t started =
            StartLocal(npcdo_specialaction, current.p1, current.p2, current.p3,
                       (current.p4 & ~0xFFu) | static_cast<uint32_t>(playCount - 1), &SNpcAction::BeginStateAction);
        if (started == 0) {
            free = wasFree;
            SettleOnGround();
        }
        return;
    }
    SNpc* npc = SGetNpc(owner);
    // While the animation runs, the action keeps turning toward the NPC's current heading each
    // step.
    if (npc != nullptr)
        TurnStateTo(npc->m_nHeading, 0);
    // When a walk step fails, the walk stops for good: stateMoving is cleared and motion falls
    // back to curve 1.
    if (misc.walking != 0 && StepLocomotion(1, &misc.walk) == 0) {
        misc.walking = 0;
        state.stateMoving = 0;
        motion.SetCurve(1);
    }
}

// A walking NPC turns only layer 2 over 60 ms and re-aims its locomotion at the action's rate. A
// standing NPC turns in place through the action in p1, using misc.turnState.
void SNpcAction::TurnStateTo(int32_t heading, int32_t atOnce)
{
    SNpc* npc = SGetNpc(owner);
    if (npc == nullptr)
        return;
    if (misc.walking != 0) {
        npc->m_represent.TurnLayer(heading, 2, atOnce, 0, 60);
        OrientLocomotion(GetMoveDirection(), GetMoveStyle(), 1, 0, 0, misc.rate);
    } else {
        TurnInPlace(heading, current.p1, &misc.turnState, atOnce, 0);
    }
}

int32_t SNpcAction::StartPickup(int32_t groundObjectIndex)
{
    // p2 = 1 and p3 = 1. Bit 0 of p3 lets a running NPC keep walking while it picks up.
    return StartLocal(npcdo_pick, groundObjectIndex, 1, 1, 0, &SNpcAction::BeginPickup);
}

int32_t SNpcAction::BeginPickup()
{
    SNpc* npc = SGetNpc(owner);
    const SObj* obj = SGetObj(pending.p1);
    if (npc == nullptr || npc->m_nCellIndex < 0 || npc->m_nDestroy != 0 || obj == nullptr || free == 0)
        return 0;
    // A second pick is refused until the current one has fired its trigger and set pickDone.
    if (current.kind == npcdo_pick && misc.pickDone == 0)
        return 0;
    const int32_t a1 = pending.p1;
    const int32_t a2 = pending.p2;
    const int32_t a3 = pending.p3;
    const uint32_t a4 = pending.p4;
    const int32_t oldKind = current.kind;
    SPoint3 oldTarget = npc->m_pos;
    GetMoveTarget(&oldTarget);
    const int32_t oldStyle = GetMoveStyle();
    const bool wasWalking = oldKind == npcdo_run || (oldKind == npcdo_pick && misc.walking != 0);
    // Walking requires a previous run or a walking pick, bit 0 of p3, and a pick action that
    // splits the body.
    const bool walk = wasWalking && (a3 & 1) != 0 && motion.IsSplitBody(kPickAction);

    // As with state actions, a walking pick gets a nonzero p2 even if 0 was requested.
    Begin(npcdo_pick, 0, a1, walk && a2 == 0 ? 1 : a2, a3, a4);
    misc = SActionMiscState();
    misc.startHeading = npc->m_nHeading;
    misc.rate = 1.0f;
    if (walk)
        misc.walking = StartLocomotion(oldTarget, 1, oldStyle, &misc.walk, 0, 0) != 0 ? 1 : 0;

    npc->FacePoint(obj->pos);
    npc->m_represent.PlayAction(kPickAction, 0, 0, 1, misc.rate, LayerOf(misc.walking != 0 ? 2 : 1), 0);
    const std::string effect = npc->GetPickEffect();
    // The pick action is given a trigger carrying the NPC's pick effect.
    SSetActTrigger(kPickAction, effect.c_str(), &npc->m_represent, 1);
    state.actionId = kPickAction;
    motion.Start(kPickAction, misc.rate, misc.walking != 0 ? 0 : 1, 0, misc.walking);
    return 1;
}

void SNpcAction::StepPickup()
{
    if (motion.HasEnded()) {
        // When the animation ends, a walking pick becomes a run toward its target; otherwise the
        // NPC settles.
        ContinueWalkOrSettle(*this, misc.walking);
        return;
    }
    if (misc.walking != 0 && StepLocomotion(1, &misc.walk) == 0) {
        misc.walking = 0;
        motion.SetCurve(1);
    }
}

void SNpcAction::OnPickupTrigger()
{
    // The trigger may fire again when the animation repeats; one request per
    // pick-up.
    if (current.kind != npcdo_pick || misc.pickDone != 0)
        return;
    // Setting pickDone lets BeginPickup accept the next pick, and setting free lets it pass the
    // free check. Both are set before the avatar test, so they apply to every NPC.
    free = 1;
    misc.pickDone = 1;
    const SNpc* npc = SGetNpc(owner);
    // The request itself checks that the object is still there.
    if (npc == nullptr || !npc->IsOwnAvatar())
        return;
    SPlayer* me = SGetMe();
    // Only the player's own avatar asks for the object, by the index held in p1.
    if (me != nullptr)
        me->ReqPick(current.p1);
}

int32_t SNpcAction::BeginAttach()
{
    SNpc* npc = SGetNpc(owner);
    if (npc == nullptr || npc->m_nCellIndex < 0 || npc->IsDead())
        return 0;
    // p1 is the holder's id, p2 the seat, and p3 nonzero means riding rather than being caught.
    const int32_t holderId = pending.p1;
    const int32_t seat = pending.p2;
    const int32_t riding = pending.p3;
    Begin(npcdo_attached, 0, holderId, seat, riding, 0);
    // A bound avatar breaks free by struggling: the player control counts
    // the player's presses from here.
    if (npc->IsOwnAvatar()) {
        if (SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr())
            ctrl->struggleCount = kStruggleStart;
    }
    misc = SActionMiscState();
    // -1 means no holder found yet and no release pending. StepAttach relies on both.
    state.attachIndex = -1;
    state.attachRelease = -1;
    // The seat is added to a base chosen by riding, so each seat plays its own consecutive action,
    // looped with -1.
    const int32_t action = (riding == 0 ? 56 : 251) + seat;
    state.actionId = action;
    npc->m_represent.PlayAction(action, 0, 0, -1, 1.0f, LayerOf(1), 0);
    // While attached, the NPC is taken out of the obstacle set.
    npc->UnregisterObstacle();
    return 1;
}

void SNpcAction::StepAttach()
{
    SNpc* npc = SGetNpc(owner);
    if (npc == nullptr)
        return;
    // A release message sets the countdown; the owner lets go once it runs
    // past 0.
    if (state.attachRelease >= 0 && --state.attachRelease < 0) {
        SettleOnGround();
        return;
    }
    SNpc* holder = state.attachIndex >= 0 ? SGetNpc(state.attachIndex) : nullptr;
    if (holder == nullptr) {
        // The holder may not be in view yet: look again every step.
        SNpcSet* set = SGetNpcSet();
        // p1 holds the holder's id, which is looked up in the NPC set to get an index.
        const int32_t index = set != nullptr ? set->FindNpcIndex(static_cast<uint32_t>(current.p1)) : -1;
        SNpc* found = SGetNpc(index);
        // Until the holder exists and its model has a handle, nothing is attached and the NPC is
        // not moved.
        if (found == nullptr || found->m_represent.GetActiveModel()->m_nHandle == -1)
            return;
        const int32_t seat = current.p2;
        // A caught NPC joins the holder's body at the seat's catch tags. A rider joins the
        // holder's second model at ride tags numbered seat + 1, and waits while the holder's
        // figure part 6 is below 2.
        if (current.p3 == 0) {
            const std::string node = NodeName(kCatchTagFmt, seat);
            const std::string own = NodeName(kCatchedTagFmt, seat);
            npc->m_represent.AttachBodyTo(&found->m_represent.m_body, node.c_str(), own.c_str());
        } else {
            if (found->m_nFigureParts[6] < 2)
                return;
            const std::string node = NodeName(kCommonRideTagName, seat + 1);
            const std::string own = NodeName(kCommonRideSeatName, seat + 1);
            npc->m_represent.AttachBodyTo(&found->m_represent.m_second, node.c_str(), own.c_str());
        }
        // When the holder is the player's own avatar, the attached NPC's pick mask is cleared.
        if (found->IsOwnAvatar())
            npc->m_represent.SetPickMask(0);
        // The index is cached, so the search and attach happen once and later steps only follow
        // the holder.
        state.attachIndex = index;
        holder = found;
    }
    // Every step puts the attached NPC on the holder's position.
    npc->MoveTo(holder->m_pos, 1);
}

int32_t SNpcAction::BeginClientAct()
{
    SNpc* npc = SGetNpc(owner);
    if (npc == nullptr || npc->IsDead())
        return 0;
    const int32_t a1 = pending.p1;
    const int32_t a2 = pending.p2;
    const int32_t a3 = pending.p3;
    const std::string name = pending.text;
    Begin(npcdo_clientact, 1, a1, a2, a3, pending.p4);
    // p3 is the speed in thousandths. For example, 1500 plays at 1.5, and a nonzero p2 loops the
    // animation.
    const float speed = static_cast<float>(a3) / 1000.0f;
    npc->m_represent.m_body.PlayAnimation(name.c_str(), 1, a2 != 0 ? -1 : 1, speed, 2, a1, 0, 0);
    SMeshUnit* second = npc->m_represent.GetSecondModelInUse();
    // A second model in use plays the same animation, so the two stay in step.
    if (second != nullptr)
        second->PlayAnimation(name.c_str(), 1, a2 != 0 ? -1 : 1, speed, 2, a1, 0, 0);
    current.text = name;
    current.p1 = a1;
    return 1;
}

int32_t SNpcAction::BeginPosture()
{
    SNpc* npc = SGetNpc(owner);
    const int32_t a1 = pending.p1;
    const int32_t a2 = pending.p2;
    const int32_t a3 = pending.p3;
    // Refused unless p1 is 0..3 (column) and p2 is 0..2 (table row). For example, p2 = 1 and p1 =
    // 0 select 136.
    if (npc == nullptr || a1 < 0 || a1 > 3 || a2 < 0 || a2 > 2)
        return 0;
    Begin(npcdo_posture, 0, a1, a2, a3, 0);
    misc = SActionMiscState();
    const int32_t action = kPostures[a2][a1];
    // A figure without the action still gets the posture begun and reported as started, but no
    // animation plays.
    if (!SNpcHasFigureAction(npc, action))
        return 1;
    npc->MoveTo(npc->m_pos, 5);
    state.actionId = action;
    npc->m_represent.PlayAction(action, 0, 0, 1, 1.0f, LayerOf(1), 0);
    npc->m_represent.SetDirection(npc->m_nHeading, 1, 0, 0);
    motion.Start(action, 1.0f, 1, 0, 0);
    // A nonzero p3 skips ahead to the first hold when the motion has one.
    if (a3 != 0 && motion.GetFirstHoldStart() >= 0)
        motion.JumpToFrame(motion.GetFirstHoldStart());
    return 1;
}

void SNpcAction::StepPosture()
{
    SNpc* npc = SGetNpc(owner);
    if (npc == nullptr)
        return;
    // free comes back only when a hit mark is set, the motion is past its free frame and the
    // position block state is 1.
    if (free == 0 && misc.hitMark != 0 && motion.IsPastFreeFrame() && npc->GetPosBlockState() == 1)
        free = 1;
    if (motion.HasEnded())
        SettleOnGround();
}

int32_t SNpcAction::StartApproach(const SPoint3& point, int32_t distancePerStep)
{
    // The point goes in p1..p3 and the distance per step in p4.
    return StartLocal(npcdo_approach, point.x, point.y, point.z, static_cast<uint32_t>(distancePerStep),
                      &SNpcAction::BeginApproach);
}

int32_t SNpcAction::BeginApproach()
{
    SNpc* npc = SGetNpc(owner);
    const int32_t step = static_cast<int32_t>(pending.p4);
    if (npc == nullptr || step <= 0)
        return 0;
    Begin(npcdo_approach, 0, pending.p1, pending.p2, pending.p3, pending.p4);
    misc = SActionMiscState();
    // Without the figure action the approach still runs, moving the NPC with no animation.
    if (!SNpcHasFigureAction(npc, kApproachAction))
        return 1;
    if (npc->m_represent.IsPlayingAction(kApproachAction) == 0)
        npc->m_represent.PlayAction(kApproachAction, 0, 0, -1, 1.0f, LayerOf(1), 0);
    state.actionId = kApproachAction;
    TurnBodyToward(*npc, SPoint3{pending.p1, pending.p2, pending.p3});
    return 1;
}

void SNpcAction::StepApproach()
{
    SNpc* npc = SGetNpc(owner);
    if (npc == nullptr)
        return;
    const SPoint3 target{current.p1, current.p2, current.p3};
    const int64_t step = static_cast<int32_t>(current.p4);
    // The 64-bit differences keep the squares from overflowing. For example, a dx of 50000 squares
    // to 2.5e9, beyond int32.
    const int64_t dx = int64_t{target.x} - npc->m_pos.x;
    const int64_t dy = int64_t{target.y} - npc->m_pos.y;
    const int64_t dz = int64_t{target.z} - npc->m_pos.z;
    const int64_t d2 = dx * dx + dy * dy + dz * dz;
    // The approach finishes when mode 2 was synced, or when the NPC is within 10 units (d2 ≤ 100)
    // or within one step. It then makes one last move of at most a step and settles.
    if (misc.approachMode == 2 || d2 <= 100 || d2 <= step * step) {
        npc->TryMoveAlong(Difference(target, npc->m_pos), static_cast<int32_t>(step), nullptr);
        SettleOnGround();
        return;
    }
    const SPoint3 before = npc->m_pos;
    SPoint3 reached = before;
    npc->TryMoveAlong(Difference(target, before), static_cast<int32_t>(step), &reached);
    // approachSteps counts the steps taken here, so SyncApproach can work out how far behind the
    // NPC is.
    ++misc.approachSteps;
    // A one-unit tolerance applies. For example, with step 30, a move of 29 continues, while 28
    // counts as blocked, sets the target to where this step started and settles.
    if (int64_t{SCalcDistance(before, reached)} + 1 < step) {
        // Stopped by something: this is as far as the pull goes.
        current.p1 = before.x;
        current.p2 = before.y;
        current.p3 = before.z;
        SettleOnGround();
        return;
    }
    if (SNpcHasFigureAction(npc, kApproachAction)) {
        if (npc->m_represent.IsPlayingAction(kApproachAction) == 0)
            npc->m_represent.PlayAction(kApproachAction, 0, 0, -1, 1.0f, LayerOf(1), 0);
        TurnBodyToward(*npc, target);
    }
}

void SNpcAction::SyncApproach(int32_t mode, int32_t step)
{
    if (current.kind != npcdo_approach)
        return;
    // A step of -1 only sets the mode. For example, mode 2 makes the next StepApproach finish.
    if (step == -1) {
        misc.approachMode = mode;
        return;
    }
    SNpc* npc = SGetNpc(owner);
    if (mode == 1 && step > misc.approachSteps && npc != nullptr) {
        // In mode 1 the NPC catches up by the missing steps times the step distance, capped to
        // int32. For example, step 5 against 3 taken with p4 = 40 moves it 80.
        const int64_t distance = (int64_t{step} - misc.approachSteps) * static_cast<int32_t>(current.p4);
        const SPoint3 target{current.p1, current.p2, current.p3};
        npc->TryMoveAlong(Difference(target, npc->m_pos),
                          static_cast<int32_t>(std::min<int64_t>(distance, 2147483647)), nullptr);
    }
    misc.approachMode = mode;
    misc.approachSteps = step;
    misc.syncedSteps = step;
}

int32_t SNpcAction::BeginTimedTurn()
{
    SNpc* npc = SGetNpc(owner);
    if (npc == nullptr)
        return 0;
    // A p1 of -1 starts from the current heading, and a p3 of 0 becomes 1 so it can divide.
    const int32_t start = pending.p1 == -1 ? npc->m_nHeading : pending.p1;
    const int32_t direction = pending.p2;
    const int32_t ratePercent = pending.p3 == 0 ? 1 : pending.p3;
    Begin(npcdo_turn, 0, start, direction, ratePercent, 0);
    misc = SActionMiscState();
    // The play speed is capped at 200 percent (2.0), while p3 keeps the uncapped value for
    // STimedTurnHeading.
    misc.rate = static_cast<float>(std::min(ratePercent, 200)) / 100.0f;
    // If the figure lacks the action for the direction, the action 10 lower is tried. If neither
    // exists, the turn is begun without animation.
    int32_t action = direction == 1 ? 168 : 170;
    if (!SNpcHasFigureAction(npc, action))
        action -= 10;
    if (!SNpcHasFigureAction(npc, action))
        return 1;
    // The start heading is applied first, so the turn begins from it.
    npc->SetDirectionNotify(start, 0, 0);
    npc->ApplyTargetDirection();
    state.actionId = action;
    npc->m_represent.PlayAction(action, direction == 1 ? 16384 : -16384, 0, 1, misc.rate, LayerOf(1), 0);
    motion.Start(action, misc.rate, 1, 0, 0);
    return 1;
}

int32_t STimedTurnHeading(int32_t start, int32_t direction, int32_t ratePercent, int32_t frame, int32_t frameCount,
                          int32_t ended)
{
    const int32_t q = direction == 1 ? 16384 : -16384;
    // The animation turns a quarter turn over its length at rate 100.
    const int64_t span = int64_t{frameCount} * 100 / (ratePercent == 0 ? 1 : ratePercent);
    int64_t heading = start;
    if (ended != 0 || span == 0)
        heading += q;
    else
        heading += int64_t{frame} * q / span;
    return static_cast<int32_t>(((heading % 65536) + 65536) % 65536);
}

void SNpcAction::StepTimedTurn()
{
    SNpc* npc = SGetNpc(owner);
    if (npc == nullptr)
        return;
    const bool ended = motion.HasEnded();
    // The heading is recomputed from the start each step, so it follows the animation frame with
    // no error building up.
    npc->SetDirectionNotify(
        STimedTurnHeading(current.p1, current.p2, current.p3, motion.frame, motion.GetFrameCount(), ended ? 1 : 0), 1,
        0);
    npc->ApplyTargetDirection();
    // Once the motion ends, the final heading is already set, and the NPC goes to idle.
    if (ended)
        StopToIdle(0);
}

int32_t SNpcAction::ChooseIdleShow(int32_t previousShow) const
{
    SNpc* npc = SGetNpc(owner);
    if (npc == nullptr)
        return 256;
    // The fight state flag chooses between the fight pair (105, 106) and the calm pair (98, 102).
    // Only actions the figure has become candidates, in that order.
    const bool fight = (npc->m_nSync[kSyncStateFlags] & kNpcStateFight) != 0;
    const int32_t first = fight ? 105 : 98;
    const int32_t second = fight ? 106 : 102;
    int32_t candidates[2];
    int32_t count = 0;
    for (int32_t action : {first, second})
        if (SNpcHasFigureAction(npc, action))
            candidates[count++] = action;
    int32_t preferred = -1;
    // The preference applies only to a non-avatar with a target, and only when exactly one of two
    // candidates splits the body.
    if (count == 2 && npc->m_nKind != kNpcKindAvatar && npc->GetTargetNpc() != nullptr) {
        // Facing a target: a show that keeps the legs free wins.
        const bool split0 = motion.IsSplitBody(candidates[0]);
        const bool split1 = motion.IsSplitBody(candidates[1]);
        if (split0 != split1)
            preferred = split0 ? 0 : 1;
    }
    return SChooseIdleShowOf(candidates, count, preferred, previousShow);
}
