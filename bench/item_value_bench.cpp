// An item's value computed afresh (the 118 value settings, the appended
// attributes of the item and its stones, the batch sums) against the cached
// value that the item lists read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "item/item.h"
#include "item/item_pool.h"
#include "tests/logic/item/item_fixture.h"

namespace {

struct Fixture {
    std::unique_ptr<itemtest::ItemWorld> world;
    SItem* blade = nullptr;

    Fixture()
    {
        itemtest::ItemTables tables = itemtest::FixtureTables();
        // Every value entry in use, as in the game's settings.
        for (int i = 0; i < kItemValEntryCount; ++i) {
            tables.itemCfg[{kItemCfgValueSettings, SItemValAttrTypeKey(i)}] = std::to_string(i);
            tables.itemCfg[{kItemCfgValueSettings, SItemValTypeKey(i)}] = std::to_string(i % 2);
            tables.itemCfg[{kItemCfgValueSettings, SItemValValueKey(i)}] = "30";
        }
        world = std::make_unique<itemtest::ItemWorld>(tables);
        blade = SGetItem(SCreateItem(0, itemtest::kBlade, 1));
        blade->SetRandomRoll(50);
        blade->fields[kItemFldSelectedAttr] = 0;
        blade->batches[0] = {1, 50};
        blade->batches[1] = {2, 100};
        blade->CalcBatchValues();
        blade->slots = {SCreateItem(0, itemtest::kStoneA, 1), SCreateItem(0, itemtest::kStoneC, 1), -1};
    }
};

Fixture& Get()
{
    static Fixture f;
    return f;
}

void BM_ItemValueCold(benchmark::State& state)
{
    SItem& blade = *Get().blade;
    for (auto _ : state) {
        blade.valueCache = -1;
        benchmark::DoNotOptimize(blade.GetCachedValue());
    }
}
BENCHMARK(BM_ItemValueCold);

void BM_ItemValueCached(benchmark::State& state)
{
    SItem& blade = *Get().blade;
    blade.GetValue();
    for (auto _ : state)
        benchmark::DoNotOptimize(blade.GetCachedValue());
}
BENCHMARK(BM_ItemValueCached);

} // namespace

BENCHMARK_MAIN();
