// Player control: the auto-run step with its legs across maps, the
// refresh of a moving destination, the pending commands (follow, use, pick
// up), stopping, the guide arrow and the small requests of the scripts.
#include <algorithm>
#include <cstdio>
#include <string>

#include "config/map_tables.h"
#include "control/ctrl_map_tables.h"
#include "control/ctrl_step_util.h"
#include "control/player_ctrl_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "map/map.h"
#include "map/map_set.h"
#include "script/script_env.h"
#include "sys/clock.h"

namespace {

// Squared 2D distances.
constexpr int64_t kLegArriveSq = 2304;          // 48 units
constexpr int64_t kTargetArriveSq = 25600;      // 160 units: a run to an NPC or a player
constexpr int64_t kChargeArriveSq = 40000;      // 200 units while charging
// Waypoint reach distance: 48 units normally and 96 while charging (96 * 96 = 9216).
constexpr int64_t kWaypointReachSq = 2304;
constexpr int64_t kChargeWaypointReachSq = 9216;
constexpr int64_t kSteerSlackSq = 4097;         // the next step lands within 64 units
constexpr int64_t kChargeFarSq = 1000000;       // 1,000 units from the leg's end
constexpr int64_t kChargeNearSq = 360000;       // 600 units
constexpr int64_t kAutoPickupSq = 40000;        // 200 units
// A pickup command walks toward the object while it is farther than this, and starts the pick-up
// once it is within.
constexpr int64_t kPickupReachSq = 262143;
constexpr int64_t kGuideStopSq = 25600;         // 160 units

// RefreshMovingTarget re-reads a moving destination at most this often.
constexpr uint32_t kTargetCheckMs = 301;
constexpr uint32_t kAutoPickupMs = 150;
// Period of the ride-skill check while walking, kept in autoAttackTime.
constexpr uint32_t kRideCheckMs = 500;
// Spacing of charge casts during an auto-run, kept in skillFollowTime.
constexpr uint32_t kChargeRecastMs = 64;
constexpr int32_t kRideValueMin = 20;

constexpr int32_t kArrowEffect = 6;
// GetPosBlockState must report this before the auto-run step or the guide arrow acts.
constexpr int32_t kStandingOnGround = 1;
constexpr uint32_t kNearestKind2Mask = 1;
// StartUseNpc accepts only NPCs whose NpcKind is this value.
constexpr int32_t kUsableNpcKind = 2;
// Passed to SendSkillOut as the aim argument, with the run's heading as direction.
constexpr int32_t kChargeAimsInDirection = -2;

// The league maps: entered only by players of a league, through NPC 1701
// outside them and NPC 663 between them.
constexpr int32_t kLeagueMaps[] = {146, 432, 433};
constexpr int32_t kLeagueTransferNpc = 663;
constexpr int32_t kLeagueEntryNpc = 1701;

using ctrlstep::Due;
using ctrlstep::World;

bool IsLeagueMap(int32_t mapId)
{
    return std::find(std::begin(kLeagueMaps), std::end(kLeagueMaps), mapId) != std::end(kLeagueMaps);
}

bool IsNoPoint(const SPoint3& p)
{
    // All three coordinates at zero marks an unset point, as used for legDest and target.
    return p.x == 0 && p.y == 0 && p.z == 0;
}

// The heading 0..65,535 from `from` toward `to`.
int32_t HeadingTo(const SPoint3& from, const SPoint3& to)
{
    // Differences are taken in 64 bits because two 32-bit coordinates can differ by more than
    // INT32_MAX; they are clamped back for GetAngle.
    const int64_t dx = static_cast<int64_t>(to.x) - from.x;
    const int64_t dy = static_cast<int64_t>(to.y) - from.y;
    auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return g_MathUtility.GetAngle(clamp32(dx), clamp32(dy));
}

// Lua text made by the control itself (numbers formatted into fixed
// texts) or handed over by the map set's route.
void RunLuaText(const std::string& text)
{
    IScriptEnv* env = SGetScriptEnv();
    // Nothing runs for empty text or when there is no script environment.
    if (env != nullptr && !text.empty())
        env->DoString(text.c_str());
}

std::string FormatWithId(const char* format, uint32_t id)
{
    char text[64];
    // format must take one unsigned argument; text longer than 63 characters is cut.
    std::snprintf(text, sizeof(text), format, id);
    return text;
}

// The destination compared as one record.
struct SDestination {
    int32_t mapId = 0;
    int32_t aux = 0;
    SPoint3 pos;
    // Compared field by field so RefreshMovingTarget can tell whether anything changed.
    bool operator==(const SDestination& o) const { return mapId == o.mapId && aux == o.aux && pos == o.pos; }
};

} // namespace

// ---------------------------------------------------------------- the command step

void SClientPlayerCtrMgr::CommandStep()
{
    // The auto-run advances every step, before the command delay is consulted.
    if (autoPathing != 0)
        AutoRunStep();

    const uint32_t now = plat::TickCount();
    SPoint3 here;
    // Every 150 ms the nearest object of mask 1 is picked when its pickFlag is 1 and it lies
    // within 200 units. The timer resets even when nothing is picked.
    if (Due(now, autoPickupTime) && AvatarPos(nullptr, &here)) {
        SCtrlGroundObj obj;
        if (World().FindNearestObj(kNearestKind2Mask, &obj) && obj.pickFlag == 1 &&
            SCtrlDistSq(here, obj.pos) < kAutoPickupSq)
            World().ReqPick(obj.id);
        autoPickupTime = now + kAutoPickupMs;
    }

    // A delay from ApproachPoint skips only the command switch; the auto-run and auto pickup above
    // still run.
    if (cmdDelay >= 1) {
        --cmdDelay;
        return;
    }
    switch (cmdMode) {
    case kCmdFollowNpc: FollowNpcStep(); break;
    case kCmdFollowAttack: FollowAttackStep(); break;
    case kCmdUseNpc: UseNpcStep(); break;
    case kCmdUsePlayer: UsePlayerStep(); break;
    case kCmdPickup: {
        SCtrlGroundObj obj;
        // A missing avatar position or object leaves the command pending for the next step.
        if (!AvatarPos(nullptr, &here) || !World().FindObjByID(cmdTarget, &obj))
            break;
        if (SCtrlDistSq(here, obj.pos) > kPickupReachSq) {
            ApproachPoint(obj.pos, 0);
            break;
        }
        // In reach the avatar's pick-up action takes over and asks the server
        // once, at its animation's trigger; the command has done its part.
        // Asking from here on every step would repeat the request until the
        // server's answer removes the object. While the action cannot begin
        // (the avatar is busy) the command waits and tries again.
        if (World().StartPickup(obj.index)) {
            cmdMode = kCmdNone;
            cmdTarget = 0;
        }
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------- command setters

void SClientPlayerCtrMgr::StartFollowNpc(uint32_t id)
{
    const int32_t avatar = World().AvatarNpcIndex();
    // A dead or missing avatar takes no new command, and any existing one is kept.
    if (avatar < 0 || World().IsNpcDead(avatar))
        return;
    ClearCommand();
    cmdTarget = id;
    cmdMode = kCmdFollowNpc;
}

void SClientPlayerCtrMgr::StartUseNpc(uint32_t id)
{
    const int32_t avatar = World().AvatarNpcIndex();
    if (avatar < 0 || World().IsNpcDead(avatar))
        return;
    const int32_t npc = World().FindNpcByID(id);
    // Only NPCs of the usable kind can be used; any other id leaves the current command as it is.
    if (npc < 0 || World().NpcKind(npc) != kUsableNpcKind)
        return;
    ClearCommand();
    cmdTarget = id;
    cmdMode = kCmdUseNpc;
}

void SClientPlayerCtrMgr::StartUsePlayer(uint32_t id)
{
    const int32_t avatar = World().AvatarNpcIndex();
    if (avatar < 0 || World().IsNpcDead(avatar))
        return;
    ClearCommand();
    cmdTarget = id;
    cmdMode = kCmdUsePlayer;
}

void SClientPlayerCtrMgr::StartPickup(uint32_t id)
{
    // Refused while the avatar is busy or for id 0. Otherwise it overwrites the command without
    // calling ClearCommand.
    if (World().AvatarNpcIndex() < 0 || World().IsActionBusy() || id == 0)
        return;
    cmdTarget = id;
    cmdMode = kCmdPickup;
}

// ---------------------------------------------------------------- the auto-run step

int32_t SClientPlayerCtrMgr::GiveUpAutoRun()
{
    // EndAutoRun is raised only after BeginAutoRun was raised. autoPathing stays set, so
    // CommandStep tries the run again on the next step.
    if (autoPathing != 0 && autoRunAnnounced != 0)
        SRaiseLuaEvent("OnPlayerEvent", "EndAutoRun");
    autoRunAnnounced = 0;
    return 0;
}

bool SClientPlayerCtrMgr::LeagueWay(int32_t here, SPoint3* point, std::string* script)
{
    // Without a league there is no way in, and the leg gives up.
    if (!World().HasLeague())
        return false;
    int32_t npcMap = 0;
    // Inside a league map, the transfer NPC's auto-path position ends the leg, and a transfer
    // request to the target map is its script.
    if (IsLeagueMap(here)) {
        if (!World().GetNpcAutoPathPos(kLeagueTransferNpc, &npcMap, point))
            return false;
        *script = FormatWithId("Me:ReqTrans(%u)\n", static_cast<uint32_t>(targetMapId));
        return true;
    }
    if (!World().GetNpcAutoPathPos(kLeagueEntryNpc, &npcMap, point))
        return false;
    // When the entry NPC is on another map, the route leads there first; this leg ends at this
    // map's way toward it.
    if (npcMap != here)
        return RouteToMap(npcMap, point, script);
    // The entry NPC's dialogue leads in; its answer is given by the act
    // script once the dialogue opens.
    *script = FormatWithId("PlayerCtrl:DialogNpcByTmplteId(%u)\n", kLeagueEntryNpc);
    actScript = "PlayerCtrl:ResponseDialogInput(1)";
    return true;
}

SClientPlayerCtrMgr::LegPlan SClientPlayerCtrMgr::PlanLeg(SMap* map)
{
    // Both scripts are cleared so a new leg never inherits the previous leg's text.
    actScript.clear();
    legScript.clear();
    const int32_t here = map->MapId;
    if (here == targetMapId) {
        // In the target map with no point set there is nothing to walk to, so the run ends.
        if (IsNoPoint(target)) {
            if (autoRunAnnounced != 0) {
                SRaiseLuaEvent("OnPlayerEvent", "EndAutoRun");
                autoRunAnnounced = 0;
            }
            StopAutoPath();
            return LegPlan::Ended;
        }
        legDest = target;
    } else {
        SPoint3 point;
        std::string script;
        const bool found =
            IsLeagueMap(targetMapId) ? LeagueWay(here, &point, &script) : RouteToMap(targetMapId, &point, &script);
        if (!found)
            return LegPlan::GiveUp;
        legDest = point;
        legScript = script;
        // A new leg drops the old route so the step finds one to the new end.
        waypoint = SPoint3{};
        path.Count = path.Next = 0;
    }
    // Raised for every planned leg with the leg's end, so the script side can show each new
    // destination.
    SRaiseLuaEvent("OnPlayerEvent", "RefreshAutoRun", {legDest.x, legDest.y, legDest.z});
    return LegPlan::Planned;
}

int32_t SClientPlayerCtrMgr::AutoRunStep()
{
    // No step during a movie, without an avatar, or off the ground. autoPathing stays set, so the
    // run resumes later.
    if (MoviePlaying())
        return 0;
    int32_t avatar = -1;
    SPoint3 here;
    SMap* map = AvatarMap(&here);
    if (map == nullptr || !AvatarPos(&avatar, &here) || World().GetPosBlockState() != kStandingOnGround)
        return 0;

    // A moved target clears the leg before the check below, so the new destination is planned in
    // this same step.
    RefreshMovingTarget();

    if (IsNoPoint(legDest)) {
        switch (PlanLeg(map)) {
        case LegPlan::Planned: break;
        case LegPlan::Ended: return 0;
        case LegPlan::GiveUp: return GiveUpAutoRun();
        }
    }

    const bool inTargetMap = map->MapId == targetMapId;
    // Arrival distance: 48 units for a leg or point run, 160 for an NPC or player in the target
    // map, and 200 while charging there.
    int64_t arriveSq = kLegArriveSq;
    if (inTargetMap && CastingChargeSkill())
        arriveSq = kChargeArriveSq;
    else if (inTargetMap && autoRunKind != kAutoRunPoint)
        arriveSq = kTargetArriveSq;

    ShowMoveMarker(legDest.x, legDest.y, legDest.z, 0);

    if (SCtrlDistSq(here, legDest) >= arriveSq) {
        // -1 means no usable waypoint: no route, a finished route, or a waypoint that cannot be
        // walked to in a straight line. A new route from here is then found.
        int32_t heading = NextWaypointHeading();
        if (heading < 0) {
            // The route finder plans for the avatar as it is now.
            path.Agent = avatar;
            if (!path.FindRoute(here, legDest))
                return GiveUpAutoRun();
            waypoint = SPoint3{};
            // A route's script becomes the act script; the leg's own script stays in legScript.
            if (!path.Script.empty())
                actScript = path.Script;
            heading = NextWaypointHeading();
            if (heading < 0)
                return GiveUpAutoRun();
        }
        if (autoRunAnnounced == 0) {
            SRaiseLuaEvent("OnPlayerEvent", "BeginAutoRun", {legDest.x, legDest.y});
            autoRunAnnounced = 1;
        }
        WalkTowardWaypoint(heading);
        return 1;
    }

    if (inTargetMap) {
        const int32_t kind = autoRunKind;
        const uint32_t id = autoRunTargetId;
        // Kind and id are copied first because StopAutoPath ends the run before the arrival
        // action.
        StopAutoPath();
        switch (kind) {
        case kAutoRunNpc: {
            const int32_t npc = World().FindNpcByTemplateId(static_cast<int32_t>(id));
            if (npc >= 0)
                StartUseNpc(World().NpcServerId(npc));
            break;
        }
        case kAutoRunTeamMember: StartUsePlayer(id); break;
        case kAutoRunTwinPray: World().ReqTwinPray(id); break;
        default: break;
        }
        return 1;
    }

    // At the way out of this map: the leg's text (a transfer request, a
    // dialogue) takes the avatar on; it runs once, the next map plans anew.
    if (!legScript.empty()) {
        // The text is moved out and cleared before running, so it runs only once even if it starts
        // another run.
        const std::string text = std::move(legScript);
        legScript.clear();
        RunLuaText(text);
    }
    // The avatar stops at the way out, and a charge skill in progress is cancelled.
    StopWalk();
    if (CastingChargeSkill())
        CancelCurSkill();
    return 1;
}

void SClientPlayerCtrMgr::RefreshMovingTarget()
{
    const uint32_t now = plat::TickCount();
    // Point runs never move. Other kinds are re-read only once 301 ms have passed since the last
    // check.
    if (autoRunKind == kAutoRunPoint || plat::TicksSince(now, targetCheckTime) < kTargetCheckMs)
        return;
    SMap* map = AvatarMap();
    if (map == nullptr)
        return;
    const SDestination before{targetMapId, targetAux, target};
    SDestination after = before;
    SPoint3 pos;
    int32_t mapId = 0;
    switch (autoRunKind) {
    // For an NPC: its live position when in view, else its spawn row on this map, else its
    // auto-path position, which may be on another map.
    case kAutoRunNpc: {
        const int32_t templateId = static_cast<int32_t>(autoRunTargetId);
        const int32_t npc = World().FindNpcByTemplateId(templateId);
        if (npc >= 0 && World().GetNpcPos(npc, &pos)) {
            after.mapId = map->MapId;
            after.pos = pos;
            break;
        }
        bool spawned = false;
        const int32_t rows = SCtrlSpawnCount(map->MapId);
        for (int32_t n = 1; n <= rows && !spawned; ++n) {
            SCtrlSpawnRow row;
            if (SCtrlGetSpawnRow(map->MapId, n, &row) && row.objType == 0 && row.objId == templateId) {
                after.mapId = map->MapId;
                after.pos = row.pos;
                spawned = true;
            }
        }
        if (!spawned && World().GetNpcAutoPathPos(templateId, &mapId, &pos)) {
            after.mapId = mapId;
            after.pos = pos;
        }
        break;
    }
    case kAutoRunPlayer:
    case kAutoRunTwinPray: {
        const int32_t npc = World().FindPlayerNpcIndex(autoRunTargetId);
        if (npc >= 0 && World().GetNpcPos(npc, &pos)) {
            after.mapId = map->MapId;
            after.pos = pos;
        }
        break;
    }
    case kAutoRunTeamMember:
        if (World().FindTeamMembByID(autoRunTargetId, &mapId, &pos)) {
            after.mapId = mapId;
            after.pos = pos;
        }
        break;
    default: break;
    }
    // Only a change replaces the destination and clears the leg, so a target that has not moved
    // keeps its route.
    if (!(after == before)) {
        targetMapId = after.mapId;
        targetAux = after.aux;
        target = after.pos;
        ClearAutoRunTarget();
    }
    // The check time updates even when nothing was found.
    targetCheckTime = now;
}

int32_t SClientPlayerCtrMgr::NextWaypointHeading()
{
    SPoint3 here;
    if (!AvatarPos(nullptr, &here) || path.Count <= 0)
        return -1;
    const int64_t reachSq = CastingChargeSkill() ? kChargeWaypointReachSq : kWaypointReachSq;
    // An unset waypoint is taken from the route, and a zero waypoint taken from the route also
    // counts as none.
    if (waypoint.x == 0 && waypoint.y == 0) {
        if (!path.NextWaypoint(&waypoint) || (waypoint.x == 0 && waypoint.y == 0))
            return -1;
    }
    // A blocked straight line to the waypoint forces a new route.
    if (!CanWalkStraightTo(waypoint))
        return -1;
    if (SCtrlDistSq(here, waypoint) < reachSq) {
        // Reached: skip ahead along the route as far as the avatar can see.
        while (path.Next >= 0 && path.Next < path.Count && path.Next < kRouteCapacity) {
            if (!SCanWalkStraight(here, path.Waypoints[path.Next]))
                break;
            if (SCtrlDistSq(here, waypoint) >= reachSq)
                return HeadingTo(here, waypoint);
            path.NextWaypoint(&waypoint);
        }
        // The route ran out with its last waypoint reached, so -1 asks for a new route.
        if (SCtrlDistSq(here, waypoint) < reachSq)
            return -1;
    }
    return HeadingTo(here, waypoint);
}

void SClientPlayerCtrMgr::WalkTowardWaypoint(int32_t heading)
{
    SPoint3 here;
    SMap* map = AvatarMap(&here);
    if (map == nullptr)
        return;
    SPoint3 predicted = here;
    // Steering uses where the avatar is about to be; without a prediction it uses the current
    // position.
    if (!World().PredictPosition(&predicted))
        predicted = here;
    const bool charging = CastingChargeSkill();
    const int64_t predictedSq = SCtrlDistSq(predicted, waypoint);
    // The heading is set again only when the predicted spot lies 64 units or more off the
    // waypoint.
    if (predictedSq >= kSteerSlackSq) {
        if (charging) {
            SteerSkillHeading(heading, 0, heading);
        } else {
            // The heading is wrapped into 0..65535, so -1 becomes 65535 and 70000 becomes 4464.
            World().SetTargetDirection(((heading % 65536) + 65536) % 65536);
            World().ApplyTargetDirection();
        }
    }

    const uint32_t now = plat::TickCount();
    // Every 500 ms, on map types 0 or 6, with figure state 0 or 1, no task flag 4 and a ride value
    // above 20, skill 12 is cast.
    if (Due(now, autoAttackTime)) {
        autoAttackTime = now + kRideCheckMs;
        const int32_t type = map->GetType();
        if (!World().AnyProcTaskFlag4() && World().FigureState() <= 1 && (type == 0 || type == 6) &&
            World().HasRideAbove(kRideValueMin))
            World().CastSkill12();
    }

    const int64_t legSq = SCtrlDistSq(here, legDest);
    const uint32_t charge = skillSlots[kCtrlChargeSlot];
    // More than 1000 units from the leg's end, a charge skill may be cast along the heading
    // instead of walking this step. Within 600 units a running charge is cancelled.
    if (legSq > kChargeFarSq) {
        if (!charging && charge != 0 && World().CanCastSkill(charge) && Due(now, skillFollowTime) &&
            World().AnyProcTaskFlag4() && predictedSq > kChargeNearSq) {
            SendSkillOut(heading, kChargeAimsInDirection, charge, 0, heading);
            skillFollowTime = now + kChargeRecastMs;
            return;
        }
    } else if (charging && legSq < kChargeNearSq) {
        CancelCurSkill();
        return;
    }

    // The walk request is made only when ActionBlocksMove is nonzero, the same test AvatarMayMove
    // applies.
    if (World().ActionBlocksMove() != 0)
        RequestedWalk(waypoint, 0, 0);
}

// ---------------------------------------------------------------- stopping

void SClientPlayerCtrMgr::StopAutoPath()
{
    // Only an active run is stopped, so a second call does nothing.
    if (autoPathing == 0)
        return;
    if (World().AvatarNpcIndex() >= 0)
        World().RemoveEffect(kArrowEffect);
    // EndAutoRun is raised here whether or not BeginAutoRun was raised.
    SRaiseLuaEvent("OnPlayerEvent", "EndAutoRun");
    RemoveMoveMarker();
    // The leg is cleared while the run still counts as active (the clear
    // does nothing without it), so no stale leg or script outlives the run.
    ClearAutoRunTarget();
    autoPathing = 0;
    StopWalk();
    if (CastingChargeSkill())
        CancelCurSkill();
}

void SClientPlayerCtrMgr::StopMoveInput(uint32_t skill)
{
    const uint32_t charge = skillSlots[kCtrlChargeSlot];
    // Input from the charge skill itself does not cancel the command while that skill is being
    // cast.
    if (charge != 0 && skill == charge && CastingChargeSkill())
        return;
    ClearCommand();
}

int32_t SClientPlayerCtrMgr::RemoveMoveMarker()
{
    // markerPos is cleared even without a marker object; -1 returned means nothing was destroyed.
    markerPos = SPoint3{};
    IGraphic* graphic = SGetGraphic();
    if (markerHandle == -1 || graphic == nullptr)
        return -1;
    graphic->UnregisterPick(markerHandle);
    const int32_t result = graphic->DestroyObject(markerHandle);
    // -1 marks that there is no marker, so a second call destroys nothing.
    markerHandle = -1;
    return result;
}

// ---------------------------------------------------------------- the guide arrow

void SClientPlayerCtrMgr::GuideArrowStep()
{
    int32_t avatar = -1;
    SPoint3 here;
    if (AvatarMap(&here) == nullptr || !AvatarPos(&avatar, &here) ||
        World().GetPosBlockState() != kStandingOnGround || !SIsValidPos(guidePoint))
        return;
    // Within 160 units the guide ends and its arrow effect is removed.
    if (SCtrlDistSq(here, guidePoint) < kGuideStopSq) {
        StopGuide();
        return;
    }
    auto pointArrowAt = [&](const SPoint3& to) {
        World().ClientAddBodyEF(kArrowEffect, 1);
        World().TurnBodyEffect6(HeadingTo(here, to));
    };
    // With a straight line available, the arrow points at the guide point itself.
    if (CanWalkStraightTo(guidePoint)) {
        pointArrowAt(guidePoint);
        return;
    }
    // A route finder of its own: the arrow must not replace the route an
    // auto-run is walking.
    SCtrlRouteFinder arrowRoute;
    arrowRoute.Reset(avatar);
    SPoint3 next;
    if (!arrowRoute.FindDirectRoute(here, guidePoint) || !arrowRoute.NextWaypoint(&next)) {
        // Without a route the arrow is removed, but the guide stays active and tries again next
        // step.
        World().RemoveEffect(kArrowEffect);
        return;
    }
    SPoint3 after;
    // A first waypoint under 48 units away is skipped, so the arrow does not point at the spot the
    // avatar stands on.
    if (SCtrlDistSq(here, next) < kLegArriveSq && arrowRoute.NextWaypoint(&after))
        next = after;
    pointArrowAt(next);
}

// ---------------------------------------------------------------- script requests

void SClientPlayerCtrMgr::SendInput(int32_t value)
{
    SRpcMsg msg;
    // The message is sent only when it begins and the integer argument is added.
    if (msg.Begin("LKD") && msg.Args().PutInt(value))
        msg.Send();
}

int32_t SClientPlayerCtrMgr::AutoGotoInst(int32_t entryId)
{
    const SMapSet* mapSet = SGetMapSet();
    // mapId 0 and coordinates -1 until the map set fills in the entry.
    SMapPos entry{0, 0, -1, -1, -1};
    if (mapSet == nullptr || !mapSet->GetEntryPoint(entryId, &entry))
        return 0;
    return AutoGoto(entry.mapId, entry.x, entry.y, entry.z, kAutoRunPoint, std::nullopt);
}

int32_t SClientPlayerCtrMgr::DialogNpcByTmplteId(int32_t templateId)
{
    const int32_t npc = World().FindNpcByTemplateId(templateId);
    if (npc < 0)
        return 0;
    // The world's answer to the dialogue request is returned as it is; an NPC not in view gives 0.
    return World().ReqDialogNpcIndex(npc);
}
