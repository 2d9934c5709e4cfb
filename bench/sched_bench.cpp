// One tick of the frame-tick scheduler with 200 registered callbacks, spread
// over the nine interval groups as the logic modules spread theirs.
//
// NoneDue: nothing is due (the common frame: the timer has not moved on).
// AllDue: a whole second passed since the last tick, so every callback is
//   late and runs up to three times.
// RealTimer: the running timer, ticked back to back as a fast frame loop does.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/frame_scheduler.h"
#include "sys/clock.h"

namespace {

constexpr int kCallbacks = 200;

void Work(void* context)
{
    auto* n = static_cast<uint64_t*>(context);
    benchmark::DoNotOptimize(++*n);
}

void Fill(SFrameScheduler& sched, uint64_t* counter)
{
    for (int i = 0; i < kCallbacks; ++i)
        sched.Register(i % SFrameScheduler::kGroupCount, &Work, counter);
    sched.Start();
}

void BM_TickNoneDue(benchmark::State& state)
{
    plat::SetTestClock(0x10000000u, 1700000000);
    uint64_t runs = 0;
    SFrameScheduler sched;
    Fill(sched, &runs);
    plat::AdvanceTestClock(500);  // before the first runs at 1,000 ms
    for (auto _ : state)
        benchmark::DoNotOptimize(sched.Tick());
    state.counters["callback_runs"] = static_cast<double>(runs);
    plat::ClearTestClock();
}
BENCHMARK(BM_TickNoneDue);

void BM_TickAllDue(benchmark::State& state)
{
    plat::SetTestClock(0x10000000u, 1700000000);
    uint64_t runs = 0;
    SFrameScheduler sched;
    Fill(sched, &runs);
    for (auto _ : state) {
        plat::AdvanceTestClock(1000);
        benchmark::DoNotOptimize(sched.Tick());
    }
    state.counters["runs_per_tick"] =
        benchmark::Counter(static_cast<double>(runs) / static_cast<double>(state.iterations()));
    plat::ClearTestClock();
}
BENCHMARK(BM_TickAllDue);

void BM_TickRealTimer(benchmark::State& state)
{
    uint64_t runs = 0;
    SFrameScheduler sched;
    Fill(sched, &runs);
    for (auto _ : state)
        benchmark::DoNotOptimize(sched.Tick());
    state.counters["callback_runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_TickRealTimer)->MinTime(1.5);

}  // namespace

BENCHMARK_MAIN();
