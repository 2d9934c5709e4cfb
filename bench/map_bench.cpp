// A map cell's lists and the grid's nearby cells against the plain ways.
//
// Link/unlink: a cell holding 200 NPCs takes one out (wherever it stands)
// and puts it back at the end, as an NPC crossing cells does; the baseline
// is a std::vector with find, erase and push_back. Nearby cells: the cells
// within 512 units of points spread over a 36 x 36 grid; the baseline
// computes all nine cells around the point's cell with bounds checks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "map/map_cell.h"
#include "map/map_cell_grid.h"

namespace {

constexpr int32_t kNpcs = 200;
constexpr int32_t kOrder = 1024;

// Every NPC index below the bench's count is live.
class AllLive final : public SNoMapCellObjects {
public:
    bool IsNpcValid(int32_t npc) override { return npc >= 0 && npc < 4096; }
};

AllLive g_live;

bool EnsureCellPool()
{
    static const bool made = [] {
        SSetMapCellObjects(&g_live);
        return SCreateMapCellPool(0) == 1;
    }();
    return made;
}

// Which NPC leaves and comes back each time: spread over the whole list.
std::vector<int32_t> MoveOrder()
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> pick(0, kNpcs - 1);
    std::vector<int32_t> order(kOrder);
    for (int32_t& o : order)
        o = pick(rng);
    return order;
}

void BM_CellLinkUnlink(benchmark::State& state)
{
    if (!EnsureCellPool()) {
        state.SkipWithError("no cell pool");
        return;
    }
    SMapCell* cell = SMapCell::Create();
    SMapCell::Setup(cell, 0, 0, 0, 0);
    for (int32_t i = 0; i < kNpcs; ++i)
        SMapCell::LinkNpc(cell, i);
    const std::vector<int32_t> order = MoveOrder();
    size_t k = 0;
    for (auto _ : state) {
        const int32_t npc = order[k++ & (kOrder - 1)];
        benchmark::DoNotOptimize(SMapCell::UnlinkNpc(cell, npc));
        benchmark::DoNotOptimize(SMapCell::LinkNpc(cell, npc));
    }
    SMapCell::Destroy(cell);
}

void BM_CellLinkUnlink_Baseline(benchmark::State& state)
{
    std::vector<int32_t> npcs;
    for (int32_t i = 0; i < kNpcs; ++i)
        npcs.push_back(i);
    const std::vector<int32_t> order = MoveOrder();
    size_t k = 0;
    for (auto _ : state) {
        const int32_t npc = order[k++ & (kOrder - 1)];
        auto it = std::find(npcs.begin(), npcs.end(), npc);
        if (it != npcs.end())
            npcs.erase(it);
        npcs.push_back(npc);
        benchmark::DoNotOptimize(npcs.data());
    }
}

constexpr int32_t kGridSide = 36;

std::vector<SPoint3> GridPoints()
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> coord(0, kGridSide * kMapCellSize - 1);
    std::vector<SPoint3> points(kOrder);
    for (SPoint3& p : points)
        p = SPoint3{coord(rng), coord(rng), 0};
    return points;
}

void BM_NearbyCells(benchmark::State& state)
{
    if (!EnsureCellPool()) {
        state.SkipWithError("no cell pool");
        return;
    }
    SMapCellGrid grid;
    if (!grid.Init(0, kGridSide * kMapCellSize, kGridSide * kMapCellSize)) {
        state.SkipWithError("no grid");
        return;
    }
    const std::vector<SPoint3> points = GridPoints();
    SMapCell* out[kMaxNearbyCells];
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid.GetNearbyCells(out, kMaxNearbyCells, 512, points[k++ & (kOrder - 1)]));
        benchmark::DoNotOptimize(out[0]);
    }
}

void BM_NearbyCells_Baseline(benchmark::State& state)
{
    const std::vector<SPoint3> points = GridPoints();
    int32_t out[kMaxNearbyCells];
    size_t k = 0;
    for (auto _ : state) {
        const SPoint3& p = points[k++ & (kOrder - 1)];
        const int32_t c = p.x / kMapCellSize, r = p.y / kMapCellSize;
        int32_t n = 0;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t nc = c + dx, nr = r + dy;
                if (nc >= 0 && nc < kGridSide && nr >= 0 && nr < kGridSide)
                    out[n++] = nc + nr * kGridSide;
            }
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out[0]);
    }
}

} // namespace

BENCHMARK(BM_CellLinkUnlink);
BENCHMARK(BM_CellLinkUnlink_Baseline);
BENCHMARK(BM_NearbyCells);
BENCHMARK(BM_NearbyCells_Baseline);

BENCHMARK_MAIN();
