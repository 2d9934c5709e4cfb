/*
 * Drives three locks and an event with real threads, polling with WaitFor until a thread is known
 * to be queued before asserting. SRWLock refuses entry until Init, admits new readers even while a
 * writer waits, and on a writer's Leave lets every waiting reader in ahead of the queued writer;
 * its state is the reader count, -1 for a writer and 0 when free. SSpinWaitLock without an event
 * makes a contended Enter return 0 at once, while with one contenders block until it is free.
 * SSemaphore and SAutoResetEvent are checked for their counting and reset rules.
 */
#include "base/locks.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using zktest::WaitFor;

TEST(SRWLockTest, LockThatWasNeverInitialisedIsNeverTaken)
{
    SRWLock lock;
    // Each call returns 0 on a lock that was never given Init, and the state stays 0 afterwards.
    EXPECT_EQ(lock.EnterShared(), 0);
    EXPECT_EQ(lock.EnterExclusive(), 0);
    EXPECT_EQ(lock.Leave(), 0);
    EXPECT_EQ(lock.GetState(), 0);
}

TEST(SRWLockTest, TwoReadersHoldTogether)
{
    SRWLock lock;
    ASSERT_EQ(lock.Init(), 1);
    EXPECT_EQ(lock.EnterShared(), 1);
    EXPECT_EQ(lock.EnterShared(), 1);
    EXPECT_EQ(lock.GetState(), 2);
    EXPECT_EQ(lock.Leave(), 1);
    EXPECT_EQ(lock.GetState(), 1);
    EXPECT_EQ(lock.Leave(), 1);
    EXPECT_EQ(lock.GetState(), 0);
}

TEST(SRWLockTest, ReaderGetsInWhileAWriterWaits)
{
    SRWLock lock;
    ASSERT_EQ(lock.Init(), 1);
    ASSERT_EQ(lock.EnterShared(), 1);
    std::thread writer([&] {
        lock.EnterExclusive();
        lock.Leave();
    });
    // Polls until the writer is counted as waiting, so the EnterShared below really meets a queued
    // writer.
    ASSERT_TRUE(WaitFor([&] { return lock.GetWaitingWriters() == 1; }));
    EXPECT_EQ(lock.EnterShared(), 1);  // admitted at once despite the writer
    EXPECT_EQ(lock.GetState(), 2);
    lock.Leave();
    lock.Leave();
    writer.join();
    EXPECT_EQ(lock.GetState(), 0);
    EXPECT_EQ(lock.GetWaitingWriters(), 0);
}

TEST(SRWLockTest, WritersLeaveAdmitsAllWaitingReadersBeforeAWaitingWriter)
{
    SRWLock lock;
    ASSERT_EQ(lock.Init(), 1);
    ASSERT_EQ(lock.EnterExclusive(), 1);
    EXPECT_EQ(lock.GetState(), -1);

    std::atomic<int> readersIn{0};
    std::atomic<bool> releaseReaders{false};
    std::atomic<bool> writerIn{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i)
        readers.emplace_back([&] {
            lock.EnterShared();
            ++readersIn;
            releaseReaders.wait(false);
            lock.Leave();
        });
    // Both readers must be queued behind the exclusive hold before the writer starts, so the
    // writer is behind them in line.
    ASSERT_TRUE(WaitFor([&] { return lock.GetWaitingReaders() == 2; }));
    std::thread writer([&] {
        lock.EnterExclusive();
        writerIn.store(true);
        lock.Leave();
    });
    ASSERT_TRUE(WaitFor([&] { return lock.GetWaitingWriters() == 1; }));

    // This Leave is the step under test: both readers get in together, giving state 2, while the
    // writer stays queued.
    EXPECT_EQ(lock.Leave(), 1);
    ASSERT_TRUE(WaitFor([&] { return readersIn.load() == 2; }));
    EXPECT_EQ(lock.GetState(), 2);
    EXPECT_EQ(lock.GetWaitingReaders(), 0);
    EXPECT_EQ(lock.GetWaitingWriters(), 1);   // still queued behind the readers
    EXPECT_FALSE(writerIn.load());

    // The last reader out hands the lock to the writer.
    releaseReaders.store(true);
    releaseReaders.notify_all();
    for (auto& t : readers)
        t.join();
    writer.join();
    EXPECT_TRUE(writerIn.load());
    EXPECT_EQ(lock.GetState(), 0);
    EXPECT_EQ(lock.GetWaitingWriters(), 0);
}

TEST(SRWLockTest, WritersExcludeEveryoneUnderLoad)
{
    SRWLock lock;
    ASSERT_EQ(lock.Init(), 1);
    std::atomic<int> readers{0}, writers{0}, violations{0};
    // A plain counter: if two writers ever overlapped, increments could be lost and the total
    // below would fall short.
    long long shared = 0;  // written only under the exclusive hold
    constexpr int kThreads = 8, kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Each thread writes on every fourth round, offset by its index, so 2000 rounds
                // give 500 writes per thread and 4000 across 8 threads.
                if ((i + t) % 4 == 0) {
                    lock.EnterExclusive();
                    if (writers.fetch_add(1) != 0 || readers.load() != 0)
                        ++violations;
                    ++shared;
                    writers.fetch_sub(1);
                    lock.Leave();
                } else {
                    lock.EnterShared();
                    readers.fetch_add(1);
                    if (writers.load() != 0)
                        ++violations;
                    readers.fetch_sub(1);
                    lock.Leave();
                }
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(shared, kThreads * kRounds / 4);
    EXPECT_EQ(lock.GetState(), 0);
}

TEST(SSpinWaitLockTest, ContendedEnterWithoutEventFailsAtOnceAndLeavesNoCount)
{
    // Spin 0 fails on the first contended try; spin 5000 must still finish its three attempts
    // within a second.
    for (int spin : {0, 5000}) {
        SCOPED_TRACE(spin);
        SSpinWaitLock lock;
        lock.m_nSpin = spin;
        std::atomic<bool> held{false}, release{false};
        std::thread holder([&] {
            EXPECT_EQ(lock.Enter(), 1);
            held.store(true);
            release.wait(false);
            lock.Leave();
        });
        ASSERT_TRUE(WaitFor([&] { return held.load(); }));

        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(lock.Enter(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        // Three failed Enters leave the count at 1, so a failure adds nothing that a later Leave
        // would have to remove.
        EXPECT_EQ(lock.m_nLock.load(), 1);  // only the holder

        release.store(true);
        release.notify_all();
        holder.join();
        EXPECT_EQ(lock.m_nLock.load(), 0);
        EXPECT_EQ(lock.Enter(), 1);
        lock.Leave();
        EXPECT_EQ(lock.m_nLock.load(), 0);
    }
}

TEST(SSpinWaitLockTest, WithEventContendersWaitAndExcludeEachOther)
{
    for (int spin : {0, 5000}) {
        SCOPED_TRACE(spin);
        SSpinWaitLock lock;
        lock.m_nSpin = spin;
        // With an event, Enter waits instead of failing, so every call should return 1; any 0
        // counts as a violation and skips that round.
        ASSERT_EQ(lock.CreateEvent(), 1);
        std::atomic<int> inside{0}, violations{0};
        long long counter = 0;  // guarded by the lock only
        constexpr int kThreads = 6, kRounds = 3000;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < kRounds; ++i) {
                    if (lock.Enter() != 1) {
                        ++violations;
                        continue;
                    }
                    if (inside.fetch_add(1) != 0)
                        ++violations;
                    ++counter;
                    inside.fetch_sub(1);
                    lock.Leave();
                }
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(violations.load(), 0);
        EXPECT_EQ(counter, kThreads * kRounds);
        EXPECT_EQ(lock.m_nLock.load(), 0);
        // Close runs after every thread has joined, so no contender is still waiting on the event
        // it drops.
        lock.Close();
        EXPECT_EQ(lock.m_bHasEvent.load(), 0);
    }
}

TEST(SSemaphoreTest, ReleaseBeyondTheMaximumIsRefused)
{
    // The accepted releases add up to 3 and the three Waits below use them up without blocking;
    // Release(2) on top of the first 2 is refused, as are 0 and -1.
    SSemaphore sem(3);
    EXPECT_FALSE(sem.Release(0));
    EXPECT_FALSE(sem.Release(-1));
    EXPECT_TRUE(sem.Release(2));
    EXPECT_FALSE(sem.Release(2));
    EXPECT_TRUE(sem.Release(1));
    sem.Wait();
    sem.Wait();
    sem.Wait();
}

// The timed wait of a loop that checks its work, then sleeps: a Set made in
// between ends the sleep at once, a Set from another thread ends it early,
// and nothing set lets it run to its bound.
TEST(SAutoResetEventTest, TimedWaitEndsOnASetMadeBeforeOrDuringIt)
{
    SAutoResetEvent event;
    EXPECT_FALSE(event.WaitFor(0));
    event.Set();
    event.Set();   // lets one wait through, like the first
    // SetCount counts every Set call, including one made while the event was already set.
    EXPECT_EQ(event.SetCount(), 2u);
    EXPECT_TRUE(event.WaitFor(0));
    EXPECT_FALSE(event.WaitFor(1));   // reset by the wait that took it

    // From another thread, while the wait runs: the hour-long bound would
    // fail the test's time limit if the Set were lost.
    std::thread setter([&event] { event.Set(); });
    EXPECT_TRUE(event.WaitFor(3600 * 1000));
    setter.join();
    // Three Sets in all: the two above and the one from the setter thread.
    EXPECT_EQ(event.SetCount(), 3u);
}

}  // namespace
