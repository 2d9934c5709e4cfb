#pragma once
// A geometry library for the route tests: the ground is flat at height 0,
// paths exist only where the test lays them (from one point to another, as
// a list of points, the geometry's path answer cut at the caller's
// capacity), and moves reach where the test says (by default the target).
// Every path query and move is recorded.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/geometry/geometry.h"
#include "tests/support/fakes/call_log.h"

namespace ctrltest {

class RouteGeometry final : public IGeometry {
public:
    explicit RouteGeometry(zktest::CallLog& log) : log(log) {}

    using Key = std::pair<int64_t, int64_t>;  // (x << 32 | y) of start and target
    static int64_t XY(const SPoint3& p) { return (int64_t(p.x) << 32) | uint32_t(p.y); }

    // A path from a to b given as its points in walking order.
    void Lay(const SPoint3& a, const SPoint3& b, std::vector<SPoint3> points)
    {
        paths[{XY(a), XY(b)}] = std::move(points);
    }
    // A straight path of `count` points from a to b, the last one `endShort`
    // units before b along x.
    void LayStraight(const SPoint3& a, const SPoint3& b, int32_t count = 2, int32_t endShort = 0)
    {
        std::vector<SPoint3> points;
        for (int32_t i = 1; i <= count; ++i) {
            const int64_t f = i;
            points.push_back(SPoint3{static_cast<int32_t>(a.x + (int64_t(b.x) - a.x) * f / count),
                                     static_cast<int32_t>(a.y + (int64_t(b.y) - a.y) * f / count), 0});
        }
        points.back().x -= endShort;
        Lay(a, b, std::move(points));
    }
    int32_t PathQueriesFrom(const SPoint3& start) const
    {
        int32_t n = 0;
        for (const auto& q : queries)
            n += q.first == XY(start) ? 1 : 0;
        return n;
    }

    int32_t QueryGround(int32_t, int32_t, const SGeoQuery&, SGeoResult*, int32_t* height, int32_t, int32_t,
                        int32_t) override
    {
        *height = 0;
        return 1;
    }
    int32_t FindGroundNear(const SPoint3& p, int32_t, int32_t, int32_t, const SGeoQuery&, SPoint3* out,
                           int32_t) override
    {
        *out = SPoint3{p.x, p.y, 0};
        return 1;
    }
    int32_t FindPath(const SPoint3& target, const SPoint3& start, SGeoPath* path, SGeoResult*, int32_t,
                     const SGeoQuery& q, int32_t, int32_t value, int32_t, int32_t) override
    {
        ++pathQueries;
        if (record) {
            log.Add("FindPath", start.x, start.y, target.x, target.y, path->capacity, value, q.filter);
            queries.emplace_back(XY(start), XY(target));
        }
        auto it = paths.find({XY(start), XY(target)});
        if (it == paths.end())
            return 0;
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(it->second.size()), path->capacity);
        std::copy_n(it->second.begin(), n, path->points);
        path->count = n;
        return n > 0 ? 1 : 0;
    }
    void Trace(float, float, float, float, float, const SGeoQuery&, float*, float*, float*, int32_t, int32_t,
               int32_t) override
    {
    }
    int32_t MoveAlong(const SPoint3& start, const SPoint3& target, const SGeoQuery& q, int32_t step,
                      SGeoResult* result, int32_t value, int32_t mask, int32_t value2, int32_t value3) override
    {
        log.Add("MoveAlong", start.x, start.y, target.x, target.y, q.filter, step, value, value2, value3);
        result->point = move ? move(start, target) : target;
        return moveAnswer;
    }
    int32_t Sweep(const SPoint3&, const SPoint3&, const SGeoQuery&, SGeoResult*, int32_t, int32_t, int32_t) override
    {
        return 0;
    }
    void SegmentTrace(float, float, float, float, float, float, const SGeoQuery&, float*, float*, float*, int32_t,
                      int32_t, int32_t) override
    {
    }
    int32_t RayCast(const SPoint3&, const SPoint3&, const SGeoQuery&, SGeoResult*, int32_t, int32_t) override
    {
        return 0;
    }
    int32_t Overlap(SGeoResult*, const SGeoShape&, const SGeoQuery&, int32_t, int32_t, int32_t) override { return 0; }
    int32_t TestPoint(const SPoint3&, const SGeoQuery&, SGeoResult*, int32_t, int32_t) override { return 0; }
    int32_t GetPoint(SPoint3*, const SPoint3&, int32_t) override { return 0; }
    void GetExtent(int32_t* first, int32_t* second) override { *first = *second = 0; }
    int32_t PlanMove(const SPoint3&, int32_t, const SGeoQuery&, int32_t, SGeoResult*, int32_t, int32_t) override
    {
        return 0;
    }
    void AddObstacle(int32_t, SGeoAgent*) override {}
    SGeoAgent* UpdateObstacle(SGeoAgent* agent) override { return agent; }
    void RemoveObstacle(SGeoAgent*) override {}

    zktest::CallLog& log;
    std::map<Key, std::vector<SPoint3>> paths;
    std::vector<Key> queries;
    int64_t pathQueries = 0;
    bool record = true;  // off: only pathQueries counts
    // Where a move ends (start, target) and what the move answers.
    std::function<SPoint3(const SPoint3&, const SPoint3&)> move;
    int32_t moveAnswer = 1;
};

class RouteGeometryLibrary final : public IGeometryLibrary {
public:
    explicit RouteGeometryLibrary(zktest::CallLog& log) : geometry(log) {}
    IGeometry* CreateGeometry(const char*, int32_t* handle, const SGeoMapSize&) override
    {
        *handle = 7;
        return &geometry;
    }
    void ReleaseGeometry(IGeometry*, int32_t) override {}
    int32_t ReadObstacle(const char*, const char*, void*, int32_t) override { return 0; }
    void PreloadSphere(const SPoint3&, int32_t, int32_t) override {}

    RouteGeometry geometry;
};

} // namespace ctrltest
