#include <atomic>

#include "base/index_free_list.h"
#include "core/logic_pools.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

// The NPC pool is the core's g_NpcPool, claimed for SNpc records. One index
// of it is set aside at creation for the own avatar: its record is built
// once and stays built while the client runs, so the avatar keeps the same
// slot across map changes and re-logins.

namespace {

// The reserved own-player slot waits here while nobody uses it.
SIndexFreeList g_reserved;
std::atomic<int32_t> g_ownSlot{-1};
// The last serial issued (0: none yet, so the first one is 1).
std::atomic<uint32_t> g_serial{0};

} // namespace

bool SInitNpcPool()
{
    if (g_NpcPool.Create<SNpc>(kNpcPoolSize) != 1)
        return false;
    // Every index starts off the reserved list; only the own-player slot
    // enters it.
    if (g_reserved.InitEmpty(kNpcPoolSize) != 1) {
        g_NpcPool.Free();
        return false;
    }
    SNpc* own = g_NpcPool.New<SNpc>();
    if (own == nullptr) {
        g_reserved.Reset();
        g_NpcPool.Free();
        return false;
    }
    const int32_t index = g_NpcPool.IndexOf(own);
    g_ownSlot.store(index);
    g_reserved.Push(index);
    return true;
}

void SReleaseNpcPool()
{
    for (int32_t index = g_reserved.Pop(); index >= 0; index = g_reserved.Pop())
        g_NpcPool.DeleteIndex(index);
    g_reserved.Reset();
    g_NpcPool.Free();
    g_ownSlot.store(-1);
}

SLogicPool* SGetNpcPool()
{
    return g_NpcPool.IsCreated() ? &g_NpcPool : nullptr;
}

int32_t SGetOwnPlayerSlot()
{
    return g_ownSlot.load();
}

SNpc* SGetNpcRecord(int32_t index)
{
    if (index < 0 || index >= g_NpcPool.GetCapacity())
        return nullptr;
    return g_NpcPool.Get<SNpc>(index);
}

SNpc* SGetNpc(int32_t index)
{
    SNpc* npc = SGetNpcRecord(index);
    return npc != nullptr && npc->m_nId != 0 ? npc : nullptr;
}

int32_t STakeReservedNpcSlot()
{
    return g_reserved.Pop();
}

void SReturnReservedNpcSlot(int32_t index)
{
    // The list only ever holds the one own-player slot.
    if (index == g_ownSlot.load() && g_reserved.GetCount() == 0)
        g_reserved.Push(index);
}

uint32_t SNextNpcSerial()
{
    uint32_t last = g_serial.load(std::memory_order_relaxed);
    uint32_t next = 0;
    do {
        next = last >= kNpcSerialMax ? 1 : last + 1;
    } while (!g_serial.compare_exchange_weak(last, next, std::memory_order_relaxed));
    return next;
}

void SSetNpcSerialCounter(uint32_t last)
{
    g_serial.store(last);
}

bool SIsNpcHandleValid(const SNpcHandle& handle)
{
    const SNpc* npc = SGetNpc(handle.index);
    return npc != nullptr && npc->m_nId == handle.id && npc->m_nDestroy == 0;
}
