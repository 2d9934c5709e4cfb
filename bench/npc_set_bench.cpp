// The NPC set's message dispatch and its 25 ms tick against the plain ways.
//
// Messages: a stream of fixed-layout object messages (life and mana, kind,
// heading, level) spread over a full view, applied through OnMessage; the
// baseline decodes the same bytes with the bounded reader and does nothing
// with them. Tick: one 25 ms tick over a full pool of 778 objects in view;
// the baseline walks the same id map and touches each index.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/byte_order.h"
#include "base/le_reader.h"
#include "bench/npc_view.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr int32_t kMessages = 4096;

// The NPC set with every slot of the pool in view (the own avatar among
// them), built once.
SNpcSet* FullView()
{
    static SNpcSet* set = npcbench::MakeView([](SNpc&, uint32_t) {});
    return set;
}

struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> lengths;
};

const Stream& Messages()
{
    static const Stream stream = [] {
        Stream s;
        std::mt19937 rng(11);
        std::uniform_int_distribution<uint32_t> id(1, kNpcPoolSize);
        const uint8_t kinds[] = {32, 73, 78, 85};
        const uint32_t lengths[] = {21, 7, 9, 7};
        for (int32_t n = 0; n < kMessages; ++n) {
            const int k = n % 4;
            std::vector<uint8_t> m(lengths[k], 0);
            m[0] = kinds[k];
            StoreLe32(m.data() + 1, id(rng));
            StoreLe16(m.data() + 5, static_cast<uint16_t>(rng()));
            s.offsets.push_back(static_cast<uint32_t>(s.bytes.size()));
            s.lengths.push_back(lengths[k]);
            s.bytes.insert(s.bytes.end(), m.begin(), m.end());
        }
        return s;
    }();
    return stream;
}

void BM_NpcMessages(benchmark::State& state)
{
    SNpcSet* set = FullView();
    if (set == nullptr) {
        state.SkipWithError("no NPC pool");
        return;
    }
    const Stream& s = Messages();
    size_t k = 0;
    for (auto _ : state) {
        const size_t n = k++ % kMessages;
        set->OnMessage(s.bytes.data() + s.offsets[n], s.lengths[n]);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_NpcMessages_Baseline(benchmark::State& state)
{
    const Stream& s = Messages();
    size_t k = 0;
    for (auto _ : state) {
        const size_t n = k++ % kMessages;
        SLeReader in(s.bytes.data() + s.offsets[n], s.lengths[n]);
        const uint8_t id = in.U8();
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(in.U32());
        while (in.Remaining() >= 4)
            benchmark::DoNotOptimize(in.U32());
        while (in.Remaining() > 0)
            benchmark::DoNotOptimize(in.U8());
        benchmark::DoNotOptimize(in.Ok());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_NpcTick25(benchmark::State& state)
{
    SNpcSet* set = FullView();
    if (set == nullptr) {
        state.SkipWithError("no NPC pool");
        return;
    }
    for (auto _ : state)
        set->Tick25();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set->m_ids.size()));
}

void BM_NpcTick25_Baseline(benchmark::State& state)
{
    SNpcSet* set = FullView();
    if (set == nullptr) {
        state.SkipWithError("no NPC pool");
        return;
    }
    for (auto _ : state) {
        for (const auto& [id, index] : set->m_ids)
            benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set->m_ids.size()));
}

} // namespace

BENCHMARK(BM_NpcMessages);
BENCHMARK(BM_NpcMessages_Baseline);
BENCHMARK(BM_NpcTick25);
BENCHMARK(BM_NpcTick25_Baseline);
BENCHMARK_MAIN();
