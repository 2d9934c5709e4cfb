// The mailbox: server messages 130 built by the Python peer, the requests of
// client message 19 read back by the same peer, the checks of a mail before
// it goes out, the attachment list and the automatic fetch on the test clock.
#include "social/mail_mgr.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/client_core.h"
#include "item/item.h"
#include "item/trade.h"
#include "sys/clock.h"
#include "tests/logic/item/player_item_list_fixture.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using listtest::Events;

// Function-local static, so the list outlives each test; SetUp clears it and installs a sink that
// appends every name the mail module reports, letting tests compare the recorded contacts in
// order.
std::vector<std::string>& Contacts()
{
    static std::vector<std::string> names;
    return names;
}

// Starts from the item-list tables and overrides the exchange attribute row by row, so every
// medicine template becomes tradeable and every quest template does not; the send checks rely on
// herbs passing and the note failing.
itemtest::ItemTables MailTables()
{
    itemtest::ItemTables t = listtest::ListTables();
    // Herbs and potions may change hands; notes may not.
    for (itemtest::Cells& row : t.templates["itemmedicine"])
        row[kItemAttrCanExchange] = "1";
    for (itemtest::Cells& row : t.templates["itemquest"])
        row[kItemAttrCanExchange] = "0";
    return t;
}

// SetUp order matters: the base world is built first, then swapped for one with the tradeable
// tables, then the player config, Lua event logger, message strings, contact sink and recording
// connection are installed before the mail module is created, so Init and every later send see
// them. The config gives a text tax of 10, a plus tax of 5 and a receive limit of 50, which the
// postage and limit checks below depend on.
class MailWorld : public listtest::ItemListWorld {
protected:
    void SetUp() override
    {
        ItemListWorld::SetUp();
        // The same small world, with tradeable templates.
        world.reset();
        world = std::make_unique<itemtest::ItemWorld>(MailTables());
        // The values here surface directly in the tests: GetFixTax returns 10 and GetMaxRcvCount
        // returns 50, and item postage for two items comes to 2 x 5 + 10.
        InstallPlayerCfg("[PlayerCommonVar]\r\nplayer_box_initsize=4\r\nplayer_sendmail_text_tax=10\r\n"
                         "player_sendmail_plus_tax=5\r\nplayer_recvmail_maxnum=50\r\n");
        Lua(zktest::LuaEventLoggerScript({"OnMailEvent", "OnPlayerEvent"}).c_str());
        tolua_usertype(L(), "SClientMailMgr");
        // These string ids are the ones the module shows; the texts are short so the logged
        // RuntimeMessage lines can be matched exactly, and ids 79, 80, 558 and 559 carry
        // printf-style formats filled by the notices.
        auto& s = playertest::Strings();
        s[44] = "refused";
        s[76] = "too poor";
        s[78] = "text too long";
        s[81] = "title too long";
        s[82] = "cannot exchange";
        s[79] = "%d new mails";
        s[80] = "mail from %s: %s";
        s[558] = "system mail from %s: %s";
        s[559] = "gm mail from %s: %s";
        s[115] = " days";
        s[2077] = "pay first";
        Contacts().clear();
        SSetMailContactSink([](const char* name) { Contacts().push_back(name); });
        SSetServerConnection(&connection);
        mail = std::make_unique<SClientMailMgr>();
        ASSERT_TRUE(mail->Init());
        // A large purse so that only the cases that set their own purse can fail for lack of
        // money.
        Money() = 100000;
        ClearRaised();
    }
    void TearDown() override
    {
        // The module is destroyed while the connection and contact sink are still installed, and
        // only then are they detached and the base world torn down.
        mail.reset();
        SSetServerConnection(nullptr);
        SSetMailContactSink(nullptr);
        ItemListWorld::TearDown();
    }

    // A reference into the bag box, so assigning to it sets the purse that the postage checks
    // read.
    int32_t& Money() { return List().Box(SPlayerItemList::kBagBox).money; }
    // Server messages built by the peer from their JSON form (one a line).
    static std::vector<Bytes> Peer(std::vector<std::string> json)
    {
        // The peer reads one message per line, so the multi-line raw JSON in the tests is
        // flattened to a single line before encoding.
        for (std::string& j : json)
            std::replace(j.begin(), j.end(), '\n', ' ');
        return worldtest::EncodeWithPeer("mail_codec.py", "mail", json);
    }
    // Encodes one message with the peer and hands exactly its bytes to the module; the tests
    // expect 1 when the message is handled and 0 when it is rejected.
    int Feed(const std::string& json) { return worldtest::SendExact(*mail, Peer({json})[0]); }
    // The mail events and the texts shown since the last call.
    Events Logged()
    {
        // rfind with a start of 0 is a prefix test, keeping only mail events and shown texts; the
        // raised list is cleared so the next call sees only newer events.
        Events out;
        for (const std::string& e : Raised())
            if (e.rfind("OnMailEvent.", 0) == 0 || e.rfind("OnPlayerEvent.RuntimeMessage", 0) == 0)
                out.push_back(e);
        ClearRaised();
        return out;
    }
    // The frames sent since the last call, as the peer reads them.
    std::vector<std::string> Sent()
    {
        // Each recorded frame becomes one hex line for the decoder, and the frames are cleared so
        // the next call reports only new sends; with no frames the tool is not run and an empty
        // list comes back.
        std::string input;
        for (const std::string& f : connection.frames)
            input += zktest::ToHex(f) + "\n";
        connection.frames.clear();
        if (input.empty())
            return {};
        const zktest::CommandResult r = zktest::RunTool("mail_codec.py", {"decode"}, input);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return zktest::Lines(r.out);
    }
    // A list of the mails given (JSON entries), the events cleared.
    void ListMails(const std::string& entries)
    {
        // A list reply with v 1 and w 2 around the given entries; it must be handled, and its
        // events are dropped so the test starts clean.
        ASSERT_EQ(Feed(R"({"msg": 130, "sub": 2, "v": 1, "w": 2, "entries": [)" + entries + "]}"), 1);
        ClearRaised();
    }
    // Mail `id` opened with `plus` attachments of herbs (count 1, 2, ...).
    void Open(uint32_t id, int plus, const std::string& text = "hello")
    {
        // For plus = 2 this builds two herb entries with counts 1 and 2, so an attachment's count
        // tells its original position after others are taken.
        std::string items;
        for (int i = 0; i < plus; ++i)
            items += std::string(i ? ", " : "") + R"({"general": 1, "detail": 1, "count": )" + std::to_string(i + 1) +
                     "}";
        ASSERT_EQ(Feed(R"({"msg": 130, "sub": 3, "id": )" + std::to_string(id) + R"(, "text": ")" + text +
                       R"(", "plus": [)" + items + "]}"),
                  1);
        ClearRaised();
    }
    // What the module holds, in one line.
    std::string State()
    {
        // Gives one comparable line; the open part appears only while a mail is open, and the
        // items count is the outgoing attachment list, so a rejected message must leave all three
        // unchanged.
        std::string s = "list " + std::to_string(mail->GetCurListCount());
        if (SClientMail* open = mail->GetCurOpenedMail())
            s += " open " + std::to_string(open->ID) + " plus " + std::to_string(open->PlusNum) + " money " +
                 std::to_string(open->Money) + " cost " + std::to_string(open->Cost);
        return s + " items " + std::to_string(mail->GetPlusHelper()->GetCurNum());
    }

    zktest::RecordingConnection connection;
    std::unique_ptr<SClientMailMgr> mail;
};

// ---------------------------------------------------------------- sending

TEST_F(MailWorld, SendMailChecksInOrder)
{
    // 961 and 962 are herbs in the item box, 963 a bound herb there, 964 a
    // herb in the store, 965 a note (never tradeable) in the item box.
    ASSERT_TRUE(Give(listtest::kHerb, 1, 961, kPosItemBox, 0));
    ASSERT_TRUE(Give(listtest::kHerb, 1, 962, kPosItemBox, 1));
    ASSERT_TRUE(Give(listtest::kHerb, 1, 963, kPosItemBox, 2));
    // Binding 963 makes it fail the exchange check although it is a herb in the item box.
    List().SearchID(963)->ChgBind(1);
    ASSERT_TRUE(Give(listtest::kHerb, 1, 964, kPosStore, 0));
    ASSERT_TRUE(Give(listtest::kNote, 1, 965, kPosItemBox, 3));
    // Money postage: 10% of the money plus a fee of 3.
    SGetMe()->GetTrade().Start(4242, 3, 1000);
    // One character past each limit: 255 and 511 are accepted in the last case, 256 and 512 are
    // refused.
    const std::string longTitle(256, 't'), longText(512, 'x');

    // The rows run in check order, so each row sets up only the fault it names while every earlier
    // check passes; for example, the own-name row also has an overlong title and text but still
    // reports "refused", which shows the receiver is checked first.
    struct Case {
        const char* what;
        const char* receiver;
        std::string title, text;
        int32_t money, cost;
        std::vector<uint32_t> items;
        int32_t purse;
        int32_t result;
        const char* shown;   // null: nothing shown
    } const cases[] = {
        {"own name first", "Hero", longTitle, longText, 5, 5, {}, 100000, 0, "refused"},
        {"title before text", "Bob", longTitle, longText, 0, 0, {}, 100000, 0, "title too long"},
        {"text", "Bob", "hi", longText, 0, 0, {}, 100000, 0, "text too long"},
        {"money and cost together are silent", "Bob", "hi", "x", 5, 5, {}, 100000, 0, nullptr},
        {"cost with negative money is silent", "Bob", "hi", "x", -1, 5, {}, 100000, 0, nullptr},
        {"negative money", "Bob", "hi", "x", -1, 0, {}, 100000, 0, "refused"},
        {"money above the limit", "Bob", "hi", "x", 100000001, 0, {}, 100000, 0, "refused"},
        {"cost above the limit before items", "Bob", "hi", "x", 0, 100000001, {}, 100000, 0, "refused"},
        {"item not held", "Bob", "hi", "x", 0, 0, {961, 999}, 100000, 0, "refused"},
        {"item in the store", "Bob", "hi", "x", 0, 0, {964}, 100000, 0, "refused"},
        {"bound item", "Bob", "hi", "x", 0, 0, {961, 963}, 100000, 0, "cannot exchange"},
        {"untradeable kind", "Bob", "hi", "x", 0, 0, {965}, 100000, 0, "cannot exchange"},
        {"cost without items", "Bob", "hi", "x", 0, 5, {}, 100000, 0, "refused"},
        // 1,000 + 103 + 10 = 1,113 for the money; the items 2 x 5 + 10.
        {"money postage one short", "Bob", "hi", "x", 1000, 0, {}, 1112, 0, "too poor"},
        {"money postage exact", "Bob", "hi", "x", 1000, 0, {}, 1113, 1, nullptr},
        {"item postage one short", "Bob", "hi", "x", 0, 0, {961, 962}, 19, 0, "too poor"},
        {"item postage exact", "Bob", "hi", "x", 0, 0, {961, 962}, 20, 1, nullptr},
        {"limits are inclusive", "Bob", std::string(255, 't'), std::string(511, 'x'), 0, 100000000, {961}, 100000,
         1, nullptr},
    };
    // Each row starts with an empty attachment list and its own purse, so earlier rows cannot leak
    // items or money into later ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mail->GetPlusHelper()->Clear();
        for (uint32_t id : c.items)
            mail->GetPlusHelper()->PushItem(id);
        Money() = c.purse;
        ClearRaised();
        EXPECT_EQ(mail->SendMail(c.receiver, c.title.c_str(), c.text.c_str(), c.money, c.cost), c.result);
        const Events shown = Logged();
        if (c.shown != nullptr)
            EXPECT_EQ(shown, Events{std::string("OnPlayerEvent.RuntimeMessage ") + c.shown + " 2000 0"});
        else
            EXPECT_TRUE(shown.empty());
        // A successful send writes exactly one frame and a refused one writes none, so the frame
        // count must equal the result.
        EXPECT_EQ(Sent().size(), static_cast<size_t>(c.result));
    }
}

// Duplicate ids go out once, in order of first appearance: pushing 962, 961, 962, 961 sends [962,
// 961].
TEST_F(MailWorld, SendMailWritesEachItemOnceAndRecordsTheReceiver)
{
    ASSERT_TRUE(Give(listtest::kHerb, 1, 961, kPosItemBox, 0));
    ASSERT_TRUE(Give(listtest::kHerb, 1, 962, kPosItemBox, 1));
    SClientMailPlusHelper& plus = *mail->GetPlusHelper();

    plus.PushItem(961);
    plus.PushItem(961);
    EXPECT_EQ(mail->SendMail("Bob", "Title", "Text", 0, 7), 1);
    plus.Clear();
    for (uint32_t id : {962u, 961u, 962u, 961u})
        plus.PushItem(id);
    // A receiver past 16 characters is cut to its field.
    EXPECT_EQ(mail->SendMail("AVeryLongNameOfSeventeen", "", "", 25, 0), 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          R"({"msg": 19, "sub": 6, "receiver": "Bob", "title": "Title", "money": 0, "cost": 7, )"
                          R"("ids": [961], "text": "Text"})",
                          R"({"msg": 19, "sub": 6, "receiver": "AVeryLongNameOfS", "title": "", "money": 25, )"
                          R"("cost": 0, "ids": [962, 961], "text": ""})"}));
    EXPECT_EQ(Contacts(), (std::vector<std::string>{"Bob", "AVeryLongNameOfSeventeen"}));
}

TEST_F(MailWorld, AttachmentList)
{
    ASSERT_TRUE(Give(listtest::kHerb, 1, 961, kPosItemBox, 0));
    SClientMailPlusHelper& plus = *mail->GetPlusHelper();
    // Ids 1 to 7 are pushed although the player holds none of them; pushing does not check
    // holding, only the cap of six.
    for (uint32_t id = 1; id <= 7; ++id)
        plus.PushItem(id);
    EXPECT_EQ(plus.GetCurNum(), 6) << "six accepted, the seventh dropped";
    EXPECT_EQ(plus.GetId(5), 6u);

    // PopItem removes by id, not by position: id 3 goes, while 0 and 99 match nothing, leaving ids
    // 1, 2, 4, 5, 6.
    plus.PopItem(3);
    plus.PopItem(0);
    plus.PopItem(99);
    ASSERT_EQ(plus.GetCurNum(), 5);
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < plus.GetCurNum(); ++i)
        ids.push_back(plus.GetId(i));
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 4, 5, 6}));

    // Only ids the player still holds cost postage.
    plus.Clear();
    plus.PushItem(961);
    plus.PushItem(961);
    plus.PushItem(5);
    EXPECT_EQ(plus.CalcTotalTax(), 10);
    // Both values come straight from the config installed in SetUp.
    EXPECT_EQ(mail->GetFixTax(), 10);
    EXPECT_EQ(mail->GetMaxRcvCount(), 50);

    // A list reply forgets the chosen items.
    ListMails(R"({"id": 1})");
    EXPECT_EQ(plus.GetCurNum(), 0);
}

// ---------------------------------------------------------------- server messages

TEST_F(MailWorld, ListAndNotices)
{
    // The event reports v, the number of entries (3) and w. Expiries are in seconds: 86,399 is
    // under a day and shows 1, 259,300 is just over three days and shows 3, and a negative expiry
    // also shows 1.
    EXPECT_EQ(Feed(R"({"msg": 130, "sub": 2, "v": 4, "w": -3, "entries": [
        {"id": 7, "sender": "Ann", "title": "Hi", "money": 50, "cost": 0, "mail_type": 1, "sender_type": 2,
         "state": 1, "has_plus": 1, "send_time": 99, "expire": 86399},
        {"id": 8, "expire": 259300}, {"id": 9, "expire": -5}]})"),
              1);
    EXPECT_EQ(Logged(), Events{"OnMailEvent.OnMailList 4 3 -3"});
    ASSERT_EQ(mail->GetCurListCount(), 3);
    const SClientListMailInfo& m = *mail->GetListMailInfo(0);
    EXPECT_EQ(m.ID, 7u);
    EXPECT_STREQ(m.SenderName, "Ann");
    EXPECT_STREQ(m.Title, "Hi");
    EXPECT_EQ(m.Money, 50);
    EXPECT_EQ(m.MailType, 1);
    EXPECT_EQ(m.SenderType, 2);
    EXPECT_EQ(m.State, 1);
    EXPECT_EQ(m.HasPlus, 1);
    EXPECT_EQ(m.SendTime, 99u);
    EXPECT_STREQ(m.GetExpireTimeStr(), "1 days") << "below one day shows 1";
    EXPECT_STREQ(mail->GetListMailInfo(1)->GetExpireTimeStr(), "3 days");
    EXPECT_STREQ(mail->GetListMailInfo(2)->GetExpireTimeStr(), "1 days");
    // Indexes outside 0 to count-1, including negative ones, give null.
    EXPECT_EQ(mail->GetListMailInfo(3), nullptr);
    EXPECT_EQ(mail->GetListMailInfo(-1), nullptr);

    // The count is announced once; the flag follows the count.
    const uint32_t before = mail->GetNoticeTime();
    plat::AdvanceTestClock(50);
    EXPECT_EQ(Feed(R"({"msg": 130, "sub": 0, "count": 3})"), 1);
    EXPECT_EQ(Feed(R"({"msg": 130, "sub": 0, "count": 4})"), 1);
    EXPECT_TRUE(mail->HasNewMail());
    EXPECT_EQ(mail->GetNoticeTime(), before + 50);
    EXPECT_EQ(Feed(R"({"msg": 130, "sub": 0, "count": 0})"), 1);
    EXPECT_FALSE(mail->HasNewMail());
    EXPECT_EQ(Logged(), (Events{"OnMailEvent.OnNewMailCount 3", "OnPlayerEvent.RuntimeMessage 3 new mails 2000 0",
                                "OnMailEvent.OnNewMailCount 4", "OnMailEvent.OnNewMailCount 0"}));

    // The notice's text by the flags: low bits first, then high bits.
    struct Case {
        int flags;
        const char* shown;
    } const cases[] = {{0x00, "mail from"}, {0x10, "system mail from"}, {0x01, "gm mail from"}, {0x11, "gm mail from"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(Feed(R"({"msg": 130, "sub": 1, "sender": "Ann", "title": "Gift", "flags": )" +
                       std::to_string(c.flags) + "}"),
                  1);
        EXPECT_EQ(Logged(), (Events{"OnMailEvent.OnNewMail",
                                    std::string("OnPlayerEvent.RuntimeMessage ") + c.shown + " Ann: Gift 2000 0"}));
        // Every notice raises the flag again, whatever the earlier count notice cleared.
        EXPECT_TRUE(mail->HasNewMail());
    }
    // A format that asks for more than the notice gives shows as plain text.
    playertest::Strings()[80] = "%s %s %d%n";
    EXPECT_EQ(Feed(R"({"msg": 130, "sub": 1, "sender": "Ann", "title": "Gift"})"), 1);
    EXPECT_EQ(Logged(), (Events{"OnMailEvent.OnNewMail", "OnPlayerEvent.RuntimeMessage %s %s %d%n 2000 0"}));
}

TEST_F(MailWorld, OpenMailAndTakeMoneyAndItems)
{
    ListMails(R"({"id": 7, "sender": "Ann", "money": 50, "has_plus": 1}, {"id": 8, "sender_type": 1, "state": 1})");
    // Id 99 is not in the list, so only the request for 7 goes out.
    mail->OpenMail(99);
    mail->OpenMail(7);
    EXPECT_EQ(Sent(), std::vector<std::string>{R"({"msg": 19, "sub": 1, "id": 7})"}) << "ids not listed send nothing";

    // Six attachments (2,838 bytes) are accepted.
    EXPECT_EQ(Feed(R"({"msg": 130, "sub": 3, "id": 7, "text": "hello", "plus": [
        {"general": 1, "detail": 1, "count": 1}, {"general": 1, "detail": 1, "count": 2},
        {"general": 1, "detail": 1, "count": 3}, {"general": 1, "detail": 1, "count": 4},
        {"general": 1, "detail": 1, "count": 5}, {"general": 1, "detail": 3, "count": 6}]})"),
              1);
    // Opening an unread mail marks list entry 0 read, so the list-change event precedes the opened
    // event.
    EXPECT_EQ(Logged(), (Events{"OnMailEvent.OnListMailChged 0", "OnMailEvent.OnMailOpened"}));
    EXPECT_EQ(Contacts(), std::vector<std::string>{"Ann"}) << "a player's mail records its sender";
    SClientMail* open = mail->GetCurOpenedMail();
    ASSERT_NE(open, nullptr);
    EXPECT_STREQ(open->Text, "hello");
    EXPECT_STREQ(open->SenderName, "Ann");
    EXPECT_EQ(open->State, 1);
    EXPECT_EQ(mail->GetListMailInfo(0)->State, 1);
    EXPECT_EQ(open->PlusNum, 6);
    // The sixth attachment has detail 3, which is the potion's, while the first five are herbs.
    EXPECT_EQ(open->GetPlusItemByIdx(5)->GetItemCount(), 6);
    EXPECT_EQ(open->GetPlusItemByIdx(5)->GetDetail(), listtest::kPotion.detail);
    EXPECT_EQ(open->GetPlusItemByIdx(6), nullptr);
    EXPECT_EQ(open->GetPlusItemByIdx(-1), nullptr);

    // Opening it again only repeats the event.
    mail->OpenMail(7);
    EXPECT_EQ(Logged(), Events{"OnMailEvent.OnMailOpened"});
    EXPECT_TRUE(Sent().empty());

    // Money taken.
    EXPECT_EQ(Feed(R"({"msg": 130, "sub": 4, "id": 7})"), 1);
    EXPECT_EQ(Logged(), (Events{"OnMailEvent.OnListMailChged 0", "OnMailEvent.OnCurMailChged"}));
    EXPECT_EQ(State(), "list 2 open 7 plus 6 money 0 cost 0 items 0");

    // Attachments taken: the later ones move down.
    EXPECT_EQ(Feed(R"({"msg": 130, "sub": 5, "id": 7, "index": 1})"), 1);
    EXPECT_EQ(Logged(), Events{"OnMailEvent.OnCurMailChged"});
    std::vector<int32_t> counts;
    for (int32_t i = 0; i < open->PlusNum; ++i)
        counts.push_back(open->GetPlusItemByIdx(i)->GetItemCount());
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 3, 4, 5, 6}));
    // An index past the count moves nothing but still counts one taken.
    EXPECT_EQ(Feed(R"({"msg": 130, "sub": 5, "id": 7, "index": 9})"), 1);
    EXPECT_EQ(open->PlusNum, 4);
    EXPECT_EQ(open->GetPlusItemByIdx(3)->GetItemCount(), 5);
    // After the last attachment goes, HasPlus is cleared on both the open mail and its list entry,
    // and the list change is raised before the current-mail change.
    for (int i = 0; i < 4; ++i)
        Feed(R"({"msg": 130, "sub": 5, "id": 7, "index": 0})");
    EXPECT_EQ(open->PlusNum, 0);
    EXPECT_EQ(open->HasPlus, 0);
    EXPECT_EQ(mail->GetListMailInfo(0)->HasPlus, 0);
    const Events last = Logged();
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(Events(last.end() - 2, last.end()),
              (Events{"OnMailEvent.OnListMailChged 0", "OnMailEvent.OnCurMailChged"}));
    // A repeated answer for an empty mail never counts below 0.
    EXPECT_EQ(Feed(R"({"msg": 130, "sub": 5, "id": 7, "index": 0})"), 1);
    EXPECT_EQ(open->PlusNum, 0);
    EXPECT_EQ(Logged(), Events{"OnMailEvent.OnCurMailChged"});

    // Another mail's answers leave the open one alone; a GM's mail records
    // no contact.
    Feed(R"({"msg": 130, "sub": 3, "id": 8, "text": "x"})");
    EXPECT_EQ(Logged(), Events{"OnMailEvent.OnMailOpened"}) << "already read: no list change";
    EXPECT_EQ(Contacts().size(), 1u);
    EXPECT_EQ(Feed(R"({"msg": 130, "sub": 5, "id": 7, "index": 0})"), 1);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(MailWorld, RequestsOnTheWire)
{
    // The first request carries both numbers and the filter name as given.
    mail->FetchList(3, 1, "Ann");
    ListMails(R"({"id": 7, "cost": 5}, {"id": 8, "has_plus": 1})");
    // Mail 7 still has a cost of 5, so deleting it shows "pay first" and sends nothing; 99 is not
    // listed and also sends nothing.
    mail->DelMail(7);
    EXPECT_EQ(Logged(), Events{"OnPlayerEvent.RuntimeMessage pay first 2000 0"});
    mail->DelMail(8);
    mail->DelMail(99);
    Open(8, 1);
    // The open mail carries no money, so no request is written.
    mail->FetchMoney();   // nothing to take
    mail->FetchPlus(0, 3, 250);
    // Returning a mail empties the list, closes the open mail and clears the attachments, so the
    // second return finds nothing and sends nothing.
    mail->ReturnMail(8);
    EXPECT_EQ(State(), "list 0 items 0") << "a returned mail resets the mailbox";
    mail->ReturnMail(8);
    EXPECT_EQ(Sent(), (std::vector<std::string>{R"({"msg": 19, "sub": 0, "first": 3, "second": 1, "filter": "Ann"})",
                                                R"({"msg": 19, "sub": 4, "id": 8})",
                                                R"({"msg": 19, "sub": 3, "index": 0, "box": 3, "slot": 250})",
                                                R"({"msg": 19, "sub": 5, "id": 8})"}));
    // Without a connection nothing goes out and nothing fails.
    SSetServerConnection(nullptr);
    // With the connection removed the call returns without writing any frame.
    mail->FetchList(0);
    EXPECT_TRUE(Sent().empty());
}

// Messages cut short or counting more than they carry change nothing and
// are read only inside their bytes (each is handed over in a buffer of
// exactly its length).
TEST_F(MailWorld, TruncatedAndOverCountedMessagesChangeNothing)
{
    // The state captured here includes an open mail with two attachments and one pushed item, so
    // any partial change by a bad message shows up in State or in attachment 1's count.
    ListMails(R"({"id": 7, "has_plus": 1}, {"id": 8})");
    Open(7, 2);
    mail->GetPlusHelper()->PushItem(5);
    const std::string before = State();
    const char* bad[] = {
        R"({"msg": 130, "sub": 0, "cut": 3})",
        R"({"msg": 130, "sub": 1, "sender": "Ann", "cut": 19})",
        R"({"msg": 130, "sub": 2, "count": 3, "entries": [{"id": 1}, {"id": 2}]})",
        R"({"msg": 130, "sub": 2, "entries": [{"id": 1}], "cut": 301})",
        R"({"msg": 130, "sub": 2, "count": -1, "entries": []})",
        R"({"msg": 130, "sub": 2, "cut": 6})",
        R"({"msg": 130, "sub": 3, "id": 8, "text": "abc", "text_len": 5})",
        R"({"msg": 130, "sub": 3, "id": 8, "text": "abc", "text_len": -1})",
        R"({"msg": 130, "sub": 3, "id": 8, "text": "abc", "plus": [{}], "cut": 482})",
        R"({"msg": 130, "sub": 3, "id": 8, "text": "abc", "plus": [{}], "plus_len": 946})",
        R"({"msg": 130, "sub": 3, "id": 99, "text": "abc"})",
        R"({"msg": 130, "sub": 3, "cut": 9})",
        R"({"msg": 130, "sub": 4, "id": 7, "cut": 5})",
        R"({"msg": 130, "sub": 4, "id": 99})",
        R"({"msg": 130, "sub": 5, "id": 7, "cut": 9})",
        R"({"msg": 130, "sub": 6})",
        R"({"msg": 130, "sub": 255})",
        R"({"msg": 130, "sub": 0, "cut": 1})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        // Every bad message is refused, leaves the state and the open mail's second attachment
        // untouched, and raises no event.
        EXPECT_EQ(Feed(json), 0);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(mail->GetCurOpenedMail()->GetPlusItemByIdx(1)->GetItemCount(), 2);
        EXPECT_TRUE(Logged().empty());
    }

    // Seven attachments (3,311 bytes) close the open mail and open nothing.
    std::string seven;
    for (int i = 0; i < 7; ++i)
        seven += std::string(i ? ", " : "") + "{}";
    EXPECT_EQ(Feed(R"({"msg": 130, "sub": 3, "id": 8, "text": "a", "plus": [)" + seven + "]}"), 0);
    EXPECT_EQ(State(), "list 2 items 0");
    EXPECT_TRUE(Logged().empty());
}

// ---------------------------------------------------------------- automatic fetch

TEST_F(MailWorld, AutomaticFetchTakesMoneyThenItemsEachAfterTheAnswer)
{
    // The list reply and the open both happen at the same clock time, which the fetch waits on.
    ListMails(R"({"id": 7, "money": 50, "has_plus": 1})");
    Open(7, 2);
    mail->FetchAll();
    // Not within 200 ms of the reset the list reply made.
    plat::AdvanceTestClock(200);
    mail->OnTick();
    EXPECT_TRUE(Sent().empty());
    plat::AdvanceTestClock(1);

    const std::string money = R"({"msg": 19, "sub": 2})";
    // Every item request asks for index 0, because each taken attachment moves the later ones
    // down.
    const std::string item0 = R"({"msg": 19, "sub": 3, "index": 0, "box": 14, "slot": 255})";
    struct Step {
        const char* answer;   // null: none, just a tick
        std::vector<std::string> sent;
    } const steps[] = {
        {nullptr, {money}},
        {nullptr, {}},   // waits for the server
        {R"({"msg": 130, "sub": 4, "id": 7})", {item0}},
        {nullptr, {}},
        {R"({"msg": 130, "sub": 5, "id": 7, "index": 0})", {item0}},
    };
    // Each step sends at most one request and then waits for the server's answer before the next;
    // the fetch stays running throughout.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.answer != nullptr ? s.answer : "tick");
        if (s.answer != nullptr)
            Feed(s.answer);
        mail->OnTick();
        EXPECT_EQ(Sent(), s.sent);
        EXPECT_TRUE(mail->IsFetchingAll());
    }
    // The answer for the last attachment leaves nothing to take, so the next tick ends the fetch,
    // raises the done event and sends nothing.
    Feed(R"({"msg": 130, "sub": 5, "id": 7, "index": 0})");
    ClearRaised();
    mail->OnTick();   // nothing left
    EXPECT_FALSE(mail->IsFetchingAll());
    EXPECT_EQ(Logged(), Events{"OnMailEvent.OnAutoFetchDone"});
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MailWorld, AutomaticFetchEndsAtOnce)
{
    // A cost of 100 with a purse of 99, or no open mail, ends the fetch on its first tick with the
    // done event and no request.
    struct Case {
        const char* what;
        int32_t purse;
        bool open;
    } const cases[] = {{"the cost cannot be paid", 99, true}, {"no mail open", 100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListMails(R"({"id": 7, "cost": 100, "has_plus": 1})");
        if (c.open)
            Open(7, 1);
        Money() = c.purse;
        mail->FetchAll();
        plat::AdvanceTestClock(1000);
        mail->OnTick();
        EXPECT_FALSE(mail->IsFetchingAll());
        EXPECT_EQ(Logged(), Events{"OnMailEvent.OnAutoFetchDone"});
        EXPECT_TRUE(Sent().empty());
    }
    // Cancelling a fetch that does not run raises nothing.
    mail->CancelFetchAll();
    EXPECT_TRUE(Logged().empty());
}

// Known result codes map to their string ids; code 20 maps to 2985, while kMailStrNum and -1 give
// 0.
TEST(MailResultStrings, TableOfStringIds)
{
    struct Case {
        int32_t code, id;
    } const cases[] = {{kMailOpSucess, 27}, {kMailOpNotenouphMoney, 76}, {kMailOpItemcannotExchage, 82},
                       {kMailStrNewmailCount, 79}, {kMailStrNewmail, 80}, {20, 2985}, {kMailStrNum, 0}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SMailResultStringId(c.code), c.id) << c.code;
}

} // namespace
