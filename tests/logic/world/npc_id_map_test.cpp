#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/logic/world/npc_set_fixture.h"
#include "world/npc/npc_id_map.h"

namespace npcsettest {
namespace {

std::vector<uint32_t> Ids(const SNpcIdMap& map)
{
    std::vector<uint32_t> ids;
    for (const auto& [id, index] : map)
        ids.push_back(id);
    return ids;
}

// The id under a cursor, 0 at the end.
uint32_t At(SNpcIdMap& map, SNpcIdMap::iterator cursor)
{
    return cursor == map.end() ? 0 : cursor->first;
}

TEST(NpcIdMap, KeepsAscendingOrderWhateverTheInsertionOrder)
{
    SNpcIdMap map;
    for (uint32_t id : {50u, 7u, 4000000000u, 1u, 63u, 8u})
        map[id] = static_cast<int32_t>(id % 100);
    EXPECT_EQ(Ids(map), (std::vector<uint32_t>{1, 7, 8, 50, 63, 4000000000u}));
    // An id already there keeps its entry (and its index) on emplace; the
    // subscript writes it.
    const auto [it, inserted] = map.emplace(50, 99);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(it->second, 50);
    map[50] = 98;
    EXPECT_EQ(map.at(50), 98);
    EXPECT_EQ(map.size(), 6u);
    EXPECT_EQ(map.count(51), 0u);
    EXPECT_EQ(map.find(51), map.end());
    EXPECT_EQ(map.erase(51), 0u);
    EXPECT_EQ(map.erase(1), 1u);
    EXPECT_EQ(Ids(map), (std::vector<uint32_t>{7, 8, 50, 63, 4000000000u}));
    // Erasing through an iterator gives the entry after it.
    EXPECT_EQ(map.erase(map.find(8))->first, 50u);
    EXPECT_EQ(map.erase(map.find(4000000000u)), map.end());
}

// A cursor kept while the map changes goes on at the first id not below the
// one it stood on; one at the end stays there.
TEST(NpcIdMap, CursorKeptAcrossChangesGoesOnAtTheNextId)
{
    struct Case {
        const char* what;
        uint32_t cursor;  // 0: the end
        std::vector<int64_t> changes;  // +id added, -id erased
        uint32_t want;  // 0: the end
    };
    const Case cases[] = {
        {"added before it", 30, {+5, +25}, 30},
        {"added after it", 30, {+35, +99}, 30},
        {"erased before it", 30, {-10, -20}, 30},
        {"its own erased", 30, {-30}, 40},
        {"its own and the next erased", 30, {-30, -40}, 50},
        {"its own erased, one added in the gap", 30, {-30, +33}, 33},
        {"its own erased and added again", 30, {-30, +30}, 30},
        {"the last erased", 50, {-50}, 0},
        {"every entry erased", 20, {-10, -20, -30, -40, -50}, 0},
        {"at the end, a higher id added", 0, {+60}, 0},
        {"many added before it", 30, {+1, +2, +3, +4, +6, +7, +8, +9, +11, +12}, 30},
    };
    for (const Case& c : cases) {
        SNpcIdMap map;
        for (uint32_t id : {10u, 20u, 30u, 40u, 50u})
            map[id] = static_cast<int32_t>(id);
        SNpcIdMap::iterator cursor = c.cursor != 0 ? map.find(c.cursor) : map.end();
        for (int64_t change : c.changes) {
            if (change > 0)
                map[static_cast<uint32_t>(change)] = 1;
            else
                map.erase(static_cast<uint32_t>(-change));
        }
        EXPECT_EQ(At(map, cursor), c.want) << c.what;
        if (c.want != 0) {
            EXPECT_EQ(cursor->second, map.at(c.want)) << c.what;
        }
    }
}

TEST(NpcIdMap, CursorsWalkOnAfterTheirEntryWentAndCompareByPlace)
{
    SNpcIdMap map;
    for (uint32_t id : {1u, 2u, 3u, 4u})
        map[id] = 0;
    SNpcIdMap::iterator a = map.find(2);
    SNpcIdMap::iterator b = map.find(3);
    map.erase(2);
    // a now stands where b stands.
    EXPECT_EQ(a, b);
    ++a;
    EXPECT_EQ(a->first, 4u);
    map.clear();
    EXPECT_EQ(a, map.end());
    EXPECT_EQ(b, map.end());
    map[7] = 0;
    EXPECT_EQ(map.begin()->first, 7u);
    // A read-only cursor of the same place compares equal.
    const SNpcIdMap& view = map;
    EXPECT_EQ(view.begin(), SNpcIdMap::const_iterator(map.begin()));
}

// The NPC set's refresh cursor, saved between two ticks while objects leave
// and enter the view, goes on at the next id.
TEST_F(NpcSetTest, RefreshCursorSavedBetweenTicksGoesOnAtTheNextId)
{
    for (uint32_t id = 10; id <= 100; id += 10)
        Place(id);
    set->Tick25();  // refreshes 10 .. 80
    ASSERT_EQ(set->m_refreshCursor->first, 90u);
    set->DestroyNpc(set->m_ids.at(90));
    Place(85);  // behind the cursor: waits for the next round
    Place(95);
    EXPECT_EQ(set->m_refreshCursor->first, 95u);
    set->Tick25();  // 95, 100, then 10 .. 60
    EXPECT_EQ(set->m_refreshCursor->first, 70u);
    EXPECT_EQ(IdsInView(), (std::vector<uint32_t>{10, 20, 30, 40, 50, 60, 70, 80, 85, 95, 100}));
}

// The scripts' walk over the role map (BeginNpcIteration, NextNpc) does not
// lose its place when avatars come and go between two steps.
TEST_F(NpcSetTest, RoleWalkGoesOnAcrossRolesAddedAndRemoved)
{
    const int32_t a = Place(1, kNpcKindAvatar, 100);
    const int32_t b = Place(2, kNpcKindAvatar, 200);
    Place(3, kNpcKindAvatar, 300);
    set->BeginNpcIteration();
    EXPECT_EQ(set->NextNpc(), SGetNpc(a));
    set->DestroyNpc(b);  // the next one leaves
    const int32_t early = Place(4, kNpcKindAvatar, 50);
    const int32_t late = Place(5, kNpcKindAvatar, 250);
    std::vector<SNpc*> rest;
    while (SNpc* npc = set->NextNpc())
        rest.push_back(npc);
    EXPECT_EQ(rest, (std::vector<SNpc*>{SGetNpc(late), SGetNpc(set->m_roles.at(300))}));
    EXPECT_NE(SGetNpc(early), nullptr);
}

} // namespace
} // namespace npcsettest
