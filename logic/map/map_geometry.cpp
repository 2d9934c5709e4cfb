/*
 * Shares one geometry object per map id among its users and wraps it for a map's ground, movement,
 * ray, path and overlap queries. SAcquireMapGeometry either creates the object through the
 * geometry library from the template's size and resource name or counts another user of the cached
 * one. SReleaseMapGeometry gives the object back when its count runs out. SMapGeometry::Init takes
 * one reference, and each query then builds an SGeoQuery carrying that handle and the caller's
 * agent and copies results into optional outputs. Dynamic obstacles are counted across all maps
 * and recorded per map by agent id.
 */
#include "map/map_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/cfg_list.h"
#include "config/map_tables.h"

namespace {

// The cache: per map id - 1, the users' reference count, the handle and the
// object.
int32_t g_cacheRefs[kGeometryCacheSize];
int32_t g_cacheHandles[kGeometryCacheSize];
IGeometry* g_cacheObjects[kGeometryCacheSize];

// Counts registered dynamic obstacles across all maps together.
std::atomic<int32_t> g_dynamicObstacles{0};

// Map ids 1 .. kGeometryCacheSize use slot id - 1, and any other id is never cached.
bool InCache(int32_t mapId) { return mapId >= 1 && mapId <= kGeometryCacheSize; }

SCfgRow TemplateRow(int32_t mapId) { return SGetMapTemplateRow(SGetFixedCfg(SCfgSlotOf(kMapTemplateName)), mapId); }

// Example: 2,147,483,600 + 100 becomes 2,147,483,647 instead of wrapping.
int32_t Saturate32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A real coordinate cut to whole units toward zero; out of range values
// stop at the ends of the 32-bit range and NaN reads 0 (a plain conversion
// would be undefined there).
int32_t TruncToInt32(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Cells of `units` world units rounded up; 0 for 0 or less.
int32_t CellsOf(int32_t units)
{
    if (units <= 0)
        return 0;
    return static_cast<int32_t>((static_cast<int64_t>(units) + kGeometryCellSize - 1) / kGeometryCellSize);
}

// The integer length of a plane vector, its squares summed in 64 bits
// without overflow.
int32_t PlaneLength(int64_t dx, int64_t dy)
{
    // For the 32-bit offsets passed in, each square fits in 64 bits, and the cap keeps the length
    // within int32 range.
    const uint64_t sum = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
    return static_cast<int32_t>(std::min<uint64_t>(g_MathUtility.LengthOfSquared(sum),
                                                   std::numeric_limits<int32_t>::max()));
}

SPoint3 Offset(const SPoint3& p, int64_t dx, int64_t dy, int64_t dz)
{
    // Example: x = 2,147,483,000 moved by 1,000 stops at 2,147,483,647.
    return SPoint3{Saturate32(p.x + dx), Saturate32(p.y + dy), Saturate32(p.z + dz)};
}

} // namespace

// ---------------------------------------------------------------- the cache

bool SResetGeometryCache()
{
    // Forgets every entry without asking the library to release anything. SFreeGeometryCache
    // releases the objects before calling this.
    std::fill(std::begin(g_cacheRefs), std::end(g_cacheRefs), 0);
    std::fill(std::begin(g_cacheHandles), std::end(g_cacheHandles), 0);
    std::fill(std::begin(g_cacheObjects), std::end(g_cacheObjects), nullptr);
    return true;
}

void SFreeGeometryCache()
{
    IGeometryLibrary* library = SGetGeometryLibrary();
    // Releases each cached object whatever its user count. Without a library, the objects are only
    // forgotten.
    for (int32_t i = 0; i < kGeometryCacheSize; ++i)
        if (g_cacheObjects[i] != nullptr && library != nullptr)
            library->ReleaseGeometry(g_cacheObjects[i], g_cacheHandles[i]);
    SResetGeometryCache();
}

int32_t SAcquireMapGeometry(int32_t mapId)
{
    IGeometryLibrary* library = SGetGeometryLibrary();
    if (library == nullptr || !InCache(mapId))
        return -1;
    // A map id without a template row gets no handle, even when an object is already cached.
    const SCfgRow row = TemplateRow(mapId);
    if (row.row == nullptr)
        return -1;
    const int32_t i = mapId - 1;
    // A further user shares the cached object and receives the same handle.
    if (g_cacheObjects[i] != nullptr) {
        ++g_cacheRefs[i];
        return g_cacheHandles[i];
    }
    int32_t handle = -1;
    const SGeoMapSize size{SCfgRow::GetInt(kMapTplWidth, row), SCfgRow::GetInt(kMapTplHight, row), 0};
    IGeometry* geometry = library->CreateGeometry(SCfgRow::GetStr(kMapTplResName, row), &handle, size);
    // A handle without an object would count a user of nothing.
    if (geometry == nullptr)
        return -1;
    g_cacheObjects[i] = geometry;
    g_cacheHandles[i] = handle;
    g_cacheRefs[i] = 1;
    return handle;
}

void SReleaseMapGeometry(int32_t mapId, int32_t handle)
{
    if (!InCache(mapId))
        return;
    const int32_t i = mapId - 1;
    // Other users remain, so the object stays cached.
    if (--g_cacheRefs[i] > 0)
        return;
    // A release made with no users left also reaches this point, and the count is put back to 0
    // instead of going negative.
    g_cacheRefs[i] = 0;
    if (g_cacheObjects[i] == nullptr)
        return;
    if (IGeometryLibrary* library = SGetGeometryLibrary())
        library->ReleaseGeometry(g_cacheObjects[i], handle);
    g_cacheObjects[i] = nullptr;
}

IGeometry* SGetCachedGeometry(int32_t mapId) { return InCache(mapId) ? g_cacheObjects[mapId - 1] : nullptr; }
int32_t SGetGeometryRefCount(int32_t mapId) { return InCache(mapId) ? g_cacheRefs[mapId - 1] : 0; }
int32_t SGetDynamicObstacleCount() { return g_dynamicObstacles.load(); }

// ---------------------------------------------------------------- the wrapper

bool SMapGeometry::Init(int32_t mapId)
{
    // The cell counts are computed before the row check. A missing row, or a width or height of 0
    // or less, fails before any reference is taken.
    const SCfgRow row = TemplateRow(mapId);
    m_nCellsX = CellsOf(SCfgRow::GetInt(kMapTplWidth, row));
    m_nCellsY = CellsOf(SCfgRow::GetInt(kMapTplHight, row));
    if (row.row == nullptr || m_nCellsX <= 0 || m_nCellsY <= 0)
        return false;
    m_nRef = 0;
    // A missing flags column reads -1, which asks for no dynamic obstacles too.
    const auto flags = static_cast<uint32_t>(SCfgRow::GetInt(kMapTplFlags, row));
    // Maps with the no-dynamic-obstacle flag query static geometry only.
    m_nMask = (flags & kMapFlagNoDynamicObstacle) != 0 ? kGeoMaskStatic : kGeoMaskAll;
    const int32_t handle = SAcquireMapGeometry(mapId);
    if (handle == -1)
        return false;
    IGeometry* geometry = SGetCachedGeometry(mapId);
    // Gives the reference back, so a failed Init leaves the cache count as it was.
    if (geometry == nullptr) {
        SReleaseMapGeometry(mapId, handle);
        return false;
    }
    // Handle and object are stored only once both are known. m_nMapId is the id that Release later
    // passes back to the cache.
    m_nHandle = handle;
    m_pGeometry = geometry;
    m_nReserved[0] = m_nReserved[1] = 0;
    m_nBusy.store(0);
    m_nMapId = mapId;
    return true;
}

int32_t SMapGeometry::Release()
{
    // Only the step from 1 to 0 releases the cache reference, resets the members and forgets every
    // recorded body. The remaining count is returned.
    const int32_t before = m_nRef--;
    if (before == 1) {
        if (m_pGeometry != nullptr) {
            SReleaseMapGeometry(m_nMapId, m_nHandle);
            m_nMapId = 0;
            m_nHandle = -1;
            m_pGeometry = nullptr;
        }
        m_bodies.clear();
        m_nRef = 0;
    }
    return m_nRef;
}

int32_t SMapGeometry::SetBusy(int32_t* out)
{
    if (out != nullptr)
        *out = 0;
    // Up to kSetBusyAttempts compare-exchanges try to move the flag from 0 to 1, stopping at the
    // first one that succeeds.
    for (int32_t attempt = 0; attempt < kSetBusyAttempts; ++attempt) {
        int32_t expected = 0;
        if (m_nBusy.compare_exchange_strong(expected, 1))
            break;
    }
    return 0;
}

SGeoQuery SMapGeometry::MakeQuery(const SGeoAgent* agent, const SGeoAgent& local, int32_t filter) const
{
    SGeoQuery q;
    // Without an agent, the caller's default local agent stands in, so the library always receives
    // one. An exclusion is passed only when it is nonzero.
    q.agent = agent != nullptr ? agent : &local;
    q.filter = filter;
    q.handle = m_nHandle;
    if (agent != nullptr && agent->exclusion != 0) {
        q.exclusion = agent->exclusion;
        q.useExclusion = 1;
    }
    return q;
}

void SMapGeometry::RayTest(float x, float y, float z, float dx, float dy, float* outX, float* outY, float* outZ)
{
    // Without geometry, the start point is returned unchanged.
    float rx = x, ry = y, rz = z;
    if (m_pGeometry != nullptr) {
        const SGeoAgent local;
        SGeoQuery q = MakeQuery(nullptr, local, 0);
        q.kind = kGeoQueryTrace;
        q.start = SPoint3{TruncToInt32(x), TruncToInt32(y), TruncToInt32(z)};
        // The trace runs in the plane from (x, y) to (x + dx, y + dy). The start is also given in
        // whole units, cut toward zero.
        m_pGeometry->Trace(x, y, z, x + dx, y + dy, q, &rx, &ry, &rz, 0, 3, 3);
    }
    if (outX != nullptr)
        *outX = rx;
    if (outY != nullptr)
        *outY = ry;
    if (outZ != nullptr)
        *outZ = rz;
}

void SMapGeometry::SegmentTest(float x, float y, float z, float dx, float dy, float dz, float* outX, float* outY,
                               float* outZ)
{
    float rx = x, ry = y, rz = z;
    if (m_pGeometry != nullptr) {
        const SGeoAgent local;
        SGeoQuery q = MakeQuery(nullptr, local, 0);
        q.start = SPoint3{TruncToInt32(x), TruncToInt32(y), TruncToInt32(z)};
        // Works like RayTest, except that the end also moves in height by dz.
        m_pGeometry->SegmentTrace(x, y, z, x + dx, y + dy, z + dz, q, &rx, &ry, &rz, 14, 0, 3);
    }
    if (outX != nullptr)
        *outX = rx;
    if (outY != nullptr)
        *outY = ry;
    if (outZ != nullptr)
        *outZ = rz;
}

int32_t SMapGeometry::QueryGround(int32_t x, int32_t y, int32_t startHeight, const SGeoAgent* agent,
                                  int32_t filter, int32_t extra, int32_t* height, int32_t* hit)
{
    // Outputs get defaults before the geometry check, so a caller without geometry reads hit 0 and
    // the start height.
    if (hit != nullptr)
        *hit = 0;
    if (height != nullptr)
        *height = startHeight;
    if (m_pGeometry == nullptr)
        return 0;
    const SGeoAgent local;
    const SGeoQuery q = MakeQuery(agent, local, filter);
    SGeoResult result;
    int32_t found = startHeight;
    const int32_t answer = m_pGeometry->QueryGround(x, y, q, &result, &found, startHeight, extra, m_nMask);
    if (height != nullptr)
        *height = found;
    // The hit value is written only when the query stopped on something.
    if (result.kind == kGeoResultStopped && hit != nullptr)
        *hit = result.hitValue;
    return answer;
}

int32_t SMapGeometry::GetGroundHeight(const SPoint3& point, const SGeoAgent* agent, int32_t filter, int32_t* height)
{
    int32_t h = point.z;
    const int32_t answer = QueryGround(point.x, point.y, point.z, agent, filter, 0, &h);
    if (height != nullptr)
        *height = h;
    // The answer is inverted: a ground query answering 0 gives 1 here, and any other answer gives
    // 0.
    return answer == 0 ? 1 : 0;
}

int32_t SMapGeometry::TestPoint(const SPoint3& pos, const SGeoAgent* agent, int32_t filter, int32_t extra,
                                int32_t* hit)
{
    // Returns 2 without geometry. Unlike QueryGround, hit is not reset first, and it keeps the
    // caller's value unless the query stopped.
    if (m_pGeometry == nullptr)
        return 2;
    const SGeoAgent local;
    const SGeoQuery q = MakeQuery(agent, local, filter);
    SGeoResult result;
    const int32_t answer = m_pGeometry->TestPoint(pos, q, &result, extra, m_nMask);
    if (result.kind == kGeoResultStopped && hit != nullptr)
        *hit = result.hitValue;
    return answer;
}

int32_t SMapGeometry::MoveAlong(const SPoint3& start, const SPoint3& target, SGeoAgent* agent, int32_t filter,
                                int32_t step, int32_t value, int32_t value2, int32_t value3, SPoint3* reached,
                                int32_t* blocked)
{
    if (blocked != nullptr)
        *blocked = 0;
    if (m_pGeometry == nullptr)
        return 0;
    SGeoAgent local;
    local.pos = start;
    const SGeoQuery q = MakeQuery(agent, local, filter);
    SGeoResult result;
    result.point = start;
    const int32_t answer = m_pGeometry->MoveAlong(start, target, q, step, &result, value, m_nMask, value2, value3);
    if (reached != nullptr)
        *reached = result.point;
    if (result.kind == kGeoResultStopped && blocked != nullptr)
        *blocked = 1;
    // An answer of 0 also clears the agent's exclusion.
    if (answer == 0 && agent != nullptr)
        agent->exclusion = 0;
    return answer;
}

int32_t SMapGeometry::SweepFrom(const SPoint3& start, const SPoint3& target, SGeoAgent* agent, int32_t filter,
                                int32_t step, int32_t value, int32_t value2, int32_t value3, SPoint3* reached,
                                int32_t* blocked)
{
    // Presetting reached matters when there is no geometry, because MoveAlong then returns 0
    // without writing it.
    if (reached != nullptr)
        *reached = start;
    return MoveAlong(start, target, agent, filter, step, value, value2, value3, reached, blocked);
}

int32_t SMapGeometry::TryMoveBy(const SPoint3& start, int32_t dx, int32_t dy, SGeoAgent* agent, int32_t filter,
                                int32_t value, int32_t value2, int32_t value3, SPoint3* reached)
{
    // A zero move needs no library call and counts as success (1) at the start point.
    if (dx == 0 && dy == 0) {
        if (reached != nullptr)
            *reached = start;
        return 1;
    }
    const int32_t step = PlaneLength(dx, dy);
    // Example: start (100, 200, 50) with dx 10 and dy -20 targets (110, 180), and the target's
    // height is then set to 0. The step is the plane length of the offset.
    SPoint3 target = Offset(start, dx, dy, 0);
    target.z = 0;
    SPoint3 out = start;
    const int32_t answer = MoveAlong(start, target, agent, filter, step, value, value2, value3, &out, nullptr);
    if (reached != nullptr)
        *reached = out;
    return answer;
}

int32_t SMapGeometry::Sweep(const SPoint3& start, const SPoint3& target, SGeoAgent* agent, int32_t filter,
                            int32_t value, SPoint3* reached, uint32_t* flags, int32_t* stopped)
{
    if (stopped != nullptr)
        *stopped = 0;
    if (m_pGeometry == nullptr)
        return 0;
    SGeoAgent local;
    local.pos = start;
    const SGeoQuery q = MakeQuery(agent, local, filter);
    SGeoResult result;
    result.point = start;
    const int32_t answer = m_pGeometry->Sweep(start, target, q, &result, 14, value, m_nMask);
    if (reached != nullptr)
        *reached = result.point;
    // Bits are OR-ed into the caller's flags, so bits set before the call remain.
    if (flags != nullptr) {
        *flags |= result.flags;
        // The height bit marks a sweep that asked for a height change but ended at the start
        // height, for example start z 50, target z 80, reached z 50.
        if (target.z != start.z && result.point.z == start.z)
            *flags |= kGeoSweepHeight;
    }
    if (result.kind == kGeoResultStopped && stopped != nullptr)
        *stopped = 1;
    // Unlike MoveAlong, the exclusion is cleared whatever the answer is.
    if (agent != nullptr)
        agent->exclusion = 0;
    return answer;
}

int32_t SMapGeometry::TryMoveEx(const SPoint3& start, int32_t dx, int32_t dy, int32_t dz, SGeoAgent* agent,
                                int32_t filter, int32_t value, SPoint3* reached, int32_t* flags)
{
    if (flags != nullptr)
        *flags = 0;
    uint32_t sweepFlags = 0;
    SPoint3 out = start;
    const int32_t answer = Sweep(start, Offset(start, dx, dy, dz), agent, filter, value, &out, &sweepFlags, nullptr);
    if (reached != nullptr)
        *reached = out;
    // Sweep bits map to 1 for wall, 2 for slope and 4 for height, so a wall together with the
    // height bit gives 5.
    if (flags != nullptr) {
        if (sweepFlags & kGeoSweepWall)
            *flags |= 1;
        if (sweepFlags & kGeoSweepSlope)
            *flags |= 2;
        if (sweepFlags & kGeoSweepHeight)
            *flags |= 4;
    }
    return answer;
}

int32_t SMapGeometry::RayCast(const SPoint3& start, const SPoint3& end, int32_t extra, SPoint3* hitPoint,
                              int32_t* hitValue, int32_t* count)
{
    // 1 means no hit or no geometry and leaves the outputs untouched. 0 means a hit, and its
    // point, value and count are written.
    if (m_pGeometry == nullptr)
        return 1;
    const SGeoAgent local;
    const SGeoQuery q = MakeQuery(nullptr, local, 0);
    SGeoResult result;
    if (m_pGeometry->RayCast(start, end, q, &result, extra, 3) == 0)
        return 1;
    if (hitPoint != nullptr)
        *hitPoint = result.point;
    if (hitValue != nullptr)
        *hitValue = result.hitValue;
    if (count != nullptr)
        *count = result.count;
    return 0;
}

int32_t SMapGeometry::FindPath(const SPoint3& start, const SPoint3& target, SGeoPath* path, const SGeoAgent* agent,
                               int32_t filter)
{
    if (m_pGeometry == nullptr || path == nullptr)
        return 0;
    // The count is cleared first, so a failure after this point reports an empty path.
    path->count = 0;
    const SGeoAgent local;
    const SGeoQuery q = MakeQuery(agent, local, filter);
    SGeoResult result;
    SPoint3 from = start;
    int32_t ground = start.z;
    // Ground is searched from 100 units above the start, saturated at the top of the range.
    // Failing that, ground within 256 units around the start is looked for, and with neither there
    // is no path.
    const int32_t above = Saturate32(static_cast<int64_t>(start.z) + 100);
    if (m_pGeometry->QueryGround(start.x, start.y, q, &result, &ground, above, 3, 3) != 0) {
        from.z = ground;
    } else if (m_pGeometry->FindGroundNear(start, 256, 256, 256, q, &from, 3) == 0) {
        return 0;
    }
    result = SGeoResult{};
    if (m_pGeometry->FindPath(target, from, path, &result, 0, q, 0xFFFF, filter, 0, 3) == 0)
        return 0;
    // The library's count is kept within 0 .. capacity before it is returned.
    path->count = std::clamp(path->count, 0, path->capacity);
    if (IGeometryLibrary* library = SGetGeometryLibrary()) {
        // The midpoint is summed in 64 bits, so two large coordinates do not overflow. A sphere of
        // half the from-target distance around it is preloaded. Example: from (0, 0, 0) to (1,000,
        // 0, 0) gives a middle of (500, 0, 0).
        const SPoint3 middle{Saturate32((static_cast<int64_t>(from.x) + target.x) / 2),
                             Saturate32((static_cast<int64_t>(from.y) + target.y) / 2),
                             Saturate32((static_cast<int64_t>(from.z) + target.z) / 2)};
        library->PreloadSphere(middle, SCalcDistance(from, target) / 2, 1);
    }
    return path->count;
}

int32_t SMapGeometry::PlanMove(const SGeoAgent* agent, const SPoint3& start, int32_t startValue, SGeoResult* out,
                               int32_t value, int32_t value2)
{
    if (m_pGeometry == nullptr)
        return 0;
    SGeoAgent local;
    local.pos = start;
    const SGeoQuery q = MakeQuery(agent, local, 0);
    SGeoResult scratch;
    // A scratch result stands in when the caller asks for none.
    return m_pGeometry->PlanMove(start, startValue, q, value, out != nullptr ? out : &scratch, value2, 3);
}

int32_t SMapGeometry::OverlapShape(SGeoResult* result, const SGeoShape& shape, const SGeoQuery& query)
{
    if (m_pGeometry == nullptr)
        return 0;
    SGeoQuery q = query;
    // The caller's query is copied and given this map's handle.
    q.handle = m_nHandle;
    SGeoResult scratch;
    return m_pGeometry->Overlap(result != nullptr ? result : &scratch, shape, q, 0, 3, 3);
}

int32_t SMapGeometry::GetPoint(int32_t id, const SPoint3& pos, SPoint3* out)
{
    // An id of 0 returns 0 without calling the library. Any other id returns 1, and out is written
    // when given.
    if (m_pGeometry == nullptr || id == 0)
        return 0;
    SPoint3 p;
    m_pGeometry->GetPoint(&p, pos, id);
    if (out != nullptr)
        *out = p;
    return 1;
}

int32_t SMapGeometry::GetExtent()
{
    if (m_pGeometry == nullptr)
        return 0;
    int32_t first = 0, second = 0;
    m_pGeometry->GetExtent(&first, &second);
    // Only the second of the two values the library reports is returned.
    return second;
}

bool SMapGeometry::AddDynamicObstacle(SMapGeometry* geometry, SGeoAgent* agent)
{
    if (agent == nullptr || geometry == nullptr || geometry->m_pGeometry == nullptr || geometry->m_nHandle == -1)
        return false;
    // The counter rises for every registration, including bodies with id 0, which are not recorded
    // for FindObstacle. A body whose id is already recorded replaces the earlier entry.
    g_dynamicObstacles.fetch_add(1);
    geometry->m_pGeometry->AddObstacle(geometry->m_nHandle, agent);
    agent->registered = 1;
    if (agent->id != 0)
        geometry->m_bodies[agent->id] = agent;
    return true;
}

SGeoAgent* SMapGeometry::UpdateDynamicObstacle(SGeoAgent* agent, SMapGeometry* geometry)
{
    if (agent == nullptr || geometry == nullptr || geometry->m_pGeometry == nullptr || geometry->m_nHandle == -1 ||
        agent->registered == 0)
        return agent;
    // The library's returned agent is handed back to the caller.
    return geometry->m_pGeometry->UpdateObstacle(agent);
}

void SMapGeometry::DestroyDynamicObstacle(SGeoAgent* agent, SMapGeometry* geometry)
{
    // A body that is no obstacle has nothing to remove: the counter and the
    // library's list stay as they are.
    if (agent == nullptr || geometry == nullptr || geometry->m_pGeometry == nullptr || geometry->m_nHandle == -1 ||
        agent->registered == 0)
        return;
    g_dynamicObstacles.fetch_sub(1);
    // The handle goes with the registration: look it up before the library
    // clears it.
    if (auto it = geometry->m_bodies.find(agent->id); it != geometry->m_bodies.end() && it->second == agent)
        geometry->m_bodies.erase(it);
    geometry->m_pGeometry->RemoveObstacle(agent);
    // Clearing the mark makes a repeated destroy return early without touching the counter again.
    agent->registered = 0;
}

const SGeoAgent* SMapGeometry::FindObstacle(int32_t hit) const
{
    if (hit == 0)
        return nullptr;
    const auto it = m_bodies.find(hit);
    // The entry must still carry that id and be registered, so a body whose id changed or that was
    // removed is not returned.
    return it != m_bodies.end() && it->second->id == hit && it->second->registered != 0 ? it->second : nullptr;
}
