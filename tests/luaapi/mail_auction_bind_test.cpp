// The mailbox and the auction house as the scripts reach them through
// client_all (MailMgr, AucMgr): the requests of client messages 19 and 20
// read back by their peers, the defaults the bindings fill in, the records
// and item objects they hand out (nil outside their lists), and money
// arithmetic whose products pass 2^31 refused or saturated, never wrapped.
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "luaapi/client_all.h"
#include "player/player.h"
#include "social/auction_mgr.h"
#include "social/mail_mgr.h"
#include "tests/logic/item/item_move_fixture.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/social/auction_peer.h"
#include "tests/support/lua_event_log.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using Lines = std::vector<std::string>;
using movetest::kPebble;

// The id given to the pebble that SetUp places in the bag; the first mail case attaches item 300
// by this number and expects it among the ids the peer decodes.
constexpr uint32_t kPebbleId = 300;   // in the bag, may change hands

// Each test starts with the same world: client_all opened, three event handlers logged, a player
// config installed, the mail and auction managers built, one pebble in the bag and 100000 money,
// with the setup's own frames and events cleared.
class MailAucBind : public movetest::MoveWorld {
protected:
    // Selects client_all_open as the package this fixture's Lua state uses, so MailMgr and AucMgr
    // are what the scripts reach.
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    void SetUp() override
    {
        // The rest of SetUp needs the world that the base builds, so it stops once the base has
        // failed fatally.
        MoveWorld::SetUp();
        if (HasFatalFailure())
            return;
        // Records every call to these three handlers so that Raised() and Log() can read the
        // events back.
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnMailEvent", "OnAucEvent", "OnPlayerEvent"}).c_str()));
        // The taxes, mail limit and auction times the bindings read; the auction cases below with
        // durations of 86401 and 90000 seconds fall just past the 86400 given here.
        InstallPlayerCfg("[PlayerCommonVar]\r\nplayer_box_initsize=4\r\nplayer_sendmail_text_tax=10\r\n"
                         "player_sendmail_plus_tax=5\r\nplayer_recvmail_maxnum=50\r\n"
                         "player_auction_long_time=86400\r\nplayer_auction_long_time_tax_p=50\r\n"
                         "player_auction_short_time_tax_p=2\r\n");
        // Texts set by index in the shared string table; 115 and 116 are the suffixes that come
        // back as "1 days", "2 hours" and "2 days" in the time strings below.
        auto& s = playertest::Strings();
        s[44] = "refused";
        s[76] = "too poor";
        s[89] = "bad price";
        s[115] = " days";
        s[116] = " hours";
        // The managers are built after the config is installed, and each Init must succeed before
        // a test may use it.
        mail = std::make_unique<SClientMailMgr>();
        ASSERT_TRUE(mail->Init());
        auc = std::make_unique<SClientAuctionMgr>();
        ASSERT_TRUE(auc->Init());
        ASSERT_TRUE(Give(kPebble, 1, kPebbleId, kPosItemBox, 0));
        // The 100000 here is the bag limit against which the mail money cases are refused.
        List().SetMoney(100000, 0, 0);
        // Clears the frames and events that setup itself caused, so a test's first Sizes() or
        // MailSent() sees only its own requests.
        sent.frames.clear();
        ClearRaised();
    }
    void TearDown() override
    {
        // The auction manager, then the mail manager, are freed before the base fixture tears its
        // world down.
        auc.reset();
        mail.reset();
        MoveWorld::TearDown();
    }
    // Returns the chunk's results as one string, several values joined by '|', as every
    // expectation below reads them.
    std::string Eval(const std::string& code) { return zkluaapi_test::EvalOn(L(), code); }
    // The frames sent since the last call: their sizes, then as the peer
    // reads them.
    std::vector<size_t> Sizes() const
    {
        // Leaves the frames in place, so a case must call Sizes() before MailSent(), which clears
        // them.
        std::vector<size_t> out;
        for (const std::string& f : sent.frames)
            out.push_back(f.size());
        return out;
    }
    Lines MailSent()
    {
        // Each sent frame is copied to bytes and decoded by the mail peer, which gives one JSON
        // line per frame; the frames are then cleared.
        std::vector<std::vector<uint8_t>> frames;
        for (const std::string& f : sent.frames)
            frames.emplace_back(f.begin(), f.end());
        sent.frames.clear();
        return worldtest::DecodeWithPeer("mail_codec.py", "decode", &frames);
    }
    Lines AucSent() { return auctiontest::DecodeSent(sent.frames); }
    Lines Log()
    {
        // Returns the events raised since the last call and clears them, so each call sees only
        // new events.
        Lines out = Raised();
        ClearRaised();
        return out;
    }
    int FeedMail(const std::string& json)
    {
        // The peer encodes one JSON message as one frame, which SendExact hands to the mail
        // manager; the tests expect 1 when the frame is taken.
        return worldtest::SendExact(*mail, worldtest::EncodeWithPeer("mail_codec.py", "mail", {json}).at(0));
    }
    int FeedAuc(const std::string& json)
    {
        return worldtest::SendExact(*auc, worldtest::EncodeWithPeer("auction_codec.py", "auction", {json}).at(0));
    }

    // Owned by the fixture and reset in TearDown before the world they were built in.
    std::unique_ptr<SClientMailMgr> mail;
    std::unique_ptr<SClientAuctionMgr> auc;
};

// ---------------------------------------------------------------- mail

TEST_F(MailAucBind, MailRequestsOnTheWire)
{
    // An empty sizes list and an empty sent list both mean the call is expected to send nothing.
    struct Case {
        const char* what;
        const char* code;
        std::vector<size_t> sizes;
        Lines sent;
    } cases[] = {
        {"list without a filter", "MailMgr:FetchList(3)", {260},
         {R"({"msg": 19, "sub": 0, "first": 3, "second": 0, "filter": ""})"}},
        {"list with a filter", "MailMgr:FetchList(1, 2, 'Ann')", {260},
         {R"({"msg": 19, "sub": 0, "first": 1, "second": 2, "filter": "Ann"})"}},
        // An attachment id pushed twice is written once.
        {"mail with one item", "local h = MailMgr:GetPlusHelper() h:Clear() h:PushItem(300) h:PushItem(300) "
                               "assert(MailMgr:SendMail('Bob', 'Title', 'Text', 0, 7) == 1)",
         {310 + 5},
         {R"({"msg": 19, "sub": 6, "receiver": "Bob", "title": "Title", "money": 0, "cost": 7, "ids": [300], )"
          R"("text": "Text"})"}},
        {"money past the limit", "MailMgr:GetPlusHelper():Clear() "
                                 "assert(MailMgr:SendMail('Bob', '', '', 100000001, 0) == 0)",
         {}, {}},
        // The money and its tax together pass what the bag holds.
        {"money and tax past the bag", "assert(MailMgr:SendMail('Bob', '', '', 99995, 0) == 0)", {}, {}},
        {"mail to oneself", "assert(MailMgr:SendMail('Hero', '', '', 1, 0) == 0)", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Lua(c.code));
        // Sizes() comes first because MailSent() clears the frames it decodes.
        EXPECT_EQ(Sizes(), c.sizes);
        EXPECT_EQ(MailSent(), c.sent);
    }
}

TEST_F(MailAucBind, AttachmentHelperKeepsSix)
{
    // Seven pushes stop at six slots; popping one leaves 5 and Clear leaves 0, and GetPlusHelper
    // returns the very same object each time.
    EXPECT_EQ(Eval("local h = MailMgr:GetPlusHelper() for i = 1, 7 do h:PushItem(i) end "
                   "local full = h:GetCurNum() h:PopItem(3) local popped = h:GetCurNum() h:Clear() "
                   "return full, popped, h:GetCurNum(), tostring(rawequal(h, MailMgr:GetPlusHelper()))"),
              "6|5|0|true");
}

TEST_F(MailAucBind, MailRecordsAreReadOnlyAndNilOutsideTheirLists)
{
    // Before any list has arrived, there is no opened mail and no list entry at index 0 or at -1.
    EXPECT_EQ(Eval("return MailMgr:GetCurOpenedMail(), MailMgr:GetListMailInfo(0), MailMgr:GetListMailInfo(-1)"),
              "nil|nil|nil");
    // The id is 2^32 − 1 and the times are negative, so the next check can show how they read
    // back: send_time -2 reads 4294967294 (2^32 − 2) and expire -90000 reads 4294877296 (2^32 −
    // 90000).
    ASSERT_EQ(FeedMail(R"({"msg": 130, "sub": 2, "v": 1, "w": 1, "entries": [)"
                       R"({"id": 4294967295, "sender": "Ann", "title": "Hi", "money": 5, "cost": 0, )"
                       R"("sender_type": 2, "mail_type": 1, "has_plus": 1, "state": 1, "send_time": -2, )"
                       R"("expire": -90000}]})"),
              1);
    // The times read unsigned; the days left count the signed seconds.
    EXPECT_EQ(Eval("local m = MailMgr:GetListMailInfo(0) return MailMgr:GetCurListCount(), m.ID, m.SenderName, "
                   "m.Title, m.Money, m.SenderType, m.MailType, m.HasPlus, m.State, m.SendTime, m.ExpireTime, "
                   "m:GetExpireTimeStr()"),
              "1|4294967295|Ann|Hi|5|2|1|1|1|4294967294|4294877296|1 days");
    // The list holds one entry, so index 1 is already outside it.
    EXPECT_EQ(Eval("return MailMgr:GetListMailInfo(1)"), "nil");
    // The script's assignments are made here, and the two checks after this show the C++ record
    // still holding its ID and title.
    Eval("local m = MailMgr:GetListMailInfo(0) m.ID = 1 m.Title = 'x'");
    EXPECT_EQ(mail->GetListMailInfo(0)->ID, 4294967295u) << "no setter reaches the record";
    EXPECT_STREQ(mail->GetListMailInfo(0)->Title, "Hi");

    // The id is a uint: -1 names the mail listed.
    ASSERT_TRUE(Lua("MailMgr:OpenMail(-1)"));
    // The -1 passed from the script goes out as id 4294967295, the mail listed above.
    EXPECT_EQ(MailSent(), Lines{R"({"msg": 19, "sub": 1, "id": 4294967295})"});
    ASSERT_EQ(FeedMail(R"({"msg": 130, "sub": 3, "id": 4294967295, "text": "hello", )"
                       R"("plus": [{"general": 2, "detail": 2, "count": 1}]})"),
              1);
    // Slots 0 through 5 give an object although only one attachment arrived; 6 and -1 fall outside
    // the six and give nil.
    EXPECT_EQ(Eval("local m = MailMgr:GetCurOpenedMail() return m.ID, m.Text, m.PlusNum, "
                   "tostring(m:GetPlusItemByIdx(0) ~= nil), tostring(m:GetPlusItemByIdx(5) ~= nil), "
                   "m:GetPlusItemByIdx(6), m:GetPlusItemByIdx(-1)"),
              "4294967295|hello|1|true|true|nil|nil");
    // FetchAll starts the fetching state with its step already marked answered, and CancelFetchAll
    // ends that state.
    ASSERT_TRUE(Lua("MailMgr:FetchAll()"));
    EXPECT_TRUE(mail->IsFetchingAll());
    EXPECT_TRUE(mail->IsStepAnswered());
    ASSERT_TRUE(Lua("MailMgr:CancelFetchAll()"));
    EXPECT_FALSE(mail->IsFetchingAll());
}

// ---------------------------------------------------------------- auction

TEST_F(MailAucBind, SearchesAndTheirTypeText)
{
    // An empty type text goes out as four -1; h, a uint, lands in its byte.
    ASSERT_TRUE(Lua("AucMgr:Search(1, 2, 3, 4, 5, '', 'sword', 'A', 'B', 6, 7, -1, 9, 10)"));
    // The type text made by FormatTypeReq(1, 2) becomes kind [1, 2, -1, -1]; this request carries
    // no second name, unlike Search.
    ASSERT_TRUE(Lua("AucMgr:SearchReq(1, 2, 3, 4, 5, AucMgr:FormatTypeReq(1, 2), 'w', 'C', 6, 7, 8, 9, 10)"));
    EXPECT_EQ(Sizes(), (std::vector<size_t>{kAuctionSearchBytes, kAuctionSearchReqBytes}));
    EXPECT_EQ(AucSent(),
              (Lines{R"({"msg": 20, "sub": 0, "a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "kind": [-1, -1, -1, -1], )"
                     R"("text": "sword", "name1": "A", "name2": "B", "i": 9, "j": 10, "f": 6, "g": 7, )"
                     R"("h": 255})",
                     R"({"msg": 20, "sub": 5, "a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "kind": [1, 2, -1, -1], )"
                     R"("text": "w", "name1": "C", "i": 9, "j": 10, "f": 6, "g": 7, "h": 8})"}));
}

TEST_F(MailAucBind, FormatHelpers)
{
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return AucMgr:FormatSeriesReq()", "-1"},
        {"return AucMgr:FormatSeriesReq(3)", "8"},
        {"return AucMgr:FormatSeriesReq(3, 2)", "5"},
        // The shift count is taken modulo 32.
        {"return AucMgr:FormatSeriesReq(35), AucMgr:FormatSeriesReq(31), AucMgr:FormatSeriesReq(-1, 4)",
         "8|-2147483648|-1"},
        {"return AucMgr:FormatTypeReq(1, 2), AucMgr:FormatTypeReq()", "1,2,-1,-1|-1,-1,-1,-1"},
    };
    // FormatSeriesReq(35) takes shift 35 mod 32 = 3 and gives 8, the same as FormatSeriesReq(3); a
    // shift of 31 lands on the sign bit and gives INT32_MIN.
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

TEST_F(MailAucBind, MoneyPast32BitsIsRefusedOrSaturated)
{
    // The 10,000,000 set next covers every price below except the one whose true product passes
    // 2^32.
    SGetMe()->GetTrade().Start(1, 3, 1000);   // a fee of 3 and 10 %
    List().SetMoney(10000000, 0, 0);
    sent.frames.clear();
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return AucMgr:GetTax(86401, 100), AucMgr:GetTax(86401, 2147483647)", "650|2147483647"},
        {"return AucMgr:GetReqTax(100, 4, 90000), AucMgr:GetReqTax(2147483647, 255, 90000)", "102|2147483647"},
    };
    // Inputs whose results would pass 2^31 come back as 2147483647, INT32_MAX, rather than a
    // wrapped value.
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    // 17,000,000 x 253 wraps to 6,032,704 in 32 bits, which the money would
    // cover.
    ASSERT_TRUE(Lua("AucMgr:AddReq('1,2,3,4', 7, 8, 9, 17000000, 253, 90000)"));
    // The true cost of 4,301,000,000 is beyond the 10,000,000 held, so no frame goes out even
    // though the wrapped product would fit.
    EXPECT_EQ(AucSent(), Lines{});
    ASSERT_TRUE(Lua("AucMgr:AddReq('1,2,3,4', 7, 8, 9, 100, 4, 90000)"));
    // 100 × 4 = 400 stays far below both the money held and 2^31, so the request is sent with its
    // kind text split into four numbers.
    EXPECT_EQ(AucSent(), Lines{R"({"msg": 20, "sub": 6, "kind": [1, 2, 3, 4], "values": [7, 8, 9], "price": 100, )"
                               R"("cnt": 4, "duration": 90000})"});
}

TEST_F(MailAucBind, RecordsAndItemsOfTheLastSearch)
{
    // Before any search, no auction records exist, yet GetReqItem gives objects up to index 6;
    // index 7 and index -1 give nil.
    EXPECT_EQ(Eval("return AucMgr:GetCurRecNum(), AucMgr:GetAucItem(0), AucMgr:GetAucDesc(0), "
                   "tostring(AucMgr:GetReqItem(6) ~= nil), AucMgr:GetReqItem(7), AucMgr:GetReqItem(-1), AucMgr:GetReqDesc(0)"),
              "0|nil|nil|true|nil|nil|nil");
    ASSERT_EQ(FeedAuc(R"({"msg": 131, "sub": 0, "a": 0, "b": 0, "c": 0, "offers": [)"
                      R"({"id": 4294967295, "seller": "Ann", "item": {"general": 2, "detail": 2, "count": 3}, )"
                      R"("compete": 10, "once": 20, "seconds": 7200}]})"),
              1);
    // 7200 seconds reads "2 hours", and with one offer listed, index 1 gives nil for both the item
    // and the description.
    EXPECT_EQ(Eval("local d = AucMgr:GetAucDesc(0) return AucMgr:GetCurRecNum(), d.RecordId, d.SellerName, "
                   "d.OneTimePrice, d.CompetePrice, d.LeftValidTime, tostring(AucMgr:GetAucItem(0) ~= nil), "
                   "AucMgr:GetAucItem(1), AucMgr:GetAucDesc(1)"),
              "1|4294967295|Ann|20|10|2 hours|true|nil|nil");
    // No setter: an assignment never reaches the record.
    Eval("AucMgr:GetAucDesc(0).OneTimePrice = 1");
    // The C++ record keeps its price of 20 after the script's assignment.
    EXPECT_EQ(auc->GetAucDesc(0)->OneTimePrice, 20);
    ASSERT_EQ(FeedAuc(R"({"msg": 131, "sub": 1, "a": 0, "b": 0, "c": 0, "requests": [)"
                      R"({"id": 5, "name": "Bo", "kind": "2,2,0,0", "cnt": 4, "locked": 1, "quality": 0, )"
                      R"("price": 10, "seconds": 90000}]})"),
              1);
    // 90000 seconds, just over one day, reads "2 days" here.
    EXPECT_EQ(Eval("local d = AucMgr:GetReqDesc(0) return AucMgr:GetCurReqRecNum(), d.RecordId, d.ReqName, "
                   "d.Price, d.Cnt, d.IsLocked, d.LeftValidTime, AucMgr:GetReqDesc(1)"),
              "1|5|Bo|10|4|1|2 days|nil");
}

} // namespace
