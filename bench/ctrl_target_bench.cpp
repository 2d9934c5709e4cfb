// Target switching over a full NPC pool against a plain distance loop.
//
// All 778 pool slots are live NPCs scattered up to 2,500 units around the
// avatar (slot 0), so about half lie within the 2,048-unit pick range. Each
// SwitchTarget call scans the pool through the world interface (slot in
// use, server id, squared distance: three virtual calls a slot) and moves
// to the next NPC outward, wrapping (a second scan) when none is left. The
// baseline runs the same pick over the same positions held in a plain
// array, so the ratio is the cost of asking the world slot by slot.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "control/player_ctrl_mgr.h"
#include "tests/logic/control/ctrl_world_fake.h"

namespace {

constexpr int32_t kSlots = 778;
constexpr int64_t kRangeSq = 4194304;

std::vector<SPoint3> Positions()
{
    std::vector<SPoint3> out(kSlots);
    uint32_t seed = 12345;
    auto next = [&seed](int32_t span) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(2 * span + 1)) - span;
    };
    out[0] = SPoint3{0, 0, 0};
    for (int32_t i = 1; i < kSlots; ++i)
        out[i] = SPoint3{next(1800), next(1800), next(200)};
    return out;
}

int64_t DistSq(const SPoint3& a, const SPoint3& b)
{
    const int64_t dx = int64_t{a.x} - b.x, dy = int64_t{a.y} - b.y, dz = int64_t{a.z} - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Every slot live, held in arrays.
class PoolWorld final : public ctrltest::FakeCtrlWorld {
public:
    explicit PoolWorld(zktest::CallLog& log) : FakeCtrlWorld(log), pos(Positions()) {}
    bool IsNpcInUse(int32_t npc) override { return npc >= 0 && npc < kSlots; }
    uint32_t NpcServerId(int32_t npc) override { return static_cast<uint32_t>(npc) + 1000; }
    int64_t GetDistSq(int32_t a, int32_t b) override { return DistSq(pos[a], pos[b]); }
    int32_t GetTargetNpc() override { return target; }
    void SetTargetNpc(int32_t npc) override { target = npc; }

    std::vector<SPoint3> pos;
    int32_t target = -1;
};

void BM_SwitchTarget(benchmark::State& state)
{
    zktest::CallLog log;
    PoolWorld world(log);
    ctrltest::ScopedCtrlWorld installed(&world);
    SClientPlayerCtrMgr ctrl;
    ctrl.Init();
    for (auto _ : state) {
        ctrl.SwitchTarget();
        benchmark::DoNotOptimize(world.target);
    }
    state.SetItemsProcessed(state.iterations() * kSlots);
}
BENCHMARK(BM_SwitchTarget);

// One pass of the same pick over the array; -1 when nothing qualifies.
int32_t PlainPick(const std::vector<SPoint3>& pos, int32_t current, int64_t last, int64_t* found)
{
    int64_t best = kRangeSq;
    int32_t pick = -1;
    for (int32_t slot = 1; slot < kSlots; ++slot) {
        if (slot == current)
            continue;
        const int64_t d = DistSq(pos[0], pos[slot]);
        if (d >= last && d < best) {
            best = d;
            pick = slot;
        }
    }
    *found = best;
    return pick;
}

void BM_SwitchTarget_Baseline(benchmark::State& state)
{
    const std::vector<SPoint3> pos = Positions();
    int32_t target = -1;
    int64_t last = -1;
    for (auto _ : state) {
        int64_t d = 0;
        int32_t pick = PlainPick(pos, target, last, &d);
        if (pick < 0)
            pick = PlainPick(pos, target, -1, &d);
        if (pick >= 0) {
            target = pick;
            last = d;
        }
        benchmark::DoNotOptimize(target);
    }
    state.SetItemsProcessed(state.iterations() * kSlots);
}
BENCHMARK(BM_SwitchTarget_Baseline);

} // namespace

BENCHMARK_MAIN();
