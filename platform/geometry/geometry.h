#pragma once
#include <cstdint>

#include "base/fixed_math.h"

// The map geometry of the graphics library: ground height, point tests,
// swept movement, traces, path search and the dynamic obstacles of moving
// bodies. The client never reads a geometry file; it names a map's scene
// resource to the library, which loads the geometry and hands back an
// object and a handle. The library also reads the obstacle of an animation
// from an obstacle file when the client names it.
//
// Everything here is called on the thread that runs the logic.

// A moving body a query is made for.
struct SGeoAgent {
    int32_t exclusion = 0;   // obstacle the queries ignore; 0: none
    int32_t registered = 0;  // 1 while the body is a dynamic obstacle of a geometry
    SPoint3 pos;             // where the body stands
    int32_t radius = 0;      // its collision cylinder
    int32_t height = 0;
    // While the body is a dynamic obstacle the library names it by a handle
    // of its own, written here by AddObstacle and cleared by RemoveObstacle
    // (0: none). A query that meets the body reports that handle as its hit
    // value; the library never reports a registered body's handle for the
    // static world.
    int32_t id = 0;
    // Who the body is: the pool index of the world object it belongs to
    // (-1: none). The library never reads it; the client finds the owner of
    // a hit through it.
    int32_t owner = -1;
};

// What the client hands every query.
struct SGeoQuery {
    int32_t kind = 0;                  // kGeoQueryTrace for the plane trace, else 0
    const SGeoAgent* agent = nullptr;  // never null: an empty record when no body is given
    int32_t filter = 0;                // the caller's collision filter
    int32_t handle = -1;               // the map's geometry handle
    int32_t exclusion = 0;             // obstacle to ignore when useExclusion is 1
    int32_t useExclusion = 0;
    SPoint3 start;                     // the start of a trace, truncated to whole units
};
inline constexpr int32_t kGeoQueryTrace = 5;

// What a query answers besides its result.
struct SGeoResult {
    int32_t kind = 0;      // kGeoResultStopped: the query was stopped or hit something
    SPoint3 point;         // the reached or hit point
    int32_t hitValue = 0;  // what was hit: a body's handle (SGeoAgent::id), else the library's own value
    uint32_t flags = 0;    // what stopped a sweep (kGeoSweep* bits)
    int32_t count = 0;     // ray casts: how many things the ray met
};
inline constexpr int32_t kGeoResultStopped = 2;
inline constexpr uint32_t kGeoSweepWall = 0x2;
inline constexpr uint32_t kGeoSweepSlope = 0x4;
inline constexpr uint32_t kGeoSweepHeight = 0x8;

// A path search answer: the caller's buffer, filled in walking order (the
// first point is the first to walk to from the start; the last is the target
// or the nearest point reached), never past its capacity.
struct SGeoPath {
    SPoint3* points = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
};

// A shape for the overlap test: a vertical cylinder.
struct SGeoShape {
    SPoint3 center;
    int32_t radius = 0;
    int32_t height = 0;
    // A swept shape (a capsule) reaches halfLength on each side of the
    // centre along heading and pitch; 0 is the plain cylinder.
    int32_t halfLength = 0;
    int32_t heading = 0;
    int32_t pitch = 0;
};

// The size of the world a geometry is created for.
struct SGeoMapSize {
    int32_t width = 0;   // world units; -1 when the map's table gives none
    int32_t height = 0;
    int32_t reserved = 0;
};

// One map's geometry object. The library owns it: it is given back through
// IGeometryLibrary::ReleaseGeometry, never deleted by the client. `mask`
// selects the obstacle layers a query sees (1 static, 2 dynamic).
class IGeometry {
public:
    // The ground under (x, y), looked for downward from `startHeight`:
    // non-zero when found, its height in `height`.
    virtual int32_t QueryGround(int32_t x, int32_t y, const SGeoQuery& query, SGeoResult* result, int32_t* height,
                                int32_t startHeight, int32_t extra, int32_t mask) = 0;
    // Standing ground within a box of the given half sizes around a point:
    // non-zero when found, the point in `out`.
    virtual int32_t FindGroundNear(const SPoint3& point, int32_t boxX, int32_t boxY, int32_t boxZ,
                                   const SGeoQuery& query, SPoint3* out, int32_t mask) = 0;
    // A walkable path from `start` to `target`: non-zero when one was found.
    virtual int32_t FindPath(const SPoint3& target, const SPoint3& start, SGeoPath* path, SGeoResult* result,
                             int32_t reserved, const SGeoQuery& query, int32_t nodeLimit, int32_t value,
                             int32_t reserved2, int32_t mask) = 0;
    // A trace over the ground toward (ex, ey): the reached point in the outputs.
    virtual void Trace(float x, float y, float z, float ex, float ey, const SGeoQuery& query, float* outX,
                       float* outY, float* outZ, int32_t value, int32_t value2, int32_t mask) = 0;
    // A body moving from `start` toward `target` by at most `step` units:
    // the point it reaches in the result.
    virtual int32_t MoveAlong(const SPoint3& start, const SPoint3& target, const SGeoQuery& query, int32_t step,
                              SGeoResult* result, int32_t value, int32_t mask, int32_t value2,
                              int32_t value3) = 0;
    // A body swept from `start` to `target` in one piece.
    virtual int32_t Sweep(const SPoint3& start, const SPoint3& target, const SGeoQuery& query, SGeoResult* result,
                          int32_t shape, int32_t value, int32_t mask) = 0;
    // A straight trace in three dimensions: the reached point in the outputs.
    virtual void SegmentTrace(float x, float y, float z, float ex, float ey, float ez, const SGeoQuery& query,
                              float* outX, float* outY, float* outZ, int32_t shape, int32_t value,
                              int32_t mask) = 0;
    // A ray: non-zero when it hit something (point, value and count in the result).
    virtual int32_t RayCast(const SPoint3& start, const SPoint3& end, const SGeoQuery& query, SGeoResult* result,
                            int32_t extra, int32_t mask) = 0;
    // Whether a shape overlaps anything.
    virtual int32_t Overlap(SGeoResult* result, const SGeoShape& shape, const SGeoQuery& query, int32_t value,
                            int32_t value2, int32_t mask) = 0;
    // What is at a position (kGeoResultStopped with its value when something).
    virtual int32_t TestPoint(const SPoint3& pos, const SGeoQuery& query, SGeoResult* result, int32_t extra,
                              int32_t mask) = 0;
    // The point that the obstacle `id` (a body's handle, or a named point
    // of the scene) gives for a position: where a body at `pos` stands on
    // it. Non-zero when it gives one.
    virtual int32_t GetPoint(SPoint3* out, const SPoint3& pos, int32_t id) = 0;
    virtual void GetExtent(int32_t* first, int32_t* second) = 0;
    // A short planned move from a start.
    virtual int32_t PlanMove(const SPoint3& start, int32_t startValue, const SGeoQuery& query, int32_t value,
                             SGeoResult* result, int32_t value2, int32_t mask) = 0;
    // Dynamic obstacles: a body becomes one, follows its moves, and goes.
    virtual void AddObstacle(int32_t handle, SGeoAgent* agent) = 0;
    virtual SGeoAgent* UpdateObstacle(SGeoAgent* agent) = 0;
    virtual void RemoveObstacle(SGeoAgent* agent) = 0;

protected:
    virtual ~IGeometry() = default;
};

// The library's side that makes geometry objects and reads obstacle files.
class IGeometryLibrary {
public:
    // The geometry of a scene; `handle` (preset to -1 by the caller) receives
    // its handle. Null when the library cannot make one.
    virtual IGeometry* CreateGeometry(const char* sceneName, int32_t* handle, const SGeoMapSize& size) = 0;
    virtual void ReleaseGeometry(IGeometry* geometry, int32_t handle) = 0;
    // The obstacle of one animation in an obstacle file; `scratch` is the
    // caller's work buffer of `size` bytes. The answer is the library's value.
    virtual int32_t ReadObstacle(const char* path, const char* animation, void* scratch, int32_t size) = 0;
    // Loads the scene around a point ahead of a walk.
    virtual void PreloadSphere(const SPoint3& center, int32_t radius, int32_t flag) = 0;

protected:
    virtual ~IGeometryLibrary() = default;
};

// The library the logic uses; null while there is none (no graphics object,
// or one without geometry). Set by the client interface from the graphics
// object it is given; tests set their own. Setting takes no ownership.
void SSetGeometryLibrary(IGeometryLibrary* library);
IGeometryLibrary* SGetGeometryLibrary();
