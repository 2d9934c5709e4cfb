#pragma once
#include <atomic>
#include <cstdint>

#include "platform/geometry/geometry.h"

// The geometry of this build: an empty flat world. Every scene gets an
// object whose ground lies at height 0 everywhere, where nothing blocks,
// every path is the straight line to its target (a move goes at most its
// length along it, and lands on the target when the length reaches it)
// and nothing is hit; every
// animation's obstacle is 0. Objects get handles counted up from 1, and so
// do the bodies registered with each object.
class SNullGeometry final : public IGeometry {
public:
    explicit SNullGeometry(const SGeoMapSize& size) : m_size(size) {}

    int32_t QueryGround(int32_t x, int32_t y, const SGeoQuery& query, SGeoResult* result, int32_t* height,
                        int32_t startHeight, int32_t extra, int32_t mask) override;
    int32_t FindGroundNear(const SPoint3& point, int32_t boxX, int32_t boxY, int32_t boxZ, const SGeoQuery& query,
                           SPoint3* out, int32_t mask) override;
    int32_t FindPath(const SPoint3& target, const SPoint3& start, SGeoPath* path, SGeoResult* result,
                     int32_t reserved, const SGeoQuery& query, int32_t nodeLimit, int32_t value, int32_t reserved2,
                     int32_t mask) override;
    void Trace(float x, float y, float z, float ex, float ey, const SGeoQuery& query, float* outX, float* outY,
               float* outZ, int32_t value, int32_t value2, int32_t mask) override;
    int32_t MoveAlong(const SPoint3& start, const SPoint3& target, const SGeoQuery& query, int32_t step,
                      SGeoResult* result, int32_t value, int32_t mask, int32_t value2, int32_t value3) override;
    int32_t Sweep(const SPoint3& start, const SPoint3& target, const SGeoQuery& query, SGeoResult* result,
                  int32_t shape, int32_t value, int32_t mask) override;
    void SegmentTrace(float x, float y, float z, float ex, float ey, float ez, const SGeoQuery& query, float* outX,
                      float* outY, float* outZ, int32_t shape, int32_t value, int32_t mask) override;
    int32_t RayCast(const SPoint3& start, const SPoint3& end, const SGeoQuery& query, SGeoResult* result,
                    int32_t extra, int32_t mask) override;
    int32_t Overlap(SGeoResult* result, const SGeoShape& shape, const SGeoQuery& query, int32_t value,
                    int32_t value2, int32_t mask) override;
    int32_t TestPoint(const SPoint3& pos, const SGeoQuery& query, SGeoResult* result, int32_t extra,
                      int32_t mask) override;
    int32_t GetPoint(SPoint3* out, const SPoint3& pos, int32_t id) override { return 0; }
    void GetExtent(int32_t* first, int32_t* second) override;
    int32_t PlanMove(const SPoint3& start, int32_t startValue, const SGeoQuery& query, int32_t value,
                     SGeoResult* result, int32_t value2, int32_t mask) override;
    void AddObstacle(int32_t handle, SGeoAgent* agent) override
    {
        ++m_obstacles;
        agent->id = ++m_lastObstacleId;
    }
    SGeoAgent* UpdateObstacle(SGeoAgent* agent) override { return agent; }
    void RemoveObstacle(SGeoAgent* agent) override
    {
        --m_obstacles;
        agent->id = 0;
    }

    const SGeoMapSize& Size() const { return m_size; }
    int32_t ObstacleCount() const { return m_obstacles; }

    ~SNullGeometry() override = default;

private:
    SGeoMapSize m_size;
    int32_t m_obstacles = 0;
    int32_t m_lastObstacleId = 0;
};

class SNullGeometryLibrary final : public IGeometryLibrary {
public:
    SNullGeometryLibrary() = default;
    ~SNullGeometryLibrary() override = default;

    IGeometry* CreateGeometry(const char* sceneName, int32_t* handle, const SGeoMapSize& size) override;
    void ReleaseGeometry(IGeometry* geometry, int32_t handle) override;
    int32_t ReadObstacle(const char* path, const char* animation, void* scratch, int32_t size) override
    {
        return 0;
    }
    void PreloadSphere(const SPoint3& center, int32_t radius, int32_t flag) override {}

    // Geometry objects alive now.
    int32_t LiveCount() const { return m_live.load(); }
    // The size of the map whose geometry was made last (0 x 0 before any):
    // the extent the scene shows.
    SGeoMapSize LastMapSize() const { return {m_lastWidth.load(), m_lastHeight.load(), 0}; }

private:
    std::atomic<int32_t> m_nextHandle{1};
    std::atomic<int32_t> m_lastWidth{0};
    std::atomic<int32_t> m_lastHeight{0};
    std::atomic<int32_t> m_live{0};
};
