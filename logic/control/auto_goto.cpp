// Starting automatic runs, the way into another map, walking, the command
// step's timers and the follow / use steps of the pending commands.
#include <cstdio>

#include "control/ctrl_map_tables.h"
#include "control/ctrl_step_util.h"
#include "control/player_ctrl_mgr.h"
#include "control/robot_mgr.h"
#include "map/map.h"
#include "sys/clock.h"

namespace {

// All distance limits in this file are squared and compared with SCtrlDistSq, so no square root is
// needed: 64 units gives 64 * 64 = 4096.
constexpr int64_t kFaceDistSq = 4096;          // 64 units: closer points are not turned to
constexpr int64_t kRunDistSq = 90000;          // 300 units: farther walks run
constexpr uint32_t kRunAfterRestMs = 200;      // after a longer rest the avatar sets off running
// Minimum gap between walk requests to the server. RequestedWalk and FireWalkTimer both push
// walkTimer this far ahead after they send.
constexpr uint32_t kWalkRequestMs = 60;
// FireHeadingTimer repeats a heading request after 50 ms while CanAct holds, and after 100 ms
// otherwise.
constexpr uint32_t kHeadingFastMs = 50;
constexpr uint32_t kHeadingSlowMs = 100;
constexpr uint32_t kAimRequestMs = 100;
// A dialogue request pushes dialogTimer this far ahead, so UseNpcStep sends no second request
// before it is due.
constexpr uint32_t kDialogMs = 500;
// ApproachPoint sets cmdDelay to this value. CommandStep then skips that many command switches, so
// the walk request has time to act before the follow or use step runs again.
constexpr int32_t kApproachDelaySteps = 3;
// Stop distance that the follow and use steps hand to ApproachPoint. RequestedWalk moves the walk
// goal this far along the vector pointing back toward the avatar.
constexpr int32_t kApproachStop = 80;
constexpr int64_t kFollowNearSq = 40000;       // 200 units
constexpr int64_t kTintRangeSq = 639999;       // 800 units
// These values are compared with World().ActionKind(). StopWalk drops a move action to idle, and
// CanAct lets a skill action count when it is the charge slot's skill.
constexpr int32_t kActionMove = 2;
constexpr int32_t kActionSkill = 3;
constexpr int32_t kAniFreeControl = 48;
constexpr int32_t kGuideEffect = 6;
// Start height for the ground query in AutoGotoMapPoint, and the value height holds before the
// query writes it.
constexpr int32_t kGroundProbeTop = 268435455;
constexpr int32_t kGroundQueryMode = 3;

using ctrlstep::Due;
using ctrlstep::World;

} // namespace

// ---------------------------------------------------------------- the avatar

bool SClientPlayerCtrMgr::AvatarPos(int32_t* npc, SPoint3* pos)
{
    // This fails when there is no avatar (index below 0) or its position cannot be read. Either
    // output may be null, and outputs are written only on success.
    const int32_t index = World().AvatarNpcIndex();
    SPoint3 at;
    if (index < 0 || !World().GetNpcPos(index, &at))
        return false;
    if (npc != nullptr)
        *npc = index;
    if (pos != nullptr)
        *pos = at;
    return true;
}

// The map comes from the avatar's walker record. A null result means there is no avatar, no
// position or no walker, and most callers treat null as the reason to do nothing.
SMap* SClientPlayerCtrMgr::AvatarMap(SPoint3* pos)
{
    int32_t npc = -1;
    SCtrlWalker walker;
    if (!AvatarPos(&npc, pos) || !World().GetWalker(npc, &walker))
        return nullptr;
    return walker.map;
}

bool SClientPlayerCtrMgr::AvatarMayMove()
{
    // Moving needs an avatar index, a live avatar, and a nonzero ActionBlocksMove; a zero from
    // that call forbids moving here.
    return World().AvatarNpcIndex() >= 0 && World().IsAvatarAlive() && World().ActionBlocksMove() != 0;
}

bool SClientPlayerCtrMgr::RunFor(int64_t distSq) const
{
    // The avatar runs after a recorded stop more than 200 ms ago, or for walks over 300 units. A
    // zero moveStopTime never counts as rested. Example: distSq 100000 > 90000 runs, while 40000
    // walks unless rested.
    const bool rested = moveStopTime != 0 && plat::TicksSince(plat::TickCount(), moveStopTime) > kRunAfterRestMs;
    return rested || distSq > kRunDistSq;
}

void SClientPlayerCtrMgr::ClearPendingWalk()
{
    // Only the pending walk is cleared. The last sent point and run stay, so RequestedWalk can
    // still recognise a repeat.
    walkPoint = kNoCtrlPoint;
    walkRun = 0;
}

void SClientPlayerCtrMgr::SendWalkRequest(const SPoint3& point, int32_t run)
{
    // The request carries the avatar's current heading. The point and run are remembered so
    // RequestedWalk can tell a repeated request from a new one.
    World().ReqMoveTo(point, World().Heading(), run);
    sentWalkPoint = point;
    sentWalkRun = run;
}

// ---------------------------------------------------------------- starting a run

int32_t SClientPlayerCtrMgr::AutoGoto(int32_t mapId, int32_t x, int32_t y, int32_t z, int32_t kind,
                                      std::optional<uint32_t> targetId)
{
    // Without an avatar on a map, no state changes and the result is 0.
    SPoint3 here;
    if (AvatarMap(&here) == nullptr)
        return 0;
    if (forceAutorun == 0) {
        // A run of the player's own ends the guide robot's play; the robot
        // module answers when it is part of the client, else the world.
        if (SClientRobotMgr* robot = SGetRobotMgr()) {
            if (robot->IsEnabled() != 0)
                robot->Enable(0);
        } else if (World().IsRobotEnabled()) {
            World().RobotEnable(0);
        }
    }
    // The pending command is cleared first; the fields below are then set afresh for the new run.
    ClearCommand();
    autoRunKind = kind;
    // A zero leg destination makes the first AutoRunStep plan a leg through PlanLeg. A zero
    // waypoint and an empty path make NextWaypointHeading return -1, so a route is found.
    legDest = waypoint = SPoint3{};
    targetMapId = mapId;
    target = SPoint3{x, y, z};
    // BeginAutoRun has not been raised yet; the first step that actually walks raises it.
    autoRunAnnounced = 0;
    targetCheckTime = 0;
    autoRunStartTime = plat::TickCount();
    path.Count = path.Next = 0;
    markerPos = here;
    // Without an id, the previous autoRunTargetId stays. Every shown call without an id is a point
    // run, and RefreshMovingTarget and the arrival switch ignore the id for point runs.
    if (targetId.has_value())
        autoRunTargetId = *targetId;
    // autoPathing is set before the first step because StopAutoPath acts only on an active run.
    // The first step's result is returned: 1 when walking or arrived, 0 when the run could not
    // proceed this step.
    autoPathing = 1;
    autoRun = 0;
    return AutoRunStep();
}

int32_t SClientPlayerCtrMgr::AutoGoto(int32_t mapId, int32_t x, int32_t y, int32_t z)
{
    return AutoGoto(mapId, x, y, z, kAutoRunPoint, std::nullopt);
}

int32_t SClientPlayerCtrMgr::AutoGotoByPosId(int32_t mapId, int32_t n)
{
    SPoint3 pos;
    // Takes the n-th revive position of the map from the control's map tables; a failed lookup
    // starts no run.
    if (!SCtrlGetRevivePos(mapId, n, &pos))
        return 0;
    return AutoGoto(mapId, pos.x, pos.y, pos.z, kAutoRunPoint, std::nullopt);
}

int32_t SClientPlayerCtrMgr::AutoGotoMapPoint(bool tabCoords, int32_t x, int32_t y)
{
    SMap* map = AvatarMap();
    const SMapSet* mapSet = SGetMapSet();
    if (map == nullptr || mapSet == nullptr)
        return 0;
    const int32_t mapId = map->MapId;
    // Map-panel or minimap coordinates become world x and y through the map set; the ground query
    // below supplies the height.
    const int32_t wx = tabCoords ? mapSet->TabCoord2MapCoordX(mapId, x) : mapSet->MiniCoord2MapCoordX(mapId, x);
    const int32_t wy = tabCoords ? mapSet->TabCoord2MapCoordY(mapId, y) : mapSet->MiniCoord2MapCoordY(mapId, y);
    int32_t height = kGroundProbeTop;
    // A zero result means no ground was found at that spot, so no run starts.
    if (map->Geometry.QueryGround(wx, wy, kGroundProbeTop, nullptr, kGroundQueryMode, 0, &height) == 0)
        return 0;
    return AutoGoto(mapId, wx, wy, height, kAutoRunPoint, std::nullopt);
}

int32_t SClientPlayerCtrMgr::AutoGotoByMiniPos(int32_t x, int32_t y)
{
    return AutoGotoMapPoint(false, x, y);
}

int32_t SClientPlayerCtrMgr::AutoGotoByTabPos(int32_t x, int32_t y)
{
    return AutoGotoMapPoint(true, x, y);
}

int32_t SClientPlayerCtrMgr::AutoFindNpc(int32_t templateId)
{
    int32_t mapId = 0;
    SPoint3 pos;
    // The NPC's auto-path position may lie on another map, in which case the run crosses maps leg
    // by leg. The template id becomes the run's target id, so arrival finds the NPC by template
    // and uses it.
    if (!World().GetNpcAutoPathPos(templateId, &mapId, &pos) || !World().NpcTemplateExists(templateId))
        return 0;
    return AutoGoto(mapId, pos.x, pos.y, pos.z, kAutoRunNpc, static_cast<uint32_t>(templateId));
}

// Only for an NPC index already known in view: the run targets its present position on the
// avatar's own map.
int32_t SClientPlayerCtrMgr::AutoGotoNpcInView(int32_t npc, int32_t kind, uint32_t id)
{
    SPoint3 pos;
    SMap* map = AvatarMap();
    if (map == nullptr || npc < 0 || !World().GetNpcPos(npc, &pos))
        return 0;
    return AutoGoto(map->MapId, pos.x, pos.y, pos.z, kind, id);
}

int32_t SClientPlayerCtrMgr::AutoFindPlayer(uint32_t roleId)
{
    // The player must be in view. On arrival a player run only stops, while GotoPlayer's twin-pray
    // run also sends ReqTwinPray.
    return AutoGotoNpcInView(World().FindPlayerNpcIndex(roleId), kAutoRunPlayer, roleId);
}

int32_t SClientPlayerCtrMgr::GotoPlayer(uint32_t roleId)
{
    return AutoGotoNpcInView(World().FindPlayerNpcIndex(roleId), kAutoRunTwinPray, roleId);
}

int32_t SClientPlayerCtrMgr::AutoFollowTeamMemb(uint32_t roleId)
{
    int32_t mapId = 0;
    SPoint3 pos;
    if (World().AvatarNpcIndex() < 0 || !World().FindTeamMembByID(roleId, &mapId, &pos))
        return 0;
    // The avatar turns toward the member at once, even when the member is on another map.
    World().FacePoint(pos, 0);
    return AutoGoto(mapId, pos.x, pos.y, pos.z, kAutoRunTeamMember, roleId);
}

int32_t SClientPlayerCtrMgr::AutoFindFunctionNpc(uint32_t mask)
{
    SPoint3 pos;
    int32_t templateId = 0;
    SMap* map = AvatarMap();
    if (map == nullptr || !FindFunctionNpc(mask, &pos, &templateId))
        return 0;
    // A mail NPC is used on arrival only when it is of the usable kind
    // (npcta_type 2); a repair NPC always is.
    const bool useOnArrival = mask != kNpcFuncMail || World().NpcTemplateType(templateId) == 2;
    // With kAutoRunNpc, arrival starts a use of the NPC found by template id. A function-NPC run
    // only walks there.
    return AutoGoto(map->MapId, pos.x, pos.y, pos.z, useOnArrival ? kAutoRunNpc : kAutoRunFunctionNpc,
                    static_cast<uint32_t>(templateId));
}

int32_t SClientPlayerCtrMgr::AutoFindRepair()
{
    return AutoFindFunctionNpc(kNpcFuncRepair);
}

int32_t SClientPlayerCtrMgr::AutoFindMail()
{
    return AutoFindFunctionNpc(kNpcFuncMail);
}

int32_t SClientPlayerCtrMgr::AutoGuide(int32_t mapId, int32_t n)
{
    SMap* map = AvatarMap();
    SPoint3 pos;
    // Only a revive position on the avatar's current map can be a guide point. It is stored for
    // GuideArrowStep and GotoGuidePoint, and nothing walks yet.
    if (map == nullptr || map->MapId != mapId || !map->GetRevivePos(n, &pos))
        return 0;
    guidePoint = pos;
    guideActive = 1;
    return 1;
}

void SClientPlayerCtrMgr::StopGuide()
{
    guideActive = 0;
    guidePoint = kNoCtrlPoint;
    if (World().AvatarNpcIndex() >= 0)
        World().RemoveEffect(kGuideEffect);
}

int32_t SClientPlayerCtrMgr::GotoGuidePoint()
{
    SMap* map = AvatarMap();
    if (map == nullptr)
        return 0;
    // Runs to the stored guide point on the avatar's current map as a plain point run.
    return AutoGoto(map->MapId, guidePoint.x, guidePoint.y, guidePoint.z, kAutoRunPoint, std::nullopt);
}

// ---------------------------------------------------------------- ways and places

bool SClientPlayerCtrMgr::RouteToMap(int32_t targetMapId, SPoint3* point, std::string* script)
{
    SPoint3 here;
    SMap* map = AvatarMap(&here);
    const SMapSet* mapSet = SGetMapSet();
    if (map == nullptr || mapSet == nullptr || point == nullptr || script == nullptr)
        return false;
    const SMapPos from{map->MapId, 0, here.x, here.y, here.z};
    // A direct exit from this map toward the target needs no script, because walking to the exit
    // is the whole leg.
    if (mapSet->FindRouteExit(from, targetMapId, point)) {
        script->clear();
        return true;
    }
    // Instances and other special maps are reached through the map they
    // are entered from.
    const int32_t type = mapSet->GetMapType(targetMapId);
    if (type != 0 && type != 4 && type != 6)
        targetMapId = mapSet->GetMapEnterMapId(targetMapId);
    int32_t templateId = 0;
    // Without an exit, a transport NPC on this map is the way. The leg walks to it, and the script
    // asks for a transfer to the target map or to its entry map.
    if (FindFunctionNpc(kNpcFuncTransport, point, &templateId)) {
        char text[48];
        // 48 bytes hold the fixed text plus any 32-bit number; snprintf would truncate rather than
        // overflow.
        std::snprintf(text, sizeof(text), "Me:ReqTrans(%u)\n", static_cast<uint32_t>(targetMapId));
        *script = text;
        return true;
    }
    // As a last resort, the way out toward a city is used, and script is left untouched.
    return FindWayToCity(point);
}

bool SClientPlayerCtrMgr::FindWayToCity(SPoint3* point)
{
    SPoint3 here;
    SMap* map = AvatarMap(&here);
    const SMapSet* mapSet = SGetMapSet();
    if (map == nullptr || mapSet == nullptr || point == nullptr)
        return false;
    // The map set answers the position itself when the map id it is given
    // is the position's own map; the way out is what is wanted here, so the
    // search starts from no map.
    int32_t cityMapId = 0;
    return mapSet->FindExitToCity(SMapPos{map->MapId, 0, here.x, here.y, here.z}, &cityMapId, point);
}

bool SClientPlayerCtrMgr::FindFunctionNpc(uint32_t mask, SPoint3* point, int32_t* templateId)
{
    SMap* map = AvatarMap();
    if (map == nullptr || point == nullptr || templateId == nullptr)
        return false;
    // A function NPC in view answers first. Otherwise the map's spawn rows are searched from row
    // 1, and the first NPC row (objType 0) of an existing template with a matching function bit
    // wins.
    if (World().FindNpcByFunctionType(mask, point, templateId))
        return true;
    const int32_t rows = SCtrlSpawnCount(map->MapId);
    for (int32_t n = 1; n <= rows; ++n) {
        SCtrlSpawnRow row;
        if (!SCtrlGetSpawnRow(map->MapId, n, &row) || row.objType != 0 || !World().NpcTemplateExists(row.objId))
            continue;
        // A template without the function column (-1) serves every mask.
        if ((static_cast<uint32_t>(World().NpcTemplateFunction(row.objId)) & mask) == 0)
            continue;
        *templateId = row.objId;
        *point = row.pos;
        return true;
    }
    return false;
}

bool SClientPlayerCtrMgr::CanWalkStraightTo(const SPoint3& point)
{
    SPoint3 here;
    if (AvatarMap(&here) == nullptr)
        return false;
    // Checks a straight line from the avatar's current position; false when there is no avatar
    // map.
    return SCanWalkStraight(here, point);
}

// ---------------------------------------------------------------- walking

void SClientPlayerCtrMgr::WalkTo(const SPoint3& point, int32_t keep, int32_t direct)
{
    // A nonzero direct sends only the local move command and leaves any server request to the walk
    // timer. Zero goes through RequestedWalk, which asks the server itself.
    if (direct != 0)
        DirectWalk(point, keep);
    else
        RequestedWalk(point, 0, keep);
}

void SClientPlayerCtrMgr::DirectWalk(const SPoint3& point, int32_t keep)
{
    SPoint3 here;
    // IsPlayerFlag1 blocks the walk just as a missing avatar does.
    if (!AvatarMayMove() || !AvatarPos(nullptr, &here) || World().IsPlayerFlag1())
        return;
    const int64_t distSq = SCtrlDistSq(here, point);
    // The avatar turns only in control style 0, with no movement key held, and only for points
    // beyond 64 units, so nearby clicks do not spin it.
    if (ctrlStyle == 0 && keyMask == 0 && distSq > kFaceDistSq)
        World().FacePoint(point, 0);
    const int32_t run = RunFor(distSq) ? 1 : 0;
    World().CmdMoveTo(point, run);
    // The walk is kept pending for FireWalkTimer to send when keep is set or the avatar is already
    // running. Otherwise no server request follows this command.
    if (keep != 0 || World().IsRunning()) {
        walkPoint = point;
        walkRun = run;
    } else {
        ClearPendingWalk();
    }
}

void SClientPlayerCtrMgr::RequestedWalk(const SPoint3& point, int32_t stopDistance, int32_t keep)
{
    SPoint3 here;
    if (!AvatarMayMove() || !AvatarPos(nullptr, &here) || World().IsPlayerFlag1())
        return;
    SPoint3 walkAt = point;
    if (stopDistance != 0) {
        // Stopping short never takes the avatar past itself: closer than
        // the stop distance, it stays where it is instead of walking away.
        const SPoint3 back{here.x - point.x, here.y - point.y, here.z - point.z};
        // Example: 50 units away with stopDistance 80, the avatar stays put; 300 units away, the
        // goal is moved 80 along back, toward the avatar.
        if (stopDistance > 0 && SCalcDistance(here, point) <= stopDistance)
            walkAt = here;
        else
            SMoveAlongVector(walkAt, back, stopDistance);
    }
    ClearPendingWalk();
    // Run or walk is judged by the distance to the point itself, not to the shortened goal.
    const int32_t run = RunFor(SCtrlDistSq(here, point)) ? 1 : 0;
    // Running is sampled before the move command, so a repeat is skipped only when the avatar was
    // already moving.
    const bool wasRunning = World().IsRunning();
    World().CmdMoveTo(walkAt, run);
    if (ctrlStyle == 0 && keyMask == 0 && SCtrlDistSq(here, walkAt) > kFaceDistSq)
        World().FacePoint(walkAt, 0);
    // Without keep, a command that left the avatar standing needs no server request.
    if (keep == 0 && !World().IsRunning())
        return;
    // The auto-run walks toward its waypoint on every step: while the
    // avatar is still on the move the server was asked for, the same
    // request again would only repeat it (one run, one request).
    if (wasRunning && walkAt == sentWalkPoint && run == sentWalkRun)
        return;
    SendWalkRequest(walkAt, run);
    // The walk timer moves 60 ms ahead so FireWalkTimer does not send right after this request.
    walkTimer = plat::TickCount() + kWalkRequestMs;
}

void SClientPlayerCtrMgr::ApproachPoint(const SPoint3& point, int32_t stopDistance)
{
    if (!AvatarMayMove())
        return;
    RequestedWalk(point, stopDistance, 0);
    // Set after the walk, so the next three command steps skip the follow or use switch instead of
    // re-issuing the walk every step.
    cmdDelay = kApproachDelaySteps;
}

void SClientPlayerCtrMgr::StopWalk()
{
    SPoint3 here;
    if (!AvatarMayMove() || !AvatarPos(nullptr, &here))
        return;
    // Nothing is running and no walk is pending, so no stop request is sent.
    if (!World().IsRunning() && !HasPendingWalk())
        return;
    ClearPendingWalk();
    // Only a move action drops to idle; other actions go on.
    if (World().ActionKind() == kActionMove)
        World().StopActionToIdle();
    // The stop is a walk request to the avatar's own position without running.
    SendWalkRequest(here, 0);
}

// ---------------------------------------------------------------- timers

void SClientPlayerCtrMgr::RunCtrlTimers()
{
    // Every timer is tested against the same tick, and each firing sets its own next time.
    const uint32_t now = plat::TickCount();
    if (Due(now, walkTimer))
        FireWalkTimer();
    if (Due(now, headingTimer))
        FireHeadingTimer();
    if (Due(now, aimTimer))
        FireAimTimer();
}

void SClientPlayerCtrMgr::FireWalkTimer()
{
    if (!HasPendingWalk() || World().AvatarNpcIndex() < 0)
        return;
    SendWalkRequest(walkPoint, walkRun);
    walkTimer = plat::TickCount() + kWalkRequestMs;
    // The pending walk is sent once and cleared; another DirectWalk with keep or while running
    // must set it again.
    ClearPendingWalk();
}

void SClientPlayerCtrMgr::FireHeadingTimer()
{
    // -1 in both first entries means no heading is pending. The values are copied before the reset
    // so the request carries them as they were.
    if ((pendingHeading[0] == -1 && pendingHeading[1] == -1) || World().AvatarNpcIndex() < 0)
        return;
    const int32_t heading[3] = {pendingHeading[0], pendingHeading[1], pendingHeading[2]};
    pendingHeading[0] = pendingHeading[1] = -1;
    if (World().InCatchState())
        World().ReqSkillOp2(heading);
    else
        World().ReqSkillOp4(heading);
    const uint32_t now = plat::TickCount();
    // Repeats faster while CanAct holds. The send time is also handed to the world through
    // MarkHeadingSent.
    headingTimer = now + (CanAct() ? kHeadingFastMs : kHeadingSlowMs);
    World().MarkHeadingSent(now);
}

void SClientPlayerCtrMgr::FireAimTimer()
{
    // -1 in both entries means no aim is pending; the pair is sent once, then reset.
    if ((skillAimPoint[0] == -1 && skillAimPoint[1] == -1) || World().AvatarNpcIndex() < 0)
        return;
    World().ReqSkillOp5(skillAimPoint[0], skillAimPoint[1]);
    aimTimer = plat::TickCount() + kAimRequestMs;
    skillAimPoint[0] = skillAimPoint[1] = -1;
}

bool SClientPlayerCtrMgr::CanAct()
{
    IPlayerCtrlWorld& world = World();
    // No free control during an auto-run, with a pending command, or in a state the world reports
    // as not interruptible.
    if (world.AvatarNpcIndex() < 0 || !world.IsInterruptible() || autoPathing != 0 || cmdMode != 0)
        return false;
    const uint32_t charge = skillSlots[kCtrlChargeSlot];
    // A running skill action that is the charge slot's skill counts as free control, regardless of
    // the checks below.
    if (world.ActionKind() == kActionSkill && charge != 0 && world.RunningSkill() == charge)
        return true;
    // Otherwise free control needs figure state 0 or 1, no robot, the animation entry, and either
    // a nonzero control style or a held key.
    return world.FigureState() <= 1 && !world.IsRobotEnabled() && world.HasAniEntry(kAniFreeControl) &&
           (ctrlStyle != 0 || keyMask != 0);
}

// ---------------------------------------------------------------- command steps

void SClientPlayerCtrMgr::FollowNpcStep()
{
    SPoint3 here, pos;
    const int32_t npc = World().FindNpcByID(cmdTarget);
    // A vanished target ends the follow, while a missing avatar position only skips this step.
    if (npc < 0 || !World().GetNpcPos(npc, &pos)) {
        ClearCommand();
        return;
    }
    if (!AvatarPos(nullptr, &here))
        return;
    World().FacePoint(pos, 0);
    // Within 200 units the avatar stops; farther away it approaches to 80 units short of the
    // target.
    if (SCtrlDistSq(here, pos) <= kFollowNearSq)
        StopWalk();
    else
        ApproachPoint(pos, kApproachStop);
}

void SClientPlayerCtrMgr::UseNpcStep()
{
    SPoint3 pos;
    const int32_t npc = World().FindNpcByID(cmdTarget);
    if (npc < 0 || !World().GetNpcPos(npc, &pos)) {
        ClearCommand();
        return;
    }
    // Outside the world's range check the avatar walks closer, and the dialogue waits.
    if (!World().IsPlayerInRange(npc)) {
        ApproachPoint(pos, kApproachStop);
        return;
    }
    StopWalk();
    const uint32_t now = plat::TickCount();
    // In range the walk is stopped each step. The dialogue is requested only when dialogTimer is
    // due and CanTalk holds, and the command ends with that request.
    if (Due(now, dialogTimer) && World().CanTalk()) {
        World().ReqDialogNpc(cmdTarget);
        dialogTimer = now + kDialogMs;
        ClearCommand();
    }
}

void SClientPlayerCtrMgr::UsePlayerStep()
{
    SPoint3 here, pos;
    SMap* map = AvatarMap(&here);
    if (map == nullptr)
        return;
    const int32_t npc = World().FindPlayerNpcIndex(cmdTarget);
    // A player out of view is looked up in the team list by autoRunTargetId. When that member is
    // on another map, a team follow run replaces the command.
    if (npc < 0 || !World().GetNpcPos(npc, &pos)) {
        int32_t memberMap = 0;
        // Not found in the team either: this step does nothing and the command stays.
        if (!World().FindTeamMembByID(autoRunTargetId, &memberMap, &pos))
            return;
        if (memberMap != map->MapId) {
            AutoFollowTeamMemb(cmdTarget);
            return;
        }
    }
    World().FacePoint(pos, 0);
    if (SCtrlDistSq(here, pos) <= kFollowNearSq)
        StopWalk();
    else if (CanWalkStraightTo(pos))
        ApproachPoint(pos, kApproachStop);
    else
        AutoFollowTeamMemb(cmdTarget);
}

void SClientPlayerCtrMgr::TargetRangeTint()
{
    SPoint3 here, pos;
    if (!AvatarPos(nullptr, &here))
        return;
    const int32_t npc = World().ValidateTargetNpc();
    if (npc < 0 || !World().GetNpcPos(npc, &pos))
        return;
    const int32_t kind = World().NpcKind(npc);
    // Only NPC kinds 0 and 2 are tinted: 1 within 800 units, else 0.
    if (kind == 0 || kind == 2)
        World().SetTintColor(npc, SCtrlDistSq(here, pos) <= kTintRangeSq ? 1 : 0);
}
