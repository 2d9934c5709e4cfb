// The guide robot's fight-target choice against a plain nearest-hostile loop.
//
// 200 NPCs stand in the nine map cells around the avatar: mostly hostile
// monsters, some friendly, some of kind 4 (near only), every tenth related
// to the main task, none with the fight-first function bit (so the choice
// looks at all of them). The choice walks the cells with their iteration
// cursors and applies every rule; the baseline walks the same 200 indices
// in a vector and keeps the nearest hostile one. Both ask the same world
// for distances and relations.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "control/player_ctrl_world.h"
#include "control/robot_mgr.h"
#include "map/map_cell.h"
#include "map/map_cell_grid.h"
#include "tests/logic/control/ctrl_world_fake.h"

namespace {

constexpr int32_t kNpcs = 200;
constexpr int32_t kMainTask = 700;
constexpr int32_t kAvatar = 0;

struct Npc {
    SPoint3 pos;
    int32_t kind = 3;
    int32_t relation = 8;
    bool related = false;
};

// The fake world's call log, built before the world that records into it.
struct BenchLog {
    zktest::CallLog calls;
};

// NPC 0 is the avatar; 1..200 the others, laid into nine cells.
class BenchWorld final : private BenchLog, public ctrltest::FakeCtrlWorld, public SNoMapCellObjects {
public:
    BenchWorld() : FakeCtrlWorld(calls)
    {
        npcs.resize(kNpcs + 1);
        npcs[kAvatar].pos = SPoint3{6000, 6000, 0};
        for (int32_t i = 1; i <= kNpcs; ++i) {
            Npc& n = npcs[static_cast<size_t>(i)];
            const int32_t cell = i % kMaxNearbyCells;
            n.pos = SPoint3{2000 + 4096 * (cell % 3) + (i * 37) % 4000, 2000 + 4096 * (cell / 3) + (i * 53) % 4000,
                            0};
            n.kind = i % 7 == 0 ? 4 : 3;
            n.relation = i % 5 == 0 ? 4 : 8;
            n.related = i % 10 == 3;
            cells[static_cast<size_t>(cell)].Npcs.Append(i);
            all.push_back(i);
        }
    }

    std::vector<Npc> npcs;
    std::array<SMapCell, kMaxNearbyCells> cells;
    std::vector<int32_t> all;

    const Npc& At(int32_t i) const { return npcs[static_cast<size_t>(i)]; }

    int32_t GetNearbyCells(int32_t, SMapCell** out, int32_t maxCount, int32_t) override
    {
        int32_t k = 0;
        for (; k < maxCount && k < kMaxNearbyCells; ++k)
            out[k] = &cells[static_cast<size_t>(k)];
        return k;
    }
    int64_t GetDistSq(int32_t a, int32_t b) override
    {
        const SPoint3& p = At(a).pos;
        const SPoint3& q = At(b).pos;
        const int64_t dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        return dx * dx + dy * dy + dz * dz;
    }
    int32_t GetRelation(int32_t, int32_t b) override { return At(b).relation; }
    int32_t NpcKind(int32_t npc) override { return At(npc).kind; }
    bool IsNpcDead(int32_t) override { return false; }
    int32_t NpcMapId(int32_t) override { return 1; }
    int32_t NpcActionKind(int32_t) override { return 0; }
    bool HasTaskRelation(int32_t npc, int32_t task) override { return task == kMainTask && At(npc).related; }
    int32_t GetCurMainTask() override { return kMainTask; }

    bool GetNpcPos(int32_t npc, SPoint3* out) override
    {
        *out = At(npc).pos;
        return true;
    }

    bool IsNpcValid(int32_t npc) override { return npc >= 0 && npc <= kNpcs; }
    bool IsLocalAvatar(int32_t npc) override { return npc == kAvatar; }
};

struct Installed {
    BenchWorld world;
    Installed()
    {
        SSetPlayerCtrlWorld(&world);
        SSetMapCellObjects(&world);
    }
    ~Installed()
    {
        SSetMapCellObjects(nullptr);
        SSetPlayerCtrlWorld(nullptr);
    }
};

void BM_RobotTargetChoice(benchmark::State& state)
{
    Installed installed;
    SClientRobotMgr robot;
    for (auto _ : state)
        benchmark::DoNotOptimize(robot.FindFightTarget());
    state.SetItemsProcessed(state.iterations() * kNpcs);
}
BENCHMARK(BM_RobotTargetChoice);

void BM_RobotTargetChoice_Baseline(benchmark::State& state)
{
    Installed installed;
    IPlayerCtrlWorld& world = SGetPlayerCtrlWorld();
    const std::vector<int32_t>& all = installed.world.all;
    for (auto _ : state) {
        int32_t best = -1;
        int64_t bestSq = kRobotSearchStartSq;
        for (int32_t npc : all) {
            if (world.GetRelation(kAvatar, npc) != 8)
                continue;
            const int64_t d = world.GetDistSq(kAvatar, npc);
            if (d < bestSq) {
                best = npc;
                bestSq = d;
            }
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * kNpcs);
}
BENCHMARK(BM_RobotTargetChoice_Baseline);

} // namespace

BENCHMARK_MAIN();
