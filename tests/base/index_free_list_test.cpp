/*
 * Tests SIndexFreeList and SIndexStack, two stacks of integer indices in [0, capacity). The
 * single-threaded tests fix the contract callers see. Init fills the list in ascending order,
 * InitEmpty starts it empty, Pop returns -1 when nothing is listed, and Push refuses out-of-range
 * indices by returning 0. They also check that batch calls keep the order single calls would give.
 * The threaded tests pass indices between workers and mark each one in a per-index atomic owner
 * flag, which catches any index held by two threads at once. After the threads join, everything is
 * drained and every index must be counted exactly once.
 */
#include "base/index_free_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

TEST(SIndexFreeListTest, InitPushesAscendingSoPopsComeDescending)
{
    SIndexFreeList list;
    // Init returns 1 on success, and GetCount tracks each pop and push that follows.
    ASSERT_EQ(list.Init(3), 1);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.Pop(), 2);
    EXPECT_EQ(list.Pop(), 1);
    EXPECT_EQ(list.Pop(), 0);
    EXPECT_EQ(list.Pop(), -1);
    EXPECT_EQ(list.GetCount(), 0);
    // A push into the drained list returns 1 and becomes the only entry, so the next Pop gets
    // exactly that index.
    EXPECT_EQ(list.Push(1), 1);
    EXPECT_EQ(list.Pop(), 1);
    EXPECT_EQ(list.Pop(), -1);
}

TEST(SIndexFreeListTest, InitCountsAndStorage)
{
    // Each case pairs a count with Init's expected return and storage kind; by these cases, counts
    // up to 20 fit inline and 21 or more do not.
    struct Case {
        int32_t count;
        int result;
        bool inlineStorage;
    };
    const Case cases[] = {
        {-1, 0, false}, {0, 1, true}, {1, 1, true}, {20, 1, true}, {21, 1, false}, {5000, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        SIndexFreeList list;
        ASSERT_EQ(list.Init(c.count), c.result);
        // A refused Init, from a negative count, leaves zero capacity, so Pop reports empty with
        // -1.
        if (!c.result) {
            EXPECT_EQ(list.GetCapacity(), 0);
            EXPECT_EQ(list.Pop(), -1);
            continue;
        }
        EXPECT_EQ(list.UsesInlineStorage(), c.inlineStorage);
        EXPECT_EQ(list.GetCapacity(), c.count);
        EXPECT_EQ(list.GetCount(), c.count);
        // A full list pops from count - 1 down to 0; for count 20 that is 19, 18, …, 0, and then
        // -1.
        for (int32_t expected = c.count - 1; expected >= 0; --expected)
            ASSERT_EQ(list.Pop(), expected);
        EXPECT_EQ(list.Pop(), -1);

        list.Reset();  // frees a heap array (ASan reports it otherwise)
        EXPECT_EQ(list.GetCapacity(), 0);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.Pop(), -1);
        // After Reset the capacity is 0, so even index 0 is out of range and Push returns 0.
        EXPECT_EQ(list.Push(0), 0);
    }
}

TEST(SIndexFreeListTest, ReinitReplacesTheOldStorage)
{
    SIndexFreeList list;
    // Capacity 100 needs heap storage; the following Init(5) must go back to inline storage and
    // list only 0..4, so its top is 4, not 99.
    ASSERT_EQ(list.Init(100), 1);
    ASSERT_EQ(list.Init(5), 1);
    EXPECT_TRUE(list.UsesInlineStorage());
    EXPECT_EQ(list.Pop(), 4);
    // Growing again to 50 puts 49 on top, so nothing of the five-entry list remains.
    ASSERT_EQ(list.Init(50), 1);
    EXPECT_EQ(list.Pop(), 49);
}

// InitEmpty gives the capacity with nothing listed; the indices pushed come
// back last in, first out, whatever order and spread they have, on inline
// links and on links in fresh pages alike.
TEST(SIndexFreeListTest, InitEmptyListsOnlyWhatIsPushed)
{
    for (int32_t count : {-1, 0, 20, 21, 100000}) {
        SCOPED_TRACE(count);
        SIndexFreeList list;
        // A negative count is refused as in Init; zero succeeds with capacity 0.
        ASSERT_EQ(list.InitEmpty(count), count < 0 ? 0 : 1);
        EXPECT_EQ(list.GetCapacity(), count < 0 ? 0 : count);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.Pop(), -1);
        if (count <= 0) {
            // With capacity 0 no index is in range, so Push(0) is refused.
            EXPECT_EQ(list.Push(0), 0);
            continue;
        }
        EXPECT_EQ(list.UsesInlineStorage(), count <= SIndexFreeList::kInlineCapacity);
        // count is one past the last valid index, so it is refused while the list is still empty.
        EXPECT_EQ(list.Push(count), 0);
        // These indices are the last, the first and the middle one; for count 100000 the pops come
        // back as 50000, 0, 99999.
        const int32_t pushed[] = {count - 1, 0, count / 2};
        for (int32_t index : pushed)
            ASSERT_EQ(list.Push(index), 1);
        EXPECT_EQ(list.GetCount(), 3);
        EXPECT_EQ(list.Pop(), count / 2);
        EXPECT_EQ(list.Pop(), 0);
        EXPECT_EQ(list.Pop(), count - 1);
        EXPECT_EQ(list.Pop(), -1);
    }
}

TEST(SIndexFreeListTest, OutOfRangePushIsRefused)
{
    // Capacities 3 and 40 fall on either side of the inline bound shown above, so both storage
    // kinds are checked.
    for (int32_t capacity : {3, 40}) {
        SIndexFreeList list;
        ASSERT_EQ(list.Init(capacity), 1);
        // One Pop makes room, so a refusal cannot come from a full list.
        list.Pop();
        for (int32_t bad : {-1, capacity, capacity + 1, INT_MIN, INT_MAX}) {
            SCOPED_TRACE(testing::Message() << capacity << " " << bad);
            EXPECT_EQ(list.Push(bad), 0);
            EXPECT_EQ(list.GetCount(), capacity - 1);
        }
        // The refused pushes changed nothing: for capacity 40, Init listed 0..39 and the first Pop
        // took 39, so this Pop gives 38.
        EXPECT_EQ(list.Pop(), capacity - 2);
    }
}

// Eight threads pop and push at random; an owner flag per index shows any
// index that is handed out twice.
TEST(SIndexFreeListTest, ConcurrentPopPushNeverHandsOutAnIndexTwice)
{
    for (int32_t capacity : {2, 20, 1000}) {
        SCOPED_TRACE(capacity);
        SIndexFreeList list;
        ASSERT_EQ(list.Init(capacity), 1);
        // Holds one flag per index: 1 while some thread holds the index, 0 once it is released.
        auto owned = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(capacity));
        std::atomic<int> twice{0}, outOfRange{0};
        constexpr int kThreads = 8, kRounds = 40000;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Each thread gets a fixed seed, so its choices repeat from run to run while the
                // interleaving of threads still varies.
                std::mt19937 rng(static_cast<unsigned>(t) * 7919u + 1u);
                std::vector<int32_t> mine;
                for (int i = 0; i < kRounds; ++i) {
                    // Pops about two times in three while holding fewer than 8, and always when
                    // holding none; otherwise it pushes back the latest index taken. A thread
                    // therefore never holds more than 8, and with capacity 2 Pop often returns -1.
                    if (mine.empty() || (rng() % 3 != 0 && mine.size() < 8)) {
                        const int32_t idx = list.Pop();
                        if (idx < 0)
                            continue;
                        if (idx >= capacity) {
                            ++outOfRange;
                            continue;
                        }
                        // exchange returns the previous flag, so a 1 means another thread still
                        // holds this index.
                        if (owned[idx].exchange(1) != 0)
                            ++twice;
                        mine.push_back(idx);
                    } else {
                        const int32_t idx = mine.back();
                        mine.pop_back();
                        // The flag is cleared before the Push because, once pushed, another thread
                        // may pop the index and set the flag at once; clearing afterwards would
                        // report a hand-out twice that never happened.
                        owned[idx].store(0);
                        EXPECT_EQ(list.Push(idx), 1);
                    }
                }
                // Returns everything still held so the final drain can find every index.
                for (int32_t idx : mine) {
                    owned[idx].store(0);
                    list.Push(idx);
                }
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(twice.load(), 0);
        EXPECT_EQ(outOfRange.load(), 0);
        EXPECT_EQ(list.GetCount(), capacity);

        std::vector<int> seen(static_cast<size_t>(capacity), 0);
        // Drains until -1 and counts each index; a duplicate or a lost index shows as a count
        // other than 1.
        for (int32_t idx = list.Pop(); idx >= 0; idx = list.Pop()) {
            ASSERT_LT(idx, capacity);
            ++seen[static_cast<size_t>(idx)];
        }
        for (int32_t i = 0; i < capacity; ++i)
            EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << "index " << i;
    }
}

// Batches move in one exchange and keep the order single pushes and pops
// would give; a bad index refuses the whole batch.
TEST(SIndexFreeListTest, PopManyAndPushManyKeepTheOrder)
{
    SIndexFreeList list;
    ASSERT_EQ(list.Init(40), 1);
    int32_t out[8] = {};
    // Init(40) leaves 39 on top, so the batch is 39 down to 35, top first, as five Pops would
    // give.
    ASSERT_EQ(list.PopMany(out, 5), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], 39 - i);
    EXPECT_EQ(list.GetCount(), 35);
    EXPECT_EQ(list.PopMany(out, 0), 0);

    const int32_t back[] = {38, 36};
    // The list's PushMany returns 1, not a count; back[0] ends on top, so the pops give 38, 36 and
    // then 34, the top left after 39..35 were taken.
    ASSERT_EQ(list.PushMany(back, 2), 1);
    EXPECT_EQ(list.GetCount(), 37);
    EXPECT_EQ(list.Pop(), 38);
    EXPECT_EQ(list.Pop(), 36);
    EXPECT_EQ(list.Pop(), 34);

    const int32_t bad[] = {1, 40};
    // 40 is out of range for capacity 40, so the whole batch is refused and index 1 does not go in
    // either.
    EXPECT_EQ(list.PushMany(bad, 2), 0);
    // An empty batch returns 0, not 1.
    EXPECT_EQ(list.PushMany(back, 0), 0);
    // 37 minus the three Pops above.
    EXPECT_EQ(list.GetCount(), 34);

    // The last few: a batch takes what there is.
    int32_t all[40] = {};
    // The 34 left are 33 down to 0, so the last slot filled holds the bottom entry, 0.
    EXPECT_EQ(list.PopMany(all, 40), 34);
    EXPECT_EQ(all[33], 0);
    EXPECT_EQ(list.PopMany(out, 8), 0);
    EXPECT_EQ(list.Pop(), -1);
}

// The owner pushes and pops in batches, the top first; a full stack takes
// what fits and says how much; an emptied or cleared stack answers nothing.
TEST(SIndexStackTest, BatchesKeepTheOrderAndTheBound)
{
    SIndexStack stack;
    int32_t out[SIndexStack::kCapacity + 8] = {};
    EXPECT_EQ(stack.PopMany(out, 4), 0);
    EXPECT_EQ(stack.GetCount(), 0);

    const int32_t some[] = {7, 3, 9};
    // SIndexStack::PushMany returns how many went in; 7 ends on top, so pops come 7, 3, then 9.
    ASSERT_EQ(stack.PushMany(some, 3), 3);
    EXPECT_EQ(stack.GetCount(), 3);
    EXPECT_EQ(stack.PopMany(out, 0), 0);
    ASSERT_EQ(stack.PopMany(out, 2), 2);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 3);
    ASSERT_EQ(stack.PopMany(out, 8), 1);
    EXPECT_EQ(out[0], 9);

    // Each case pushes before entries, then push more, and expects only the room left under
    // kCapacity to be taken; kCapacity - 1 entries plus 3 admits 1.
    struct Case {
        int32_t before, push, expectedIn;
    };
    const Case cases[] = {
        {0, SIndexStack::kCapacity, SIndexStack::kCapacity},
        {0, SIndexStack::kCapacity + 5, SIndexStack::kCapacity},
        {SIndexStack::kCapacity - 1, 3, 1},
        {SIndexStack::kCapacity, 1, 0},
        {10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " + " << c.push);
        SIndexStack s;
        // The buffer has one spare slot past the larger count; its values count up from 1000, so
        // every entry is distinct.
        std::vector<int32_t> in(static_cast<size_t>(std::max(c.before, c.push)) + 1);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<int32_t>(1000 + i);
        if (c.before > 0) {
            // Both pushes read from the start of the same buffer, so in[0] goes in twice when
            // before is above 0.
            ASSERT_EQ(s.PushMany(in.data(), c.before), c.before);
        }
        EXPECT_EQ(s.PushMany(in.data(), c.push), c.expectedIn);
        EXPECT_EQ(s.GetCount(), c.before + c.expectedIn);
        if (c.expectedIn > 0) {
            // The first of what went in is on top.
            ASSERT_EQ(s.PopMany(out, 1), 1);
            EXPECT_EQ(out[0], in[0]);
        }
        // Clear empties the stack whatever it holds, including a full one.
        s.Clear();
        EXPECT_EQ(s.GetCount(), 0);
        EXPECT_EQ(s.PopMany(out, 1), 0);
    }
}

// Each thread moves batches between a shared list and a stack of its own
// while the others take from every stack: no index is ever in two hands,
// and none is lost.
TEST(SIndexStackTest, TakesByOtherThreadsNeverHandOutAnIndexTwice)
{
    for (int32_t capacity : {8, 64, 1000}) {
        SCOPED_TRACE(capacity);
        SIndexFreeList list;
        ASSERT_EQ(list.Init(capacity), 1);
        constexpr int kThreads = 6, kRounds = 20000, kBatch = 5;
        // Only thread t pushes to stack t, but any thread calls PopMany on any stack, so takes run
        // alongside the owner's pushes.
        SIndexStack stacks[kThreads];
        auto owned = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(capacity));
        std::atomic<int> twice{0}, outOfRange{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                std::mt19937 rng(static_cast<unsigned>(t) * 104729u + 3u);
                std::vector<int32_t> mine;
                int32_t batch[kBatch];
                for (int i = 0; i < kRounds; ++i) {
                    // A what of 0 or 1 takes a batch; 2 pushes to the thread's own stack and sends
                    // any overflow to the list; 3 sends the whole batch to the list.
                    const unsigned what = rng() % 4;
                    if (what < 2 || mine.empty()) {
                        // From the list, this thread's stack or another's.
                        const unsigned from = rng() % 3;
                        // A random stack may also be this thread's own.
                        const int32_t n = from == 0   ? list.PopMany(batch, kBatch)
                                          : from == 1 ? stacks[t].PopMany(batch, kBatch)
                                                      : stacks[rng() % kThreads].PopMany(batch, kBatch);
                        for (int32_t k = 0; k < n; ++k) {
                            if (batch[k] < 0 || batch[k] >= capacity) {
                                ++outOfRange;
                                continue;
                            }
                            if (owned[batch[k]].exchange(1) != 0)
                                ++twice;
                            mine.push_back(batch[k]);
                        }
                    } else {
                        // Returns up to kBatch of the latest indices taken, clearing each flag
                        // before the index can be seen by other threads.
                        const int32_t n = std::min<int32_t>(kBatch, static_cast<int32_t>(mine.size()));
                        for (int32_t k = 0; k < n; ++k) {
                            batch[k] = mine.back();
                            mine.pop_back();
                            owned[batch[k]].store(0);
                        }
                        // A full stack takes only the first in entries; the rest, batch[in..n), go
                        // to the list, which must accept them.
                        const int32_t in = what == 2 ? stacks[t].PushMany(batch, n) : 0;
                        if (in < n) {
                            EXPECT_EQ(list.PushMany(batch + in, n - in), 1);
                        }
                    }
                }
                for (int32_t idx : mine) {
                    owned[idx].store(0);
                    list.Push(idx);
                }
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(twice.load(), 0);
        EXPECT_EQ(outOfRange.load(), 0);

        // No index is held any more, so across all stacks and the list each must appear exactly
        // once.
        std::vector<int> seen(static_cast<size_t>(capacity), 0);
        int32_t got[16];
        for (SIndexStack& stack : stacks) {
            // Empties each stack in batches of up to 16 until PopMany returns 0.
            for (int32_t n; (n = stack.PopMany(got, 16)) > 0;)
                for (int32_t k = 0; k < n; ++k)
                    ++seen[static_cast<size_t>(got[k])];
        }
        for (int32_t idx = list.Pop(); idx >= 0; idx = list.Pop())
            ++seen[static_cast<size_t>(idx)];
        for (int32_t i = 0; i < capacity; ++i)
            EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << "index " << i;
    }
}

}  // namespace
