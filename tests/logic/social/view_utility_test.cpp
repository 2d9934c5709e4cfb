// A cached view shown on a display NPC: what each slot applies, what it
// leaves alone, and the values only a full view carries (history, the
// active creature and ride).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "social/view_utility.h"
#include "sys/clock.h"
#include "tests/logic/world/world_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_numeric.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The clock time is fixed before the view is stored and applied.
constexpr int64_t kT = 1700000000;
// The player id carried in the view head, and expected back on every NPC the view is applied to.
constexpr uint32_t kId = 4242;

// One packet with every part: name "Viewed", level 41, history 9,
// figure values 10 + position, hair 0x00AABBCC, creature 501, ride 601.
Bytes FullView()
{
    // A 16-byte head holds the player id little-endian at bytes 1 to 4, with bytes 5 and 6 set
    // below. At byte 12 is the mask of parts that follow, in the order base, figure, limits,
    // elements, pets (59, 28, 44, 148 and 8 bytes, 303 in all).
    Bytes m(16, 0);
    StoreLe32(m.data() + 1, kId);
    m[5] = 1;
    m[6] = 0;
    StoreLe32(m.data() + 12, kViewPartBase | kViewPartFigure | kViewPartLimits | kViewPartElements | kViewPartPets);
    Bytes base(59, 0);
    std::memcpy(base.data(), "Viewed", 6);
    base[17] = 41;
    StoreLe32(base.data() + 18, 3);    // main talent
    StoreLe32(base.data() + 22, 9);    // history
    StoreLe32(base.data() + 38, 777);  // battle point
    std::memcpy(base.data() + 42, "text", 4);
    m.insert(m.end(), base.begin(), base.end());
    Bytes figure(28, 0);
    // Figure bytes 0 to 18 hold 10 to 28, so position 6 would read 16 if it were copied.
    for (int i = 0; i < 19; ++i)
        figure[i] = static_cast<uint8_t>(10 + i);
    StoreLe32(figure.data() + 24, 0x00AABBCC);
    m.insert(m.end(), figure.begin(), figure.end());
    Bytes limits(44, 0);
    // Eleven limit values 200 to 210 follow, then 37 element values 300 to 336.
    for (int i = 0; i < 11; ++i)
        StoreLe32(limits.data() + 4 * i, static_cast<uint32_t>(200 + i));
    m.insert(m.end(), limits.begin(), limits.end());
    Bytes elements(148, 0);
    for (int i = 0; i < 37; ++i)
        StoreLe32(elements.data() + 4 * i, static_cast<uint32_t>(300 + i));
    m.insert(m.end(), elements.begin(), elements.end());
    Bytes pets(8, 0);
    StoreLe32(pets.data(), 501);
    StoreLe32(pets.data() + 4, 601);
    m.insert(m.end(), pets.begin(), pets.end());
    return m;
}

class ViewApply : public worldtest::WorldTest {
protected:
    SClientViewUtilityMgr cache;
};

TEST_F(ViewApply, EachSlotAppliesItsPartsAndNothingElse)
{
    ZK_NEED_NPC_POOL();
    ASSERT_NE(MakeMe(), nullptr);
    plat::SetTestClock(1000, kT);
    const Bytes m = FullView();
    // OnViewData answers with the bytes it took, here the whole 303-byte packet.
    ASSERT_EQ(cache.OnViewData(m.data(), static_cast<uint32_t>(m.size())), static_cast<int32_t>(m.size()));

    struct Case {
        int32_t slot;
        bool base;
        bool figure;
        bool rest;   // limits, elements, creature and ride
    } cases[] = {
        {2, true, true, true},
        {3, true, true, false},
        {7, true, true, false},
        {8, false, true, false},
        {1, false, false, false},
    };
    // Slot 2 applies every part, slots 3 and 7 base and figure, slot 8 the figure only and slot 1
    // none. The player id is set whatever the slot.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        SNpc* npc = cache.ApplyView(kId, c.slot);
        ASSERT_NE(npc, nullptr);
        EXPECT_EQ(npc->m_nPlayerId, kId);
        EXPECT_EQ(std::strcmp(npc->m_szName, "Viewed") == 0, c.base);
        EXPECT_EQ(npc->m_nHistory == 9, c.base);
        EXPECT_EQ(npc->m_nDisplayValues[4] == 777, c.base);
        EXPECT_EQ(npc->m_nFigureParts[0] == 10 && npc->m_nFigureParts[18] == 28, c.figure);
        EXPECT_NE(npc->m_nFigureParts[6], 16) << "position 6 is never taken from a view";
        EXPECT_EQ(npc->m_nSync[kSyncHairColor] == 0x00AABBCC, c.figure);
        // 210 is the last limit value. The element values land on attributes 20 to 56 in order,
        // 300 on 20 and 336 on 56.
        EXPECT_EQ(npc->GetAttrPart(5, kNpcAttrPartFinal) == 210, c.rest);
        EXPECT_EQ(npc->GetAttrPart(20, kNpcAttrPartFinal) == 300, c.rest);
        EXPECT_EQ(npc->GetAttrPart(56, kNpcAttrPartFinal) == 336, c.rest);
        EXPECT_EQ(npc->m_nActiveCreatureId == 501u && npc->m_nActiveRideId == 601u, c.rest);
    }
}

TEST_F(ViewApply, NothingWithoutALocalPlayer)
{
    ZK_NEED_NPC_POOL();
    plat::SetTestClock(1000, kT);
    const Bytes m = FullView();
    cache.OnViewData(m.data(), static_cast<uint32_t>(m.size()));
    // With a cached view but no local player made, ApplyView gives no NPC.
    EXPECT_EQ(cache.ApplyView(kId, 2), nullptr);
}

} // namespace
