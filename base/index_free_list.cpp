#include "base/index_free_list.h"

#include <new>

static_assert(std::atomic<uint64_t>::is_always_lock_free, "the free list needs a lock-free 64-bit exchange");

int SIndexFreeList::Init(int32_t count)
{
    if (count < 0)
        return 0;
    std::atomic<int32_t>* links = m_aInline;
    if (count > kInlineCapacity) {
        links = new (std::nothrow) std::atomic<int32_t>[static_cast<size_t>(count)];
        if (!links)
            return 0;
    }
    Reset();
    m_pNext = links;
    for (int32_t i = 0; i < count; ++i)
        m_pNext[i].store(-1, std::memory_order_relaxed);
    m_nCapacity = count;
    for (int32_t i = 0; i < count; ++i)
        Push(i);
    return 1;
}

int SIndexFreeList::Push(int32_t index)
{
    if (index < 0 || index >= m_nCapacity)
        return 0;
    uint64_t cur = m_headTag.load(std::memory_order_relaxed);
    for (;;) {
        m_pNext[index].store(HeadOf(cur), std::memory_order_relaxed);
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
        const int32_t next = m_pNext[head].load(std::memory_order_relaxed);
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
            at = m_pNext[at].load(std::memory_order_relaxed);
        }
        const int32_t next = m_pNext[out[taken - 1]].load(std::memory_order_relaxed);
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
        m_pNext[in[i]].store(in[i + 1], std::memory_order_relaxed);
    const int32_t last = in[count - 1];
    uint64_t cur = m_headTag.load(std::memory_order_relaxed);
    for (;;) {
        m_pNext[last].store(HeadOf(cur), std::memory_order_relaxed);
        if (m_headTag.compare_exchange_weak(cur, Pack(in[0], TagOf(cur)), std::memory_order_release,
                                            std::memory_order_relaxed))
            break;
    }
    m_nCount.fetch_add(count, std::memory_order_relaxed);
    return 1;
}

void SIndexFreeList::Reset()
{
    if (m_pNext && m_pNext != m_aInline)
        delete[] m_pNext;
    for (auto& link : m_aInline)
        link.store(0, std::memory_order_relaxed);
    m_pNext = nullptr;
    m_nCapacity = 0;
    m_nCount.store(0, std::memory_order_relaxed);
    m_headTag.store(Pack(-1, 0), std::memory_order_relaxed);
}
