// Random cell reads of a loaded tab table against a plain vector of ints.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "config/logic_cfg.h"
#include "config/tab_config.h"

namespace {

constexpr int kRows = 10000;
constexpr int kIntColumns = 6;
constexpr int kStrColumns = 2;
constexpr size_t kProbes = 4096;  // a power of two

std::string ColumnName(char kind, int c)
{
    std::string name(1, kind);
    name.append(std::to_string(c));
    return name;
}

struct Fixture {
    STabConfigCreator creator{"bench"};
    ILogicCfgMgr* mgr = nullptr;
    ILogicCfgReader* reader = nullptr;
    ILogicCfg* table = nullptr;
    std::vector<int32_t> plain;      // the same integers, row after row
    std::vector<int32_t> probeRow;
    std::vector<int32_t> probeColumn;

    Fixture()
    {
        // Appended piece by piece: GCC 12 warns falsely about "x" + string.
        std::string text;
        for (int c = 0; c < kIntColumns; ++c)
            text.append(ColumnName('I', c)).append("\t");
        for (int c = 0; c < kStrColumns; ++c)
            text.append(ColumnName('S', c)).append(c + 1 < kStrColumns ? "\t" : "\r\n");
        text.append("0\r\n");
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kIntColumns; ++c) {
                const int32_t v = r * 31 + c;
                plain.push_back(v);
                text.append(std::to_string(v)).append("\t");
            }
            for (int c = 0; c < kStrColumns; ++c) {
                text.append("name_").append(std::to_string(r)).append("_").append(std::to_string(c));
                text.append(c + 1 < kStrColumns ? "\t" : "\r\n");
            }
        }
        for (int c = 0; c < kIntColumns; ++c)
            creator.AddIntColumn(ColumnName('I', c).c_str());
        for (int c = 0; c < kStrColumns; ++c)
            creator.AddStrColumn(ColumnName('S', c).c_str());

        // Loaded by the manager from a private temporary file.
        char path[kPathBufSize];
        if (!SMakeTempName(path, "cfgbench"))
            std::abort();
        SFileHandle h = SCreateFile(path);
        uint32_t written = 0;
        SWriteFile(h, text.data(), &written, static_cast<uint32_t>(text.size()));
        SCloseFile(h);
        creator.SetPath(path);
        mgr = SCreateLogicCfgMgr();
        if (!mgr->Register("bench", &creator, 0) || !mgr->LoadAll())
            std::abort();
        reader = mgr->GetReader("bench");
        table = reader->GetCfg();
        SDeletePath(path);

        std::mt19937 rng(12345);
        std::uniform_int_distribution<int32_t> row(0, kRows - 1);
        std::uniform_int_distribution<int32_t> col(0, kIntColumns - 1);
        for (size_t i = 0; i < kProbes; ++i) {
            probeRow.push_back(row(rng));
            probeColumn.push_back(col(rng));
        }
    }
    ~Fixture()
    {
        reader->Release();
        mgr->Release();
    }
};

Fixture& Data()
{
    static Fixture f;
    return f;
}

void BM_PlainVectorInt(benchmark::State& state)
{
    Fixture& f = Data();
    size_t i = 0;
    for (auto _ : state) {
        const size_t p = i++ & (kProbes - 1);
        benchmark::DoNotOptimize(
            f.plain[static_cast<size_t>(f.probeRow[p]) * kIntColumns + static_cast<size_t>(f.probeColumn[p])]);
    }
}
BENCHMARK(BM_PlainVectorInt);

void BM_CfgGetInt(benchmark::State& state)
{
    Fixture& f = Data();
    size_t i = 0;
    for (auto _ : state) {
        const size_t p = i++ & (kProbes - 1);
        benchmark::DoNotOptimize(SCfgGetInt(f.probeColumn[p], f.table, f.probeRow[p]));
    }
}
BENCHMARK(BM_CfgGetInt);

void BM_CfgGetStr(benchmark::State& state)
{
    Fixture& f = Data();
    size_t i = 0;
    for (auto _ : state) {
        const size_t p = i++ & (kProbes - 1);
        const char* s = SCfgGetStr(kIntColumns + (f.probeColumn[p] & 1), f.table, f.probeRow[p]);
        benchmark::DoNotOptimize(s[0]);  // touch the text, not only its address
    }
}
BENCHMARK(BM_CfgGetStr);

// As the client reads: the reader hands out its version on every access.
void BM_CfgGetIntThroughReader(benchmark::State& state)
{
    Fixture& f = Data();
    size_t i = 0;
    for (auto _ : state) {
        const size_t p = i++ & (kProbes - 1);
        benchmark::DoNotOptimize(SCfgGetInt(f.probeColumn[p], f.reader->GetCfg(), f.probeRow[p]));
    }
}
BENCHMARK(BM_CfgGetIntThroughReader);

} // namespace

BENCHMARK_MAIN();
