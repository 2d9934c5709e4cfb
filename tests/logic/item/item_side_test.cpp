// The item list's side lists: upgrade lists and values, reclaim, the
// buy-back order, the fitting box, the other party's trade box.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/logic_pools.h"
#include "player/player.h"
#include "player/player_set.h"
#include "sys/clock.h"
#include "tests/logic/item/item_side_fixture.h"
#include "world/ports.h"

namespace {

using sidetest::Events;
using sidetest::kAmulet;
using sidetest::kBlade;
using sidetest::kCoat;
using sidetest::kHat;
using sidetest::kHat2;
using sidetest::kOre;
using sidetest::kStone;
using sidetest::kStone2;
using sidetest::kVeil;

using SideLists = sidetest::SideWorld;

// ---------------------------------------------------------------- upgrade lists

TEST_F(SideLists, UpgradableListFollowsTheEquipmentAndTheBag)
{
    // The box event of the add step reports the new entry as changed.
    ASSERT_TRUE(Give(kBlade, 1, 900, kPosItemBox, 0));
    // The blade's row marks it as attribute equipment, so putting it in the bag's first box
    // appends it as entry 0; SideLogged drops the box and bag events, which leaves only the add
    // and the update that names index 0.
    EXPECT_EQ(SideLogged(), (Events{"OnItemEvent.OnUpgradableAdd", "OnItemEvent.OnUpgradableUpdate 0"}));
    // The store is not watched; worn equipment is.
    ASSERT_TRUE(Give(kBlade, 1, 901, kPosStore, 0));
    // A second blade in the store adds no entry and raises no event, so the list still holds one
    // item.
    EXPECT_EQ(SideLogged(), Events{});
    // The amulet worn in equipment slot 18 is appended after the blade, so entries take their
    // indices in the order the items arrive.
    ASSERT_TRUE(Give(kAmulet, 1, 902, kPosEquip, 18));
    EXPECT_EQ(SideLogged(), (Events{"OnItemEvent.OnUpgradableAdd", "OnItemEvent.OnUpgradableUpdate 1"}));

    // Both watched places count: the bag blade is entry 0 and the worn amulet entry 1.
    ASSERT_EQ(List().GetUpgradableCnt(), 2);
    ASSERT_NE(List().GetUpgradableByIdx(1), nullptr);
    EXPECT_EQ(List().GetUpgradableByIdx(1)->GetID(), 902u);
    // Each entry keeps the place its item lies in, not only the item.
    EXPECT_EQ(List().GetUpgradablePlaceByIdx(0), kPosItemBox);
    EXPECT_EQ(List().GetUpgradablePlaceByIdx(1), kPosEquip);

    // A change of a listed item names its index.
    List().FireItemBoxChged(List().SearchID(902), kPosEquip, 18);
    // Firing a box change for an item already listed raises no add, only the update with that
    // item's current index.
    EXPECT_EQ(SideLogged(), (Events{"OnItemEvent.OnUpgradableUpdate 1"}));

    // Removing a listed item raises the remove event, which carries no index.
    ASSERT_TRUE(List().RemoveByID(900));
    EXPECT_EQ(SideLogged(), (Events{"OnItemEvent.OnUpgradableRmv"}));
    ASSERT_EQ(List().GetUpgradableCnt(), 1);
    // The amulet moved up from index 1 to 0 when the blade left.
    EXPECT_EQ(List().GetUpgradableByIdx(0)->GetID(), 902u);
    List().FireItemBoxChged(List().SearchID(902), kPosEquip, 18);
    // The same box change as before now reports index 0, because the update names the entry's
    // index after the shift.
    EXPECT_EQ(SideLogged(), (Events{"OnItemEvent.OnUpgradableUpdate 0"}));

    // An index below zero or at or past the count gives no item, and the place kPosRoomNum.
    for (int32_t i : {-1, 1, 1000}) {
        EXPECT_EQ(List().GetUpgradableByIdx(i), nullptr) << i;
        EXPECT_EQ(List().GetUpgradablePlaceByIdx(i), kPosRoomNum) << i;
    }
    // As in the stone test, the removed blade's pool slot is released by the test itself, here
    // through the raw cell of the first box.
    SReleaseItem(List().Box(0).RawAt(0));
}

TEST_F(SideLists, StoneListHoldsEachKindOnceUntilTheLastStackGoes)
{
    // Two stacks of one stone kind, one ore and one stack of a second stone kind.
    ASSERT_TRUE(Give(kStone, 5, 910, kPosItemBox, 0));
    ASSERT_TRUE(Give(kStone, 7, 911, kPosItemBox, 1));
    ASSERT_TRUE(Give(kOre, 3, 912, kPosItemBox, 2));
    ASSERT_TRUE(Give(kStone2, 2, 913, kPosItemBox, 3));
    const std::string update0 = "OnItemEvent.OnUpgradeStoneUpdate 0";
    // The second stack of kStone reports entry 0 as changed instead of adding a new one; the ore
    // has particular 0, so it is no stone and raises nothing; kStone2 adds entry 1.
    EXPECT_EQ(SideLogged(), (Events{"OnItemEvent.OnUpgradeStoneAdd", update0, update0, "OnItemEvent.OnUpgradeStoneAdd",
                                    "OnItemEvent.OnUpgradeStoneUpdate 1"}));
    ASSERT_EQ(List().GetUpgradeStoneCnt(), 2);
    // A kind's count sums its stacks: 5 + 7 = 12.
    EXPECT_EQ(List().GetUpgradeStoneCntByIdx(0), 12);
    ASSERT_NE(List().GetUpgradeStoneByIdx(0), nullptr);
    // The entry's item is its first stack, 910.
    EXPECT_EQ(List().GetUpgradeStoneByIdx(0)->GetID(), 910u);
    EXPECT_EQ(List().GetUpgradeStoneCntByIdx(1), 2);

    // One of two stacks leaves: the entry stays and is reported changed.
    const int32_t first = List().Box(0).At(0, 0);
    ASSERT_TRUE(List().RemoveByID(910));
    SReleaseItem(first);
    // The other stack of the kind is still there, so the entry stays and only an update for index
    // 0 is raised.
    EXPECT_EQ(SideLogged(), (Events{"OnItemEvent.OnUpgradeStoneUpdate 0"}));
    // The count drops to the 7 of stack 911, which now stands for the kind.
    EXPECT_EQ(List().GetUpgradeStoneCntByIdx(0), 7);
    EXPECT_EQ(List().GetUpgradeStoneByIdx(0)->GetID(), 911u);

    const int32_t second = List().Box(0).At(1, 0);
    ASSERT_TRUE(List().RemoveByID(911));
    SReleaseItem(second);
    // With the kind's last stack gone the entry is removed.
    EXPECT_EQ(SideLogged(), (Events{"OnItemEvent.OnUpgradeStoneRmv"}));
    ASSERT_EQ(List().GetUpgradeStoneCnt(), 1);
    EXPECT_EQ(List().GetUpgradeStoneCntByIdx(0), 2) << "the other kind moved up";

    // Out of range indices give no item and a count of 0.
    for (int32_t i : {-1, 1, 5}) {
        EXPECT_EQ(List().GetUpgradeStoneByIdx(i), nullptr) << i;
        EXPECT_EQ(List().GetUpgradeStoneCntByIdx(i), 0) << i;
    }
}

// ---------------------------------------------------------------- upgrade values

TEST_F(SideLists, CoolDownCostCountsWholeSecondsLeftAcrossTheTimerWrap)
{
    // Each case edits a fresh copy of the base keys, so a case with no step really lacks the key.
    auto keys = listtest::ListTables().itemCfg;
    struct Case {
        const char* step;     // item_upgrade_ignorecdib_cost, null: missing
        int32_t seconds;
        uint32_t elapsedMs;
        // The cost is whole seconds left, rounded up to whole steps: 30 s minus 5.999 s leaves
        // 24.001 s, which counts as 24 s, and 24 / 10 rounds up to 3.
        int32_t cost;
    } cases[] = {
        {"10", 30, 5000, 3},       // 25 s left
        {"10", 30, 5999, 3},       // 24.001 s: 24 whole seconds
        {"10", 30, 20001, 1},      // 9 s
        {"10", 30, 30000, 0},      // over
        {"10", 30, 30001, 0},
        {"1", 30, 0, 30},
        {"0", 30, 0, 0},           // no cost step
        {nullptr, 30, 0, 0},
        {"10", 0, 0, 0},           // no cool-down
        {"1", -5, 0, 0},           // a negative length never leaves seconds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s, " + std::to_string(c.elapsedMs) + " ms");
        auto k = keys;
        // A null step leaves the key out of the config.
        if (c.step != nullptr)
            k[{kItemCfgCommonVar, kItemUpgradeIgnorecdibCost}] = c.step;
        // The config is installed again for every case before the cool-down starts.
        world->SetItemCfg(k);
        // The cool-down starts 4 s before the millisecond timer wraps.
        plat::SetTestClock(0xFFFFF060u, 1700000000);
        // The cool-down starts at the current clock, 4000 ms short of the wrap.
        List().UpgradeCDChg(c.seconds);
        // Every nonzero elapsed time here crosses the wrap, so the costs come out right only if
        // elapsed time is taken as an unsigned 32-bit difference.
        plat::AdvanceTestClock(c.elapsedMs);
        EXPECT_EQ(List().GetUpgradeCDCost(), c.cost);
    }
}

TEST_F(SideLists, CoolDownEventCarriesMillisecondsAndHugeSecondsDoNotWrap)
{
    // The event gives the length in milliseconds: 12 s shows as 12000.
    List().UpgradeCDChg(12);
    List().UpgradeCDChg(0);
    // Seconds from the server beyond 2,147,483 would overflow 32 bits.
    List().UpgradeCDChg(2147483647);
    // A length of 2147483647 s is reported as 2147483647 ms, the largest 32-bit signed value,
    // instead of a wrapped product.
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.UpgradeCD 12000", "OnItemEvent.UpgradeCD 0",
                                "OnItemEvent.UpgradeCD 2147483647"}));
    // The remaining seconds come from those capped milliseconds: 2147483647 / 1000 = 2147483.
    EXPECT_EQ(List().GetUpgradeCDRemainSeconds(), 2147483);
}

TEST_F(SideLists, UpgradeValuesAreStoredAndReported)
{
    // A negative probability and a direction above the signed 32-bit range are both kept as given.
    List().UpgradeProbChg(-40, 3000000000u);
    // The result event prints the five values in call order, the first one unsigned.
    List().OnUpgradeResult(4000000000u, 0, -3, 4, 5);
    // StoneBasic only stores its value as the feed result and raises no event.
    List().StoneBasic(17);
    // These request calls neither log anything nor queue a frame.
    List().ReqActiveStone(1);
    List().RequireFeed(1, 2);
    List().ReqUprade(1, 2, 3, 4);
    List().AcceptFeed(1);
    List().ReqRenew(1, 2);
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.OnUpgradeProbChged", "OnItemEvent.UpgResult 4000000000 0 -3 4 5"}));
    EXPECT_EQ(List().GetUpgradeProb(), -40);
    EXPECT_EQ(List().GetUpgradeProbDir(), 3000000000u);
    EXPECT_EQ(List().GetStoneFeedResult(), 17);
    EXPECT_TRUE(requests.frames.empty()) << "the old upgrade requests send nothing";
}

TEST_F(SideLists, StoneFeedResultShowsACopyAndGivesItBack)
{
    ASSERT_TRUE(Give(kBlade, 1, 920, kPosItemBox, 0));
    ClearRaised();
    // The live count is read after the give, so any later change can only come from the shown
    // copy.
    const int32_t live = g_Items.GetLiveCount();
    // The id is found in the list, so a copy of the item is raised with the event.
    List().StoneFeedResult(6, 920);
    EXPECT_EQ(List().GetStoneFeedResult(), 6);
    const Events e = Logged();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].rfind("OnItemEvent.ItemFeedPresult item", 0), 0u) << e[0];
    EXPECT_EQ(e[0].find("item920"), std::string::npos) << "a copy with a local id, not the item itself";
    // The copy goes back to the pool once the event has been raised.
    EXPECT_EQ(g_Items.GetLiveCount(), live);

    // An id that is not in the list still stores the result but raises nothing.
    List().StoneFeedResult(8, 12345);
    EXPECT_EQ(List().GetStoneFeedResult(), 8);
    EXPECT_EQ(Logged(), Events{});
}

// ---------------------------------------------------------------- reclaim

TEST_F(SideLists, ReclaimChecksTheBagFirstThenThePlayerLevel)
{
    ASSERT_TRUE(Give(kBlade, 1, 930, kPosItemBox, 0));
    ASSERT_TRUE(Give(kBlade, 1, 931, kPosStore, 0));
    // The player's level is 0 until its avatar is in the world.
    EXPECT_EQ(List().ChkCanReclaim(12345), 1);
    // Only items in the bag can be reclaimed: an unknown id and a stored item both give 1.
    EXPECT_EQ(List().ChkCanReclaim(931), 1);
    // The bag item passes the bag check and is then refused by the level check with 2.
    EXPECT_EQ(List().ChkCanReclaim(930), 2);
    // The used count is read straight from the player's EquipReclaimTimes field.
    SGetMe()->EquipReclaimTimes = 38;
    EXPECT_EQ(List().GetCurEquipReclaimTimes(), 38);
    EXPECT_EQ(List().GetReclaimTotalNum(), 40);
}

TEST_F(SideLists, ReclaimRefusalsShowString44AndSendNothing)
{
    // The refusal text comes from string 44, so it is set here to show in the events.
    playertest::Strings()[44] = "Cannot reclaim";
    ASSERT_TRUE(Give(kBlade, 1, 940, kPosItemBox, 0));
    ClearRaised();
    const std::string refused = "OnPlayerEvent.RuntimeMessage Cannot reclaim 2000 1";
    // Each refusal raises one runtime message and changes nothing else.
    List().ReqAddEquipReclaim(940);
    List().ReqRmvEquipReclaim(940);
    EXPECT_EQ(List().ReqReclaimExchange(), 0);
    EXPECT_EQ(Logged(), (Events{refused, refused, refused}));
    // The reclaim set stays empty and no request frame goes out.
    EXPECT_TRUE(List().GetReclaimSet().empty());
    EXPECT_TRUE(requests.frames.empty());
}

// ---------------------------------------------------------------- buy-back

TEST_F(SideLists, BuyBackOrderSortsLikeAnArrangedBox)
{
    // Field 7 compares unsigned: all bits set sorts last, not first.
    struct Put {
        SItemKind kind;
        uint32_t id;
        int32_t column;
        int32_t field7;
    } puts[] = {
        {listtest::kPotion, 950, 0, 0},
        {listtest::kHerb, 951, 1, 0},
        {kStone, 952, 2, 0},
        {listtest::kHerb, 953, 3, -1},
        {listtest::kHerb, 954, 4, 0},
    };
    for (const Put& p : puts) {
        const int32_t index = Make(p.kind, 1, p.id);
        // Field 7 is set before the item enters the sell box, so the order is built with it.
        SGetItem(index)->fields[kItemFldReserved7] = p.field7;
        ASSERT_TRUE(List().AddItem(index, kPosSellBox, p.column, 0, 0));
    }
    // Boxes are indexed by position minus one.
    const SItemBox& sell = List().Box(kPosSellBox - 1);
    // The two herbs of equal keys go by pool index.
    const bool firstLower = sell.At(1, 0) < sell.At(4, 0);
    // BuyBackItems lists sell box columns in sorted order: the two tied herbs, then the potion,
    // the stone, and last the herb whose field 7 has all bits set.
    EXPECT_EQ(LuaText("table.concat(BuyBackItems, ',')"), firstLower ? "1,4,0,2,3" : "4,1,0,2,3");

    // The stone's pool index is taken before the removal clears its cell.
    const int32_t index = sell.At(2, 0);
    ASSERT_TRUE(List().RemoveByID(952));
    SReleaseItem(index);
    // After the stone leaves, the other four columns keep their relative order.
    EXPECT_EQ(LuaText("table.concat(BuyBackItems, ',')"), firstLower ? "1,4,0,3" : "4,1,0,3");
}

// ---------------------------------------------------------------- fitting box

class CashShopLog final : public IWorldCashShopPort {
public:
    void AddToBox(uint32_t goodsId, const char* friendText, int32_t a, int32_t b) override
    {
        // Each call is kept as one line of its four arguments, for comparison with an expected
        // list.
        calls.push_back(std::to_string(goodsId) + " " + friendText + " " + std::to_string(a) + " " +
                        std::to_string(b));
    }
    std::vector<std::string> calls;
};

class FittingBox : public SideLists {
protected:
    // A description item of the kind with a goods id and a shown price.
    void Desc(SItem& desc, const SItemKind& kind, uint32_t goods, int32_t count = 1)
    {
        // The description only describes an item; AddTryItem puts a pool copy of it in the fitting
        // box.
        ASSERT_TRUE(desc.InitFromDesc(kind, -1, 0, count));
        desc.sellId = goods;
        // The price is ten times the goods id, so goods 11 shows 110.
        desc.displayPrice = static_cast<int32_t>(goods) * 10;
    }
    // The fitting box is one row; a column with no item gives null.
    SItem* Tried(int32_t column) { return List().Box(kPosIBShopTry - 1).ItemAt(column, 0); }
    // The events with the item ids blanked (local ids are drawn freely).
    Events Shown()
    {
        Events out;
        for (std::string line : Logged()) {
            // Local ids are drawn freely, so everything after " item" is cut; lines ending in nil
            // have no such text and are kept whole.
            const size_t at = line.find(" item");
            if (at != std::string::npos)
                line = line.substr(0, at) + " item";
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(FittingBox, SameFigurePartReplacesTheShownItem)
{
    const int32_t live = g_Items.GetLiveCount();
    SItem hat, coat, hat2, veil;
    Desc(hat, kHat, 11);
    Desc(coat, kCoat, 12);
    Desc(hat2, kHat2, 13);
    Desc(veil, kVeil, 14);

    List().AddTryItem(&hat);
    List().AddTryItem(&coat);
    // Hat and coat have different figure parts, 3 and 5, so they fill columns 0 and 1.
    EXPECT_EQ(Shown(), (Events{"OnItemEvent.ItemBoxChged 11 0 item", "OnItemEvent.ItemBoxChged 11 1 item"}));
    ASSERT_NE(Tried(0), nullptr);
    // The copy carries the description's goods id and price and gets a nonzero local id of its
    // own.
    EXPECT_EQ(Tried(0)->GetSellId(), 11u);
    EXPECT_EQ(Tried(0)->GetUserPrice(), 110);
    EXPECT_NE(Tried(0)->GetID(), 0u);

    List().AddTryItem(&hat2);
    // Hat II shares figure part 3 with the hat, so column 0 is emptied first and then filled with
    // the new copy.
    EXPECT_EQ(Shown(), (Events{"OnItemEvent.ItemBoxChged 11 0 nil", "OnItemEvent.ItemBoxChged 11 0 item"}));
    EXPECT_EQ(Tried(0)->GetSellId(), 13u);
    EXPECT_EQ(g_Items.GetLiveCount(), live + 2) << "the replaced item went back to the pool";

    // Nothing for no item or an item without a figure part.
    List().AddTryItem(nullptr);
    List().AddTryItem(&veil);
    EXPECT_EQ(Shown(), Events{});

    // Removing a column and clearing the box hand their copies back to the pool, so the live count
    // returns to its start.
    List().RemoveTryItem(1);
    EXPECT_EQ(Shown(), (Events{"OnItemEvent.ItemBoxChged 11 1 nil"}));
    List().ClearTryBox();
    EXPECT_EQ(Shown(), (Events{"OnItemEvent.ItemBoxChged 11 0 nil"}));
    EXPECT_EQ(g_Items.GetLiveCount(), live);
}

TEST_F(FittingBox, ACountBelowOneTakesTheOldItemAndPutsNothing)
{
    SItem hat, none;
    Desc(hat, kHat, 11);
    Desc(none, kHat2, 12, 0);
    List().AddTryItem(&hat);
    ClearRaised();
    // A count of 0 still empties the column of the same figure part but places nothing.
    List().AddTryItem(&none);
    EXPECT_EQ(Shown(), (Events{"OnItemEvent.ItemBoxChged 11 0 nil"}));
    EXPECT_EQ(Tried(0), nullptr);
}

TEST_F(FittingBox, BuyingAllHandsEachGoodsIdToTheCashShop)
{
    CashShopLog shop;
    // The port is set only for this test and unset before the checks, so later code does not call
    // a local object.
    SSetCashShopPort(&shop);
    const int32_t live = g_Items.GetLiveCount();
    SItem hat, coat;
    Desc(hat, kHat, 21);
    Desc(coat, kCoat, 22);
    List().AddTryItem(&hat);
    List().AddTryItem(&coat);
    ClearRaised();
    // Every tried item is handed to the shop by its goods id, in column order, with the friend
    // text; the box is then emptied.
    List().BuyAllTried("Friend");
    SSetCashShopPort(nullptr);
    EXPECT_EQ(shop.calls, (std::vector<std::string>{"21 Friend 1 0", "22 Friend 1 0"}));
    EXPECT_EQ(Shown(), (Events{"OnItemEvent.ItemBoxChged 11 0 nil", "OnItemEvent.ItemBoxChged 11 1 nil"}));
    // The bought copies went back to the pool.
    EXPECT_EQ(g_Items.GetLiveCount(), live);
}

// ---------------------------------------------------------------- the other party's trade box

TEST_F(SideLists, EndOfTradeEmptiesTheOtherPartysBox)
{
    const int32_t live = g_Items.GetLiveCount();
    ASSERT_TRUE(Give(listtest::kPotion, 2, 960, kPosTradeOpsite, 0));
    ASSERT_TRUE(Give(listtest::kHerb, 2, 961, kPosTradeOpsite, 3));
    ASSERT_TRUE(Give(listtest::kHerb, 2, 962, kPosItemBox, 0));
    // Only the other party's box is emptied and its items freed; the herb in the player's own bag
    // accounts for the one item still live.
    List().ClearOpsiteTradeBox();
    EXPECT_EQ(List().SearchID(960), nullptr);
    EXPECT_EQ(List().SearchID(961), nullptr);
    EXPECT_NE(List().SearchID(962), nullptr) << "the own bag is left alone";
    // The box's used count goes back to zero as well.
    EXPECT_EQ(List().Box(kPosTradeOpsite - 1).used, 0);
    EXPECT_EQ(g_Items.GetLiveCount(), live + 1);
}

} // namespace
