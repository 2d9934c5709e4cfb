/*
 * Builds a scripted, recording world behind the geometry interfaces. FakeGeometryLibrary holds all
 * tunable state (ground height, boxes, scene points, flags, queued answers) and owns every
 * FakeGeometry it creates; each FakeGeometry keeps only its registered bodies and reads everything
 * else through its `lib` reference. Every operation first logs its arguments to the shared
 * CallLog. QueryGround, FindPath, MoveAlong, Sweep, Overlap and PlanMove then take the next queued
 * answer for their name if one exists, and otherwise compute from the world. The line operations
 * share Walk, while the point test checks boxes, bodies and ground directly.
 */
#pragma once
// A geometry library for tests: flat ground at a set height with boxes
// standing on it, the registered bodies as cylinder obstacles (seen by
// queries whose mask has the dynamic layer, 2, except the querying body
// itself and the one its exclusion handle names), paths searched over a
// grid (at most 256 points), answers
// scripted per operation, and every call recorded. "Library absent" is
// SSetGeometryLibrary(nullptr) (ScopedGeometryLibrary with null).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <queue>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"
#include "tests/support/fakes/call_log.h"

namespace zktest {

// An axis-aligned box on the ground. Holds includes both edges of the footprint. Blocks includes
// minZ but excludes maxZ, so a point exactly on the top is free and can stand there. For a box
// with z from 0 to 100, z = 99 is blocked and z = 100 is not.
struct GeoBox {
    int32_t minX, minY, minZ, maxX, maxY, maxZ;
    bool Holds(int64_t x, int64_t y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
    bool Blocks(int64_t x, int64_t y, int64_t z) const { return Holds(x, y) && z >= minZ && z < maxZ; }
};

// One queued answer: `answer` becomes the operation's return value and `result` is copied whole
// into the caller's result.
struct GeoScript {
    int32_t answer = 0;
    SGeoResult result;
};

class FakeGeometryLibrary;

class FakeGeometry final : public IGeometry {
public:
    FakeGeometry(FakeGeometryLibrary& lib, std::string scene, SGeoMapSize size)
        : lib(lib), scene(std::move(scene)), size(size)
    {
    }
    ~FakeGeometry() override = default;

    int32_t QueryGround(int32_t x, int32_t y, const SGeoQuery& q, SGeoResult* result, int32_t* height,
                        int32_t startHeight, int32_t extra, int32_t mask) override;
    int32_t FindGroundNear(const SPoint3& p, int32_t bx, int32_t by, int32_t bz, const SGeoQuery& q, SPoint3* out,
                           int32_t mask) override;
    int32_t FindPath(const SPoint3& target, const SPoint3& start, SGeoPath* path, SGeoResult* result,
                     int32_t reserved, const SGeoQuery& q, int32_t nodeLimit, int32_t value, int32_t reserved2,
                     int32_t mask) override;
    void Trace(float x, float y, float z, float ex, float ey, const SGeoQuery& q, float* ox, float* oy, float* oz,
               int32_t value, int32_t value2, int32_t mask) override;
    int32_t MoveAlong(const SPoint3& start, const SPoint3& target, const SGeoQuery& q, int32_t step,
                      SGeoResult* result, int32_t value, int32_t mask, int32_t value2, int32_t value3) override;
    int32_t Sweep(const SPoint3& start, const SPoint3& target, const SGeoQuery& q, SGeoResult* result,
                  int32_t shape, int32_t value, int32_t mask) override;
    void SegmentTrace(float x, float y, float z, float ex, float ey, float ez, const SGeoQuery& q, float* ox,
                      float* oy, float* oz, int32_t shape, int32_t value, int32_t mask) override;
    int32_t RayCast(const SPoint3& start, const SPoint3& end, const SGeoQuery& q, SGeoResult* result, int32_t extra,
                    int32_t mask) override;
    int32_t Overlap(SGeoResult* result, const SGeoShape& shape, const SGeoQuery& q, int32_t value, int32_t value2,
                    int32_t mask) override;
    int32_t TestPoint(const SPoint3& pos, const SGeoQuery& q, SGeoResult* result, int32_t extra,
                      int32_t mask) override;
    int32_t GetPoint(SPoint3* out, const SPoint3& pos, int32_t id) override;
    void GetExtent(int32_t* first, int32_t* second) override;
    int32_t PlanMove(const SPoint3& start, int32_t startValue, const SGeoQuery& q, int32_t value,
                     SGeoResult* result, int32_t value2, int32_t mask) override;
    void AddObstacle(int32_t handle, SGeoAgent* agent) override;
    SGeoAgent* UpdateObstacle(SGeoAgent* agent) override;
    void RemoveObstacle(SGeoAgent* agent) override;

    // The library must outlive this object; the library deletes it in ReleaseGeometry or in its
    // own destructor.
    FakeGeometryLibrary& lib;
    const std::string scene;
    const SGeoMapSize size;
    // Bodies are not owned and are read live on every query. BodyBlocks checks them in
    // registration order, so where bodies overlap, the earliest registered one is reported.
    std::vector<SGeoAgent*> obstacles;
    // The obstacle id of each registered body (what an exclusion handle
    // names; also written into the body as its handle).
    std::map<const SGeoAgent*, int32_t> obstacleIds;
    // Only grows, so a removed body's id is never handed out again within this object.
    int32_t nextObstacleId = 1001;

private:
    // Walks from a toward b in steps of 8 units; the last free point and
    // whether something was in the way (a box: its number from 1; a body:
    // its obstacle id).
    bool Walk(const SPoint3& a, const SPoint3& b, SPoint3* reached, int32_t* hit, const SGeoQuery& q,
              int32_t mask) const;
    // With `onTop`, the body whose top `p` rests on (within its radius).
    bool BodyBlocks(const SPoint3& p, const SGeoQuery& q, int32_t mask, int32_t* id, bool onTop = false) const;
    int32_t GroundAt(int64_t x, int64_t y, int64_t from, bool* found) const;
};

class FakeGeometryLibrary final : public IGeometryLibrary {
public:
    explicit FakeGeometryLibrary(CallLog& log) : log(log) {}
    // Deletes every geometry still live, so a test may end without releasing what it created.
    ~FakeGeometryLibrary() override
    {
        for (FakeGeometry* g : live)
            delete g;
    }

    // When `handle` is null the log shows -99 for it. With createObjects off it answers null
    // before touching nextHandle, so the next successful creation still gets the following number.
    // A null scene name becomes an empty scene.
    IGeometry* CreateGeometry(const char* sceneName, int32_t* handle, const SGeoMapSize& size) override
    {
        log.Add("Lib::CreateGeometry", sceneName, handle != nullptr ? *handle : -99, size.width, size.height,
                size.reserved);
        if (!createObjects)
            return nullptr;
        if (handle != nullptr)
            *handle = nextHandle++;
        auto* g = new FakeGeometry(*this, sceneName != nullptr ? sceneName : "", size);
        live.push_back(g);
        return g;
    }
    // The call is always logged, but only a pointer found in `live` is deleted. A second release
    // of the same pointer is therefore just another log entry.
    void ReleaseGeometry(IGeometry* geometry, int32_t handle) override
    {
        log.Add("Lib::ReleaseGeometry", handle);
        auto it = std::find(live.begin(), live.end(), geometry);
        if (it != live.end()) {
            delete *it;
            live.erase(it);
        }
    }
    // Answers whatever the `obstacle` callback gives for the path and animation, or 0 when no
    // callback is set.
    int32_t ReadObstacle(const char* path, const char* animation, void* scratch, int32_t size) override
    {
        log.Add("Lib::ReadObstacle", path, animation, size);
        return obstacle ? obstacle(path, animation) : 0;
    }
    void PreloadSphere(const SPoint3& c, int32_t radius, int32_t flag) override
    {
        log.Add("Lib::PreloadSphere", c.x, c.y, c.z, radius, flag);
    }

    // The next answer of an operation ("MoveAlong", "Sweep", ...): used once,
    // in the order scripted, instead of the world's own answer.
    void Script(const std::string& op, int32_t answer, const SGeoResult& result = {})
    {
        // Answers queue per operation name and are consumed first-in first-out.
        scripts[op].push_back(GeoScript{answer, result});
    }
    // Pops the front answer. It returns false when the name has never been scripted or its queue
    // has run dry, and the caller then falls back to the world's answer.
    bool TakeScript(const std::string& op, GeoScript* out)
    {
        auto it = scripts.find(op);
        if (it == scripts.end() || it->second.empty())
            return false;
        *out = it->second.front();
        it->second.pop_front();
        return true;
    }

    CallLog& log;
    bool createObjects = true;
    int32_t nextHandle = 1;
    // The floor used everywhere: GroundAt, FindGroundNear's answer, the z of every FindPath point,
    // and the height at which path cells are tested against boxes.
    int32_t groundHeight = 0;
    // When set, a point standing on the ground (or on a box top) touches
    // it: the point test answers 1 with no obstacle, as for a body whose
    // feet rest on the floor. Off, such a point counts as free (in the air).
    bool groundTouches = false;
    // When set, bodies carry what stands on them: a point resting on a
    // body's top touches it (the point test answers 1 with the body's
    // handle) and a point inside a body is sunk into it (2 with the
    // handle). Off, a point inside a body is blocked (1) and one on its top
    // is free.
    bool bodiesCarry = false;
    // When set, a move along a line goes at most its step length toward the
    // target, as the library's does; off, it goes all the way.
    bool moveByStep = false;
    // Off, FindGroundNear answers 0 and leaves `out` as it was.
    bool groundNearFound = true;
    // A box's hit number, as Walk and TestPoint report it, is its index here plus one.
    std::vector<GeoBox> boxes;
    int32_t gridStep = 64;            // path search cell size
    int32_t maxPathPoints = 256;
    int32_t searchMargin = 32;        // grid cells around start and target
    std::map<int32_t, SPoint3> points;  // named scene points (a body's handle gives its top)
    // Copied out by GetExtent.
    int32_t extent[2] = {0, 0};
    std::function<int32_t(const char*, const char*)> obstacle;
    std::map<std::string, std::deque<GeoScript>> scripts;
    // Every geometry created and not yet released; ReleaseGeometry and the destructor delete only
    // what is listed here.
    std::vector<FakeGeometry*> live;
};

// Installs a library for the test's scope (null: the library is absent).
class ScopedGeometryLibrary {
public:
    // Remembers the installed library before replacing it. The destructor puts it back, so nested
    // scopes unwind correctly when destroyed in reverse order.
    explicit ScopedGeometryLibrary(IGeometryLibrary* lib) : m_before(SGetGeometryLibrary())
    {
        SSetGeometryLibrary(lib);
    }
    ~ScopedGeometryLibrary() { SSetGeometryLibrary(m_before); }
    // Copying is forbidden so the saved library is restored exactly once.
    ScopedGeometryLibrary(const ScopedGeometryLibrary&) = delete;
    ScopedGeometryLibrary& operator=(const ScopedGeometryLibrary&) = delete;

private:
    IGeometryLibrary* m_before;
};

// ---------------------------------------------------------------- the world

inline int32_t FakeGeometry::GroundAt(int64_t x, int64_t y, int64_t from, bool* found) const
{
    *found = false;
    // Finds the highest surface at or below `from`: the floor if it is not above `from`, or any
    // box top over (x, y) that is not above it. Take a floor at 0 and a box top at 100 over the
    // point. From 150 it gives 100; from 50 it gives 0, because the box top is overhead. From -5
    // nothing is found, and it returns 0 with `found` false.
    int64_t best = INT64_MIN;
    if (lib.groundHeight <= from) {
        best = lib.groundHeight;
        *found = true;
    }
    for (const GeoBox& b : lib.boxes)
        if (b.Holds(x, y) && b.maxZ <= from && b.maxZ > best) {
            best = b.maxZ;
            *found = true;
        }
    return *found ? static_cast<int32_t>(best) : 0;
}

inline bool FakeGeometry::BodyBlocks(const SPoint3& p, const SGeoQuery& q, int32_t mask, int32_t* id,
                                     bool onTop) const
{
    // Bodies exist only on the dynamic layer; a mask without bit 2 sees none of them.
    if ((mask & 2) == 0)
        return false;
    for (const SGeoAgent* body : obstacles) {
        const int32_t bodyId = body->id;  // as obstacleIds holds it
        // The querying body never blocks itself, and the body named by the exclusion handle is
        // skipped only when useExclusion is set.
        if (body == q.agent || (q.useExclusion != 0 && q.exclusion == bodyId))
            continue;
        // A body is a vertical cylinder. A point is inside it when its horizontal distance is
        // within the radius and its z lies in [pos.z, top); the top itself is excluded. With
        // `onTop`, only z == top counts. For a body at z 0 with height 100, z = 100 is "on top"
        // but not inside.
        const double dx = double(p.x) - body->pos.x, dy = double(p.y) - body->pos.y;
        const int64_t top = int64_t(body->pos.z) + body->height;
        const bool within = onTop ? p.z == top : p.z >= body->pos.z && p.z < top;
        if (dx * dx + dy * dy <= double(body->radius) * body->radius && within) {
            *id = bodyId;
            return true;
        }
    }
    return false;
}

inline bool FakeGeometry::Walk(const SPoint3& a, const SPoint3& b, SPoint3* reached, int32_t* hit,
                               const SGeoQuery& q, int32_t mask) const
{
    // Samples floor(len / 8) points, at least one, at fractions i/steps along the segment,
    // truncating each coordinate; the start point itself is never tested. From (0,0,0) to
    // (20,0,0), len is 20, so it tests 2 samples at x = 10 and x = 20. If the first sample is
    // blocked, `reached` is the start.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    const int64_t steps = std::max<int64_t>(1, static_cast<int64_t>(len / 8.0));
    SPoint3 last = a;
    for (int64_t i = 1; i <= steps; ++i) {
        const double f = double(i) / double(steps);
        const SPoint3 p{static_cast<int32_t>(a.x + dx * f), static_cast<int32_t>(a.y + dy * f),
                        static_cast<int32_t>(a.z + dz * f)};
        bool blocked = false;
        // Boxes are checked before bodies, so when both block the same sample the box number is
        // reported.
        for (size_t k = 0; k < lib.boxes.size() && !blocked; ++k)
            if (lib.boxes[k].Blocks(p.x, p.y, p.z)) {
                *hit = static_cast<int32_t>(k) + 1;
                blocked = true;
            }
        // BodyBlocks writes the body's id into `hit` only when it blocks.
        if (blocked || BodyBlocks(p, q, mask, hit)) {
            *reached = last;
            return true;
        }
        last = p;
    }
    *reached = b;
    *hit = 0;
    return false;
}

// A scripted answer sets `height` from the scripted point's z only when the answer is non-zero. In
// the world, the ground is searched downward from `startHeight` through GroundAt. When nothing is
// found, `height` is left untouched and the answer is 0.
inline int32_t FakeGeometry::QueryGround(int32_t x, int32_t y, const SGeoQuery& q, SGeoResult* result,
                                         int32_t* height, int32_t startHeight, int32_t extra, int32_t mask)
{
    lib.log.Add("Geo::QueryGround", x, y, q.filter, q.handle, q.exclusion, q.useExclusion, startHeight, extra,
                mask);
    GeoScript s;
    if (lib.TakeScript("QueryGround", &s)) {
        *result = s.result;
        if (s.answer != 0)
            *height = s.result.point.z;
        return s.answer;
    }
    bool found = false;
    const int32_t h = GroundAt(x, y, startHeight, &found);
    if (found)
        *height = h;
    return found ? 1 : 0;
}

// Ignores boxes and bodies: it drops the point to the floor at the same x and y.
inline int32_t FakeGeometry::FindGroundNear(const SPoint3& p, int32_t bx, int32_t by, int32_t bz,
                                            const SGeoQuery& q, SPoint3* out, int32_t mask)
{
    lib.log.Add("Geo::FindGroundNear", p.x, p.y, p.z, bx, by, bz, mask);
    if (!lib.groundNearFound)
        return 0;
    *out = SPoint3{p.x, p.y, lib.groundHeight};
    return 1;
}

// When scripted, only `result` is written and the path is left as it was.
inline int32_t FakeGeometry::FindPath(const SPoint3& target, const SPoint3& start, SGeoPath* path,
                                      SGeoResult* result, int32_t reserved, const SGeoQuery& q, int32_t nodeLimit,
                                      int32_t value, int32_t reserved2, int32_t mask)
{
    lib.log.Add("Geo::FindPath", target.x, target.y, target.z, start.x, start.y, start.z, reserved, nodeLimit,
                value, reserved2, mask);
    GeoScript s;
    if (lib.TakeScript("FindPath", &s)) {
        *result = s.result;
        return s.answer;
    }
    // Breadth-first over grid cells between start and target, around boxes.
    const int64_t step = lib.gridStep;
    // The grid covers the cells between start and target plus searchMargin cells on every side.
    // For start (0,0), target (300,400) and step 64: x0 = 0 - 32 = -32, w = 300/64 + 65 = 69, and
    // h = 400/64 + 65 = 71.
    const int64_t x0 = std::min(start.x, target.x) / step - lib.searchMargin;
    const int64_t y0 = std::min(start.y, target.y) / step - lib.searchMargin;
    const int64_t w = std::abs(int64_t(start.x) - target.x) / step + 2 * lib.searchMargin + 1;
    const int64_t h = std::abs(int64_t(start.y) - target.y) / step + 2 * lib.searchMargin + 1;
    auto cellOf = [&](int64_t x, int64_t y) { return (y / step - y0) * w + (x / step - x0); };
    auto centre = [&](int64_t c) {
        return SPoint3{static_cast<int32_t>((x0 + c % w) * step + step / 2),
                       static_cast<int32_t>((y0 + c / w) * step + step / 2), lib.groundHeight};
    };
    // A cell is blocked only when a box contains its centre at floor height. Bodies play no part
    // in path search.
    auto blocked = [&](int64_t c) {
        const SPoint3 p = centre(c);
        for (const GeoBox& b : lib.boxes)
            if (b.Blocks(p.x, p.y, lib.groundHeight))
                return true;
        return false;
    };
    const int64_t from = cellOf(start.x, start.y), to = cellOf(target.x, target.y);
    // -2 marks an unvisited cell; -1 marks the start cell, which ends the walk back.
    std::vector<int64_t> parent(static_cast<size_t>(w * h), -2);
    std::queue<int64_t> open;
    parent[static_cast<size_t>(from)] = -1;
    open.push(from);
    while (!open.empty() && parent[static_cast<size_t>(to)] == -2) {
        const int64_t c = open.front();
        open.pop();
        const int64_t cx = c % w, cy = c / w;
        const int64_t around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : around) {
            const int64_t nx = cx + d[0], ny = cy + d[1];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                continue;
            const int64_t n = ny * w + nx;
            // Neighbours are tested against boxes but the start cell never is. A target cell
            // inside a box is never reached, and the answer is then 0.
            if (parent[static_cast<size_t>(n)] != -2 || blocked(n))
                continue;
            parent[static_cast<size_t>(n)] = c;
            open.push(n);
        }
    }
    // No path: answers 0 with both `path` and `result` left untouched.
    if (parent[static_cast<size_t>(to)] == -2)
        return 0;
    std::vector<SPoint3> way;
    // Collects the centres of the cells strictly between start and target, walking parents back
    // from the target's parent. The target cell's centre is then replaced by the exact target x
    // and y. When start and target share a cell or touch, the path is the target alone.
    for (int64_t c = parent[static_cast<size_t>(to)]; c != -1 && c != from; c = parent[static_cast<size_t>(c)])
        way.push_back(centre(c));
    std::reverse(way.begin(), way.end());
    way.push_back(SPoint3{target.x, target.y, lib.groundHeight});
    // Truncated to whichever is smallest: the points found, maxPathPoints, or the caller's
    // capacity. With capacity 0 the count is 0, but the answer is still 1 and result->point is
    // still the target.
    const int32_t n = std::min<int32_t>({static_cast<int32_t>(way.size()), lib.maxPathPoints, path->capacity});
    for (int32_t i = 0; i < n; ++i)
        path->points[i] = way[static_cast<size_t>(i)];
    path->count = n;
    result->point = way.back();
    return 1;
}

// A horizontal trace: the end keeps the start's z. Only the last free point is handed back.
inline void FakeGeometry::Trace(float x, float y, float z, float ex, float ey, const SGeoQuery& q, float* ox,
                                float* oy, float* oz, int32_t value, int32_t value2, int32_t mask)
{
    lib.log.Add("Geo::Trace", x, y, z, ex, ey, q.kind, q.start.x, q.start.y, q.start.z, q.handle, value, value2,
                mask);
    SPoint3 reached;
    int32_t hit = 0;
    Walk(SPoint3{int32_t(x), int32_t(y), int32_t(z)}, SPoint3{int32_t(ex), int32_t(ey), int32_t(z)}, &reached,
         &hit, q, mask);
    *ox = float(reached.x);
    *oy = float(reached.y);
    *oz = float(reached.z);
}

// A scripted answer replaces the whole computation, including any stepping.
inline int32_t FakeGeometry::MoveAlong(const SPoint3& start, const SPoint3& target, const SGeoQuery& q,
                                       int32_t step, SGeoResult* result, int32_t value, int32_t mask, int32_t value2,
                                       int32_t value3)
{
    lib.log.Add("Geo::MoveAlong", start.x, start.y, start.z, target.x, target.y, target.z, q.filter, q.handle,
                q.exclusion, q.useExclusion, step, value, value2, value3, mask);
    GeoScript s;
    if (lib.TakeScript("MoveAlong", &s)) {
        *result = s.result;
        return s.answer;
    }
    // The move stays at the start's height whatever the target's z.
    SPoint3 end{target.x, target.y, start.z};
    // Only with moveByStep and a positive step is the end pulled back to `step` units along the
    // direction. For start (0,0), target (1000,0) and step 100, the end becomes (100,0). A step
    // that is zero, negative or at least the distance keeps the target.
    if (lib.moveByStep && step > 0) {
        const double dx = double(end.x) - start.x, dy = double(end.y) - start.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len > step) {
            end.x = static_cast<int32_t>(start.x + dx * step / len);
            end.y = static_cast<int32_t>(start.y + dy * step / len);
        }
    }
    SPoint3 reached;
    int32_t hit = 0;
    const bool stopped = Walk(start, end, &reached, &hit, q, mask);
    result->point = reached;
    result->kind = stopped ? kGeoResultStopped : 0;
    result->hitValue = hit;
    // 1 when the end was reached. 0 when something was in the way, with the stopped kind and the
    // blocker's number in the result.
    return stopped ? 0 : 1;
}

// Like MoveAlong but in full 3D and without stepping. A stop is also flagged as a wall hit in
// `flags`.
inline int32_t FakeGeometry::Sweep(const SPoint3& start, const SPoint3& target, const SGeoQuery& q,
                                   SGeoResult* result, int32_t shape, int32_t value, int32_t mask)
{
    lib.log.Add("Geo::Sweep", start.x, start.y, start.z, target.x, target.y, target.z, q.filter, q.handle,
                q.exclusion, q.useExclusion, shape, value, mask);
    GeoScript s;
    if (lib.TakeScript("Sweep", &s)) {
        *result = s.result;
        return s.answer;
    }
    SPoint3 reached;
    int32_t hit = 0;
    const bool stopped = Walk(start, target, &reached, &hit, q, mask);
    result->point = reached;
    result->kind = stopped ? kGeoResultStopped : 0;
    result->flags = stopped ? kGeoSweepWall : 0;
    result->hitValue = hit;
    return stopped ? 0 : 1;
}

// The 3D counterpart of Trace: the end keeps its own z.
inline void FakeGeometry::SegmentTrace(float x, float y, float z, float ex, float ey, float ez, const SGeoQuery& q,
                                       float* ox, float* oy, float* oz, int32_t shape, int32_t value, int32_t mask)
{
    lib.log.Add("Geo::SegmentTrace", x, y, z, ex, ey, ez, q.start.x, q.start.y, q.start.z, q.handle, shape, value,
                mask);
    SPoint3 reached;
    int32_t hit = 0;
    Walk(SPoint3{int32_t(x), int32_t(y), int32_t(z)}, SPoint3{int32_t(ex), int32_t(ey), int32_t(ez)}, &reached,
         &hit, q, mask);
    *ox = float(reached.x);
    *oy = float(reached.y);
    *oz = float(reached.z);
}

// The answer is inverted from MoveAlong: 1 means something was hit. On a clear line it answers 0
// and leaves `result` untouched.
inline int32_t FakeGeometry::RayCast(const SPoint3& start, const SPoint3& end, const SGeoQuery& q,
                                     SGeoResult* result, int32_t extra, int32_t mask)
{
    lib.log.Add("Geo::RayCast", start.x, start.y, start.z, end.x, end.y, end.z, q.handle, extra, mask);
    SPoint3 reached;
    int32_t hit = 0;
    if (!Walk(start, end, &reached, &hit, q, mask))
        return 0;
    result->point = reached;
    result->hitValue = hit;
    result->count = 1;
    result->kind = kGeoResultStopped;
    return 1;
}

// Has no world answer: without a queued script it answers 0 and leaves `result` untouched.
inline int32_t FakeGeometry::Overlap(SGeoResult* result, const SGeoShape& shape, const SGeoQuery& q,
                                     int32_t value, int32_t value2, int32_t mask)
{
    lib.log.Add("Geo::Overlap", shape.center.x, shape.center.y, shape.center.z, shape.radius, q.handle, value,
                value2, mask);
    GeoScript s;
    if (lib.TakeScript("Overlap", &s)) {
        *result = s.result;
        return s.answer;
    }
    return 0;
}

// Checks in order: a box holding the point, a body holding it, then (with bodiesCarry) a body
// whose top it rests on, then (with groundTouches) the surface it rests on. The first match
// decides. Ground contact answers 1 without writing `result`. With groundTouches on and the floor
// at 0, z = 0 answers 1. At z = 1, GroundAt finds 0, which is not 1, so the answer is 0.
inline int32_t FakeGeometry::TestPoint(const SPoint3& pos, const SGeoQuery& q, SGeoResult* result, int32_t extra,
                                       int32_t mask)
{
    lib.log.Add("Geo::TestPoint", pos.x, pos.y, pos.z, q.filter, q.handle, extra, mask);
    for (size_t k = 0; k < lib.boxes.size(); ++k)
        if (lib.boxes[k].Blocks(pos.x, pos.y, pos.z)) {
            result->kind = kGeoResultStopped;
            result->hitValue = static_cast<int32_t>(k) + 1;
            return 1;
        }
    int32_t id = 0;
    if (BodyBlocks(pos, q, mask, &id)) {
        result->kind = kGeoResultStopped;
        result->hitValue = id;
        return lib.bodiesCarry ? 2 : 1;
    }
    if (lib.bodiesCarry && BodyBlocks(pos, q, mask, &id, true)) {
        result->kind = kGeoResultStopped;
        result->hitValue = id;
        return 1;
    }
    if (lib.groundTouches) {
        bool found = false;
        const int32_t ground = GroundAt(pos.x, pos.y, pos.z, &found);
        if (found && ground == pos.z)
            return 1;
    }
    return 0;
}

// A registered body's id is tried first. It answers the queried x and y with the body's top z, so
// the scene points map is never reached for that id. `at` finds every body because AddObstacle and
// RemoveObstacle update both containers together.
inline int32_t FakeGeometry::GetPoint(SPoint3* out, const SPoint3& pos, int32_t id)
{
    lib.log.Add("Geo::GetPoint", pos.x, pos.y, pos.z, id);
    for (const SGeoAgent* body : obstacles)
        if (obstacleIds.at(body) == id) {
            *out = SPoint3{pos.x, pos.y, body->pos.z + body->height};
            return 1;
        }
    auto it = lib.points.find(id);
    if (it == lib.points.end())
        return 0;
    *out = it->second;
    return 1;
}

// The incoming values are logged before being overwritten with the library's extent.
inline void FakeGeometry::GetExtent(int32_t* first, int32_t* second)
{
    lib.log.Add("Geo::GetExtent", *first, *second);
    *first = lib.extent[0];
    *second = lib.extent[1];
}

// Answers only from scripts; otherwise 0 with `result` untouched.
inline int32_t FakeGeometry::PlanMove(const SPoint3& start, int32_t startValue, const SGeoQuery& q, int32_t value,
                                      SGeoResult* result, int32_t value2, int32_t mask)
{
    lib.log.Add("Geo::PlanMove", start.x, start.y, start.z, startValue, q.handle, value, value2, mask);
    GeoScript s;
    if (lib.TakeScript("PlanMove", &s)) {
        *result = s.result;
        return s.answer;
    }
    return 0;
}

// The id goes both into the map and into the body, where BodyBlocks and exclusion handles read it.
// Adding the same body twice lists it twice and leaves the map with the newer id.
inline void FakeGeometry::AddObstacle(int32_t handle, SGeoAgent* agent)
{
    lib.log.Add("Geo::AddObstacle", handle);
    obstacles.push_back(agent);
    obstacleIds[agent] = nextObstacleId;
    agent->id = nextObstacleId++;
}

// Bodies are read live from their records, so a moved body needs no update here; the same pointer
// comes back.
inline SGeoAgent* FakeGeometry::UpdateObstacle(SGeoAgent* agent)
{
    lib.log.Add("Geo::UpdateObstacle");
    return agent;
}

// Removes every listing of the body and clears its id to 0.
inline void FakeGeometry::RemoveObstacle(SGeoAgent* agent)
{
    lib.log.Add("Geo::RemoveObstacle");
    obstacles.erase(std::remove(obstacles.begin(), obstacles.end(), agent), obstacles.end());
    obstacleIds.erase(agent);
    agent->id = 0;
}

} // namespace zktest
