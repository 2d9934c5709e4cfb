#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// A counting semaphore whose release can fail cleanly instead of overflowing.
class SSemaphore {
public:
    explicit SSemaphore(int32_t maxCount = 0x7FFFFFFF) : m_nMax(maxCount) {}
    // Adds n to the count and wakes that many waiters; false (and no change)
    // when n is not positive or the count would pass the maximum.
    bool Release(int32_t n);
    void Wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int32_t m_nCount = 0;
    int32_t m_nMax;
};

// An auto-reset event: Set lets exactly one waiter through (or the next one
// to come); setting it twice before anyone waits counts once.
class SAutoResetEvent {
public:
    void Set();
    void Wait();
    // Waits until the event is set or `ms` milliseconds have passed; true
    // when it was set (and is reset again), false at the time-out. A Set
    // that came before the wait ends it at once, so a thread that checks
    // its work, then waits, misses no Set made in between.
    bool WaitFor(uint32_t ms);
    // How many times Set was called.
    uint64_t SetCount() const { return m_nSets.load(std::memory_order_relaxed); }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSignalled = false;
    std::atomic<uint64_t> m_nSets{0};
};

// Reader-writer lock that prefers readers: a reader gets in whenever no
// writer holds the lock, even while writers wait, and when the lock falls
// free every waiting reader is admitted at once before any waiting writer.
class SRWLock {
public:
    SRWLock() = default;
    SRWLock(const SRWLock&) = delete;
    SRWLock& operator=(const SRWLock&) = delete;

    // Resets the counters; 1 on success (the lock is then valid). Only while
    // nobody holds or waits for the lock.
    int Init();
    // 1 once a shared hold is taken; 0 without locking when the lock is not
    // valid.
    int EnterShared();
    // 1 once the exclusive hold is taken; 0 when the lock is not valid.
    int EnterExclusive();
    // Releases one shared or the exclusive hold; 0 when waking the sleepers
    // fails or the lock is not valid.
    int Leave();

    // Snapshots of the counters, for reports and tests.
    int32_t GetState();
    int32_t GetWaitingReaders();
    int32_t GetWaitingWriters();

    std::atomic<int32_t> m_bValid{0};

private:
    std::mutex m_cs;
    SSemaphore m_hWriterSem;
    SSemaphore m_hReaderSem;
    int32_t m_nWaitingWriters = 0;
    int32_t m_nWaitingReaders = 0;
    int32_t m_nState = 0;  // n > 0: n readers hold it; -1: a writer; 0: free
};

// Lock that spins on a compare-exchange and then either sleeps on its event
// or, when it has none, gives up.
class SSpinWaitLock {
public:
    SSpinWaitLock() = default;
    ~SSpinWaitLock() { Close(); }
    SSpinWaitLock(const SSpinWaitLock&) = delete;
    SSpinWaitLock& operator=(const SSpinWaitLock&) = delete;

    // Gives the lock its event (auto-reset, not signalled); 1.
    int CreateEvent();
    // 1 once held; 0 when others hold it and there is no event to wait on
    // (the attempt leaves no trace in the count).
    int Enter();
    void Leave();
    // Drops the event. Only while nobody waits on it.
    void Close();

    std::atomic<int32_t> m_nLock{0};     // holders plus waiters; 0 when free
    std::atomic<int32_t> m_nSpin{0};     // compare-exchange attempts before falling back
    std::atomic<int32_t> m_bHasEvent{0};

private:
    SAutoResetEvent m_hEvent;
};
