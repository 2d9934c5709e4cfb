#include "platform/geometry/null_geometry.h"

#include <cmath>

namespace {

IGeometryLibrary* g_pLibrary = nullptr;

// The flat world's ground under a point.
SPoint3 OnGround(const SPoint3& p) { return SPoint3{p.x, p.y, 0}; }

// Where a body gets from `start` toward `target` over the plane in at most
// `length` units. A length that covers the distance to within the last
// part of a unit lands on the target itself: callers measure the distance
// with a whole-unit square root and must arrive exactly, or a straight walk
// would never count as reached. Nothing moves for a length of 0 or less.
SPoint3 StepToward(const SPoint3& start, const SPoint3& target, int32_t length)
{
    const double dx = static_cast<double>(target.x) - start.x;
    const double dy = static_cast<double>(target.y) - start.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (static_cast<double>(length) + 1.0 > distance)
        return target;
    if (length <= 0)
        return start;
    const double part = static_cast<double>(length) / distance;
    return SPoint3{static_cast<int32_t>(std::lround(start.x + dx * part)),
                   static_cast<int32_t>(std::lround(start.y + dy * part)), target.z};
}

} // namespace

void SSetGeometryLibrary(IGeometryLibrary* library) { g_pLibrary = library; }
IGeometryLibrary* SGetGeometryLibrary() { return g_pLibrary; }

int32_t SNullGeometry::QueryGround(int32_t x, int32_t y, const SGeoQuery& query, SGeoResult* result,
                                   int32_t* height, int32_t startHeight, int32_t extra, int32_t mask)
{
    // The ground is only found looking down onto it.
    if (startHeight < 0)
        return 0;
    if (height != nullptr)
        *height = 0;
    return 1;
}

int32_t SNullGeometry::FindGroundNear(const SPoint3& point, int32_t boxX, int32_t boxY, int32_t boxZ,
                                      const SGeoQuery& query, SPoint3* out, int32_t mask)
{
    if (out != nullptr)
        *out = OnGround(point);
    return 1;
}

int32_t SNullGeometry::FindPath(const SPoint3& target, const SPoint3& start, SGeoPath* path, SGeoResult* result,
                                int32_t reserved, const SGeoQuery& query, int32_t nodeLimit, int32_t value,
                                int32_t reserved2, int32_t mask)
{
    if (path == nullptr || path->points == nullptr || path->capacity < 1)
        return 0;
    path->points[0] = OnGround(target);
    path->count = 1;
    if (result != nullptr)
        result->point = path->points[0];
    return 1;
}

void SNullGeometry::Trace(float x, float y, float z, float ex, float ey, const SGeoQuery& query, float* outX,
                          float* outY, float* outZ, int32_t value, int32_t value2, int32_t mask)
{
    if (outX != nullptr)
        *outX = ex;
    if (outY != nullptr)
        *outY = ey;
    if (outZ != nullptr)
        *outZ = 0.0f;
}

int32_t SNullGeometry::MoveAlong(const SPoint3& start, const SPoint3& target, const SGeoQuery& query, int32_t step,
                                 SGeoResult* result, int32_t value, int32_t mask, int32_t value2, int32_t value3)
{
    if (result != nullptr) {
        result->kind = 0;
        result->point = OnGround(StepToward(start, target, step));
    }
    return 1;
}

int32_t SNullGeometry::Sweep(const SPoint3& start, const SPoint3& target, const SGeoQuery& query,
                             SGeoResult* result, int32_t shape, int32_t value, int32_t mask)
{
    if (result != nullptr) {
        result->kind = 0;
        result->point = target;
        result->flags = 0;
    }
    return 1;
}

void SNullGeometry::SegmentTrace(float x, float y, float z, float ex, float ey, float ez, const SGeoQuery& query,
                                 float* outX, float* outY, float* outZ, int32_t shape, int32_t value, int32_t mask)
{
    if (outX != nullptr)
        *outX = ex;
    if (outY != nullptr)
        *outY = ey;
    if (outZ != nullptr)
        *outZ = ez;
}

int32_t SNullGeometry::RayCast(const SPoint3& start, const SPoint3& end, const SGeoQuery& query,
                               SGeoResult* result, int32_t extra, int32_t mask)
{
    return 0;
}

int32_t SNullGeometry::Overlap(SGeoResult* result, const SGeoShape& shape, const SGeoQuery& query, int32_t value,
                               int32_t value2, int32_t mask)
{
    return 0;
}

int32_t SNullGeometry::TestPoint(const SPoint3& pos, const SGeoQuery& query, SGeoResult* result, int32_t extra,
                                 int32_t mask)
{
    // A flat floor at height 0 with nothing on it: a point on or under the
    // floor touches it (a body standing there is supported), any point
    // above is free.
    if (result != nullptr)
        result->kind = 0;
    return pos.z <= 0 ? 1 : 0;
}

void SNullGeometry::GetExtent(int32_t* first, int32_t* second)
{
    if (first != nullptr)
        *first = 0;
    if (second != nullptr)
        *second = 0;
}

int32_t SNullGeometry::PlanMove(const SPoint3& start, int32_t startValue, const SGeoQuery& query, int32_t value,
                                SGeoResult* result, int32_t value2, int32_t mask)
{
    return 0;
}

IGeometry* SNullGeometryLibrary::CreateGeometry(const char* sceneName, int32_t* handle, const SGeoMapSize& size)
{
    if (handle != nullptr)
        *handle = m_nextHandle.fetch_add(1);
    m_live.fetch_add(1);
    m_lastWidth.store(size.width);
    m_lastHeight.store(size.height);
    return new SNullGeometry(size);
}

void SNullGeometryLibrary::ReleaseGeometry(IGeometry* geometry, int32_t handle)
{
    // Only objects of this library come back here.
    if (auto* mine = dynamic_cast<SNullGeometry*>(geometry)) {
        delete mine;
        m_live.fetch_sub(1);
    }
}
