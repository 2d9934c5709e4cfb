/*
 * Blocking primitives built on mutexes and condition variables: a semaphore capped at m_nMax, an
 * auto-reset event, a reader-writer lock and a spin-then-wait lock. The reader-writer lock keeps
 * its state under m_cs (positive: readers inside, -1: one writer, 0: free) and parks waiters on
 * two semaphores. Leave hands the lock straight to waiters by setting the state for them before
 * releasing them, so a woken thread never competes again. Init must run first: until then every
 * SRWLock call returns 0.
 */
#include "base/locks.h"

#include <chrono>

bool SSemaphore::Release(int32_t n)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Fails, changing nothing, for a non-positive n or one that would lift the count above
        // m_nMax.
        if (n <= 0 || n > m_nMax - m_nCount)
            return false;
        m_nCount += n;
    }
    // For several units all waiters wake; each predicate takes one unit and the rest sleep again.
    if (n == 1)
        m_cv.notify_one();
    else
        m_cv.notify_all();
    return true;
}

void SSemaphore::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_nCount > 0; });
    --m_nCount;
}

void SAutoResetEvent::Set()
{
    m_nSets.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bSignalled = true;
    }
    m_cv.notify_one();
}

void SAutoResetEvent::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_bSignalled; });
    // Clearing consumes the signal, so one Set releases one Wait; a Set with no waiter stays
    // pending for the next Wait.
    m_bSignalled = false;
}

bool SAutoResetEvent::WaitFor(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool set = m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bSignalled; });
    m_bSignalled = false;
    return set;
}

int SRWLock::Init()
{
    std::lock_guard<std::mutex> lock(m_cs);
    m_nWaitingWriters = 0;
    m_nWaitingReaders = 0;
    m_nState = 0;
    m_bValid.store(1, std::memory_order_release);
    return 1;
}

int SRWLock::EnterShared()
{
    if (!m_bValid.load(std::memory_order_acquire))
        return 0;
    bool wait = false;
    {
        std::lock_guard<std::mutex> lock(m_cs);
        // Readers enter whenever no writer holds the lock, even while writers wait.
        if (m_nState < 0) {
            ++m_nWaitingReaders;
            wait = true;
        } else {
            ++m_nState;
        }
    }
    // Whoever admits us has already counted us in m_nState.
    if (wait)
        m_hReaderSem.Wait();
    return 1;
}

int SRWLock::EnterExclusive()
{
    if (!m_bValid.load(std::memory_order_acquire))
        return 0;
    bool wait = false;
    {
        std::lock_guard<std::mutex> lock(m_cs);
        if (m_nState == 0) {
            m_nState = -1;
        } else {
            ++m_nWaitingWriters;
            wait = true;
        }
    }
    if (wait)
        m_hWriterSem.Wait();
    return 1;
}

int SRWLock::Leave()
{
    if (!m_bValid.load(std::memory_order_acquire))
        return 0;
    SSemaphore* wake = nullptr;
    int32_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_cs);
        if (m_nState > 0)
            --m_nState;
        else
            ++m_nState;
        // Example: a writer leaves (-1 to 0) with 3 readers and 1 writer waiting; the state
        // becomes 3 and the readers pass, and the writer gets the lock when the third of them
        // leaves.
        if (m_nState == 0) {
            if (m_nWaitingReaders > 0) {
                m_nState = m_nWaitingReaders;
                count = m_nWaitingReaders;
                m_nWaitingReaders = 0;
                wake = &m_hReaderSem;
            } else if (m_nWaitingWriters > 0) {
                m_nState = -1;
                --m_nWaitingWriters;
                count = 1;
                wake = &m_hWriterSem;
            }
        }
    }
    if (wake && !wake->Release(count))
        return 0;
    return 1;
}

int32_t SRWLock::GetState()
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_nState;
}

int32_t SRWLock::GetWaitingReaders()
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_nWaitingReaders;
}

int32_t SRWLock::GetWaitingWriters()
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_nWaitingWriters;
}

int SSpinWaitLock::CreateEvent()
{
    m_bHasEvent.store(1, std::memory_order_release);
    return 1;
}

int SSpinWaitLock::Enter()
{
    const int32_t spins = m_nSpin.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < spins; ++i) {
        int32_t expected = 0;
        if (m_nLock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return 1;
    }
    // m_nLock counts the holder plus its waiters; a previous value of 0 means the lock was free.
    if (m_nLock.fetch_add(1, std::memory_order_acquire) == 0)
        return 1;
    if (!m_bHasEvent.load(std::memory_order_acquire)) {
        // Not held and nobody to wake us: take back the count we added, or
        // the lock would look taken for ever.
        m_nLock.fetch_sub(1, std::memory_order_release);
        return 0;
    }
    // Woken by Leave, this thread holds the lock: its unit stayed counted in m_nLock.
    m_hEvent.Wait();
    return 1;
}

void SSpinWaitLock::Leave()
{
    const int32_t before = m_nLock.fetch_sub(1, std::memory_order_release);
    // A previous value above 1 means a waiter is counted; one Set passes the lock to one of them.
    if (before > 1 && m_bHasEvent.load(std::memory_order_acquire))
        m_hEvent.Set();
}

void SSpinWaitLock::Close()
{
    // From now on a contended Enter returns 0 instead of waiting.
    m_bHasEvent.store(0, std::memory_order_release);
}
