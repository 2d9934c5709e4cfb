// The action machines of a full view in the NPC set's 25 ms tick, against
// the same tick on a geometry that answers at once.
//
// All 778 objects of the pool stand in a loaded map, each a registered
// dynamic obstacle (a cylinder of its figure), and run a move along a lane
// of their own (started again whenever one ends); the set's 25 ms tick
// steps them: the step loop, the locomotion re-aiming its impulse and body,
// the support check, the moves through the map's cells.
//
// Project: the map's geometry is a world that answers by looking: a flat
// floor that points on it touch, traces in steps of 8 units, and every
// registered body tested by each point of a trace (the geometry the tests
// run on, its record switched off). Baseline: the same objects and moves in
// a map whose geometry answers at once with the floor's answers (the ground
// at 0 under every point, every move reaches its target, feet on the floor
// touch it), so the difference is the geometry's own work. The counter
// gives each tick's wall time in percent of its 25 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/fixed_math.h"
#include "bench/npc_view.h"
#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "core/logic_pools.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_geometry.h"
#include "tests/logic/map/map_test_util.h"
#include "tests/platform/geometry_fake.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/world_seams.h"

namespace {

constexpr double kBudgetSeconds = 0.025;
constexpr int32_t kLanes = 160;       // objects side by side, 200 units apart
constexpr int32_t kLaneLength = 4000;  // each runs this far and back
constexpr int32_t kRowSpacing = 6000;  // rows of lanes
constexpr int32_t kMapSide = 40000;
constexpr int32_t kRunStep = 40;

// A geometry that answers every query at once: the floor at height 0 under
// every point, nothing in the way.
class InstantGeometry final : public IGeometry {
public:
    int32_t QueryGround(int32_t, int32_t, const SGeoQuery&, SGeoResult*, int32_t* height, int32_t startHeight,
                        int32_t, int32_t) override
    {
        if (startHeight < 0)
            return 0;
        *height = 0;
        return 1;
    }
    int32_t FindGroundNear(const SPoint3& p, int32_t, int32_t, int32_t, const SGeoQuery&, SPoint3* out,
                           int32_t) override
    {
        *out = SPoint3{p.x, p.y, 0};
        return 1;
    }
    int32_t FindPath(const SPoint3& target, const SPoint3&, SGeoPath* path, SGeoResult* result, int32_t,
                     const SGeoQuery&, int32_t, int32_t, int32_t, int32_t) override
    {
        if (path->capacity < 1)
            return 0;
        path->points[0] = target;
        path->count = 1;
        result->point = target;
        return 1;
    }
    void Trace(float, float, float z, float ex, float ey, const SGeoQuery&, float* ox, float* oy, float* oz, int32_t,
               int32_t, int32_t) override
    {
        *ox = ex;
        *oy = ey;
        *oz = z;
    }
    // A move goes its step length toward the target, as the library's does.
    int32_t MoveAlong(const SPoint3& start, const SPoint3& target, const SGeoQuery&, int32_t step,
                      SGeoResult* result, int32_t, int32_t, int32_t, int32_t) override
    {
        SPoint3 end{target.x, target.y, start.z};
        const double dx = double(end.x) - start.x, dy = double(end.y) - start.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (step > 0 && length > step) {
            end.x = static_cast<int32_t>(start.x + dx * step / length);
            end.y = static_cast<int32_t>(start.y + dy * step / length);
        }
        result->kind = 0;
        result->point = end;
        return 1;
    }
    int32_t Sweep(const SPoint3&, const SPoint3& target, const SGeoQuery&, SGeoResult* result, int32_t, int32_t,
                  int32_t) override
    {
        result->kind = 0;
        result->point = target;
        result->flags = 0;
        return 1;
    }
    void SegmentTrace(float, float, float, float ex, float ey, float ez, const SGeoQuery&, float* ox, float* oy,
                      float* oz, int32_t, int32_t, int32_t) override
    {
        *ox = ex;
        *oy = ey;
        *oz = ez;
    }
    int32_t RayCast(const SPoint3&, const SPoint3&, const SGeoQuery&, SGeoResult*, int32_t, int32_t) override
    {
        return 0;
    }
    int32_t Overlap(SGeoResult*, const SGeoShape&, const SGeoQuery&, int32_t, int32_t, int32_t) override { return 0; }
    int32_t TestPoint(const SPoint3& pos, const SGeoQuery&, SGeoResult*, int32_t, int32_t) override
    {
        return pos.z == 0 ? 1 : 0;
    }
    int32_t GetPoint(SPoint3*, const SPoint3&, int32_t) override { return 0; }
    void GetExtent(int32_t* first, int32_t* second) override { *first = *second = 0; }
    int32_t PlanMove(const SPoint3&, int32_t, const SGeoQuery&, int32_t, SGeoResult*, int32_t, int32_t) override
    {
        return 0;
    }
    void AddObstacle(int32_t, SGeoAgent* agent) override { agent->id = ++m_lastId; }
    SGeoAgent* UpdateObstacle(SGeoAgent* agent) override { return agent; }
    void RemoveObstacle(SGeoAgent* agent) override { agent->id = 0; }

private:
    int32_t m_lastId = 0;
};

class InstantLibrary final : public IGeometryLibrary {
public:
    IGeometry* CreateGeometry(const char*, int32_t* handle, const SGeoMapSize&) override
    {
        *handle = 1;
        return &m_geometry;
    }
    void ReleaseGeometry(IGeometry*, int32_t) override {}
    int32_t ReadObstacle(const char*, const char*, void*, int32_t) override { return 0; }
    void PreloadSphere(const SPoint3&, int32_t, int32_t) override {}

private:
    InstantGeometry m_geometry;
};

// A table of the reader block replaced for the program's life.
void InstallTable(int32_t slot, STabConfigCreator& creator, const std::vector<cfgtest::Row>& rows)
{
    cfgtest::TablePtr table = cfgtest::ParseRows(creator, rows);
    SGetClientCfgList().m_fixed[slot] = new maptest::FixedReader(table.release());
}

// Two maps, one over each geometry, and the whole pool in view: template 1
// blocks (npcta_barrier 1), figure 1 is a cylinder of radius 40 and height
// 180 that runs 40 units a step. Built once; the objects move between the
// maps.
struct World {
    zktest::CallLog log;
    zktest::FakeGeometryLibrary looking{log};
    InstantLibrary instant;
    std::unique_ptr<maptest::ScopedMapTemplate> maps;
    SMap* lookingMap = nullptr;
    SMap* instantMap = nullptr;
    SNpcSet* set = nullptr;

    World()
    {
        if (!g_MathUtility.IsBuilt())
            g_MathUtility.Init();
        log.recording = false;
        looking.groundTouches = true;
        looking.moveByStep = true;
        maptest::MapRow row;
        row.width = row.height = std::to_string(kMapSide);
        maps = std::make_unique<maptest::ScopedMapTemplate>(std::vector<maptest::MapRow>{row, row});
        InstallTable(SCfgSlotOf(kNpcTemplateName), gNpcTemplateSetCreator, {{{kNpcTaBarrier, "1"}}});
        InstallTable(SCfgSlotOf(kNpcFigureName), gNpcFigureSetCreator,
                     {{{kNpcFigureR, "40"},
                       {kNpcFigureH, "180"},
                       {kNpcFigureRunDistance, std::to_string(kRunStep)},
                       {kNpcFigureWalkDistance, "20"}}});
        if (gMaps.Create<SMap>(2) != 1 || SCreateMapCellPool(0) != 1)
            return;
        SInstallWorldSeams();
        SResetGeometryCache();
        lookingMap = LoadMap(0, 1, &looking);
        instantMap = LoadMap(1, 2, &instant);
        if (lookingMap == nullptr || instantMap == nullptr)
            return;
        set = npcbench::MakeView([](SNpc& npc, uint32_t) {
            npc.m_nTemplateId = 1;
            npc.m_nSync[kSyncBaseFigure] = 1;
            npc.m_nSync[kSyncActSpeed] = 100;
            npc.m_attrs[2].parts[kNpcAttrPartFinal] = 100;  // run speed percent
            npc.m_attrs[3].parts[kNpcAttrPartFinal] = 100;  // walk speed percent
            npc.m_nSync[kSyncStateFlags] |= kNpcStateBlocks;
        });
    }

    static SMap* LoadMap(int32_t slot, int32_t mapId, IGeometryLibrary* library)
    {
        SSetGeometryLibrary(library);
        SMap* map = gMaps.New<SMap>();
        if (map == nullptr || gMaps.IndexOf(map) != slot || !SMap::Init(slot, map, mapId, 0))
            return nullptr;
        return map;
    }

    // Every object leaves the map it stands in and stands idle at the start
    // of its lane in `map`, a registered obstacle.
    bool EnterAll(SMap* map)
    {
        for (const auto& [id, index] : set->m_ids) {
            SNpc* npc = SGetNpcRecord(index);
            if (npc->m_nMapIndex != -1) {
                npc->UnregisterObstacle();
                SGetMapInSlot(npc->m_nMapIndex)->UnlinkNpcFromCell(npc->m_nCellIndex, npc->m_nIndex);
                npc->m_nMapIndex = -1;
            }
            const int32_t lane = static_cast<int32_t>(id) % kLanes;
            const int32_t row = static_cast<int32_t>(id) / kLanes;
            const SPoint3 start{1000 + lane * 200, 1000 + row * kRowSpacing, 0};
            npc->m_nMapIndex = map->SlotIndex;
            if (!map->LinkNpcToCell(npc->m_nIndex, map->GetCellIndex(start)))
                return false;
            npc->SetPositionRaw(start, 0, 0);
            npc->RegisterObstacle();
            npc->m_action.StopToIdle(1);
        }
        return true;
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

// Starts a move to the other end of its lane for every object not moving;
// the number started.
int64_t KeepMoving(SNpcSet* set)
{
    int64_t started = 0;
    for (const auto& [id, index] : set->m_ids) {
        SNpc* npc = SGetNpcRecord(index);
        SNpcAction& a = npc->m_action;
        if (a.current.kind == npcdo_run)
            continue;
        const int32_t base = 1000 + static_cast<int32_t>(id) / kLanes * kRowSpacing;
        const int32_t y = npc->m_pos.y < base + kLaneLength / 2 ? base + kLaneLength : base;
        a.StartMove(npc->m_pos.x, y, 0, 0);
        started += a.current.kind == npcdo_run ? 1 : 0;
    }
    return started;
}

void RunTicks(benchmark::State& state, bool looking)
{
    World& w = TheWorld();
    if (w.set == nullptr) {
        state.SkipWithError("no world: NPC pool, maps or geometry missing");
        return;
    }
    if (!w.EnterAll(looking ? w.lookingMap : w.instantMap)) {
        state.SkipWithError("an object could not enter the map");
        return;
    }
    int64_t started = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        started += KeepMoving(w.set);
        w.set->Tick25();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.set->m_ids.size()));
    // Wall time of one tick in percent of the 25 ms it runs in.
    if (state.iterations() > 0)
        state.counters["pct_of_25ms"] =
            100.0 * elapsed.count() / static_cast<double>(state.iterations()) / kBudgetSeconds;
    // Moves started per tick: a move runs its lane in 100 steps, so about
    // 778 / 200 a tick once every object runs; many more would mean moves
    // cut short.
    state.counters["starts_per_tick"] = benchmark::Counter(static_cast<double>(started),
                                                           benchmark::Counter::kAvgIterations);
}

void BM_ActionTick25_Moving(benchmark::State& state) { RunTicks(state, true); }
void BM_ActionTick25_Moving_Baseline(benchmark::State& state) { RunTicks(state, false); }

} // namespace

BENCHMARK(BM_ActionTick25_Moving);
BENCHMARK(BM_ActionTick25_Moving_Baseline);
BENCHMARK_MAIN();
