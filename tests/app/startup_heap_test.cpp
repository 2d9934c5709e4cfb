#include "app/startup_heap.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSystemAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSystemAllocator = false;
#else
constexpr bool kSystemAllocator = true;
#endif
#else
constexpr bool kSystemAllocator = true;
#endif

// Blocks of several sizes filled with a pattern from their own index, kept
// alive together, then checked: the heap the call grew must hand out
// distinct, usable memory, from the main thread and from another one.
bool FillAndCheck(int seed)
{
    std::vector<std::vector<unsigned char>> blocks;
    for (size_t size : {1u, 15u, 16u, 24u, 4095u, 4096u, 65536u, 200000u}) {
        for (int copy = 0; copy < 8; ++copy) {
            blocks.emplace_back(size);
            std::memset(blocks.back().data(), (seed + copy + static_cast<int>(size)) & 0xFF, size);
        }
    }
    size_t i = 0;
    for (size_t size : {1u, 15u, 16u, 24u, 4095u, 4096u, 65536u, 200000u}) {
        for (int copy = 0; copy < 8; ++copy, ++i) {
            const unsigned char want = static_cast<unsigned char>((seed + copy + static_cast<int>(size)) & 0xFF);
            for (unsigned char b : blocks[i])
                if (b != want)
                    return false;
        }
    }
    return true;
}

// Whether the kernel faults in a range on request (Linux 5.14 and later).
bool KernelPopulates()
{
    const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    const bool ok = madvise(p, size, MADV_POPULATE_WRITE) == 0;
    munmap(p, size);
    return ok;
}

TEST(SStartupHeapTest, GrowsTheMainHeapOnceAndKeepsAllocationsSound)
{
    const SStartupHeapResult first = SPrepareStartupHeap();
    if (kSystemAllocator) {
        ASSERT_TRUE(first.tuned);
        // The heap grew by about the pad (less the free top it had), and
        // the part advised for huge pages lies inside that growth.
        EXPECT_GT(first.reservedBytes, kStartupHeapPad / 2);
        EXPECT_LE(first.hugePageBytes, first.reservedBytes);
        // The pad survives the freeing of the block that made it: the
        // top of the heap still holds it for the allocations to come.
        EXPECT_GE(mallinfo2().keepcost, kStartupHeapPad);
    } else {
        // Another allocator: nothing claimed.
        EXPECT_EQ(first.reservedBytes, 0u);
        EXPECT_EQ(first.hugePageBytes, 0u);
    }
    // A second call finds the pad in place and grows nothing more.
    const SStartupHeapResult second = SPrepareStartupHeap();
    EXPECT_EQ(second.tuned, first.tuned);
    EXPECT_EQ(second.reservedBytes, 0u);

    EXPECT_TRUE(FillAndCheck(1));
    bool otherThread = false;
    std::thread t([&otherThread] { otherThread = FillAndCheck(2); });
    t.join();
    EXPECT_TRUE(otherThread);
}

// The heap grown before static initialisation is in place, resident at
// once, and the start-up heap of main still grows by its own pad after it.
TEST(SStartupHeapTest, TheStaticInitHeapIsFaultedInAndTheStartupPadFollows)
{
    const SStartupHeapResult early = SPrepareStaticInitHeap();
    if (!kSystemAllocator) {
        EXPECT_EQ(early.reservedBytes, 0u);
        EXPECT_EQ(early.populatedBytes, 0u);
        return;
    }
    ASSERT_TRUE(early.tuned);
    EXPECT_GT(early.reservedBytes, kStaticInitHeapPad / 2);
    EXPECT_LE(early.populatedBytes, early.reservedBytes);
    EXPECT_EQ(early.hugePageBytes, 0u);
    EXPECT_GE(mallinfo2().keepcost, kStaticInitHeapPad);
    // A second call finds its pad in place (asked before this test takes
    // anything from the pad itself).
    EXPECT_EQ(SPrepareStaticInitHeap().reservedBytes, 0u);
    if (KernelPopulates()) {
        EXPECT_GT(early.populatedBytes, 0u);
    }
    if (early.populatedBytes > 0) {
        // The faulted-in part ends at the program break: every page of it
        // is resident before anything touched it.
        const long page = sysconf(_SC_PAGESIZE);
        const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
        const size_t pages = early.populatedBytes / static_cast<size_t>(page);
        std::vector<unsigned char> resident(pages);
        ASSERT_EQ(mincore(reinterpret_cast<void*>(end - pages * static_cast<size_t>(page)),
                          pages * static_cast<size_t>(page), resident.data()),
                  0);
        size_t missing = 0;
        for (unsigned char r : resident)
            missing += (r & 1) ? 0 : 1;
        EXPECT_EQ(missing, 0u);
    }
    const SStartupHeapResult later = SPrepareStartupHeap();
    ASSERT_TRUE(later.tuned);
    EXPECT_GT(later.reservedBytes, kStartupHeapPad / 2);
    EXPECT_GE(mallinfo2().keepcost, kStartupHeapPad);
    EXPECT_TRUE(FillAndCheck(3));
}

TEST(SStartupHeapTest, AnotherThreadAllocatesFromTheMainHeap)
{
    if (!kSystemAllocator)
        GTEST_SKIP() << "where the blocks lie is the system allocator's matter only";
    ASSERT_TRUE(SPrepareStartupHeap().tuned);
    // The main heap ends at the program break; a heap of the thread's own
    // would be a mapping above it.
    bool allBelowBreak = true;
    std::thread t([&allBelowBreak] {
        std::vector<void*> kept;
        for (int i = 0; i < 64; ++i)
            kept.push_back(malloc(16384));
        const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
        for (void* p : kept) {
            if (p == nullptr || reinterpret_cast<uintptr_t>(p) >= end)
                allBelowBreak = false;
            free(p);
        }
    });
    t.join();
    EXPECT_TRUE(allBelowBreak);
}

} // namespace
