#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "base/fixed_math.h"
#include "control/player_ctrl_world.h"
#include "core/frame_scheduler.h"

// The route finder of the player control: plans a walk inside the walker's
// map, straight when the geometry finds a way, else through the map's
// teleport traps and the scripts' extra links (a trap that leads back into
// the same map, or a pair of trap rows joined by a script), and hands out
// the waypoints one by one.
//
// Distances are squared 2D world distances. A path ending 300 units or more
// from where it should go does not count: the geometry gives the nearest
// point it reached when the target cannot be reached.

inline constexpr int32_t kRouteCapacity = 256;
inline constexpr int64_t kRouteEndSlackSq = 90000;    // 300 units
inline constexpr int64_t kNearReachableSq = 40000;    // 200 units
inline constexpr int32_t kRouteQueryMode = 3;

class SCtrlRouteFinder {
public:
    // PlanTime = now, Next = Count = 0, the walker's NPC index.
    void Reset(int32_t agent);
    // A plain path from `from` to `to` (no traps); false when the walker,
    // its map's geometry or a path is missing.
    bool FindDirectRoute(const SPoint3& from, const SPoint3& to);
    // A route through traps and links when need be; Script receives the
    // script of the outermost scripted link taken.
    bool FindRoute(const SPoint3& from, const SPoint3& to);
    // The search itself: points written into out (at most `capacity`),
    // 0 when there is no route. `used` holds the trap rows (1-based) and
    // link keys (trap count + link + 1) already tried in this search.
    int32_t SearchRoute(const SPoint3& from, const SPoint3& to, SPoint3* out, int32_t capacity,
                        std::set<int32_t>* used, const SCtrlWalker& walker, std::string* script);
    // True when a sweep from `from` toward `to` ends within 200 units of it.
    bool IsNearReachable(const SPoint3& from, const SPoint3& to);
    // The next waypoint into `out`; false after the last.
    bool NextWaypoint(SPoint3* out);

    std::string Script;
    SPoint3 Waypoints[kRouteCapacity] = {};
    uint32_t PlanTime = 0;
    int32_t Count = 0;
    int32_t Next = 0;
    int32_t Agent = -1;

private:
    int32_t Search(const SPoint3& from, const SPoint3& to, SPoint3* out, int32_t capacity, std::set<int32_t>* used,
                   const SCtrlWalker& walker, std::string* script, int32_t depth);
};

// Sweeps the walker from `from` toward `to` on its map's geometry: the
// sweep's answer (non-zero when it went through) and the point reached.
// 0 without a map or geometry.
int32_t SCtrlSweep(const SCtrlWalker& walker, const SPoint3& from, const SPoint3& to, SPoint3* reached);

// True when the local avatar could walk straight from `from` to `to`: the
// sweep went through and stopped exactly at to's x and y (or from and to
// share x and y).
bool SCanWalkStraight(const SPoint3& from, const SPoint3& to);

// SDistSq2D of two world positions.
inline int64_t SCtrlDistSq(const SPoint3& a, const SPoint3& b)
{
    return SDistSq2D(SPoint2{a.x, a.y}, SPoint2{b.x, b.y});
}
