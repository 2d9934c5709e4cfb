#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/index_free_list.h"
#include "base/zeroed_block.h"

// Pool of fixed-size objects addressed by a small index, grown on demand in
// 4,096-byte blocks (an object too large for one gets a block of its own)
// and never beyond the count asked for at Init.
//
// Allocation and freeing may come from any thread without a lock: indices
// move through lock-free free lists and new block and item indices are
// claimed by atomic counters that never pass their bounds.
//
// Slot layout: every object starts on a 16-byte boundary; the 8 bytes in
// front of it hold its index and a live/free mark, which catches an object
// freed twice (refused; a debug build stops on it).
//
// Each thread keeps a few free indices of a pool to itself, taken from and
// given back a batch at a time, so most allocations and frees touch no
// memory that other threads write. Cached indices are free objects of the
// pool: the capacity stays exactly the count asked for, but while other
// threads hold free indices in their caches an allocation here may find none
// (a thread gives its cache back when it ends). A cache holds at most one
// index for every 32 of the capacity, and a pool of fewer than 64 objects
// keeps none, so a small pool is never emptied by other threads' caches.
//
// Behind its cache a thread keeps a stock of up to half the capacity (128
// at the most): the batches its cache overflows with and the objects of the
// blocks it grows, in a lock-free stack in memory of its own. A thread that
// uses the same objects over and over stays within its cache and stock, and
// a thread that finds the shared list empty and the pool at full size takes
// from the other threads' stocks, so these are never lost to it.
class SObjPool {
public:
    static constexpr size_t kBlockBytes = 4096;
    static constexpr int kMaxGrowAttempts = 32;
    static constexpr size_t kHeaderBytes = 8;
    static constexpr size_t kAlign = 16;

    SObjPool() = default;
    ~SObjPool();
    SObjPool(const SObjPool&) = delete;
    SObjPool& operator=(const SObjPool&) = delete;

    // Sets up a pool for at most maxCount objects of itemSize bytes. 0 when
    // the pool is ready already, maxCount is below 1, itemSize is negative
    // or the tables cannot be allocated. No block is allocated yet.
    int Init(int32_t itemSize, int32_t maxCount);
    // An object's index, or -1 when the pool is exhausted, not ready or
    // released.
    int32_t AllocIndex();
    // The object itself, or null as AllocIndex.
    void* Alloc();
    // The object of an index; null for an index out of range or whose block
    // does not exist yet.
    void* Get(int32_t index) const;
    // Gives an object back (null, or a pool not ready or released, does
    // nothing).
    void Free(void* obj);
    void FreeIndex(int32_t index);
    // Frees every block and table. The pool stays ready but hands out
    // nothing any more, and a second Init is refused. Not while other
    // threads use the pool.
    void Release();

    // The index stored in front of an object from this pool.
    static int32_t IndexOf(const void* obj);

    // Objects handed out and not given back; exact when nothing is in flight.
    int32_t GetLive() const;
    int32_t GetCapacity() const { return m_nMax; }
    int32_t GetPerBlock() const { return static_cast<int32_t>(m_nPerBlock); }
    int32_t GetBlockCount() const { return m_nBlocks; }
    size_t GetBlockSize() const { return m_nBlockSize; }
    size_t GetSlotSize() const { return m_nSlotSize; }
    // Free indices currently listed (exact when nothing is in flight).
    int32_t GetFreeCount() const;

    int32_t m_bReady = 0;

    // One thread's cache for one pool (see obj_pool.cpp).
    struct ThreadCache;

private:
    struct SlotHeader;
    friend struct ThreadCache;
    ThreadCache* CacheOfThisThread();
    // Makes a thread's cache slot this pool's (kept out of line: the check
    // above is on every allocation and free).
    [[gnu::noinline]] ThreadCache* AdoptCache(ThreadCache& slot);
    // Gives a cache's indices and counts back to the pool and drops it from
    // the pool's list. Under the registry lock.
    void TakeBack(ThreadCache& cache);
    SlotHeader* HeaderOf(void* obj) const;
    // Allocates the next block; its objects go to the shared list, or to the
    // stock of the cache given. 0 when every block is taken.
    int Grow(ThreadCache* into = nullptr);
    void GiveBack(int32_t index, void* obj);
    // Fills an empty cache (from this thread's stock, the shared list, a new
    // block or other threads' stocks); the count now held, 0 when the pool
    // has no free object to spare.
    int32_t Refill(ThreadCache& cache);
    // Moves free indices from another thread's stock into this cache (what
    // does not fit goes to this thread's stock); the count now held.
    int32_t TakeFromOthers(ThreadCache& cache);
    // AllocIndex, for Alloc too.
    int32_t TakeIndex();
    // Puts free indices into this thread's stock, in[0] on top, as far as
    // its bound allows; the rest go to the shared list.
    void Stock(ThreadCache& cache, const int32_t* in, int32_t count);
    // A pool without thread caches takes from the shared list directly.
    int32_t AllocShared();
    void MarkLive(int32_t index);

    std::atomic_ref<char*> Item(int32_t index) const { return std::atomic_ref<char*>(m_ppItems[index]); }

    // Per item index, its object (null until its block is allocated); read
    // and written through Item. Zeroed pages: a large capacity costs only
    // as far as blocks are allocated.
    char** m_ppItems = nullptr;
    SZeroedBlock m_itemTable;
    SIndexFreeList m_freeItems;
    std::atomic<int32_t> m_nNextItem{0};
    char** m_ppBlocks = nullptr;              // per block index, its memory
    SZeroedBlock m_blockTable;
    SIndexFreeList m_blocks;
    std::atomic<int32_t> m_nNextBlock{0};
    size_t m_nBlockSize = 0;
    size_t m_nItemSize = 0;
    size_t m_nSlotSize = 0;  // stride between objects, header included
    uint32_t m_nPerBlock = 0;
    int32_t m_nBlocks = 0;
    std::atomic<int32_t> m_nLive{0};
    int32_t m_nMax = 0;
    // Free indices one thread may cache for this pool (0: none).
    int32_t m_nCacheDepth = 0;
    // Free indices one thread may keep in stock for this pool.
    int32_t m_nSpareDepth = 0;
    bool m_bReleased = false;
    // Set by Init, unique in the process: tells a thread's cache that its
    // pool is this one and not an earlier pool at the same address.
    uint64_t m_nId = 0;
    // The caches that hold indices or counts of this pool; under the
    // registry lock.
    std::vector<ThreadCache*> m_caches;
};
