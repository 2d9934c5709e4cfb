#pragma once
#include <cstddef>
#include <cstdint>

#include "base/mem_pool.h"

// The memory of the client's Lua state. Blocks of up to 256 bytes come from
// the ten size classes of an SMemPool, carved out of 4,096-byte pages, so the
// state's many small objects stay off the general heap; larger blocks come
// from the heap through the same pool. Every block names its class in its
// own header, so a block is freed correctly whatever size Lua passes with it.
//
// A reallocation to a size the block already holds never fails: Lua 5.1
// takes it for granted that a shrink succeeds (the collector shrinks tables
// and strings while it runs), so when no new block can be had the old one is
// kept and serves the new size.
class SScriptMemAllocator {
public:
    // The client's classes: (largest request served, most items; -1 for no limit).
    static constexpr SMemPoolClassDef kClasses[SMemPool::kClassCount] = {
        {32, -1}, {28, -1}, {64, -1}, {25, -1}, {35, -1},
        {18, -1}, {128, -1}, {256, -1}, {48, -1}, {76, -1},
    };

    // `profiling`: every block comes from the general heap through an
    // SMemProfiler, allocations are counted by size and the table is written
    // to "%x.log" in the working folder when the allocator goes. The client
    // never profiles. `classes` replaces the client's classes (tests give
    // classes with item limits to run the pool dry).
    explicit SScriptMemAllocator(bool profiling = false, const SMemPoolClassDef* classes = kClasses);
    ~SScriptMemAllocator();
    SScriptMemAllocator(const SScriptMemAllocator&) = delete;
    SScriptMemAllocator& operator=(const SScriptMemAllocator&) = delete;

    // The lua_Alloc function; `ud` is the allocator.
    static void* Realloc(void* ud, void* block, size_t osize, size_t nsize);

    // Pool pages held times the page size (free items included, heap blocks
    // not); when profiling, the bytes of the live blocks.
    uint32_t GetUsedBytes() const;

    const SMemPool& Pool() const { return m_pool; }

private:
    void* Alloc(size_t n);
    void Free(void* block);
    // Bytes the block can hold: its class's item size, the profiled length,
    // or, for a heap block, what Lua says it holds.
    size_t Capacity(const void* block, size_t osize) const;

    SMemPool m_pool;
    SMemProfiler m_profiler;
    bool m_profiling = false;
};
