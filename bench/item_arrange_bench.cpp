// Sorting a full treasure bag (280 slots) by move requests against a plain
// stable sort of its entries.
//
// The arrangement does more than sort: the stacking pass, the placing pass
// with its position table, and a move check per planned move (the sends
// themselves fail without a connection, so their cost is not in the
// figure). The baseline sorts the same entries with the same keys.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/logic_pools.h"
#include "item/item.h"
#include "item/item_move.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "player/player.h"
#include "player/player_set.h"
#include "tests/logic/item/item_world.h"

namespace {

constexpr SItemKind kKinds[] = {{1, 1, 0, 0}, {1, 2, 0, 0}, {1, 3, 0, 0}, {2, 1, 0, 0}, {0, 2, 1, 1}};

itemtest::Cells Row(const SItemKind& k, int stack)
{
    return {{kItemAttrName, "item"},
            {kItemAttrGeneral, std::to_string(k.general)},
            {kItemAttrDetail, std::to_string(k.detail)},
            {kItemAttrParticular, std::to_string(k.particular)},
            {kItemAttrLevel, std::to_string(k.level)},
            {kItemAttrStack, std::to_string(stack)},
            {kItemAttrActiveType, "0"},
            {kItemRandomAttrTypeMethod, "0"}};
}

// A player with a full treasure bag of random items: partial stacks of
// three medicines, a material and equipment, random sort values and colours.
struct BagWorld {
    BagWorld()
    {
        itemtest::ItemTables t;
        t.templates["itemmedicine"] = {Row(kKinds[0], 20), Row(kKinds[1], 20), Row(kKinds[2], 20)};
        t.templates["itemmaterial"] = {Row(kKinds[3], 1)};
        t.templates["itemarmorup"] = {Row(kKinds[4], 1)};
        if (SCreatePlayerPoolOfPlayers(0) != 1)
            std::abort();
        items = std::make_unique<itemtest::ItemWorld>(t);
        player = gPlayers.New<SPlayer>();
        if (player == nullptr)
            std::abort();
        player->Id = 1;
        SPlayerItemList& list = player->GetItemList();
        list.Reset(gPlayers.IndexOf(player));
        std::mt19937 rng(280);
        for (int32_t column = 0; column < 280; ++column) {
            const SItemKind& kind = kKinds[rng() % 5];
            const int32_t count = kind.general == 1 ? static_cast<int32_t>(1 + rng() % 20) : 1;
            const int32_t index = SCreateItem(static_cast<uint32_t>(10000 + column), kind, count);
            if (index < 0 || !list.AddItem(index, kPosTreasureBag, column, 0, 0))
                std::abort();
            SItem* item = SGetItem(index);
            item->fields[kItemFldReserved7] = static_cast<int32_t>(rng() % 4);
            item->SetColor(static_cast<int32_t>(rng() % 3));
        }
    }
    ~BagWorld()
    {
        player->GetItemList().Clear();
        items.reset();
        gPlayers.Free();
    }

    std::unique_ptr<itemtest::ItemWorld> items;
    SPlayer* player = nullptr;
};

void BM_ArrangeFullTreasureBag(benchmark::State& state)
{
    BagWorld world;
    SPlayerItemList& list = world.player->GetItemList();
    const int32_t order = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
        list.ReqArrange(kPosTreasureBag, order);
    state.SetItemsProcessed(state.iterations() * 280);
}

void BM_ArrangeFullTreasureBag_Baseline(benchmark::State& state)
{
    BagWorld world;
    const SItemBox& box = *world.player->GetItemList().BoxOfPlace(kPosTreasureBag);
    const int32_t order = static_cast<int32_t>(state.range(0));
    std::vector<SArrangeSlot> entries;
    for (auto _ : state) {
        entries.clear();
        for (int32_t slot = 0; slot < box.OpenCount(); ++slot)
            if (const SItem* item = box.LiveAt(slot)) {
                SArrangeSlot e;
                e.occupied = true;
                e.poolIndex = item->GetPoolIndex();
                e.sortValue = static_cast<uint32_t>(item->Field(kItemFldReserved7));
                e.general = item->GetGeneral();
                e.detail = item->GetDetail();
                e.colour = item->GetColor();
                entries.push_back(e);
            }
        std::stable_sort(entries.begin(), entries.end(),
                         [order](const SArrangeSlot& x, const SArrangeSlot& y) { return SArrangeBefore(x, y, order); });
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * 280);
}

} // namespace

BENCHMARK(BM_ArrangeFullTreasureBag)->Arg(0)->Arg(1);
BENCHMARK(BM_ArrangeFullTreasureBag_Baseline)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
