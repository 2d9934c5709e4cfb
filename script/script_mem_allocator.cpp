#include "script/script_mem_allocator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

SScriptMemAllocator::SScriptMemAllocator(bool profiling, const SMemPoolClassDef* classes)
    : m_profiling(profiling)
{
    m_pool.Init(classes);
}

SScriptMemAllocator::~SScriptMemAllocator()
{
    if (m_profiling) {
        char name[32];
        std::snprintf(name, sizeof name, "%x.log", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
        m_profiler.Dump(name);
    }
    m_pool.Release();
}

void* SScriptMemAllocator::Alloc(size_t n)
{
    return m_profiling ? m_profiler.Alloc(n) : m_pool.Alloc(n);
}

void SScriptMemAllocator::Free(void* block)
{
    if (m_profiling)
        m_profiler.Free(block);
    else
        m_pool.Free(block);
}

size_t SScriptMemAllocator::Capacity(const void* block, size_t osize) const
{
    if (m_profiling)
        return SMemProfiler::SizeOf(block);
    const uint8_t cls = SMemPool::ClassOf(block);
    if (cls == SMemPool::kHeapClass)
        return osize;
    return std::max(osize, m_pool.ClassItemSize(cls));
}

void* SScriptMemAllocator::Realloc(void* ud, void* block, size_t osize, size_t nsize)
{
    auto* self = static_cast<SScriptMemAllocator*>(ud);
    if (!self)
        return nullptr;
    if (nsize == 0) {
        self->Free(block);
        return nullptr;
    }
    if (!block)
        return self->Alloc(nsize);
    // Every resize moves to a new block, also within one class: the class
    // decides only where a block comes from, never whether it is reused.
    void* fresh = self->Alloc(nsize);
    if (!fresh) {
        // Nothing to be had: a block that holds the new size stays where it
        // is (its header still names where it goes when freed); any other
        // growth fails, and Lua keeps the old block and raises its memory error.
        return nsize <= self->Capacity(block, osize) ? block : nullptr;
    }
    std::memcpy(fresh, block, std::min(osize, nsize));
    self->Free(block);
    return fresh;
}

uint32_t SScriptMemAllocator::GetUsedBytes() const
{
    if (m_profiling)
        return static_cast<uint32_t>(m_profiler.m_nTotal);
    return m_pool.GetUsedBytes();
}
