// Parse speed of the tab reader on a 10 MB table, against the plain way of
// reading one: std::getline per row and a split at TAB into strings.
#include "pak/tab_file.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "bench/getline_split.h"

namespace {

constexpr size_t kTableBytes = 10u * 1024u * 1024u;

// A configuration-like table: a header row, then rows of ids, levels, names,
// empty cells and short descriptions, CR LF line ends.
const std::string& Table()
{
    static const std::string table = [] {
        std::string t;
        t.reserve(kTableBytes + 512);
        t += "ID\tName\tLevel\tMax Level\tIcon\tQuality\tPrice\tFlags\tNote\tDesc\r\n";
        uint64_t state = 0x243F6A8885A308D3ull;
        auto next = [&]() {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<uint32_t>(state >> 33);
        };
        for (uint32_t id = 1; t.size() < kTableBytes; ++id) {
            t += std::to_string(id);
            t += "\titem_";
            t += std::to_string(next() % 100000);
            t += '\t';
            t += std::to_string(next() % 120);
            t += '\t';
            t += std::to_string(next() % 120);
            t += "\ticon/item/";
            t += std::to_string(next() % 5000);
            t += ".spk\t";
            t += std::to_string(next() % 6);
            t += '\t';
            t += std::to_string(next() % 1000000);
            t += '\t';
            t += std::to_string(next());
            t += "\t\t";   // an empty note
            t.append(10 + next() % 60, static_cast<char>('a' + next() % 26));
            t += "\r\n";
        }
        return t;
    }();
    return table;
}

void BM_TabParse(benchmark::State& state)
{
    const std::string& text = Table();
    int rows = 0;
    for (auto _ : state) {
        STabCtrl tab;
        tab.Parse(text.data(), text.size());
        rows = tab.GetRowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_TabParse)->Unit(benchmark::kMillisecond);

void BM_GetlineSplit(benchmark::State& state)
{
    const std::string& text = Table();
    size_t rowsOut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::istringstream in(text);
        state.ResumeTiming();
        const std::vector<std::vector<std::string>> rows = GetlineSplitRows(in);
        rowsOut = rows.size();
        benchmark::DoNotOptimize(rowsOut);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["rows"] = static_cast<double>(rowsOut);
}
BENCHMARK(BM_GetlineSplit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
