/*
 * Tests the client cash shop against message 133 bodies built by a Python peer codec from JSON. It
 * checks how search, money-offer and exact results fill the shop's lists, and that malformed
 * bodies are refused with lists and state untouched. It also covers search requests, the held
 * search, buying the box, money exchange and smelting requests. The fixture routes every OnIBEvent
 * call into a Lua events table and names a few player strings. It installs an item config and
 * builds a fresh shop per test, clearing raised events and sent frames so each test starts idle.
 * Calling Sent() drains the frames gone out so far, so a bare Sent() call only discards them.
 */
#include "item/ib_shop.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include "config/item_settings.h"
#include "player/player.h"
#include "sys/clock.h"
#include "tests/logic/task/activity_test_util.h"
#include "tolua++.h"

namespace {

using activitytest::Bytes;
using activitytest::Events;

// Messages 133 built by the Python peer from their JSON form.
std::vector<Bytes> Peer(std::vector<std::string> json)
{
    // One message a line.
    for (std::string& j : json)
        std::replace(j.begin(), j.end(), '\n', ' ');
    // The raw JSON literals span several lines, so their newlines become spaces before the peer
    // reads one message per line.
    return worldtest::EncodeWithPeer("ib_codec.py", "ib", json);
}

// Two goods of a plain search: goods 11 is free (tag 3), goods 12 has a
// time limit; goods 13 has a left count, goods 14 only a total limit,
// goods 15 no limit at all.
const char* kSearchFive = R"({"msg": 133, "sub": 0, "a": 3, "b": 4, "c": 5, "list_type": 2, "records": [
    {"id": 11, "name": "Cap", "tag": 3, "time": 60, "kind": [1, 2, 3, 4], "group": "5,6,7,8"},
    {"id": 12, "price": 700, "cut": 90, "time": 60, "self_count": 2, "group": "5,6"},
    {"id": 13, "left": 4, "total": 9},
    {"id": 14, "total": 9, "self_count": 3},
    {"id": 15, "price": -1}]})";

class IBShopTest : public activitytest::ActivityCore {
protected:
    void SetUp() override
    {
        ActivityCore::SetUp();
        // Registers the shop's type name with tolua++ in the fixture's Lua state.
        tolua_usertype(L(), "SClientIBShop");
        // The __index function makes any OnIBEvent.Name a function that records "OnIBEvent.Name"
        // followed by each argument through tostring, joined by spaces. Raised() compares against
        // these lines, such as "OnIBEvent.OnSearchRet 3 5 4 2 5".
        Lua("OnIBEvent = setmetatable({}, { __index = function(_, name) return function(...)\n"
            "  local p = { 'OnIBEvent.' .. name }\n"
            "  for i = 1, select('#', ...) do p[#p + 1] = tostring((select(i, ...))) end\n"
            "  events[#events + 1] = table.concat(p, ' ') end end })");
        // Readable texts let RuntimeMessage events show which string id was picked: 29 for busy,
        // 44 for a local refusal, 882 for result 5, and 0 as the fallback for result 30.
        playertest::Strings()[0] = "s0";
        playertest::Strings()[29] = "busy";
        playertest::Strings()[44] = "refused";
        playertest::Strings()[882] = "s882";
        // Later checks depend on these amounts: GetAmount(3) reads 400 and GetIBAmount(1) reads
        // 20. A money search of type 1 is refused because buy_money_type1 is 0, and selling IB of
        // type 2 is refused because buy_ib_type2 is 0.
        ASSERT_TRUE(InstallIni(SCfgSlotOf("ItemCfg"), gItemCfgCreator,
                               "[MoneyAuction]\r\nbuy_money_type0=100\r\nbuy_money_type1=0\r\n"
                               "buy_money_type2=300\r\nbuy_money_type3=400\r\nbuy_ib_type0=10\r\n"
                               "buy_ib_type1=20\r\nbuy_ib_type2=0\r\n"));
        // Init must succeed before any message is fed. Whatever it raised or sent is cleared next
        // so tests see only their own traffic.
        shop = std::make_unique<SClientIBShop>();
        ASSERT_TRUE(shop->Init());
        ClearRaised();
        connection.sent.clear();
    }
    void TearDown() override
    {
        // The shop is destroyed first, before the strings and the core it was built on are torn
        // down.
        shop.reset();
        playertest::Strings().clear();
        ActivityCore::TearDown();
    }

    // The shop's lists as one line: sell ids, then each class list.
    std::string Lists() const
    {
        // With kSearchFive loaded this reads "11 12 13 14 15 | r0 | t1 | c1 | p1 | f1 ".
        std::string s;
        for (const SClientIbItemDesc& d : shop->GetSellList())
            s += std::to_string(d.SellId) + " ";
        auto add = [&](const char* tag, int32_t n) { s += std::string("| ") + tag + std::to_string(n) + " "; };
        add("r", shop->GetRankCnt());
        add("t", shop->GetTimeLimitCnt());
        add("c", shop->GetTotalCntLimitCnt());
        add("p", shop->GetPersonalCntLimitCnt());
        add("f", shop->GetFreeCnt());
        return s;
    }
    // The third argument goes out through SIbSearchMask, so -1 is sent as i-1. These exact
    // arguments come back as "IBSpSrch i1 i1 i-1 i4 u5 i6 i7 st1 st2 u8" when the box run repeats
    // the last search.
    void Search(int32_t a2 = 1) { shop->Search(1, a2, -1, 4, 5, 6, 7, "t1", "t2", 8); }

    std::unique_ptr<SClientIBShop> shop;
};

// The mask is 1 shifted by the low five bits of a3, with -1 kept as -1. For example, -5 & 31 is
// 27, giving 1 << 27, while 32 and INT32_MIN both reduce to 0, giving 1.
TEST(IBShopRules, SearchMaskResultStringsAndPrices)
{
    struct MaskCase {
        int32_t a3, mask;
    } masks[] = {{-1, -1}, {0, 1}, {3, 8}, {31, INT32_MIN}, {32, 1}, {-5, 1 << 27}, {INT32_MIN, 1}};
    for (const MaskCase& c : masks)
        EXPECT_EQ(SIbSearchMask(c.a3), c.mask) << c.a3;

    struct StringCase {
        int32_t result, id;
    } strings[] = {{1, 29}, {3, 44}, {5, 882}, {23, 2707}, {0, 0}, {24, 0}, {30, 0}, {-1, 0}, {INT32_MIN, 0}};
    for (const StringCase& c : strings)
        EXPECT_EQ(SIbResultStringId(c.result), c.id) << c.result;

    // Price x Cut is taken in 64 bits: the 32-bit product would wrap.
    EXPECT_EQ(SIbDisplayPrice(700, 90), 630);
    // 2147483647 x 255 / 100 overflows int32, so the shown price is clamped to INT32_MAX;
    // INT32_MIN clamps the same way at the bottom.
    EXPECT_EQ(SIbDisplayPrice(INT32_MAX, 255), INT32_MAX);
    // 50,000,000 x 80 is 4,000,000,000, past 2^31; divided by 100 it gives 40,000,000.
    EXPECT_EQ(SIbDisplayPrice(50000000, 80), 40000000);
    EXPECT_EQ(SIbDisplayPrice(INT32_MIN, 255), INT32_MIN);
}

TEST_F(IBShopTest, PeerSearchResultFillsTheSellAndClassLists)
{
    // The result is accepted while the shop is in the search state, and it returns the shop to
    // idle.
    Search();
    ASSERT_EQ(shop->GetState(), kIbStateSearch);
    ClearRaised();
    const std::vector<Bytes> m = Peer({kSearchFive});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(SendExact(*shop, m[0]), 1);
    // Four goods land in one class list each; goods 15 has no limit and lands in none.
    EXPECT_EQ(Lists(), "11 12 13 14 15 | r0 | t1 | c1 | p1 | f1 ");
    EXPECT_EQ(shop->GetState(), kIbStateIdle);
    // The arguments are a, the record count, b, the list type and c: 3, 5, 4, 2, 5.
    EXPECT_EQ(Raised(), (Events{"OnIBEvent.OnSearchRet 3 5 4 2 5"}));

    const SClientIbItemDesc& cap = shop->GetSellList()[0];
    EXPECT_STREQ(cap.Name, "Cap");
    EXPECT_EQ(cap.TmltId, (SItemKind{1, 2, 3, 4}));
    EXPECT_EQ(cap.GroupId, (SItemKind{5, 6, 7, 8}));
    // Type takes the message's list_type, 2 here and 8 for the ranking records below.
    EXPECT_EQ(cap.Type, 2);
    const SClientIbItemDesc& timed = shop->GetSellList()[1];
    EXPECT_EQ(timed.IsTimeLimit, 1);
    EXPECT_EQ(timed.BuyLimitTime, 60u);
    EXPECT_EQ(timed.BuyLimitCnt, 2);
    EXPECT_EQ(timed.GroupId, (SItemKind{0, 0, 0, 0})) << "fewer than four numbers leave the group empty";
    EXPECT_EQ(shop->GetSellList()[2].BuyLimitCnt, 4) << "a positive left count wins over the self count";
    EXPECT_EQ(shop->GetSellList()[4].IsTimeLimit, 0);
    EXPECT_EQ(shop->GetSellList()[4].BuyLimitTime, UINT32_MAX);

    // A ranking list adds: known goods reuse their index; the event reports
    // list type 0.
    ClearRaised();
    // Goods 12 is already known and keeps its place, while 20 is appended; the rank count covers
    // both records.
    const std::vector<Bytes> rank = Peer({R"({"msg": 133, "sub": 0, "list_type": 8, "records": [
        {"id": 12}, {"id": 20, "tag": 3}]})"});
    EXPECT_EQ(SendExact(*shop, rank[0]), 1);
    EXPECT_EQ(Lists(), "11 12 13 14 15 20 | r2 | t1 | c1 | p1 | f1 ");
    EXPECT_EQ(shop->GetSellList()[5].Type, 8);
    EXPECT_EQ(Raised(), (Events{"OnIBEvent.OnSearchRet 0 2 0 0 0"}));

    // List type 0 replaces the lists without an event.
    ClearRaised();
    const std::vector<Bytes> quiet = Peer({R"({"msg": 133, "sub": 0, "list_type": 0, "records": [{"id": 30}]})"});
    EXPECT_EQ(SendExact(*shop, quiet[0]), 1);
    EXPECT_EQ(Lists(), "30 | r0 | t0 | c0 | p0 | f0 ") << "goods without a limit go to no class list";
    EXPECT_TRUE(Raised().empty());
}

// Each refused body must leave the lists, the search state and the event log exactly as they were.
TEST_F(IBShopTest, BadSearchResultsChangeNothing)
{
    const std::vector<Bytes> good = Peer({kSearchFive});
    ASSERT_EQ(SendExact(*shop, good[0]), 1);
    Search();
    ClearRaised();
    const std::string before = Lists();

    // 108 records fit the buffer exactly; a count of 109 is refused even
    // though its body unpacks.
    std::string records = "[";
    // Ids 100 to 208 give 109 records.
    for (int i = 0; i < 109; ++i)
        records += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(100 + i) + "}";
    records += "]";
    const std::vector<Bytes> bad = Peer({
        R"({"msg": 133, "sub": 0, "corrupt": true, "records": [{"id": 1}, {"id": 2}]})",
        R"({"msg": 133, "sub": 0, "records": )" + records + "}",
        R"({"msg": 133, "sub": 0, "count": 3, "records": [{"id": 1}]})",
        R"({"msg": 133, "sub": 0, "records": [{"id": 1}], "cut": 1})",
        R"({"msg": 133, "sub": 0, "raw_body": "000001000200"})",
        R"({"msg": 133, "sub": 0, "records": [{"id": 1}], "extra": 3})",
    });
    ASSERT_EQ(bad.size(), 6u);
    const char* what[] = {"stream cut inside",   "count 109", "count above the records", "one byte",
                          "body shorter than the header", "bytes after the stream"};
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(what[i]);
        // SendExact answers 0 when the shop refuses the body and 1 when it takes it.
        EXPECT_EQ(SendExact(*shop, bad[i]), 0);
        EXPECT_EQ(Lists(), before);
        EXPECT_EQ(shop->GetState(), kIbStateSearch);
        EXPECT_TRUE(Raised().empty());
    }

    // 108 records are the most a result carries.
    records = "[";
    // Tag 3 puts all 108 records in the free list, so the free count also reaches 108.
    for (int i = 0; i < 108; ++i)
        records += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(100 + i) + ", \"tag\": 3}";
    records += "]";
    const std::vector<Bytes> full = Peer({R"({"msg": 133, "sub": 0, "records": )" + records + "}"});
    EXPECT_EQ(SendExact(*shop, full[0]), 1);
    EXPECT_EQ(shop->GetSellItemsCnt(), 108);
    EXPECT_EQ(shop->GetFreeCnt(), 108);
}

TEST_F(IBShopTest, OfferAndExactResultsMustFit)
{
    const std::vector<Bytes> m = Peer({
        R"({"msg": 133, "sub": 1, "a": 1, "b": 2, "c": 3, "offers": [[7, 5000, 30, 1], [8, 6000, 40, 0]]})",
        R"({"msg": 133, "sub": 2, "offers": [[9, 1, 2, 0]], "count": 2})",
        R"({"msg": 133, "sub": 2, "offers": [[1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1],
            [1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1], [1, 1, 1, 1],
            [1, 1, 1, 1]]})",
        R"({"msg": 133, "sub": 1, "offers": [], "cut": 7})",
        R"({"msg": 133, "sub": 3, "a": 4, "b": 5, "c": -6, "records": [{"id": 40, "price": 9, "cut": 50}]})",
        R"({"msg": 133, "sub": 3, "records": [{"id": 41}], "count": 2})",
        R"({"msg": 133, "sub": 3, "records": [{"id": 41}], "cut": 368})",
        R"({"msg": 133, "sub": 4})",
    });
    // The cases run in order and counts carry over: refused bodies keep the earlier two offers and
    // the one exact record. Sub-id 1 carries money offers, 2 IB offers, 3 exact records, and 4 is
    // refused.
    ASSERT_EQ(m.size(), 8u);
    struct Case {
        const char* what;
        size_t msg;
        int answer;
        Events events;
        int32_t offers, exact;
    } cases[] = {
        {"two money offers", 0, 1, {"OnIBEvent.OnSearchMoneyRet 1 2 2 3"}, 2, 0},
        {"IB offer count above the offers", 1, 0, {}, 2, 0},
        {"thirteen IB offers", 2, 0, {}, 2, 0},
        {"offer header cut short", 3, 0, {}, 2, 0},
        {"one exact record", 4, 1, {"OnIBEvent.OnExactSearchRet 1 4 5 -6"}, 2, 1},
        {"exact count above the records", 5, 0, {}, 2, 1},
        {"exact record cut short", 6, 0, {}, 2, 1},
        {"sub-id 4", 7, 0, {}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRaised();
        EXPECT_EQ(SendExact(*shop, m[c.msg]), c.answer);
        EXPECT_EQ(Raised(), c.events);
        EXPECT_EQ(shop->GetSellMoneyCnt(), c.offers);
        EXPECT_EQ(shop->GetExtSrhItemsCnt(), c.exact);
    }
    // Offers are indexed from 0; index 2 is past the two offers and yields null.
    EXPECT_EQ(shop->GetSellMoneyByIdx(1)->Money, 6000u);
    EXPECT_EQ(shop->GetSellMoneyByIdx(2), nullptr);
    EXPECT_EQ(shop->GetExtSrhItemByIdx(0)->Price, 9);
    EXPECT_EQ(shop->GetExtSrhItemByIdx(0)->Cut, 50);
    EXPECT_EQ(shop->GetExtSrhItemByIdx(-1), nullptr);
}

TEST_F(IBShopTest, SearchRequestsAndTheDeferredSearch)
{
    // A second argument of 15 sends nothing and records no last search.
    shop->Search(1, 15, 0, 0, 0, 0, 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(shop->GetLastSearch().IsNone());
    shop->Search(1, 14, 3, -4, -5, 6, 7, "a", "b", -8);
    // a3 = 3 goes out as mask 8, while -5 and -8 are sent as unsigned values.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"IBSpSrch i1 i14 i8 i-4 u4294967291 i6 i7 sa sb u4294967288"}));
    EXPECT_EQ(shop->GetState(), kIbStateSearch);

    // Asked while the first runs: held, the third replacing the second.
    shop->Search(2, 0, -1, 0, 0, 0, 0);
    shop->Search(3, 0, 31, 0, 0, 0, 0, "x");
    EXPECT_TRUE(Sent().empty());
    // Only the newest held search survives, so its first argument reads 3.
    EXPECT_EQ(shop->GetDeferredSearch().a[0], 3);

    // Nothing goes out before a result arrives, however long it takes.
    plat::AdvanceTestClock(1000);
    shop->OnTick();
    EXPECT_TRUE(Sent().empty());

    const std::vector<Bytes> m = Peer({R"({"msg": 133, "sub": 0, "records": [{"id": 1}]})"});
    ASSERT_EQ(SendExact(*shop, m[0]), 1);
    for (uint32_t step : {100u, 99u}) {
        plat::AdvanceTestClock(step);
        shop->OnTick();
        EXPECT_TRUE(Sent().empty()) << "before 200 ms";
    }
    plat::AdvanceTestClock(1);
    shop->OnTick();
    // The held search leaves 200 ms after the result. Its a3 of 31 becomes mask INT32_MIN, and the
    // missing second string goes out empty.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"IBSpSrch i3 i0 i-2147483648 i0 u0 i0 i0 sx s u0"}));
    EXPECT_TRUE(shop->GetDeferredSearch().IsNone());
    plat::AdvanceTestClock(300);
    shop->OnTick();
    EXPECT_TRUE(Sent().empty()) << "sent once";

    // A result of list type 0 leaves a held search unarmed.
    shop->Search(4, 0, 0, 0, 0, 0, 0);
    const std::vector<Bytes> quiet = Peer({R"({"msg": 133, "sub": 0, "list_type": 0})"});
    ASSERT_EQ(SendExact(*shop, quiet[0]), 1);
    plat::AdvanceTestClock(500);
    shop->OnTick();
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(shop->IsDeferredArmed());
}

TEST_F(IBShopTest, DeferredSearchArmsWhenTheTimerReadsZero)
{
    // The first search starts near the top of the 32-bit clock. The result arrives with the clock
    // reading 0, and the held search must still leave 250 ms later.
    plat::SetTestClock(0xFFFFFF00u, 0);
    Search();
    shop->Search(9, 0, 0, 0, 0, 0, 0);
    // Drains the first search's frame so only the held one is counted.
    Sent();
    plat::SetTestClock(0, 0);
    const std::vector<Bytes> m = Peer({R"({"msg": 133, "sub": 0})"});
    ASSERT_EQ(SendExact(*shop, m[0]), 1);
    plat::AdvanceTestClock(250);
    shop->OnTick();
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(IBShopTest, BoxBoughtInTheOrderOfAdding)
{
    Search();
    const std::vector<Bytes> m = Peer({kSearchFive});
    ASSERT_EQ(SendExact(*shop, m[0]), 1);
    Sent();
    shop->AddToBox(11, "Ann");
    shop->AddToBox(12, "Bob", 2, 3);
    shop->AddToBox(99, "Cid");
    // Box indices run newest first: index 0 is Cid, and index 2 is Ann, whose choice becomes 7 and
    // 8.
    shop->ChgBuyChoice(2, 7, 8);
    EXPECT_STREQ(shop->GetCurBoxItemToFriend(0), "Cid");
    EXPECT_EQ(shop->GetCurBoxItemToFriend(3), nullptr);
    EXPECT_EQ(shop->GetCurBoxItemTimeChoice(2), 7);
    EXPECT_EQ(shop->GetCurBoxItemSeledAttr(-1), 0);

    shop->BuyItemsInBox();
    shop->BuyItemsInBox();
    // Purchases go out oldest first. AddToBox without extra arguments sends 1 and 0.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"IBBuy u11 sAnn i7 i8 i1 i0"})) << "the second call finds it busy";
    ClearRaised();
    // Each success result sends the next goods. After the last one, OnOpRet 0 is raised, the last
    // search is repeated and the box is empty.
    shop->OnIBOpRet(0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"IBBuy u12 sBob i0 i0 i2 i3"}));
    shop->OnIBOpRet(0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"IBBuy u99 sCid i0 i0 i1 i0"}));
    EXPECT_TRUE(Raised().empty());
    shop->OnIBOpRet(0);
    EXPECT_EQ(Raised(), (Events{"OnIBEvent.OnOpRet 0"}));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"IBSpSrch i1 i1 i-1 i4 u5 i6 i7 st1 st2 u8"}))
        << "the last search again";
    EXPECT_EQ(shop->GetBoxCount(), 0);
}

TEST_F(IBShopTest, OperationResultsByState)
{
    // A failure while buying empties the box, ends the run, then shows the
    // result's string.
    shop->AddToBox(1, "");
    shop->AddToBox(2, "");
    shop->BuyItemsInBox();
    Sent();
    ClearRaised();
    // Result 5 maps to string 882.
    shop->OnIBOpRet(5);
    EXPECT_EQ(Raised(), (Events{"OnIBEvent.OnOpRet 5", "OnPlayerEvent.RuntimeMessage s882 2000 0"}));
    EXPECT_EQ(shop->GetBoxCount(), 0);
    EXPECT_EQ(shop->GetState(), kIbStateIdle);

    ClearRaised();
    // The shop is idle now, so result 30 raises only the fallback string 0 and no OnOpRet.
    shop->OnIBOpRet(30);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.RuntimeMessage s0 2000 0"}));

    // Buying money: success repeats the money search with its arguments.
    shop->IBCxhSearch(2, 77);
    shop->OnIBOpRet(0);
    shop->IBCxhBuy(5);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"IBSearchMoney i2 i77", "IBBuyMoney u5"}));
    // Success after buying money resends the earlier money search, 2 and 77, and returns the shop
    // to the money-search state.
    shop->OnIBOpRet(0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"IBSearchMoney i2 i77"}));
    EXPECT_EQ(shop->GetState(), kIbStateMoneySearch);
    const std::vector<Bytes> offers = Peer({R"({"msg": 133, "sub": 1})"});
    ASSERT_EQ(SendExact(*shop, offers[0]), 1);
    EXPECT_EQ(shop->GetState(), kIbStateIdle) << "the offers end the search";

    // Selling: success fires its own event.
    shop->IBCxhSellIB(1, 5);
    ClearRaised();
    shop->OnIBOpRet(0);
    EXPECT_EQ(Raised(), (Events{"OnIBEvent.OnSellIBSuc"}));
    // This frame was sent by the sell call itself; the success result adds only the event.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"IBSellMoneyIB i1 i5"}));
}

TEST_F(IBShopTest, ExchangeChecksLocallyFirst)
{
    struct Case {
        const char* what;
        void (*call)(SClientIBShop&);
        std::vector<std::string> sent;
        Events events;
    } cases[] = {
        {"money search type 4", [](SClientIBShop& s) { s.IBCxhSearch(4, 1); }, {},
         {"OnPlayerEvent.RuntimeMessage refused 2000 0"}},
        {"money search of an amount 0", [](SClientIBShop& s) { s.IBCxhSearch(1, 1); }, {},
         {"OnPlayerEvent.RuntimeMessage refused 2000 0"}},
        {"IB search type -1", [](SClientIBShop& s) { s.IBCxhSearchIB(-1, 1); }, {},
         {"OnPlayerEvent.RuntimeMessage refused 2000 0"}},
        {"selling nothing", [](SClientIBShop& s) { s.IBCxhSellMoney(0, 0); }, {},
         {"OnPlayerEvent.RuntimeMessage refused 2000 0"}},
        {"selling IB of an amount 0", [](SClientIBShop& s) { s.IBCxhSellIB(2, 5); }, {},
         {"OnPlayerEvent.RuntimeMessage refused 2000 0"}},
        {"IB search", [](SClientIBShop& s) { s.IBCxhSearchIB(1, 3); }, {"IBSearchMoneyIB i1 i3"}, {}},
        {"busy: buying IB", [](SClientIBShop& s) { s.IBCxhBuyIB(1); }, {},
         {"OnPlayerEvent.RuntimeMessage busy 2000 0"}},
        {"busy: selling money", [](SClientIBShop& s) { s.IBCxhSellMoney(0, 1); }, {},
         {"OnPlayerEvent.RuntimeMessage busy 2000 0"}},
        {"exact search whatever the state", [](SClientIBShop& s) { s.ExactSearch(1, 2, 3, 4, 5); },
         {"IBExtSrh i1 i2 i3 i4 i5 i1 i0 i0"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRaised();
        c.call(*shop);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Raised(), c.events);
    }
    // Amounts come from the installed ini by type; types past the configured keys read 0.
    EXPECT_EQ(shop->GetAmount(3), 400);
    EXPECT_EQ(shop->GetAmount(4), 0);
    EXPECT_EQ(shop->GetIBAmount(1), 20);
    EXPECT_EQ(shop->GetIBAmount(6), 0);
}

TEST_F(IBShopTest, SmeltingStopsAtTheMaximum)
{
    // No player settings: the base is -1, and a count of 0 is not below it.
    shop->ReqSmeltGold();
    EXPECT_TRUE(Sent().empty());
    // The success count is stored as given, and OnPlayerEvent.OnSmeltGoldSuc is the last event
    // raised.
    shop->OnSmeltGoldSuc(3);
    EXPECT_EQ(shop->GetCurSmeltCnt(), 3);
    ASSERT_FALSE(Raised().empty());
    EXPECT_EQ(Raised().back(), "OnPlayerEvent.OnSmeltGoldSuc");
    shop->ReqOpenIBTrade(2);
    shop->ReqGetSmeltGainGold(-1);
    // Both requests pass their argument through unchecked, including -1.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ReqOpRMS i2", "ReqGSGG i-1"}));
    EXPECT_EQ(shop->GetSmeltCostIB(0), 0);
    EXPECT_EQ(shop->GetSmeltGainGold(1), 0);
}

TEST_F(IBShopTest, ShutdownClearsTheListsButKeepsTheOffers)
{
    const std::vector<Bytes> m = Peer({kSearchFive, R"({"msg": 133, "sub": 1, "offers": [[1, 2, 3, 4]]})"});
    ASSERT_EQ(SendExact(*shop, m[0]), 1);
    ASSERT_EQ(SendExact(*shop, m[1]), 1);
    shop->Open(1);
    shop->AddToBox(11, "");
    Search();
    shop->Search(2, 0, 0, 0, 0, 0, 0);
    // Reset clears the sell and class lists, box, state, open mode, last search and held search.
    // It keeps the money offers, so one offer remains.
    shop->Reset();
    EXPECT_EQ(Lists(), "| r0 | t0 | c0 | p0 | f0 ");
    EXPECT_EQ(shop->GetBoxCount(), 0);
    EXPECT_EQ(shop->GetState(), kIbStateIdle);
    EXPECT_EQ(shop->GetOpenMode(), 0);
    EXPECT_TRUE(shop->GetLastSearch().IsNone());
    EXPECT_TRUE(shop->GetDeferredSearch().IsNone());
    EXPECT_EQ(shop->GetSellMoneyCnt(), 1);
}

TEST_F(IBShopTest, TheFittingBoxHandsTriedGoodsToTheShop)
{
    // The cash shop port resolves to the shop built in SetUp, so goods added through it land in
    // that shop's box.
    EXPECT_EQ(SGetCashShopPort(), shop.get());
    SGetCashShopPort()->AddToBox(12, "Dee", 1, 0);
    EXPECT_STREQ(shop->GetCurBoxItemToFriend(0), "Dee");
}

} // namespace
