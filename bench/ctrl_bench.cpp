// The player control's movement step with a held key against the bare trace
// it makes.
//
// BM_StepMovement runs the 10 ms step with the forward key held: the step
// count, the camera heading, the step length, the trace on the map geometry,
// the facing and blocked-way checks, the event and the walk to the reached
// point. The avatar has held the key for long enough that every step is the
// long one (400 units). BM_StepMovement_Baseline traces the same 400 units on
// the same geometry. Both geometries are the test library's flat ground,
// which traces in 8-unit steps, so the ratio is what the step adds around
// its trace. No client core exists: the event finds no scripts.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "control/player_ctrl_mgr.h"
#include "map/map.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/logic/control/route_tables_fixture.h"
#include "tests/platform/geometry_fake.h"

namespace {

constexpr int32_t kMap = 1;
constexpr SPoint3 kStart{8000, 8000, 0};
constexpr int32_t kRunDistance = 100;

// The avatar's moves are counted, not logged, so the figures are the
// control's own.
class BenchWorld final : public ctrltest::FakeCtrlWorld {
public:
    using FakeCtrlWorld::FakeCtrlWorld;
    void CmdMoveTo(const SPoint3&, int32_t) override { ++moves; }
    void ReqMoveTo(const SPoint3&, int32_t, int32_t) override { ++moves; }
    int32_t GetFigureRunDistance() override { return kRunDistance; }
    int64_t moves = 0;
};

struct CtrlWorld {
    zktest::CallLog log;
    zktest::FakeGeometryLibrary lib{log};
    BenchWorld world{log};
    std::unique_ptr<maplinks::ScopedMapTables> tables;
    SMap map;
    SClientPlayerCtrMgr ctrl;

    CtrlWorld()
    {
        if (!g_MathUtility.IsBuilt())
            g_MathUtility.Init();
        SSetGeometryLibrary(&lib);
        SResetGeometryCache();
        tables = std::make_unique<maplinks::ScopedMapTables>(ctrltest::SceneMaps({5}));
        map.MapId = kMap;
        map.Geometry.Init(kMap);
        map.Geometry.AddRef();
        world.walker.map = &map;
        world.walker.isPlayer = 1;
        world.npcPos[0] = kStart;
        SSetPlayerCtrlWorld(&world);
        ctrl.Init();
    }
    ~CtrlWorld()
    {
        map.Geometry.Release();
        map.MapId = 0;
        SSetPlayerCtrlWorld(nullptr);
        SFreeGeometryCache();
        SSetGeometryLibrary(nullptr);
    }
};

void BM_StepMovement(benchmark::State& state)
{
    CtrlWorld w;
    w.ctrl.keyMask = 4;
    w.ctrl.keyHoldTicks = 100;
    for (auto _ : state) {
        w.ctrl.StepMovement(false);
        w.log.Clear();
    }
    if (w.world.moves != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a step did not walk");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepMovement);

void BM_StepMovement_Baseline(benchmark::State& state)
{
    CtrlWorld w;
    const SPoint3 target{kStart.x + 4 * kRunDistance, kStart.y, kStart.z + 300};
    SPoint3 reached;
    for (auto _ : state) {
        w.map.Geometry.SweepFrom(kStart, target, nullptr, 0, 4 * kRunDistance, 0, 1, 0, &reached, nullptr);
        benchmark::DoNotOptimize(reached);
        w.log.Clear();
    }
    if (reached.x != target.x)
        state.SkipWithError("the trace did not reach the target");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepMovement_Baseline);

} // namespace

BENCHMARK_MAIN();
