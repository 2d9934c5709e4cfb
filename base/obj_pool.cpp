#include "base/obj_pool.h"

#include <cstdio>
#include <cstdlib>
#include <new>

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

}  // namespace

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

    auto* items = new (std::nothrow) std::atomic<char*>[static_cast<size_t>(maxCount)];
    auto* blockTable = new (std::nothrow) char*[static_cast<size_t>(blocks)];
    if (!items || !blockTable || !m_freeItems.Init(maxCount) || !m_blocks.Init(static_cast<int32_t>(blocks))) {
        delete[] items;
        delete[] blockTable;
        m_freeItems.Reset();
        m_blocks.Reset();
        return 0;
    }
    for (int32_t i = 0; i < maxCount; ++i)
        items[i].store(nullptr, std::memory_order_relaxed);
    for (int64_t b = 0; b < blocks; ++b)
        blockTable[b] = nullptr;
    // The lists keep their capacity but start empty: indices enter them as
    // blocks are allocated.
    while (m_freeItems.Pop() >= 0) {
    }
    while (m_blocks.Pop() >= 0) {
    }

    m_ppItems = items;
    m_ppBlocks = blockTable;
    m_nNextItem.store(0, std::memory_order_relaxed);
    m_nNextBlock.store(0, std::memory_order_relaxed);
    m_nItemSize = static_cast<size_t>(itemSize);
    m_nSlotSize = slot;
    m_nBlockSize = blockSize;
    m_nPerBlock = static_cast<uint32_t>(perBlock);
    m_nBlocks = static_cast<int32_t>(blocks);
    m_nMax = maxCount;
    m_nLive.store(0, std::memory_order_relaxed);
    m_bReleased = false;
    m_bReady = 1;
    return 1;
}

int SObjPool::Grow()
{
    const int32_t b = ClaimBelow(m_nNextBlock, m_nBlocks);
    if (b < 0)
        return 0;
    auto* mem = static_cast<char*>(::operator new(m_nBlockSize, std::align_val_t(kAlign), std::nothrow));
    if (!mem)
        return 0;  // this block index stays used up
    m_ppBlocks[b] = mem;
    m_blocks.Push(b);
    for (uint32_t k = 0; k < m_nPerBlock; ++k) {
        const int32_t item = ClaimBelow(m_nNextItem, m_nMax);
        if (item < 0)
            break;
        char* obj = mem + kAlign + static_cast<size_t>(k) * m_nSlotSize;
        SlotHeader* h = HeaderOf(obj);
        new (h) SlotHeader{};
        h->index.store(item, std::memory_order_relaxed);
        h->mark.store(kFreeMark, std::memory_order_relaxed);
        m_ppItems[item].store(obj, std::memory_order_release);
        m_freeItems.Push(item);
    }
    return 1;
}

int32_t SObjPool::AllocIndex()
{
    if (!m_bReady || m_bReleased)
        return -1;
    int32_t index = m_freeItems.Pop();
    for (int attempt = 0; index < 0; ++attempt) {
        if (attempt >= kMaxGrowAttempts)
            return -1;
        Grow();
        index = m_freeItems.Pop();
    }
    char* obj = m_ppItems[index].load(std::memory_order_acquire);
    SlotHeader* h = HeaderOf(obj);
    h->index.store(index, std::memory_order_relaxed);
    h->mark.store(kLiveMark, std::memory_order_relaxed);
    m_nLive.fetch_add(1, std::memory_order_relaxed);
    return index;
}

void* SObjPool::Alloc()
{
    const int32_t index = AllocIndex();
    return index < 0 ? nullptr : m_ppItems[index].load(std::memory_order_relaxed);
}

void* SObjPool::Get(int32_t index) const
{
    if (!m_ppItems || index < 0 || index >= m_nMax)
        return nullptr;
    return m_ppItems[index].load(std::memory_order_acquire);
}

void SObjPool::GiveBack(int32_t index, void* obj)
{
    uint32_t expected = kLiveMark;
    if (!HeaderOf(obj)->mark.compare_exchange_strong(expected, kFreeMark, std::memory_order_acq_rel)) {
        ReportMisuse("object freed twice or never handed out");
        return;
    }
    m_nLive.fetch_sub(1, std::memory_order_relaxed);
    m_freeItems.Push(index);
}

void SObjPool::Free(void* obj)
{
    if (!obj || !m_bReady || m_bReleased)
        return;
    const int32_t index = IndexOf(obj);
    if (index < 0 || index >= m_nMax || m_ppItems[index].load(std::memory_order_acquire) != obj) {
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
    delete[] m_ppItems;
    m_ppItems = nullptr;
    m_freeItems.Reset();
    for (int32_t b = m_blocks.Pop(); b >= 0; b = m_blocks.Pop())
        ::operator delete(m_ppBlocks[b], std::align_val_t(kAlign));
    delete[] m_ppBlocks;
    m_ppBlocks = nullptr;
    m_blocks.Reset();
    m_bReleased = true;
}
