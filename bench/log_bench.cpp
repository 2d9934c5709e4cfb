// One log entry against the C library writing the same line: format, write
// and flush. Both write to files in a private temp folder.
#include "base/file_utils.h"
#include "base/log.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <string>

namespace {

// main sets this before any benchmark runs, and both benchmarks write their files under it.
std::string g_root;

void BM_LogLine(benchmark::State& state)
{
    SLog log((g_root + "/project.log").c_str());
    int i = 0;
    for (auto _ : state)
        log.Printf("loaded %s in %d ms", "settings/items.txt", ++i);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLine)->Unit(benchmark::kMicrosecond);

void BM_LogLine_Baseline(benchmark::State& state)
{
    // Mode "wb" truncates any earlier baseline file.
    FILE* f = std::fopen((g_root + "/baseline.log").c_str(), "wb");
    if (!f) {
        state.SkipWithError("cannot open the log file");
        return;
    }
    char line[512];
    int i = 0;
    for (auto _ : state) {
        // A fixed timestamp stands in for the one a log entry carries. Each line is far below 512
        // bytes, so n is the full length.
        const int n = std::snprintf(line, sizeof line, "%s -> loaded %s in %d ms\n", "2026-01-01 00:00:00",
                                    "settings/items.txt", ++i);
        std::fwrite(line, 1, static_cast<size_t>(n), f);
        // Flushing after every line makes each entry pay its own write, as each log entry is
        // measured to do.
        std::fflush(f);
    }
    std::fclose(f);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLine_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // mkdtemp replaces the XXXXXX in place. Failure ends the program with 1.
    char tmpl[] = "/tmp/zk_log_bench_XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    g_root = tmpl;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The folder and both log files are removed after every benchmark has run.
    SDeletePath(g_root.c_str());
    return 0;
}
