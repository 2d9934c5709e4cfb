/*
 * Defines the table of pool facts and the twelve pool globals, finds a global by its ELogicPool,
 * and implements SLogicPool as an SObjPool plus one live byte per index. New builds an object,
 * then sets its byte. Get only answers objects whose byte is set. DeleteIndex clears the byte
 * atomically before it destroys the object and gives the index back. The release writes the leak
 * report first, while the pools still hold their objects, then frees the pools in a fixed order.
 */
#include "core/logic_pools.h"

#include "base/output.h"

// Rows must follow ELogicPool order, because Info() indexes this table by the pool's id; a null
// leak text keeps a pool out of the report.
const SLogicPoolInfo kLogicPoolTable[kLogicPoolCount] = {
    {ELogicPool::Players, "gPlayers", 1, "gPlayers Index leak : ", true},
    {ELogicPool::Maps, "gMaps", 2, "gMaps Index leak : ", true},
    {ELogicPool::Items, "g_Items", 1161, "g_Items Index leak : ", true},
    {ELogicPool::Objs, "g_Objs", 300, "g_Objs Index leak : ", false},
    {ELogicPool::Missles, "g_Missles", 256, "g_Missles Index leak : ", false},
    {ELogicPool::MapCells, "g_MapCells", 2592, nullptr, true},
    {ELogicPool::Npcs, "g_NpcPool", 778, nullptr, true},
    {ELogicPool::Skills, "g_SkillPool", 199168, nullptr, true},
    {ELogicPool::Statuses, "g_StatusPool", 15560, nullptr, true},
    {ELogicPool::Creatures, "g_CreaturePool", 180, nullptr, true},
    {ELogicPool::Rides, "g_RidePool", 72, nullptr, true},
    {ELogicPool::Powers, "g_PowerPool", 64, nullptr, true},
};

SLogicPool gPlayers(ELogicPool::Players);
SLogicPool gMaps(ELogicPool::Maps);
SLogicPool g_Items(ELogicPool::Items);
SLogicPool g_Objs(ELogicPool::Objs);
SLogicPool g_Missles(ELogicPool::Missles);
SLogicPool g_MapCells(ELogicPool::MapCells);
SLogicPool g_NpcPool(ELogicPool::Npcs);
SLogicPool g_SkillPool(ELogicPool::Skills);
SLogicPool g_StatusPool(ELogicPool::Statuses);
SLogicPool g_CreaturePool(ELogicPool::Creatures);
SLogicPool g_RidePool(ELogicPool::Rides);
SLogicPool g_PowerPool(ELogicPool::Powers);

SLogicPool& SGetLogicPool(ELogicPool id)
{
    static SLogicPool* const pools[kLogicPoolCount] = {
        &gPlayers, &gMaps, &g_Items, &g_Objs, &g_Missles, &g_MapCells,
        &g_NpcPool, &g_SkillPool, &g_StatusPool, &g_CreaturePool, &g_RidePool, &g_PowerPool,
    };
    // The id is used as an index without a check, so it must be a valid ELogicPool.
    return *pools[static_cast<int32_t>(id)];
}

int SLogicPool::CreateRaw(int32_t itemSize, const void* type, DestroyFn destroy, int32_t capacity)
{
    // A second Create is refused rather than replacing the storage; Create passes the table
    // capacity when its own argument is 0, so only a nonpositive value arrives here.
    if (m_pool.has_value() || capacity <= 0)
        return 0;
    // The live bytes go into a local first, so a failure of either allocation leaves every member
    // unchanged.
    SZeroedBlock live;
    if (!live.Allocate(static_cast<size_t>(capacity)))
        return 0;
    m_pool.emplace();
    if (!m_pool->Init(itemSize, capacity)) {
        // Drops the half-made pool so that IsCreated stays false.
        m_pool.reset();
        return 0;
    }
    m_live = std::move(live);
    m_pType = type;
    m_pDestroy = destroy;
    m_nCapacity = capacity;
    return 1;
}

int32_t SLogicPool::TakeIndex()
{
    if (!m_pool.has_value())
        return -1;
    return m_pool->AllocIndex();
}

void SLogicPool::MarkLive(int32_t index)
{
    // A release store after the constructor has run: a thread that reads 1 with acquire in GetLive
    // also sees the built object.
    Live(index).store(1, std::memory_order_release);
}

void* SLogicPool::GetLive(int32_t index) const
{
    if (!m_pool.has_value() || index < 0 || index >= m_nCapacity)
        return nullptr;
    // An index that has been taken but not yet marked (its constructor is still running), or one
    // already deleted, reads 0 and gives null.
    if (Live(index).load(std::memory_order_acquire) == 0)
        return nullptr;
    return m_pool->Get(index);
}

int32_t SLogicPool::IndexOf(const void* obj) const
{
    if (obj == nullptr || !m_pool.has_value())
        return -1;
    const int32_t index = SObjPool::IndexOf(obj);
    // The header's index is accepted only when this pool's slot at that index is obj itself.
    if (index < 0 || index >= m_nCapacity || m_pool->Get(index) != obj)
        return -1;
    return index;
}

int SLogicPool::DeleteIndex(int32_t index)
{
    if (!m_pool.has_value() || index < 0 || index >= m_nCapacity)
        return 0;
    // Whoever clears the mark owns the destruction: a second delete of the
    // same object finds it cleared and is refused.
    uint8_t expected = 1;
    if (!Live(index).compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
        return 0;
    // Destroys the object before freeing the index, so a concurrent New cannot build into the slot
    // while the old destructor still runs.
    m_pDestroy(m_pool->Get(index));
    m_pool->FreeIndex(index);
    return 1;
}

int32_t SLogicPool::GetLiveCount() const
{
    return m_pool.has_value() ? m_pool->GetLive() : 0;
}

void SLogicPool::Free()
{
    if (!m_pool.has_value())
        return;
    for (int32_t i = 0; i < m_nCapacity; ++i) {
        // Only marked slots hold built objects; clearing the mark first makes a concurrent
        // DeleteIndex fail its exchange.
        if (Live(i).load(std::memory_order_acquire) != 0) {
            Live(i).store(0, std::memory_order_relaxed);
            m_pDestroy(m_pool->Get(i));
        }
    }
    m_pool.reset();  // the pool's destructor frees its blocks and tables
    m_live.Free();
    m_pType = nullptr;
    m_pDestroy = nullptr;
    m_nCapacity = 0;
}

void SWriteLogicPoolLeaks(SOutput& log)
{
    for (const SLogicPoolInfo& info : kLogicPoolTable) {
        if (info.leakText == nullptr)
            continue;
        const int32_t live = SGetLogicPool(info.id).GetLiveCount();
        if (live == 0)
            continue;
        // With 3 items still allocated, the line is the item pool's text followed by 3.
        log.PutCString(info.leakText).PutInt32(live);
        log.EndLine(0);
    }
}

void SFreeLogicPools(SOutput* log, const SLogicPoolHooks* hooks)
{
    // The report must come before any Free, because Free empties the pools and every count would
    // read 0.
    if (log != nullptr)
        SWriteLogicPoolLeaks(*log);
    if (hooks != nullptr && hooks->freeGeometryCache != nullptr)
        hooks->freeGeometryCache();
    // Free returns at once for a pool that was never created.
    gPlayers.Free();
    gMaps.Free();
    g_Items.Free();
    g_MapCells.Free();
    // The hook replaces this Free, so it must free g_NpcPool itself.
    if (hooks != nullptr && hooks->releaseNpcPool != nullptr)
        hooks->releaseNpcPool();
    else
        g_NpcPool.Free();
    g_SkillPool.Free();
    g_StatusPool.Free();
    g_RidePool.Free();
    g_CreaturePool.Free();
    g_PowerPool.Free();
}
