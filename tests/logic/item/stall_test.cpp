// The sale stall: message 111 built by the Python peer (tools/stall_codec.py)
// and handed to the item module in buffers of exactly its length, the
// stall's record, events and pools, and its requests read back by the peer.
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/pet_tables.h"
#include "config/text_filter.h"
#include "core/logic_pools.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "item/stall.h"
#include "player/player.h"
#include "tests/logic/item/item_move_fixture.h"
#include "tests/support/lua_event_log.h"
#include "tests/logic/world/codec_peer.h"
#include "world/pet/creature.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using listtest::kHerb;

// kUnit and kUnitPrice are written into the player settings in SetUp as player_sale_min_time and
// player_sale_min_price; the time and cost expectations below are multiples of them.
constexpr int32_t kUnit = 600;
constexpr int32_t kUnitPrice = 50;
// kSellerId is the other player whose stall is viewed; it shows up as "OpenView 31" and as the
// player field of ReqOpenView.
constexpr uint32_t kSellerId = 31;

// This __tostring hook lets the event log print a creature argument as "pet" followed by its id.
// The userdata is read as a box that holds the object pointer, and a null box or pointer prints
// "pet?".
int CreatureToString(lua_State* L)
{
    void* const* box = static_cast<void* const*>(lua_touserdata(L, 1));
    const SCreature* pet = box != nullptr ? static_cast<const SCreature*>(*box) : nullptr;
    lua_pushstring(L, pet != nullptr ? ("pet" + std::to_string(pet->GetID())).c_str() : "pet?");
    return 1;
}

// An item added (kind 0) of the herb, the test world's first template.
std::string ItemAdded(uint32_t id, int32_t price, const std::string& more = "", const std::string& kind = "1, 1")
{
    // The kind string is split at its first comma into general and detail. The detail keeps its
    // leading space, which the JSON reader ignores, so "1, 1" gives general 1 and detail 1.
    std::string general = kind.substr(0, kind.find(','));
    std::string detail = kind.substr(kind.find(',') + 1);
    // Extra fields in more, such as a "cut" for the peer, go into the outer object after the
    // record. The record always asks for a count of 7.
    return R"({"msg": 111, "kind": 0, "id": )" + std::to_string(id) + R"(, "price": )" + std::to_string(price) +
           R"(, "record": {"general": )" + general + R"(, "detail": )" + detail + R"(, "count": 7})" + more + "}";
}
std::string CreatureAdded(uint32_t id, int32_t price, int32_t templateId, const std::string& more = "")
{
    return R"({"msg": 111, "kind": 2, "id": )" + std::to_string(id) + R"(, "price": )" + std::to_string(price) +
           R"(, "record": {"template": )" + std::to_string(templateId) + R"(, "name": "Rex"})" + more + "}";
}
std::string Removed(int kind, uint32_t id, const std::string& more = "")
{
    // The kind picks the removal: the tests pass 1 to remove an item and 3 to remove a creature.
    return R"({"msg": 111, "kind": )" + std::to_string(kind) + R"(, "id": )" + std::to_string(id) + more + "}";
}

class StallTest : public movetest::MoveWorld {
protected:
    void SetUp() override
    {
        MoveWorld::SetUp();
        // An ASSERT inside MoveWorld::SetUp only leaves that function, so the check stops this
        // setup from building on a broken world.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(npcReady);
        // The creature pool is made here and freed in TearDown, after the world is torn down.
        ASSERT_EQ(1, SCreateCreaturePool(0));
        InstallPlayerCfg("[PlayerCommonVar]\r\nplayer_box_initsize=4\r\nplayer_sale_min_time=" +
                         std::to_string(kUnit) + "\r\nplayer_sale_min_price=" + std::to_string(kUnitPrice) + "\r\n");
        std::vector<itemtest::Cells> pets(2);
        pets[0][kCrtAttrName] = "Rex";
        pets[1][kCrtAttrName] = "Tom";
        // The creature template table gets two rows, named Rex and Tom, so creature templates
        // beyond that row count (9 below) are missing.
        InstallFixed(SCfgSlotOf(kCreatureName),
                     itemtest::Parse<STabConfigHelper>(gCreatureTemplateSetCreator,
                                                       itemtest::TabText(gCreatureTemplateSetCreator, pets)));
        // The filter's single entry "bad" is what turns into *** in the rename and intro tests.
        auto* filter = new STextFilter();
        filter->AddEntry(0, "bad", 0);
        filter->FinishLoading();
        InstallFixed(SCfgSlotOf(kTextFilterName), filter);
        // tolua_usertype creates the SCreature metatable first, so luaL_getmetatable finds a table
        // to add __tostring to. The pop then restores the stack.
        tolua_usertype(L(), "SCreature");
        luaL_getmetatable(L(), "SCreature");
        lua_pushcfunction(L(), CreatureToString);
        lua_setfield(L(), -2, "__tostring");
        lua_pop(L(), 1);
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnSaleEvent", "OnPlayerEvent"}).c_str()));
        auto& s = playertest::Strings();
        s[kStrSaleForbidden] = "Not now";
        s[kStrSaleNotAllowed] = "No stalls here";
        s[kStrSaleSystemSender] = "System";
        s[kStrSaleDefaultName] = "A stall of many fine wares";
        mgr = std::make_unique<SItemMgr>();
        // This baseline lets LiveItemsAdded count only the items the stall builds, not the ones
        // the world already holds.
        itemsBefore = g_Items.GetLiveCount();
        avatar = SGetNpc(SGetMe()->NpcIndex);
        ASSERT_NE(avatar, nullptr);
        // Requests and events produced during setup are dropped, so each test sees only its own.
        requests.frames.clear();
        ClearRaised();
    }
    void TearDown() override
    {
        // The stall is cleared first, while the player, the manager and the pools still exist, so
        // its items and creatures go back before anything they depend on is torn down.
        if (SGetMe() != nullptr)
            Sale().Clear();
        mgr.reset();
        MoveWorld::TearDown();
        g_CreaturePool.Free();
    }

    SPlayerSale& Sale() { return SGetMe()->GetPlayerSale(); }
    int Send(const Bytes& m) { return worldtest::SendExact(*mgr, m); }
    // The peer is called with a single JSON text, and the one frame it returns is the message.
    Bytes Encode(const std::string& json) { return worldtest::EncodeWithPeer("stall_codec.py", "stall", {json}).at(0); }
    int SendJson(const std::string& json) { return Send(Encode(json)); }
    // The requests sent since the last call, as the peer reads them.
    Lines Requests() { return worldtest::DecodeWithPeer("stall_codec.py", "decode", &requests.frames); }
    // The stall's events and the messages shown (a model NPC's own
    // representation and map events left out).
    Lines Log()
    {
        Lines out;
        // rfind with position 0 works as a starts-with test, so only sale events and runtime
        // messages are kept. Reading the log also empties it.
        for (const std::string& e : Raised())
            if (e.rfind("OnSaleEvent.", 0) == 0 || e.rfind("OnPlayerEvent.RuntimeMessage", 0) == 0)
                out.push_back(e);
        ClearRaised();
        return out;
    }
    int32_t LiveItemsAdded() const { return g_Items.GetLiveCount() - itemsBefore; }
    // The default of 601 seconds rounds up to two units, so the own stall runs for 1200 seconds.
    void OpenOwnStall(int32_t duration = 601)
    {
        Sale().OpenSale(duration);
        ClearRaised();
    }
    void Viewing()
    {
        Sale().OpenView(kSellerId);
        ClearRaised();
    }

    std::unique_ptr<SItemMgr> mgr;
    SNpc* avatar = nullptr;
    int32_t itemsBefore = 0;
};

// ---------------------------------------------------------------- time

TEST(StallTime, RoundsUpToWholeUnitsIn64Bits)
{
    struct Case {
        int32_t duration, unit, price;
        int64_t seconds, cost;
    };
    // Cases traced: 601 / 600 rounds up to 2 units, giving 1200 s at 2 x 50 = 100; durations of 0
    // or below still count as one unit; a unit of zero or below gives nothing. INT32_MAX / 600
    // rounds up to 3579140 units, and x 600 that is 2147484000, which is above INT32_MAX.
    const Case cases[] = {
        {601, 600, 50, 1200, 100},  // one second into the second unit
        {600, 600, 50, 600, 50},
        {0, 600, 50, 600, 50},      // at least one unit
        {-5000, 600, 50, 600, 50},
        {1, 1, 7, 1, 7},
        {601, 0, 50, 0, 0},         // no unit: neither time nor cost
        {601, -600, 50, 0, 0},
        // The rounded time passes the 32-bit range without wrapping.
        {INT32_MAX, 600, INT32_MAX, 2147484000LL, 3579140LL * INT32_MAX},
    };
    for (const Case& c : cases) {
        const SSaleTime t = SSaleTimeFor(c.duration, c.unit, c.price);
        EXPECT_EQ(t.seconds, c.seconds) << c.duration << " in units of " << c.unit;
        EXPECT_EQ(t.cost, c.cost) << c.duration << " in units of " << c.unit;
    }
}

TEST_F(StallTest, TimeKeysReadFromThePlayerSettingsAndMissingKeysGiveMinusOne)
{
    EXPECT_EQ(Sale().GetSaleMinTime(), kUnit);
    EXPECT_EQ(Sale().GetSaleTimeCost(), kUnitPrice);
    InstallPlayerCfg("[PlayerCommonVar]\r\nplayer_box_initsize=4\r\n");
    // With the two keys removed, both reads give -1, the same absent value the tables use.
    EXPECT_EQ(Sale().GetSaleMinTime(), -1);
    EXPECT_EQ(Sale().GetSaleTimeCost(), -1);
}

// ---------------------------------------------------------------- message 111

TEST_F(StallTest, ItemAddedBuildsAStallItemOfItsOwn)
{
    // A return of 1 means the message was accepted; 0 would mean it was refused.
    EXPECT_EQ(SendJson(ItemAdded(900, 120)), 1);
    SItem* item = Sale().FindSaleItem(900);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetUserPrice(), 120);
    EXPECT_EQ(item->GetItemCount(), 7);  // the net record's count
    EXPECT_EQ(item->kind.general, kHerb.general);
    EXPECT_EQ(item->kind.detail, kHerb.detail);
    EXPECT_EQ(LiveItemsAdded(), 1);
    // The stall item lives in the item pool but is never put into the player's own list.
    EXPECT_EQ(List().SearchID(900), nullptr);  // not one of the player's own
    EXPECT_EQ(Log(), (Lines{"OnSaleEvent.AddSale item900 120"}));
}

TEST_F(StallTest, MessagesCutShortOrOfUnknownKindAreRefusedWhole)
{
    struct Case {
        const char* what;
        std::string json;
    };
    // One item and one creature are placed first, so the test can show that refused messages leave
    // existing goods untouched.
    ASSERT_EQ(SendJson(ItemAdded(900, 1)), 1);
    ASSERT_EQ(SendJson(CreatureAdded(70, 1, 1)), 1);
    ClearRaised();
    const int32_t petsBefore = g_CreaturePool.GetLiveCount();
    // Each cut ends the frame short, including one cut that drops the item price and one that
    // leaves only the message byte. Every such frame must be refused as a whole, with no event and
    // nothing built.
    const Case cases[] = {
        {"item added at 482 bytes", ItemAdded(901, 5, R"(, "cut": 482)")},
        {"item added at 479 bytes (no price)", ItemAdded(901, 5, R"(, "cut": 479)")},
        {"creature added at 184 bytes", CreatureAdded(71, 5, 1, R"(, "cut": 184)")},
        {"creature added at 177 bytes", CreatureAdded(71, 5, 1, R"(, "cut": 177)")},
        {"item removed at 5 bytes", Removed(1, 900, R"(, "cut": 5)")},
        {"creature removed at 5 bytes", Removed(3, 70, R"(, "cut": 5)")},
        {"kind byte missing", Removed(1, 900, R"(, "cut": 1)")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendJson(c.json), 0) << c.what;
        EXPECT_EQ(Raised(), Lines{}) << c.what;
    }
    Bytes unknown = Encode(Removed(1, 900));
    // Byte 1 is the kind byte, as the one-byte cut above shows. Kinds 0 to 3 are the known ones,
    // so 4 must be refused.
    unknown[1] = 4;
    EXPECT_EQ(Send(unknown), 0);
    EXPECT_EQ(Sale().SaleItems().size(), 1u);
    EXPECT_EQ(Sale().SaleCreatures().size(), 1u);
    EXPECT_NE(Sale().FindSaleItem(900), nullptr);
    EXPECT_EQ(LiveItemsAdded(), 1);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), petsBefore);
    EXPECT_EQ(Raised(), Lines{});
}

TEST_F(StallTest, ItemsThatCannotBeBuiltAreSkipped)
{
    // A kind without template, and an item id 0 (an entry of id 0 is not
    // live, so the pool could never take it back).
    EXPECT_EQ(SendJson(ItemAdded(902, 5, "", "9, 9")), 1);
    EXPECT_EQ(SendJson(ItemAdded(0, 5)), 1);
    EXPECT_TRUE(Sale().SaleItems().empty());
    EXPECT_EQ(LiveItemsAdded(), 0);
    EXPECT_EQ(Raised(), Lines{});
}

TEST_F(StallTest, RemovedItemIsValidInsideItsEventAndReleasedAfterwards)
{
    ASSERT_EQ(SendJson(ItemAdded(900, 5)), 1);
    ASSERT_EQ(SendJson(ItemAdded(901, 6)), 1);
    // The index of the first stall item is kept, so the test can check afterwards that its pool
    // slot is no longer live.
    const int32_t index = Sale().SaleItems().front();
    ClearRaised();
    // The event handler reads the item: its id is still there.
    EXPECT_EQ(SendJson(Removed(1, 900)), 1);
    // The removal event still names item900, so the item is released only after its handlers have
    // run.
    EXPECT_EQ(Log(), (Lines{"OnSaleEvent.RmvSale item900"}));
    EXPECT_EQ(SGetLiveItem(index), nullptr);
    EXPECT_EQ(LiveItemsAdded(), 1);
    // An id the stall does not hold is ignored.
    EXPECT_EQ(SendJson(Removed(1, 900)), 1);
    EXPECT_EQ(Log(), Lines{});
    EXPECT_NE(Sale().FindSaleItem(901), nullptr);
}

TEST_F(StallTest, CreaturesAddedAndRemoved)
{
    const int32_t before = g_CreaturePool.GetLiveCount();
    EXPECT_EQ(SendJson(CreatureAdded(70, 900, 2)), 1);
    SCreature* pet = Sale().FindSaleCreature(70);
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->GetTemplateID(), 2);
    EXPECT_EQ(pet->GetSellPrice(), 900);
    // The record's name, not the template's, is the one the creature takes.
    EXPECT_STREQ(pet->GetName(), "Rex");  // the record's name over the template's
    EXPECT_EQ(Log(), (Lines{"OnSaleEvent.AddCreatureSale pet70 900"}));
    // Template 0 makes nothing; nor does a template the table lacks.
    EXPECT_EQ(SendJson(CreatureAdded(71, 5, 0)), 1);
    EXPECT_EQ(SendJson(CreatureAdded(72, 5, 9)), 1);
    EXPECT_EQ(Sale().SaleCreatures().size(), 1u);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), before + 1);
    EXPECT_EQ(Log(), Lines{});

    // Creature 71 was never built, so removing it raises nothing.
    EXPECT_EQ(SendJson(Removed(3, 71)), 1);
    EXPECT_EQ(Log(), Lines{});
    EXPECT_EQ(SendJson(Removed(3, 70)), 1);
    EXPECT_EQ(Log(), (Lines{"OnSaleEvent.RmvCreatureSale pet70"}));
    EXPECT_EQ(Sale().FindSaleCreature(70), nullptr);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), before);
}

// ---------------------------------------------------------------- open and close

TEST_F(StallTest, CloseSaleReleasesItemsCreaturesAndTheirNpcs)
{
    const int32_t petsBefore = g_CreaturePool.GetLiveCount();
    OpenOwnStall();
    ASSERT_EQ(SendJson(ItemAdded(900, 5)), 1);
    ASSERT_EQ(SendJson(ItemAdded(901, 5)), 1);
    ASSERT_EQ(SendJson(CreatureAdded(70, 5, 1)), 1);
    ASSERT_EQ(SendJson(CreatureAdded(71, 5, 2)), 1);
    // A script showed one of them: it has a model NPC now.
    const int32_t npcsBefore = g_NpcPool.GetLiveCount();
    // Showing the creature gives it a model NPC. Closing the stall must release that NPC along
    // with the creature.
    Sale().FindSaleCreature(70)->UpdateModelNpc(1);
    ASSERT_EQ(g_NpcPool.GetLiveCount(), npcsBefore + 1);
    Sale().OnChatMsg("Ann", "hello");
    Sale().EditIntro("Come in");
    ClearRaised();

    // Closing the stall releases every item, creature and model NPC, and resets the name, intro,
    // chat, duration and the avatar's shown name, all with a single CloseSale event.
    Sale().CloseSale();
    EXPECT_EQ(Log(), (Lines{"OnSaleEvent.CloseSale"}));
    EXPECT_EQ(LiveItemsAdded(), 0);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), petsBefore);
    EXPECT_EQ(g_NpcPool.GetLiveCount(), npcsBefore);
    EXPECT_EQ(Sale().GetState(), SPlayerSale::kStateNone);
    EXPECT_STREQ(Sale().GetName(), "");
    EXPECT_STREQ(Sale().GetIntro(), "");
    EXPECT_EQ(Sale().GetChatMsgCnt(kSaleChatTalk), 0);
    EXPECT_EQ(Sale().GetDuration(), 0);
    EXPECT_STREQ(avatar->m_szAppName, "");
}

TEST_F(StallTest, ClearingTheRecordGivesTheGoodsBackSilently)
{
    const int32_t petsBefore = g_CreaturePool.GetLiveCount();
    ASSERT_EQ(SendJson(ItemAdded(900, 5)), 1);
    ASSERT_EQ(SendJson(CreatureAdded(70, 5, 1)), 1);
    ClearRaised();
    // What the player's own clearing runs when the role leaves.
    Sale().Clear();
    EXPECT_EQ(LiveItemsAdded(), 0);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), petsBefore);
    EXPECT_EQ(Log(), Lines{});  // no events while the player goes
    EXPECT_EQ(Sale().GetOwner(), -1);
}

TEST_F(StallTest, OpenSaleRoundsTheTimeAndShowsTheStall)
{
    plat::SetTestClock(10000, 1700000123);
    Sale().OpenSale(601);
    // Opening the stall first closes whatever was open, then reports the raw 601. The stored
    // duration is the rounded 1200, and the open time comes from the second clock value.
    EXPECT_EQ(Log(), (Lines{"OnSaleEvent.CloseSale", "OnSaleEvent.OpenSale 601"}));
    EXPECT_EQ(Sale().GetState(), SPlayerSale::kStateOwn);
    EXPECT_EQ(Sale().GetDuration(), 1200);
    EXPECT_EQ(Sale().GetOpenTime(), 1700000123);
    // The default stall name is cut to 15 characters, and the avatar shows the same text.
    EXPECT_STREQ(Sale().GetName(), "A stall of many");  // 15 characters
    EXPECT_STREQ(avatar->m_szAppName, "A stall of many");
    EXPECT_STREQ(Sale().GetSellerName(), "Hero");

    // One second rounds up to a whole unit, so the event reports 600 and the duration grows from
    // 1200 to 1800.
    Sale().ExtendTime(1);
    EXPECT_EQ(Log(), (Lines{"OnSaleEvent.OnTimeExtend 600"}));
    EXPECT_EQ(Sale().GetDuration(), 1800);
}

TEST_F(StallTest, OpenViewWhileOwnStallIsOpenClosesItFirst)
{
    OpenOwnStall();
    // Viewing another stall closes the own stall, clears the avatar's shown name and resets the
    // duration to 0.
    Sale().OpenView(kSellerId);
    EXPECT_EQ(Log(), (Lines{"OnSaleEvent.CloseSale", "OnSaleEvent.OpenView 31"}));
    EXPECT_STREQ(avatar->m_szAppName, "");
    EXPECT_EQ(Sale().GetState(), SPlayerSale::kStateViewing);
    EXPECT_EQ(Sale().GetSellerId(), kSellerId);
    EXPECT_EQ(Sale().GetDuration(), 0);
    EXPECT_STREQ(Sale().GetSellerName(), "");  // the seller is not in view
    // Only the own stall's time grows.
    Sale().ExtendTime(600);
    EXPECT_EQ(Log(), Lines{});
}

TEST_F(StallTest, WithoutAvatarOpenAndCloseChangeNothing)
{
    OpenOwnStall();
    ASSERT_EQ(SendJson(ItemAdded(900, 5)), 1);
    const int32_t npc = SGetMe()->NpcIndex;
    // With no avatar index, both the close and the view do nothing: the own stall and its item
    // stay. The index is restored before the log is read, so TearDown sees the avatar again.
    SGetMe()->NpcIndex = -1;
    Sale().CloseSale();
    Sale().OpenView(kSellerId);
    EXPECT_EQ(Sale().GetState(), SPlayerSale::kStateOwn);
    EXPECT_EQ(Sale().SaleItems().size(), 1u);
    SGetMe()->NpcIndex = npc;
    EXPECT_EQ(Log(), (Lines{"OnSaleEvent.AddSale item900 5"}));
}

// ---------------------------------------------------------------- reports from the scripts

TEST_F(StallTest, ChatLinesGoToTheirChannel)
{
    // The sender that matches the system sender string goes to channel 0, and any other sender
    // goes to channel 1. The event carries the full texts, while the stored sender is cut to 16
    // characters and the message to 255.
    Sale().OnChatMsg("System", "stall opened");
    Sale().OnChatMsg("Abcdefghijklmnopqrstu", std::string(300, 'x').c_str());
    EXPECT_EQ(Log(), (Lines{"OnSaleEvent.ChatMsgCome 0 System stall opened",
                            "OnSaleEvent.ChatMsgCome 1 Abcdefghijklmnopqrstu " + std::string(300, 'x')}));
    EXPECT_EQ(Sale().GetChatMsgCnt(kSaleChatSystem), 1);
    EXPECT_EQ(Sale().GetChatMsgCnt(kSaleChatTalk), 1);
    EXPECT_STREQ(Sale().GetChatMsg(kSaleChatSystem, 0), "stall opened");
    EXPECT_STREQ(Sale().GetChatSender(kSaleChatTalk, 0), "Abcdefghijklmnop");  // 16 characters
    EXPECT_EQ(std::string(Sale().GetChatMsg(kSaleChatTalk, 0)), std::string(255, 'x'));
    struct Out {
        int32_t channel, i;
    };
    // A channel outside 0 and 1, or an index past the count or below 0, reads as an empty string.
    for (const Out o : {Out{2, 0}, Out{-1, 0}, Out{0, 1}, Out{1, -1}}) {
        EXPECT_STREQ(Sale().GetChatMsg(o.channel, o.i), "") << o.channel << "," << o.i;
        EXPECT_STREQ(Sale().GetChatSender(o.channel, o.i), "") << o.channel << "," << o.i;
    }
    EXPECT_EQ(Sale().GetChatMsgCnt(2), 0);
}

TEST_F(StallTest, RenameAndIntroAreFilteredAndCut)
{
    // Rename filters the text first and then cuts it to 15 characters for the stored name. The
    // event carries the whole filtered name.
    EXPECT_EQ(Sale().Rename("bad bargains galore"), 1);
    EXPECT_STREQ(Sale().GetName(), "*** bargains ga");
    EXPECT_EQ(Sale().EditIntro("no bad goods"), 1);
    EXPECT_STREQ(Sale().GetIntro(), "no *** goods");
    EXPECT_EQ(Log(), (Lines{"OnSaleEvent.SaleRename *** bargains galore", "OnSaleEvent.IntroChged"}));
    // The intro is cut to 255 characters.
    Sale().EditIntro(std::string(400, 'y').c_str());
    EXPECT_EQ(std::string(Sale().GetIntro()), std::string(255, 'y'));
}

TEST_F(StallTest, CountChangesAndIterators)
{
    ASSERT_EQ(SendJson(ItemAdded(900, 5)), 1);
    ASSERT_EQ(SendJson(ItemAdded(901, 6)), 1);
    ASSERT_EQ(SendJson(CreatureAdded(70, 5, 1)), 1);
    ClearRaised();
    Sale().ProcessItemCntChg(901, 3);
    // A count change for an id the stall does not hold is ignored and raises no event.
    Sale().ProcessItemCntChg(999, 3);
    EXPECT_EQ(Log(), (Lines{"OnSaleEvent.UpdateSale item901"}));
    EXPECT_EQ(Sale().FindSaleItem(901)->GetItemCount(), 3);

    Sale().BeginIterItems();
    EXPECT_EQ(Sale().NextIterItems()->GetID(), 900u);
    // An item that goes between two steps leaves the walk on solid ground.
    ASSERT_EQ(SendJson(Removed(1, 901)), 1);
    EXPECT_EQ(Sale().NextIterItems(), nullptr);
    Sale().BeginIterCreatures();
    EXPECT_EQ(Sale().NextIterCreatures()->GetID(), 70u);
    EXPECT_EQ(Sale().NextIterCreatures(), nullptr);
}

// ---------------------------------------------------------------- requests

TEST_F(StallTest, OpenRequestNeedsMoneyThenTheStallChecks)
{
    // Two units cost 100, so 99 is refused with nothing sent and nothing shown.
    List().SetMoney(99, 0, 0);  // two units of 50 cost 100
    ClearRaised();
    Sale().ReqOpenSale(601);
    EXPECT_EQ(Requests(), Lines{});
    EXPECT_EQ(Log(), Lines{});  // nothing shown for the money

    List().SetMoney(100, 0, 0);
    ClearRaised();
    Sale().ReqOpenSale(601);
    EXPECT_EQ(Requests(), Lines{});
    // With enough money but without kSaleAllowedFlag, the player is refused with a message and no
    // request is sent.
    EXPECT_EQ(Log(), (Lines{"OnPlayerEvent.RuntimeMessage No stalls here 2000 1"}));

    // When the player is allowed but the avatar is dead, the refusal shows the other message.
    SGetMe()->Attr[kAttrFlags] = kSaleAllowedFlag;
    avatar->m_nSync[kSyncStateFlags] |= kNpcStateDead;
    Sale().ReqOpenSale(601);
    EXPECT_EQ(Requests(), Lines{});
    EXPECT_EQ(Log(), (Lines{"OnPlayerEvent.RuntimeMessage Not now 2000 1"}));

    avatar->m_nSync[kSyncStateFlags] &= ~kNpcStateDead;
    Sale().ReqOpenSale(601);
    // The request carries the raw duration; rounding is done only for the money check.
    EXPECT_EQ(Requests(), (Lines{R"({"request": "ReqOpenUserSale", "duration": 601})"}));
}

TEST_F(StallTest, TimeExtensionNeedsACostOfOneToTheMoneyHeld)
{
    List().SetMoney(50, 0, 0);
    // 601 costs two units, which is 100 and more than the 50 held. 600 costs exactly the 50 held
    // and goes through.
    Sale().ReqTimeExtend(601);  // 100
    EXPECT_EQ(Requests(), Lines{});
    Sale().ReqTimeExtend(600);  // 50, all there is
    EXPECT_EQ(Requests(), (Lines{R"({"request": "ReqExtendTime", "duration": 600})"}));
    InstallPlayerCfg("[PlayerCommonVar]\r\nplayer_box_initsize=4\r\nplayer_sale_min_time=0\r\n"
                     "player_sale_min_price=50\r\n");
    // A zero unit makes the cost 0, and a cost of 0 is refused rather than sent for free.
    Sale().ReqTimeExtend(600);  // no unit: cost 0
    EXPECT_EQ(Requests(), Lines{});
}

TEST_F(StallTest, NoStallFromTheSaddle)
{
    SGetMe()->Attr[kAttrFlags] = kSaleAllowedFlag;
    // Message 70 of the avatar: figure part 6, the mount, to each value.
    struct Case {
        uint8_t mount;
        int32_t can;
    };
    // Mount values 2 and 7 block the stall and show "Not now"; 0 and 1 allow it and show nothing.
    for (const Case& c : {Case{2, 0}, Case{1, 1}, Case{7, 0}, Case{0, 1}}) {
        SCOPED_TRACE(int{c.mount});
        const Bytes figure = {70, 0, 0, 0, 0, 6, c.mount};
        ASSERT_TRUE(avatar->ApplyFigureParts(figure.data(), static_cast<uint32_t>(figure.size())));
        ClearRaised();
        EXPECT_EQ(Sale().CanSale(), c.can);
        EXPECT_EQ(Log(), c.can != 0 ? Lines{} : Lines{"OnPlayerEvent.RuntimeMessage Not now 2000 1"});
    }
}

TEST_F(StallTest, BuyingNeedsAnotherPlayersStallHoldingTheGoods)
{
    enum class Stall { Own, Viewed, Closed };
    struct Case {
        Stall stall;
        uint32_t item, creature;
        Lines sent;
    };
    const Lines bought = {R"({"request": "ReqUsBuy", "id": 900, "count": 2})",
                          R"({"request": "ReqUsBuyCreature", "id": 70})"};
    // Buying from the own stall sends nothing. A viewed stall sends nothing for ids it lacks and
    // sends both requests for goods it holds. After a close, goods that arrive afterwards can also
    // be bought.
    const Case cases[] = {
        {Stall::Own, 900, 70, {}},
        {Stall::Viewed, 999, 71, {}},
        {Stall::Viewed, 900, 70, bought},
        {Stall::Closed, 900, 70, bought},
    };
    for (const Case& c : cases) {
        // Each opening closes what was there; the goods arrive afterwards.
        if (c.stall == Stall::Own)
            Sale().OpenSale(600);
        else if (c.stall == Stall::Viewed)
            Sale().OpenView(kSellerId);
        else
            Sale().CloseSale();
        ASSERT_EQ(SendJson(ItemAdded(900, 5)), 1);
        ASSERT_EQ(SendJson(CreatureAdded(70, 5, 1)), 1);
        Sale().ReqBuyItem(c.item, 2);
        Sale().ReqBuyCreature(c.creature);
        EXPECT_EQ(Requests(), c.sent) << "stall " << static_cast<int>(c.stall) << " item " << c.item;
        // The stall is closed after each case, so the next case starts from no stall.
        Sale().CloseSale();
    }
}

TEST_F(StallTest, GoodsRequestsCheckThePlayersOwnLists)
{
    ASSERT_TRUE(Give(kHerb, 1, 500, 1, 0));
    SCreature* pet = SCreature::Create(80, 1);
    ASSERT_NE(pet, nullptr);
    // Straight into the list: its room depends on tables this world lacks.
    SGetMe()->GetCreatureList().pets.push_back(pet);
    // Ids missing from the player's item list (501) or creature list (81) send nothing; only the
    // held 500 and 80 go out.
    Sale().ReqAdd(501, 10);
    Sale().ReqAdd(500, 10);
    Sale().ReqAddCreature(81, 20);
    Sale().ReqAddCreature(80, 20);
    Sale().ReqRmv(500);
    Sale().ReqRmvCreature(80);
    Sale().ReqView(kSellerId);
    Sale().ReqClose();
    // The intro is sent unfiltered, unlike the rename request.
    Sale().ReqEditIntro("bad intro");  // the server filters it
    EXPECT_EQ(Requests(), (Lines{R"({"request": "ReqUsrGAdd", "id": 500, "price": 10})",
                                 R"({"request": "ReqUsrAddCreature", "id": 80, "price": 20})",
                                 R"({"request": "ReqUsrGRmv", "id": 500})",
                                 R"({"request": "ReqUsrRmvCreature", "id": 80})",
                                 R"({"request": "ReqOpenView", "player": 31})", R"({"request": "CloseDlg"})",
                                 R"({"request": "ReqSaleEditIntro", "text": "bad intro"})"}));
}

TEST_F(StallTest, RenameRequestFiltersACopyAndChatIsLimited)
{
    const std::string name = "bad shop";
    // The rename request filters a copy, so the caller's string still reads "bad shop".
    EXPECT_EQ(Sale().ReqRename(name.c_str()), 1);
    EXPECT_EQ(name, "bad shop");  // the caller's text is left alone
    // Chat text of 257 characters is refused, while 256 is sent whole.
    Sale().ReqChat(std::string(257, 'z').c_str());
    Sale().ReqChat(std::string(256, 'z').c_str());
    EXPECT_EQ(Requests(), (Lines{R"({"request": "ReqRenameUS", "name": "*** shop"})",
                                 R"({"request": "ReqSaleChat", "text": ")" + std::string(256, 'z') + "\"}"}));
}

} // namespace
