#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "base/mem_pool.h"
#include "base/obj_pool.h"
#include "base/string_arena.h"
#include "tests/support/test_support.h"

namespace {

bool Aligned16(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

// Fills n bytes with a pattern derived from the seed, and checks it back.
void Fill(void* p, size_t n, uint8_t seed)
{
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 31);
}

bool Intact(const void* p, size_t n, uint8_t seed)
{
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != static_cast<uint8_t>(seed + i * 31))
            return false;
    return true;
}

// Takes every object the pool hands out, then gives them all back.
void TakeAllThenFree(SObjPool& pool)
{
    std::vector<void*> mine;
    for (void* p = pool.Alloc(); p != nullptr; p = pool.Alloc())
        mine.push_back(p);
    for (void* p : mine)
        pool.Free(p);
}

// A thread that takes every object of the pool and gives them all back, then
// goes on running (so whatever it keeps stays its own) until LetEnd. The
// constructor returns once the objects are back.
class KeeperThread {
public:
    explicit KeeperThread(SObjPool& pool)
        : m_thread([this, &pool] {
              TakeAllThenFree(pool);
              std::unique_lock<std::mutex> lock(m_lock);
              m_freed = true;
              m_cv.notify_all();
              m_cv.wait(lock, [this] { return m_done; });
          })
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_cv.wait(lock, [this] { return m_freed; });
    }
    ~KeeperThread() { LetEnd(); }
    void LetEnd()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_done = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_freed = false, m_done = false;
    std::thread m_thread;   // last: started once the members above exist
};

// ---- SMemPool -------------------------------------------------------------

// Deliberately out of order: Init sorts them.
const SMemPoolClassDef kClasses[SMemPool::kClassCount] = {
    {64, -1}, {8, -1}, {1024, -1}, {16, -1}, {32, -1}, {48, -1}, {96, -1}, {128, -1}, {512, -1}, {256, -1},
};

TEST(SMemPoolTest, RequestsGoToTheSmallestClassThatHoldsThemOrToTheHeap)
{
    SMemPool pool;
    ASSERT_EQ(pool.Init(kClasses), 1);
    for (int i = 1; i < SMemPool::kClassCount; ++i)
        ASSERT_LT(pool.ClassItemSize(i - 1), pool.ClassItemSize(i));

    struct Case {
        size_t length;
        size_t classItemSize;  // 0: the general heap
    };
    const Case cases[] = {
        {0, 8},    {1, 8},     {8, 8},      {9, 16},     {32, 32}, {33, 48},
        {256, 256}, {257, 512}, {1024, 1024}, {1025, 0}, {100000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        void* p = pool.Alloc(c.length);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Aligned16(p));
        const uint8_t cls = SMemPool::ClassOf(p);
        if (c.classItemSize == 0) {
            EXPECT_EQ(cls, SMemPool::kHeapClass);
        } else {
            ASSERT_LT(cls, SMemPool::kClassCount);
            EXPECT_EQ(pool.ClassItemSize(cls), c.classItemSize);
        }
        Fill(p, c.length, 3);
        pool.Free(p);
        if (c.classItemSize != 0) {
            // Back on its class's free list: the next request of the class gets it.
            void* again = pool.Alloc(c.length);
            EXPECT_EQ(again, p);
            pool.Free(again);
        }
    }
}

TEST(SMemPoolTest, SmallestClassesHoldTheirBytesAndTheFreeListLink)
{
    // Item sizes below a pointer: a free block must still hold its list link
    // without touching its neighbours.
    const SMemPoolClassDef tiny[SMemPool::kClassCount] = {
        {0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1}, {5, -1}, {7, -1}, {8, -1}, {9, -1}, {15, -1},
    };
    SMemPool pool;
    ASSERT_EQ(pool.Init(tiny), 1);
    for (size_t length : {1u, 2u, 4u, 7u, 8u, 9u, 15u}) {
        SCOPED_TRACE(length);
        std::vector<void*> blocks;
        for (int i = 0; i < 600; ++i) {  // several pages
            void* p = pool.Alloc(length);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(Aligned16(p));
            Fill(p, length, static_cast<uint8_t>(i));
            blocks.push_back(p);
        }
        const uint8_t cls = SMemPool::ClassOf(blocks[0]);
        // Free every other block: their links are written now.
        for (size_t i = 0; i < blocks.size(); i += 2)
            pool.Free(blocks[i]);
        for (size_t i = 1; i < blocks.size(); i += 2) {
            ASSERT_TRUE(Intact(blocks[i], length, static_cast<uint8_t>(i))) << "block " << i;
            ASSERT_EQ(SMemPool::ClassOf(blocks[i]), cls);
        }
        // The freed blocks come back, and nothing else.
        std::set<void*> freed;
        for (size_t i = 0; i < blocks.size(); i += 2)
            freed.insert(blocks[i]);
        for (size_t i = 0; i < blocks.size(); i += 2) {
            void* p = pool.Alloc(length);
            ASSERT_EQ(freed.count(p), 1u);
            freed.erase(p);
        }
        for (void* p : blocks)
            pool.Free(p);
    }
}

// A random mix of live blocks of every class and of the heap: each keeps
// its whole length, its alignment and its header while others come and go.
TEST(SMemPoolTest, MixedLoadKeepsEveryBlockIntact)
{
    SMemPool pool;
    ASSERT_EQ(pool.Init(kClasses), 1);
    struct Live {
        void* p;
        size_t length;
        uint8_t seed;
        uint8_t cls;
    };
    std::vector<Live> live;
    std::mt19937 rng(77);
    for (int i = 0; i < 20000; ++i) {
        if (!live.empty() && rng() % 5 < 2) {
            const size_t pick = rng() % live.size();
            const Live l = live[pick];
            live[pick] = live.back();
            live.pop_back();
            ASSERT_TRUE(Intact(l.p, l.length, l.seed)) << "length " << l.length;
            ASSERT_EQ(SMemPool::ClassOf(l.p), l.cls);
            pool.Free(l.p);
        } else {
            const size_t length = rng() % 1100;
            void* p = pool.Alloc(length);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(Aligned16(p));
            const auto seed = static_cast<uint8_t>(i);
            Fill(p, length, seed);
            live.push_back({p, length, seed, SMemPool::ClassOf(p)});
        }
    }
    for (const Live& l : live) {
        ASSERT_TRUE(Intact(l.p, l.length, l.seed));
        pool.Free(l.p);
    }
}

TEST(SMemPoolTest, PageLayoutLimitsAndUsedBytes)
{
    SMemPoolClassDef defs[SMemPool::kClassCount] = {
        {16, -1}, {2000, 3}, {5000, 2}, {SMemPool::kInactiveItemSize, -1}, {24, 0},
        {17, -1}, {18, -1}, {19, -1}, {20, -1}, {21, -1},
    };
    SMemPool pool;
    ASSERT_EQ(pool.Init(defs), 1);
    EXPECT_EQ(pool.Init(defs), 0);  // ready already
    EXPECT_EQ(pool.GetUsedBytes(), 0u);

    auto classOfSize = [&](size_t itemSize) {
        for (int i = 0; i < SMemPool::kClassCount; ++i)
            if (pool.ClassItemSize(i) == itemSize)
                return i;
        return -1;
    };

    // 2000-byte items: two per 4,096-byte page; a limit of 3 rounds up to
    // two pages, so four blocks and no fifth.
    const SMemPoolBucket& mid = pool.ClassBucket(classOfSize(2000));
    EXPECT_EQ(mid.m_nPerPage, 2u);
    EXPECT_EQ(mid.m_nPageSize, 4096u);
    EXPECT_EQ(mid.m_nMaxPages, 2);
    std::vector<void*> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(pool.Alloc(1500));
        ASSERT_NE(held.back(), nullptr);
        Fill(held.back(), 2000, 1);
    }
    EXPECT_EQ(pool.Alloc(2000), nullptr);
    EXPECT_EQ(pool.GetUsedBytes(), 2u * 4096u);

    // Too large for a shared page: one block per page of its own.
    const SMemPoolBucket& big = pool.ClassBucket(classOfSize(5000));
    EXPECT_EQ(big.m_nPerPage, 1u);
    EXPECT_GE(big.m_nPageSize, 5000u + 16u);
    void* b1 = pool.Alloc(5000);
    void* b2 = pool.Alloc(4500);
    ASSERT_NE(b1, nullptr);
    ASSERT_NE(b2, nullptr);
    Fill(b1, 5000, 9);
    Fill(b2, 5000, 9);
    EXPECT_EQ(pool.Alloc(5000), nullptr);
    EXPECT_EQ(pool.GetUsedBytes(), 2u * 4096u + 2u * big.m_nPageSize);

    // A limit of 0 never grows; lengths that fall in the inactive class fail.
    EXPECT_EQ(pool.Alloc(24), nullptr);
    EXPECT_EQ(pool.Alloc(5001), nullptr);
    EXPECT_EQ(pool.Alloc(0x10000000), nullptr);

    pool.Free(b1);
    pool.Free(b2);
    for (void* p : held)
        pool.Free(p);
    pool.Release();
    EXPECT_EQ(pool.GetUsedBytes(), 0u);
    EXPECT_EQ(pool.Alloc(16), nullptr);
    ASSERT_EQ(pool.Init(kClasses), 1);  // may be set up again
    void* p = pool.Alloc(16);
    EXPECT_NE(p, nullptr);
    pool.Free(p);
}

TEST(SMemPoolTest, PoolThatIsNotReadyHandsOutNothing)
{
    SMemPool pool;
    EXPECT_EQ(pool.Alloc(8), nullptr);
    EXPECT_EQ(pool.GetUsedBytes(), 0u);
    pool.Free(nullptr);
    EXPECT_EQ(pool.Init(nullptr), 0);
}

TEST(SMemPoolBucketTest, StandaloneFixedSizeBlocks)
{
    // The shape the NPC set uses: 68-byte blocks, at most 512 of them
    // (rounded up to whole pages).
    SMemPoolBucket bucket;
    ASSERT_EQ(bucket.Setup(68, 512), 1);
    EXPECT_EQ(bucket.m_nBlockSize % 16, 0u);
    const uint32_t capacity = bucket.m_nPerPage * static_cast<uint32_t>(bucket.m_nMaxPages);
    EXPECT_GE(capacity, 512u);
    EXPECT_LT(capacity, 512u + bucket.m_nPerPage);
    std::vector<void*> blocks;
    for (uint32_t i = 0; i < capacity; ++i) {
        void* p = bucket.Alloc();
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(Aligned16(p));
        Fill(p, 68, static_cast<uint8_t>(i));
        blocks.push_back(p);
    }
    EXPECT_EQ(bucket.Alloc(), nullptr);
    for (size_t i = 0; i < blocks.size(); ++i)
        ASSERT_TRUE(Intact(blocks[i], 68, static_cast<uint8_t>(i)));
    bucket.Free(blocks[7]);
    EXPECT_EQ(bucket.Alloc(), blocks[7]);
    EXPECT_EQ(bucket.Setup(20, -1, 3), 0);  // headers are 0 or 8 bytes
}

#ifndef NDEBUG
TEST(SMemPoolDeathTest, DoubleFreeStopsADebugBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SMemPool pool;
    ASSERT_EQ(pool.Init(kClasses), 1);
    void* small = pool.Alloc(20);
    pool.Free(small);
    EXPECT_DEATH(pool.Free(small), "freed twice");
}
#else
TEST(SMemPoolTest, DoubleFreeIsRefused)
{
    SMemPool pool;
    ASSERT_EQ(pool.Init(kClasses), 1);
    void* p = pool.Alloc(20);
    pool.Free(p);
    pool.Free(p);
    void* a = pool.Alloc(20);
    void* b = pool.Alloc(20);
    EXPECT_NE(a, b);
    pool.Free(a);
    pool.Free(b);
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// A pooled block stays with the pool when it is freed, so only the pool can
// tell the sanitizer that it is gone: touching it afterwards is reported
// like a use after free of a heap block, for a standalone bucket and for the
// classes of a pool alike.
TEST(SMemPoolDeathTest, TouchingAFreedBlockIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SMemPool pool;
    ASSERT_EQ(pool.Init(kClasses), 1);
    auto* pooled = static_cast<volatile char*>(pool.Alloc(40));
    pooled[39] = 1;
    pool.Free(const_cast<char*>(pooled));
    EXPECT_DEATH(pooled[39] = 2, "use-after-poison");
    auto* again = static_cast<char*>(pool.Alloc(40));
    ASSERT_EQ(again, pooled);
    Fill(again, 40, 9);  // taken again, it is whole
    pool.Free(again);

    SMemPoolBucket bucket;
    ASSERT_EQ(bucket.Setup(68, -1), 1);
    auto* block = static_cast<volatile char*>(bucket.Alloc());
    bucket.Free(const_cast<char*>(block));
    EXPECT_DEATH((void)block[0], "use-after-poison");
}
#endif

// ---- SMemProfiler ---------------------------------------------------------

TEST(SMemProfilerTest, CountsSizesAndDumpsFewestFirst)
{
    SMemProfiler prof;
    void* a = prof.Alloc(16);
    void* b = prof.Alloc(16);
    void* c = prof.Alloc(8);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(Aligned16(a));
    EXPECT_EQ(SMemProfiler::SizeOf(c), 8u);
    EXPECT_EQ(prof.m_nTotal, 40u);
    prof.Free(b);
    EXPECT_EQ(prof.m_nTotal, 24u);

    zktest::TempDir dir;
    const std::string path = dir.path() + "/mem.txt";
    ASSERT_EQ(prof.Dump(path.c_str()), 1);
    EXPECT_EQ(zktest::ReadFile(path),
              "------------------ Mem Profile -----------------------\n"
              "MemSize\tAllocTimes\n"
              "8\t1\n"
              "16\t2\n"
              "------------------ End -------------------------------\n\n");
    EXPECT_EQ(prof.Dump((dir.path() + "/missing/mem.txt").c_str()), 0);
    prof.Free(a);
    prof.Free(c);
    EXPECT_EQ(prof.m_nTotal, 0u);
}

// ---- SStringArena ---------------------------------------------------------

TEST(SStringArenaTest, BlocksAreStartedAndRefusedAtTheRightSizes)
{
    SStringArena arena(4096);
    EXPECT_EQ(arena.Alloc(4097), nullptr);
    EXPECT_EQ(arena.Alloc(-1), nullptr);
    EXPECT_TRUE(arena.m_blocks.empty());

    char* a = arena.Alloc(4000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(arena.m_blocks.size(), 1u);
    EXPECT_EQ(arena.m_nLeft, 96);
    char* b = arena.Alloc(100);  // 96 left: a second block
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(arena.m_blocks.size(), 2u);
    EXPECT_EQ(b, arena.m_blocks[1]);
    std::memset(a, 'a', 4000);
    std::memset(b, 'b', 100);
    char* full = arena.Alloc(3996);  // exactly what is left
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(arena.m_nLeft, 0);
    EXPECT_EQ(arena.m_blocks.size(), 2u);

    arena.FreeBlocks();
    EXPECT_TRUE(arena.m_blocks.empty());
    EXPECT_EQ(arena.m_pCur, nullptr);
    EXPECT_NE(arena.Alloc(1), nullptr);
    EXPECT_EQ(arena.m_blocks.size(), 1u);

    const char* text = arena.CopyText("hello");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
}

TEST(SStringArenaTest, ArenaWithoutBlockSizeHandsOutNothing)
{
    SStringArena arena;
    EXPECT_EQ(arena.Alloc(0), nullptr);
    EXPECT_EQ(arena.Alloc(1), nullptr);
    EXPECT_EQ(arena.CopyText(""), nullptr);
    EXPECT_TRUE(arena.m_blocks.empty());
}

// ---- SObjPool -------------------------------------------------------------

TEST(SObjPoolTest, InitRefusals)
{
    SObjPool pool;
    EXPECT_EQ(pool.Init(16, 0), 0);
    EXPECT_EQ(pool.Init(16, -5), 0);
    EXPECT_EQ(pool.Init(-1, 10), 0);
    EXPECT_EQ(pool.AllocIndex(), -1);  // not ready
    EXPECT_EQ(pool.Alloc(), nullptr);
    ASSERT_EQ(pool.Init(16, 10), 1);
    EXPECT_EQ(pool.Init(16, 10), 0);  // ready already
}

// Hands out exactly the count asked for, each object aligned and its full
// size writable without touching another, then refuses.
TEST(SObjPoolTest, CapacityIsExactlyTheCountAskedFor)
{
    struct Case {
        int32_t itemSize, maxCount;
    };
    const Case cases[] = {{100, 100}, {5000, 3}, {1, 1}, {0, 50}, {8, 255}, {4088, 4}, {4089, 2}, {24, 1161}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.itemSize << " x " << c.maxCount);
        SObjPool pool;
        ASSERT_EQ(pool.Init(c.itemSize, c.maxCount), 1);
        EXPECT_EQ(pool.GetCapacity(), c.maxCount);
        EXPECT_GE(pool.GetBlockCount() * pool.GetPerBlock(), c.maxCount);
        EXPECT_LT((pool.GetBlockCount() - 1) * pool.GetPerBlock(), c.maxCount);

        std::vector<int32_t> indices;
        std::set<int32_t> distinct;
        for (int32_t i = 0; i < c.maxCount; ++i) {
            const int32_t idx = pool.AllocIndex();
            ASSERT_GE(idx, 0);
            ASSERT_LT(idx, c.maxCount);
            void* obj = pool.Get(idx);
            ASSERT_NE(obj, nullptr);
            ASSERT_TRUE(Aligned16(obj));
            EXPECT_EQ(SObjPool::IndexOf(obj), idx);
            Fill(obj, static_cast<size_t>(c.itemSize), static_cast<uint8_t>(idx));
            indices.push_back(idx);
            distinct.insert(idx);
        }
        EXPECT_EQ(distinct.size(), static_cast<size_t>(c.maxCount));
        EXPECT_EQ(pool.AllocIndex(), -1);
        EXPECT_EQ(pool.Alloc(), nullptr);
        EXPECT_EQ(pool.GetLive(), c.maxCount);
        for (int32_t idx : indices) {
            ASSERT_TRUE(Intact(pool.Get(idx), static_cast<size_t>(c.itemSize), static_cast<uint8_t>(idx)));
            EXPECT_EQ(SObjPool::IndexOf(pool.Get(idx)), idx);
        }
        for (int32_t idx : indices)
            pool.FreeIndex(idx);
        EXPECT_EQ(pool.GetLive(), 0);
        EXPECT_EQ(pool.GetFreeCount(), c.maxCount);
    }
}

TEST(SObjPoolTest, BlockShapes)
{
    SObjPool big;
    ASSERT_EQ(big.Init(5000, 3), 1);
    EXPECT_EQ(big.GetPerBlock(), 1);
    EXPECT_EQ(big.GetBlockCount(), 3);
    EXPECT_GE(big.GetBlockSize(), 5000u + SObjPool::kHeaderBytes);

    SObjPool small;
    ASSERT_EQ(small.Init(100, 100), 1);
    EXPECT_EQ(small.GetBlockSize(), SObjPool::kBlockBytes);
    EXPECT_EQ(small.GetSlotSize() % 16, 0u);
    EXPECT_GE(small.GetSlotSize(), 100u + SObjPool::kHeaderBytes);
    EXPECT_EQ(small.GetPerBlock(),
              static_cast<int32_t>((SObjPool::kBlockBytes - SObjPool::kHeaderBytes) / small.GetSlotSize()));
}

TEST(SObjPoolTest, NewBlockHandsOutItsLastSlotFirstAndFreedIndexComesBack)
{
    SObjPool pool;
    ASSERT_EQ(pool.Init(100, 100), 1);
    const int32_t perBlock = pool.GetPerBlock();
    EXPECT_EQ(pool.Get(0), nullptr);  // no block yet
    const int32_t first = pool.AllocIndex();
    EXPECT_EQ(first, perBlock - 1);
    pool.FreeIndex(first);
    EXPECT_EQ(pool.AllocIndex(), first);
    void* obj = pool.Get(first);
    pool.Free(obj);
    EXPECT_EQ(pool.Alloc(), obj);
    EXPECT_EQ(pool.GetLive(), 1);

    for (int32_t bad : {-1, 100, 117, 1 << 30})
        EXPECT_EQ(pool.Get(bad), nullptr) << bad;
}

TEST(SObjPoolTest, ReleasedPoolHandsOutNothing)
{
    SObjPool pool;
    ASSERT_EQ(pool.Init(32, 40), 1);
    void* kept = pool.Alloc();
    ASSERT_NE(kept, nullptr);
    pool.Release();
    EXPECT_EQ(pool.AllocIndex(), -1);
    EXPECT_EQ(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.Get(0), nullptr);
    EXPECT_EQ(pool.Init(32, 40), 0);
    EXPECT_EQ(pool.GetLive(), 1);  // counters stay for the leak report
    pool.FreeIndex(0);             // nothing left to touch: ignored
    pool.Release();
}

#ifndef NDEBUG
TEST(SObjPoolDeathTest, DoubleFreeStopsADebugBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SObjPool pool;
    ASSERT_EQ(pool.Init(48, 200), 1);
    void* obj = pool.Alloc();
    const int32_t idx = SObjPool::IndexOf(obj);
    pool.Free(obj);
    EXPECT_DEATH(pool.Free(obj), "freed twice");
    EXPECT_DEATH(pool.FreeIndex(idx), "freed twice");
    EXPECT_DEATH(pool.FreeIndex(0), "never handed out");  // its block exists
    EXPECT_DEATH(pool.FreeIndex(199), "block not allocated");
}
#else
TEST(SObjPoolTest, DoubleFreeIsRefused)
{
    SObjPool pool;
    ASSERT_EQ(pool.Init(48, 10), 1);
    void* obj = pool.Alloc();
    pool.Free(obj);
    pool.Free(obj);
    EXPECT_EQ(pool.GetLive(), 0);
    EXPECT_EQ(pool.GetFreeCount(), 10);
    EXPECT_NE(pool.Alloc(), pool.Alloc());
}
#endif

// Eight threads drain the pool together (growing it concurrently), then
// churn: no index twice, none at or above the capacity, all back at the end.
TEST(SObjPoolTest, ConcurrentUseUnderEightThreads)
{
    struct Case {
        int32_t itemSize, maxCount;
    };
    for (const Case& c : {Case{24, 1161}, Case{200, 64}, Case{5000, 9}, Case{8, 20000}}) {
        SCOPED_TRACE(testing::Message() << c.itemSize << " x " << c.maxCount);
        SObjPool pool;
        ASSERT_EQ(pool.Init(c.itemSize, c.maxCount), 1);
        auto owned = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(c.maxCount));
        std::atomic<int> twice{0}, outOfRange{0}, misplaced{0}, total{0};
        constexpr int kThreads = 8;

        auto take = [&](std::vector<int32_t>& mine) {
            const int32_t idx = pool.AllocIndex();
            if (idx < 0)
                return false;
            if (idx >= c.maxCount) {
                ++outOfRange;
                return true;
            }
            if (owned[idx].exchange(1) != 0)
                ++twice;
            void* obj = pool.Get(idx);
            if (!obj || !Aligned16(obj) || SObjPool::IndexOf(obj) != idx)
                ++misplaced;
            else
                std::memset(obj, idx & 0xFF, static_cast<size_t>(c.itemSize));
            mine.push_back(idx);
            return true;
        };

        std::vector<std::vector<int32_t>> held(kThreads);
        {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    while (take(held[static_cast<size_t>(t)]))
                        ++total;
                });
            for (auto& t : threads)
                t.join();
        }
        EXPECT_EQ(total.load(), c.maxCount);
        EXPECT_EQ(pool.GetLive(), c.maxCount);

        {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    auto& mine = held[static_cast<size_t>(t)];
                    std::mt19937 rng(static_cast<unsigned>(t) + 11u);
                    for (int i = 0; i < 20000; ++i) {
                        if (!mine.empty() && rng() % 2 == 0) {
                            const size_t pick = rng() % mine.size();
                            const int32_t idx = mine[pick];
                            mine[pick] = mine.back();
                            mine.pop_back();
                            owned[idx].store(0);
                            if (rng() % 2)
                                pool.FreeIndex(idx);
                            else
                                pool.Free(pool.Get(idx));
                        } else {
                            take(mine);
                        }
                    }
                    for (int32_t idx : mine) {
                        owned[idx].store(0);
                        pool.FreeIndex(idx);
                    }
                    mine.clear();
                });
            for (auto& t : threads)
                t.join();
        }
        EXPECT_EQ(twice.load(), 0);
        EXPECT_EQ(outOfRange.load(), 0);
        EXPECT_EQ(misplaced.load(), 0);
        EXPECT_EQ(pool.GetLive(), 0);
        EXPECT_EQ(pool.GetFreeCount(), c.maxCount);

        std::set<int32_t> again;
        for (int32_t idx = pool.AllocIndex(); idx >= 0; idx = pool.AllocIndex())
            again.insert(idx);
        EXPECT_EQ(again.size(), static_cast<size_t>(c.maxCount));
        EXPECT_LT(*again.rbegin(), c.maxCount);
    }
}

// Free objects a thread keeps for itself go back to the pool when the thread
// ends: afterwards another thread gets the whole capacity again.
TEST(SObjPoolTest, AnEndingThreadGivesItsFreeObjectsBack)
{
    for (int32_t count : {1, 20, 100}) {
        SCOPED_TRACE(count);
        SObjPool pool;
        ASSERT_EQ(pool.Init(40, count), 1);
        std::thread([&] {
            std::vector<void*> mine;
            for (void* p = pool.Alloc(); p != nullptr; p = pool.Alloc())
                mine.push_back(p);
            for (void* p : mine)
                pool.Free(p);
        }).join();
        EXPECT_EQ(pool.GetLive(), 0);
        EXPECT_EQ(pool.GetFreeCount(), count);
        std::set<void*> again;
        for (void* p = pool.Alloc(); p != nullptr; p = pool.Alloc())
            again.insert(p);
        EXPECT_EQ(again.size(), static_cast<size_t>(count));
    }
}

// A pool made at the address of a destroyed one shares nothing with it, even
// on a thread that still keeps free objects of the old one.
TEST(SObjPoolTest, ANewPoolAtTheSameAddressStartsClean)
{
    alignas(SObjPool) unsigned char storage[sizeof(SObjPool)];
    auto* first = new (storage) SObjPool;
    ASSERT_EQ(first->Init(64, 300), 1);
    for (int i = 0; i < 3; ++i)
        first->Free(first->Alloc());  // this thread now keeps some of its objects
    first->~SObjPool();

    auto* second = new (storage) SObjPool;
    ASSERT_EQ(second->Init(16, 5), 1);
    std::set<int32_t> seen;
    for (int32_t idx = second->AllocIndex(); idx >= 0; idx = second->AllocIndex()) {
        EXPECT_LT(idx, 5);
        EXPECT_NE(second->Get(idx), nullptr);
        seen.insert(idx);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(second->GetLive(), 5);
    second->~SObjPool();
}

// Free objects kept by a thread that goes on running stay within a small
// share of the capacity: a small pool (the maps' pool holds 2) keeps none
// and a larger one at most one in 32, so another thread still finds the rest.
TEST(SObjPoolTest, ARunningThreadKeepsFewOfTheFreeObjects)
{
    struct Case {
        int32_t capacity;
        int32_t mayBeKept;
    };
    for (const Case& c : {Case{2, 0}, Case{63, 0}, Case{300, 8}, Case{20000, 64}}) {
        SCOPED_TRACE(c.capacity);
        SObjPool pool;
        ASSERT_EQ(pool.Init(24, c.capacity), 1);
        KeeperThread keeper(pool);
        int32_t got = 0;
        while (pool.Alloc() != nullptr)
            ++got;
        EXPECT_GE(got, c.capacity - c.mayBeKept);
        keeper.LetEnd();
    }
}

// A thread that finds the pool dry takes the free objects another thread
// holds in stock while that thread goes on running: each handed out once,
// and the counters exact throughout.
TEST(SObjPoolTest, FreeObjectsInARunningThreadsStockAreTakenByAnother)
{
    for (int32_t capacity : {64, 300, 1000, 20000}) {
        SCOPED_TRACE(capacity);
        SObjPool pool;
        ASSERT_EQ(pool.Init(40, capacity), 1);
        KeeperThread keeper(pool);
        EXPECT_EQ(pool.GetLive(), 0);
        EXPECT_EQ(pool.GetFreeCount(), capacity);

        std::set<int32_t> got;
        int32_t misplaced = 0;
        for (int32_t idx = pool.AllocIndex(); idx >= 0; idx = pool.AllocIndex()) {
            EXPECT_TRUE(got.insert(idx).second) << "index " << idx << " twice";
            void* obj = pool.Get(idx);
            if (!obj || SObjPool::IndexOf(obj) != idx)
                ++misplaced;
            else
                Fill(obj, 40, static_cast<uint8_t>(idx));
        }
        EXPECT_EQ(misplaced, 0);
        // Only the few the keeper's cache holds stay out of reach.
        EXPECT_GE(static_cast<int32_t>(got.size()), capacity - std::min(64, capacity / 32));
        EXPECT_EQ(pool.GetLive(), static_cast<int32_t>(got.size()));
        EXPECT_EQ(pool.GetFreeCount(), capacity - static_cast<int32_t>(got.size()));
        for (int32_t idx : got) {
            ASSERT_TRUE(Intact(pool.Get(idx), 40, static_cast<uint8_t>(idx)));
            pool.FreeIndex(idx);
        }
        keeper.LetEnd();
        EXPECT_EQ(pool.GetLive(), 0);
        EXPECT_EQ(pool.GetFreeCount(), capacity);
    }
}

// Everything a thread keeps of a pool (its cache and its stock) goes back
// when the thread ends or when its cache slot is taken over by another pool:
// afterwards a new thread gets the whole capacity.
TEST(SObjPoolTest, AThreadsCacheAndStockGoBackWhenItLetsThePoolGo)
{
    enum class LetGo { ThreadEnds, SlotServesAnotherPool };
    struct Case {
        LetGo how;
        int32_t capacity;
    };
    const Case cases[] = {{LetGo::ThreadEnds, 300},
                          {LetGo::ThreadEnds, 5000},
                          {LetGo::SlotServesAnotherPool, 300},
                          {LetGo::SlotServesAnotherPool, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.how == LetGo::ThreadEnds ? "thread ends " : "slot reused ")
                                        << c.capacity);
        SObjPool pool;
        ASSERT_EQ(pool.Init(24, c.capacity), 1);
        auto useAll = [&pool] { TakeAllThenFree(pool); };
        std::vector<std::unique_ptr<SObjPool>> others;
        if (c.how == LetGo::ThreadEnds) {
            std::thread(useAll).join();
        } else {
            useAll();
            // Pools get consecutive ids, so one of the next 32 lands on this
            // pool's cache slot on this thread.
            for (int i = 0; i < 32; ++i) {
                others.push_back(std::make_unique<SObjPool>());
                ASSERT_EQ(others.back()->Init(16, 100), 1);
                others.back()->Free(others.back()->Alloc());
            }
        }
        EXPECT_EQ(pool.GetLive(), 0);
        EXPECT_EQ(pool.GetFreeCount(), c.capacity);
        std::set<int32_t> again;
        std::thread([&] {
            for (int32_t idx = pool.AllocIndex(); idx >= 0; idx = pool.AllocIndex())
                again.insert(idx);
        }).join();
        EXPECT_EQ(again.size(), static_cast<size_t>(c.capacity));
    }
}

}  // namespace
