// The other-player view cache: packets by parts, freshness on the core's
// clock, the 64-record limit, and a cached view shown on a display NPC.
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

// The Unix second each test starts at; freshness is checked against later seconds such as kT + 5
// and kT + 6.
constexpr int64_t kT = 1700000000;

// Builds one view packet: a 16-byte head, then each part whose flag is set, always in the order
// base, figure, limits, elements, pets.
struct ViewPacket {
    uint32_t playerId = 88;
    uint8_t figure1 = 1;
    uint8_t figure2 = 2;
    uint32_t flags = 0;
    std::string name = "Other";
    uint8_t level = 30;
    uint8_t figureValue = 0;   // every equipment position
    int32_t hair = 0;

    // The head holds 115 at byte 0, the player id at bytes 1 to 4, the two figure values at 5 and
    // 6, and the part flags at bytes 12 to 15. The part sizes are 59, 28, 44, 148 and 8, so base
    // plus pets gives 16 + 59 + 8 = 83 bytes.
    Bytes Build() const
    {
        Bytes m(16, 0);
        m[0] = 115;
        StoreLe32(m.data() + 1, playerId);
        m[5] = figure1;
        m[6] = figure2;
        StoreLe32(m.data() + 12, flags);
        if (flags & kViewPartBase) {
            Bytes p(59, 0);
            // At most 17 name bytes go into the field, so a 17-character name fills it with no NUL
            // after it.
            std::memcpy(p.data(), name.data(), std::min<size_t>(name.size(), 17));
            p[17] = level;
            StoreLe32(p.data() + 18, 4);     // main talent
            StoreLe32(p.data() + 26, 11);    // achievement
            std::memcpy(p.data() + 42, "desc", 4);
            m.insert(m.end(), p.begin(), p.end());
        }
        if (flags & kViewPartFigure) {
            Bytes p(28, 0);
            // The first 19 bytes are equipment positions and all get the same value; the hair
            // colour follows at byte 24.
            std::memset(p.data(), figureValue, 19);
            StoreLe32(p.data() + 24, static_cast<uint32_t>(hair));
            m.insert(m.end(), p.begin(), p.end());
        }
        if (flags & kViewPartLimits) {
            Bytes p(44, 0);
            // Eleven distinct values, 100 to 110, so a test can tell from one of them whether this
            // part was applied.
            for (int i = 0; i < 11; ++i)
                StoreLe32(p.data() + 4 * i, static_cast<uint32_t>(100 + i));
            m.insert(m.end(), p.begin(), p.end());
        }
        if (flags & kViewPartElements)
            m.insert(m.end(), 148, 3);
        if (flags & kViewPartPets) {
            Bytes p(8, 0);
            // The first pet value is the one read back as creatureId.
            StoreLe32(p.data(), 501);
            StoreLe32(p.data() + 4, 601);
            m.insert(m.end(), p.begin(), p.end());
        }
        return m;
    }
};

// Returns the number of bytes the cache consumed, or 0 when it stored nothing.
int32_t Store(SClientViewUtilityMgr& cache, const Bytes& m)
{
    return cache.OnViewData(m.data(), static_cast<uint32_t>(m.size()));
}

class ViewCache : public ::testing::Test {
protected:
    // Every test starts at tick 1000 and Unix second kT; TearDown clears the test clock so it does
    // not carry into other tests.
    void SetUp() override { plat::SetTestClock(1000, kT); }
    void TearDown() override { plat::ClearTestClock(); }
    SClientViewUtilityMgr cache;
};

TEST_F(ViewCache, PartsAddUpAndKeepWhatALaterPacketLacks)
{
    ViewPacket p;
    p.flags = kViewPartBase | kViewPartPets;
    ASSERT_EQ(Store(cache, p.Build()), 16 + 59 + 8);
    p.flags = kViewPartFigure;
    p.name = "Changed";
    p.hair = 77;
    // Only the figure part is read here, so the changed name has no effect.
    ASSERT_EQ(Store(cache, p.Build()), 16 + 28);
    const SViewRecord* v = cache.Find(88);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->name, "Other");
    EXPECT_EQ(v->level, 30);
    EXPECT_EQ(v->achievement, 11);
    EXPECT_EQ(v->creatureId, 501);
    EXPECT_EQ(v->hairColor, 77);
    // The record's parts are the union of all parts received so far.
    EXPECT_EQ(v->parts, kViewPartBase | kViewPartFigure | kViewPartPets);
    // The hair colour goes back to 0 with a packet without part 2.
    p.flags = kViewPartPets;
    Store(cache, p.Build());
    EXPECT_EQ(cache.Find(88)->hairColor, 0);
    // The model index is 2 + 2 × figure1 + figure2 = 2 + 2 + 1 = 5. Player id 0 and an unknown id
    // both give 0.
    EXPECT_EQ(cache.GetModelIndex(88), 2 + 2 * 1 + 1);
    EXPECT_EQ(cache.GetModelIndex(0), 0);
    EXPECT_EQ(cache.GetModelIndex(99), 0);
}

TEST_F(ViewCache, ATextFieldWithoutItsNulIsCutAtSixteen)
{
    ViewPacket p;
    p.flags = kViewPartBase;
    // Seventeen characters with no NUL: the stored name keeps the first 16.
    p.name = std::string(17, 'n');
    Store(cache, p.Build());
    EXPECT_EQ(std::string(cache.Find(88)->name), std::string(16, 'n'));
    // A lookup by name matches the cut name.
    EXPECT_EQ(cache.FindViewByName(std::string(16, 'n').c_str()), 88u);
}

TEST_F(ViewCache, AShortPacketStoresNothing)
{
    const uint32_t all = kViewPartBase | kViewPartFigure | kViewPartLimits | kViewPartElements | kViewPartPets;
    // The flag sets are the head alone, each part by itself, and all parts together.
    for (uint32_t flags : {0u, 1u, 2u, 4u, 8u, 32u, all}) {
        ViewPacket p;
        p.flags = flags;
        const Bytes m = p.Build();
        // Every length shorter than the whole packet must return 0 and leave the cache empty.
        for (size_t n = 0; n < m.size(); ++n) {
            SCOPED_TRACE(std::to_string(flags) + ": " + std::to_string(n) + " bytes");
            EXPECT_EQ(cache.OnViewData(m.data(), static_cast<uint32_t>(n)), 0);
            EXPECT_EQ(cache.Count(), 0u);
        }
        EXPECT_EQ(Store(cache, m), static_cast<int32_t>(m.size()));
        // Empties the cache so the next flag set again starts from a count of 0.
        cache.Reset();
    }
    EXPECT_EQ(cache.OnViewData(nullptr, 100), 0);
    // Bit 16 carries nothing: a packet naming it is read without it.
    ViewPacket p;
    p.flags = kViewPartEquip;
    Bytes m = p.Build();
    // The 20 extra bytes are never read: the return is the 16-byte head alone.
    m.insert(m.end(), 20, 0);
    EXPECT_EQ(Store(cache, m), 16);
}

TEST_F(ViewCache, FreshnessAndMissingParts)
{
    ViewPacket p;
    p.flags = kViewPartBase | kViewPartFigure;
    Store(cache, p.Build());
    // IsViewValid removes from the mask the parts the record holds and returns true only when no
    // bit is left. With a record holding 0x03, 0x3f becomes 0x3c and is invalid, while 0x02
    // becomes 0 and is valid.
    struct Case {
        uint32_t mask;
        bool valid;
        uint32_t after;
    } cases[] = {
        {0x16, false, 0x14},
        {0x03, true, 0},
        {0x02, true, 0},
        {0x3f, false, 0x3c},
        {0x10, false, 0x10},   // equipment is never cached
    };
    for (const Case& c : cases) {
        uint32_t mask = c.mask;
        EXPECT_EQ(cache.IsViewValid(88, &mask), c.valid) << c.mask;
        EXPECT_EQ(mask, c.after) << c.mask;
    }
    uint32_t mask = 3;
    // For id 0 or an unknown id the result is false and the mask is left unchanged.
    EXPECT_FALSE(cache.IsViewValid(0, &mask));
    EXPECT_FALSE(cache.IsViewValid(99, &mask));
    EXPECT_EQ(mask, 3u);

    // A record stays fresh 5 seconds after it was written. At 6 seconds it counts as stale: it is
    // deleted and the mask is left unchanged.
    plat::SetTestClock(1000, kT + 5);
    EXPECT_TRUE(cache.IsViewValid(88, &mask)) << "still fresh 5 s later";
    plat::SetTestClock(1000, kT + 6);
    mask = 3;
    EXPECT_FALSE(cache.IsViewValid(88, &mask));
    EXPECT_EQ(mask, 3u);
    EXPECT_EQ(cache.Find(88), nullptr) << "the stale record is removed";
}

TEST_F(ViewCache, SixtyFourRecordsAtMostAndTheOldestGoesFirst)
{
    for (uint32_t id = 1; id <= 64; ++id) {
        // Record 30 is written one second earlier than every other record.
        plat::SetTestClock(1000, kT + (id == 30 ? 0 : 1));
        ViewPacket p;
        p.playerId = id;
        ASSERT_GT(Store(cache, p.Build()), 0);
    }
    // Everything but record 30 was written in the current second.
    plat::SetTestClock(1000, kT + 1);
    ViewPacket p;
    p.playerId = 100;
    // The 65th record takes the place of the oldest one, record 30, so the count stays at 64.
    ASSERT_GT(Store(cache, p.Build()), 0);
    EXPECT_EQ(cache.Count(), 64u);
    EXPECT_EQ(cache.Find(30), nullptr);
    p.playerId = 101;
    // Every record now has the current second, so none is older and the new one is refused.
    EXPECT_EQ(Store(cache, p.Build()), 0) << "no record older than this second";
    EXPECT_EQ(cache.Find(101), nullptr);
    plat::SetTestClock(1000, kT + 2);
    // One second later all records are older; among equal times the lowest id, 1, is evicted.
    EXPECT_GT(Store(cache, p.Build()), 0);
    EXPECT_EQ(cache.Find(1), nullptr) << "the first by id among equal times";
}

TEST_F(ViewCache, NamesAreFoundInIdOrder)
{
    for (uint32_t id : {9u, 4u, 6u}) {
        ViewPacket p;
        p.playerId = id;
        p.flags = kViewPartBase;
        // Ids 4 and 6 share a name, and they are inserted after 9 and in the order 4, then 6.
        p.name = id == 9 ? "Other" : id == 4 ? "Twin" : "Twin";
        Store(cache, p.Build());
    }
    // The lowest id wins, not the first one inserted. The match is case-sensitive, and a null name
    // gives 0.
    EXPECT_EQ(cache.FindViewByName("Twin"), 4u);
    EXPECT_EQ(cache.FindViewByName("Other"), 9u);
    EXPECT_EQ(cache.FindViewByName("other"), 0u);
    EXPECT_EQ(cache.FindViewByName(nullptr), 0u);
}

// ---------------------------------------------------------------- a view on a display NPC

class ViewOnNpc : public worldtest::WorldTest {
protected:
    SClientViewUtilityMgr cache;
};

TEST_F(ViewOnNpc, TheSlotChoosesThePartsApplied)
{
    ZK_NEED_NPC_POOL();
    ASSERT_NE(MakeMe(), nullptr);
    // Stamps the record with kT so it is fresh when ApplyView reads it.
    plat::SetTestClock(1000, kT);
    ViewPacket p;
    p.flags = kViewPartBase | kViewPartFigure | kViewPartLimits;
    p.figureValue = 3;
    p.hair = 0x1234;
    ASSERT_GT(Store(cache, p.Build()), 0);

    struct Case {
        int32_t slot;
        bool base;
        bool figure;
        bool limits;
    } cases[] = {
        {2, true, true, true},
        {5, true, true, false},
        {8, false, true, false},
        {9, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // An NPC comes back with the player id even when the slot applies no part.
        SNpc* npc = cache.ApplyView(88, c.slot);
        ASSERT_NE(npc, nullptr);
        EXPECT_EQ(npc->m_nPlayerId, 88u);
        EXPECT_EQ(std::strcmp(npc->m_szName, "Other") == 0, c.base);
        EXPECT_EQ(npc->m_nLevel == 30, c.base);
        EXPECT_EQ(npc->m_nMainTalentGroup == 4, c.base);
        EXPECT_EQ(npc->m_nSync[kSyncHairColor] == 0x1234, c.figure);
        // 106 is one of the limits values from the packet, so it appears only when the limits part
        // was applied.
        EXPECT_EQ(npc->GetAttrPart(14, kNpcAttrPartFinal) == 106, c.limits);
    }
    // An id with no record and id 0 both give no NPC.
    EXPECT_EQ(cache.ApplyView(99, 2), nullptr) << "no record";
    EXPECT_EQ(cache.ApplyView(0, 2), nullptr);
}

} // namespace
