// Player control: what mouse events on the scene become. A pick asks the
// graphics library what lies under the screen point; its answer turns into a
// walk, an auto-path, a command on an NPC, a skill cast, a target, a cursor
// code or a script event. The ground object nearest to the avatar keeps the
// focus and can be picked up.
#include <atomic>
#include <cstdio>
#include <initializer_list>

#include "control/player_ctrl_mgr.h"
#include "control/robot_mgr.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "sys/clock.h"

namespace {

// Unit pick masks and the extra masks that add units whose own mask matches.
constexpr int32_t kPickMaskLeft = 4;
constexpr int32_t kPickMaskRight = 7;
constexpr int32_t kPickMaskFollow = 15;
constexpr int32_t kExtraMaskNpc = 2;
constexpr int32_t kExtraMaskHover = 11;
// Pick flags: direct control, click-to-move, and the plain pick.
constexpr int32_t kPickFlagsDirect = 1;
constexpr int32_t kPickFlagsClick = 2;
constexpr int32_t kPickFlagsPlain = 0;

// Unit kinds that FindUnitByHandle reports: 1 is an NPC, and HoverState skips kind 2 without
// clearing the target.
constexpr int32_t kUnitNpc = 1;
constexpr int32_t kUnitIgnored = 2;

// These are compared for equality, not tested as bits. Relations 1, 2, 4 and 8 count as combat,
// and 16 marks an NPC the avatar can use.
constexpr int32_t kRelationNone = 1;
constexpr int32_t kRelationSame = 2;
constexpr int32_t kRelationFriendly = 4;
constexpr int32_t kRelationHostile = 8;
constexpr int32_t kRelationInteractive = 16;

// Squared distances.
constexpr int64_t kWalkClickSq = 10000;        // 100 units: closer clicks only turn
constexpr int64_t kTurnClickSq = 1024;         // 32 units: closer clicks do nothing
constexpr int64_t kDirectUseNpcSq = 640000;    // 800 units: too far to use in direct control
constexpr int64_t kObjFocusSq = 40000;         // 200 units

// A left button held longer than this in click-to-move style (ctrlStyle 0) turns into mouse
// follow.
constexpr uint32_t kFollowHoldMs = 3000;

// Indexes into skillSlots: the left and right click skills, the variants used while
// IsCastingOrAction11 is true, and the left variant used during an action state.
constexpr int32_t kSlotLeft = 5;
constexpr int32_t kSlotRight = 6;
constexpr int32_t kSlotLeftAir = 13;
constexpr int32_t kSlotLeftAction = 14;
constexpr int32_t kSlotRightAir = 17;

constexpr int32_t kActionSkill = 3;
constexpr int32_t kFollowUpSkillColumn = 217;  // the skill that stands in while this one runs
constexpr uint32_t kMaxSkillId = 4000;

// An avatar NPC flag bit. With a plain click (flag 0), it lets a right click cast at another
// player, and it stops a right release on that player from raising PlayerClicked.
constexpr uint32_t kAvatarFightFlag = 0x4;

// Interactive NPC function bits and the cursor codes they give.
constexpr uint32_t kFuncStateful = 0x400;
constexpr uint32_t kFuncTalk = 0x800;
constexpr uint32_t kFuncPick = 0x80;

constexpr int32_t kGmChatChannel = 1;
constexpr size_t kGmTextSize = 1024;

// SSetCtrlGmToolsSource sets this and each GM request reads it. Being atomic, it is stored and
// loaded without a lock.
std::atomic<SCtrlGmToolsSource> g_gmToolsSource{nullptr};

IPlayerCtrlWorld& World()
{
    return SGetPlayerCtrlWorld();
}

// Because these are equality tests, a combined value such as 3 does not count as a combat
// relation.
bool IsCombatRelation(int32_t relation)
{
    return relation == kRelationNone || relation == kRelationSame || relation == kRelationFriendly ||
           relation == kRelationHostile;
}

// The NPC a pick's handle designates; -1 when the handle has no unit or the
// unit is no NPC.
int32_t PickedNpc(const SScenePick& pick)
{
    int32_t kind = 0, npc = -1;
    if (!World().FindUnitByHandle(pick.handle, &kind, &npc) || kind != kUnitNpc)
        return -1;
    return npc;
}

// OnPlayerEvent.<name>(object or nil, ints...). An object of a type the
// scripts do not know arrives as nil.
void RaiseWithObject(const char* name, void* object, const char* typeName, std::initializer_list<int32_t> ints)
{
    // Nothing is raised when there is no script state or when OnPlayerEvent has no function with
    // this name.
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || env->GetLuaState() == nullptr)
        return;
    SScriptCall call(env, "OnPlayerEvent", name);
    if (!call.IsFound())
        return;
    // Arguments go in order: the object or nil first, then each int, so {x, y} calls f(obj, x, y).
    if (object == nullptr || !env->PushUserType({object, typeName}))
        env->PushNil();
    for (int32_t v : ints)
        env->PushInt(v);
    call.Call();
}

void RaiseWithNpc(const char* name, int32_t npc, std::initializer_list<int32_t> ints)
{
    // A negative npc index is passed to the script as nil.
    RaiseWithObject(name, npc >= 0 ? World().GetNpcObject(npc) : nullptr, "SNpc", ints);
}

} // namespace

void SSetCtrlGmToolsSource(SCtrlGmToolsSource source)
{
    g_gmToolsSource.store(source);
}

SCtrlGmToolsSource SGetCtrlGmToolsSource() { return g_gmToolsSource.load(); }

// ---------------------------------------------------------------- clicks

void SClientPlayerCtrMgr::LClickScreen(int32_t x, int32_t y, int32_t down)
{
    // While the camera is pushed near, left clicks are ignored entirely, including the hold
    // tracking below.
    if (cameraPushed != 0)
        return;
    // In click-to-move style, the first press records when the hold started, and MouseFollowStep
    // turns a long hold into follow. Once follow is on, a release ends it.
    if (ctrlStyle == 0) {
        if (mouseFollow == 0) {
            if (down != 0 && leftHoldStart == 0)
                leftHoldStart = plat::TickCount();
        } else if (down == 0) {
            mouseFollow = 0;
        }
    }
    int32_t avatar = -1;
    if (!AvatarPos(&avatar, nullptr) || !AcceptInput())
        return;
    // The flag is set before the movie check, so SlowStep still sends the input when a movie is
    // playing.
    sendLkdPending = 1;
    if (MoviePlaying())
        return;
    if (SClientRobotMgr* robot = SGetRobotMgr())
        robot->NoteInput();
    SPoint3 here;
    SMap* map = AvatarMap(&here);
    if (map == nullptr)
        return;

    IPlayerCtrlWorld& world = World();
    // Later checks override earlier ones: the action-state slot wins over the IsCastingOrAction11
    // slot, and that one wins over the plain left slot.
    uint32_t skill = skillSlots[kSlotLeft];
    if (world.IsCastingOrAction11())
        skill = skillSlots[kSlotLeftAir];
    if (world.GetActionStateParam() != 0)
        skill = skillSlots[kSlotLeftAction];
    const bool direct = ctrlStyle == 1;
    // In click-to-move style, a held movement key stops clicks on units and ground from starting a
    // walk.
    const bool keyHeld = HeldKeysCode() >= 0;
    // On release the marker restarts (1); on press it does not (0).
    const int32_t markerRestart = down == 0 ? 1 : 0;
    auto castAtPoint = [&] {
        if (skill != 0)
            ForceCastSkill(skill, x, y, 0);
    };

    SScenePick pick;
    // Direct style picks with flags 1 and click-to-move with flags 2, both with the NPC extra
    // mask.
    PickScene(kPickMaskLeft, kExtraMaskNpc, x, y, direct ? kPickFlagsDirect : kPickFlagsClick, here, &pick);
    switch (pick.kind) {
    case kPickUnit: {
        int32_t unitKind = 0, npc = -1;
        // An unknown handle returns before anything is cleared. A known unit that is not an NPC
        // still clears the command and the auto-path.
        if (!world.FindUnitByHandle(pick.handle, &unitKind, &npc))
            return;
        ClearCommand();
        StopAutoPath();
        if (unitKind != kUnitNpc)
            return;
        const int32_t relation = world.GetRelation(avatar, npc);
        // For a combat relation, direct style casts the left skill at the screen point.
        // Click-to-move walks to the NPC and shows the marker, unless a key is held.
        if (IsCombatRelation(relation)) {
            SPoint3 at;
            if (direct)
                castAtPoint();
            else if (!keyHeld && world.GetNpcPos(npc, &at)) {
                WalkTo(at, 0, 0);
                ShowMoveMarker(at.x, at.y, at.z, markerRestart);
            }
        } else if (relation == kRelationInteractive) {
            // Direct style uses an interactive NPC only when it is within 800 units (640,000
            // squared). Click-to-move uses it at any distance.
            if (!direct || world.GetDistSq(avatar, npc) < kDirectUseNpcSq)
                StartUseNpc(world.NpcServerId(npc));
        }
        return;
    }
    case kPickGround: {
        if (direct) {
            ClearCommand();
            StopAutoPath();
            castAtPoint();
            return;
        }
        if (keyHeld)
            return;
        ClearCommand();
        StopAutoPath();
        const SPoint3 point{pick.x, pick.y, pick.z};
        // A click 150 units away (22,500) walks or auto-paths. One 50 units away (2,500) only
        // turns the avatar, and one 20 units away (400) does nothing.
        const int64_t distSq = SCtrlDistSq(here, point);
        if (distSq > kWalkClickSq) {
            path.Agent = avatar;
            // A nearby point that can be reached is walked to directly; otherwise the map's
            // auto-path is used.
            if (path.IsNearReachable(here, point)) {
                // When ActionBlocksMove returns 0, the walk is dropped and no marker is shown.
                if (world.ActionBlocksMove() == 0)
                    return;
                WalkTo(point, 0, down);
            } else {
                // The auto-path starts with no NPC target, and the marker still shows at the
                // clicked point.
                AutoGoto(map->MapId, point.x, point.y, point.z, kAutoRunPoint, std::nullopt);
            }
            ShowMoveMarker(point.x, point.y, point.z, markerRestart);
        } else if (distSq > kTurnClickSq) {
            world.FacePoint(point, 0);
        }
        return;
    }
    case kPickHeadPlate: {
        // A click on a head plate raises OnPlayerHeadClicked with the NPC and the pick's x and y;
        // a plate without an NPC does nothing.
        const int32_t npc = PickedNpc(pick);
        if (npc >= 0)
            RaiseWithNpc("OnPlayerHeadClicked", npc, {pick.x, pick.y});
        return;
    }
    // Other pick kinds matter only in direct style, where they clear the command and cast the left
    // skill at the screen point.
    default:
        if (direct) {
            ClearCommand();
            StopAutoPath();
            castAtPoint();
        }
        return;
    }
}

void SClientPlayerCtrMgr::LReleaseScreen()
{
    // Only a skill held while the button is (cast type 1) is cancelled;
    // CancelCurSkill leaves every other action alone.
    CancelCurSkill();
    // Clearing the hold start stops MouseFollowStep from starting follow after the button is up.
    leftHoldStart = 0;
}

void SClientPlayerCtrMgr::MouseFollowStep()
{
    SPoint3 here;
    if (ctrlStyle != 0 || !AvatarPos(nullptr, &here))
        return;
    if (mouseFollow == 0) {
        // Follow starts once the hold passes 3 s: a hold begun at tick 10,000 starts it on the
        // first slow step after tick 13,000. It then stays on until LClickScreen sees a release or
        // the movie reset clears it.
        if (leftHoldStart == 0 || plat::TicksSince(plat::TickCount(), leftHoldStart) <= kFollowHoldMs)
            return;
        mouseFollow = 1;
    }
    int32_t sx = 0, sy = 0;
    // The pointer position comes from the script handler OnFetchScreenPos.
    FetchScreenPos(&sx, &sy);
    SScenePick pick;
    PickScene(kPickMaskFollow, 0, sx, sy, kPickFlagsClick, here, &pick);
    if (pick.kind == kPickNothing)
        return;
    const SPoint3 point{pick.x, pick.y, pick.z};
    // Points within 100 units of the avatar start no new walk.
    if (SCtrlDistSq(here, point) <= kWalkClickSq)
        return;
    StopAutoPath();
    WalkTo(point, 0, 1);
    ShowMoveMarker(point.x, point.y, point.z, 0);
}

int32_t SClientPlayerCtrMgr::RClickScreen(int32_t x, int32_t y, int32_t flag)
{
    int32_t avatar = -1;
    if (!AvatarPos(&avatar, nullptr))
        return 0;
    // The gate may end a run; a right click leaves the run as it was.
    const int32_t keepAutoRun = autoRun;
    const bool accepted = AcceptInput();
    autoRun = keepAutoRun;
    if (!accepted || MoviePlaying())
        return 0;
    SPoint3 here;
    if (AvatarMap(&here) == nullptr)
        return 0;
    IPlayerCtrlWorld& world = World();
    uint32_t skill = skillSlots[kSlotRight];
    // JumpCast is raised even when the style check below rejects the click.
    if (world.IsCastingOrAction11()) {
        SRaiseLuaEvent("OnPlayerEvent", "JumpCast");
        skill = skillSlots[kSlotRightAir];
    }
    // Right clicks cast only in direct style, and the function returns 0 on every path.
    if (ctrlStyle != 1)
        return 0;
    SScenePick pick;
    PickScene(kPickMaskRight, 0, x, y, kPickFlagsDirect, here, &pick);
    // A head plate never takes a right-click cast, and neither does a unit that is not an NPC.
    if (pick.kind == kPickHeadPlate)
        return 0;
    if (pick.kind == kPickUnit) {
        const int32_t npc = PickedNpc(pick);
        if (npc < 0)
            return 0;
        const bool mayHitPlayer = flag == 0 && (world.NpcFlags(avatar) & kAvatarFightFlag) != 0;
        // Another player is hit only when flag is 0 and the avatar has the fight flag. Any
        // relation that is not a combat one stops the cast as well.
        if (npc != avatar && world.IsPlayerAvatar(npc) && !mayHitPlayer)
            return 0;
        if (!IsCombatRelation(world.GetRelation(avatar, npc)))
            return 0;
    }
    // Ground picks and empty picks reach this point too, and cast at the screen point.
    if (skill != 0)
        ForceCastSkill(skill, x, y, 1);
    return 0;
}

void SClientPlayerCtrMgr::RReleaseScreen(int32_t x, int32_t y, int32_t flag)
{
    int32_t avatar = -1;
    SPoint3 here;
    if (!AvatarPos(&avatar, &here))
        return;
    IPlayerCtrlWorld& world = World();
    // The removal of cancelable statuses is requested on every release while there is an avatar,
    // whatever the pick finds.
    world.ReqRmvCancelableStatus();
    SScenePick pick;
    PickScene(kPickMaskRight, 0, x, y, ctrlStyle == 1 ? kPickFlagsDirect : kPickFlagsClick, here, &pick);
    if (pick.kind != kPickUnit)
        return;
    const int32_t npc = PickedNpc(pick);
    // Only another player's avatar can lead to PlayerClicked; the own avatar, other NPCs and picks
    // that are not units return here.
    if (npc < 0 || npc == avatar || !world.IsPlayerAvatar(npc))
        return;
    // In a fight a plain right release on a player attacks rather than opens
    // the player's menu.
    if (flag == 0 && (world.NpcFlags(avatar) & kAvatarFightFlag) != 0)
        return;
    PlayerClicked(npc);
}

void SClientPlayerCtrMgr::PlayerClicked(int32_t npc)
{
    RaiseWithNpc("PlayerClicked", npc, {});
}

// ---------------------------------------------------------------- hover and focus

int32_t SClientPlayerCtrMgr::HoverState(int32_t x, int32_t y)
{
    int32_t avatar = -1;
    SPoint3 here;
    if (!AvatarPos(&avatar, &here))
        return 0;
    IPlayerCtrlWorld& world = World();
    SScenePick pick;
    PickScene(kPickMaskLeft, kExtraMaskHover, x, y, ctrlStyle == 1 ? kPickFlagsDirect : kPickFlagsClick, here,
              &pick);
    // The head-hover event is raised on every call, with nil when the pick is not on a head plate.
    RaiseWithNpc("OnPlayerHeadHover", pick.kind == kPickHeadPlate ? PickedNpc(pick) : -1, {pick.x, pick.y});

    if (pick.kind != kPickUnit) {
        world.SetTargetNpc(-1);
        return 0;
    }
    int32_t unitKind = 0, npc = -1;
    // An unknown handle or an ignored unit kind returns 0 but keeps the current target.
    if (!world.FindUnitByHandle(pick.handle, &unitKind, &npc) || unitKind == kUnitIgnored)
        return 0;
    if (unitKind != kUnitNpc) {
        world.SetTargetNpc(-1);
        return 0;
    }
    // An NPC with a map id of 0 or less is not targeted, and the previous target stays.
    if (world.NpcMapId(npc) <= 0)
        return 0;
    world.SetTargetNpc(npc);
    // Cursor codes: 0 none; 1 talk, or a stateful NPC with an active state; 2 another interactive
    // NPC; 3 a hostile NPC the selected skill can hit; 4 the pick function; 5 a friendly player.
    switch (world.GetRelation(avatar, npc)) {
    case kRelationHostile:
        return SelectedSkillCanHit(npc) ? 3 : 0;
    case kRelationInteractive: {
        // In direct style, an interactive NPC at 800 units or more gives no cursor.
        if (ctrlStyle == 1 && world.GetDistSq(avatar, npc) >= kDirectUseNpcSq)
            return 0;
        const uint32_t function = world.GetFunctionType(npc);
        // A stateful NPC gives 1 only if one of its low three state bits is set: flags 0x4 give 1,
        // flags 0x8 give 0.
        if ((function & kFuncStateful) != 0)
            return (world.NpcStateFlags(npc) & 7) != 0 ? 1 : 0;
        if ((function & kFuncTalk) != 0)
            return 1;
        if ((function & kFuncPick) != 0)
            return 4;
        return 2;
    }
    case kRelationFriendly:
        return world.IsPlayerAvatar(npc) ? 5 : 0;
    default:
        return 0;
    }
}

bool SClientPlayerCtrMgr::SelectedSkillCanHit(int32_t npc)
{
    IPlayerCtrlWorld& world = World();
    uint32_t skill = skillSlots[kSlotLeft];
    // A running skill may name the skill that stands in for the selected one
    // while it lasts.
    int32_t standIn = 0;
    // The running skill's column 217 is consulted only while the action kind is a skill (3). A
    // value of 1500 there replaces the left skill, while 0 or 5000 leaves it as it is.
    const uint32_t running = world.ActionKind() == kActionSkill ? world.RunningSkill() : 0;
    if (running != 0 && world.SkillTemplateCol(running, kFollowUpSkillColumn, &standIn) && standIn >= 1 &&
        static_cast<uint32_t>(standIn) <= kMaxSkillId)
        skill = static_cast<uint32_t>(standIn);
    SPoint3 here;
    if (skill == 0 || !world.HasSkill(skill) || !AvatarPos(nullptr, &here))
        return false;
    SCastParams params;
    // The cast parameters are computed from the avatar's position toward the NPC, and a failure
    // here means the NPC cannot be hit.
    if (!ComputeCastParams(&params, skill, npc, here.x, here.y, here.z, 0))
        return false;
    return world.TestHitTarget(skill, npc, params);
}

uint32_t SClientPlayerCtrMgr::GetCurFocusNpcId()
{
    int32_t x = 0, y = 0;
    FetchScreenPos(&x, &y);
    SScenePick pick;
    // A plain pick with no control point. It returns the NPC's server id, or 0 when nothing, or no
    // NPC, is under the pointer.
    if (!PickScene(kPickMaskLeft, kExtraMaskNpc, x, y, kPickFlagsPlain, kNoCtrlPoint, &pick) ||
        pick.kind != kPickUnit)
        return 0;
    const int32_t npc = PickedNpc(pick);
    return npc >= 0 ? World().NpcServerId(npc) : 0;
}

void SClientPlayerCtrMgr::FetchScreenPos(int32_t* x, int32_t* y)
{
    *x = *y = 0;
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || env->GetLuaState() == nullptr)
        return;
    // With no script state or a failed call, both coordinates stay at the 0 set above.
    SScriptCall call(env, "OnPlayerEvent", "OnFetchScreenPos");
    if (!call.Call())
        return;
    // Only numbers count; anything else the script answers is 0.
    if (call.GetResultCount() >= 1)
        env->ToInt(call.GetFuncIndex(), x);
    call.GetSecondIntResult(y);
}

void SClientPlayerCtrMgr::FocusNearestObj()
{
    if (World().AvatarNpcIndex() < 0)
        return;
    SCtrlGroundObj obj;
    // Objects farther than 200 units (40,000 squared) lose the focus. The event fires only when
    // the focused id changes, with nil when the focus is lost.
    if (World().FindNearestObj(6, &obj) && obj.distSq <= kObjFocusSq) {
        if (obj.id == focusedObjId)
            return;
        focusedObjId = obj.id;
        RaiseWithObject("OnPlayerFocused", World().GetObjObject(obj.index), "SObj", {});
        return;
    }
    if (focusedObjId == 0)
        return;
    focusedObjId = 0;
    RaiseWithObject("OnPlayerFocused", nullptr, "SObj", {});
}

// ---------------------------------------------------------------- pick-up

void SClientPlayerCtrMgr::PickupAroundObject()
{
    SCtrlGroundObj obj;
    // Only the focused object is picked up, and only if it is still found by id, is pickable and
    // is closer than 200 units. The bound is strict here, while the focus keeps an object at
    // exactly 200.
    if (focusedObjId == 0 || World().AvatarNpcIndex() < 0 || !World().FindObjByID(focusedObjId, &obj) ||
        !obj.pickable || obj.distSq >= kObjFocusSq)
        return;
    World().StartPickup(obj.index);
}

void SClientPlayerCtrMgr::PickupObject(uint32_t id)
{
    // An id of 0, no avatar or a busy action means no pick-up is started.
    if (id == 0 || World().AvatarNpcIndex() < 0 || World().IsActionBusy())
        return;
    StartPickup(id);
}

// ---------------------------------------------------------------- GM tools

void SClientPlayerCtrMgr::GMAddBuffToFocuseNpc(int32_t status, int32_t value1, int32_t value2)
{
    // The line is script text the server runs: only the GM tools send it,
    // and it is made of the four numbers and nothing else.
    const SCtrlGmToolsSource source = g_gmToolsSource.load();
    // With no source set, or a source that returns 0, nothing is sent.
    if (source == nullptr || source() == 0)
        return;
    const uint32_t id = GetCurFocusNpcId();
    if (id == 0)
        return;
    char text[kGmTextSize];
    // The text is built from the focused NPC's server id, the status and the two values, and
    // snprintf cuts it to fit 1024 bytes with its NUL.
    std::snprintf(text, sizeof(text), "local p =NpcSet:FindNpcByID(%u);GM.pPlayer:GetNpc():AddStatusTo(p,%u,%d,%d)",
                  id, static_cast<uint32_t>(status), value1, value2);
    World().ReqChatInRoom(text, kGmChatChannel);
}
