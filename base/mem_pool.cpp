/*
 * Hands out blocks of fixed size classes from page-backed buckets, each with a free list threaded
 * through the free blocks. Every block has a header just before its usable bytes holding its class
 * index and a live or free mark; Free reads that header to find the bucket and to refuse a block
 * that is not live. A request above the largest class goes to the aligned heap, marked kHeapClass.
 * SMemProfiler is a separate allocator that stores each length in front of its block and counts
 * allocations per size. Init must come before Alloc.
 */
#include "base/mem_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sanitizer/asan_interface.h>

namespace {

// The byte after the class index holds kLiveMark while a block is handed out and kFreeMark while
// it is free.
constexpr uint8_t kLiveMark = 0xA5;
constexpr uint8_t kFreeMark = 0x5A;
// The first bytes of each page hold the link to the next page in the bucket's page list.
constexpr size_t kPageLink = sizeof(void*);
// Offset of the first block's usable bytes in a page: past the page link,
// rounded up to the alignment.
constexpr size_t kFirstBlock = kPoolAlign;

void* AllocAligned(size_t n)
{
    // The nothrow form gives null instead of throwing; every block is freed with the same
    // alignment it was allocated with.
    return ::operator new(n, std::align_val_t(kPoolAlign), std::nothrow);
}

void FreeAligned(void* p)
{
    ::operator delete(p, std::align_val_t(kPoolAlign));
}

void* LoadLink(const void* at)
{
    // Links are copied through memcpy, so any byte offset can hold one.
    void* p;
    std::memcpy(&p, at, sizeof p);
    return p;
}

void StoreLink(void* at, void* p)
{
    std::memcpy(at, &p, sizeof p);
}

// A block given back twice, or one the pool never handed out. A debug build
// stops on it; a release build refuses the free and goes on.
void ReportMisuse(const char* what)
{
#ifndef NDEBUG
    std::fprintf(stderr, "memory pool: %s\n", what);
    std::abort();
#else
    (void)what;
#endif
}

// Under AddressSanitizer a block on a free list is poisoned, so a use after
// free of a pooled block is reported as it would be for a heap block; the
// pool itself opens the link bytes only while it reads or writes them.
// Without the sanitizer these do nothing.
void Poison(void* block, size_t n)
{
    ASAN_POISON_MEMORY_REGION(block, n);
    (void)block;
    (void)n;
}

void Unpoison(void* block, size_t n)
{
    ASAN_UNPOISON_MEMORY_REGION(block, n);
    (void)block;
    (void)n;
}

}  // namespace

// The page link must end before the first block's header begins.
static_assert(kPageLink <= kFirstBlock - SMemPool::kHeaderBytes, "page link overlaps the first header");

SMemPoolBucket::SMemPoolBucket(SMemPoolBucket&& o) noexcept
{
    *this = std::move(o);
}

SMemPoolBucket& SMemPoolBucket::operator=(SMemPoolBucket&& o) noexcept
{
    if (this != &o) {
        // This bucket's own pages are freed before it takes over the other's; the moved-from
        // bucket is left inactive and empty, with no page limit.
        Release();
        m_bActive = std::exchange(o.m_bActive, 0);
        m_pFree = std::exchange(o.m_pFree, nullptr);
        m_pPages = std::exchange(o.m_pPages, nullptr);
        m_nPages = std::exchange(o.m_nPages, 0);
        m_nBlockSize = std::exchange(o.m_nBlockSize, 0);
        m_nPerPage = std::exchange(o.m_nPerPage, 0);
        m_nPageSize = std::exchange(o.m_nPageSize, 0);
        m_nMaxPages = std::exchange(o.m_nMaxPages, -1);
        m_nHeader = std::exchange(o.m_nHeader, 0);
    }
    return *this;
}

int SMemPoolBucket::Setup(size_t itemSize, int32_t itemLimit, uint32_t header)
{
    // Only two header sizes are allowed: none, or the pool's kHeaderBytes.
    if (header != 0 && header != SMemPool::kHeaderBytes)
        return 0;
    // The cap keeps the stride arithmetic below from overflowing.
    if (itemSize > (SIZE_MAX >> 2))
        return 0;
    Release();
    // Room for the free-list link in the usable bytes, stride a multiple of
    // the alignment so every block stays aligned.
    const size_t usable = std::max(itemSize, sizeof(void*));
    // With an alignment of 16 and a 2-byte header, for example, a 20-byte item takes a stride of
    // (20+2+15)/16*16 = 32.
    const size_t stride = (usable + header + kPoolAlign - 1) / kPoolAlign * kPoolAlign;
    m_nHeader = header;
    m_nBlockSize = stride;
    // Block k's usable bytes start at kFirstBlock + k * stride and end
    // `header` bytes before the next stride.
    const size_t perPage = (kPageSize - kFirstBlock + header) / stride;
    // An item too large for one page gets a page of its own, sized to hold exactly one block.
    if (perPage == 0) {
        m_nPerPage = 1;
        m_nPageSize = kFirstBlock + stride - header;
        m_nMaxPages = itemLimit;
    } else {
        m_nPerPage = static_cast<uint32_t>(perPage);
        m_nPageSize = kPageSize;
        // The item limit becomes a page limit, rounded up: 100 items at 30 per page allow 4 pages.
        // A negative limit means no limit.
        m_nMaxPages = itemLimit < 0 ? -1 : static_cast<int32_t>((static_cast<int64_t>(itemLimit) + m_nPerPage - 1) / m_nPerPage);
    }
    if (m_nMaxPages < 0)
        m_nMaxPages = -1;
    m_bActive = 1;
    return 1;
}

int SMemPoolBucket::Grow()
{
    if (!m_bActive)
        return 0;
    if (m_nMaxPages >= 0 && m_nPages >= m_nMaxPages)
        return 0;
    auto* page = static_cast<char*>(AllocAligned(m_nPageSize));
    if (!page)
        return 0;
    // The new page is pushed onto the front of the page list.
    StoreLink(page, m_pPages);
    m_pPages = page;
    // Thread the blocks on the free list; the page's last block ends first.
    for (uint32_t k = 0; k < m_nPerPage; ++k) {
        char* block = page + kFirstBlock + static_cast<size_t>(k) * m_nBlockSize;
        // Writing the free mark into header[1] means a block that was never handed out is refused
        // if SMemPool::Free is called on it.
        if (m_nHeader)
            block[-static_cast<ptrdiff_t>(m_nHeader) + 1] = static_cast<char>(kFreeMark);
        StoreLink(block, m_pFree);
        // The link is stored before the block is poisoned; reversing the two would be reported as
        // a write to poisoned memory.
        Poison(block, m_nBlockSize - m_nHeader);
        m_pFree = block;
    }
    ++m_nPages;
    return 1;
}

void* SMemPoolBucket::Alloc()
{
    if (!m_bActive)
        return nullptr;
    if (!m_pFree && !Grow())
        return nullptr;
    void* block = m_pFree;
    // The block is unpoisoned before its link is read, since the link sits in the poisoned bytes.
    Unpoison(block, m_nBlockSize - m_nHeader);
    m_pFree = LoadLink(block);
    return block;
}

void SMemPoolBucket::Free(void* block)
{
    if (!block || !m_bActive)
        return;
    // The bucket does no checks of its own; SMemPool::Free checks the mark before a block reaches
    // this point.
    StoreLink(block, m_pFree);
    Poison(block, m_nBlockSize - m_nHeader);
    m_pFree = block;
}

void SMemPoolBucket::Release()
{
    void* page = m_pPages;
    while (page) {
        void* next = LoadLink(page);
        // Each page is unpoisoned before it goes back to the heap, so later users of that memory
        // are not reported.
        Unpoison(page, m_nPageSize);
        FreeAligned(page);
        page = next;
    }
    m_pPages = nullptr;
    m_pFree = nullptr;
    m_nPages = 0;
    m_bActive = 0;
}

int SMemPool::Init(const SMemPoolClassDef* classes)
{
    // Init refuses to run twice; exactly kClassCount entries are read from `classes`.
    if (m_bReady || !classes)
        return 0;
    m_classes.clear();
    m_classes.reserve(kClassCount);
    for (int i = 0; i < kClassCount; ++i) {
        Class c{SMemPoolBucket(), classes[i].nItemSize};
        // A class of kInactiveItemSize or more keeps a bucket that was never set up, and that
        // bucket answers null.
        if (classes[i].nItemSize < kInactiveItemSize)
            c.bucket.Setup(classes[i].nItemSize, classes[i].nItemLimit, kHeaderBytes);
        m_classes.push_back(std::move(c));
    }
    // Sorting by item size lets Alloc search the classes in order; each header stores an index
    // into this sorted list.
    std::stable_sort(m_classes.begin(), m_classes.end(),
                     [](const Class& a, const Class& b) { return a.nItemSize < b.nItemSize; });
    m_bReady = 1;
    return 1;
}

void* SMemPool::Alloc(size_t length)
{
    if (!m_bReady)
        return nullptr;
    // This finds the first class whose item size is at least `length`. With classes 16, 32 and 64,
    // a length of 20 picks 32 and a length of 65 goes to the heap.
    auto it = std::lower_bound(m_classes.begin(), m_classes.end(), length,
                               [](const Class& c, size_t n) { return c.nItemSize < n; });
    uint8_t* p;
    uint8_t cls;
    if (it == m_classes.end()) {
        if (length > SIZE_MAX - kPoolAlign)
            return nullptr;
        // The extra kPoolAlign bytes in front hold the header in their last kHeaderBytes and keep
        // the returned pointer aligned.
        auto* base = static_cast<uint8_t*>(AllocAligned(kPoolAlign + length));
        if (!base)
            return nullptr;
        p = base + kPoolAlign;
        cls = kHeapClass;
    } else {
        p = static_cast<uint8_t*>(it->bucket.Alloc());
        if (!p)
            return nullptr;
        cls = static_cast<uint8_t>(it - m_classes.begin());
    }
    uint8_t* header = p - kHeaderBytes;
    header[0] = cls;
    header[1] = kLiveMark;
    return p;
}

void SMemPool::Free(void* ptr)
{
    if (!ptr || !m_bReady)
        return;
    auto* p = static_cast<uint8_t*>(ptr);
    uint8_t* header = p - kHeaderBytes;
    const uint8_t cls = header[0];
    // The mark is checked before the class, so a second free of the same block is caught.
    if (header[1] != kLiveMark) {
        ReportMisuse("block freed twice or not from this pool");
        return;
    }
    if (cls == kHeapClass) {
        // The free mark is written first, and the heap block is freed from its true start,
        // kPoolAlign bytes before the pointer.
        header[1] = kFreeMark;
        FreeAligned(p - kPoolAlign);
        return;
    }
    if (cls >= m_classes.size() || !m_classes[cls].bucket.m_bActive) {
        ReportMisuse("block header names no class of this pool");
        return;
    }
    header[1] = kFreeMark;
    m_classes[cls].bucket.Free(p);
}

uint32_t SMemPool::GetUsedBytes() const
{
    if (!m_bReady)
        return 0;
    size_t total = 0;
    for (const Class& c : m_classes)
        if (c.bucket.m_bActive)
            total += c.bucket.GetUsedBytes();
    // The total is cut to 32 bits.
    return static_cast<uint32_t>(total);
}

void SMemPool::Release()
{
    // After Release, m_bReady is 0, so Init may run again.
    m_classes.clear();
    m_bReady = 0;
}

void* SMemProfiler::Alloc(size_t length)
{
    // The check keeps kPrefix + length from overflowing.
    if (length > SIZE_MAX - kPrefix)
        return nullptr;
    auto* base = static_cast<uint8_t*>(AllocAligned(kPrefix + length));
    if (!base)
        return nullptr;
    // The length is stored as 64 bits in the prefix, so Free can subtract it.
    const uint64_t stored = length;
    std::memcpy(base, &stored, sizeof stored);
    // The per-size counts only ever grow, while m_nTotal tracks the bytes still allocated.
    ++m_sizes[length];
    m_nTotal += length;
    return base + kPrefix;
}

size_t SMemProfiler::SizeOf(const void* p)
{
    uint64_t stored;
    std::memcpy(&stored, static_cast<const uint8_t*>(p) - kPrefix, sizeof stored);
    return static_cast<size_t>(stored);
}

void SMemProfiler::Free(void* p)
{
    if (!p)
        return;
    m_nTotal -= SizeOf(p);
    FreeAligned(static_cast<uint8_t*>(p) - kPrefix);
}

int SMemProfiler::Dump(const char* path) const
{
    if (!path)
        return 0;
    FILE* f = std::fopen(path, "w");
    if (!f)
        return 0;
    std::vector<std::pair<size_t, uint32_t>> rows(m_sizes.begin(), m_sizes.end());
    // Rows are sorted by count, ascending, so the sizes allocated most often come last; ties keep
    // the table's own order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::fputs("------------------ Mem Profile -----------------------\n", f);
    std::fputs("MemSize\tAllocTimes\n", f);
    for (const auto& [size, count] : rows)
        std::fprintf(f, "%zu\t%u\n", size, count);
    std::fputs("------------------ End -------------------------------\n\n", f);
    std::fclose(f);
    return 1;
}
