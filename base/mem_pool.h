#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// Every block these allocators hand out starts on a 16-byte boundary, and a
// free block keeps its list link (a full pointer) inside its own usable
// bytes, so no class is too small to hold it.
inline constexpr size_t kPoolAlign = 16;

// One size class: fixed-size blocks carved from 4,096-byte pages (larger
// blocks get a page of their own), kept on a free list, never returned to
// the heap before Release. Also usable on its own as a fixed-size block
// allocator. One thread at a time. Under AddressSanitizer the blocks on the
// free list are poisoned, so a use after free is reported.
//
// Page layout: the link to the next page, then the blocks at a stride that
// is a multiple of 16. Each block may have `header` bytes (0 or 8) in front
// of it for its owner; the pointer handed out is past them and aligned.
class SMemPoolBucket {
public:
    static constexpr size_t kPageSize = 4096;

    SMemPoolBucket() = default;
    ~SMemPoolBucket() { Release(); }
    SMemPoolBucket(const SMemPoolBucket&) = delete;
    SMemPoolBucket& operator=(const SMemPoolBucket&) = delete;
    SMemPoolBucket(SMemPoolBucket&& o) noexcept;
    SMemPoolBucket& operator=(SMemPoolBucket&& o) noexcept;

    // Sets the bucket up for blocks of `itemSize` usable bytes, at most
    // `itemLimit` blocks (-1: no limit; rounded up to whole pages). 0 when
    // the header is not 0 or 8. Allocates nothing yet.
    int Setup(size_t itemSize, int32_t itemLimit, uint32_t header = 0);
    // A block, growing first when the free list is empty; null when the
    // bucket is not set up or cannot grow.
    void* Alloc();
    // Gives a block of this bucket back.
    void Free(void* block);
    // Adds one page; 0 when the page limit is reached or the heap refuses.
    int Grow();
    // Frees every page; the bucket is then not set up.
    void Release();

    size_t GetUsedBytes() const { return m_nPageSize * static_cast<size_t>(m_nPages); }

    int32_t m_bActive = 0;
    void* m_pFree = nullptr;   // first free block; its first bytes link to the next
    void* m_pPages = nullptr;  // first page; its first bytes link to the next
    int32_t m_nPages = 0;
    size_t m_nBlockSize = 0;   // stride between blocks, header included
    uint32_t m_nPerPage = 0;
    size_t m_nPageSize = 0;
    int32_t m_nMaxPages = -1;  // -1: no limit
    uint32_t m_nHeader = 0;
};

// One class of SMemPool::Init: the largest request it serves, and the most
// blocks it may hold (-1 for no limit).
struct SMemPoolClassDef {
    uint32_t nItemSize;
    int32_t nItemLimit;
};

// Size-class allocator: a request goes to the smallest class whose item
// size is not below it, a request larger than every class to the general
// heap. Each block carries an 8-byte header in front of it: the owning
// class's index (or kHeapClass) and a live/free mark that catches a block
// freed twice. One thread at a time.
class SMemPool {
public:
    static constexpr int kClassCount = 10;
    static constexpr uint8_t kHeapClass = 255;
    static constexpr size_t kHeaderBytes = 8;
    // Item sizes from here on leave their class inactive.
    static constexpr uint32_t kInactiveItemSize = 0x7FFFFFFF;

    SMemPool() = default;
    ~SMemPool() { Release(); }
    SMemPool(const SMemPool&) = delete;
    SMemPool& operator=(const SMemPool&) = delete;

    // Builds the kClassCount classes from `classes` (exactly that many) and
    // sorts them by item size. 0 when the pool is ready already or
    // `classes` is null.
    int Init(const SMemPoolClassDef* classes);
    // Null when the pool is not ready, when the class the length falls in
    // is inactive or cannot grow, or when the heap refuses.
    void* Alloc(size_t length);
    // Null, or a pool that is not ready, does nothing. A block freed twice
    // is refused (and stops a debug build).
    void Free(void* p);
    // Page bytes of every class (heap blocks not counted); 0 when not ready.
    uint32_t GetUsedBytes() const;
    // Frees every page and every class; the pool may be set up again.
    void Release();

    // The class index written in the header of a block from Alloc.
    static uint8_t ClassOf(const void* p) { return static_cast<const uint8_t*>(p)[-static_cast<ptrdiff_t>(kHeaderBytes)]; }
    // The item size of class i (after sorting).
    size_t ClassItemSize(int i) const { return m_classes[static_cast<size_t>(i)].nItemSize; }
    const SMemPoolBucket& ClassBucket(int i) const { return m_classes[static_cast<size_t>(i)].bucket; }

    int32_t m_bReady = 0;

private:
    struct Class {
        SMemPoolBucket bucket;
        size_t nItemSize;
    };
    std::vector<Class> m_classes;
};

// The profiling alternative of the script allocator: plain heap blocks with
// the requested length in front, counted by size.
class SMemProfiler {
public:
    SMemProfiler() = default;
    SMemProfiler(const SMemProfiler&) = delete;
    SMemProfiler& operator=(const SMemProfiler&) = delete;

    // Counts one allocation of `length` and hands out that many bytes;
    // null when the heap refuses (nothing counted then).
    void* Alloc(size_t length);
    // Gives back a block from Alloc (null does nothing).
    void Free(void* p);
    // The length a block from Alloc was asked for.
    static size_t SizeOf(const void* p);
    // Writes the table of sizes and counts, fewest first; 0 when the file
    // cannot be opened.
    int Dump(const char* path) const;

    std::map<size_t, uint32_t> m_sizes;  // size -> allocations of that size
    uint64_t m_nTotal = 0;               // bytes handed out and not given back

private:
    static constexpr size_t kPrefix = kPoolAlign;
};
