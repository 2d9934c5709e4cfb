#pragma once
#include <atomic>
#include <cstdint>

#include "base/zeroed_block.h"

// Lock-free stack of free indices 0 .. capacity - 1.
//
// The top index and a change counter share one 64-bit word. Every pop
// advances the counter, so a pop that read the top before another thread
// popped it (and maybe pushed it back) fails its exchange and retries:
// an index cannot be handed out twice. A push leaves the counter alone.
// The links are kept inline for up to kInlineCapacity indices, so small
// lists allocate nothing; larger ones take zeroed pages that are touched
// only as far as indices are pushed.
class SIndexFreeList {
public:
    static constexpr int32_t kInlineCapacity = 20;

    SIndexFreeList() = default;
    ~SIndexFreeList() { Reset(); }
    SIndexFreeList(const SIndexFreeList&) = delete;
    SIndexFreeList& operator=(const SIndexFreeList&) = delete;

    // Sets the capacity to count and pushes every index from 0 up, so the
    // first pop answers count - 1. 0 for a negative count or when the link
    // array cannot be allocated. Not while other threads use the list.
    int Init(int32_t count);
    // Sets the capacity to count with the list empty: indices enter it by
    // Push as the caller makes them available. Nothing is written per index,
    // so a large capacity that is never reached costs nothing. 0 for a
    // negative count or when the link array cannot be allocated.
    int InitEmpty(int32_t count);
    // 1 when pushed; 0 when the index is negative or not below the capacity.
    // Pushing an index that is already in the list is the caller's error.
    int Push(int32_t index);
    // The index taken, -1 when the list is empty.
    int32_t Pop();
    // Takes up to `max` indices in one exchange, the top first, into `out`;
    // the number taken (0 when the list is empty or max < 1).
    int32_t PopMany(int32_t* out, int32_t max);
    // Pushes `count` indices in one exchange so that out[0] ends on top (a
    // later Pop answers out[0] first). 0, and nothing pushed, when any index
    // is out of range or count < 1.
    int PushMany(const int32_t* in, int32_t count);
    // Frees a heap link array and returns to the uninitialised state.
    void Reset();

    // Indices in the list; exact only when no push or pop is in flight.
    int32_t GetCount() const { return m_nCount.load(std::memory_order_relaxed); }
    int32_t GetCapacity() const { return m_nCapacity; }
    bool UsesInlineStorage() const { return m_pNext == m_aInline; }

private:
    static constexpr uint64_t Pack(int32_t head, uint32_t tag)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(head)) | (static_cast<uint64_t>(tag) << 32);
    }
    static constexpr int32_t HeadOf(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
    static constexpr uint32_t TagOf(uint64_t v) { return static_cast<uint32_t>(v >> 32); }

    // Low half: the top index (-1 when empty); high half: the change counter.
    alignas(8) std::atomic<uint64_t> m_headTag{Pack(-1, 0)};
    std::atomic<int32_t> m_nCount{0};
    int32_t m_nCapacity = 0;
    std::atomic_ref<int32_t> Link(int32_t index) const { return std::atomic_ref<int32_t>(m_pNext[index]); }

    // Per index, the index below it (-1 at the bottom); read and written
    // through Link only. An index's link is written before the index is
    // pushed, so links of indices never pushed are never read.
    int32_t* m_pNext = nullptr;
    alignas(std::atomic_ref<int32_t>::required_alignment) int32_t m_aInline[kInlineCapacity] = {};
    SZeroedBlock m_heapLinks;
};

// Bounded stack of indices held in an array of its own. One thread, its
// owner, pushes and pops; any thread may take from it. The count and a
// change counter share one 64-bit word and every change advances the
// counter, so a take that read entries the owner replaced meanwhile fails
// its exchange and retries. Unlike a free list, nothing of it lies in memory
// that other stacks write: a stack used by its owner alone stays in that
// thread's cache lines.
class SIndexStack {
public:
    static constexpr int32_t kCapacity = 128;

    // The owner only: pushes up to `count` indices so that in[0] ends on
    // top; how many went in (fewer when the stack fills up).
    int32_t PushMany(const int32_t* in, int32_t count);
    // Any thread: takes up to `max` indices, the top first, into `out`; the
    // number taken.
    int32_t PopMany(int32_t* out, int32_t max);
    // Indices held; exact when nothing is in flight.
    int32_t GetCount() const { return CountOf(m_countTag.load(std::memory_order_acquire)); }
    // Drops every index; not while another thread may take from the stack.
    void Clear() { m_countTag.store(0, std::memory_order_relaxed); }

private:
    static constexpr uint64_t Pack(int32_t count, uint32_t tag)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(count)) | (static_cast<uint64_t>(tag) << 32);
    }
    static constexpr int32_t CountOf(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
    static constexpr uint32_t TagOf(uint64_t v) { return static_cast<uint32_t>(v >> 32); }

    alignas(8) std::atomic<uint64_t> m_countTag{0};
    // Entries below the count are held; the top is the last.
    std::atomic<int32_t> m_aIndex[kCapacity] = {};
};
