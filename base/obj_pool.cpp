#include "base/obj_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

constexpr uint32_t kLiveMark = 0x4C495645;  // "LIVE"
constexpr uint32_t kFreeMark = 0x46524545;  // "FREE"

// Claims the next value of a counter below `limit`; -1 once it is reached.
// The counter never passes the limit, however often callers try.
int32_t ClaimBelow(std::atomic<int32_t>& counter, int32_t limit)
{
    int32_t cur = counter.load(std::memory_order_relaxed);
    do {
        if (cur >= limit)
            return -1;
    } while (!counter.compare_exchange_weak(cur, cur + 1, std::memory_order_relaxed));
    return cur;
}

// An object freed twice, or one the pool never handed out. A debug build
// stops on it; a release build refuses the free and goes on.
void ReportMisuse(const char* what)
{
#ifndef NDEBUG
    std::fprintf(stderr, "object pool: %s\n", what);
    std::abort();
#else
    (void)what;
#endif
}

// Free indices one thread keeps per pool at the most (the pool's depth; half
// of it is taken from the shared list at once, three quarters go out of a
// full cache at once). A pool's depth is a small share of its capacity, so
// free objects held by other threads' caches can never make up much of it,
// and a small pool keeps no cache at all: every allocation and free goes to
// the shared list.
constexpr int32_t kCacheDepth = 64;
constexpr int32_t kCapacityPerCachedIndex = 32;
// Behind those a thread keeps a larger stock of free indices that the other
// threads may take when the shared list runs dry: at most half the
// capacity, and never more than this.
constexpr int32_t kSpareDepth = SIndexStack::kCapacity;
// Indices one thread takes from another's stock at once, at the most.
constexpr int32_t kTakeAtOnce = kCacheDepth;
// Caches per thread; a pool uses the one its id selects.
constexpr uint64_t kCacheSlots = 32;

// Guards the pools' cache lists and the table of live pools. Taken only when
// a thread starts using a pool, when it ends, and by the counters, Release
// and the destructor. Never freed: threads may end after static objects.
std::mutex& RegistryLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// The pools that exist, by id: a cache whose pool is gone finds nothing here.
std::unordered_map<uint64_t, SObjPool*>& LivePools()
{
    static auto* pools = new std::unordered_map<uint64_t, SObjPool*>;
    return *pools;
}

std::atomic<uint64_t> g_nNextPoolId{1};

}  // namespace

struct SObjPool::ThreadCache {
    uint64_t poolId = 0;  // 0: unused
    SObjPool* pool = nullptr;
    // Written by the owning thread only (plain loads and stores, no
    // read-modify-write); read by the counters of the pool under the lock.
    std::atomic<int32_t> held{0};
    std::atomic<int64_t> allocs{0};
    std::atomic<int64_t> frees{0};
    int32_t index[kCacheDepth] = {};  // the owning thread's; the top is last
    // The stock the owning thread moves batches of index[] to and from, and
    // that other threads take from (under the registry lock, which keeps
    // the cache from going away meanwhile).
    SIndexStack spare;
    // Empties the cache without giving anything back (its pool is gone or
    // has just taken everything).
    void Clear()
    {
        held.store(0, std::memory_order_relaxed);
        allocs.store(0, std::memory_order_relaxed);
        frees.store(0, std::memory_order_relaxed);
        spare.Clear();
    }

    // On the owning thread, under the registry lock: back to its pool, when
    // that pool still exists.
    void GiveBackToLivePool()
    {
        if (poolId == 0)
            return;
        auto it = LivePools().find(poolId);
        if (it != LivePools().end() && it->second == pool)
            pool->TakeBack(*this);
    }
};

namespace {

// Constant-initialised, so reaching it costs no first-use check.
thread_local SObjPool::ThreadCache t_caches[kCacheSlots];

// Gives the caches back when the thread ends; made on a thread's first use
// of any pool.
struct CacheReturn {
    bool armed = false;
    ~CacheReturn();
};
thread_local CacheReturn t_cacheReturn;

// Adds one to a counter that only one thread writes, without a locked
// instruction.
void Bump(std::atomic<int64_t>& counter)
{
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

}  // namespace

CacheReturn::~CacheReturn()
{
    // The thread ends: its free indices go back to the pools that still exist.
    std::lock_guard<std::mutex> lock(RegistryLock());
    for (SObjPool::ThreadCache& c : t_caches)
        c.GiveBackToLivePool();
}

void SObjPool::TakeBack(ThreadCache& cache)
{
    m_nLive.fetch_add(static_cast<int32_t>(cache.allocs.load(std::memory_order_relaxed) -
                                           cache.frees.load(std::memory_order_relaxed)),
                      std::memory_order_relaxed);
    const int32_t held = cache.held.load(std::memory_order_relaxed);
    if (held > 0 && !m_bReleased)
        m_freeItems.PushMany(cache.index, held);
    if (!m_bReleased) {
        int32_t moved[kTakeAtOnce];
        for (int32_t n; (n = cache.spare.PopMany(moved, kTakeAtOnce)) > 0;)
            m_freeItems.PushMany(moved, n);
    }
    cache.Clear();
    m_caches.erase(std::remove(m_caches.begin(), m_caches.end(), &cache), m_caches.end());
    cache.poolId = 0;
    cache.pool = nullptr;
}

inline SObjPool::ThreadCache* SObjPool::CacheOfThisThread()
{
    ThreadCache& c = t_caches[m_nId % kCacheSlots];
    if (c.poolId == m_nId && c.pool == this)
        return &c;
    return AdoptCache(c);
}

SObjPool::ThreadCache* SObjPool::AdoptCache(ThreadCache& c)
{
    // First use of this pool on this thread, or the slot served another pool.
    t_cacheReturn.armed = true;
    std::lock_guard<std::mutex> lock(RegistryLock());
    c.GiveBackToLivePool();
    c.Clear();
    c.poolId = m_nId;
    c.pool = this;
    m_caches.push_back(&c);
    return &c;
}

int32_t SObjPool::GetLive() const
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    int64_t live = m_nLive.load(std::memory_order_relaxed);
    for (const ThreadCache* c : m_caches)
        live += c->allocs.load(std::memory_order_relaxed) - c->frees.load(std::memory_order_relaxed);
    return static_cast<int32_t>(live);
}

int32_t SObjPool::GetFreeCount() const
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    int32_t count = m_freeItems.GetCount();
    for (const ThreadCache* c : m_caches)
        count += c->held.load(std::memory_order_relaxed) + c->spare.GetCount();
    return count;
}

struct SObjPool::SlotHeader {
    std::atomic<int32_t> index;
    std::atomic<uint32_t> mark;
};
static_assert(sizeof(std::atomic<int32_t>) == 4 && sizeof(std::atomic<uint32_t>) == 4);

SObjPool::~SObjPool()
{
    Release();
    m_freeItems.Reset();
    m_blocks.Reset();
}

SObjPool::SlotHeader* SObjPool::HeaderOf(void* obj) const
{
    return reinterpret_cast<SlotHeader*>(static_cast<char*>(obj) - kHeaderBytes);
}

int32_t SObjPool::IndexOf(const void* obj)
{
    auto* h = reinterpret_cast<const SlotHeader*>(static_cast<const char*>(obj) - kHeaderBytes);
    return h->index.load(std::memory_order_relaxed);
}

int SObjPool::Init(int32_t itemSize, int32_t maxCount)
{
    if (m_bReady || maxCount < 1 || itemSize < 0)
        return 0;
    // Block layout: objects at kAlign + k * slot, each header right before
    // its object; slot a multiple of kAlign so every object stays aligned.
    const size_t slot = (static_cast<size_t>(itemSize) + kHeaderBytes + kAlign - 1) / kAlign * kAlign;
    size_t perBlock = (kBlockBytes - kHeaderBytes) / slot;
    size_t blockSize = kBlockBytes;
    int64_t blocks;
    if (perBlock == 0) {
        perBlock = 1;
        blockSize = kHeaderBytes + slot;
        blocks = maxCount;
    } else {
        blocks = (static_cast<int64_t>(maxCount) + static_cast<int64_t>(perBlock) - 1) / static_cast<int64_t>(perBlock);
    }

    // The tables start zero (every object and block null) without being
    // written, and the lists start empty: indices enter them as blocks are
    // allocated.
    if (!m_itemTable.Allocate(static_cast<size_t>(maxCount) * sizeof(char*)) ||
        !m_blockTable.Allocate(static_cast<size_t>(blocks) * sizeof(char*)) || !m_freeItems.InitEmpty(maxCount) ||
        !m_blocks.InitEmpty(static_cast<int32_t>(blocks))) {
        m_itemTable.Free();
        m_blockTable.Free();
        m_freeItems.Reset();
        m_blocks.Reset();
        return 0;
    }

    m_ppItems = static_cast<char**>(m_itemTable.Get());
    m_ppBlocks = static_cast<char**>(m_blockTable.Get());
    m_nNextItem.store(0, std::memory_order_relaxed);
    m_nNextBlock.store(0, std::memory_order_relaxed);
    m_nItemSize = static_cast<size_t>(itemSize);
    m_nSlotSize = slot;
    m_nBlockSize = blockSize;
    m_nPerBlock = static_cast<uint32_t>(perBlock);
    m_nBlocks = static_cast<int32_t>(blocks);
    m_nMax = maxCount;
    m_nCacheDepth = std::min(kCacheDepth, maxCount / kCapacityPerCachedIndex) & ~1;
    if (m_nCacheDepth < 2)
        m_nCacheDepth = 0;
    m_nSpareDepth = m_nCacheDepth == 0 ? 0 : std::min(kSpareDepth, maxCount / 2);
    m_nLive.store(0, std::memory_order_relaxed);
    m_bReleased = false;
    m_nId = g_nNextPoolId.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(RegistryLock());
        LivePools()[m_nId] = this;
    }
    m_bReady = 1;
    return 1;
}

int SObjPool::Grow(ThreadCache* into)
{
    const int32_t b = ClaimBelow(m_nNextBlock, m_nBlocks);
    if (b < 0)
        return 0;
    auto* mem = static_cast<char*>(::operator new(m_nBlockSize, std::align_val_t(kAlign), std::nothrow));
    if (!mem)
        return 0;  // this block index stays used up
    m_ppBlocks[b] = mem;
    m_blocks.Push(b);
    int32_t made[kBlockBytes / kAlign];
    int32_t count = 0;
    for (uint32_t k = 0; k < m_nPerBlock; ++k) {
        const int32_t item = ClaimBelow(m_nNextItem, m_nMax);
        if (item < 0)
            break;
        char* obj = mem + kAlign + static_cast<size_t>(k) * m_nSlotSize;
        SlotHeader* h = HeaderOf(obj);
        new (h) SlotHeader{};
        h->index.store(item, std::memory_order_relaxed);
        h->mark.store(kFreeMark, std::memory_order_relaxed);
        Item(item).store(obj, std::memory_order_release);
        if (into)
            made[count++] = item;
        else
            m_freeItems.Push(item);
    }
    if (count > 0) {
        // The growing thread keeps the new block in its stock (what fits),
        // so that neighbouring objects tend to stay with one thread; the last
        // slot goes on top, as it would on the shared list.
        std::reverse(made, made + count);
        Stock(*into, made, count);
    }
    return 1;
}

inline int32_t SObjPool::TakeIndex()
{
    if (!m_bReady || m_bReleased)
        return -1;
    if (m_nCacheDepth == 0)
        return AllocShared();
    ThreadCache* c = CacheOfThisThread();
    int32_t held = c->held.load(std::memory_order_relaxed);
    if (held == 0) {
        held = Refill(*c);
        if (held == 0)
            return -1;
    }
    const int32_t index = c->index[--held];
    c->held.store(held, std::memory_order_relaxed);
    MarkLive(index);
    Bump(c->allocs);
    return index;
}

int32_t SObjPool::Refill(ThreadCache& c)
{
    bool askedOthers = false;
    for (int attempt = 0;; ++attempt) {
        // This thread's own stock first, then the shared list, a new block,
        // and last (once: it takes the registry lock) what other threads keep
        // in stock. A failed growth is retried a few times: another thread
        // may have claimed the last block and not yet listed its objects.
        int32_t held = c.spare.PopMany(c.index, m_nCacheDepth);
        if (held == 0)
            held = m_freeItems.PopMany(c.index, m_nCacheDepth / 2);
        if (held == 0 && !Grow(&c) && !askedOthers) {
            askedOthers = true;
            held = TakeFromOthers(c);
        }
        if (held > 0) {
            std::reverse(c.index, c.index + held);  // the list's top is handed out first
            return held;
        }
        if (attempt >= kMaxGrowAttempts)
            return 0;
    }
}

int32_t SObjPool::TakeFromOthers(ThreadCache& c)
{
    int32_t taken[kTakeAtOnce];
    std::lock_guard<std::mutex> lock(RegistryLock());
    for (ThreadCache* other : m_caches) {
        if (other == &c)
            continue;
        // Half of what the other thread has in stock, so that two threads
        // short of objects in turn do not hand the whole stock back and forth.
        const int32_t want = std::min(kTakeAtOnce, std::max(1, (other->spare.GetCount() + 1) / 2));
        const int32_t n = other->spare.PopMany(taken, want);
        if (n == 0)
            continue;
        // What this thread's cache cannot hold goes to its own stock, so the
        // next allocations here need not come back for more.
        const int32_t keep = std::min(n, m_nCacheDepth);
        std::copy(taken, taken + keep, c.index);
        Stock(c, taken + keep, n - keep);
        return keep;
    }
    return 0;
}

void SObjPool::Stock(ThreadCache& c, const int32_t* in, int32_t count)
{
    const int32_t room = std::max(0, m_nSpareDepth - c.spare.GetCount());
    const int32_t stocked = count > 0 && room > 0 ? c.spare.PushMany(in, std::min(count, room)) : 0;
    if (stocked < count)
        m_freeItems.PushMany(in + stocked, count - stocked);
}

int32_t SObjPool::AllocShared()
{
    int32_t index = m_freeItems.Pop();
    for (int attempt = 0; index < 0; ++attempt) {
        if (attempt >= kMaxGrowAttempts)
            return -1;
        Grow();
        index = m_freeItems.Pop();
    }
    MarkLive(index);
    m_nLive.fetch_add(1, std::memory_order_relaxed);
    return index;
}

void SObjPool::MarkLive(int32_t index)
{
    char* obj = Item(index).load(std::memory_order_acquire);
    SlotHeader* h = HeaderOf(obj);
    h->index.store(index, std::memory_order_relaxed);
    h->mark.store(kLiveMark, std::memory_order_relaxed);
}

int32_t SObjPool::AllocIndex()
{
    return TakeIndex();
}

void* SObjPool::Alloc()
{
    const int32_t index = TakeIndex();
    return index < 0 ? nullptr : Item(index).load(std::memory_order_relaxed);
}

void* SObjPool::Get(int32_t index) const
{
    if (!m_ppItems || index < 0 || index >= m_nMax)
        return nullptr;
    return Item(index).load(std::memory_order_acquire);
}

void SObjPool::GiveBack(int32_t index, void* obj)
{
    std::atomic<uint32_t>& mark = HeaderOf(obj)->mark;
#ifndef NDEBUG
    // A debug build catches even two threads freeing one object at once.
    uint32_t expected = kLiveMark;
    const bool wasLive = mark.compare_exchange_strong(expected, kFreeMark, std::memory_order_acq_rel);
#else
    // A release build refuses an object freed twice with a plain read and
    // write, without the cost of a locked exchange on every free; only two
    // frees of one object racing each other (a race in the caller) pass it.
    const bool wasLive = mark.load(std::memory_order_relaxed) == kLiveMark;
    if (wasLive)
        mark.store(kFreeMark, std::memory_order_relaxed);
#endif
    if (!wasLive) {
        ReportMisuse("object freed twice or never handed out");
        return;
    }
    if (m_nCacheDepth == 0) {
        m_freeItems.Push(index);
        m_nLive.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    ThreadCache* c = CacheOfThisThread();
    int32_t held = c->held.load(std::memory_order_relaxed);
    if (held == m_nCacheDepth) {
        // Full: the oldest indices go to this thread's stock, and what it
        // has no room for back to the shared list. The newest few stay, so
        // that allocations and frees in turn do not move indices each time.
        const int32_t batch = m_nCacheDepth - m_nCacheDepth / 4;
        Stock(*c, c->index, batch);
        std::copy(c->index + batch, c->index + held, c->index);
        held -= batch;
    }
    c->index[held++] = index;
    c->held.store(held, std::memory_order_relaxed);
    Bump(c->frees);
}

void SObjPool::Free(void* obj)
{
    if (!obj || !m_bReady || m_bReleased)
        return;
    const int32_t index = IndexOf(obj);
    if (index < 0 || index >= m_nMax || Item(index).load(std::memory_order_acquire) != obj) {
        ReportMisuse("object not from this pool");
        return;
    }
    GiveBack(index, obj);
}

void SObjPool::FreeIndex(int32_t index)
{
    if (!m_bReady || m_bReleased)
        return;
    void* obj = Get(index);
    if (!obj) {
        ReportMisuse("index out of range or its block not allocated");
        return;
    }
    GiveBack(index, obj);
}

void SObjPool::Release()
{
    if (!m_bReady || m_bReleased)
        return;
    {
        // The threads' caches keep nothing of a released pool; their counts
        // stay for the leak report.
        std::lock_guard<std::mutex> lock(RegistryLock());
        for (const ThreadCache* c : m_caches)
            m_nLive.fetch_add(static_cast<int32_t>(c->allocs.load(std::memory_order_relaxed) -
                                                   c->frees.load(std::memory_order_relaxed)),
                              std::memory_order_relaxed);
        m_caches.clear();
        LivePools().erase(m_nId);
    }
    m_itemTable.Free();
    m_ppItems = nullptr;
    m_freeItems.Reset();
    for (int32_t b = m_blocks.Pop(); b >= 0; b = m_blocks.Pop())
        ::operator delete(m_ppBlocks[b], std::align_val_t(kAlign));
    m_blockTable.Free();
    m_ppBlocks = nullptr;
    m_blocks.Reset();
    m_bReleased = true;
}
