#include "core/global_data.h"

namespace {

SGlobalDataHooks g_hooks;

// The record of a pool whose module is not part of the build.
struct alignas(16) SUnclaimedPoolRecord {
    unsigned char bytes[16];
};

bool CreatePool(ELogicPool id, int32_t capacity = 0)
{
    const auto index = static_cast<int32_t>(id);
    // The ground-object and missile pools stay until the program ends, so a
    // later start-up in the same process finds them ready.
    if (!SGetLogicPool(id).Info().freedByInterface && SGetLogicPool(id).IsCreated())
        return true;
    if (g_hooks.createPool[index] != nullptr)
        return g_hooks.createPool[index](capacity) == 1;
    return SGetLogicPool(id).Create<SUnclaimedPoolRecord>(capacity) == 1;
}

} // namespace

void SSetGlobalDataHooks(const SGlobalDataHooks& hooks) { g_hooks = hooks; }
const SGlobalDataHooks& SGetGlobalDataHooks() { return g_hooks; }

bool SCreatePlayerPool() { return CreatePool(ELogicPool::Players); }

bool SInitGlobalData(int32_t startMode)
{
    const int32_t items = startMode == kStartModeSmallItemPool ? kSmallItemPoolCapacity : 0;
    if (!CreatePool(ELogicPool::Maps) || !CreatePool(ELogicPool::Items, items) || !CreatePool(ELogicPool::Objs) ||
        !CreatePool(ELogicPool::Missles) || !CreatePool(ELogicPool::MapCells))
        return false;
    if (g_hooks.initNpcPool != nullptr ? !g_hooks.initNpcPool() : !CreatePool(ELogicPool::Npcs))
        return false;
    if (!CreatePool(ELogicPool::Skills) || !CreatePool(ELogicPool::Statuses))
        return false;
    if (g_hooks.resetStatusSerial != nullptr)
        g_hooks.resetStatusSerial();
    if (!CreatePool(ELogicPool::Creatures) || !CreatePool(ELogicPool::Rides))
        return false;
    if (g_hooks.createGeometryCache != nullptr && !g_hooks.createGeometryCache())
        return false;
    return CreatePool(ELogicPool::Powers);
}
