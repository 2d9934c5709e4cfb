#include "script/script_mem_allocator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }

// Class by size in steps of 16: index (n + 15) / 16 for n in 1..256.
struct ClassTable {
    signed char byStep[SScriptMemAllocator::kLargestClass / 16 + 1];
    constexpr ClassTable() : byStep{}
    {
        int cls = 0;
        for (size_t step = 0; step <= SScriptMemAllocator::kLargestClass / 16; ++step) {
            while (SScriptMemAllocator::kClassSizes[cls] < step * 16)
                ++cls;
            byStep[step] = static_cast<signed char>(cls);
        }
    }
};
constexpr ClassTable kClassTable;

// A profiled block: the size in front, padded so the caller's bytes stay aligned.
constexpr size_t kProfilePrefix = 16;

} // namespace

SScriptMemAllocator::SScriptMemAllocator(bool profiling) : m_profiling(profiling) {}

SScriptMemAllocator::~SScriptMemAllocator()
{
    if (m_profiling)
        WriteProfile();
    for (SizeClass& c : m_classes) {
        void* page = c.pageList;
        while (page) {
            void* next;
            std::memcpy(&next, page, sizeof next);
            std::free(page);
            page = next;
        }
        c = SizeClass{};
    }
    for (void* p : m_adopted)
        std::free(p);
}

int SScriptMemAllocator::ClassOf(size_t n)
{
    if (n > kLargestClass)
        return -1;
    return kClassTable.byStep[(n + 15) / 16];
}

void* SScriptMemAllocator::TakeFromSystem(size_t bytes)
{
    bytes = RoundUp16(bytes);
    if (m_limit && (bytes > m_limit || m_taken > m_limit - bytes))
        return nullptr;
    void* p = std::aligned_alloc(kAlign, bytes);
    if (p)
        m_taken += bytes;
    return p;
}

void SScriptMemAllocator::GiveToSystem(void* p, size_t bytes)
{
    m_taken -= RoundUp16(bytes);
    std::free(p);
}

bool SScriptMemAllocator::Grow(int cls)
{
    void* page = TakeFromSystem(kPageSize);
    if (!page)
        return false;
    SizeClass& c = m_classes[cls];
    std::memcpy(page, &c.pageList, sizeof c.pageList);
    c.pageList = page;
    ++c.pages;
    const size_t size = kClassSizes[cls];
    char* item = static_cast<char*>(page) + kPageHeader;
    for (size_t i = 0, n = ItemsPerPage(cls); i < n; ++i, item += size) {
        std::memcpy(item, &c.freeList, sizeof c.freeList);
        c.freeList = item;
    }
    return true;
}

void* SScriptMemAllocator::Alloc(size_t n)
{
    if (m_profiling) {
        if (n > UINT32_MAX - kProfilePrefix)
            return nullptr;
        char* p = static_cast<char*>(std::aligned_alloc(kAlign, RoundUp16(n + kProfilePrefix)));
        if (!p)
            return nullptr;
        uint32_t len = static_cast<uint32_t>(n);
        std::memcpy(p, &len, sizeof len);
        ++m_profile[len];
        m_profiledBytes += len;
        return p + kProfilePrefix;
    }
    const int cls = ClassOf(n);
    if (cls < 0)
        return TakeFromSystem(n);
    SizeClass& c = m_classes[cls];
    if (!c.freeList && !Grow(cls))
        return nullptr;
    void* item = c.freeList;
    std::memcpy(&c.freeList, item, sizeof c.freeList);
    return item;
}

void SScriptMemAllocator::Free(void* block, size_t n)
{
    if (!block)
        return;
    if (m_profiling) {
        char* p = static_cast<char*>(block) - kProfilePrefix;
        uint32_t len;
        std::memcpy(&len, p, sizeof len);
        m_profiledBytes -= len;
        std::free(p);
        return;
    }
    const int cls = ClassOf(n);
    if (cls < 0) {
        GiveToSystem(block, n);
        return;
    }
    SizeClass& c = m_classes[cls];
    std::memcpy(block, &c.freeList, sizeof c.freeList);
    c.freeList = block;
}

void* SScriptMemAllocator::Realloc(void* ud, void* block, size_t osize, size_t nsize)
{
    auto* self = static_cast<SScriptMemAllocator*>(ud);
    if (!self)
        return nullptr;
    if (nsize == 0) {
        self->Free(block, osize);
        return nullptr;
    }
    if (!block)
        return self->Alloc(nsize);
    // Every resize moves to a new block, also within one class, as the
    // allocator always did: the class table decides only where a block
    // comes from, never whether it is reused in place.
    void* fresh = self->Alloc(nsize);
    if (!fresh) {
        // Lua 5.1 takes it for granted that a shrink never fails (the
        // collector shrinks tables and strings while it runs), and a block
        // that already serves the new size need not move: both keep their
        // block. Any other growth fails; Lua keeps the old block and raises
        // its memory error.
        const int oc = ClassOf(osize);
        const bool fits = !self->m_profiling && oc >= 0 && oc == ClassOf(nsize);
        if (nsize > osize && !fits)
            return nullptr;
        // A heap block that now serves a pool class is freed with the pool.
        if (!self->m_profiling && oc < 0 && ClassOf(nsize) >= 0)
            self->m_adopted.push_back(block);
        return block;
    }
    std::memcpy(fresh, block, std::min(osize, nsize));
    self->Free(block, osize);
    return fresh;
}

uint32_t SScriptMemAllocator::GetUsedBytes() const
{
    if (m_profiling)
        return m_profiledBytes;
    size_t pages = 0;
    for (const SizeClass& c : m_classes)
        pages += c.pages;
    return static_cast<uint32_t>(pages * kPageSize);
}

void SScriptMemAllocator::WriteProfile() const
{
    char name[32];
    std::snprintf(name, sizeof name, "%x.log", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
    FILE* f = std::fopen(name, "w");
    if (!f)
        return;
    std::vector<std::pair<uint32_t, uint32_t>> rows(m_profile.begin(), m_profile.end());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::fputs("------------------ Mem Profile -----------------------\n", f);
    std::fputs("MemSize\tAllocTimes\n", f);
    for (const auto& [size, count] : rows)
        std::fprintf(f, "%u\t%u\n", size, count);
    std::fputs("------------------ End -------------------------------\n\n", f);
    std::fclose(f);
}
