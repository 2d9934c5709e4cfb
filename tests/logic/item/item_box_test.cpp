// One box of the item list: putting, removing, resizing, finding room and
// counting, each as a table over a small box.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/item_rule.h"
#include "core/logic_pools.h"
#include "item/item_box.h"
#include "tests/logic/item/player_item_list_fixture.h"

namespace {

using listtest::kFeather;
using listtest::kHerb;
using listtest::kPotion;
using listtest::kRobe;

// Fixture holding one box of six slots, of which SetUp opens four. Slots 4 and 5 therefore stay
// hidden, so each test can check that hidden contents are ignored or still searched.
class ItemBoxTest : public listtest::ItemListWorld {
protected:
    // Six slots, four of them open.
    SItemBox box{6};
    void SetUp() override
    {
        ItemListWorld::SetUp();
        box.Reset(4);
    }
    void TearDown() override
    {
        // Every slot up to capacity is released, hidden ones included, so items that Place put
        // beyond the open part go back to the pool; empty slots are passed along too.
        for (int32_t slot = 0; slot < box.capacity; ++slot)
            SReleaseItem(box.RawAt(slot));
        ItemListWorld::TearDown();
    }
    // Puts a new item straight into a slot (open or not).
    int32_t Place(int32_t slot, const SItemKind& kind, int32_t count, uint32_t id)
    {
        // Place skips Put's checks and raises used even for a hidden slot. After placing slots 1
        // and 5, used is 2.
        const int32_t index = Make(kind, count, id);
        box.slots[static_cast<size_t>(slot)] = index;
        ++box.used;
        return index;
    }
};

// Slot 0 starts as a potion stack of 15 and slot 1 as a robe. The cases share the box and run in
// order: "free slot" leaves 3 potions in slot 2, which the later slot-2 cases depend on (3 + 18 =
// 21 is refused, while 15 + 5 = 20 is accepted).
TEST_F(ItemBoxTest, PutTakesFreeSlotsAndStacksOnlyWhatFits)
{
    Place(0, kPotion, 15, 100);
    Place(1, kRobe, 1, 101);
    struct Case {
        const char* name;
        int32_t column, row, owner;
        SItemKind kind;
        int32_t count;
        bool ok;
        int32_t usedAfter;
        int32_t countAtColumn;   // the slot's count afterwards
    } cases[] = {
        {"free slot", 2, 0, 0, kPotion, 3, true, 3, 3},
        {"slot beyond the open part", 4, 0, 0, kPotion, 1, false, 3, -1},
        {"second row", 0, 1, 0, kPotion, 1, false, 3, -1},
        {"negative column", -1, 0, 0, kPotion, 1, false, 3, -1},
        {"owner not live", 3, 0, 5, kPotion, 1, false, 3, -1},
        {"stack that fits", 0, 0, 0, kPotion, 5, true, 3, 20},
        {"stack past the limit", 2, 0, 0, kPotion, 18, false, 3, 3},
        {"other kind on a stack", 2, 0, 0, kHerb, 1, false, 3, 3},
        {"unstackable equipment", 1, 0, 0, kRobe, 1, false, 3, 1},
        {"unstackable kind onto a stack", 2, 0, 0, kFeather, 1, false, 3, 3},
    };
    // Each case's item gets a new id from 201 up, so comparing the slot's id with it tells a merge
    // from a placement.
    uint32_t id = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The live count is read before Make. A refused item, once released, must bring the pool
        // back to this count.
        const int32_t live = g_Items.GetLiveCount();
        const int32_t index = Make(c.kind, c.count, ++id);
        const bool ok = box.Put(c.column, c.row, index, c.owner);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(box.used, c.usedAfter);
        if (c.countAtColumn >= 0) {
            EXPECT_EQ(box.ItemAt(c.column, 0)->GetItemCount(), c.countAtColumn);
        }
        if (!ok) {
            SReleaseItem(index);
            EXPECT_EQ(g_Items.GetLiveCount(), live);
        } else if (box.ItemAt(c.column, 0)->GetID() != id) {
            // A stack took the count; the given item went back to the pool.
            EXPECT_EQ(SGetLiveItem(index), nullptr);
            EXPECT_EQ(g_Items.GetLiveCount(), live);
        }
    }
    // Index -1 is refused even on the free open slot 3.
    EXPECT_FALSE(box.Put(3, 0, -1, 0));
}

// Pool entry 0 must count as an occupied slot, not as an empty one. Entries are drawn until the
// pool yields 0, with at most 1161 draws.
TEST_F(ItemBoxTest, PoolIndexZeroOccupiesItsSlot)
{
    // Draw entries until the pool hands out entry 0.
    std::vector<int32_t> drawn;
    int32_t first = -1;
    for (uint32_t id = 310; first != 0 && drawn.size() < 1161; ++id) {
        first = Make(kRobe, 1, id);
        ASSERT_GE(first, 0);
        drawn.push_back(first);
    }
    ASSERT_EQ(first, 0);
    // Entry 0 is dropped from the list so the release loop leaves it live for the slot.
    drawn.pop_back();
    for (int32_t index : drawn)
        SReleaseItem(index);
    box.slots[0] = first;
    ++box.used;
    // At answers 0, the held index, which differs from the -1 of an empty slot.
    EXPECT_EQ(box.At(0, 0), 0);
    const int32_t other = Make(kPotion, 1, 301);
    EXPECT_FALSE(box.Put(0, 0, other, 0));
    // Remove must be given the exact index the slot holds. Index 0 is then accepted and the slot
    // reads -1 again.
    EXPECT_FALSE(box.Remove(0, other, 0));
    EXPECT_TRUE(box.Remove(0, 0, 0));
    EXPECT_EQ(box.At(0, 0), -1);
    SReleaseItem(first);
    SReleaseItem(other);
}

// The owner is 0 throughout, and owner 1 is refused. Remove does not free the item, so it is
// released by hand at the end.
TEST_F(ItemBoxTest, RemoveNeedsTheIndexTheSlotHolds)
{
    const int32_t a = Place(1, kPotion, 1, 400);
    const int32_t hidden = Place(5, kPotion, 1, 401);
    EXPECT_FALSE(box.Remove(1, hidden, 0));
    EXPECT_FALSE(box.Remove(5, hidden, 0));   // beyond the open part
    EXPECT_FALSE(box.Remove(1, a, 1));
    EXPECT_EQ(box.used, 2);
    EXPECT_TRUE(box.Remove(1, a, 0));
    EXPECT_EQ(box.used, 1);
    EXPECT_FALSE(box.Remove(1, a, 0));
    SReleaseItem(a);
}

// The cases act on the same box one after another. 4 + 2 = 6 reaches capacity and 7 is refused; 4
// - 1 = 3 falls below the opening size. INT_MAX and INT_MIN are refused without changing the size,
// and the last +1 opens slot 4.
TEST_F(ItemBoxTest, ResizeStaysBetweenTheOpeningSizeAndTheCapacity)
{
    struct Case {
        int32_t delta;
        bool ok;
        int32_t open;
    } cases[] = {{2, true, 6},  {1, false, 6},        {-2, true, 4},       {-1, false, 4},
                 {0, true, 4},  {INT_MAX, false, 4},  {INT_MIN, false, 4}, {1, true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(box.Resize(c.delta), c.ok);
        EXPECT_EQ(box.openSize, c.open);
    }
    // Hidden slots are not addressed, whatever they hold.
    Place(5, kPotion, 1, 500);
    // Slot 5 reads -1 while closed. Resize(1) takes the open part from 5 to 6, after which it
    // shows its item.
    EXPECT_EQ(box.At(5, 0), -1);
    EXPECT_TRUE(box.Resize(1));
    EXPECT_NE(box.At(5, 0), -1);
}

// Slot 1 is the only filled open slot among 0 to 3. The last 1 or 2 slots are empty, while 3
// reaches slot 1. Zero, negative and oversized counts all answer false.
TEST_F(ItemBoxTest, LastSlotsEmpty)
{
    Place(1, kPotion, 1, 600);
    Place(5, kPotion, 1, 601);   // not open: does not count
    struct Case {
        int32_t n;
        bool empty;
    } cases[] = {{0, false}, {-1, false}, {1, true}, {2, true}, {3, false}, {4, false}, {INT_MAX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(box.AreLastSlotsEmpty(c.n), c.empty);
    }
}

// Free open slots are 1 and 3; slots 0 and 2 hold potion stacks of 18 and 5. Worked cases: 3 does
// not fit 18 (21 > 20) but fits 5, giving column 2. A count of 25 at limit 20 needs two slots, the
// second free one being column 3. A count of 41 needs three, and only two are free.
TEST_F(ItemBoxTest, FindSlotForPrefersARoomyStackThenTheNthFreeSlot)
{
    Place(0, kPotion, 18, 700);
    Place(2, kPotion, 5, 701);
    Place(4, kPotion, 1, 702);   // hidden: never offered
    const SItem* potion = SGetLiveItem(box.RawAt(0));
    struct Case {
        const char* name;
        SItemKind kind;
        int32_t limit, count;
        bool withItem;
        int32_t column;   // -1: none
    } cases[] = {
        {"fills the first stack", kPotion, 20, 2, true, 0},
        {"goes to the stack with room", kPotion, 20, 3, false, 2},
        {"too much for any stack", kPotion, 20, 16, true, 1},
        {"two stacks: the second free slot", kPotion, 20, 25, false, 3},
        {"three stacks do not fit", kPotion, 20, 41, false, -1},
        {"limit 1: one slot per item", kPotion, 1, 2, false, 3},
        {"limit 0 needs one slot", kPotion, 0, 7, false, 1},
        {"count 0 needs one slot", kPotion, 20, 0, false, 1},
        {"another limit never stacks", kPotion, 10, 1, false, 1},
        {"another kind", kHerb, 20, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The -9 start values expose a call that reports success without writing the position.
        int32_t column = -9, row = -9;
        const bool found = box.FindSlotFor(c.kind, c.limit, c.count, c.withItem ? potion : nullptr, &column, &row);
        EXPECT_EQ(found, c.column >= 0);
        if (found) {
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(row, 0);
        }
    }
}

// All four open slots are filled: potions 18 and 20, a robe and a full herb stack of 20. Only the
// 18 stack has room, for 2 more but not 3.
TEST_F(ItemBoxTest, HasRoomForAFullBoxOnlyOnAStack)
{
    Place(0, kPotion, 18, 800);
    Place(1, kPotion, 20, 801);
    Place(2, kRobe, 1, 802);
    Place(3, kHerb, 20, 803);
    const SItem* potion = SGetLiveItem(box.RawAt(0));
    struct Case {
        SItemKind kind;
        int32_t count;
        bool room;
    } cases[] = {{kPotion, 2, true}, {kPotion, 3, false}, {kRobe, 1, false}, {kHerb, 1, false}, {kFeather, 1, false}};
    for (const Case& c : cases) {
        // The trace key packs detail and count into one number.
        SCOPED_TRACE(c.kind.detail * 100 + c.count);
        EXPECT_EQ(box.HasRoomFor(c.kind, c.count, nullptr), c.room);
    }
    EXPECT_TRUE(box.HasRoomFor(kPotion, 2, potion));
    // The slot is emptied by hand, so a new unstackable item now finds room.
    SReleaseItem(box.RawAt(1));
    box.slots[1] = -1;
    EXPECT_TRUE(box.HasRoomFor(kFeather, 1, nullptr));
}

// Money and bound money follow the same table, each keeping its running value. 0 to 2000000000 is
// accepted, one more is refused, and both extreme deltas leave the value unchanged.
TEST_F(ItemBoxTest, MoneyStaysWithinItsBounds)
{
    struct Case {
        int32_t delta;
        bool ok;
        int32_t money;
    } cases[] = {{5, true, 5},          {-6, false, 5},         {-5, true, 0},
                 {INT_MAX, false, 0},   {2000000000, true, 2000000000}, {1, false, 2000000000},
                 {INT_MIN, false, 2000000000}, {-2000000000, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(box.AddMoney(c.delta), c.ok);
        EXPECT_EQ(box.money, c.money);
        EXPECT_EQ(box.AddBindMoney(c.delta), c.ok);
        EXPECT_EQ(box.bindMoney, c.money);
    }
}

// The potions are 4 locked, 6 bought and 7 hidden. Their counts give 17 in all, 6 bought and 13
// unlocked, so the hidden slot is counted.
TEST_F(ItemBoxTest, SearchesAndCounts)
{
    const int32_t locked = Place(0, kPotion, 4, 900);
    SGetLiveItem(locked)->fields[kItemFldLockCount] = 1;
    const int32_t bought = Place(1, kPotion, 6, 901);
    SGetLiveItem(bought)->fields[kItemFldFlags] |= kItemFlagGainByCostIB;
    SGetLiveItem(bought)->SetColor(3);
    Place(5, kPotion, 7, 902);   // hidden slots are searched too
    int32_t column = -1, row = -1;
    EXPECT_EQ(box.FindItem(1, 3, 0, -1, &column)->GetID(), 900u);
    EXPECT_EQ(box.FindItem(1, 3, 0, 1), nullptr);
    EXPECT_EQ(box.FindItem(-1, 3, 0, -1), nullptr);   // only the level may be "any"
    EXPECT_EQ(box.MatchItem(-1, 3, -1, -1, &column, &row)->GetID(), 901u);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(box.FindIBCostItem(1, 3, 0, 0, 3)->GetID(), 901u);
    EXPECT_EQ(box.FindIBCostItem(1, 3, 0, 0, 2), nullptr);
    EXPECT_EQ(box.FindIBCostItem(-1, -1, -1, -1, -1)->GetID(), 901u);
    EXPECT_EQ(SCountItemsInBox(box, 1, 3, 0), 17);
    EXPECT_EQ(box.CountIBItems(1, 3, 0), 6);
    EXPECT_EQ(box.CountUnlocked(1, -1, -1, -1), 13);

    SItemRule rule;
    rule.general = 1;
    rule.detail = 3;
    const SItemRule rules[3] = {rule, rule, SItemRule{}};
    const int32_t counts[3] = {5, 5, 1};
    // The ids start at 9, so a 0 afterwards shows that the call wrote it.
    uint32_t ids[3] = {9, 9, 9};
    box.PickRuleItems(rules, counts, 3, ids);
    // Each slot is picked once; an empty rule picks nothing.
    EXPECT_EQ(ids[0], 901u);
    EXPECT_EQ(ids[1], 902u);
    EXPECT_EQ(ids[2], 0u);
}

} // namespace
