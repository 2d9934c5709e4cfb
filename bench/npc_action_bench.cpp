// The action machines of a full view in the NPC set's 25 ms tick.
//
// Moving: all 778 objects of the pool run a move (started again whenever
// one ends), and the set's 25 ms tick steps them: the step loop, the
// locomotion re-aiming its impulse and body every other step. The objects
// stand in no map, so every geometry query answers nothing (a no-op
// geometry). Baseline: the same tick over the same objects standing idle.
// The counter gives each tick's wall time in percent of its 25 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "base/fixed_math.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr double kBudgetSeconds = 0.025;

// Every pool slot in view, each moving between two points 4,000 units apart.
SNpcSet* MovingView()
{
    static SNpcSet* set = [] {
        if (!g_MathUtility.IsBuilt())
            g_MathUtility.Init();
        if (!SInitNpcPool())
            return static_cast<SNpcSet*>(nullptr);
        auto* s = new SNpcSet();
        for (uint32_t id = 1;; ++id) {
            const bool own = id == 1;
            const int32_t index = s->AllocSlot(own ? 1 : 0, nullptr);
            if (index < 0)
                break;
            SNpc* npc = SGetNpcRecord(index);
            npc->Init(index, id);
            npc->m_nId = id;
            npc->m_nIndex = index;
            npc->m_nPlayerSlot = own ? 0 : -1;
            npc->m_nSync[kSyncActSpeed] = 100;
            npc->m_pos = SPoint3{1000 + static_cast<int32_t>(id % 40) * 200, 1000, 0};
            s->m_ids[id] = index;
        }
        return s;
    }();
    return set;
}

// Starts a move toward the far side for every object that is not moving.
void KeepMoving(SNpcSet* set)
{
    for (const auto& [id, index] : set->m_ids) {
        SNpc* npc = SGetNpcRecord(index);
        SNpcAction& a = npc->m_action;
        if (a.current.kind == npcdo_run)
            continue;
        const int32_t y = npc->m_pos.y < 3000 ? 5000 : 1000;
        a.Begin(npcdo_run, 1, npc->m_pos.x, y, 0, 0);
        a.move.speed = 40;
        a.StartLocomotion(SPoint3{npc->m_pos.x, y, 0}, 3, 0, &a.move, 0, 0);
    }
}

void StandIdle(SNpcSet* set)
{
    for (const auto& [id, index] : set->m_ids)
        SGetNpcRecord(index)->m_action.StopToIdle(1);
}

void RunTicks(benchmark::State& state, bool moving)
{
    SNpcSet* set = MovingView();
    if (set == nullptr) {
        state.SkipWithError("no NPC pool");
        return;
    }
    if (!moving)
        StandIdle(set);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (moving)
            KeepMoving(set);
        set->Tick25();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set->m_ids.size()));
    // Wall time of one tick in percent of the 25 ms it runs in.
    if (state.iterations() > 0)
        state.counters["pct_of_25ms"] =
            100.0 * elapsed.count() / static_cast<double>(state.iterations()) / kBudgetSeconds;
}

void BM_ActionTick25_Moving(benchmark::State& state) { RunTicks(state, true); }
void BM_ActionTick25_Idle_Baseline(benchmark::State& state) { RunTicks(state, false); }

} // namespace

BENCHMARK(BM_ActionTick25_Moving);
BENCHMARK(BM_ActionTick25_Idle_Baseline);
BENCHMARK_MAIN();
