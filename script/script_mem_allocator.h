#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// The memory of the client's Lua state. Blocks of up to 256 bytes come from
// ten size classes carved out of 4,096-byte pages; larger blocks come from
// the general heap. Every block handed to Lua is 16-byte aligned, so the
// classes are multiples of 16 and a block carries no header: the class is
// found from the block's size, which Lua passes with every reallocation and
// free (the lua_Alloc contract).
//
// A reallocation to an equal or smaller size never fails: within one class
// the block stays where it is, and when a smaller block cannot be had the
// old one is returned; it then serves the smaller class from then on.
class SScriptMemAllocator {
public:
    static constexpr size_t kPageSize = 4096;
    static constexpr size_t kPageHeader = 16;   // link to the next page of the class
    static constexpr size_t kAlign = 16;
    static constexpr int kClassCount = 10;
    static constexpr size_t kClassSizes[kClassCount] = {16, 32, 48, 64, 80, 96, 128, 160, 192, 256};
    static constexpr size_t kLargestClass = 256;

    // `profiling`: every block comes from the general heap with a size prefix,
    // allocations are counted by size and the table is written to "%x.log" in
    // the working folder when the allocator goes. The client never profiles.
    explicit SScriptMemAllocator(bool profiling = false);
    ~SScriptMemAllocator();
    SScriptMemAllocator(const SScriptMemAllocator&) = delete;
    SScriptMemAllocator& operator=(const SScriptMemAllocator&) = delete;

    // The lua_Alloc function; `ud` is the allocator.
    static void* Realloc(void* ud, void* block, size_t osize, size_t nsize);

    // Pool pages held times the page size (free items included, heap blocks
    // not); in profiling mode the bytes of the live blocks.
    uint32_t GetUsedBytes() const;

    // The class index serving n bytes, -1 for the general heap.
    static int ClassOf(size_t n);
    // Items that one page of a class holds.
    static size_t ItemsPerPage(int cls) { return (kPageSize - kPageHeader) / kClassSizes[cls]; }

    // Caps the bytes taken from the system (pages and heap blocks) so that
    // exhaustion can be tested; 0 means no cap.
    void SetLimit(size_t bytes) { m_limit = bytes; }
    size_t PagesOf(int cls) const { return m_classes[cls].pages; }
    // Bytes taken from the system now: pages and heap blocks.
    size_t GetTakenBytes() const { return m_taken; }

private:
    struct SizeClass {
        void* freeList = nullptr;  // each free item holds the next one in its first bytes
        void* pageList = nullptr;  // each page holds the next one in its header
        size_t pages = 0;
    };

    void* Alloc(size_t n);
    void Free(void* block, size_t n);
    bool Grow(int cls);
    void* TakeFromSystem(size_t bytes);   // 16-byte aligned, within the cap
    void GiveToSystem(void* p, size_t bytes);
    void WriteProfile() const;

    SizeClass m_classes[kClassCount];
    // Heap blocks that a failed shrink left to serve a pool class; freed with the pool.
    std::vector<void*> m_adopted;
    size_t m_limit = 0;
    size_t m_taken = 0;
    bool m_profiling = false;
    uint32_t m_profiledBytes = 0;
    std::map<uint32_t, uint32_t> m_profile;   // size -> allocations of that size
};
