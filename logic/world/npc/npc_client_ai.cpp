// The client AI of a world object: its life with the object, the relax
// shows and dialogues, and the built-in behaviour of task NPCs (type 1)
// that notice the own avatar, greet it, talk and turn back when it leaves.
// The scripted executor is in npc_client_ai_script.cpp.
#include "world/npc/npc_client_ai.h"

#include "config/npc_tables.h"
#include "core/client_core.h"
#include "core/frame_scheduler.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// Sentinel for "no show": ChooseIdleShow returns it when nothing fits, and Reset stores it in
// lastShow so no earlier show is on record.
constexpr int32_t kNoShow = 256;
constexpr int32_t kGreetShow = 154;
constexpr int32_t kDialogueAction = 103;
constexpr uint32_t kGreetIntervalMs = 4000;
constexpr uint32_t kFarStepsBeforeGreeting = 6;
// The attention ranges are compared with squared 2D distances so no root is taken; at 2000 units,
// 4,000,000 lies between the near (2,250,000) and far (6,250,000) bounds, which gives the Far
// sub-state.
constexpr int64_t kAttentionFarSq = 2500LL * 2500;
constexpr int64_t kAttentionNearSq = 1500LL * 1500;
constexpr int64_t kAttentionCloseSq = 500LL * 500;
constexpr uint64_t kGreetRangeSq = 1200ULL * 1200;
// About 70 degrees of the 65,536 steps of a turn.
constexpr int32_t kFacingTolerance = 12740;

// Tests the fight stance bit of the synced state word.
bool InFight(const SNpc& npc) { return (npc.m_nSync[kSyncStateFlags] & kNpcStateFight) != 0; }

// With no movies port, no movie counts as playing.
bool MoviePlaying()
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    return movies != nullptr && movies->IsPlaying();
}

// The own avatar when it stands in the (loaded) map of `npc`.
SNpc* AvatarInMapOf(const SNpc& npc)
{
    // Null when there is no avatar, it has another map index, or the NPC's map is not loaded.
    SNpc* me = SGetMyNpc();
    if (me == nullptr || me->m_nMapIndex != npc.m_nMapIndex || npc.GetMap() == nullptr)
        return nullptr;
    return me;
}

// Height is dropped, so all range tests here are on the ground plane.
int64_t DistSq2D(const SPoint3& a, const SPoint3& b) { return SDistSq2D({a.x, a.y}, {b.x, b.y}); }

// Plays an action as a state action the way the relax, greeting and away
// shows do: once, heading kept, interruptible. Nothing when the figure's
// motion table lacks it.
void PlayShow(SNpc& npc, int32_t action)
{
    if (npc.GetAniEntry(action) != nullptr)
        npc.m_action.StartStateAction(0, 0, 1, action, -1, 1, 100, 1);
}

// Relax shows are the actions an NPC may keep facing the avatar during, unless
// kNpcAiKeepShowFacing is set.
bool IsRelaxShow(int32_t action) { return action == 98 || action == 102 || action == 105 || action == 106; }

}  // namespace

// One counter for the whole process, shared by every AI and never reset; it wraps as a 32-bit
// unsigned value.
uint32_t& SRelaxDlgStagger()
{
    static uint32_t counter = 0;
    return counter;
}

// ------------------------------------------------------------- life cycle

SNpcClientAI::SNpcClientAI()
{
    // Cursors start at end() so that the first dialogue wraps to the set's first id.
    for (int i = 0; i < 4; ++i)
        relaxDlgCursors[i] = relaxDlgSets[i].end();
}

// The relax dialogue sets, aiType, greetTime and the script handles and integers are kept; Clear
// empties the sets and SetAIType clears the script data.
void SNpcClientAI::Reset(int32_t ownerIndex)
{
    owner = ownerIndex;
    flags = 0;
    serverDriven = 0;
    state = 0;
    relaxDlgTime = 0;
    farCount = 0;
    subState = 0;
    for (int i = 0; i < 4; ++i)
        relaxDlgCursors[i] = relaxDlgSets[i].end();
    lastShow = kNoShow;
    scriptState = 0;
    enabled = 1;
    // Every timer is rebuilt and then given countdown -1.
    ClearAllTimer();
    opKind = 0;
    opId = 0;
    reportId = 0;
    reportResult = 0;
    opStartTime = 0;
    for (int32_t& p : opParams)
        p = 0;
    // opTimeout is set to -1.
    opTimeout = -1;
}

// Cursors that pointed into the erased elements would dangle, so they go back to the new end().
void SNpcClientAI::Clear()
{
    for (int i = 0; i < 4; ++i) {
        relaxDlgSets[i].clear();
        relaxDlgCursors[i] = relaxDlgSets[i].end();
    }
}

void SNpcClientAI::ClearAllTimer()
{
    for (SNpcAITimer& t : timers) {
        t = SNpcAITimer();
        t.countdown = -1;
    }
}

// Resolves the pool slot on each call, so the result may be null once the object is gone.
SNpc* SNpcClientAI::Owner() const { return SGetNpc(owner); }

void SNpcClientAI::ReadTemplate()
{
    SNpc* npc = Owner();
    if (npc == nullptr)
        return;
    const SCfgTableRow row = SGetNpcTemplateRow(npc->m_nTemplateId);
    if (!row)
        return;
    // Sets are not emptied: a second template adds its ids. Inserting
    // leaves the cursors where they were.
    for (int32_t i = 0; i < kNpcTaRelaxDlgCount; ++i)
        if (const int32_t id = row.GetInt(kNpcTaRelaxDlgId0 + i); id != 0)
            relaxDlgSets[i / 2].insert(id);
    // The parameter is in milliseconds; thresholds count 50 ms steps.
    if (const int32_t relaxMs = row.GetInt(kNpcTaCaiParam0 + 2); relaxMs != 0)
        npc->m_nRelaxThreshold[0] = static_cast<int32_t>(static_cast<uint32_t>(relaxMs) / 50u);
    // Worked example: with an interval of 4000 the first call raises the stagger to 400 and
    // backdates relaxDlgTime by 3600 ms, so if GetRelaxDlgInterval also gives 4000 the first line
    // comes 400 ms later; the next NPC waits 800 ms.
    const uint32_t interval = static_cast<uint32_t>(row.GetInt(kNpcTaRelaxDlgTimeIntv));
    if (npc->m_nKind == kNpcKindTaskState && interval != 0) {
        // NPCs created together say their first line at spread times.
        uint32_t& stagger = SRelaxDlgStagger();
        stagger += interval / 10u;
        relaxDlgTime = plat::TickCount() - interval + stagger % interval;
    }
}

void SNpcClientAI::SetAIType()
{
    // A no-op for AIs without a type and for server-driven ones.
    if (aiType == 0 || serverDriven != 0)
        return;
    scriptState = 0;
    npcData[0] = SNpcHandle();
    npcData[1] = SNpcHandle();
    for (int32_t& v : intData)
        v = 0;
    ClearAllTimer();
    opKind = kNpcAiOpNone;
    // The script's revive handler is raised only after all script state is cleared, so it starts
    // from zero with the type and the owner.
    SRaiseLuaMethodEvent("NpcAi", "OnRevive",
                         {static_cast<uint32_t>(aiType), SLuaUserArg{Owner(), "SNpc"}});
}

// ------------------------------------------------------------------- step

void SNpcClientAI::Tick()
{
    // A disabled AI does nothing at all, not even relax dialogues.
    if (enabled == 0)
        return;
    SNpc* npc = Owner();
    if (npc == nullptr)
        return;
    // The avatar only plays relax shows; it never runs the NPC behaviour.
    if (npc->m_nKind == kNpcKindAvatar) {
        AvatarStep();
        return;
    }
    // Untyped or server-driven NPCs only speak relax lines, and plain ones turn to their target
    // while standing.
    if (aiType == 0 || serverDriven != 0) {
        TryRelaxDialogue();
        if (npc->m_nKind == kNpcKindPlain && (flags & kNpcAiFace) != 0 && npc->m_action.GetKind() == npcdo_stand)
            FaceAtomTarget();
        return;
    }
    // Destroyed or dead NPCs skip both the built-in and the scripted behaviour.
    if (npc->m_nDestroy != 0 || npc->IsDead())
        return;
    // Type 1 is the built-in behaviour; any other non-zero type runs the script.
    if (aiType == 1)
        BuiltinStep();
    else
        ScriptStep();
}

void SNpcClientAI::AvatarStep()
{
    SNpc* npc = Owner();
    if (npc == nullptr || MoviePlaying())
        return;
    SMap* map = npc->GetMap();
    if (map == nullptr)
        return;
    // No relax shows for the avatar while it fights in an instance map.
    if (map->IsInstance() != 0 && InFight(*npc))
        return;
    TryRelaxShow();
}

bool SNpcClientAI::FaceAtomTarget()
{
    SNpc* npc = Owner();
    if (npc == nullptr)
        return false;
    SNpc* target = nullptr;
    // While an operation runs, the handle in npcData[2] wins over the NPC's own target, but only
    // when it is in the same map.
    if (opKind != kNpcAiOpNone && SIsNpcInSameMap(owner, npcData[2]))
        target = SGetNpc(npcData[2].index);
    else
        target = npc->GetTargetNpc();
    if (target == nullptr)
        return false;
    npc->FacePoint(target->m_pos);
    return true;
}

bool SNpcClientAI::TryRelaxShow()
{
    SNpc* npc = Owner();
    if (npc == nullptr)
        return false;
    // The avatar always may play relax shows; other NPCs need the flag.
    if (npc->m_nKind != kNpcKindAvatar && (flags & kNpcAiRelaxShows) == 0)
        return false;
    if (!npc->m_action.CanScriptAct())
        return false;
    // Near, Close and Talking are tested as one numeric range of sub-states.
    if (state == kNpcAiAttending && subState >= kNpcAiSubNear && subState <= kNpcAiSubTalking)
        return false;
    // Slot 1 holds the threshold in fight and slot 0 the one out of fight; ReadTemplate turns 3000
    // ms into 60 steps for slot 0.
    const int32_t threshold = npc->m_nRelaxThreshold[InFight(*npc) ? 1 : 0];
    // Idle steps count only while the NPC stands.
    const int32_t idle = npc->m_action.GetKind() == npcdo_stand ? npc->m_action.idleSteps : 0;
    if (idle < threshold)
        return false;
    const int32_t show = npc->m_action.ChooseIdleShow(lastShow);
    if (show == kNoShow)
        return false;
    PlayShow(*npc, show);
    lastShow = show;
    return true;
}

void SNpcClientAI::TryRelaxDialogue()
{
    SNpc* npc = Owner();
    if (npc == nullptr || npc->m_nKind != kNpcKindTaskState)
        return;
    // Task flag bit 2 picks set 2, else bit 1 picks set 1, else set 0; set 3 is never picked here.
    const int32_t n = (npc->m_nTaskFlags & 2) != 0 ? 2 : (npc->m_nTaskFlags & 1) != 0 ? 1 : 0;
    const std::set<int32_t>& ids = relaxDlgSets[n];
    if (ids.empty())
        return;
    const uint32_t now = plat::TickCount();
    // Unsigned subtraction keeps the wait correct across a tick counter wrap.
    if (now - relaxDlgTime < static_cast<uint32_t>(npc->GetRelaxDlgInterval()))
        return;
    std::set<int32_t>::const_iterator& cursor = relaxDlgCursors[n];
    // Lines cycle through the set in ascending id order and start over after the last.
    if (cursor == ids.end())
        cursor = ids.begin();
    const char* text = SGetStringResText(*cursor);
    if (IWorldSocialPort* social = SGetSocialPort()) {
        social->ClientTalk(npc, text != nullptr ? text : "");
    } else {
        static bool reported = false;
        SReportPortAbsent("social", &reported);
    }
    // Time and cursor advance even when no social port took the line.
    relaxDlgTime = now;
    ++cursor;
}

// ------------------------------------------------------- built-in behaviour

void SNpcClientAI::BuiltinStep()
{
    SNpc* npc = Owner();
    if (npc == nullptr)
        return;
    // Attention replaces the greeting of a task NPC.
    if (npc->m_nKind == kNpcKindTaskState && (flags & kNpcAiGreet) != 0 && (flags & kNpcAiAttention) != 0)
        flags &= ~kNpcAiGreet;
    if (npc->m_action.GetKind() == npcdo_stand && (flags & kNpcAiFace) != 0)
        if (SNpc* target = npc->GetTargetNpc())
            npc->FacePoint(target->m_pos);
    if (!InFight(*npc))
        TryRelaxShow();

    // TestAttention writes into this copy; it is committed by SetSubState only when attention
    // holds.
    int32_t sub = subState;
    // The first switch picks the next state and the second runs that state's body, so a new state
    // acts in the same step.
    switch (state) {
    case kNpcAiWatching:
        if (TestAttention(sub)) {
            ChangeState(kNpcAiAttending);
            SetSubState(sub);
        } else if (TestAway()) {
            ChangeState(kNpcAiAwayState);
        }
        break;
    case kNpcAiAttending:
        if (TestAttention(sub))
            SetSubState(sub);
        else
            ChangeState(kNpcAiWatching);
        break;
    case kNpcAiAwayState:
        if (!TestAway())
            ChangeState(kNpcAiWatching);
        break;
    default:
        break;
    }

    switch (state) {
    case kNpcAiWatching:
        GreetingTest();
        break;
    case kNpcAiAttending:
        AttentionBody();
        break;
    case kNpcAiAwayState:
        AwayBody();
        break;
    default:
        break;
    }
}

void SNpcClientAI::ChangeState(int32_t value)
{
    // Leaving Attending resets the sub-state, which turns the NPC back to its spawn heading.
    if (value == state)
        return;
    if (state == kNpcAiAttending)
        SetSubState(kNpcAiSubNone);
    state = value;
}

void SNpcClientAI::SetSubState(int32_t value)
{
    if (value == subState)
        return;
    const int32_t old = subState;
    subState = value;
    // The heading is restored only when talking ends or the sub-state is cleared.
    if (old != kNpcAiSubTalking && value != kNpcAiSubNone)
        return;
    // Back to the heading the NPC was placed with.
    if (SNpc* npc = Owner()) {
        // The mask keeps the heading within the 65,536 steps of one turn.
        npc->m_nTargetHeading = npc->GetSpawnHeading() & 0xFFFF;
        npc->ApplyTargetDirection();
    }
}

bool SNpcClientAI::TestAttention(int32_t& sub)
{
    SNpc* npc = Owner();
    if (npc == nullptr || npc->m_nKind != kNpcKindTaskState || serverDriven != 0 || (flags & kNpcAiAttention) == 0)
        return false;
    SNpc* me = AvatarInMapOf(*npc);
    if (me == nullptr)
        return false;
    const int64_t d2 = DistSq2D(npc->m_pos, me->m_pos);
    // While talking, attention lasts only inside the NPC's own radius.
    if (state == kNpcAiAttending && sub == kNpcAiSubTalking) {
        const int64_t radius = npc->GetRadius();
        return d2 < radius * radius;
    }
    if (d2 >= kAttentionFarSq)
        return false;
    if (d2 >= kAttentionNearSq) {
        sub = kNpcAiSubFar;
    } else if (d2 >= kAttentionCloseSq) {
        sub = kNpcAiSubNear;
    } else {
        sub = kNpcAiSubClose;
        return true;
    }
    // Once attending, Far and Near hold without the facing test.
    if (state == kNpcAiAttending)
        return true;
    // From afar the avatar must look at the NPC to catch its attention.
    const int64_t dx = int64_t{npc->m_pos.x} - me->m_pos.x;
    const int64_t dy = int64_t{npc->m_pos.y} - me->m_pos.y;
    const int32_t toNpc = g_MathUtility.GetAngle(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
    // The avatar's heading must be within the tolerance of the direction towards the NPC.
    return SAngleDiff(me->m_nHeading, toNpc) <= kFacingTolerance;
}

bool SNpcClientAI::TestAway()
{
    SNpc* npc = Owner();
    if (npc == nullptr || serverDriven != 0 || (flags & kNpcAiAway) == 0)
        return false;
    SNpc* me = AvatarInMapOf(*npc);
    // AI parameter 1 is the action AwayBody plays; zero turns the away state off, and parameter 0
    // is the range.
    if (me == nullptr || npc->GetAIParam(1) == 0)
        return false;
    const int64_t range = npc->GetAIParam(0);
    return DistSq2D(npc->m_pos, me->m_pos) >= range * range;
}

void SNpcClientAI::GreetingTest()
{
    SNpc* npc = Owner();
    // No greeting in fight or while the NPC already has a target.
    if (npc == nullptr || (flags & kNpcAiGreet) == 0 || InFight(*npc) || npc->GetTargetNpc() != nullptr)
        return;
    SNpc* me = AvatarInMapOf(*npc);
    SNpcSet* set = SGetNpcSet();
    if (me == nullptr || set == nullptr || set->GetDistSq(owner, me) > kGreetRangeSq)
        return;
    SSetNpcTarget(me, npc);
    npc->FacePoint(me->m_pos);
}

void SNpcClientAI::AttentionBody()
{
    SNpc* npc = Owner();
    if (npc == nullptr || subState == kNpcAiSubNone)
        return;
    // The Far sub-state must hold for six steps in a row before the body acts; any other sub-state
    // zeroes the count.
    if (subState == kNpcAiSubFar) {
        ++farCount;
        if (farCount < kFarStepsBeforeGreeting)
            return;
    } else {
        farCount = 0;
    }
    SNpc* me = AvatarInMapOf(*npc);
    const bool inStateAction = npc->m_action.GetKind() == npcdo_specialaction;
    if ((flags & kNpcAiFace) != 0 && me != nullptr) {
        const int32_t action = npc->m_action.GetActionId();
        // The NPC turns to the avatar unless it plays a state action other than the dialogue,
        // greeting or (without kNpcAiKeepShowFacing) relax shows.
        const bool faces = !inStateAction || action == kDialogueAction || action == kGreetShow ||
                           ((flags & kNpcAiKeepShowFacing) == 0 && IsRelaxShow(action));
        if (faces)
            npc->FacePoint(me->m_pos);
    }
    const uint32_t now = plat::TickCount();
    const bool greets = subState == kNpcAiSubFar || subState == kNpcAiSubNear;
    // The greeting plays at most every 4000 ms, and never on top of a running state action.
    if (greets && !inStateAction && now - greetTime >= kGreetIntervalMs) {
        PlayShow(*npc, kGreetShow);
        greetTime = now;
    }
    // Relax lines are spoken at Near or Close range but not while Talking.
    if (subState == kNpcAiSubNear || subState == kNpcAiSubClose)
        TryRelaxDialogue();
}

void SNpcClientAI::AwayBody()
{
    // Plays the action from AI parameter 1 on each step in the away state.
    if (SNpc* npc = Owner())
        PlayShow(*npc, npc->GetAIParam(1));
}
