#include "base/index_free_list.h"

#include <new>

static_assert(std::atomic<uint64_t>::is_always_lock_free, "the free list needs a lock-free 64-bit exchange");

int SIndexFreeList::InitEmpty(int32_t count)
{
    if (count < 0)
        return 0;
    Reset();
    if (count > kInlineCapacity) {
        if (!m_heapLinks.Allocate(static_cast<size_t>(count) * sizeof(int32_t)))
            return 0;
        m_pNext = static_cast<int32_t*>(m_heapLinks.Get());
    } else {
        m_pNext = m_aInline;
    }
    m_nCapacity = count;
    return 1;
}

int SIndexFreeList::Init(int32_t count)
{
    if (!InitEmpty(count))
        return 0;
    // The chain every push from 0 up would leave, laid down at once.
    for (int32_t i = 0; i < count; ++i)
        Link(i).store(i - 1, std::memory_order_relaxed);
    m_nCount.store(count, std::memory_order_relaxed);
    m_headTag.store(Pack(count - 1, 0), std::memory_order_release);
    return 1;
}

int SIndexFreeList::Push(int32_t index)
{
    if (index < 0 || index >= m_nCapacity)
        return 0;
    uint64_t cur = m_headTag.load(std::memory_order_relaxed);
    for (;;) {
        Link(index).store(HeadOf(cur), std::memory_order_relaxed);
        if (m_headTag.compare_exchange_weak(cur, Pack(index, TagOf(cur)), std::memory_order_release,
                                            std::memory_order_relaxed))
            break;
    }
    m_nCount.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

int32_t SIndexFreeList::Pop()
{
    uint64_t cur = m_headTag.load(std::memory_order_acquire);
    for (;;) {
        const int32_t head = HeadOf(cur);
        if (head < 0)
            return -1;
        // May be stale when another thread moved this index meanwhile; the
        // advanced counter then makes the exchange below fail.
        const int32_t next = Link(head).load(std::memory_order_relaxed);
        if (m_headTag.compare_exchange_weak(cur, Pack(next, TagOf(cur) + 1), std::memory_order_acquire,
                                            std::memory_order_acquire)) {
            m_nCount.fetch_sub(1, std::memory_order_relaxed);
            return head;
        }
    }
}

int32_t SIndexFreeList::PopMany(int32_t* out, int32_t max)
{
    if (max < 1)
        return 0;
    uint64_t cur = m_headTag.load(std::memory_order_acquire);
    for (;;) {
        int32_t head = HeadOf(cur);
        if (head < 0)
            return 0;
        // The walk may read links that other threads are changing; the
        // counter then fails the exchange. Every link is an index below the
        // capacity or -1, so even a stale walk stays inside the array.
        int32_t taken = 0;
        for (int32_t at = head; at >= 0 && taken < max; ++taken) {
            out[taken] = at;
            at = Link(at).load(std::memory_order_relaxed);
        }
        const int32_t next = Link(out[taken - 1]).load(std::memory_order_relaxed);
        if (m_headTag.compare_exchange_weak(cur, Pack(next, TagOf(cur) + 1), std::memory_order_acquire,
                                            std::memory_order_acquire)) {
            m_nCount.fetch_sub(taken, std::memory_order_relaxed);
            return taken;
        }
    }
}

int SIndexFreeList::PushMany(const int32_t* in, int32_t count)
{
    if (count < 1)
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (in[i] < 0 || in[i] >= m_nCapacity)
            return 0;
    }
    for (int32_t i = 0; i + 1 < count; ++i)
        Link(in[i]).store(in[i + 1], std::memory_order_relaxed);
    const int32_t last = in[count - 1];
    uint64_t cur = m_headTag.load(std::memory_order_relaxed);
    for (;;) {
        Link(last).store(HeadOf(cur), std::memory_order_relaxed);
        if (m_headTag.compare_exchange_weak(cur, Pack(in[0], TagOf(cur)), std::memory_order_release,
                                            std::memory_order_relaxed))
            break;
    }
    m_nCount.fetch_add(count, std::memory_order_relaxed);
    return 1;
}

void SIndexFreeList::Reset()
{
    m_heapLinks.Free();
    for (int32_t& link : m_aInline)
        link = 0;
    m_pNext = nullptr;
    m_nCapacity = 0;
    m_nCount.store(0, std::memory_order_relaxed);
    m_headTag.store(Pack(-1, 0), std::memory_order_relaxed);
}

int32_t SIndexStack::PushMany(const int32_t* in, int32_t count)
{
    uint64_t cur = m_countTag.load(std::memory_order_acquire);
    for (;;) {
        const int32_t held = CountOf(cur);
        const int32_t n = count < kCapacity - held ? count : kCapacity - held;
        if (n <= 0)
            return 0;
        // Only the owner writes entries, and only above the count: a thread
        // that read them as held before has seen the counter move since.
        for (int32_t i = 0; i < n; ++i)
            m_aIndex[held + i].store(in[n - 1 - i], std::memory_order_relaxed);
        if (m_countTag.compare_exchange_weak(cur, Pack(held + n, TagOf(cur) + 1), std::memory_order_acq_rel,
                                             std::memory_order_acquire))
            return n;
    }
}

int32_t SIndexStack::PopMany(int32_t* out, int32_t max)
{
    if (max < 1)
        return 0;
    uint64_t cur = m_countTag.load(std::memory_order_acquire);
    for (;;) {
        const int32_t held = CountOf(cur);
        if (held == 0)
            return 0;
        const int32_t n = max < held ? max : held;
        for (int32_t i = 0; i < n; ++i)
            out[i] = m_aIndex[held - 1 - i].load(std::memory_order_relaxed);
        // Release as well: the entries read above happen before the owner,
        // seeing the lower count, writes new ones over them.
        if (m_countTag.compare_exchange_weak(cur, Pack(held - n, TagOf(cur) + 1), std::memory_order_acq_rel,
                                             std::memory_order_acquire))
            return n;
    }
}
