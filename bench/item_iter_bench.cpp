// Walking a full bag and warehouse (120 + 240 = 360 items) the way the
// scripts do, list:BeginIter() then list:NextIter(-1) until nil, against
// the same walk in C++ through the item list and against iterating a
// std::map of the same items (id to item). The Lua walk pays for 361
// binding calls and one user object pushed per item.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <lua.hpp>

#include "bench/lua_loop.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "luaapi/client_all.h"
#include "player/player.h"
#include "player/player_set.h"
#include "tests/logic/item/item_world.h"
#include "tolua++.h"

namespace {

// Medicine kind with a stack limit of 20. Counts 1 + n % 20 stay within 1 to 20.
constexpr SItemKind kHerb{1, 1, 0, 0};
constexpr int32_t kBagSlots = 120;
constexpr int32_t kStoreSlots = 240;
constexpr int32_t kItems = kBagSlots + kStoreSlots;

itemtest::Cells Row(const SItemKind& k)
{
    return {{kItemAttrName, "herb"},
            {kItemAttrGeneral, std::to_string(k.general)},
            {kItemAttrDetail, std::to_string(k.detail)},
            {kItemAttrParticular, std::to_string(k.particular)},
            {kItemAttrLevel, std::to_string(k.level)},
            {kItemAttrStack, "20"},
            {kItemAttrActiveType, "0"},
            {kItemRandomAttrTypeMethod, "0"}};
}

// A player whose bag and warehouse are open to their full size and full;
// a Lua state with client_all that knows the list as `List`.
struct FullBoxes {
    FullBoxes()
    {
        itemtest::ItemTables t;
        t.templates["itemmedicine"] = {Row(kHerb)};
        if (SCreatePlayerPoolOfPlayers(0) != 1)
            std::abort();
        items = std::make_unique<itemtest::ItemWorld>(t);
        player = gPlayers.New<SPlayer>();
        if (player == nullptr)
            std::abort();
        player->Id = 1;
        SPlayerItemList& list = player->GetItemList();
        list.Reset(gPlayers.IndexOf(player));
        // Both boxes are opened to full size before filling, because AddItem uses columns up to
        // 119 and 239.
        list.Box(SPlayerItemList::kBagBox).Reset(kBagSlots);
        list.Box(SPlayerItemList::kStoreBox).Reset(kStoreSlots);
        for (int32_t n = 0; n < kItems; ++n) {
            // The first 120 items go to bag columns 0 to 119 and the rest to the warehouse; n =
            // 130 lands in warehouse column 10.
            const int32_t place = n < kBagSlots ? kPosItemBox : kPosStore;
            const int32_t column = n < kBagSlots ? n : n - kBagSlots;
            // Ids step by 7 from 50000 up to 52513 for n = 359. They are distinct, and they rise
            // with n, so byId walks in insertion order.
            const auto id = static_cast<uint32_t>(50000 + n * 7);
            const int32_t index = SCreateItem(id, kHerb, 1 + n % 20);
            // Any failed creation or placement aborts, so no benchmark ever times a partly filled
            // world.
            if (index < 0 || !list.AddItem(index, place, column, 0, 0))
                std::abort();
            byId[id] = SGetItem(index);
        }
        // This is a Lua state of its own, with only the standard libraries and client_all opened.
        L = luaL_newstate();
        luaL_openlibs(L);
        if (client_all_open(L) != 1)
            std::abort();
        tolua_pushusertype(L, &list, "SPlayerItemList");
        lua_setglobal(L, "List");
        // Walk(k) makes k full walks and returns the number of items seen; BM_ScriptWalk runs it
        // once per iteration.
        if (luaL_dostring(L, "function Walk(k) local l, n = List, 0 for i = 1, k do l:BeginIter() "
                             "local it = l:NextIter(-1) while it do n = n + 1 it = l:NextIter(-1) end end "
                             "return n end") != 0)
            std::abort();
    }
    // The Lua state holds a user object pointing into the player's list, so it is closed before
    // the list is cleared and the player pool is freed.
    ~FullBoxes()
    {
        lua_close(L);
        player->GetItemList().Clear();
        items.reset();
        gPlayers.Free();
    }

    std::unique_ptr<itemtest::ItemWorld> items;
    SPlayer* player = nullptr;
    std::map<uint32_t, SItem*> byId;
    lua_State* L = nullptr;
};

void BM_ScriptWalk(benchmark::State& state)
{
    FullBoxes world;
    for (auto _ : state)
        RunLuaLoop(world.L, "Walk", 1);
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_ListWalkInCpp(benchmark::State& state)
{
    FullBoxes world;
    SPlayerItemList& list = world.player->GetItemList();
    for (auto _ : state) {
        int32_t n = 0;
        list.BeginIter();
        // NextIter returns null once both boxes are exhausted, which ends the walk.
        while (SItem* item = list.NextIter(kPosMaskAll)) {
            benchmark::DoNotOptimize(item);
            ++n;
        }
        // A short walk marks the run failed rather than reporting a cheaper figure.
        if (n != kItems)
            state.SkipWithError("the walk missed items");
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// byId is filled with the same 360 items, so this measures only the tree walk.
void BM_StdMapBaseline(benchmark::State& state)
{
    FullBoxes world;
    for (auto _ : state) {
        int32_t n = 0;
        for (const auto& [id, item] : world.byId) {
            benchmark::DoNotOptimize(item);
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

}  // namespace

BENCHMARK(BM_ScriptWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListWalkInCpp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMapBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
