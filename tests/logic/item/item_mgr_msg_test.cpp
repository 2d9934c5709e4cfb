/*
 * Drives the item manager's message handler from end to end. Each test writes JSON descriptions of
 * server messages, and the Python codec peer turns them into exact byte buffers. Those buffers go
 * through SendExact, and the test then checks the local player's item list, the pool's live count,
 * the script events raised and the sounds played. The fixture builds the player core, registers
 * the tolua user types, creates the item world from the fixture tables and enters the game before
 * any test runs. Teardown ends the game before the world and its pool are reset.
 */
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/logic_pools.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "tests/logic/item/item_fixture.h"
#include "tests/logic/player/player_test_util.h"
#include "tests/support/fakes/recording_graphic.h"
#include "core/client_interface.h"
#include "config/item_settings.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::string>;

// Messages of the Python peer, one JSON object each; in runs of 100, so
// the peer's answer never fills the pipe while it is still being fed.
std::vector<Bytes> Peer(const std::vector<std::string>& messages)
{
    std::vector<Bytes> out;
    // Each run of up to 100 messages is encoded by one peer call, and the results are appended in
    // order, so out[i] still matches messages[i]; for 250 messages the runs are 0–99, 100–199 and
    // 200–249.
    for (size_t at = 0; at < messages.size(); at += 100) {
        const std::vector<std::string> run(messages.begin() + static_cast<std::ptrdiff_t>(at),
                                           messages.begin() + static_cast<std::ptrdiff_t>(std::min(at + 100, messages.size())));
        for (Bytes& m : worldtest::EncodeWithPeer("item_codec.py", "item", run))
            out.push_back(std::move(m));
    }
    return out;
}
// Encodes one message; at(0) throws std::out_of_range instead of reading an element that is not
// there if the peer returns nothing.
Bytes Peer1(const std::string& message) { return Peer({message}).at(0); }

// Builds an add message (msg 104) for the item with this id, kind, place, column and count. The
// gain reappears in the OnItemGained event. The text in `more` is spliced in just before the
// closing brace, so it must start with a comma, as in ", \"cut\": 15".
std::string AddJson(int gain, uint32_t id, const SItemKind& k, int place, int column, int count,
                    const std::string& more = "")
{
    return "{\"msg\": 104, \"gain\": " + std::to_string(gain) + ", \"id\": " + std::to_string(id) +
           ", \"general\": " + std::to_string(k.general) + ", \"detail\": " + std::to_string(k.detail) +
           ", \"particular\": " + std::to_string(k.particular) + ", \"level\": " + std::to_string(k.level) +
           ", \"place\": " + std::to_string(place) + ", \"column\": " + std::to_string(column) +
           ", \"count\": " + std::to_string(count) + more + "}";
}

// The local player in the game with the item tables of the item tests, the
// item module and a string table for the gain texts. Items handed to the
// scripts show as "item" in the event log.
class ItemMgrMsg : public playertest::PlayerCore {
protected:
    void SetUp() override
    {
        // PlayerCore's setup must report initOk of 1 before anything below touches the Lua state
        // or the player.
        PlayerCore::SetUp();
        ASSERT_EQ(initOk, 1);
        // PeekSecret later reads records with tolua_tousertype, relying on the
        // SPlayerSecretItemInfo type registered here before the world is built.
        tolua_usertype(L(), "SItem");
        tolua_usertype(L(), "SPlayerSecretItemInfo");
        tolua_usertype(L(), "SItemMgr");
        m_world = std::make_unique<itemtest::ItemWorld>(itemtest::FixtureTables());
        // Entering creates the local player, so SGetMe returns non-null and its item list can be
        // cached for the tests.
        Enter();
        me = SGetMe();
        list = &me->GetItemList();
        // "picked up %s" is the text that appears in the RuntimeMessage when the robe arrives with
        // gain 3 in the occupied-place test.
        playertest::Strings()[10] = "gained %s";
        playertest::Strings()[11] = "picked up %s";
        // Events raised during setup are dropped, so each test's log starts empty.
        ClearRaised();
    }
    void TearDown() override
    {
        // The player lets its items go while the pool still exists.
        if (SGetClientCore() != nullptr) {
            SGetClientCore()->EndGame();
            SDeleteClientCore();
        }
        // PlayerCore goes first, and the world with its pool is reset last.
        PlayerCore::TearDown();
        m_world.reset();
    }

    SItemMgr& Mgr() { return m_world->Mgr(); }
    // Returns the handler's answer. The tests expect 1 for a message that was read, even one that
    // changes nothing, and 0 for an id without a handler or a rejected buffer.
    int Deliver(const Bytes& m) { return worldtest::SendExact(Mgr(), m); }
    Events DeliverAndLog(const Bytes& m)
    {
        ClearRaised();
        Deliver(m);
        Events out;
        // Lua prints userdata as an address that differs between runs, so each address is replaced
        // by "item" before the logs are compared.
        static const std::regex user("userdata: 0x[0-9a-f]+");
        for (const std::string& e : Raised())
            out.push_back(std::regex_replace(e, user, "item"));
        return out;
    }
    // Counts the items taken from the global pool; an unchanged value shows that refused or
    // removed items were released.
    static int32_t Live() { return g_Items.GetLiveCount(); }

    std::unique_ptr<itemtest::ItemWorld> m_world;
    SPlayer* me = nullptr;
    // Cached in SetUp and pointing into the local player, so it stays valid only while that player
    // exists.
    SPlayerItemList* list = nullptr;
};

TEST_F(ItemMgrMsg, AddPutsTheItemInItsPlace)
{
    // Gain 1 puts a herb of 7 in place 1, column 3; gain 0 with place 0 puts the blade in
    // equipment part 0.
    const auto m = Peer({AddJson(1, 501, itemtest::kHerb, 1, 3, 7), AddJson(0, 502, itemtest::kBlade, 0, 0, 1)});
    EXPECT_EQ(Deliver(m[0]), 1);
    EXPECT_EQ(Deliver(m[1]), 1);
    SItem* herb = list->SearchID(501);
    ASSERT_NE(herb, nullptr);
    EXPECT_EQ(herb, list->GetItemByPlace(1, 3));
    EXPECT_EQ(herb->GetItemCount(), 7);
    // The kind fields travel in the message, so the detail read back is the one kHerb carries.
    EXPECT_EQ(herb->GetDetail(), 1);
    EXPECT_EQ(list->SearchID(502), list->GetEquipment(0));
    EXPECT_EQ(Live(), 2);
}

TEST_F(ItemMgrMsg, AnOccupiedPlaceIsEmptiedBeforeTheNewItemArrives)
{
    Deliver(Peer1(AddJson(1, 501, itemtest::kHerb, 1, 3, 7)));
    // The robe 601 lands where herb 501 sits. The herb's clear and removal events come first, then
    // the new item's box change, its gain text and its combat notice, in this exact order.
    const Events events = DeliverAndLog(Peer1(AddJson(3, 601, itemtest::kRobe, 1, 3, 1)));
    const Events want = {
        "OnItemEvent.ItemBoxChged 1 3 nil", "OnItemEvent.OnItemRmv 501", "OnItemEvent.OnItemPostRmv 501",
        "OnItemEvent.ItemBoxChged 1 3 item", "OnPlayerEvent.RuntimeMessage picked up Robe 2000 1",
        "OnItemEvent.OnItemGained item 3", "OnCombatEvent.Item item 77",
    };
    EXPECT_EQ(events, want);
    EXPECT_EQ(list->SearchID(501), nullptr);
    EXPECT_EQ(list->GetItemByPlace(1, 3), list->SearchID(601));
    EXPECT_EQ(Live(), 1) << "the old item went back to the pool";
}

TEST_F(ItemMgrMsg, IdZeroOrCountZeroEmptiesThePlaceAndCreatesNothing)
{
    struct Case {
        const char* what;
        uint32_t id;
        int count;
    } cases[] = {{"id 0", 0, 5}, {"count 0", 602, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The herb is added again for each case, since the previous case emptied the slot.
        Deliver(Peer1(AddJson(1, 501, itemtest::kHerb, 1, 3, 7)));
        ASSERT_EQ(Live(), 1);
        const Events events = DeliverAndLog(Peer1(AddJson(1, c.id, itemtest::kHerb, 1, 3, c.count)));
        EXPECT_EQ(events, (Events{"OnItemEvent.ItemBoxChged 1 3 nil", "OnItemEvent.OnItemRmv 501",
                                  "OnItemEvent.OnItemPostRmv 501"}));
        EXPECT_EQ(list->GetItemByPlace(1, 3), nullptr);
        EXPECT_EQ(list->SearchID(602), nullptr);
        EXPECT_EQ(Live(), 0);
    }
}

TEST_F(ItemMgrMsg, AnItemTheListRefusesGoesBackToThePool)
{
    // Place 10 takes no items; a kind without template makes none.
    struct Case {
        const char* what;
        std::string msg;
    } cases[] = {{"place 10", AddJson(1, 700, itemtest::kHerb, 10, 0, 1)},
                 {"no template", AddJson(1, 701, {1, 9, 9, 9}, 1, 0, 1)},
                 {"part 31", AddJson(0, 702, itemtest::kBlade, 0, 31, 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler still answers 1: the message was read, and only the item is given back.
        EXPECT_EQ(Deliver(Peer1(c.msg)), 1);
        EXPECT_EQ(Live(), 0);
    }
}

TEST_F(ItemMgrMsg, The811thItemIsRefusedAndReleased)
{
    // Every open slot of the places that take any item, and the equipment.
    struct Slot {
        int place, column;
    };
    std::vector<Slot> slots;
    // These places with their sizes at row 1, plus the 31 equipment parts, must give more slots
    // than kMaxItems, so that one slot is left free for the overflowing add.
    for (int place : {1, 2, 3, 4, 7, 8, 9, 11, 12, 13})
        for (int column = 0; column < list->GetSizeByPlace(place, 1); ++column)
            slots.push_back({place, column});
    for (int part = 0; part < 31; ++part)
        slots.push_back({0, part});
    ASSERT_GT(slots.size(), SPlayerItemList::kMaxItems);
    auto add = [](uint32_t id, const Slot& s) {
        return s.place == 0 ? AddJson(0, id, itemtest::kBlade, 0, s.column, 1)
                            : AddJson(1, id, itemtest::kHerb, s.place, s.column, 1);
    };
    std::vector<std::string> adds;
    // Ids 1000, 1001 and onward fill the first kMaxItems slots, bringing the list to its limit.
    for (size_t i = 0; i < SPlayerItemList::kMaxItems; ++i)
        adds.push_back(add(static_cast<uint32_t>(1000 + i), slots[i]));
    // A replacement keeps the count where it is, so it is allowed.
    adds.push_back(AddJson(1, 5000, itemtest::kHerb, slots[0].place, slots[0].column, 1));
    // The next free slot gets id 6000, which would take the list past its limit.
    adds.push_back(add(6000, slots[SPlayerItemList::kMaxItems]));
    const auto msgs = Peer(adds);
    // The last message is held back, so the full state can be checked before it arrives.
    for (size_t i = 0; i + 1 < msgs.size(); ++i)
        Deliver(msgs[i]);
    EXPECT_EQ(Live(), static_cast<int32_t>(SPlayerItemList::kMaxItems));
    EXPECT_NE(list->SearchID(5000), nullptr);
    // Item 5000 took slot 0 from item 1000, so 1000 is gone while the live count stays at
    // kMaxItems.
    EXPECT_EQ(list->SearchID(1000), nullptr);

    EXPECT_EQ(Deliver(msgs.back()), 1);
    EXPECT_EQ(Live(), static_cast<int32_t>(SPlayerItemList::kMaxItems)) << "the refused item went back to the pool";
    EXPECT_EQ(list->SearchID(6000), nullptr);
}

TEST_F(ItemMgrMsg, DeleteAndClearRemoveAndRelease)
{
    Deliver(Peer1(AddJson(1, 501, itemtest::kHerb, 1, 3, 7)));
    Deliver(Peer1(AddJson(1, 502, itemtest::kHerb, 1, 4, 7)));
    Deliver(Peer1(AddJson(0, 503, itemtest::kBlade, 0, 0, 1)));
    // Deletes 501 with reason 4, deletes an unknown id, clears place 1 column 4, clears equipment
    // part 0, and finally clears place 1 column 4 again with a row field.
    const auto m = Peer({R"({"msg": 106, "id": 501, "reason": 4})", R"({"msg": 106, "id": 9999})",
                         R"({"msg": 107, "place": 1, "column": 4})", R"({"msg": 107, "place": 0, "column": 0})",
                         R"({"msg": 107, "place": 1, "column": 4, "row": 1})"});
    // Index 1 is checked, so exactly one event comes before the removal of 501.
    EXPECT_EQ(DeliverAndLog(m[0]).at(1), "OnItemEvent.OnItemRmv 501");
    EXPECT_EQ(Live(), 2);
    EXPECT_TRUE(DeliverAndLog(m[1]).empty()) << "an id the list does not hold";
    Deliver(m[2]);
    EXPECT_EQ(list->SearchID(502), nullptr);
    Deliver(m[3]);
    EXPECT_EQ(list->GetEquipment(0), nullptr);
    EXPECT_EQ(Live(), 0);
    // The third message already emptied this slot, so clearing it again raises no events.
    EXPECT_TRUE(DeliverAndLog(m[4]).empty());
}

TEST_F(ItemMgrMsg, ServerMoveGoesThroughTheMoveStep)
{
    Deliver(Peer1(AddJson(1, 501, itemtest::kHerb, 1, 3, 7)));
    // Moving column 3 to column 5 in place 1 leaves the source empty and the same item at the
    // destination.
    EXPECT_EQ(Deliver(Peer1(R"({"msg": 108, "src_place": 1, "src_column": 3, "dst_place": 1, "dst_column": 5})")), 1);
    EXPECT_EQ(list->GetItemByPlace(1, 3), nullptr);
    EXPECT_EQ(list->GetItemByPlace(1, 5), list->SearchID(501));
    // A move message cut to 8 bytes is rejected with 0, and nothing is applied.
    EXPECT_EQ(Deliver(Peer1(R"({"msg": 108, "src_place": 1, "src_column": 5, "dst_place": 1, "dst_column": 5, "cut": 8})")),
              0);
}

TEST_F(ItemMgrMsg, RemovalAndMoveSounds)
{
    zktest::CallLog log;
    zktest::RecordingAudio audio(log, 1);
    // Audio goes to the recording fake, so every PlaySound call is logged with its arguments.
    SSetLogicDevices(nullptr, &audio);
    itemtest::IniKeys keys = itemtest::FixtureItemCfg();
    keys[{kItemCfgStrVar, kItemDropSound}] = "drop.wav";
    keys[{kItemCfgStrVar, kItemDelSound}] = "del.wav";
    keys[{kItemCfgStrVar, kItemExchangeSound}] = "swap.wav";
    // The three sound names are set in the item config before any message arrives.
    m_world->SetItemCfg(keys);
    Deliver(Peer1(AddJson(1, 501, itemtest::kHerb, 1, 3, 7)));
    Deliver(Peer1(AddJson(1, 502, itemtest::kHerb, 1, 4, 7)));
    // The move plays the exchange sound, the delete with reason 4 plays the drop sound and reason
    // 1 plays the delete sound; the last delete names 502 after it is gone.
    const auto m = Peer({R"({"msg": 108, "src_place": 1, "src_column": 3, "dst_place": 1, "dst_column": 6})",
                         R"({"msg": 106, "id": 501, "reason": 4})", R"({"msg": 106, "id": 502, "reason": 1})",
                         R"({"msg": 106, "id": 502, "reason": 4})"});
    for (const Bytes& msg : m)
        Deliver(msg);
    // The devices are detached before audio, a local, goes out of scope.
    SSetLogicDevices(nullptr, nullptr);
    EXPECT_EQ(log.Named("IAudio::PlaySound"),
              (std::vector<std::string>{"IAudio::PlaySound('swap.wav',1,1,0,0,-1,0)",
                                        "IAudio::PlaySound('drop.wav',1,1,0,0,-1,0)",
                                        "IAudio::PlaySound('del.wav',1,1,0,0,-1,0)"}))
        << "an id no longer held plays nothing";
}

TEST_F(ItemMgrMsg, FieldUpdateTellsTheItemsPlace)
{
    Deliver(Peer1(AddJson(1, 501, itemtest::kHerb, 1, 3, 7)));
    // Index 4 sets the item's count, so 12 replaces 7, and the box change names the item's place
    // 1, 3.
    const Events events = DeliverAndLog(Peer1(R"({"msg": 105, "id": 501, "index": 4, "value": 12})"));
    EXPECT_EQ(list->SearchID(501)->GetItemCount(), 12);
    EXPECT_EQ(events.back(), "OnItemEvent.ItemBoxChged 1 3 item");
}

TEST_F(ItemMgrMsg, MoneyGainIsAnnouncedOnlyWhenAskedAndRising)
{
    // Entries 83 to 85 make up the money texts: a prefix, then the gold or bound gold suffix.
    playertest::Strings()[83] = "got ";
    playertest::Strings()[84] = " gold";
    playertest::Strings()[85] = " bound gold";
    // The cases share state and run in order. Bag 100 is set silently, then 150 is announced as a
    // gain of 50, and a fall to 20 announces nothing. A store of -1 leaves the stored 5 in place,
    // and bound money rising from 0 to 7 is announced.
    struct Case {
        std::string msg;
        Events want;
    } cases[] = {
        {R"({"msg": 112, "bag": 100, "store": 5, "trade": 0, "announce": 0})",
         {"OnItemEvent.MoneyChged 1 100", "OnItemEvent.MoneyChged 2 5", "OnItemEvent.MoneyChged 3 0"}},
        {R"({"msg": 112, "bag": 150, "store": -1, "trade": 0, "announce": 1})",
         {"OnPlayerEvent.RuntimeMessage got 50 gold 2000 1", "OnCombatEvent.Money got 50 gold 50",
          "OnItemEvent.MoneyChged 1 150", "OnItemEvent.MoneyChged 2 5", "OnItemEvent.MoneyChged 3 0"}},
        {R"({"msg": 112, "bag": 20, "store": 5, "trade": 0, "announce": 1})",
         {"OnItemEvent.MoneyChged 1 20", "OnItemEvent.MoneyChged 2 5", "OnItemEvent.MoneyChged 3 0"}},
        {R"({"msg": 113, "bag": 7, "store": 8, "announce": 1})",
         {"OnPlayerEvent.RuntimeMessage got 7 bound gold 2000 1", "OnCombatEvent.BindMoney got 7 bound gold 7",
          "OnItemEvent.BindMoneyChged 1 7", "OnItemEvent.BindMoneyChged 2 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        // The events are compared whole, so an extra or missing MoneyChged line fails the case.
        EXPECT_EQ(DeliverAndLog(Peer1(c.msg)), c.want);
    }
}

TEST_F(ItemMgrMsg, CoolDownAddsEighteen)
{
    // A b of 100 plus 18 gives 118; a passes through as the signed -3, and the unread field is
    // ignored.
    EXPECT_EQ(DeliverAndLog(Peer1(R"({"msg": 123, "a": -3, "b": 100, "unread": 9})")),
              (Events{"OnItemEvent.ItemCoolDown -3 118"}));
    // A b of -1 read as unsigned is 4294967295, and adding 18 wraps it to 17.
    EXPECT_EQ(DeliverAndLog(Peer1(R"({"msg": 123, "a": 1, "b": -1})")), (Events{"OnItemEvent.ItemCoolDown 1 17"}))
        << "wraps as the unsigned value";
}

TEST_F(ItemMgrMsg, SuitsTurnItemIdsIntoPoolIndices)
{
    Deliver(Peer1(AddJson(0, 503, itemtest::kBlade, 0, 0, 1)));
    // Suits store pool indices, not item ids, so the blade's pool index is the expected value.
    const int32_t blade = list->SearchID(503)->GetPoolIndex();
    // Three suits: [503, 0, 12345], an empty one and [1, 503]; the ids 0, 12345 and 1 are not
    // held, so they map to -1.
    EXPECT_EQ(Deliver(Peer1(R"({"msg": 119, "suits": [[503, 0, 12345], [], [1, 503]]})")), 1);
    ASSERT_EQ(list->GetSuitCnt(), 3);
    EXPECT_EQ(list->SavedSuits()[0][0], blade);
    EXPECT_EQ(list->SavedSuits()[0][1], -1);
    EXPECT_EQ(list->SavedSuits()[0][2], -1) << "an id the list does not hold";
    EXPECT_EQ(list->SavedSuits()[2][1], blade);
    // The empty suit still has positions up to 30, each -1.
    EXPECT_EQ(list->SavedSuits()[1][30], -1);
    // An empty suits array sets the suit count to zero.
    EXPECT_EQ(Deliver(Peer1(R"({"msg": 119, "suits": []})")), 1);
    EXPECT_EQ(list->GetSuitCnt(), 0);
}

// Saved suits: the records lying wholly inside the message, at most its
// count, replace the suits; a cut record is not read.
TEST_F(ItemMgrMsg, SuitsReadTheRecordsThatFit)
{
    Deliver(Peer1(AddJson(0, 503, itemtest::kBlade, 0, 0, 1)));
    const int32_t blade = list->SearchID(503)->GetPoolIndex();
    struct Case {
        const char* what;
        std::string msg;
        std::vector<int32_t> firstPositions;  // position 0 of each suit read
    } cases[] = {
        {"count past the end", R"({"msg": 119, "suits": [[503]], "count": 2})", {blade}},
        {"second record cut", R"({"msg": 119, "suits": [[1], [503]], "cut": 252})", {-1}},
        {"count below the records", R"({"msg": 119, "suits": [[503], [1]], "count": 1})", {blade}},
        {"only record cut", R"({"msg": 119, "suits": [[503]], "cut": 128})", {}},
        {"negative count", R"({"msg": 119, "suits": [[503]], "count": -1})", {}},
        {"huge count", R"({"msg": 119, "suits": [], "count": 2147483647})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three blade suits are stored first, so the suits left after each case show what was
        // read. An empty list means none remain, as with a cut only record, a negative count or a
        // huge count.
        Deliver(Peer1(R"({"msg": 119, "suits": [[503], [503], [503]]})"));
        ASSERT_EQ(list->GetSuitCnt(), 3);
        EXPECT_EQ(Deliver(Peer1(c.msg)), 1);
        std::vector<int32_t> got;
        for (const auto& suit : list->SavedSuits())
            got.push_back(suit[0]);
        EXPECT_EQ(got, c.firstPositions);
    }
}

// A stand-in for the user type's fields: the scripts read the record
// through it while the event runs.
int PeekSecret(lua_State* L)
{
    // Argument 1 must be an SPlayerSecretItemInfo userdata; anything else returns no values to the
    // script.
    const auto* r = static_cast<const SPlayerSecretItemInfo*>(tolua_tousertype(L, 1, nullptr));
    if (r == nullptr)
        return 0;
    // Formats name/prof/count/general,detail,particular,level; the name is read as a C string, so
    // it stops at its first NUL.
    lua_pushstring(L, (std::string(r->PlayerName) + "/" + std::to_string(r->Prof) + "/" +
                       std::to_string(r->ItemCnt) + "/" + std::to_string(r->ItemID.general) + "," +
                       std::to_string(r->ItemID.detail) + "," + std::to_string(r->ItemID.particular) + "," +
                       std::to_string(r->ItemID.level))
                          .c_str());
    return 1;
}

TEST_F(ItemMgrMsg, HiddenItemRecordsAreCopiedWithTheirNameEnded)
{
    // PeekSecret is made global, so the handler below can format each record it receives.
    lua_pushcfunction(L(), PeekSecret);
    lua_setglobal(L(), "PeekSecret");
    // The handler logs "n=" with the table length, followed by one formatted record for each
    // entry.
    Lua(R"(OnItemEvent.SerectItemInfo = function(t)
             local parts = { "n=" .. #t }
             for i = 1, #t do parts[#parts + 1] = PeekSecret(t[i]) end
             events[#events + 1] = table.concat(parts, " ")
           end)");
    // The second name fills its 17 bytes without a NUL.
    const Events got = DeliverAndLog(Peer1(
        R"({"msg": 122, "records": [{"name": "Ann", "prof": 2, "count": 300, "kind": [1, 2, 3, -4]},)"
        R"( {"name_raw": "4142434445464748494a4b4c4d4e4f5051", "prof": 1, "count": 1, "kind": [6, 1, 0, 0]}]})"));
    // The unended second name comes back one byte shorter than its field, because the copy ends it
    // inside the field.
    EXPECT_EQ(got, (Events{"n=2 Ann/2/300/1,2,3,-4 ABCDEFGHIJKLMNOP/1/1/6,1,0,0"}));

    EXPECT_EQ(DeliverAndLog(Peer1(R"({"msg": 122, "records": []})")), (Events{"n=0"}))
        << "a count of 0 is an empty table";

    // The scripts get the records lying wholly inside the message, at most
    // its count.
    struct Case {
        const char* what;
        std::string msg;
        Events events;
    } cases[] = {
        {"count past the end", R"({"msg": 122, "records": [{"name": "A", "prof": 1}], "count": 2})",
         {"n=1 A/1/0/0,0,0,0"}},
        {"second record cut",
         R"({"msg": 122, "records": [{"name": "A", "count": 5}, {"name": "B", "count": 6}], "cut": 73})",
         {"n=1 A/0/5/0,0,0,0"}},
        {"count 255 over the least message", R"({"msg": 122, "records": [], "count": 255})",
         {"n=1 /0/0/0,0,0,0"}},
        {"count below the records", R"({"msg": 122, "records": [{"name": "A"}, {"name": "B"}], "count": 1})",
         {"n=1 A/0/0/0,0,0,0"}},
    };
    // A count past the end or a cut second record keeps only the whole records, and a count of 1
    // stops before B. A count of 255 with no records still gives the scripts one empty record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DeliverAndLog(Peer1(c.msg)), c.events);
    }
}

// Every message cut or with a count past its end: rejected whole, nothing
// read past the end (the buffers are exactly the message's size) and
// nothing applied.
TEST_F(ItemMgrMsg, MalformedMessagesChangeNothing)
{
    Deliver(Peer1(AddJson(1, 501, itemtest::kHerb, 1, 3, 7)));
    Deliver(Peer1(AddJson(0, 503, itemtest::kBlade, 0, 0, 1)));
    Deliver(Peer1(R"({"msg": 119, "suits": [[503]]})"));
    // The state is built and the live count saved first, so each case can show that nothing
    // changed.
    const int32_t live = Live();
    struct Case {
        const char* what;
        std::string msg;
        int answer = 0;  // 115 is read by the viewer, which checks its sections
    } cases[] = {
        // 104: the content text must end inside the message.
        {"104 without NUL", AddJson(1, 601, itemtest::kHerb, 1, 3, 1, ", \"content\": \"abc\", \"cut\": 133")},
        {"104 head only", AddJson(1, 601, itemtest::kHerb, 1, 3, 1, ", \"cut\": 130")},
        {"104 cut in the head", AddJson(1, 601, itemtest::kHerb, 1, 3, 1, ", \"cut\": 15")},
        {"105 short", R"({"msg": 105, "id": 501, "index": 4, "value": 12, "cut": 9})"},
        {"106 short", R"({"msg": 106, "id": 501, "cut": 5})"},
        {"107 short", R"({"msg": 107, "place": 1, "column": 3, "cut": 3})"},
        {"109 short", R"({"msg": 109, "id": 503, "cut": 42})"},
        {"110 short", R"({"msg": 110, "id": 503, "cut": 38})"},
        {"112 short", R"({"msg": 112, "bag": 5, "cut": 13})"},
        {"113 short", R"({"msg": 113, "bag": 5, "cut": 9})"},
        {"114 under 13", R"({"msg": 114, "id": 501, "cut": 12})"},
        {"115 cut entry", R"({"msg": 115, "player": 9, "parts": 16, "entries": [[3, {"kind": {"general": 1, "detail": 1}}]], "cut": 25})", 1},
        {"116 short", R"({"msg": 116, "id": 503, "slots": 1, "cut": 293})"},
        {"116 255 slots", R"({"msg": 116, "id": 503, "slots": 255, "records": [{"general": 6, "detail": 1}]})"},
        {"117 under 21", R"({"msg": 117, "shop": 1, "cut": 20})"},
        {"118 short", R"({"msg": 118, "row": 1, "can_buy": 1, "cut": 3})"},
        {"119 no count", R"({"msg": 119, "suits": [], "cut": 4})"},
        {"122 under 38", R"({"msg": 122, "records": [], "cut": 37})"},
        {"123 short", R"({"msg": 123, "a": 1, "b": 2, "cut": 9})"},
    };
    // With a script handler in place, a secret-info message wrongly accepted would leave an event
    // and fail the first check.
    Lua("OnItemEvent.SerectItemInfo = function() events[#events + 1] = 'secret' end");
    SItem* blade = list->SearchID(503);
    const int32_t slots = blade->GetSlotCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each buffer is delivered twice: first for its events, which must be none, and then for
        // its answer, which is 0 except for 115.
        const Bytes m = Peer1(c.msg);
        EXPECT_EQ(DeliverAndLog(m), Events{});
        EXPECT_EQ(Deliver(m), c.answer);
        EXPECT_EQ(Live(), live);
        EXPECT_EQ(list->SearchID(501)->GetItemCount(), 7);
        EXPECT_EQ(list->GetItemByPlace(1, 3), list->SearchID(501));
        EXPECT_EQ(blade->GetSlotCount(), slots);
        EXPECT_EQ(list->GetSuitCnt(), 1);
        // Money stays 0 because no money message is accepted in this test.
        EXPECT_EQ(list->GetMoney(0), 0);
    }
}

TEST_F(ItemMgrMsg, SlotsOfAHeldItem)
{
    Deliver(Peer1(AddJson(0, 503, itemtest::kBlade, 0, 0, 1)));
    SItem* blade = list->SearchID(503);
    // Three slots with stones in the first and third; the empty record leaves the middle slot
    // open, so two stones are inlaid.
    EXPECT_EQ(Deliver(Peer1(R"({"msg": 116, "id": 503, "slots": 3, "records": [{"general": 6, "detail": 1}, {}, )"
                            R"({"general": 6, "detail": 3}], "stones": [0, 0, 0]})")),
              1);
    EXPECT_EQ(blade->GetSlotCount(), 3);
    EXPECT_EQ(blade->GetInlayedCount(), 2);
    EXPECT_EQ(Live(), 3) << "the item and its two stones";
    // A slot message without records drops both stones, and they go back to the pool.
    Deliver(Peer1(R"({"msg": 116, "id": 503, "slots": 1})"));
    EXPECT_EQ(blade->GetSlotCount(), 1);
    EXPECT_EQ(blade->GetInlayedCount(), 0);
    EXPECT_EQ(Live(), 1) << "the old stones went back to the pool";
    // An unknown id is still answered with 1 and touches no held item.
    EXPECT_EQ(Deliver(Peer1(R"({"msg": 116, "id": 9, "slots": 1})")), 1) << "an id the list does not hold";
}

TEST_F(ItemMgrMsg, WithoutALocalPlayerNothingHappens)
{
    // With the local player removed, messages are still answered with 1, but the add creates
    // nothing.
    set->RemoveLocalPlayer();
    ASSERT_EQ(SGetMe(), nullptr);
    EXPECT_EQ(Deliver(Peer1(AddJson(1, 501, itemtest::kHerb, 1, 3, 7))), 1);
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(Deliver(Peer1(R"({"msg": 112, "bag": 5})")), 1);
}

TEST_F(ItemMgrMsg, InitPublishesTheModule)
{
    // The ItemMgr global is nil until Init runs; after it, SGetItemMgr also returns this manager.
    EXPECT_EQ(LuaText("ItemMgr"), "nil");
    EXPECT_TRUE(Mgr().Init());
    EXPECT_NE(LuaText("ItemMgr"), "nil");
    EXPECT_EQ(SGetItemMgr(), &Mgr());
}

TEST_F(ItemMgrMsg, IdsWithoutHandler)
{
    // 103 and 124 lie just below and above the ids these tests deliver, and a zeroed 40-byte
    // buffer with either id is answered with 0.
    for (uint8_t id : {103, 124}) {
        Bytes m(40, 0);
        m[0] = id;
        EXPECT_EQ(Deliver(m), 0) << int(id);
    }
    // A null buffer of length 0 is answered with 0 as well.
    EXPECT_EQ(Mgr().OnMessage(nullptr, 0), 0);
}

} // namespace
