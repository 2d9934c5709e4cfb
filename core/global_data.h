#pragma once
#include <cstdint>

#include "core/logic_pools.h"

// The creation of the logic's object pools before the client core
// initialises, so that every module's Init finds its pool ready.
//
// A pool holds the records of one module, which creates it for its own
// record type through the hooks the client wiring fills. A pool without a
// hook (a test that wires only some modules) is still created with its
// capacity (index bounds, capacity values and the leak report work), for a
// record type no module uses, so taking an object from it fails.

// The start mode that shrinks the item pool to 10 records (no command line
// gives it).
inline constexpr int32_t kStartModeSmallItemPool = 3;
inline constexpr int32_t kSmallItemPoolCapacity = 10;

struct SGlobalDataHooks {
    // Creates one pool for its module's record type with the capacity given
    // (1 or 0); indexed by ELogicPool. Null: the placeholder record.
    int (*createPool[kLogicPoolCount])(int32_t capacity) = {};
    // The NPC pool's own initialiser (it also sets one index aside); null:
    // the NPC pool is created like the others.
    bool (*initNpcPool)() = nullptr;
    // The skills' client-side status serial counter back to its start.
    void (*resetStatusSerial)() = nullptr;
    // The map module's per-map geometry cache: 512 cleared slots.
    bool (*createGeometryCache)() = nullptr;
};
void SSetGlobalDataHooks(const SGlobalDataHooks& hooks);
const SGlobalDataHooks& SGetGlobalDataHooks();

// The local player's pool (capacity 1).
bool SCreatePlayerPool();
// Creates, in this order, the map, item, ground-object, missile, map-cell,
// NPC, skill and status pools (the status serial counter reset), the
// creature and ride pools, the geometry cache and the power pool. The item
// pool holds 10 records in start mode 3. False at the first one that
// cannot be created.
bool SInitGlobalData(int32_t startMode);
