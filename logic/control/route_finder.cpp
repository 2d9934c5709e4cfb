/*
 * Plans walks for one agent on its map's geometry and hands out the waypoints one at a time.
 * FindDirectRoute asks the geometry for a single path. FindRoute calls the recursive Search, which
 * first tries a path that ends near the target. Failing that, it tries each same-map trap and then
 * each scripted extra link, planning the leg from the landing point to the target before recursing
 * to reach the entry. A `used` set shared by all levels stops any trap or link being tried twice
 * in one search, which bounds the recursion. Results fill Waypoints and Count, and NextWaypoint
 * walks them through Next.
 */
#include "control/route_finder.h"

#include <algorithm>
#include <vector>

#include "control/ctrl_map_tables.h"
#include "map/map.h"
#include "map/map_set.h"
#include "sys/clock.h"

namespace {

// A geometry path from a to b that ends near b: its point count, else 0.
int32_t PathEndingNear(const SCtrlWalker& walker, const SPoint3& a, const SPoint3& b, SPoint3* out,
                       int32_t capacity)
{
    SGeoPath path{out, capacity, 0};
    const int32_t count = walker.map->Geometry.FindPath(a, b, &path, walker.agent, walker.moveMode);
    // A negative count, or one larger than the buffer, is treated as no path, so out[count - 1]
    // below always lies inside the buffer.
    if (count <= 0 || count > capacity)
        return 0;
    // The geometry may return a path to the nearest point it reached, so the last point must lie
    // within 300 units of b. For example, a path ending 250 units away counts (62500 < 90000),
    // while one ending exactly 300 away does not.
    return SCtrlDistSq(out[count - 1], b) < kRouteEndSlackSq ? count : 0;
}

bool WalkerOf(int32_t agent, SCtrlWalker* out)
{
    // A negative agent is rejected before the world is asked, and a walker without a map also
    // counts as missing, so callers may use walker.map without checking it.
    return agent >= 0 && SGetPlayerCtrlWorld().GetWalker(agent, out) && out->map != nullptr;
}

} // namespace

void SCtrlRouteFinder::Reset(int32_t agent)
{
    // Count 0 hides whatever Waypoints still holds from NextWaypoint, so the array need not be
    // cleared.
    PlanTime = plat::TickCount();
    Next = 0;
    Count = 0;
    Agent = agent;
}

bool SCtrlRouteFinder::FindDirectRoute(const SPoint3& from, const SPoint3& to)
{
    // The old route is dropped before any check, so every failing return leaves an empty route.
    Count = Next = 0;
    SCtrlWalker walker;
    if (!WalkerOf(Agent, &walker))
        return false;
    // Script is cleared only after the walker is found, so a missing walker leaves the previous
    // script in place.
    Script.clear();
    SMapGeometry& geometry = walker.map->Geometry;
    if (geometry.Geometry() == nullptr)
        return false;
    SGeoPath path{Waypoints, kRouteCapacity, 0};
    // The geometry's count is clamped to 0..kRouteCapacity, so a negative answer reads as no route
    // and Count never indexes past Waypoints. Unlike Search, this path is not required to end near
    // `to`.
    Count = std::clamp(geometry.FindPath(from, to, &path, walker.agent, kRouteQueryMode), 0, kRouteCapacity);
    return Count != 0;
}

bool SCtrlRouteFinder::FindRoute(const SPoint3& from, const SPoint3& to)
{
    Count = Next = 0;
    Script.clear();
    SCtrlWalker walker;
    if (!WalkerOf(Agent, &walker))
        return false;
    // A fresh set for each plan, so traps and links tried in one plan may be tried again in the
    // next.
    std::set<int32_t> used;
    Count = SearchRoute(from, to, Waypoints, kRouteCapacity, &used, walker, &Script);
    return Count != 0;
}

int32_t SCtrlRouteFinder::SearchRoute(const SPoint3& from, const SPoint3& to, SPoint3* out, int32_t capacity,
                                      std::set<int32_t>* used, const SCtrlWalker& walker, std::string* script)
{
    // The public entry starts the recursion at depth 0, the only depth that writes the script.
    return Search(from, to, out, capacity, used, walker, script, 0);
}

int32_t SCtrlRouteFinder::Search(const SPoint3& from, const SPoint3& to, SPoint3* out, int32_t capacity,
                                 std::set<int32_t>* used, const SCtrlWalker& walker, std::string* script,
                                 int32_t depth)
{
    // As tails use up room in deeper levels, capacity can reach 0. A level with no room, or
    // missing its buffer, set or map, ends its branch with 0.
    if (out == nullptr || used == nullptr || capacity <= 0 || walker.map == nullptr)
        return 0;
    // A direct path wins before any trap is looked at.
    if (const int32_t direct = PathEndingNear(walker, from, to, out, capacity))
        return direct;

    // The way from where a trap or link lands to `to` is planned first; the
    // way to the trap itself gets what capacity is left, so the whole route
    // never passes the caller's buffer.
    const int32_t mapId = walker.map->MapId;
    const int32_t trapCount = SCtrlTrapCount(mapId);
    // Each level has its own tail buffer, so deeper calls cannot overwrite a tail this level still
    // has to copy.
    std::vector<SPoint3> tail(static_cast<size_t>(capacity));
    auto joinThrough = [&](const SPoint3& entry, const SPoint3& landing) -> int32_t {
        // The tail is planned with the full capacity, and the head gets only what is left. For
        // example, with capacity 256 and a 40-point tail, the head may use at most 216 points.
        const int32_t tailCount = PathEndingNear(walker, landing, to, tail.data(), capacity);
        if (tailCount == 0)
            return 0;
        // The head recursion writes into out from its start and shares `used`, so a trap tried
        // here is not tried again below. A tail that fills the whole capacity leaves the head 0
        // room, and the head returns 0 at once.
        const int32_t head = Search(from, entry, out, capacity - tailCount, used, walker, script, depth + 1);
        if (head == 0)
            return 0;
        // The tail is appended right after the head's points. This fits because head is at most
        // capacity - tailCount.
        std::copy_n(tail.begin(), tailCount, out + head);
        return head + tailCount;
    };

    for (int32_t row = 1; row <= trapCount; ++row) {
        // Each row is marked as used before its lookup, so a row that fails its lookup is never
        // retried in this search either.
        if (!used->insert(row).second)
            continue;
        SCtrlTrapRow trap;
        SPoint3 arrival;
        // Only traps whose row lands in this same map are followed, and the landing point is the
        // revive position the trap names.
        if (!SCtrlGetTrapRow(mapId, row, &trap) || trap.mapId != mapId ||
            !SCtrlGetRevivePos(mapId, trap.toReviveId, &arrival))
            continue;
        // The first trap that joins both legs wins; no shorter route is looked for.
        if (const int32_t total = joinThrough(trap.pos, arrival))
            return total;
    }

    const SMapSet* mapSet = SGetMapSet();
    const std::vector<SExtraTrapLink>* links =
        mapSet != nullptr && mapId > 0 ? mapSet->FindExtraTrapData(static_cast<uint32_t>(mapId)) : nullptr;
    if (links == nullptr)
        return 0;
    for (size_t k = 0; k < links->size(); ++k) {
        // Links share `used` with traps under keys above the trap count. With 10 trap rows, link 0
        // is key 11 and link 1 is key 12.
        if (!used->insert(trapCount + static_cast<int32_t>(k) + 1).second)
            continue;
        const SExtraTrapLink& link = (*links)[k];
        SCtrlTrapRow source, dest;
        if (!SCtrlGetTrapRow(mapId, link.sourceRow, &source) || !SCtrlGetTrapRow(mapId, link.destRow, &dest))
            continue;
        // A link is entered at its source row's position and lands at its destination row's
        // position.
        if (const int32_t total = joinThrough(source.pos, dest.pos)) {
            // Only the outermost level writes the script: the route keeps
            // the script of the last link on the way to `to`.
            if (depth == 0 && script != nullptr)
                *script = link.script;
            return total;
        }
    }
    return 0;
}

bool SCtrlRouteFinder::IsNearReachable(const SPoint3& from, const SPoint3& to)
{
    // Equal x and y count as reachable without needing a walker; z is not compared.
    if (from.x == to.x && from.y == to.y)
        return true;
    SCtrlWalker walker;
    if (!WalkerOf(Agent, &walker))
        return false;
    // SCtrlSweep leaves reached untouched when it finds no geometry, so the test then measures the
    // whole distance from `from` to `to`.
    SPoint3 reached = from;
    SCtrlSweep(walker, from, to, &reached);
    // Unlike SCanWalkStraight, the sweep's answer is ignored. Only how near the sweep stopped
    // counts: within 200 units, compared as squared 40000.
    return SCtrlDistSq(reached, to) < kNearReachableSq;
}

bool SCtrlRouteFinder::NextWaypoint(SPoint3* out)
{
    // Count and Next are public, so Next is checked against Count, zero and the array size before
    // reading.
    if (Next >= Count || Next < 0 || Next >= kRouteCapacity)
        return false;
    if (out != nullptr)
        *out = Waypoints[Next];
    ++Next;
    // Each waypoint handed out refreshes PlanTime, as Reset does.
    PlanTime = plat::TickCount();
    return true;
}

int32_t SCtrlSweep(const SCtrlWalker& walker, const SPoint3& from, const SPoint3& to, SPoint3* reached)
{
    if (walker.map == nullptr || walker.map->Geometry.Geometry() == nullptr)
        return 0;
    // One step over the whole way; player avatars and other bodies slide
    // along walls the opposite way round.
    const int32_t step = g_MathUtility.Sqrt64(SCtrlDistSq(from, to));
    // isPlayer decides which of the two slide flags passed to SweepFrom is 1; the other is always
    // 0.
    const int32_t slide = walker.isPlayer != 0 ? 1 : 0;
    return walker.map->Geometry.SweepFrom(from, to, walker.agent, walker.barrierMask, step, walker.moveMode, slide,
                                          1 - slide, reached, nullptr);
}

bool SCanWalkStraight(const SPoint3& from, const SPoint3& to)
{
    if (from.x == to.x && from.y == to.y)
        return true;
    SCtrlWalker walker;
    // The sweep uses the local avatar's walker, not a route finder's agent.
    if (!WalkerOf(SGetPlayerCtrlWorld().AvatarNpcIndex(), &walker))
        return false;
    SPoint3 reached = from;
    // An exact stop at to's x and y is required, not nearness, and z is ignored.
    return SCtrlSweep(walker, from, to, &reached) != 0 && reached.x == to.x && reached.y == to.y;
}
