/*
 * Tests the player item list's per-box money: each box stores a normal and a bind amount, amounts
 * above 2000000000 are clamped to it, negative amounts keep the stored value, boxes outside 0 to
 * 12 are ignored, and each accepted set raises a script event that names the box plus one.
 */
#include "item/player_item_list.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/player/player_test_util.h"

namespace {

using Events = std::vector<std::string>;

// The item list needs only the core's script environment for its events.
using ItemListTest = playertest::PlayerCore;

TEST_F(ItemListTest, BoxMoneyIsClampedAndNegativeAmountsKeepTheOldOne)
{
    SPlayerItemList list;
    list.Reset(0);
    // The cases run in order on one list, so a negative amount keeps whatever the case before it
    // stored: -5 keeps 150, and INT32_MIN keeps 2000000000.
    struct Case {
        int32_t amount, stored;
    } cases[] = {{0, 0},          {150, 150},          {-5, 150},           {2000000000, 2000000000},
                 {2000000001, 2000000000}, {INT32_MAX, 2000000000}, {INT32_MIN, 2000000000}, {7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        ClearRaised();
        list.SetBoxMoney(4, c.amount);
        list.SetBoxBindMoney(12, c.amount);
        // Box 4 appears as place 5 in its event and box 12 as place 13, because events number
        // places from 1.
        EXPECT_EQ(list.GetItemboxMoney(4), c.stored);
        EXPECT_EQ(list.GetItemboxBindMoney(12), c.stored);
        // The event fires whether or not the amount changed.
        EXPECT_EQ(Raised(), (Events{"OnItemEvent.MoneyChged 5 " + std::to_string(c.stored),
                                    "OnItemEvent.BindMoneyChged 13 " + std::to_string(c.stored)}));
    }
}

TEST_F(ItemListTest, BoxesOutsideTheListAreIgnored)
{
    SPlayerItemList list;
    list.Reset(0);
    ClearRaised();
    // Box 13 is one past the last box, and the two int32_t extremes check that the bounds test
    // rejects both ends.
    for (int32_t box : {-1, 13, INT32_MIN, INT32_MAX}) {
        list.SetBoxMoney(box, 10);
        list.SetBoxBindMoney(box, 10);
        list.FireMoneyChged(box);
        EXPECT_EQ(list.GetItemboxMoney(box), 0);
    }
    EXPECT_TRUE(Raised().empty());
}

TEST_F(ItemListTest, SetMoneyFiresPlacesInOrderAndResetEmpties)
{
    SPlayerItemList list;
    list.Reset(0);
    ClearRaised();
    // Place 2 gets -1, which keeps the 0 left by Reset, yet it still raises its event with that 0.
    list.SetMoney(1, -1, 3);
    list.SetBindMoney(4, 5);
    EXPECT_EQ(Raised(), (Events{"OnItemEvent.MoneyChged 1 1", "OnItemEvent.MoneyChged 2 0",
                                "OnItemEvent.MoneyChged 3 3", "OnItemEvent.BindMoneyChged 1 4",
                                "OnItemEvent.BindMoneyChged 2 5"}));
    EXPECT_EQ(list.GetOwner(), 0);
    list.Clear();
    EXPECT_EQ(list.GetOwner(), -1);
    EXPECT_EQ(list.GetItemboxMoney(0), 0);
    EXPECT_EQ(list.GetItemboxBindMoney(1), 0);
}

} // namespace
