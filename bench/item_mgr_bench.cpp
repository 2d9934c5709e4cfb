// The item module: an initial synchronisation of 810 items (message 104,
// gain type 0) into the local player's list with a script recorder that
// logs every item event, against the same without a script environment;
// and the name search over 5,000 templates against a plain substring scan
// of the template index's names.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_env.h"
#include "tests/logic/item/item_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Message 104 of a herb (or, for place 0, a blade) with gain type 0.
Bytes AddMessage(uint32_t id, int32_t place, int32_t column)
{
    // The buffer is zero-filled, so every byte not written below stays zero. Multi-byte fields are
    // little-endian at fixed offsets.
    Bytes m(kItemAddRecordFixedLen + 1, 0);
    // Place 0 gets the blade kind and every other place gets the herb kind.
    const SItemKind kind = place == 0 ? itemtest::kBlade : itemtest::kHerb;
    m[0] = kMsgItemAdd;
    StoreLe32(m.data() + 2, id);
    m[6] = static_cast<uint8_t>(kind.general);
    StoreLe16(m.data() + 7, static_cast<uint16_t>(kind.detail));
    StoreLe16(m.data() + 9, static_cast<uint16_t>(kind.particular));
    StoreLe16(m.data() + 11, static_cast<uint16_t>(kind.level));
    m[13] = static_cast<uint8_t>(place);
    StoreLe16(m.data() + 14, static_cast<uint16_t>(column));
    StoreLe16(m.data() + 26, 1);
    return m;
}

// The local player (no player set: slot 0 of the player pool with an id)
// and the 810 messages that fill its list.
struct SyncWorld {
    // As a member initialiser, the item world is built before the constructor body creates the
    // player.
    itemtest::ItemWorld items{itemtest::FixtureTables()};
    SPlayer* me = nullptr;
    std::vector<Bytes> sync;

    SyncWorld()
    {
        // A one-player pool is created only when the pool has no capacity yet. Any result other
        // than 1 aborts the run.
        if (gPlayers.GetCapacity() < 1 && SCreatePlayerPoolOfPlayers(1) != 1)
            std::abort();
        me = gPlayers.New<SPlayer>();
        if (me == nullptr)
            std::abort();
        me->Id = 7;
        // The list is reset before the loop below asks it for the size of each place.
        me->GetItemList().Reset(0);
        uint32_t id = 1;
        // There is one message per column of each of these ten places, with ids counting up from
        // 1. Nothing is added once kMaxItems messages exist.
        for (int32_t place : {1, 2, 3, 4, 7, 8, 9, 11, 12, 13})
            for (int32_t c = 0; c < me->GetItemList().GetSizeByPlace(place, 1); ++c)
                if (sync.size() < SPlayerItemList::kMaxItems)
                    sync.push_back(AddMessage(id++, place, c));
        // Any room left is filled with up to 31 blades at place 0, one per column, with ids
        // continuing from the places above.
        for (int32_t part = 0; part < 31 && sync.size() < SPlayerItemList::kMaxItems; ++part)
            sync.push_back(AddMessage(id++, 0, part));
    }
    // Clearing the list before freeing the pool leaves no items held by a released player.
    ~SyncWorld()
    {
        me->GetItemList().Clear();
        gPlayers.Free();
    }

    void Run(benchmark::State& state)
    {
        for (auto _ : state) {
            for (const Bytes& m : sync)
                items.Mgr().OnMessage(m.data(), static_cast<uint32_t>(m.size()));
            // The check and the reset are left out of the timing. Clearing and resetting the list
            // makes each iteration place the same items into an empty list rather than on top of
            // the previous ones.
            state.PauseTiming();
            if (g_Items.GetLiveCount() != static_cast<int32_t>(sync.size()))
                state.SkipWithError("the sync did not place every item");
            me->GetItemList().Clear();
            me->GetItemList().Reset(0);
            state.ResumeTiming();
        }
        // Each iteration counts one item per sync message.
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sync.size()));
    }
};

void BM_InitialSyncRecorded(benchmark::State& state)
{
    // No module factories are passed. A core result other than 1 aborts.
    SClientModuleFactories none;
    if (SNewClientCore(&none) != 1)
        std::abort();
    IScriptEnv* env = SGetScriptEnv();
    // Each logger answers any method name with a function that appends one line to the global
    // events table. For example, OnItemEvent.Added(3, 5) records "OnItemEvent.Added 3 5".
    env->DoString(R"(
      events = {}
      local function logger(category)
        return setmetatable({}, { __index = function(_, name)
          return function(...)
            local parts = { category .. "." .. name }
            for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
            events[#events + 1] = table.concat(parts, " ")
          end
        end })
      end
      OnItemEvent, OnCombatEvent, OnPlayerEvent = logger("OnItemEvent"), logger("OnCombatEvent"), logger("OnPlayerEvent")
      TaskEnv = logger("TaskEnv")
    )");
    {
        // The inner block destroys the world, clearing the list and freeing the pool, before the
        // core is deleted.
        SyncWorld world;
        world.Run(state);
    }
    SDeleteClientCore();
}
BENCHMARK(BM_InitialSyncRecorded)->Unit(benchmark::kMicrosecond);

void BM_InitialSyncRecorded_Baseline(benchmark::State& state)
{
    // The same sync runs with no client core and no script environment.
    SyncWorld world;
    world.Run(state);
}
BENCHMARK(BM_InitialSyncRecorded_Baseline)->Unit(benchmark::kMicrosecond);

// 5,000 medicine templates named "Potion NNNN" (every tenth "Elixir NNNN"),
// half of them exchangeable.
itemtest::ItemTables SearchTables()
{
    itemtest::ItemTables t = itemtest::FixtureTables();
    auto& rows = t.templates["itemmedicine"];
    rows.clear();
    for (int32_t i = 0; i < 5000; ++i) {
        char name[32];
        // The %04d padding gives names such as "Elixir 0010" for i = 10. So "Elixir 1" matches
        // only the generated Elixirs with i from 1000 to 1990, which is 100 names.
        std::snprintf(name, sizeof name, "%s %04d", i % 10 == 0 ? "Elixir" : "Potion", i);
        rows.push_back({{kItemAttrName, name},
                        {kItemAttrGeneral, "1"},
                        {kItemAttrDetail, std::to_string(1 + i)},
                        {kItemAttrParticular, "0"},
                        {kItemAttrLevel, "0"},
                        {kItemAttrStack, "20"},
                        {kItemAttrCanExchange, i % 2 == 0 ? "1" : "0"}});
    }
    return t;
}

void BM_SearchItemsByName(benchmark::State& state)
{
    itemtest::ItemWorld world(SearchTables());
    for (auto _ : state)
        benchmark::DoNotOptimize(world.Mgr().SearchItemsByName("Elixir 1"));
    // The found counter is the size of the last search result.
    state.counters["found"] = static_cast<double>(world.Mgr().GetSearchResult().size());
}
BENCHMARK(BM_SearchItemsByName)->Unit(benchmark::kMicrosecond);

void BM_SearchItemsByName_Baseline(benchmark::State& state)
{
    itemtest::ItemWorld world(SearchTables());
    std::vector<SItemKind> out;
    for (auto _ : state) {
        out.clear();
        // This scans the global template index, which holds the tables that the world above
        // installed.
        for (const auto& [name, kind] : SGetItemTemplateIndex().GetNameIndex())
            if (name.find("Elixir 1") != std::string::npos)
                out.push_back(kind);
        benchmark::DoNotOptimize(out.data());
    }
    // The found counter is the match count of the last iteration.
    state.counters["found"] = static_cast<double>(out.size());
}
BENCHMARK(BM_SearchItemsByName_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
