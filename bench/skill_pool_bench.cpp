// The skill pool's memory: resident memory after the pool is created and
// after a character's worth and a crowd's worth of skill records are taken,
// against what all 199,168 records would take.
//
// Counters (MB): rss_before, rss_created, rss_taken and full_pool (the
// records' slots, header included, times the capacity).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/logic_pools.h"
#include "skill/skill.h"

namespace {

// VmRSS of this process in MB; 0 when /proc cannot be read.
double ResidentMb()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return 0.0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof(line), f) != nullptr)
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            std::sscanf(line + 6, "%ld", &kb);
    std::fclose(f);
    return kb / 1024.0;
}

void BM_SkillPoolResident(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    double before = 0;
    double created = 0;
    double taken = 0;
    for (auto _ : state) {
        before = ResidentMb();
        if (SCreateSkillPool(kSkillPoolCapacity) != 1) {
            state.SkipWithError("the skill pool cannot be created");
            return;
        }
        created = ResidentMb();
        std::vector<SSkill*> held;
        held.reserve(count);
        for (size_t i = 0; i < count; ++i)
            held.push_back(g_SkillPool.New<SSkill>());
        taken = ResidentMb();
        for (SSkill* s : held)
            g_SkillPool.Delete(s);
        g_SkillPool.Free();
    }
    const double slot = static_cast<double>((sizeof(SSkill) + 8 + 15) / 16 * 16);
    state.counters["rss_before"] = before;
    state.counters["rss_created"] = created;
    state.counters["rss_taken"] = taken;
    state.counters["full_pool"] = slot * kSkillPoolCapacity / (1024.0 * 1024.0);
}
// One player's skills, and 256 skills for each of the 778 world objects.
BENCHMARK(BM_SkillPoolResident)->Arg(256)->Arg(256 * 778)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
