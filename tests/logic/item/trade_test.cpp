// The trade with another player: the tax, the most money that can be
// offered, the requests and the notifications with what they leave in the
// trade boxes and the item pool.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/logic_pools.h"
#include "item/item_pool.h"
#include "item/trade.h"
#include "player/player.h"
#include "player/player_set.h"
#include "tests/logic/item/player_item_list_fixture.h"
#include "tests/support/lua_event_log.h"
#include "world/ports.h"

namespace {

using listtest::Events;
using playertest::TaggedInt;

// ---------------------------------------------------------------- tax

TEST(TradeTax, TaxedAmountTruncatesAddsTheFeeAndCaps)
{
    struct Case {
        int64_t amount;
        int32_t fee;
        int32_t rate;
        int32_t want;
    } const cases[] = {
        {0, 50, 550, 0},                              // nothing offered, no fee either
        {-5, 50, 550, 0},
        {1, 7, 1, 7},                                 // 1 / 10,000 truncates to 0
        {10000, 0, 550, 550},
        {19999, 3, 1, 4},                             // 1.9999 -> 1, plus the fee
        {2000000000, 0, 10000, 2000000000},
        {2000000000, 2000000000, 10000, 2147483647},  // the cap
        {2147483647, 0, 2147483647, 2147483647},      // the product needs 64 bits
        {100, -300, 0, -300},                         // a negative fee passes through
        {int64_t{1} << 62, 0, 10000, 2147483647},    // a product past 64 bits saturates
        {int64_t{1} << 62, 0, -5, INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SCalcTaxedAmount(c.amount, {c.fee, c.rate}), c.want)
            << c.amount << " fee " << c.fee << " rate " << c.rate;
}

// ---------------------------------------------------------------- the trade on the local player

class TradeWorld : public listtest::ItemListWorld {
protected:
    void SetUp() override
    {
        ItemListWorld::SetUp();
        Lua(zktest::LuaEventLoggerScript({"OnItemEvent", "OnTradeEvent"}).c_str());
        SSetItemListPort(SGetTradeItemListPort());
        requests.frames.clear();
    }
    void TearDown() override
    {
        SSetItemListPort(nullptr);
        ItemListWorld::TearDown();
    }
    SPlayerTrade& Trade() { return SGetMe()->GetTrade(); }
    // The trade's own events (the item list reports its removals too).
    Events TradeRaised()
    {
        Events out;
        for (const std::string& e : Raised())
            if (e.rfind("OnTradeEvent.", 0) == 0)
                out.push_back(e);
        return out;
    }
    SItemBox& Opsite() { return List().Box(kPosTradeOpsite - 1); }
    SItemBox& Own() { return List().Box(SPlayerItemList::kTradeBox); }

    // Two items of the other side in its box, one of ours in the bag.
    void FillOpsite()
    {
        ASSERT_TRUE(Give(listtest::kPotion, 2, 960, kPosTradeOpsite, 0));
        ASSERT_TRUE(Give(listtest::kHerb, 2, 961, kPosTradeOpsite, 3));
        ASSERT_TRUE(Give(listtest::kHerb, 2, 962, kPosItemBox, 0));
    }
};

// Every way a trade ends leaves the pool and the id map as before the other
// side put its items in: no item stays live without a box to free it.
TEST_F(TradeWorld, StartCancelAndDoneReleaseTheOtherSidesItems)
{
    struct Case {
        const char* name;
        void (*end)(SPlayerTrade&);
        Events events;
    } const cases[] = {
        {"Start", [](SPlayerTrade& t) { t.Start(4242, 10, 550); }, {}},
        {"Cancel", [](SPlayerTrade& t) { t.Cancel(1, 2); }, {"OnTradeEvent.Canceled 1 2"}},
        {"Done", [](SPlayerTrade& t) { t.Done(); }, {"OnTradeEvent.Done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t live = g_Items.GetLiveCount();
        const size_t ids = List().GetIdMap().size();
        FillOpsite();
        Opsite().money = 500;
        Opsite().bindMoney = 70;
        ClearRaised();

        c.end(Trade());
        EXPECT_EQ(TradeRaised(), c.events);
        EXPECT_EQ(List().SearchID(960), nullptr);
        EXPECT_EQ(List().SearchID(961), nullptr);
        EXPECT_EQ(Opsite().used, 0);
        EXPECT_EQ(g_Items.GetLiveCount(), live + 1) << "only our own item stays";
        EXPECT_EQ(List().GetIdMap().size(), ids + 1);
        // Our own item goes again before the next case.
        ASSERT_NE(List().SearchID(962), nullptr);
        const int32_t own = List().SearchID(962)->GetPoolIndex();
        ASSERT_TRUE(List().RemoveByID(962));
        SReleaseItem(own);
        EXPECT_EQ(g_Items.GetLiveCount(), live);
    }
}

TEST_F(TradeWorld, StartStoresTheTaxEmptiesTheMoneyAndCancelsWithoutAPartnerInView)
{
    Own().money = 300;
    Opsite().money = 500;
    Opsite().bindMoney = 70;
    Trade().Start(4242, 25, 550);
    EXPECT_EQ(Trade().GetTax().fee, 25);
    EXPECT_EQ(Trade().GetTradeTaxP(), 5);
    EXPECT_EQ(Own().money, 0);
    EXPECT_EQ(Opsite().money, 0);
    EXPECT_EQ(Opsite().bindMoney, 0);
    EXPECT_EQ(Trade().GetState(), SPlayerTrade::kStateIdle) << "Start leaves the state";
    // No avatar of player 4242 is in view: the trade is called off at once.
    ASSERT_EQ(requests.frames.size(), 1u);
    EXPECT_EQ(requests.Name(0), "TradeCancel");
    EXPECT_EQ(Raised(), Events{});
}

TEST_F(TradeWorld, StateFollowsTheOwnSideAndSurvivesACancel)
{
    Trade().SelfUnlock();
    EXPECT_EQ(Trade().GetState(), SPlayerTrade::kStateTrading);
    Trade().SelfLock();
    EXPECT_EQ(Trade().GetState(), SPlayerTrade::kStateSelfLocked);
    Trade().OpsiteLock();
    Trade().OpsiteUnlock();
    Trade().OpsiteDecide();
    EXPECT_EQ(Trade().GetState(), SPlayerTrade::kStateSelfLocked) << "the other side's steps are not stored";
    Trade().Cancel(3, 4);
    EXPECT_EQ(Trade().GetState(), SPlayerTrade::kStateSelfLocked);
    Trade().SelfDecide();
    EXPECT_EQ(Trade().GetState(), SPlayerTrade::kStateSelfDecided);
    Trade().Done();
    EXPECT_EQ(Trade().GetState(), SPlayerTrade::kStateIdle);
    EXPECT_EQ(Raised(), (Events{"OnTradeEvent.SelfUnlock", "OnTradeEvent.SelfLock", "OnTradeEvent.OpsiteLock",
                                "OnTradeEvent.OpsiteUnlock", "OnTradeEvent.OpsiteDecide",
                                "OnTradeEvent.Canceled 3 4", "OnTradeEvent.SelfDecide", "OnTradeEvent.Done"}));
}

// An item that leaves our own trade box mid-trade calls the trade off
// through the item list's port; when no trade runs nothing happens.
TEST_F(TradeWorld, ItemLeavingTheOwnTradeBoxCancelsARunningTrade)
{
    ASSERT_TRUE(Give(listtest::kHerb, 1, 970, kPosTrade, 0));
    ASSERT_TRUE(Give(listtest::kHerb, 1, 971, kPosTrade, 1));
    ClearRaised();
    ASSERT_TRUE(List().RemoveByIDCancelTrade(970));
    EXPECT_EQ(TradeRaised(), Events{}) << "idle: no trade to cancel";
    Trade().SelfUnlock();
    ClearRaised();
    ASSERT_TRUE(List().RemoveByIDCancelTrade(971));
    EXPECT_EQ(TradeRaised(), (Events{"OnTradeEvent.Canceled 1 1"}));
    EXPECT_TRUE(SGetTradeItemListPort()->IsTrading(0));
    EXPECT_FALSE(SGetTradeItemListPort()->IsTrading(5)) << "no player in that slot";
    for (int32_t i = 0; i < g_Items.GetCapacity(); ++i)
        if (SItem* item = SGetLiveItem(i); item != nullptr && (item->GetID() == 970 || item->GetID() == 971))
            SReleaseItem(i);
}

TEST_F(TradeWorld, MoneyOfferIsCheckedCappedAndAlwaysReported)
{
    List().SetBoxMoney(SPlayerItemList::kBagBox, 1000);
    ClearRaised();
    struct Case {
        int32_t amount;
        bool sent;
        int32_t boxAfter;
    } const cases[] = {
        {1001, false, 0},  // more than the bag holds: nothing at all
        {400, true, 400},
        {-5, true, 400},   // passes the test, is sent, leaves the box
        {0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        requests.frames.clear();
        ClearRaised();
        Trade().ReqChgMoney(c.amount);
        if (!c.sent) {
            EXPECT_TRUE(requests.frames.empty());
            EXPECT_EQ(Raised(), Events{});
            continue;
        }
        ASSERT_EQ(requests.frames.size(), 1u);
        EXPECT_EQ(requests.Name(0), "TradeMoney");
        EXPECT_EQ(requests.Args(0), TaggedInt('i', static_cast<uint32_t>(c.amount)));
        EXPECT_EQ(Own().money, c.boxAfter);
        EXPECT_EQ(Raised(), (Events{"OnItemEvent.MoneyChged 3 " + std::to_string(c.boxAfter)}));
    }

    // The other side's offer: capped when stored, a negative one ignored,
    // reported in any case.
    ClearRaised();
    Trade().NotiMoveMoney(2100000000);
    EXPECT_EQ(Opsite().money, kTradeMoneyCap);
    Trade().NotiMoveMoney(-1);
    EXPECT_EQ(Opsite().money, kTradeMoneyCap);
    EXPECT_EQ(Raised(), (Events{"OnItemEvent.MoneyChged 4 2000000000", "OnItemEvent.MoneyChged 4 2000000000"}));
}

TEST_F(TradeWorld, MaxTradeMoneyLeavesRoomForTheTax)
{
    struct Case {
        int32_t bag;
        int32_t fee;
        int32_t rate;
        int32_t want;
    } const cases[] = {
        {1000, 100, 0, 900},
        {1000, 100, 500, 18000},   // (1000 - 100) x 10,000 / 500
        {1000, 100, 30000, 300},   // truncated
        {50, 100, 500, 0},         // the bag is below the fee
        {50, 100, 0, 0},
        {2000000000, -2000000000, 1, 2147483647},  // 4e13 stays at the top, never wraps
        {2000000000, 0, 1, 2147483647},            // factor 1: 2e13
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bag) + " " + std::to_string(c.fee) + " " + std::to_string(c.rate));
        List().SetBoxMoney(SPlayerItemList::kBagBox, c.bag);
        Trade().Start(4242, c.fee, c.rate);
        EXPECT_EQ(Trade().CalcMaxTradeMoney(), c.want);
    }
    Trade().Start(4242, 5, 550);
    Own().money = 10000;
    EXPECT_EQ(Trade().CalcTradeTax(), 555);
    EXPECT_EQ(Trade().CalcTradeTax(0), 0);
}

TEST_F(TradeWorld, RequestsSendTheirNamedMessages)
{
    Trade().Respons(9, 1);
    Trade().Respons(9, 0, 4);
    Trade().ReqestLock();
    Trade().ReqestDecide();
    Trade().ReqestCancel();
    ASSERT_EQ(requests.frames.size(), 5u);
    EXPECT_EQ(requests.Name(0), "TradeRes");
    EXPECT_EQ(requests.Args(0), TaggedInt('u', 9) + TaggedInt('u', 1) + TaggedInt('u', 1)) << "option defaults to 1";
    EXPECT_EQ(requests.Args(1), TaggedInt('u', 9) + TaggedInt('u', 0) + TaggedInt('u', 4));
    EXPECT_EQ(requests.Name(2), "TradeLock");
    EXPECT_EQ(requests.Name(3), "TradeDcid");
    EXPECT_EQ(requests.Name(4), "TradeCancel");

    // Targets that are not in view, and pets or mounts the player lacks,
    // send nothing.
    requests.frames.clear();
    Trade().RequestTo(SGetMe()->GetID());
    Trade().RequestTo(4242);
    Trade().ReqChgSelfTradeCrt(31);
    Trade().ReqChgSelfTradeRide(32);
    Trade().NotiReq(4242);
    EXPECT_TRUE(requests.frames.empty());
    EXPECT_EQ(Raised(), Events{});
}

} // namespace
