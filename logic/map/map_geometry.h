#pragma once
#include <atomic>
#include <cstdint>
#include <unordered_map>

#include "base/fixed_math.h"
#include "base/zenkar.h"
#include "platform/geometry/geometry.h"

// The maps' view of the scene geometry.
//
// The geometry cache shares one geometry object per map id among every map
// object that serves that id (the current map and a cut-scene map of the
// same id), creating it on first use and giving it back to the library when
// the last user lets go. SMapGeometry is the wrapper a map object embeds:
// it holds the map's object and handle and turns the logic's queries into
// the library's, with the map's query mask and the moving body's exclusion
// handle. Without a geometry object every query gives its answer for "no
// geometry" (noted per operation).
//
// All of it runs on the thread that runs the logic; only the busy flag and
// the dynamic-obstacle counter are atomics.

inline constexpr int32_t kGeometryCacheSize = 512;     // map ids 1..512
inline constexpr int32_t kGeometryCellSize = 3200;     // the wrapper's cell side, world units
inline constexpr uint32_t kMapFlagNoDynamicObstacle = 0x2000;
inline constexpr int32_t kGeoMaskAll = 3;               // static and dynamic obstacles
inline constexpr int32_t kGeoMaskStatic = 1;
inline constexpr int32_t kSetBusyAttempts = 1000;

// ---------------------------------------------------------------- the cache

// Clears every entry (reference counts, handles, objects); true.
bool SResetGeometryCache();
// Gives every cached object back to the library (when there is one) and
// clears the cache. Run when the logic's pools are released.
void SFreeGeometryCache();
// The map's geometry handle with one more reference; -1 without a library,
// for an id outside 1..512, a map without a template row, or when the
// library makes no object.
int32_t SAcquireMapGeometry(int32_t mapId);
// One reference less; at none the object goes back to the library.
void SReleaseMapGeometry(int32_t mapId, int32_t handle);
// The cached object and reference count of a map id (null / 0 outside 1..512).
IGeometry* SGetCachedGeometry(int32_t mapId);
int32_t SGetGeometryRefCount(int32_t mapId);
// Registered dynamic obstacles in the process.
int32_t SGetDynamicObstacleCount();

// ---------------------------------------------------------------- the wrapper

// What holders of a map's geometry may call. The reference count is plain:
// only the logic thread changes it; Release never deletes the object (it
// lives inside its map).
class ILogicGeometry : public IZenkar {
public:
    // Traces over the ground from (x, y, z) toward (x + dx, y + dy); the
    // outputs (each may be null) receive the start, then the reached point.
    virtual void RayTest(float x, float y, float z, float dx, float dy, float* outX, float* outY, float* outZ) = 0;
    // The same in three dimensions toward (x + dx, y + dy, z + dz).
    virtual void SegmentTest(float x, float y, float z, float dx, float dy, float dz, float* outX, float* outY,
                             float* outZ) = 0;
    // A short spin for the busy flag (at most 1000 attempts, no waiting).
    // Writes 0 to `out` when given and answers 0 whether or not the flag
    // was taken.
    virtual int32_t SetBusy(int32_t* out) = 0;
    virtual void ClearBusy() = 0;
    // 2 without geometry, else 0.
    virtual int32_t RefreshNpc(int32_t a, int32_t b, int32_t c, int32_t npcIndex) = 0;

protected:
    ~ILogicGeometry() override = default;
};

class SMapGeometry final : public ILogicGeometry {
public:
    SMapGeometry() = default;
    ~SMapGeometry() override = default;
    SMapGeometry(const SMapGeometry&) = delete;
    SMapGeometry& operator=(const SMapGeometry&) = delete;

    // Sets the wrapper up for a map: cell counts from the template row's
    // width and height (3,200 units a cell, rounded up), one reference on
    // the cached geometry, busy flag 0. False when the row is missing, a
    // count is 0 or less, or no geometry can be had. The reference count
    // starts at 0: the holder takes its own with AddRef.
    bool Init(int32_t mapId);

    int32_t AddRef() override { return ++m_nRef; }
    // When the last reference goes, the map's geometry goes back to the
    // cache and the wrapper forgets the map.
    int32_t Release() override;
    int32_t GetRefCount() override { return m_nRef; }

    void RayTest(float x, float y, float z, float dx, float dy, float* outX, float* outY, float* outZ) override;
    void SegmentTest(float x, float y, float z, float dx, float dy, float dz, float* outX, float* outY,
                     float* outZ) override;
    int32_t SetBusy(int32_t* out) override;
    void ClearBusy() override { m_nBusy.store(0); }
    int32_t RefreshNpc(int32_t a, int32_t b, int32_t c, int32_t npcIndex) override
    {
        return m_pGeometry == nullptr ? 2 : 0;
    }

    // 3, or 1 on a map whose flags ask for no dynamic obstacles (or that has
    // no template row or no flags column).
    int32_t QueryMask() const { return m_nMask; }
    bool HasDefaultQueryMode() const { return m_nMask == kGeoMaskAll; }

    // The ground under (x, y) looked for from `startHeight`: `height` keeps
    // the start height when nothing is found; `hit` (preset 0) receives the
    // library's value when the query was stopped. The library's answer,
    // non-zero when ground was found; 0 without geometry.
    int32_t QueryGround(int32_t x, int32_t y, int32_t startHeight, const SGeoAgent* agent, int32_t filter,
                        int32_t extra, int32_t* height, int32_t* hit = nullptr);
    // The ground under a point from its own height; 1 exactly when none was
    // found (height then the point's z), else 0.
    int32_t GetGroundHeight(const SPoint3& point, const SGeoAgent* agent, int32_t filter, int32_t* height);
    // What stands at a position: `hit` receives the library's value when
    // something does. The library's answer; 2 without geometry.
    int32_t TestPoint(const SPoint3& pos, const SGeoAgent* agent, int32_t filter, int32_t extra, int32_t* hit);
    // A body moving from `start` toward `target` in steps: the reached point
    // (always written with geometry), `blocked` (preset 0) 1 when stopped.
    // When the move fails the body's exclusion handle is cleared. The
    // library's answer; 0 without geometry.
    int32_t MoveAlong(const SPoint3& start, const SPoint3& target, SGeoAgent* agent, int32_t filter, int32_t step,
                      int32_t value, int32_t value2, int32_t value3, SPoint3* reached, int32_t* blocked);
    // MoveAlong with the reached point first set to the start.
    int32_t SweepFrom(const SPoint3& start, const SPoint3& target, SGeoAgent* agent, int32_t filter, int32_t step,
                      int32_t value, int32_t value2, int32_t value3, SPoint3* reached, int32_t* blocked);
    // A move by (dx, dy) over the plane: with no delta the start and 1,
    // without asking the geometry; else MoveAlong toward (x + dx, y + dy, 0)
    // in one step of the delta's length.
    int32_t TryMoveBy(const SPoint3& start, int32_t dx, int32_t dy, SGeoAgent* agent, int32_t filter, int32_t value,
                      int32_t value2, int32_t value3, SPoint3* reached);
    // A body swept from `start` to `target`: the reached point, the stop
    // flags ORed into `flags` (plus kGeoSweepHeight when a climb ended at the
    // start's height), `stopped` (preset 0) 1 when stopped. The body's
    // exclusion handle is cleared after every sweep. 0 without geometry.
    int32_t Sweep(const SPoint3& start, const SPoint3& target, SGeoAgent* agent, int32_t filter, int32_t value,
                  SPoint3* reached, uint32_t* flags, int32_t* stopped);
    // Sweep toward start + (dx, dy, dz); `flags` (preset 0): bit 0 for a
    // wall, bit 1 for a slope, bit 2 for a height stop.
    int32_t TryMoveEx(const SPoint3& start, int32_t dx, int32_t dy, int32_t dz, SGeoAgent* agent, int32_t filter,
                      int32_t value, SPoint3* reached, int32_t* flags);
    // A ray: 0 with the hit point, value and count when it hit something;
    // 1 when nothing was hit or without geometry.
    int32_t RayCast(const SPoint3& start, const SPoint3& end, int32_t extra, SPoint3* hitPoint, int32_t* hitValue,
                    int32_t* count);
    // A path from `start` to `target` into `path` (walking order): the
    // number of points, 0 when the start has no ground nearby, the search
    // fails or without geometry. On success the library preloads the scene
    // around the way.
    int32_t FindPath(const SPoint3& start, const SPoint3& target, SGeoPath* path, const SGeoAgent* agent,
                     int32_t filter);
    // A planned move; the library's answer, 0 without geometry.
    int32_t PlanMove(const SGeoAgent* agent, const SPoint3& start, int32_t startValue, SGeoResult* out,
                     int32_t value, int32_t value2);
    // Whether a shape overlaps anything (the caller's query with the map's
    // handle); 0 without geometry.
    int32_t OverlapShape(SGeoResult* result, const SGeoShape& shape, const SGeoQuery& query);
    // The point that an obstacle (a body's handle, or a named point of the
    // scene) gives for a position: 1 with its x, y, z; 0 without geometry or
    // for id 0.
    int32_t GetPoint(int32_t id, const SPoint3& pos, SPoint3* out);
    // The second of the library's extent values; 0 without geometry.
    int32_t GetExtent();

    // Dynamic obstacles of moving bodies. Add: false without a body, a
    // geometry or a handle; else the body is registered. Update: the
    // library's answer, or the body itself when it is not registered or
    // there is no geometry. Destroy: unregisters a registered body.
    static bool AddDynamicObstacle(SMapGeometry* geometry, SGeoAgent* agent);
    static SGeoAgent* UpdateDynamicObstacle(SGeoAgent* agent, SMapGeometry* geometry);
    static void DestroyDynamicObstacle(SGeoAgent* agent, SMapGeometry* geometry);
    // The body registered through this wrapper whose handle a query reported
    // as its hit value (SGeoAgent::id); null for 0, for the static world's
    // values and for bodies registered through another wrapper. Its owner
    // field leads to the world object.
    const SGeoAgent* FindObstacle(int32_t hit) const;

    int32_t CellsX() const { return m_nCellsX; }
    int32_t CellsY() const { return m_nCellsY; }
    int32_t MapId() const { return m_nMapId; }
    int32_t Handle() const { return m_nHandle; }
    IGeometry* Geometry() const { return m_pGeometry; }
    bool IsBusy() const { return m_nBusy.load() != 0; }

private:
    // The record a query hands the library: the body (or an empty one), the
    // filter, the handle and the exclusion handle when the body has one.
    SGeoQuery MakeQuery(const SGeoAgent* agent, const SGeoAgent& local, int32_t filter) const;

    int32_t m_nCellsX = 0;
    int32_t m_nCellsY = 0;
    int32_t m_nReserved[2] = {0, 0};
    std::atomic<int32_t> m_nBusy{0};
    int32_t m_nMapId = 0;
    int32_t m_nRef = 0;
    IGeometry* m_pGeometry = nullptr;
    int32_t m_nHandle = -1;
    int32_t m_nMask = kGeoMaskAll;
    // Registered bodies by the handle the library gave them.
    std::unordered_map<int32_t, SGeoAgent*> m_bodies;
};
