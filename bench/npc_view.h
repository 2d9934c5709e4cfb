#pragma once
// The NPC set's full view for the world benchmarks: every slot of the NPC
// pool taken by an object in view of the set (ids from 1; the own avatar,
// id 1, in the reserved slot), each record prepared for its slot and id.

#include <cstdint>

#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace npcbench {

// Fills `set` with an object for every free slot of the pool; `prepare`
// finishes each record (npc, id). The number of objects.
template <class Prepare>
int32_t FillView(SNpcSet& set, Prepare&& prepare)
{
    int32_t count = 0;
    for (uint32_t id = 1;; ++id) {
        const bool own = id == 1;
        const int32_t index = set.AllocSlot(own ? 1 : 0, nullptr);
        if (index < 0)
            break;
        SNpc* npc = SGetNpcRecord(index);
        npc->Init(index, id);
        npc->m_nId = id;
        npc->m_nIndex = index;
        npc->m_nPlayerSlot = own ? 0 : -1;
        set.m_ids[id] = index;
        prepare(*npc, id);
        ++count;
    }
    return count;
}

// A set with the whole pool in view, made once per program; null when the
// pool cannot be made.
template <class Prepare>
SNpcSet* MakeView(Prepare&& prepare)
{
    if (!SInitNpcPool())
        return nullptr;
    auto* set = new SNpcSet();
    FillView(*set, prepare);
    return set;
}

} // namespace npcbench
