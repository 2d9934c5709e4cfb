#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/script_env.h"
#include "script/script_mem_allocator.h"
#include "tests/script/script_test_util.h"
#include "tests/support/test_support.h"

namespace {

using A = SScriptMemAllocator;

void* Alloc(A& a, size_t n) { return A::Realloc(&a, nullptr, 0, n); }
void Free(A& a, void* p, size_t n) { A::Realloc(&a, p, n, 0); }
bool Aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

TEST(ScriptMemAllocator, ClassTableAtItsBoundaries)
{
    struct { size_t n; int cls; } cases[] = {
        {1, 0}, {16, 0}, {17, 1}, {32, 1}, {33, 2}, {48, 2}, {49, 3}, {64, 3}, {65, 4},
        {80, 4}, {81, 5}, {96, 5}, {97, 6}, {128, 6}, {129, 7}, {160, 7}, {161, 8},
        {192, 8}, {193, 9}, {256, 9}, {257, -1}, {100000, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(A::ClassOf(c.n), c.cls) << c.n;
    for (int cls = 0; cls < A::kClassCount; ++cls) {
        EXPECT_EQ(A::kClassSizes[cls] % 16, 0u) << "every class keeps blocks 16-byte aligned";
        EXPECT_GE(A::ItemsPerPage(cls) * A::kClassSizes[cls] + A::kPageHeader, A::kPageSize - A::kClassSizes[cls]);
        EXPECT_LE(A::ItemsPerPage(cls) * A::kClassSizes[cls] + A::kPageHeader, A::kPageSize);
    }
    EXPECT_EQ(A::ItemsPerPage(0), 255u);
    EXPECT_EQ(A::ItemsPerPage(9), 15u);
}

TEST(ScriptMemAllocator, EveryBlockIsAlignedAndUsable)
{
    A a;
    std::vector<std::pair<void*, size_t>> blocks;
    for (size_t n = 1; n <= 600; ++n) {
        void* p = Alloc(a, n);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Aligned(p)) << n;
        std::memset(p, 0xAB, n);
        blocks.emplace_back(p, n);
    }
    for (auto [p, n] : blocks)
        Free(a, p, n);
}

TEST(ScriptMemAllocator, UsedBytesCountPoolPagesOnly)
{
    A a;
    EXPECT_EQ(a.GetUsedBytes(), 0u);
    void* big = Alloc(a, 300);
    EXPECT_EQ(a.GetUsedBytes(), 0u) << "heap blocks are not counted";
    void* small = Alloc(a, 1);
    EXPECT_EQ(a.GetUsedBytes(), 4096u);
    std::vector<void*> more;
    for (size_t i = 1; i < A::ItemsPerPage(0); ++i)
        more.push_back(Alloc(a, 16));
    EXPECT_EQ(a.GetUsedBytes(), 4096u) << "the first page holds them all";
    more.push_back(Alloc(a, 16));
    EXPECT_EQ(a.GetUsedBytes(), 8192u);
    for (void* p : more)
        Free(a, p, 16);
    Free(a, small, 1);
    Free(a, big, 300);
    EXPECT_EQ(a.GetUsedBytes(), 8192u) << "pages stay until the allocator goes";
    Free(a, nullptr, 0);   // freeing nothing does nothing
}

TEST(ScriptMemAllocator, FreedItemIsReusedByItsClass)
{
    A a;
    void* p = Alloc(a, 256);
    Free(a, p, 256);
    EXPECT_EQ(Alloc(a, 200), p);
    void* h = Alloc(a, 257);
    Free(a, h, 257);
}

TEST(ScriptMemAllocator, ResizeAcrossClassesMovesAndKeepsTheBytes)
{
    A a;
    auto* p = static_cast<char*>(Alloc(a, 20));
    std::memcpy(p, "0123456789abcdefghij", 20);
    auto* q = static_cast<char*>(A::Realloc(&a, p, 20, 40));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_TRUE(Aligned(q));
    EXPECT_EQ(std::memcmp(q, "0123456789abcdefghij", 20), 0);
    // Into the heap and back.
    auto* r = static_cast<char*>(A::Realloc(&a, q, 40, 1000));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::memcmp(r, "0123456789abcdefghij", 20), 0);
    auto* s = static_cast<char*>(A::Realloc(&a, r, 1000, 10));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::memcmp(s, "0123456789", 10), 0);
    Free(a, s, 10);
}

TEST(ScriptMemAllocator, ResizeWithinAClassMovesTheBlock)
{
    A a;
    auto* p = static_cast<char*>(Alloc(a, 20));
    std::memcpy(p, "0123456789abcdefghij", 20);
    // 20 to 24 bytes, both in one class: a new item, 20 bytes copied, the
    // old item freed (and handed out next).
    auto* q = static_cast<char*>(A::Realloc(&a, p, 20, 24));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_EQ(std::memcmp(q, "0123456789abcdefghij", 20), 0);
    void* next = Alloc(a, 24);
    EXPECT_EQ(next, p) << "the old item went back to its class";
    auto* r = static_cast<char*>(A::Realloc(&a, q, 24, 18));
    EXPECT_NE(r, q) << "a shrink moves too";
    EXPECT_EQ(std::memcmp(r, "0123456789abcdefgh", 18), 0);
    Free(a, r, 18);
    Free(a, next, 24);

    // With no memory to be had, a block that already serves the new size
    // stays where it is instead of failing.
    void* s = Alloc(a, 40);
    a.SetLimit(1);
    std::vector<void*> fill;
    while (void* f = Alloc(a, 40))
        fill.push_back(f);
    EXPECT_EQ(A::Realloc(&a, s, 40, 48), s);
    EXPECT_EQ(A::Realloc(&a, s, 48, 300), nullptr) << "growth past the class fails";
    for (void* f : fill)
        Free(a, f, 40);
    a.SetLimit(0);
    Free(a, s, 48);
}

TEST(ScriptMemAllocator, ShrinkNeverFailsEvenWhenNothingCanBeHad)
{
    A a;
    void* big = Alloc(a, 3000);
    void* mid = Alloc(a, 200);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(mid, nullptr);
    std::memset(big, 7, 3000);
    a.SetLimit(1);   // no more memory from the system
    EXPECT_EQ(Alloc(a, 8), nullptr) << "a new page cannot be had";
    EXPECT_EQ(A::Realloc(&a, mid, 200, 400), nullptr) << "growth may fail";
    // Shrinks that would need a new block keep the old one instead.
    EXPECT_EQ(A::Realloc(&a, big, 3000, 8), big);
    EXPECT_EQ(A::Realloc(&a, mid, 200, 20), mid);
    // The kept blocks now serve their new size and are freed with the pool.
    Free(a, big, 8);
    Free(a, mid, 20);
    a.SetLimit(0);
    void* again = Alloc(a, 8);
    EXPECT_TRUE(again == big || again == mid) << "the kept block serves its new class";
    Free(a, again, 8);
}

TEST(ScriptMemAllocator, LuaStateRunsOnIt)
{
    zkscript_test::EnvFixture fx;
    ASSERT_TRUE(fx.env->DoString(
        "local t = {} for i = 1, 20000 do t[i] = string.rep('x', i % 300) .. i end "
        "t = nil collectgarbage('collect') result = 'ok'"));
    EXPECT_EQ(fx.Global("result"), "ok");
    EXPECT_GT(fx.env->GetCurMemUsed(), 0u);
    EXPECT_EQ(fx.env->GetCurMemUsed() % 4096, 0u);
}

TEST(ScriptMemAllocator, ProfilingCountsBySizeAndWritesTheTable)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    {
        A a(true);
        void* x = Alloc(a, 16);
        void* y = Alloc(a, 16);
        void* z = Alloc(a, 8);
        EXPECT_TRUE(Aligned(x) && Aligned(y) && Aligned(z));
        EXPECT_EQ(a.GetUsedBytes(), 40u);
        Free(a, x, 16);
        EXPECT_EQ(a.GetUsedBytes(), 24u);
        Free(a, y, 16);
        Free(a, z, 8);
    }
    auto listing = zktest::RunCommand({"/bin/sh", "-c", "cat *.log"});
    EXPECT_EQ(listing.out,
              "------------------ Mem Profile -----------------------\n"
              "MemSize\tAllocTimes\n"
              "8\t1\n"
              "16\t2\n"
              "------------------ End -------------------------------\n\n");
}

} // namespace
