// Feeds arbitrary NPC messages (ids 25 to 85, any length) to the NPC set with
// a few objects in view, the own avatar among them. Every handler reads only
// inside its message, the id map names only live records under their own
// ids, and no pool slot is lost: the pool holds exactly the reserved record,
// the general records in view and the display copies the own avatar's
// model made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "base/fixed_math.h"
#include "core/logic_pools.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr uint32_t kOwnId = 1;
constexpr uint32_t kIds[] = {1, 2, 3, 4, 7, 1000};

struct NpcWorld {
    SNpcSet set;

    NpcWorld()
    {
        if (!SInitNpcPool() || !set.PrepareHitPool(1))
            std::abort();
        // The combat results' hurt-away reads the angle tables, built at
        // start-up.
        if (!g_MathUtility.IsBuilt())
            g_MathUtility.Init();
    }

    // Puts back every object a message removed.
    void Refill()
    {
        for (uint32_t id : kIds) {
            if (set.FindNpcByID(id) != nullptr)
                continue;
            const bool own = id == kOwnId;
            const int32_t index = set.AllocSlot(own ? 1 : 0, nullptr);
            SNpc* npc = SGetNpcRecord(index);
            if (npc == nullptr)
                std::abort();
            npc->m_nId = id;
            npc->m_nIndex = index;
            npc->m_nKind = id % 2 == 0 ? kNpcKindAvatar : kNpcKindPlain;
            npc->m_nRoleId = npc->m_nKind == kNpcKindAvatar ? id + 100 : 0;
            npc->m_nPlayerSlot = own ? 0 : -1;
            set.m_ids[id] = index;
            if (npc->m_nRoleId != 0)
                set.m_roles[npc->m_nRoleId] = index;
        }
    }

    void Check()
    {
        int32_t general = 0;
        for (const auto& [id, index] : set.m_ids) {
            const SNpc* npc = SGetNpc(index);
            if (npc == nullptr || npc->m_nId != id)
                std::abort();
            if (index != SGetOwnPlayerSlot())
                ++general;
        }
        // The own avatar's model also makes the interface's display copy,
        // which lives in the pool outside the id map.
        int32_t display = 0;
        for (int32_t slot : set.m_nDisplay)
            display += SGetNpc(slot) != nullptr ? 1 : 0;
        if (g_NpcPool.GetLiveCount() != general + display + 1)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NpcWorld* world = zkfuzz::KeptWorld<NpcWorld>();
    if (size < 1 || size > 1024)
        return 0;
    world->Refill();
    std::vector<uint8_t> msg(data, data + size);
    msg[0] = static_cast<uint8_t>(25 + data[0] % 61);
    world->set.OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
    world->Check();
    world->set.Tick25();
    world->Check();
    return 0;
}
