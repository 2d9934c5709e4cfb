// The route finder's search through teleport traps against one direct path.
//
// The map has 50 traps that lead back into it. The search's direct path
// fails; the first 49 traps land where no path reaches the target, the 50th
// lands behind the wall, and the way to it is direct. Each search so asks
// the geometry for 52 paths (direct, 50 landings, the way to the trap). The
// baseline finds the target by its direct path (one query). The geometry
// answers from a table of laid paths, so the figures are the search's own
// cost and its number of path queries ("paths" counter, per search).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "control/route_finder.h"
#include "map/map.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/logic/control/route_geometry_fake.h"
#include "tests/logic/control/route_tables_fixture.h"

namespace {

constexpr int32_t kMap = 1;
constexpr int32_t kTraps = 50;
constexpr SPoint3 kFrom{1000, 1000, 0};
constexpr SPoint3 kTo{9000, 1000, 0};

// The map, its geometry, the traps and the walker, set up once per run.
struct RouteWorld {
    zktest::CallLog log;
    ctrltest::RouteGeometryLibrary lib{log};
    ctrltest::FakeCtrlWorld world{log};
    std::unique_ptr<maplinks::ScopedMapTables> tables;
    SMap map;

    explicit RouteWorld(bool throughTraps)
    {
        if (!g_MathUtility.IsBuilt())
            g_MathUtility.Init();
        SSetGeometryLibrary(&lib);
        SResetGeometryCache();
        lib.geometry.record = false;

        std::vector<ctrltest::Trap> traps;
        std::vector<SPoint3> landings;
        for (int32_t i = 1; i <= kTraps; ++i) {
            traps.push_back(ctrltest::Trap{SPoint3{3000, 100 * i, 0}, kMap, i});
            landings.push_back(i < kTraps ? SPoint3{2000, 100 * i, 0} : SPoint3{7000, 1000, 0});
        }
        maplinks::MapTables t = ctrltest::SceneMaps({5});
        t.traps[kMap] = ctrltest::TrapRows(traps);
        t.revives[kMap] = ctrltest::ReviveRows(landings);
        tables = std::make_unique<maplinks::ScopedMapTables>(t);
        map.MapId = kMap;
        map.Geometry.Init(kMap);
        map.Geometry.AddRef();
        world.walker.map = &map;
        world.npcPos[0] = kFrom;
        SSetPlayerCtrlWorld(&world);
        if (throughTraps) {
            lib.geometry.LayStraight(landings.back(), kTo, 20);
            lib.geometry.LayStraight(kFrom, traps.back().pos, 20);
        } else {
            lib.geometry.LayStraight(kFrom, kTo, 40);
        }
    }
    ~RouteWorld()
    {
        map.Geometry.Release();
        map.MapId = 0;
        SSetPlayerCtrlWorld(nullptr);
        SFreeGeometryCache();
        SSetGeometryLibrary(nullptr);
    }
};

void RunSearch(benchmark::State& state, bool throughTraps)
{
    RouteWorld w(throughTraps);
    SCtrlRouteFinder finder;
    finder.Reset(0);
    std::vector<SPoint3> out(kRouteCapacity);
    int32_t points = 0;
    for (auto _ : state) {
        std::set<int32_t> used;
        std::string script;
        points = finder.SearchRoute(kFrom, kTo, out.data(), kRouteCapacity, &used, w.world.walker, &script);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (points != 40)
        state.SkipWithError("the search found no route of 40 points");
    state.counters["paths"] =
        benchmark::Counter(static_cast<double>(w.lib.geometry.pathQueries), benchmark::Counter::kAvgIterations);
}

void BM_SearchRoute(benchmark::State& state)
{
    RunSearch(state, true);
}

void BM_SearchRoute_Baseline(benchmark::State& state)
{
    RunSearch(state, false);
}

} // namespace

BENCHMARK(BM_SearchRoute);
BENCHMARK(BM_SearchRoute_Baseline);
BENCHMARK_MAIN();
