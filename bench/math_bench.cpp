// Cost per call of the angle and movement helpers that the logic runs for
// every moving object each frame.
#include "base/fixed_math.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t kInputs = 4096;   // a power of two, cycled through

// Three parallel arrays of kInputs values; each benchmark reads row i from all of them.
struct Inputs {
    std::vector<int32_t> a, b, c;
};

// Deterministic spread of values in [-range, range].
Inputs MakeInputs(int64_t range)
{
    Inputs in;
    // A fixed seed and a fixed 64-bit linear congruential step give the same inputs on every run.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // state >> 33 is non-negative and below 2^31, and the modulus is taken in 64 bits so
        // 2*range+1 cannot overflow; for range 100000 a draw of 250000 gives 250000 % 200001 -
        // 100000 = -50001.
        return static_cast<int32_t>(static_cast<int64_t>(state >> 33) % (2 * range + 1) - range);
    };
    for (size_t i = 0; i < kInputs; ++i) {
        in.a.push_back(next());
        in.b.push_back(next());
        in.c.push_back(next());
    }
    return in;
}

const SMathUtility& Tables()
{
    // A function-local static, so Init runs once, on the first benchmark that asks, and its result
    // is not checked.
    static const bool built = g_MathUtility.Init() == 1;
    (void)built;
    return g_MathUtility;
}

void BM_GetAngle(benchmark::State& state)
{
    const SMathUtility& m = Tables();
    const Inputs in = MakeInputs(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.GetAngle(in.a[i], in.b[i]));
        // The mask wraps the index because kInputs is a power of two: 4095 + 1 = 4096 becomes 0.
        i = (i + 1) & (kInputs - 1);
    }
}
// Map-sized offsets (the 64-bit path) and coordinates near the 32-bit limits
// (the wide path).
BENCHMARK(BM_GetAngle)->Arg(100000)->Arg(2147483647);

void BM_MoveAlongAngle(benchmark::State& state)
{
    const SMathUtility& m = Tables();
    const Inputs in = MakeInputs(1000000);
    SPoint3 p{};
    size_t i = 0;
    for (auto _ : state) {
        // Only p.x is reloaded each call; p.y and p.z carry over from the previous move.
        p.x = in.c[i];
        // The angle is masked to 0..65535, so -1 becomes 65535.
        SMoveAlongAngle(in.a[i], p, in.b[i] & 0xFFFF, m);
        benchmark::DoNotOptimize(p);
        i = (i + 1) & (kInputs - 1);
    }
}
BENCHMARK(BM_MoveAlongAngle);

void BM_MoveAlongVector(benchmark::State& state)
{
    const SMathUtility& m = Tables();
    const Inputs in = MakeInputs(state.range(0));
    // p is never reset, so each move starts where the last one ended.
    SPoint3 p{};
    size_t i = 0;
    for (auto _ : state) {
        const SPoint3 d{in.a[i], in.b[i], in.c[i]};
        SMoveAlongVector(p, d, 1000, m);
        benchmark::DoNotOptimize(p);
        i = (i + 1) & (kInputs - 1);
    }
}
BENCHMARK(BM_MoveAlongVector)->Arg(100000)->Arg(2147483647);

void BM_NormalizeVector3(benchmark::State& state)
{
    const SMathUtility& m = Tables();
    const Inputs in = MakeInputs(100000);
    size_t i = 0;
    for (auto _ : state) {
        SPoint3 v{in.a[i], in.b[i], in.c[i]};
        SNormalizeVector3(v, m);
        benchmark::DoNotOptimize(v);
        i = (i + 1) & (kInputs - 1);
    }
}
BENCHMARK(BM_NormalizeVector3);

void BM_CalcDistance(benchmark::State& state)
{
    const SMathUtility& m = Tables();
    const Inputs in = MakeInputs(1000000);
    size_t i = 0;
    for (auto _ : state) {
        const SPoint3 p{in.a[i], in.b[i], in.c[i]};
        // q takes p's coordinates in rotated order, so both points come from the same input row.
        const SPoint3 q{in.b[i], in.c[i], in.a[i]};
        benchmark::DoNotOptimize(SCalcDistance(p, q, m));
        i = (i + 1) & (kInputs - 1);
    }
}
BENCHMARK(BM_CalcDistance);

void BM_StepAngle(benchmark::State& state)
{
    const Inputs in = MakeInputs(32767);
    size_t i = 0;
    for (auto _ : state) {
        // Inputs of range 32767 plus 32768 keep both angles in 1..65535.
        const int32_t target = in.a[i] + 32768;
        const int32_t current = in.b[i] + 32768;
        // SStepAngle is called only when SAngleDiff exceeds 100; otherwise the target itself is
        // kept, so both branches are in the timing.
        if (SAngleDiff(target, current) > 100)
            benchmark::DoNotOptimize(SStepAngle(target, 100, current));
        else
            benchmark::DoNotOptimize(target);
        i = (i + 1) & (kInputs - 1);
    }
}
BENCHMARK(BM_StepAngle);

void BM_Atan(benchmark::State& state)
{
    const SMathUtility& m = Tables();
    const Inputs in = MakeInputs(1000000);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.Atan(in.a[i]));
        i = (i + 1) & (kInputs - 1);
    }
}
BENCHMARK(BM_Atan);

void BM_TableBuild(benchmark::State& state)
{
    // A local instance, so rebuilding it never touches g_MathUtility; Init is called on the same
    // object every iteration.
    SMathUtility m;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.Init());
}
BENCHMARK(BM_TableBuild)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
