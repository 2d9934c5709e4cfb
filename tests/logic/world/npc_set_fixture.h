#pragma once
// The NPC pool made for one test and an NPC set beside it with objects put
// in view by hand (id map, role map), so removal, lookups and ticks can be
// watched without maps or templates.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace npcsettest {

class NpcSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SInitNpcPool());
        SSetNpcSerialCounter(0);
        set = std::make_unique<SNpcSet>();
    }
    void TearDown() override
    {
        set.reset();
        SReleaseNpcPool();
    }

    // A record in a general slot (or the reserved one) with the id, kind and
    // role id, entered in the id map (and the role map for a role id).
    int32_t Place(uint32_t id, int32_t kind = kNpcKindPlain, uint32_t roleId = 0, bool own = false)
    {
        uint32_t serial = 0;
        const int32_t index = set->AllocSlot(own ? 1 : 0, &serial);
        EXPECT_GE(index, 0);
        SNpc* npc = SGetNpcRecord(index);
        npc->m_nId = id;
        npc->m_nIndex = index;
        npc->m_nKind = kind;
        npc->m_nRoleId = roleId;
        npc->m_nPlayerSlot = own ? 0 : -1;
        set->m_ids[id] = index;
        if (roleId != 0)
            set->m_roles[roleId] = index;
        return index;
    }

    // The ids in view, ascending.
    std::vector<uint32_t> IdsInView() const
    {
        std::vector<uint32_t> ids;
        for (const auto& [id, index] : set->m_ids)
            ids.push_back(id);
        return ids;
    }

    std::unique_ptr<SNpcSet> set;
};

} // namespace npcsettest
