// The item template tables: the kind-to-row lookup of the template index
// against a plain index (a sorted vector of kind records searched by binary
// search), and loading the 44 tables from the item bundle against reading
// the same texts with std::getline and a split at TAB.
#include "config/item_templates.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/getline_split.h"
#include "config/res_bundle.h"

namespace {

constexpr int32_t kRowsPerTable = 200;

struct Lcg {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t Next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
};

// A template-like table text: the declared header, a line of update flags,
// then rows whose kind columns match the table's slot, mostly numbers, some
// empty cells and a few texts.
std::string TableText(int32_t table, Lcg& rng)
{
    const STabConfigCreator& decl = *SItemTemplateTableCreator(table);
    const auto& cols = decl.GetSchema().columns;
    std::string t;
    for (size_t c = 0; c < cols.size(); ++c)
        t += (c ? "\t" : "") + cols[c].name;
    t += "\r\n";
    for (size_t c = 0; c < cols.size(); ++c)
        t += c ? "\t0" : "0";
    t += "\r\n";
    const bool isTemplate = table < kItemTemplateTableCount;
    for (int32_t r = 1; r <= kRowsPerTable; ++r) {
        for (size_t c = 0; c < cols.size(); ++c) {
            if (c)
                t += '\t';
            if (cols[c].type == kCfgColStr) {
                if (c == 0 || rng.Next() % 4 == 0)
                    t += "name_" + std::to_string(table) + "_" + std::to_string(r);
            } else if (isTemplate && c == kItemAttrParticular) {
                t += std::to_string(r);
            } else if (rng.Next() % 3 != 0) {
                t += std::to_string(rng.Next() % 100000);
            }
        }
        t += "\r\n";
    }
    return t;
}

struct Fixture {
    std::vector<std::pair<std::string, std::string>> files;  // path, text
    size_t bytes = 0;
    ILogicCfgMgr* mgr = nullptr;
    SCfgReaderMap names;
    SItemTemplateIndex index;

    Fixture()
    {
        Lcg rng;
        for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i) {
            files.emplace_back(kItemTemplateTables[i].path, TableText(i, rng));
            bytes += files.back().second.size();
        }
        std::string b(4, '\0');
        for (const auto& [path, data] : files) {
            b += path;
            b += '\0';
            const uint32_t n = static_cast<uint32_t>(data.size());
            for (int k = 0; k < 4; ++k)
                b += static_cast<char>((n >> (8 * k)) & 0xFF);
            b += data;
        }
        SLoadBundleBytes(b.data(), b.size(), kBundleItem);
        mgr = SCreateLogicCfgMgr();
        SRegisterItemTemplateCfgs(mgr);
        mgr->LoadAll();
        index.Fetch(mgr, &names);
        index.BuildIndex();
    }
};

Fixture& Data()
{
    static Fixture f;
    return f;
}

// Kinds to look up: mostly templates that exist, some beyond the rows, some
// of kinds without a table.
std::vector<SItemKind> Kinds()
{
    Lcg rng;
    std::vector<SItemKind> kinds;
    for (int i = 0; i < 4096; ++i) {
        const uint32_t pick = rng.Next() % 10;
        const int32_t row = static_cast<int32_t>(rng.Next() % (kRowsPerTable + 20)) + 1;
        if (pick < 7)
            kinds.push_back({0, static_cast<int32_t>(rng.Next() % 27), row, 1});
        else if (pick < 9)
            kinds.push_back({static_cast<int32_t>(1 + rng.Next() % 6), row, 0, 0});
        else
            kinds.push_back({static_cast<int32_t>(7 + rng.Next() % 5), row, row, 0});
    }
    return kinds;
}

void BM_FindTemplate(benchmark::State& state)
{
    const SItemTemplateIndex& index = Data().index;
    const std::vector<SItemKind> kinds = Kinds();
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const SCfgRowPos pos = index.FindTemplate(kinds[i++ & 4095]);
        found += pos.reader != nullptr;
        benchmark::DoNotOptimize(pos);
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindTemplate);

// The plain index: every template row's kind record (the lookup's key, with
// the level dropped) and its position, sorted, searched by binary search.
void BM_FindInSortedVector(benchmark::State& state)
{
    struct Entry {
        int32_t general, detail, particular;
        SCfgRowPos pos;
    };
    std::vector<Entry> entries;
    const SItemTemplateIndex& index = Data().index;
    for (int32_t s = 0; s <= kItemSlotStone; ++s) {
        ILogicCfgReader* reader = index.Slot(s);
        ILogicCfg* t = reader ? reader->GetCfg() : nullptr;
        for (int32_t r = 0; r < SCfgGetRowCount(t); ++r) {
            static constexpr int32_t kGenreOfSlot[] = {5, 1, 3, 2, 4, 6};  // slots 0, 28 .. 32
            const int32_t g = s == kItemSlotHorse ? kGenreOfSlot[0]
                              : s < kItemSlotMedicine ? kItemGenreEquip
                                                      : kGenreOfSlot[s - kItemSlotMedicine + 1];
            // Non-equipment kinds are found by detail only.
            const int32_t p = g == kItemGenreEquip ? r + 1 : 0;
            entries.push_back({g, g == kItemGenreEquip ? s - kItemSlotEquip0 : r + 1, p, {r, reader}});
        }
    }
    auto key = [](const Entry& e) { return std::tie(e.general, e.detail, e.particular); };
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
    const std::vector<SItemKind> kinds = Kinds();
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const SItemKind& k = kinds[i++ & 4095];
        const int32_t p = k.general == kItemGenreEquip ? k.particular : 0;
        const auto want = std::make_tuple(k.general, k.detail, p);
        auto it = std::lower_bound(entries.begin(), entries.end(), want,
                                   [&](const Entry& e, const auto& w) { return key(e) < w; });
        SCfgRowPos pos;
        if (it != entries.end() && key(*it) == want)
            pos = it->pos;
        found += pos.reader != nullptr;
        benchmark::DoNotOptimize(pos);
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindInSortedVector);

// The 44 tables, each read from the item bundle and parsed into its rows.
void BM_LoadTemplateTables(benchmark::State& state)
{
    Fixture& f = Data();
    int64_t rows = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i) {
            ILogicCfg* t = SItemTemplateTableCreator(i)->Create();
            t->ReadFile();
            t->Parse(nullptr);
            rows += SCfgGetRowCount(t);
            t->Release();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.bytes));
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadTemplateTables)->Unit(benchmark::kMillisecond);

// The same texts with std::getline per line and a split at TAB into strings.
void BM_LoadGetlineSplit(benchmark::State& state)
{
    Fixture& f = Data();
    int64_t rows = 0;
    for (auto _ : state) {
        for (const auto& [path, text] : f.files) {
            std::istringstream in(text);
            const std::vector<std::vector<std::string>> table = GetlineSplitRows(in);
            rows += static_cast<int64_t>(table.size()) - 2;
            benchmark::DoNotOptimize(table);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.bytes));
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadGetlineSplit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
