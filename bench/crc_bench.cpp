// CRC-32 of the pack files and downloads against zlib's crc32 on the same bytes.
#include "base/crc32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<unsigned char> RandomBytes(size_t n)
{
    std::vector<unsigned char> v(n);
    std::mt19937 rng(7);
    for (auto& b : v)
        b = static_cast<unsigned char>(rng());
    return v;
}

void BM_SCrc32Update(benchmark::State& state)
{
    const auto data = RandomBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uint32_t crc = 0xFFFFFFFFu;
        SCrc32Update(data.data(), data.size(), &crc);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ZlibCrc32(benchmark::State& state)
{
    const auto data = RandomBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uLong crc = crc32(0L, data.data(), static_cast<uInt>(data.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_SCrc32Update)->Arg(1023)->Arg(1 << 20);
BENCHMARK(BM_ZlibCrc32)->Arg(1023)->Arg(1 << 20);
BENCHMARK_MAIN();
