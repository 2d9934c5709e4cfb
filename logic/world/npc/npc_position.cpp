// Where a world object stands: its position, heading and cell in its map's
// grid, its dynamic obstacle in the map geometry, the objects riding on it,
// the own avatar's movement messages to the server, and the template and
// figure values the position code reads.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/byte_order.h"
#include "base/fixed_math.h"
#include "config/map_tables.h"
#include "config/npc_tables.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "map/map_set.h"
#include "platform/graphics/graphic.h"
#include "player/player.h"
#include "player/player_set.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion.h"
#include "world/npc/npc_set.h"
#include "world/obj/obj_set.h"
#include "world/ports.h"

namespace {

// Heading reports of the own avatar: at most one per 100 ms, one per 50 ms
// while it moves on a mount.
constexpr uint32_t kHeadingReportMs = 100;
// Chosen over the 100 ms interval in ReportHeading only when the avatar's figure part 6 holds a
// value above 1 and IsMovingForReport is true.
constexpr uint32_t kHeadingReportMountedMs = 50;
// A move request closer than this in x and y needs no path planning.
constexpr int32_t kMoveNearUnits = 8;
// The range argument ReqMoveTo hands to PlanMove for targets beyond the near box.
constexpr int32_t kPlanMoveRange = 100;
// Names: an NPC farther than this (squared) is not "nearby".
constexpr uint64_t kNearbyNameDistSq = 16777216;  // 4096 units
// The cell margin for the name search; it matches the distance bound, since 4096 x 4096 =
// 16777216, so the gathered cells reach as far as a name may match.
constexpr int32_t kNearbyNameMargin = 4096;
// A heading this far (or more) from the facing is a backward step.
constexpr int32_t kBackwardAngle = 20481;
// Backward run and walk actions: GetStepDistance only uses the back distances when the figure has
// frames for these, except that any run mode other than 0 always uses the run-back distance.
constexpr int32_t kActionRunBack = 4;
constexpr int32_t kActionWalkBack = 40;
// Played on a carrier when a rider links to it, if its figure has frames for it.
constexpr int32_t kActionCarrierIdle = 151;
// Action ids are valid from 0 to 255; GetActionAniKey and GetActionShapeKey reject the rest.
constexpr int32_t kMaxActionId = 256;
// The avatar figure part whose option may name a linked figure (GetFigureId) and whose value above
// 1 selects the mounted heading interval.
constexpr int32_t kMountPart = 6;
// The avatar figure part whose option supplies the animation group.
constexpr int32_t kAniGroupPart = 2;
// The template barrier value whose obstacle takes its shape from the current action's navigation
// handle instead of the figure height.
constexpr int32_t kNavShapeFilter = 2;

// May return null; every caller checks before using the map.
SMap* MapOf(const SNpc& npc) { return SGetMapInSlot(npc.m_nMapIndex); }

// The map's template asks for no dynamic obstacles (map_flags 0x2000).
bool MapRefusesObstacles(const SMap& map) { return !map.Geometry.HasDefaultQueryMode(); }

// A null map is never the current one, and neither is any map while no map set exists.
bool IsCurrentMap(const SMap* map)
{
    const SMapSet* set = SGetMapSet();
    return map != nullptr && set != nullptr && set->GetCurMap() == map;
}

// The row tests false when no template exists, which TemplateInt and TemplateText turn into 0 and
// "".
SCfgTableRow TemplateRowOf(const SNpc& npc) { return SGetNpcTemplateRow(npc.m_nTemplateId); }

// A template integer: 0 without a template, -1 for a missing column.
int32_t TemplateInt(const SNpc& npc, int32_t column)
{
    const SCfgTableRow row = TemplateRowOf(npc);
    return row ? row.GetInt(column) : 0;
}

std::string TemplateText(const SNpc& npc, int32_t column)
{
    const SCfgTableRow row = TemplateRowOf(npc);
    return row ? row.GetStr(column) : "";
}

// A text of the base figure (synchronised word 6).
std::string BaseFigureText(const SNpc& npc, int32_t column)
{
    // Keyed by the synchronised base figure, so a mount's linked figure does not change these
    // texts.
    const SCfgTableRow row = SGetNpcFigureRow(npc.m_nSync[kSyncBaseFigure]);
    return row ? row.GetStr(column) : "";
}

// The figure-part record of one of the avatar's parts on its base figure.
const SNpcFigurePartOption* AvatarPartOption(const SNpc& npc, int32_t part)
{
    // Null when the part's value has no option for the base figure.
    return SNpcResSet::GetFigurePart(npc.m_nFigureParts[part], SGetNpcFigurePartMap(), npc.m_nSync[kSyncBaseFigure],
                                     part);
}

// Moving in the sense of the heading report: running, or casting / playing a
// state action while moving.
bool IsMovingForReport(const SNpc& npc)
{
    // Any action kind not listed counts as standing still, and only skill sub-motion 1 counts as
    // moving while casting.
    switch (npc.m_action.GetKind()) {
    case npcdo_run:
        return true;
    case npcdo_skill:
        return npc.m_action.state.subMotion == 1;
    case npcdo_specialaction:
        return npc.m_action.state.stateMoving != 0;
    default:
        return false;
    }
}

// A rider swept from where it stands toward `target` through the map
// geometry; the target itself when the map has no geometry.
SPoint3 SweepRider(SNpc& rider, SMap& map, const SPoint3& target)
{
    // Without geometry nothing blocks the rider, so it lands exactly on the target.
    if (map.Geometry.Geometry() == nullptr)
        return target;
    SPoint3 reached = target;
    uint32_t flags = 0;
    int32_t stopped = 0;
    // Only the reached point is used; the flags and the stop indicator are discarded.
    map.Geometry.Sweep(rider.m_pos, target, &rider.m_obstacle.agent, rider.m_obstacle.collisionMode,
                       rider.GetBarrierMask(), &reached, &flags, &stopped);
    return reached;
}

void UpdateObstacleIfRegistered(SNpc& npc)
{
    // Both the object's own flag and the agent's registration must be set, so an object whose
    // obstacle was never added is never pushed to the geometry.
    if (npc.m_bObstacleRegistered == 0)
        return;
    SMap* map = MapOf(npc);
    if (map == nullptr || npc.m_obstacle.agent.registered != 1)
        return;
    SMapGeometry::UpdateDynamicObstacle(&npc.m_obstacle.agent, &map->Geometry);
}

// The subtraction runs in 64 bits so that widely separated coordinates do not overflow before the
// absolute value is taken.
int32_t AbsDiff(int32_t a, int32_t b) { return static_cast<int32_t>(std::llabs(int64_t{a} - b)); }

// The local player's map-entry step for its avatar: the life, mana and
// attribute views are refreshed and the scripts learn the map is ready.
void RunAvatarMapEntry(SNpc& avatar)
{
    // The flags are set before the flush so FlushSelfAttrChanged sees all three views as changed;
    // ChgMapReady is raised last, after the refresh.
    avatar.m_nChangeFlags |= kNpcChgSelfAttr | kNpcChgLife | kNpcChgMana;
    SRaiseLuaEvent("OnPlayerEvent", "LifeChged");
    SRaiseLuaEvent("OnPlayerEvent", "ManaChged");
    avatar.FlushSelfAttrChanged();
    SRaiseLuaEvent("OnMapEvent", "ChgMapReady");
}

}  // namespace

// ---------------------------------------------------------------- messages

void SPackNpcObstacle(const SNpc& npc, uint8_t out[kNpcObstacleBytes])
{
    const SNpcObstacle& o = npc.m_obstacle;
    // Bytes that no put writes stay zero.
    std::memset(out, 0, kNpcObstacleBytes);
    // Each field goes out as 32 bits little-endian at its byte offset; a negative value keeps its
    // two's-complement bits, so -1 packs as FF FF FF FF.
    const auto put = [out](uint32_t offset, int32_t v) { StoreLe32(out + offset, static_cast<uint32_t>(v)); };
    put(0, o.shapeKind);
    put(4, o.heading);
    put(8, o.reserved8[0]);
    put(12, o.reserved8[1]);
    put(16, o.bossBit);
    put(20, o.shapePos.x);
    put(24, o.shapePos.y);
    put(28, o.shapePos.z);
    put(32, o.heightOrShape);
    put(36, o.radius);
    put(40, o.zero40[0]);
    put(44, o.zero40[1]);
    put(48, o.collisionMode);
    put(52, o.minus52);
    put(56, o.zero56[0]);
    put(60, o.zero56[1]);
    put(64, o.zero56[2]);
    put(68, o.poolIndex);
    put(72, o.collisionClass);
    put(76, o.collisionMode2);
    put(80, o.pos.x);
    put(84, o.pos.y);
    put(88, o.pos.z);
    put(92, o.figureRadius);
    put(96, o.figureHeight);
    put(100, o.zero100);
    put(104, o.agent.registered);
    // Offset 104 holds the agent's geometry registration and offset 108 the object's own flag; the
    // two can differ, for example after UnregisterObstacle on a missing map.
    put(108, npc.m_bObstacleRegistered);
}

// Fills bytes 0 to 18: type, direction and heading as 16-bit words, x, y and z as 32-bit words,
// then the two flags as single bytes.
void SendMoveReport(SNpc* npc, int32_t direction, int32_t flagA, int32_t flagB)
{
    if (npc == nullptr)
        return;
    uint8_t msg[kMsgMoveReportLen];
    msg[0] = kMsgMoveReport;
    // Only the low 16 bits survive, which covers a heading circle of 65536 as used in
    // GetStepDistance.
    StoreLe16(msg + 1, static_cast<uint16_t>(direction));
    StoreLe16(msg + 3, static_cast<uint16_t>(npc->m_nHeading));
    StoreLe32(msg + 5, static_cast<uint32_t>(npc->m_pos.x));
    StoreLe32(msg + 9, static_cast<uint32_t>(npc->m_pos.y));
    StoreLe32(msg + 13, static_cast<uint32_t>(npc->m_pos.z));
    msg[17] = static_cast<uint8_t>(flagA);
    msg[18] = static_cast<uint8_t>(flagB);
    SSendPacket(msg, sizeof(msg));
}

// Both the value and the heading are cut to their low 16 bits.
void SNpc::SendMsg7(int32_t value)
{
    uint8_t msg[kMsgValueReportLen];
    msg[0] = kMsgValueReport;
    StoreLe16(msg + 1, static_cast<uint16_t>(value));
    StoreLe16(msg + 3, static_cast<uint16_t>(m_nHeading));
    SSendPacket(msg, sizeof(msg));
}

// Sends only for the own avatar, only when SetDirectionNotify left a report due, and at most once
// per interval.
void SNpc::ReportHeading()
{
    if (!IsOwnAvatar())
        return;
    const uint32_t now = plat::TickCount();
    const uint32_t interval =
        m_nFigureParts[kMountPart] > 1 && IsMovingForReport(*this) ? kHeadingReportMountedMs : kHeadingReportMs;
    // A skipped call leaves the due flag and timestamp alone, so a pending heading goes out on the
    // first call after the interval has passed.
    if (plat::TicksSince(now, m_nHeadingReportTime) < interval || IsDead() || m_bHeadingReportDue == 0)
        return;
    IGraphic* graphic = SGetGraphic();
    // Camera parameter 10 travels with the heading; it is 0 when no graphic is present.
    const int32_t camera = graphic != nullptr ? graphic->GetCameraParam(10) : 0;
    uint8_t msg[kMsgHeadingReportLen];
    msg[0] = kMsgHeadingReport;
    StoreLe16(msg + 1, static_cast<uint16_t>(m_nHeading));
    StoreLe16(msg + 3, static_cast<uint16_t>(camera));
    SSendPacket(msg, sizeof(msg));
    // Stamping the time and clearing the flag together make the next report wait for both a new
    // heading change and a full interval.
    m_nHeadingReportTime = now;
    m_bHeadingReportDue = 0;
}

// Targets within 8 units on both x and y go straight out as a move request, e.g. from (0,0) to
// (5,-8); a target at (9,0) is planned first, and a successful plan sends a move report instead.
void SNpc::ReqMoveTo(const SPoint3& target, int32_t value, int32_t flag)
{
    const bool near = AbsDiff(m_pos.x, target.x) <= kMoveNearUnits && AbsDiff(m_pos.y, target.y) <= kMoveNearUnits;
    if (!near) {
        SMap* map = MapOf(*this);
        // A far target on an object without a map sends nothing at all.
        if (map == nullptr)
            return;
        SGeoResult path;
        // A planning result other than 1 falls through to the plain move request below.
        if (map->Geometry.PlanMove(&m_obstacle.agent, target, kPlanMoveRange, &path, m_obstacle.collisionMode,
                                   GetBarrierMask()) == 1) {
            SendMoveReport(this, g_MathUtility.GetAngle(target.x - m_pos.x, target.y - m_pos.y), 1, 1);
            return;
        }
    }
    uint8_t msg[kMsgMoveRequestLen];
    msg[0] = kMsgMoveRequest;
    StoreLe16(msg + 1, static_cast<uint16_t>(value));
    StoreLe32(msg + 3, static_cast<uint32_t>(target.x));
    StoreLe32(msg + 7, static_cast<uint32_t>(target.y));
    msg[11] = static_cast<uint8_t>(flag);
    SSendPacket(msg, sizeof(msg));
    // The request replaces any pending heading report and restarts its timer, so ReportHeading
    // waits a full interval after a request.
    m_bHeadingReportDue = 0;
    m_nHeadingReportTime = plat::TickCount();
}

// ---------------------------------------------------------------- position and cells

void SNpc::MoveTo(const SPoint3& pos, int32_t representKind, int32_t flag)
{
    (void)flag;
    SMap* map = MapOf(*this);
    // A negative cell index means the object is not linked into the grid, and then the move is
    // ignored.
    if (map == nullptr || m_nCellIndex < 0)
        return;
    const int32_t cell = map->GetCellIndex(pos);
    // A target outside the map's grid leaves the object where it is.
    if (cell == -1)
        return;
    // Relinking happens only on a cell change, so moves inside one cell touch only the position.
    if (cell != m_nCellIndex) {
        map->UnlinkNpcFromCell(m_nCellIndex, m_nIndex);
        map->LinkNpcToCell(m_nIndex, cell);
    }
    SetPositionRaw(pos, representKind, 1);
}

void SNpc::SetPositionRaw(const SPoint3& pos, int32_t representKind, int32_t notify)
{
    // Every obstacle copy below is refreshed even when the position did not change; only the moved
    // marks depend on a change.
    const SPoint3 old = m_pos;
    m_pos = pos;
    const bool changed = !(old == pos);
    if (changed) {
        m_bMoved = 1;
        m_action.MarkMoved();
    }
    m_obstacle.shapePos = pos;
    m_obstacle.pos = pos;
    m_obstacle.agent.pos = pos;
    // The geometry is updated before the validity test, so an invalid position still reaches a
    // registered obstacle.
    UpdateObstacleIfRegistered(*this);
    // An invalid position skips the representation, the marker and the change notification.
    if (!SIsValidPos(pos))
        return;
    // A representKind of 0 leaves the shown model where it was.
    if (representKind != 0)
        m_represent.UpdatePosition(pos, m_action.GetActionId(), representKind, 0, 50 * m_action.stepDivisor,
                                   m_action.GetAnimFrame());
    SPlaceMarkerModel(pos, &m_marker);
    // Listeners hear of a move only when the position really changed and notify is nonzero.
    if (changed && notify != 0)
        OnPositionChanged(old, pos);
}

// Returns 0 without a map, which cannot be told apart from zero flags returned by the geometry.
uint32_t SNpc::TryMoveAlong(const SPoint3& direction, int32_t distance, SPoint3* out)
{
    SMap* map = MapOf(*this);
    if (map == nullptr)
        return 0;
    SPoint3 delta;
    SMoveAlongVector(delta, direction, distance);
    // Starting from the current position, so the object stays put if the geometry writes no point.
    SPoint3 reached = m_pos;
    int32_t flags = 0;
    map->Geometry.TryMoveEx(m_pos, delta.x, delta.y, delta.z, &m_obstacle.agent, m_obstacle.collisionMode,
                            GetBarrierMask(), &reached, &flags);
    MoveTo(reached, 3);
    if (out != nullptr)
        *out = reached;
    return static_cast<uint32_t>(flags);
}

int32_t SNpc::GetPosBlockState()
{
    // 2 stands for having no map, and -1 in the cache means untested, which triggers a fresh test
    // that also fills the cache.
    if (MapOf(*this) == nullptr)
        return 2;
    if (m_nBlockState == -1)
        return TestPosBlockState();
    return m_nBlockState;
}

int32_t SNpc::TestPosBlockState(int32_t* obstacle)
{
    if (obstacle != nullptr)
        *obstacle = 0;
    SMap* map = MapOf(*this);
    if (map == nullptr)
        return 2;
    int32_t hit = 0;
    // The result is cached in m_nBlockState, which GetPosBlockState then returns until it is reset
    // to -1.
    m_nBlockState =
        map->Geometry.TestPoint(m_pos, &m_obstacle.agent, m_obstacle.collisionMode, GetBarrierMask(), &hit);
    // Only a registered body counts as an obstacle; the static world's hit
    // values name nothing the client knows.
    if (obstacle != nullptr && map->Geometry.FindObstacle(hit) != nullptr)
        *obstacle = hit;
    return m_nBlockState;
}

SNpc* SNpc::FindObstacleOwner(int32_t obstacle) const
{
    SMap* map = MapOf(*this);
    const SGeoAgent* body = map != nullptr ? map->Geometry.FindObstacle(obstacle) : nullptr;
    SNpc* owner = body != nullptr ? SGetNpc(body->owner) : nullptr;
    // A slot taken over since keeps the index but not the body.
    if (owner == nullptr || &owner->m_obstacle.agent != body)
        return nullptr;
    return owner;
}

int32_t SNpc::GetNearbyCells(SMapCell** out, int32_t margin)
{
    SMap* map = MapOf(*this);
    if (map == nullptr)
        return 0;
    // The output array must hold kMaxNearbyCells entries; the return value is how many were
    // filled.
    return map->GetNearbyCells(out, kMaxNearbyCells, margin, m_pos);
}

SNpc* SNpc::FindNearbyNpcByName(const char* name)
{
    // A null or empty name matches no one.
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    SMapCell* cells[kMaxNearbyCells] = {};
    const int32_t count = GetNearbyCells(cells, kNearbyNameMargin);
    for (int32_t c = 0; c < count; ++c) {
        SMapCell* cell = cells[c];
        // Begin resets the cell's walk; NextNpc answers -1 when the cell is exhausted.
        SMapCellIter::Begin(cell);
        for (int32_t index = SMapCellIter::NextNpc(cell); index != -1; index = SMapCellIter::NextNpc(cell)) {
            SNpc* other = SGetNpc(index);
            // The first match in cell order wins; this object itself is not skipped, and the
            // distance bound is strict.
            if (other != nullptr && std::strcmp(other->m_szName, name) == 0 && GetDistSqTo(other) < kNearbyNameDistSq)
                return other;
        }
    }
    return nullptr;
}

SNpc* SNpc::FindAroundNpc(uint32_t id)
{
    SNpcSet* set = SGetNpcSet();
    SNpc* other = set != nullptr ? set->FindNpcByID(id) : nullptr;
    // An object on another map, or any object while this one has no map (-1), is not "around".
    if (other == nullptr || other->m_nMapIndex != m_nMapIndex || m_nMapIndex == -1)
        return nullptr;
    return other;
}

// ---------------------------------------------------------------- heading

void SNpc::SetDirectionNotify(int32_t heading, int32_t notify, int32_t value)
{
    // A heading change turns the riders by the difference, e.g. old 100 and new 300 turn them by
    // 200; the difference may be negative.
    const int32_t old = m_nHeading;
    m_nHeading = heading;
    const bool changed = heading != old;
    if (changed) {
        m_obstacle.heading = heading;
        TurnRiders(heading - old);
        m_bMoved = 1;
    }
    // The action hears of every heading, changed or not.
    m_action.SetHeading(heading, notify, value);
    if (changed && IsOwnAvatar())
        SRaiseLuaEvent("OnPlayerEvent", "Turn", {heading});
    // Overwritten on each call, so a later unchanged heading clears a report still waiting in
    // ReportHeading.
    m_bHeadingReportDue = changed ? 1 : 0;
}

// ---------------------------------------------------------------- map membership

void SNpc::OnEnterMap()
{
    // A living object is held idle briefly on arrival; a dead one keeps its action.
    if (!IsDead())
        m_action.HoldIdle(10);
    SMap* map = MapOf(*this);
    // Only avatars with a player refresh switch-talent cooldowns; the static flag is handed to the
    // absence report so its state lasts across calls.
    if (m_nKind == kNpcKindAvatar && GetPlayer() != nullptr) {
        if (IWorldTalentsPort* talents = SGetTalentsPort()) {
            talents->RefreshSwitchTalentCD(this, map);
        } else {
            static bool reported = false;
            SReportPortAbsent("talents port", &reported);
        }
    }
    RefreshCampDisplay();
    SPlayer* me = SGetMe();
    // The house tracking and the avatar's map-entry events run only on the current map while a
    // local player exists.
    if (!IsCurrentMap(map) || me == nullptr)
        return;
    me->m_House.MatchTrackedNpc(m_nIndex, static_cast<uint32_t>(me->GetAttr(kAttrHouseNpc)));
    if (IsOwnAvatar())
        RunAvatarMapEntry(*this);
}

void SNpc::LeaveMap()
{
    // Unlinked first, so the carrier's rider list no longer holds this object when the map is
    // left.
    UnlinkFromCarrier();
    if (m_bMovieRole == 0)
        m_action.HoldIdle(20);
    DropCarriedObjs();
    SPlayer* me = SGetMe();
    if (IsCurrentMap(MapOf(*this)) && me != nullptr)
        me->m_House.ReleaseTrackedNpc(m_nIndex);
}

// ---------------------------------------------------------------- obstacles

void SNpc::RegisterObstacle()
{
    SMap* map = MapOf(*this);
    // A map that refuses obstacles leaves m_obstacle untouched and registers nothing.
    if (map == nullptr || MapRefusesObstacles(*map))
        return;
    const int32_t filter = GetTemplateColFilter();
    int32_t mode = 0;
    int32_t cls = -1;
    // Collision mode and class by kind: avatar 2 and 1, task state 0 and -1, no-title 4 and 2;
    // other kinds 1 and 0 when the barrier filter is nonzero, else 0 and -1.
    if (m_nKind == kNpcKindAvatar) {
        mode = 2;
        cls = 1;
    } else if (m_nKind == kNpcKindTaskState) {
        mode = 0;
        cls = -1;
    } else if (m_nKind == kNpcKindNoTitle) {
        mode = 4;
        cls = 2;
    } else {
        mode = filter != 0 ? 1 : 0;
        cls = filter != 0 ? 0 : -1;
    }
    const bool navShape = m_nKind != kNpcKindAvatar && filter == kNavShapeFilter;
    SNpcObstacle& o = m_obstacle;
    const int32_t radius = GetFigureRadius();
    const int32_t height = GetFigureHeight();
    // Navigation shapes use kind 1 with the action's shape key in the height slot; every other
    // object uses kind 5 with its figure height.
    o.shapeKind = navShape ? 1 : 5;
    o.heading = m_nHeading;
    // A missing function column (-1) marks nothing.
    const int32_t function = TemplateInt(*this, kNpcTaFunction);
    // Bit 8 of the function value, e.g. 0x1FF gives 1 and 0x0FF gives 0.
    o.bossBit = function > 0 ? (function >> 8) & 1 : 0;
    o.shapePos = m_pos;
    o.heightOrShape = navShape ? GetActionShapeKey(m_action.GetActionId()) : height;
    o.radius = radius;
    o.zero40[0] = o.zero40[1] = 0;
    o.collisionMode = mode;
    o.minus52 = -1;
    o.zero56[0] = o.zero56[1] = o.zero56[2] = 0;
    o.poolIndex = m_nIndex;
    o.collisionClass = cls;
    o.collisionMode2 = mode;
    o.pos = m_pos;
    o.figureRadius = radius;
    o.figureHeight = height;
    o.agent.pos = m_pos;
    o.agent.radius = radius;
    o.agent.height = height;
    o.agent.owner = m_nIndex;
    // Added only when the filter is nonzero, the object's state says it blocks, and it is not
    // added yet, so repeated calls refresh the fields without adding a second obstacle.
    if (filter != 0 && (m_nSync[kSyncStateFlags] & kNpcStateBlocks) != 0 && m_bObstacleRegistered == 0) {
        SMapGeometry::AddDynamicObstacle(&map->Geometry, &o.agent);
        m_bObstacleRegistered = 1;
    }
    // Mirrors whether the geometry really took the agent.
    o.inGeometry = o.agent.registered;
}

void SNpc::UnregisterObstacle()
{
    // The flag is cleared below even when the map is gone or refuses obstacles, so a later
    // register starts afresh.
    if (m_bObstacleRegistered == 0)
        return;
    SMap* map = MapOf(*this);
    if (map != nullptr && !MapRefusesObstacles(*map))
        SMapGeometry::DestroyDynamicObstacle(&m_obstacle.agent, &map->Geometry);
    m_obstacle.inGeometry = m_obstacle.agent.registered;
    m_bObstacleRegistered = 0;
}

void SNpc::RefreshObstacleShape()
{
    // Only blocking navigation-shape objects with shape kind 1 follow their action's shape.
    if (GetTemplateColFilter() == kNavShapeFilter && (m_nSync[kSyncStateFlags] & kNpcStateBlocks) != 0 &&
        m_obstacle.shapeKind == 1) {
        const int32_t shape = GetActionShapeKey(m_action.GetActionId());
        const bool changed = shape != m_obstacle.heightOrShape;
        m_obstacle.heightOrShape = shape;
        // The geometry is touched only when the shape key changed, but the models are relinked
        // every call.
        if (changed)
            UpdateObstacleIfRegistered(*this);
        m_represent.LinkModels(shape);
    }
    // Reset on every call, so this method consumes the moved mark set by position and heading
    // changes.
    m_bMoved = 0;
}

// ---------------------------------------------------------------- riders

void SNpc::LinkToCarrier(int32_t carrierIndex)
{
    // The previous link is dropped first, so a failed link below leaves the object riding nothing.
    UnlinkFromCarrier();
    SNpc* carrier = SGetNpc(carrierIndex);
    if (carrier == nullptr || carrier == this || carrier->m_nMapIndex != m_nMapIndex || m_nMapIndex == -1)
        return;
    const SNpcHandle me{m_nId, m_nIndex};
    m_carrier = SNpcHandle{carrier->m_nId, carrier->m_nIndex};
    bool listed = false;
    // A rider already listed is not added twice.
    for (const SNpcHandle& h : carrier->m_riders)
        listed = listed || h == me;
    if (!listed)
        carrier->m_riders.push_back(me);
    // The carrier shows that it bears someone when its figure can.
    const int32_t figure = carrier->GetFigureId();
    const int32_t group = carrier->GetAniGroup();
    const SNpcMotionTable* table = SGetMotionTable();
    if (SIsMotionDisabled(figure, group, kActionCarrierIdle, table))
        return;
    const SNpcMotion* entry = SFindAniEntry(figure, group, kActionCarrierIdle, table);
    // A figure's animation group falls back to group 0 when it lacks the idle entry.
    if (entry == nullptr && group != 0)
        entry = SFindAniEntry(figure, 0, kActionCarrierIdle, table);
    if (SGetMotionFrameCount(entry) > 0)
        carrier->PlayStateAction(kActionCarrierIdle, 1, 0, 0, 0, 0);
}

void SNpc::UnlinkFromCarrier()
{
    // An index of -1 means no carrier.
    if (m_carrier.index == -1)
        return;
    // The raw record is read and its id compared, so a slot reused by another object is not
    // edited.
    if (SNpc* carrier = SGetNpcRecord(m_carrier.index); carrier != nullptr && carrier->m_nId == m_carrier.id) {
        const SNpcHandle me{m_nId, m_nIndex};
        std::erase(carrier->m_riders, me);
    }
    m_carrier = SNpcHandle{};
}

void SNpc::MoveRiders(const SPoint3& delta)
{
    // Riders that are invalid or linked elsewhere are pruned from the list; valid ones are kept
    // even without a map, they just do not move.
    SMap* map = MapOf(*this);
    const SNpcHandle self{m_nId, m_nIndex};
    // A rider's move may move its own riders, never this list: iterate a copy.
    const std::vector<SNpcHandle> riders = m_riders;
    std::vector<SNpcHandle> kept;
    for (const SNpcHandle& h : riders) {
        SNpc* rider = SIsNpcHandleValid(h) ? SGetNpc(h.index) : nullptr;
        if (rider == nullptr || !(rider->m_carrier == self))
            continue;
        kept.push_back(h);
        if (map == nullptr)
            continue;
        // The rider keeps its offset from the carrier, e.g. at (10,0,0) with delta (5,5,0) it aims
        // for (15,5,0) before the sweep.
        const SPoint3 target{rider->m_pos.x + delta.x, rider->m_pos.y + delta.y, rider->m_pos.z + delta.z};
        rider->MoveTo(SweepRider(*rider, *map, target), 2);
    }
    m_riders = std::move(kept);
}

void SNpc::TurnRiders(int32_t angle)
{
    // A navigation shape turns with its owner before anyone on it does.
    if (m_bObstacleRegistered != 0 && GetTemplateColFilter() == kNavShapeFilter)
        UpdateObstacleIfRegistered(*this);
    if (m_riders.empty())
        return;
    SMap* map = MapOf(*this);
    if (map == nullptr)
        return;
    // Unlike MoveRiders, the rider list is not pruned here.
    const std::vector<SNpcHandle> riders = m_riders;
    for (const SNpcHandle& h : riders) {
        SNpc* rider = SIsNpcHandleValid(h) ? SGetNpc(h.index) : nullptr;
        if (rider == nullptr)
            continue;
        // The rider's offset from the carrier is rotated by the turn and re-added to the carrier's
        // position, then swept.
        const SPoint3 offset{rider->m_pos.x - m_pos.x, rider->m_pos.y - m_pos.y, rider->m_pos.z - m_pos.z};
        SPoint3 turned;
        g_MathUtility.RotatePoint(angle, offset, turned);
        const SPoint3 target{m_pos.x + turned.x, m_pos.y + turned.y, m_pos.z + turned.z};
        rider->MoveTo(SweepRider(*rider, *map, target), 2);
    }
}

// ---------------------------------------------------------------- carried ground objects

void SNpc::AddCarriedObj(int32_t id) { m_carriedObjs.push_back(id); }

void SNpc::DropCarriedObjs()
{
    // Taken out first: whatever placing an object sets off finds the list
    // already empty.
    const std::vector<int32_t> carried = std::move(m_carriedObjs);
    // Clearing makes the emptied state certain instead of relying on the moved-from vector.
    m_carriedObjs.clear();
    SObjSet* objs = SGetObjSet();
    // Without an object set the carried ids are dropped from the list and not placed.
    if (objs == nullptr)
        return;
    // Shown at mid-body height, where the carrier held them.
    SPoint3 at = m_pos;
    // Mid-body height, e.g. z 100 with height 180 gives 190, clamped to the 32-bit range.
    at.z = static_cast<int32_t>(std::clamp<int64_t>(int64_t{at.z} + GetFigureHeight() / 2, INT32_MIN, INT32_MAX));
    for (const int32_t id : carried)
        objs->DropCarried(static_cast<uint32_t>(id), at);
}

// ---------------------------------------------------------------- template and figure values

std::string SNpc::GetHeadImage() const { return TemplateText(*this, kNpcTaHeadImage); }

int32_t SNpc::GetHealthBarSize() const
{
    // n is 0 outside instances and 1 + InstanceMode inside one; out of range it answers -1 with a
    // template, like a missing column, and 0 without.
    int32_t n = 0;
    if (const SMap* map = MapOf(*this); map != nullptr && map->IsInstance() != 0)
        n = 1 + map->InstanceMode;
    if (n < 0 || n >= kNpcTaHealthBarCount)
        return TemplateRowOf(*this) ? -1 : 0;
    return TemplateInt(*this, kNpcTaHealthBarSize0 + n);
}

int32_t SNpc::GetAIParam(int32_t n) const
{
    // Indexes outside the parameter count answer 0.
    if (n < 0 || n >= kNpcTaAiParamCount)
        return 0;
    return TemplateInt(*this, kNpcTaCaiParam0 + n);
}

int32_t SNpc::GetTemplateColFilter() const
{
    // Avatars always count as filter 1; other objects take the barrier column, 0 without a
    // template and -1 when missing.
    if (m_nKind == kNpcKindAvatar)
        return 1;
    return TemplateInt(*this, kNpcTaBarrier);
}

int32_t SNpc::GetTemplateCol176() const { return TemplateInt(*this, kNpcTaSkillPassive); }

int32_t SNpc::GetTemplateCol189() const { return TemplateInt(*this, kNpcTaDlgMovieStyle); }

int32_t SNpc::GetDeathLieFrame() const { return TemplateInt(*this, kNpcTaDeathLieFrame); }

std::string SNpc::GetRandomDlgSound() const
{
    const SCfgTableRow row = TemplateRowOf(*this);
    if (!row)
        return "";
    // Counts the non-empty sound slots; the pick is an index from 0 to count - 1.
    uint32_t count = 0;
    for (int32_t i = 0; i < kNpcTaDlgSoundCount; ++i)
        count += row.GetStr(kNpcTaDlgSound0 + i)[0] != '\0' ? 1 : 0;
    if (count == 0)
        return "";
    uint32_t& r = SLogicRandState();
    // One linear congruential step on the shared logic random state, so every call advances it for
    // all users.
    r = r * 134775813u + 1u;
    // The top bits scale r onto the count, e.g. count 3 and r 0xC0000000 give (3 x 0xC0000000) >>
    // 32 = 2.
    const auto pick = static_cast<int32_t>((uint64_t{r} * count) >> 32);
    return row.GetStr(kNpcTaDlgSound0 + pick);
}

std::string SNpc::GetDeathEffect() const { return BaseFigureText(*this, kNpcFigureDeathEf); }

std::string SNpc::GetReviveEffect() const { return BaseFigureText(*this, kNpcFigureReviveEf); }

std::string SNpc::GetPickEffect() const { return BaseFigureText(*this, kNpcFigurePickEf); }

namespace {

// A figure's step distance in map units scaled by a speed percentage (final
// numeric attribute): table values above 1024 are in 1/1024 units unless
// the raw value is asked for.
int32_t FigureDistance(const SNpc& npc, int32_t column, int32_t speedAttr, int32_t raw)
{
    // Uses the current figure, so a mount's linked figure supplies the distances.
    const SCfgTableRow row = SGetNpcFigureRow(npc.GetFigureId());
    int64_t value = row ? row.GetInt(column) : 0;
    // E.g. 204800 becomes 200 while 1000 stays 1000; a raw request keeps 204800.
    if (value > 1024 && raw == 0)
        value >>= 10;
    // The final speed attribute is a percentage, e.g. 200 at 150 gives 300.
    const int64_t scaled = value * npc.GetAttrPart(speedAttr, kNpcAttrPartFinal) / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

bool FigureHasAction(const SNpc& npc, int32_t action) { return SGetMotionFrameCount(npc.GetAniEntry(action)) > 0; }

}  // namespace

int32_t SNpc::GetFigureRunDistance(int32_t forward, int32_t raw) const
{
    // Running scales by attribute 2, walking by attribute 3.
    return FigureDistance(*this, forward != 0 ? kNpcFigureRunDistance : kNpcFigureRunBackDistance, 2, raw);
}

int32_t SNpc::GetFigureWalkDistance(int32_t forward, int32_t raw) const
{
    return FigureDistance(*this, forward != 0 ? kNpcFigureWalkDistance : kNpcFigureWalkBackDistance, 3, raw);
}

int32_t SNpc::GetStepDistance(int32_t direction, int32_t mode, int32_t raw) const
{
    // The angular distance on a 65536 circle, e.g. heading 1000 and direction 60000 give 59000,
    // folded to 6536, so the step is forward.
    int64_t d = std::llabs(int64_t{direction} - m_nHeading);
    if (d > 32768)
        d = 65536 - d;
    const bool walk = mode == 1;
    if (d >= kBackwardAngle) {
        if (walk) {
            if (FigureHasAction(*this, kActionWalkBack))
                return GetFigureWalkDistance(0, raw);
        } else if (mode != 0 || FigureHasAction(*this, kActionRunBack)) {
            return GetFigureRunDistance(0, raw);
        }
    }
    return walk ? GetFigureWalkDistance(1, raw) : GetFigureRunDistance(1, raw);
}

int32_t SNpc::GetFigureId() const
{
    // An avatar's mount option with a linked figure replaces the base figure.
    if (m_nKind == kNpcKindAvatar) {
        const SNpcFigurePartOption* option = AvatarPartOption(*this, kMountPart);
        if (option != nullptr && option->linkedFigureId != 0)
            return option->linkedFigureId;
    }
    return m_nSync[kSyncBaseFigure];
}

int32_t SNpc::GetAniGroup() const
{
    if (m_nKind != kNpcKindAvatar)
        return 0;
    const SNpcFigurePartOption* option = AvatarPartOption(*this, kAniGroupPart);
    // A missing option or group -1 both mean group 0.
    if (option == nullptr || option->groupId == -1)
        return 0;
    return option->groupId;
}

const SNpcMotion* SNpc::GetAniEntry(int32_t action) const
{
    return SFindAniEntry(GetFigureId(), GetAniGroup(), action, SGetMotionTable());
}

const uint8_t* SNpc::GetActionAniKey(int32_t index, int32_t action) const
{
    const int32_t figure = GetFigureId();
    const SNpcMotionTable* table = SGetMotionTable();
    // Always looks up group 0, not the avatar's animation group, and only with a frame-bearing
    // motion and an index inside its hit list.
    if (action < 0 || action >= kMaxActionId || index < 0 || !SHasMotionFigure(figure, table) ||
        SIsMotionDisabled(figure, 0, action, table))
        return nullptr;
    const SNpcMotion* motion = SFindAniEntry(figure, 0, action, table);
    if (SGetMotionFrameCount(motion) == 0 || static_cast<size_t>(index) >= motion->hits.size())
        return nullptr;
    return motion->hits[static_cast<size_t>(index)].bytes.data();
}

int32_t SNpc::GetActionShapeKey(int32_t action) const
{
    if (action < 0 || action >= kMaxActionId)
        return -1;
    // Keyed by the base figure, not the mount-linked one.
    return SGetMotionNavHandle(m_nSync[kSyncBaseFigure], action, SGetMotionTable());
}

int32_t SNpc::GetActionFrameCount(int32_t action) const { return SGetMotionFrameCount(GetAniEntry(action)); }

// ---------------------------------------------------------------- other

SNpc* SNpc::GetKind9ActionNpc()
{
    // Only the attached action kind names another object.
    if (m_action.GetKind() != npcdo_attached)
        return nullptr;
    return SGetNpc(m_action.state.attachIndex);
}

void SNpc::StartHurt(int32_t a1, int32_t a2, int32_t a3, uint32_t a4) { m_action.StartHurt(a1, a2, a3, a4); }

bool SNpc::IsValidTarget(int32_t targetIndex, int32_t flags)
{
    SNpc* target = SGetNpc(targetIndex);
    SNpcSet* set = SGetNpcSet();
    // Missing objects, a missing set or different maps are never valid targets.
    if (target == nullptr || set == nullptr || target->m_nMapIndex != m_nMapIndex)
        return false;
    // State bit 0x2 on either side rejects; the target is also rejected with bit 0x2000.
    if ((m_nSync[kSyncStateFlags] & 0x2) != 0 || (target->m_nSync[kSyncStateFlags] & (0x2 | 0x2000)) != 0)
        return false;
    if (target->m_action.GetKind() == npcdo_revive)
        return false;
    // Flag 0x20 lets dead casters or targets through.
    if ((flags & 0x20) == 0 && (IsDead() || target->IsDead()))
        return false;
    // Owned objects are judged by their owners on both sides.
    SNpc* caster = this;
    if (SNpc* owner = GetOwner())
        caster = owner;
    if (SNpc* owner = target->GetOwner())
        target = owner;
    const bool avatar = target->m_nKind == kNpcKindAvatar;
    // Each relation enables its own flag bit: same 0x1, friend 0x10 for avatars and 0x4 otherwise,
    // enemy 0x8 for avatars and 0x2 otherwise.
    switch (set->GetRelation(caster->m_nIndex, target->m_nIndex)) {
    case kNpcRelationSame:
        return (flags & 0x1) != 0;
    case kNpcRelationFriend:
        return (flags & (avatar ? 0x10 : 0x4)) != 0;
    case kNpcRelationEnemy:
        return (flags & (avatar ? 0x8 : 0x2)) != 0;
    default:
        return false;
    }
}

SNpc* SGetMyNpc()
{
    if (SGetMe() == nullptr)
        return nullptr;
    // The reserved own slot counts only while a local player exists and the record there is the
    // own avatar.
    SNpc* npc = SGetNpc(SGetOwnPlayerSlot());
    return npc != nullptr && npc->IsOwnAvatar() ? npc : nullptr;
}
