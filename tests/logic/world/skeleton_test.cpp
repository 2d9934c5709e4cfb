/*
 * Checks two things about the NPC record. After Init the record holds the default values of its
 * field list. It can also be built in place in an SObjPool slot and destroyed there. The pool test
 * sizes the pool by sizeof(SNpc), so one slot holds exactly one record.
 */
#include "world/npc/npc.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "base/obj_pool.h"

namespace {

// A record prepared for a slot starts from the values its field list gives.
TEST(NpcSkeleton, InitLeavesTheRecordDefaults)
{
    auto npc = std::make_unique<SNpc>();
    npc->Init(3, 7);
    EXPECT_EQ(npc->m_nDestroy, 0);
    EXPECT_EQ(npc->m_nKind, 1);
    EXPECT_EQ(npc->m_nPlayerSlot, -1);
    EXPECT_EQ(npc->m_nLevel, 1);
    EXPECT_EQ(npc->m_nMapIndex, -1);
    EXPECT_EQ(npc->m_nCellIndex, -1);
    EXPECT_EQ(npc->m_pos, (SPoint3{-1, -1, -1}));
    EXPECT_EQ(npc->m_nSync[kSyncStateFlags], 0x190);
    EXPECT_EQ(npc->m_nSync[kSyncTitleColor], -1);
    EXPECT_EQ(npc->m_nSync[kSyncActSpeed], 100);
    EXPECT_EQ(npc->m_nSync[kSyncSpawnRow], -1);
    EXPECT_EQ(npc->m_nLife, 100);
    EXPECT_EQ(npc->m_nLifePercent, 100);
    EXPECT_EQ(npc->m_nBarrierMask, -1);
    EXPECT_EQ(npc->m_bNonNegativeAttrs, 1);
    EXPECT_EQ(npc->m_szName[0], '\0');
    EXPECT_EQ(npc->m_represent.m_body.m_nHandle, -1);
    EXPECT_EQ(npc->m_combat.heldLife, -1);
}

// The pool builds records in place and destroys them there.
TEST(NpcSkeleton, RecordLivesInTheObjectPool)
{
    SObjPool pool;
    // Init takes the record size and a count of 2 slots, and answers 1 on success.
    ASSERT_EQ(pool.Init(static_cast<int32_t>(sizeof(SNpc)), 2), 1);
    void* slot = pool.Alloc();
    ASSERT_NE(slot, nullptr);
    SNpc* npc = new (slot) SNpc();
    EXPECT_EQ(npc->m_nId, 0u);
    // The record was made with placement new, so its destructor must run by hand before the slot
    // goes back to the pool.
    npc->~SNpc();
    pool.Free(slot);
    pool.Release();
}

}  // namespace
