// The auction house: messages 131 built by the Python peer
// (tools/auction_codec.py) and handed over in buffers of exactly their
// length, the records and item objects they leave, and the requests
// (client message 20) read back by the same peer.
#include "social/auction_mgr.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item/item_pool.h"
#include "player/player.h"
#include "tests/logic/item/item_move_fixture.h"
#include "tests/logic/social/auction_peer.h"
#include "tests/support/lua_event_log.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using auctiontest::Lines;
using movetest::kKeepsake;
using movetest::kPebble;
using listtest::kHerb;

// SetUp gives these three ids to items placed with Give: the pebble at kPosItemBox slot 0, the
// keepsake at kPosItemBox slot 1, and a second pebble at kPosStore slot 0. The request table
// relies on them to tell apart an unknown id, an item outside the bag and an untradable item.
constexpr uint32_t kPebbleId = 300;     // one in the bag, may change hands
constexpr uint32_t kKeepsakeId = 301;   // in the bag, may not
constexpr uint32_t kStoredId = 302;     // a pebble in the store
// SetUp sets the player's money to this. Offer 8's one-time price of 20,000 and the bid of 1,001
// are picked to be just above it, so both show "Too poor".
constexpr int32_t kMoney = 1000;

// An offer entry: record id, seller, one-time and compete prices.
std::string Offer(uint32_t id, const std::string& seller, int32_t compete, int32_t once, uint32_t seconds = 7200,
                  const std::string& item = R"({"general": 2, "detail": 2, "count": 3})")
{
    // Builds the entry by plain string concatenation, so seller and item go in unescaped. Offer(9,
    // "Hero", 100, 500) gives id 9, seller Hero, the default item (general 2, detail 2, count 3,
    // read back as kPebble with count 3), compete 100, once 500 and 7200 seconds.
    return R"({"id": )" + std::to_string(id) + R"(, "seller": ")" + seller + R"(", "item": )" + item +
           R"(, "compete": )" + std::to_string(compete) + R"(, "once": )" + std::to_string(once) +
           R"(, "seconds": )" + std::to_string(seconds) + "}";
}
// The kind is passed through as text so tests can send ones that are not four numbers. The seconds
// are fixed at 90000, just over a day, which the manager shows as "2d".
std::string Request(uint32_t id, const std::string& name, const std::string& kind, int cnt = 5, int locked = 0,
                    int quality = 0, int32_t price = 10)
{
    // The argument order differs from the JSON order: price is the last argument but is written
    // after quality.
    return R"({"id": )" + std::to_string(id) + R"(, "name": ")" + name + R"(", "kind": ")" + kind +
           R"(", "cnt": )" + std::to_string(cnt) + R"(, "locked": )" + std::to_string(locked) +
           R"(, "quality": )" + std::to_string(quality) + R"(, "price": )" + std::to_string(price) +
           R"(, "seconds": 90000})";
}
// Sub 0 carries offers. The header values -3, 4 and 200 come back in the OnSearchRet event around
// the entry count. `more` is appended after the array so a test can add peer options such as
// count, cut or extra.
std::string OfferList(const std::string& offers, const std::string& more = "")
{
    // The fixed header shows up in the OnSearchRet event as "-3 <entries> 4 200".
    return R"({"msg": 131, "sub": 0, "a": -3, "b": 4, "c": 200, "offers": [)" + offers + "]" + more + "}";
}
// Sub 1 carries requests. Its header 1, -2, 3 is reported by OnSearchReqRet as "1 <entries sent>
// -2 3".
std::string RequestList(const std::string& requests, const std::string& more = "")
{
    return R"({"msg": 131, "sub": 1, "a": 1, "b": -2, "c": 3, "requests": [)" + requests + "]" + more + "}";
}

// Each test gets a fresh item world from MoveWorld, its own manager, three items and known money.
// SetUp's order matters: Lua logging and result strings come before the manager is built, and the
// event log is cleared last.
class AuctionTest : public movetest::MoveWorld {
protected:
    void SetUp() override
    {
        MoveWorld::SetUp();
        // A fatal failure in the base setup leaves no world to build on, so the remaining steps
        // are skipped.
        if (HasFatalFailure())
            return;
        // Lua handlers for both event tables record each call, so Raised() returns lines such as
        // "OnAucEvent.OnSearchRet ...".
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnAucEvent", "OnPlayerEvent"}).c_str()));
        tolua_usertype(L(), "SClientAuctionMgr");
        auto& s = playertest::Strings();
        // These texts are what Shown() wraps into the expected RuntimeMessage line, so the table's
        // shown column names them directly.
        s[SAuctionResultStringId(kAucOpFailed)] = "Failed";
        s[SAuctionResultStringId(kAucOpCanotExchange)] = "Not tradable";
        s[SAuctionResultStringId(kAucOpInvalidPrice)] = "Bad price";
        s[SAuctionResultStringId(kAucOpNotEnoughMoney)] = "Too poor";
        // One-letter units make the time fields read "2h" and "2d" in the list tests.
        s[kAucStrDays] = "d";
        s[kAucStrHours] = "h";
        mgr = std::make_unique<SClientAuctionMgr>();
        ASSERT_TRUE(mgr->Init());
        // If any Give fails, the ids the tests look up would not exist, so each one is asserted.
        ASSERT_TRUE(Give(kPebble, 1, kPebbleId, kPosItemBox, 0));
        ASSERT_TRUE(Give(kKeepsake, 1, kKeepsakeId, kPosItemBox, 1));
        ASSERT_TRUE(Give(kPebble, 1, kStoredId, kPosStore, 0));
        List().SetMoney(kMoney, 0, 0);
        // Taken after the three gives, so a test can check that parsing lists adds no items to the
        // shared pool.
        itemsBefore = g_Items.GetLiveCount();
        // Frames and events produced during setup are dropped, so Requests() and Log() start
        // empty.
        sent.frames.clear();
        ClearRaised();
    }
    void TearDown() override
    {
        // The manager is destroyed first, while the world it was built in still exists.
        mgr.reset();
        MoveWorld::TearDown();
    }

    Bytes Encode(const std::string& json)
    {
        // The peer encodes one message per JSON line; at(0) takes the single buffer and throws if
        // none came back.
        return worldtest::EncodeWithPeer("auction_codec.py", "auction", {json}).at(0);
    }
    // Returns the manager's result for the buffer: 1 when it was taken, 0 when it was refused.
    int SendJson(const std::string& json) { return worldtest::SendExact(*mgr, Encode(json)); }
    // The client messages sent since the last call, as the peer reads them.
    Lines Requests() { return auctiontest::DecodeSent(sent.frames); }
    Lines Log()
    {
        // Reading the log also clears it, so each check sees only the events raised since the
        // previous one.
        Lines out = Raised();
        ClearRaised();
        return out;
    }
    // The lists the requests look records up in: offers 9 (the player's
    // own) and 8, requests 4 (own, locked), 5 (own, not locked), 6 (wants
    // 2) and 7 (wants none).
    void LoadLists()
    {
        // Offer 9 belongs to the player, with a compete price of 100 and a buy-out of 500; offer 8
        // belongs to someone else and its buy-out is beyond the player's money.
        ASSERT_EQ(SendJson(OfferList(Offer(9, "Hero", 100, 500) + ", " + Offer(8, "Brenna", 10, 20000))), 1);
        ASSERT_EQ(SendJson(RequestList(Request(4, "Hero", "2,2,0,0", 5, 1) + ", " +
                                       Request(5, "Hero", "2,2,0,0", 5, 0) + ", " +
                                       Request(6, "Brenna", "2,2,0,0", 2, 0) + ", " +
                                       Request(7, "Brenna", "2,2,0,0", 0, 0))),
                  1);
        // The search events from loading are dropped so the table cases start with an empty log.
        ClearRaised();
    }

    std::unique_ptr<SClientAuctionMgr> mgr;
    int32_t itemsBefore = 0;
};

// ---------------------------------------------------------------- pure rules

TEST(AuctionRules, TimeLeftTextsAndResultStrings)
{
    // The leading space in the unit texts makes the expected strings read "1 hours" and "2 days".
    playertest::Strings()[kAucStrDays] = " days";
    playertest::Strings()[kAucStrHours] = " hours";
    SClientCoreHooks hooks;
    hooks.stringResText = playertest::StringText;
    SSetClientCoreHooks(hooks);
    // SAuctionLeftTimeText reads its units through the core's string hook, so a core must exist
    // for the table.
    ASSERT_EQ(SNewClientCore(), 1);
    struct Case {
        uint32_t seconds;
        const char* text;
    } cases[] = {
        {0, "1 hours"},       {3599, "1 hours"}, {7200, "2 hours"}, {86400, "24 hours"},
        {86401, "2 days"},    {172799, "3 days"},
        // Seconds + 1 does not wrap to 0.
        {UINT32_MAX, "49711 days"},
    };
    for (const Case& c : cases) {
        // The output is a 32-byte field; the next check relies on that size.
        char text[32];
        SAuctionLeftTimeText(c.seconds, text);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
    // A long unit text is cut to the field.
    playertest::Strings()[kAucStrHours] = std::string(40, 'x');
    char text[32];
    SAuctionLeftTimeText(7200, text);
    // The 40-character unit is cut so that "2" plus 30 x's fills 31 bytes, leaving one byte for
    // the terminator.
    EXPECT_EQ(std::string(text), "2" + std::string(30, 'x'));
    // No fee without the local player.
    SClientAuctionMgr orphan;
    // A core exists but no local player was created, so both fee methods return 0.
    EXPECT_EQ(orphan.GetTax(1, 100), 0);
    EXPECT_EQ(orphan.GetReqTax(1, 1, 1), 0);
    // The core, hooks and strings are global; they are reset so later tests do not inherit them.
    SDeleteClientCore();
    SSetClientCoreHooks({});
    playertest::Strings().clear();

    EXPECT_EQ(SAuctionResultStringId(0), 27);
    // The four results the requests show.
    EXPECT_EQ(SAuctionResultStringId(kAucOpFailed), 44);
    EXPECT_EQ(SAuctionResultStringId(kAucOpCanotExchange), 82);
    EXPECT_EQ(SAuctionResultStringId(kAucOpInvalidPrice), 89);
    EXPECT_EQ(SAuctionResultStringId(kAucOpNotEnoughMoney), 76);
    EXPECT_EQ(SAuctionResultStringId(27), 723);
    EXPECT_EQ(SAuctionResultStringId(30), 724);
    // Result 31 and result -1 both fall outside the mapped results and give 0.
    EXPECT_EQ(SAuctionResultStringId(31), 0);
    EXPECT_EQ(SAuctionResultStringId(-1), 0);

    EXPECT_EQ(SClientAuctionMgr::FormatSeriesReq(), -1);
    EXPECT_EQ(SClientAuctionMgr::FormatSeriesReq(3), 8);
    EXPECT_EQ(SClientAuctionMgr::FormatSeriesReq(3, 2), 5);
    EXPECT_EQ(SClientAuctionMgr::FormatSeriesReq(35), 8);
    // A first value of -1 gives -1 even when a second value is given, while 3 and 35 give the same
    // result.
    EXPECT_EQ(SClientAuctionMgr::FormatSeriesReq(-1, 4), -1);
}

// ---------------------------------------------------------------- message 131

TEST_F(AuctionTest, OfferListBuildsRecordsAndTheirItems)
{
    const std::string tooLong = "Seventeen_Letters";   // fills the 17-byte field without a NUL
    // The second entry probes the edges: a record id near the top of 32 bits, a negative compete
    // price, 86401 seconds (shown as "2d"), a herb item with count 7, and a name too long for its
    // field.
    ASSERT_EQ(SendJson(OfferList(Offer(9, "Hero", 100, 500, 7200) + ", " +
                                 Offer(0xFFFFFFF0u, tooLong, -1, 20000, 86401,
                                       R"({"general": 1, "detail": 1, "count": 7})"))),
              1);
    // The event's numbers are the header's a, the number of entries, then b and c.
    EXPECT_EQ(Log(), (Lines{"OnAucEvent.OnSearchRet -3 2 4 200"}));
    ASSERT_EQ(mgr->GetCurRecNum(), 2);
    const SClientAuctionItemDesc* first = mgr->GetAucDesc(0);
    EXPECT_EQ(first->RecordId, 9u);
    EXPECT_STREQ(first->SellerName, "Hero");
    EXPECT_EQ(first->CompetePrice, 100);
    EXPECT_EQ(first->OneTimePrice, 500);
    EXPECT_STREQ(first->LeftValidTime, "2h");
    const SClientAuctionItemDesc* second = mgr->GetAucDesc(1);
    EXPECT_EQ(second->RecordId, 0xFFFFFFF0u);
    // The stored name keeps 16 characters of the 17 sent and ends with a terminator.
    EXPECT_EQ(std::string(second->SellerName), tooLong.substr(0, 16));
    EXPECT_EQ(second->CompetePrice, -1);
    EXPECT_STREQ(second->LeftValidTime, "2d");

    ASSERT_NE(mgr->GetAucItem(0), nullptr);
    EXPECT_EQ(mgr->GetAucItem(0)->kind, kPebble);
    EXPECT_EQ(mgr->GetAucItem(0)->GetItemCount(), 3);
    EXPECT_EQ(mgr->GetAucItem(1)->kind, kHerb);
    EXPECT_EQ(mgr->GetAucItem(1)->GetItemCount(), 7);
    // Item and description lookups return null for any index outside 0 to count minus 1, negatives
    // included.
    EXPECT_EQ(mgr->GetAucItem(2), nullptr);
    EXPECT_EQ(mgr->GetAucItem(-1), nullptr);
    EXPECT_EQ(mgr->GetAucDesc(2), nullptr);
    EXPECT_EQ(g_Items.GetLiveCount(), itemsBefore) << "the offers' items are the module's own";

    // Seven entries are the most a list holds.
    std::string seven;
    for (int i = 0; i < 7; ++i)
        seven += (i ? ", " : "") + Offer(20 + i, "S", 1, 2);
    // A new list replaces the old one instead of adding to it: the count becomes 7, not 9.
    ASSERT_EQ(SendJson(OfferList(seven)), 1);
    EXPECT_EQ(mgr->GetCurRecNum(), 7);
    EXPECT_NE(mgr->GetAucItem(6), nullptr);

    // Reset empties the offer records.
    mgr->Reset();
    EXPECT_EQ(mgr->GetCurRecNum(), 0);
}

// Each malformed message must return 0, raise no event and leave untouched the two offers and four
// requests loaded first.
TEST_F(AuctionTest, BadListsChangeNothing)
{
    LoadLists();
    std::string eight;
    for (int i = 0; i < 8; ++i)
        eight += (i ? ", " : "") + Offer(20 + i, "S", 1, 2);
    std::string eightReq;
    for (int i = 0; i < 8; ++i)
        eightReq += (i ? ", " : "") + Request(20 + i, "S", "2,2,0,0");
    struct Case {
        const char* what;
        std::string json;
    } cases[] = {
        {"8 offers", OfferList(eight)},
        {"8 requests", RequestList(eightReq)},
        {"offer count 2, one entry", OfferList(Offer(1, "S", 1, 2), R"(, "count": 2)")},
        {"request count 3, two entries",
         RequestList(Request(1, "S", "2,2,0,0") + ", " + Request(2, "S", "2,2,0,0"), R"(, "count": 3)")},
        {"offer cut by a byte", OfferList(Offer(1, "S", 1, 2), R"(, "cut": 513)")},
        {"request cut by a byte", RequestList(Request(1, "S", "2,2,0,0"), R"(, "cut": 103)")},
        {"offer header cut", OfferList("", R"(, "cut": 7)")},
        {"request header cut", RequestList("", R"(, "cut": 5)")},
        {"sub-id only", R"({"msg": 131, "sub": 0, "cut": 2})"},
        {"sub-id 2", R"({"msg": 131, "sub": 2})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SendJson(c.json), 0);
        EXPECT_TRUE(Log().empty());
        ASSERT_EQ(mgr->GetCurRecNum(), 2);
        EXPECT_EQ(mgr->GetAucDesc(0)->RecordId, 9u);
        EXPECT_EQ(mgr->GetAucItem(0)->kind, kPebble);
        ASSERT_EQ(mgr->GetCurReqRecNum(), 4);
        // Request 6 is checked at index 2 to show that the request list kept its order as well as
        // its size.
        EXPECT_EQ(mgr->GetReqDesc(2)->RecordId, 6u);
    }
    // Bytes after the entries are not read.
    EXPECT_EQ(SendJson(OfferList(Offer(1, "S", 1, 2), R"(, "extra": 3)")), 1);
    EXPECT_EQ(mgr->GetCurRecNum(), 1);
}

TEST_F(AuctionTest, RequestListKeepsEachRecordWithItsOwnItem)
{
    const std::string tooLong = "Seventeen_Letters";
    // Entries two and three are sent with an empty kind and a two-number kind, so they are
    // dropped. Entry four carries the long name, a count of 255, quality 9 and a negative price.
    ASSERT_EQ(SendJson(RequestList(Request(1, "Aldric", "2,2,0,0", 5, 1, 3, 40) + ", " +
                                   Request(2, "Brenna", "", 9) + ", " + Request(3, "Cole", "1,2", 9) + ", " +
                                   Request(4, tooLong, "1,1,0,0", 255, 0, 9, -7))),
              1);
    EXPECT_EQ(Log(), (Lines{"OnAucEvent.OnSearchReqRet 1 4 -2 3"})) << "the event counts the entries sent";
    // The entries without four numbers are left out.
    ASSERT_EQ(mgr->GetCurReqRecNum(), 2);
    const SClientReqItemDesc* first = mgr->GetReqDesc(0);
    EXPECT_EQ(first->RecordId, 1u);
    EXPECT_STREQ(first->ReqName, "Aldric");
    EXPECT_EQ(first->Price, 40);
    EXPECT_EQ(first->Cnt, 5);
    EXPECT_EQ(first->IsLocked, 1u);
    EXPECT_STREQ(first->LeftValidTime, "2d");
    const SClientReqItemDesc* second = mgr->GetReqDesc(1);
    // The second kept record is entry four, because entries two and three were dropped.
    EXPECT_EQ(second->RecordId, 4u);
    EXPECT_EQ(std::string(second->ReqName), tooLong.substr(0, 16));
    EXPECT_EQ(second->Cnt, 255);
    EXPECT_EQ(second->Price, -7);
    EXPECT_EQ(mgr->GetReqDesc(2), nullptr);

    // Record i goes with item i: the skipped entries do not shift the items.
    EXPECT_EQ(mgr->GetReqItem(0)->kind, kPebble);
    EXPECT_EQ(mgr->GetReqItem(0)->GetColor(), 3);
    EXPECT_EQ(mgr->GetReqItem(1)->kind, kHerb);
    EXPECT_EQ(mgr->GetReqItem(1)->GetColor(), 0) << "a quality above 5 is not taken";
    // Seven request item objects always exist, so index 6 is valid even with two records and index
    // 7 is not.
    EXPECT_NE(mgr->GetReqItem(6), nullptr) << "the objects exist whatever the number of records";
    EXPECT_EQ(mgr->GetReqItem(7), nullptr);
    EXPECT_EQ(mgr->GetReqItem(-1), nullptr);
}

// ---------------------------------------------------------------- requests

TEST_F(AuctionTest, SearchesFillTheirLayouts)
{
    // The second value of -1 goes out as 65535 and 300 as 44 (300 minus 256), showing fields of 16
    // and 8 bits. The text is cut to 31 characters and the second name to 16. The kind "1,2" is
    // padded with -1.
    mgr->Search(1, -1, 300, 4, 5, "1,2", std::string(40, 't').c_str(), "Aldric", std::string(20, 'n').c_str(), 6,
                7, 8, 9, 10);
    // SearchReq sends sub 5 and has no second name. Its last five values land in f, g, h, i and j
    // the same way as in Search.
    mgr->SearchReq(11, 12, 13, 14, 15, "", "wanted", "Brenna", 16, 17, 18, 19, 20);
    // Null strings go out as empty texts and an all -1 kind, without faulting.
    mgr->Search(0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0);
    EXPECT_EQ(Requests(),
              (Lines{R"({"msg": 20, "sub": 0, "a": 1, "b": 65535, "c": 44, "d": 4, "e": 5, "kind": [1, 2, -1, -1], )"
                     R"("text": ")" + std::string(31, 't') + R"(", "name1": "Aldric", "name2": ")" +
                         std::string(16, 'n') + R"(", "i": 9, "j": 10, "f": 6, "g": 7, "h": 8})",
                     R"({"msg": 20, "sub": 5, "a": 11, "b": 12, "c": 13, "d": 14, "e": 15, "kind": [-1, -1, -1, -1], )"
                     R"("text": "wanted", "name1": "Brenna", "i": 19, "j": 20, "f": 16, "g": 17, "h": 18})",
                     R"({"msg": 20, "sub": 0, "a": 0, "b": 0, "c": 0, "d": 0, "e": 0, "kind": [-1, -1, -1, -1], )"
                     R"("text": "", "name1": "", "name2": "", "i": 0, "j": 0, "f": 0, "g": 0, "h": 0})"}));
}

TEST_F(AuctionTest, RequestChecksAsATable)
{
    // The cases run in order against one manager and one set of lists. Every case that sends
    // something leaves the lists as they were, so the order does not change any outcome.
    LoadLists();
    const std::string none;
    struct Case {
        const char* what;
        std::function<void(SClientAuctionMgr&)> call;
        std::string sent;    // the peer's reading of the message, or none
        std::string shown;   // the system message, or none
    } cases[] = {
        // Sell: the item test, then the prices.
        {"sell", [](auto& m) { m.Sell(kPebbleId, 10, 20, 3600); },
         R"({"msg": 20, "sub": 1, "item": 300, "bid": 10, "once": 20, "duration": 3600})", none},
        {"sell at one price", [](auto& m) { m.Sell(kPebbleId, 20, 20, 1); },
         R"({"msg": 20, "sub": 1, "item": 300, "bid": 20, "once": 20, "duration": 1})", none},
        {"sell unknown item", [](auto& m) { m.Sell(999, 10, 20, 3600); }, none, "Failed"},
        {"sell from the store", [](auto& m) { m.Sell(kStoredId, 10, 20, 3600); }, none, "Failed"},
        {"sell untradable", [](auto& m) { m.Sell(kKeepsakeId, 10, 20, 3600); }, none, "Not tradable"},
        {"sell buy-out below bid", [](auto& m) { m.Sell(kPebbleId, 30, 20, 3600); }, none, "Bad price"},
        {"sell bid 0", [](auto& m) { m.Sell(kPebbleId, 0, 20, 3600); }, none, "Bad price"},
        {"sell duration 0", [](auto& m) { m.Sell(kPebbleId, 10, 20, 0); }, none, "Bad price"},
        // Buy and bid against offer 9 (compete 100, once 500) and offer 8
        // (once 20,000, above the player's 1,000).
        {"buy", [](auto& m) { m.Buy(9); }, R"({"msg": 20, "sub": 2, "id": 9, "price": 500})", none},
        {"buy too dear", [](auto& m) { m.Buy(8); }, none, "Too poor"},
        {"buy unknown", [](auto& m) { m.Buy(77); }, none, none},
        {"bid", [](auto& m) { m.Compete(9, 100); }, R"({"msg": 20, "sub": 3, "id": 9, "price": 100})", none},
        {"bid at the buy-out buys", [](auto& m) { m.Compete(9, 500); },
         R"({"msg": 20, "sub": 2, "id": 9, "price": 500})", none},
        {"bid below compete", [](auto& m) { m.Compete(9, 99); }, none, "Bad price"},
        {"bid above buy-out", [](auto& m) { m.Compete(9, 501); }, none, "Bad price"},
        {"bid 0", [](auto& m) { m.Compete(9, 0); }, none, "Bad price"},
        {"bid above the money", [](auto& m) { m.Compete(8, 1001); }, none, "Too poor"},
        {"bid unknown", [](auto& m) { m.Compete(77, 100); }, none, none},
        // Cancelling: only the player's own offers.
        {"cancel own", [](auto& m) { m.Cancel(9); }, R"({"msg": 20, "sub": 4, "id": 9})", none},
        {"cancel another's", [](auto& m) { m.DelReq(8); }, none, "Failed"},
        {"cancel unknown", [](auto& m) { m.Cancel(77); }, none, "Failed"},
        // Locking: only own requests; locking needs IsLocked set.
        {"unlock own", [](auto& m) { m.UnlockReq(5); }, R"({"msg": 20, "sub": 9, "id": 5})", none},
        {"lock own locked", [](auto& m) { m.LockReq(4); }, R"({"msg": 20, "sub": 10, "id": 4})", none},
        {"lock own unlocked", [](auto& m) { m.LockReq(5); }, none, "Failed"},
        {"unlock another's", [](auto& m) { m.UnlockReq(6); }, none, "Failed"},
        {"lock unknown", [](auto& m) { m.LockReq(77); }, none, "Failed"},
        // Selling to a request (the player holds one pebble; request 6
        // wants 2, request 7 none).
        {"sell to request", [](auto& m) { m.ReqSell(kPebbleId, 6, 1); },
         R"({"msg": 20, "sub": 7, "item": 300, "id": 6, "cnt": 1})", none},
        {"sell more than held", [](auto& m) { m.ReqSell(kPebbleId, 6, 2); }, none, "Failed"},
        {"sell more than wanted", [](auto& m) { m.ReqSell(kPebbleId, 7, 1); }, none, "Failed"},
        {"sell to unknown request", [](auto& m) { m.ReqSell(kPebbleId, 77, 1); }, none, none},
        {"sell untradable to request", [](auto& m) { m.ReqSell(kKeepsakeId, 6, 1); }, none, "Not tradable"},
        // A negative count passes both count checks but cannot travel in
        // its byte.
        {"sell a negative count", [](auto& m) { m.ReqSell(kPebbleId, 6, -1); }, none, "Bad price"},
    };
    // After each call, the frames it sent and the message it showed are compared and then cleared,
    // so a case never sees the previous one's output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.call(*mgr);
        EXPECT_EQ(Requests(), c.sent.empty() ? Lines{} : Lines{c.sent});
        EXPECT_EQ(Log(), auctiontest::Shown(c.shown));
    }

}

TEST_F(AuctionTest, FeesAndBuyRequestsCountIn64Bits)
{
    // The config sets the long-time boundary at 86400 seconds with 50 % above it and 2 % at or
    // below it.
    InstallPlayerCfg("[PlayerCommonVar]\r\nplayer_auction_long_time=86400\r\n"
                     "player_auction_long_time_tax_p=50\r\nplayer_auction_short_time_tax_p=2\r\n");
    SGetMe()->GetTrade().Start(1, 3, 1000);   // a fee of 3 and 10 %
    // Ten million covers every post except the ones built to exceed it.
    List().SetMoney(10000000, 0, 0);
    // Frames and events left by setting up trade and money are drained before the checks.
    Requests();
    ClearRaised();

    struct TaxCase {
        int32_t duration, price, tax;
    } taxes[] = {
        {86400, 100, 2 * 13},   // not above the long time: the short percentage
        {86401, 100, 50 * 13},
        {86401, 0, 1},          // at least 1
        // 214,748,367 x 50 is past the 32-bit range.
        {86401, INT32_MAX, INT32_MAX},
    };
    for (const TaxCase& c : taxes)
        EXPECT_EQ(mgr->GetTax(c.duration, c.price), c.tax) << c.duration << " " << c.price;
    struct ReqTaxCase {
        int32_t price, count, duration, tax;
    } reqTaxes[] = {
        {100, 4, 86400, 13 * 4 + 2},
        {100, 4, 90000, 13 * 4 + 50},
        {0, 4, 90000, 4 + 50},   // the taxed price is at least 1
        {INT32_MAX, 255, 90000, INT32_MAX},
    };
    for (const ReqTaxCase& c : reqTaxes)
        EXPECT_EQ(mgr->GetReqTax(c.price, c.count, c.duration), c.tax) << c.price << " x " << c.count;

    struct PostCase {
        const char* what;
        const char* kind;
        int32_t price, count, duration;
        std::string sent, shown;
    } posts[] = {
        {"post", "1,2,3,4", 100, 4, 90000,
         R"({"msg": 20, "sub": 6, "kind": [1, 2, 3, 4], "values": [7, 8, 9], "price": 100, "cnt": 4, )"
         R"("duration": 90000})",
         ""},
        {"no kind", "", 100, 255, 90000,
         R"({"msg": 20, "sub": 6, "kind": [-1, -1, -1, -1], "values": [7, 8, 9], "price": 100, "cnt": 255, )"
         R"("duration": 90000})",
         ""},
        {"duration 0", "1,2,3,4", 100, 4, 0, "", "Bad price"},
        {"nothing wanted", "1,2,3,4", 100, 0, 90000, "", ""},
        {"money short by the fee", "1,2,3,4", 2500000, 4, 90000, "", ""},
        // 17,000,000 x 253 wraps to 6,032,704 in 32 bits, which the money
        // would cover.
        {"product past 32 bits", "1,2,3,4", 17000000, 253, 90000, "", ""},
        // Two negative numbers give a positive product, but neither the
        // count nor the price is one to send.
        {"negative count", "1,2,3,4", -1, -1, 90000, "", "Bad price"},
        // 256 would go out as a count of 0.
        {"count past its byte", "1,2,3,4", 1, 256, 90000, "", "Bad price"},
    };
    for (const PostCase& c : posts) {
        SCOPED_TRACE(c.what);
        // The values 7, 8 and 9 are passed straight through and come back as the peer's values
        // array.
        mgr->AddReq(c.kind, 7, 8, 9, c.price, c.count, c.duration);
        EXPECT_EQ(Requests(), c.sent.empty() ? Lines{} : Lines{c.sent});
        EXPECT_EQ(Log(), auctiontest::Shown(c.shown));
    }
    // Kind values not given are filled with -1.
    EXPECT_STREQ(mgr->FormatTypeReq(1, 2), "1,2,-1,-1");
    // Four INT32_MIN values at 11 characters each, plus three commas, make 47 characters, which
    // must come back uncut.
    EXPECT_STREQ(mgr->FormatTypeReq(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN),
                 "-2147483648,-2147483648,-2147483648,-2147483648");
}

TEST_F(AuctionTest, ItemNameSearchGoesThroughTheItemModule)
{
    // A local SItemMgr lives for the whole test, so the name search has an item module to query.
    SItemMgr items;
    // RefreshSearchItem returns the number of matches, and each match is read back by index; index
    // 1 and negative indexes give null.
    EXPECT_EQ(mgr->RefreshSearchItem("Pebble"), 1);
    ASSERT_NE(mgr->GetSearchItemRetByIdx(0), nullptr);
    EXPECT_EQ(mgr->GetSearchItemRetByIdx(0)->kind, kPebble);
    EXPECT_EQ(mgr->GetSearchItemRetByIdx(1), nullptr);
    EXPECT_EQ(mgr->GetSearchItemRetByIdx(-1), nullptr);
}

} // namespace
