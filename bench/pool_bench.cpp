// Pooled allocation against the general heap.
//
// Every iteration takes a batch of objects and gives them all back, so the
// pools run from their free lists as they do in the game once warmed up.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "base/mem_pool.h"
#include "base/obj_pool.h"

namespace {

constexpr int kBatch = 64;

// Through the const overload: the read-write form of DoNotOptimize is
// miscompiled by this compiler for pointers kept in an array.
void Keep(void* const p)
{
    benchmark::DoNotOptimize(p);
}
constexpr int32_t kObjSize = 96;
constexpr int kMaxThreads = 4;

SObjPool& SharedObjPool()
{
    static SObjPool pool;
    static const int ready = pool.Init(kObjSize, kBatch * kMaxThreads);
    (void)ready;
    return pool;
}

void BM_ObjPoolAllocFree(benchmark::State& state)
{
    SObjPool& pool = SharedObjPool();
    void* held[kBatch];
    for (auto _ : state) {
        for (void*& p : held) {
            p = pool.Alloc();
            Keep(p);
        }
        for (void* p : held)
            pool.Free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_ObjPoolAllocFree_Baseline(benchmark::State& state)
{
    void* held[kBatch];
    for (auto _ : state) {
        for (void*& p : held) {
            p = std::malloc(kObjSize);
            Keep(p);
        }
        for (void* p : held)
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

std::vector<size_t> MixedSizes()
{
    std::mt19937 rng(12345);
    std::uniform_int_distribution<size_t> dist(16, 256);
    std::vector<size_t> sizes(kBatch * 16);
    for (size_t& s : sizes)
        s = dist(rng);
    return sizes;
}

void BM_MemPoolMixed(benchmark::State& state)
{
    const SMemPoolClassDef classes[SMemPool::kClassCount] = {
        {16, -1}, {32, -1}, {48, -1}, {64, -1}, {96, -1}, {128, -1}, {160, -1}, {192, -1}, {224, -1}, {256, -1},
    };
    SMemPool pool;
    pool.Init(classes);
    const std::vector<size_t> sizes = MixedSizes();
    void* held[kBatch];
    size_t next = 0;
    for (auto _ : state) {
        for (void*& p : held) {
            p = pool.Alloc(sizes[next]);
            next = (next + 1) % sizes.size();
            Keep(p);
        }
        for (void* p : held)
            pool.Free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocMixed(benchmark::State& state)
{
    const std::vector<size_t> sizes = MixedSizes();
    void* held[kBatch];
    size_t next = 0;
    for (auto _ : state) {
        for (void*& p : held) {
            p = std::malloc(sizes[next]);
            next = (next + 1) % sizes.size();
            Keep(p);
        }
        for (void* p : held)
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

BENCHMARK(BM_ObjPoolAllocFree)->Threads(1)->Threads(kMaxThreads)->UseRealTime();
BENCHMARK(BM_ObjPoolAllocFree_Baseline)->Threads(1)->Threads(kMaxThreads)->UseRealTime();
BENCHMARK(BM_MemPoolMixed);
BENCHMARK(BM_MallocMixed);

BENCHMARK_MAIN();
