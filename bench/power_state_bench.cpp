// The power module: a full state of 44 powers (message 142, sub-id 6: the
// store room's 20 places and the three equipment rooms' 8 each, with a full
// ex-store) applied to the local player's collection, against only reading
// the same bytes into plain records. Each applied iteration starts from an
// empty collection (its records back in the pool outside the timing).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/byte_order.h"
#include "base/le_reader.h"
#include "core/logic_pools.h"
#include "item/player_power.h"
#include "item/power.h"
#include "item/power_mgr.h"
#include "player/player.h"
#include "player/player_set.h"
#include "tests/logic/item/power_mgr_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPowers = 44;
constexpr uint32_t kExStore = 16;

Bytes FullState()
{
    Bytes m(kPowerSyncHeadLen + 4 * kExStore + kPowerEntryLen * kPowers, 0);
    m[0] = kMsgPower;
    m[1] = kPowerSubSync;
    m[3] = kExStore;
    m[4] = kPowers;
    m[5] = 3;  // winger level: all three equipment rooms usable
    const uint8_t open[4] = {20, 8, 8, 8};
    for (int r = 0; r < 4; ++r)
        m[8 + r] = open[r];
    for (uint32_t k = 0; k < kExStore; ++k)
        StoreLe32(m.data() + kPowerSyncHeadLen + 4 * k, 1 + k % 3);
    uint8_t* e = m.data() + kPowerSyncHeadLen + 4 * kExStore;
    for (uint32_t k = 0; k < kPowers; ++k, e += kPowerEntryLen) {
        // Store room: every template; equipment rooms: template 3 has no
        // group, so no group rule refuses a place.
        const uint32_t room = k < 20 ? 0 : 1 + (k - 20) / 8;
        const uint32_t pos = k < 20 ? k : (k - 20) % 8;
        e[0] = static_cast<uint8_t>(room);
        e[1] = static_cast<uint8_t>(pos);
        e[2] = 1;
        StoreLe32(e + 3, 1000 + k);
        StoreLe32(e + 7, room == 0 ? 1 + k % 3 : powertest::kShard);
        StoreLe32(e + 11, 10 * k);
    }
    return m;
}

struct PlainEntry {
    uint8_t room, pos, level;
    uint32_t id, templateId;
    int32_t exp;
};

struct StateWorld {
    powertest::PowerWorld tables;
    SPowerMgr mgr;
    SPlayer* me = nullptr;
    Bytes state = FullState();

    StateWorld()
    {
        if (gPlayers.GetCapacity() < 1 && SCreatePlayerPoolOfPlayers(1) != 1)
            std::abort();
        me = gPlayers.New<SPlayer>();
        if (me == nullptr)
            std::abort();
        me->Id = 7;
        me->GetPowerList().Reset(0);
    }
    ~StateWorld()
    {
        me->GetPowerList().Clear();
        gPlayers.Free();
    }
};

void BM_PowerFullStateApply(benchmark::State& state)
{
    StateWorld world;
    SPlayerPowerList& list = world.me->GetPowerList();
    for (auto _ : state) {
        world.mgr.OnMessage(world.state.data(), static_cast<uint32_t>(world.state.size()));
        state.PauseTiming();
        if (list.RecordCount() != kPowers)
            state.SkipWithError("the full state was not applied");
        list.Clear();
        list.Reset(0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPowers));
}
BENCHMARK(BM_PowerFullStateApply)->Unit(benchmark::kMicrosecond);

void BM_PowerFullStateApply_Baseline(benchmark::State& state)
{
    const Bytes bytes = FullState();
    PlainEntry entries[kPowers];
    uint32_t exStore[kExStore];
    for (auto _ : state) {
        SLeReader in(bytes.data(), static_cast<uint32_t>(bytes.size()));
        in.Skip(3);
        const uint8_t e = in.U8();
        const uint8_t n = in.U8();
        in.Skip(kPowerSyncHeadLen - 5);
        for (uint32_t k = 0; k < e && k < kExStore; ++k)
            exStore[k] = in.U32();
        for (uint32_t k = 0; k < n && k < kPowers; ++k) {
            PlainEntry& p = entries[k];
            p.room = in.U8();
            p.pos = in.U8();
            p.level = in.U8();
            p.id = in.U32();
            p.templateId = in.U32();
            p.exp = in.I32();
        }
        if (!in.Ok())
            state.SkipWithError("short");
        benchmark::DoNotOptimize(entries);
        benchmark::DoNotOptimize(exStore);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPowers));
}
BENCHMARK(BM_PowerFullStateApply_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
