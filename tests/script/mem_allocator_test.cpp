#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "script/script_env.h"
#include "script/script_mem_allocator.h"
#include "tests/script/script_test_util.h"
#include "tests/support/test_support.h"

namespace {

using A = SScriptMemAllocator;

void* Alloc(A& a, size_t n) { return A::Realloc(&a, nullptr, 0, n); }
void Free(A& a, void* p, size_t n) { A::Realloc(&a, p, n, 0); }
bool Aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// The item size of the class a block came from; 0 for the general heap.
size_t ClassSizeOf(const A& a, const void* p)
{
    const uint8_t cls = SMemPool::ClassOf(p);
    return cls == SMemPool::kHeapClass ? 0 : a.Pool().ClassItemSize(cls);
}

// The client's classes with every class held to one page, so a test can run
// a class dry.
struct OnePagePerClass {
    SMemPoolClassDef defs[SMemPool::kClassCount];
    OnePagePerClass()
    {
        for (int i = 0; i < SMemPool::kClassCount; ++i)
            defs[i] = {A::kClasses[i].nItemSize, 1};
    }
};

// Takes every item left in the class that serves n bytes.
std::vector<void*> Drain(A& a, size_t n)
{
    std::vector<void*> taken;
    while (void* p = Alloc(a, n))
        taken.push_back(p);
    return taken;
}

void FreeAll(A& a, const std::vector<void*>& blocks, size_t n)
{
    for (void* p : blocks)
        Free(a, p, n);
}

TEST(ScriptMemAllocator, RequestsTakeTheSmallestClassThatHoldsThem)
{
    A a;
    struct { size_t n; size_t classSize; } cases[] = {
        {1, 18},  {18, 18},  {19, 25},   {25, 25},   {26, 28},  {28, 28}, {29, 32},
        {32, 32}, {33, 35},  {35, 35},   {36, 48},   {48, 48},  {49, 64}, {64, 64},
        {65, 76}, {76, 76},  {77, 128},  {128, 128}, {129, 256}, {256, 256},
        {257, 0}, {100000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        void* p = Alloc(a, c.n);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Aligned(p)) << "Lua's objects need their alignment";
        EXPECT_EQ(ClassSizeOf(a, p), c.classSize);
        std::memset(p, 0xAB, c.n);
        Free(a, p, c.n);
    }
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
    const uint32_t perPage = a.Pool().ClassBucket(SMemPool::ClassOf(small)).m_nPerPage;
    ASSERT_GT(perPage, 1u);
    std::vector<void*> more;
    for (size_t i = 1; i < perPage; ++i)
        more.push_back(Alloc(a, 16));
    EXPECT_EQ(a.GetUsedBytes(), 4096u) << "the first page holds them all";
    more.push_back(Alloc(a, 16));
    EXPECT_EQ(a.GetUsedBytes(), 8192u);
    FreeAll(a, more, 16);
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
    EXPECT_EQ(ClassSizeOf(a, r), 0u);
    EXPECT_EQ(std::memcmp(r, "0123456789abcdefghij", 20), 0);
    auto* s = static_cast<char*>(A::Realloc(&a, r, 1000, 10));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ClassSizeOf(a, s), 18u);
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
}

TEST(ScriptMemAllocator, ResizeWhenAClassRunsDry)
{
    OnePagePerClass limited;
    A a(false, limited.defs);
    void* big = Alloc(a, 3000);
    void* mid = Alloc(a, 200);
    void* s = Alloc(a, 40);
    ASSERT_TRUE(big && mid && s);
    std::memset(big, 7, 3000);
    std::vector<void*> c18 = Drain(a, 8), c25 = Drain(a, 20), c48 = Drain(a, 40), c64 = Drain(a, 60);
    EXPECT_EQ(Alloc(a, 8), nullptr) << "the class cannot take another page";

    // Growth that needs another block fails and leaves the block as it was.
    EXPECT_EQ(A::Realloc(&a, s, 40, 60), nullptr);
    // A block that already holds the new size stays where it is.
    EXPECT_EQ(A::Realloc(&a, s, 40, 48), s);
    // Shrinks that would need a new block keep the old one instead.
    EXPECT_EQ(A::Realloc(&a, big, 3000, 8), big);
    EXPECT_EQ(static_cast<unsigned char*>(big)[7], 7);
    EXPECT_EQ(A::Realloc(&a, mid, 200, 20), mid);

    // The kept blocks go back where they came from when they are freed.
    Free(a, big, 8);
    Free(a, mid, 20);
    Free(a, s, 48);
    EXPECT_EQ(Alloc(a, 129), mid) << "back in the 256 class";
    EXPECT_EQ(Alloc(a, 36), s) << "back in the 48 class";
    EXPECT_EQ(Alloc(a, 8), nullptr) << "the heap block did not join a class";
    FreeAll(a, c18, 8);
    FreeAll(a, c25, 20);
    FreeAll(a, c48, 40);
    FreeAll(a, c64, 60);
    Free(a, mid, 129);
    Free(a, s, 36);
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

// A state whose small classes run dry raises a memory error and then goes on
// once the collector has shrunk what the script let go.
TEST(ScriptMemAllocator, LuaStateSurvivesItsPoolRunningDry)
{
    SMemPoolClassDef defs[SMemPool::kClassCount];
    for (int i = 0; i < SMemPool::kClassCount; ++i)
        defs[i] = {A::kClasses[i].nItemSize, 20000};
    A a(false, defs);
    lua_State* L = lua_newstate(&A::Realloc, &a);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    EXPECT_EQ(luaL_loadstring(L, "t = {} for i = 1, 1000000 do t[i] = {i} end"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRMEM);
    lua_settop(L, 0);
    // Let go of the tables without compiling anything first: there is no
    // room for that until the collector has run.
    lua_pushnil(L);
    lua_setglobal(L, "t");
    lua_gc(L, LUA_GCCOLLECT, 0);
    ASSERT_EQ(luaL_dostring(L, "local u = {} for i = 1, 1000 do u[i] = {i} end result = #u"), 0);
    lua_getglobal(L, "result");
    EXPECT_EQ(lua_tointeger(L, -1), 1000);
    lua_close(L);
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
        EXPECT_EQ(a.Pool().GetUsedBytes(), 0u) << "profiled blocks come from the heap";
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
