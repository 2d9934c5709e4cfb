// The local player's powers: message 142 layouts and bounds, the full state,
// the checks behind every request and the bytes of client message 22, moves
// and swaps, the power view and the record pool.
#include <algorithm>

#include "tests/logic/item/player_power_fixture.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using namespace powertest;
using Events = std::vector<std::string>;

// Each int is narrowed to one byte, so 255 and 0xF9 give those bytes.
Bytes Msg(std::initializer_list<int> bytes)
{
    Bytes m;
    for (int b : bytes)
        m.push_back(static_cast<uint8_t>(b));
    return m;
}

// ------------------------------------------------------------ message 142

// Every fixed sub-message one byte short is rejected and changes nothing;
// at its full length it applies.
TEST_F(PowerCore, FixedSubMessagesNeedTheirWholeLayout)
{
    // Power 41 and one ex-store entry give the remove, move, field and ex-remove cases something
    // to act on.
    Place(0, 0, 41, kTplPlain);
    AddEx(kTplPlain);
    struct Case {
        const char* name;
        Bytes full;
        // The handler is named through a member pointer, so one loop can feed every case at each
        // shorter length.
        bool (SPlayerPowerList::*entry)(const uint8_t*, uint32_t);
        bool event = true;
    };
    // Byte 0 is 142 and byte 1 is the sub-id. For example, "moved" takes power 41 from room 0
    // position 0 to room 0 position 3, and "ex remove" drops ex-store index 0.
    const Case cases[] = {
        {"set", Msg({142, 0, 0, 0, 1, 2, 42, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0}), &SPlayerPowerList::OnPowerSet},
        {"removed", Msg({142, 1, 41, 0, 0, 0}), &SPlayerPowerList::OnPowerRemoved},
        {"moved", Msg({142, 2, 0, 0, 0, 3}), &SPlayerPowerList::OnPowerMoved},
        {"field", Msg({142, 3, 0, 41, 0, 0, 0, 9, 0, 0, 0}), &SPlayerPowerList::OnPowerFieldSet, false},
        {"attr", Msg({142, 4, 2, 77, 0, 0, 0}), &SPlayerPowerList::OnWingerAttrSet},
        {"room size", Msg({142, 5, 0, 9}), &SPlayerPowerList::OnRoomSizeSet},
        {"npc offer", Msg({142, 7, 1, 1, 6}), &SPlayerPowerList::OnNpcCanOfferSet},
        {"ex add", Msg({142, 8, 2, 0, 0, 0}), &SPlayerPowerList::OnExStoreAdd},
        {"ex remove", Msg({142, 9, 0}), &SPlayerPowerList::OnExStoreRemove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRaised();
        // This snapshots every value any case could touch, to be compared after all the short
        // lengths have been fed.
        const std::vector<uint32_t> store = Slots(0);
        const std::vector<int32_t> ex = list().ExStore();
        const int32_t fragments = list().GetPowerFragmentCnt();
        const int32_t valid = list().GetRoomValidSize(0);
        const int32_t npc1 = list().CanPowerNpcOffer(1);
        ASSERT_NE(list().SearchID(41), nullptr);
        const int32_t level = list().SearchID(41)->GetLevel();
        // Lengths run from 0 to one short of the full message, so some of them also cut off the
        // message id and the sub-id.
        for (uint32_t len = 0; len < c.full.size(); ++len)
            EXPECT_FALSE((list().*c.entry)(c.full.data(), len)) << len;
        EXPECT_EQ(Slots(0), store);
        EXPECT_EQ(list().ExStore(), ex);
        EXPECT_EQ(list().GetPowerFragmentCnt(), fragments);
        EXPECT_EQ(list().GetRoomValidSize(0), valid);
        EXPECT_EQ(list().CanPowerNpcOffer(1), npc1);
        EXPECT_EQ(list().SearchID(41)->GetLevel(), level);
        EXPECT_TRUE(Raised().empty());
        EXPECT_TRUE((list().*c.entry)(c.full.data(), static_cast<uint32_t>(c.full.size())));
        // The field rewrite is the only case that raises no event at full length.
        EXPECT_EQ(Raised().empty(), !c.event);
        // Put the power back for the next case.
        if (list().SearchID(41) == nullptr)
            Place(0, 0, 41, kTplPlain);
    }
}

TEST_F(PowerCore, SetRemoveAndFieldChangesReachTheScripts)
{
    // An id above INT32_MAX checks that it stays unsigned through the record, the lookup and the
    // event.
    Place(0, 2, 4000000000u, kTplPlain, 3, 55);
    const SPower* p = list().SearchID(4000000000u);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetLevel(), 3);
    EXPECT_EQ(p->GetExp(), 55);
    EXPECT_EQ(list().FindPowerByPos(0, 2), p);
    EXPECT_EQ(list().Room(0).count, 1);
    // The id is pushed as an unsigned number.
    EXPECT_EQ(Raised(), Events({"OnPowerEvent.OnPowerRoomChange 0 2 4000000000"}));

    // Beyond the valid size, room 4 and id 0 are ignored.
    ClearRaised();
    // Position 5 is one past room 0's valid size of 5, whose positions are 0 to 4.
    Place(0, 5, 50, kTplPlain);
    Place(4, 0, 51, kTplPlain);
    Place(0, 1, 0, kTplPlain);
    EXPECT_TRUE(Raised().empty());
    // Only the first placement created a record.
    EXPECT_EQ(list().RecordCount(), 1u);

    // The id bytes 0x00 0x28 0x6B 0xEE read little-endian as 0xEE6B2800, which is 4000000000.
    const Bytes rm = Msg({142, 1, 0, 0x28, 0x6B, 0xEE});
    ASSERT_TRUE(list().OnPowerRemoved(rm.data(), static_cast<uint32_t>(rm.size())));
    EXPECT_EQ(list().SearchID(4000000000u), nullptr);
    EXPECT_EQ(list().Room(0).count, 0);
    // The removal event carries only the room and position; the id is left out.
    EXPECT_EQ(Raised(), Events({"OnPowerEvent.OnPowerRoomChange 0 2"}));
}

// The server may rewrite a record's room and position without moving its
// slot; removing it afterwards must clear its own slot, not another's.
TEST_F(PowerCore, RemovalAfterAFieldRewriteKeepsTheRoomsTrue)
{
    Place(0, 0, 10, kTplPlain);
    Place(0, 1, 11, kTplPlain);
    const Bytes field = Msg({142, 3, 3, 10, 0, 0, 0, 1, 0, 0, 0});  // id 10's position := 1
    ASSERT_TRUE(list().OnPowerFieldSet(field.data(), static_cast<uint32_t>(field.size())));
    const Bytes rm = Msg({142, 1, 10, 0, 0, 0});
    ASSERT_TRUE(list().OnPowerRemoved(rm.data(), static_cast<uint32_t>(rm.size())));
    // The slot cleared is position 0, where id 10 actually sat, even though its record now names
    // position 1. Power 11 stays at position 1.
    EXPECT_EQ(list().Room(0).count, 1);
    EXPECT_EQ(list().FindPowerByPos(0, 0), nullptr);
    ASSERT_NE(list().FindPowerByPos(0, 1), nullptr);
    EXPECT_EQ(list().FindPowerByPos(0, 1)->GetID(), 11u);
}

TEST_F(PowerCore, WingerAttributesNpcsAndExStore)
{
    // Attribute index 2 is the one GetPowerFragmentCnt reads.
    SetAttr(2, 77);
    SetAttr(2, 77);  // unchanged: no event
    // Index 11 is past the attributes, so it is ignored and raises no event.
    SetAttr(11, 5);  // no such attribute
    EXPECT_EQ(list().GetPowerFragmentCnt(), 77);
    EXPECT_EQ(Raised(), Events({"OnPowerEvent.OnWingerAttrChange 2"}));

    ClearRaised();
    // NPC 1 opens: value 3 cleared, value 1 from byte 4 even when unchanged.
    const Bytes open = Msg({142, 7, 1, 1, 6});
    // The second identical call changes nothing and raises no event.
    ASSERT_TRUE(list().OnNpcCanOfferSet(open.data(), 5));
    ASSERT_TRUE(list().OnNpcCanOfferSet(open.data(), 5));
    // NPC index 5 is past the five NPCs, so it changes nothing and raises nothing.
    const Bytes five = Msg({142, 7, 5, 1, 6});
    ASSERT_TRUE(list().OnNpcCanOfferSet(five.data(), 5));
    EXPECT_EQ(list().CanPowerNpcOffer(1), 1);
    EXPECT_EQ(list().Npc(1).value1, 6);
    EXPECT_EQ(list().CanPowerNpcOffer(5), 0);
    EXPECT_EQ(Raised(), Events({"OnPowerEvent.OnNpcCanOffer 1"}));

    ClearRaised();
    // There are 17 adds plus one of template 0, yet the store stops at kPowerExStoreMax (16) and
    // only 16 events are raised. Neither the overflowing add nor template 0 raises anything.
    for (int i = 0; i < 17; ++i)
        AddEx(100 + i);
    AddEx(0);
    EXPECT_EQ(list().GetExStorePowerCnt(), kPowerExStoreMax);
    EXPECT_EQ(Raised().size(), 16u);
    // Iteration returns the ex-store in the order of adding.
    EXPECT_EQ(list().BeginExStoreIter(), 100);
    EXPECT_EQ(list().NextExStoreIter(), 101);

    ClearRaised();
    // Index 15 is the last of 16 entries. After the first removal only indices 0 to 14 exist, so
    // the second call finds nothing.
    const Bytes rm = Msg({142, 9, 15});
    ASSERT_TRUE(list().OnExStoreRemove(rm.data(), 3));
    ASSERT_TRUE(list().OnExStoreRemove(rm.data(), 3));  // only 15 left
    EXPECT_EQ(list().GetExStorePowerCnt(), 15);
    EXPECT_EQ(Raised(), Events({"OnPowerEvent.OnPowerRmvEx 15"}));
}

TEST_F(PowerCore, RoomSizeOnlyGrowsWithinCapacityAndBase)
{
    struct Case {
        int room, last;
        int32_t valid;
        const char* event;
    };
    // The cases share one list, so each starts from the size the previous case left. Room 0 goes
    // from 5 to 10, then refuses 7 and 21.
    const Case cases[] = {
        {0, 4, 5, "OnPowerEvent.OnRoomSizeChange 0 0"},  // the current last position
        {0, 9, 10, "OnPowerEvent.OnRoomSizeChange 0 5"},
        {0, 6, 10, nullptr},                             // would shrink
        {0, 20, 10, nullptr},                            // beyond the capacity
        {2, 0, 1, "OnPowerEvent.OnRoomSizeChange 2 1"},
        {3, 8, 0, nullptr},
    };
    for (const Case& c : cases) {
        // The trace key is room x 100 + last position.
        SCOPED_TRACE(c.room * 100 + c.last);
        ClearRaised();
        const Bytes m = Msg({142, 5, c.room, c.last});
        // The handler accepts the message even when nothing changes; only the size and the event
        // show the outcome.
        ASSERT_TRUE(list().OnRoomSizeSet(m.data(), 4));
        EXPECT_EQ(list().GetRoomValidSize(c.room), c.valid);
        EXPECT_EQ(Raised(), c.event ? Events({c.event}) : Events{});
    }
}

// ------------------------------------------------------------ full state

TEST_F(PowerCore, FullStateAppliesEveryField)
{
    SyncState s;
    s.wingerLevel = 2;
    s.visible = 1;
    s.physical = 500;  // above the maximum of level 2 (90)
    s.fragments = 12;
    s.offers = 3;
    s.rouses = 4;
    s.open[0] = 7;
    s.open[2] = 9;  // above the capacity: kept
    s.npcs[2][0] = 1;
    s.npcs[2][1] = 5;
    s.exStore = {3, 4};
    s.powers = {{0, 6, 2, 70, kTplPlain, 15}, {1, 0, 4, 71, kTplGroupA, 25}};
    const Bytes m = SyncMsg(s);
    // The length is the 52-byte head, two ex-store ids at 4 bytes each and two entries at 15 bytes
    // each.
    ASSERT_EQ(m.size(), 52u + 8u + 30u);
    ASSERT_TRUE(list().OnSync(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(list().GetWingerLevel(), 2);
    // Level 2 reads PowerGrade1, which gives model 32 and caps the physical of 500 at 90.
    EXPECT_EQ(list().GetWingerModelID(), 32);
    EXPECT_EQ(list().IsWingerVisible(), 1);
    EXPECT_EQ(list().GetCurWingerPhysical(), 90);
    EXPECT_EQ(list().Attr(kWingerOfferCnt), 3);
    EXPECT_EQ(list().GetPowerCurRouseCnt(), 4);
    EXPECT_EQ(list().GetPowerFragmentCnt(), 12);
    EXPECT_EQ(list().GetRoomValidSize(0), 7);
    EXPECT_EQ(list().GetRoomValidSize(2), 0);
    // NPC index 2 takes its offer flag and first value from npcs[2].
    EXPECT_EQ(list().CanPowerNpcOffer(2), 1);
    EXPECT_EQ(list().Npc(2).value1, 5);
    EXPECT_EQ(list().ExStore(), std::vector<int32_t>({3, 4}));
    ASSERT_NE(list().FindPowerByPos(0, 6), nullptr);
    EXPECT_EQ(list().FindPowerByPos(0, 6)->GetExp(), 15);
    ASSERT_NE(list().FindPowerByPos(1, 0), nullptr);
    EXPECT_EQ(list().FindPowerByPos(1, 0)->GetLevel(), 4);
    // The full state raises no event.
    EXPECT_TRUE(Raised().empty());
}

TEST_F(PowerCore, FullStateBounds)
{
    SyncState s;
    s.fragments = 999;
    s.exStore = {1, 2, 3};
    s.powers = {{0, 0, 1, 70, kTplPlain, 0}, {0, 1, 1, 71, kTplPlain, 0}};
    const Bytes whole = SyncMsg(s);

    // Length 2: nothing; 2 + 49: rejected; cut anywhere inside the ex-store
    // or the entries: rejected whole.
    const uint32_t lengths[] = {2, 2 + 49, 52, 52 + 11, 52 + 12 + 15, static_cast<uint32_t>(whole.size()) - 1};
    for (uint32_t len : lengths) {
        SCOPED_TRACE(len);
        // Only length 2 returns true, and it still applies nothing.
        EXPECT_EQ(list().OnSync(whole.data(), len), len == 2);
        // The 999 fragments never appear, so no cut length applied a part of the head.
        EXPECT_EQ(list().GetPowerFragmentCnt(), 0);
        EXPECT_EQ(list().GetExStorePowerCnt(), 0);
        EXPECT_EQ(list().RecordCount(), 0u);
    }
    EXPECT_EQ(list().OnSync(whole.data(), 1), false);

    ASSERT_TRUE(list().OnSync(whole.data(), static_cast<uint32_t>(whole.size())));
    EXPECT_EQ(list().RecordCount(), 2u);
    EXPECT_EQ(list().GetPowerFragmentCnt(), 999);
}

TEST_F(PowerCore, FullStateReplacesTheExStore)
{
    SyncState s;
    s.exStore = {5, 6, 7};
    const Bytes m = SyncMsg(s);
    AddEx(9);
    // The added 9 is dropped, and applying the same state twice leaves three entries, not six,
    // because each full state replaces the store.
    ASSERT_TRUE(list().OnSync(m.data(), static_cast<uint32_t>(m.size())));
    ASSERT_TRUE(list().OnSync(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(list().ExStore(), std::vector<int32_t>({5, 6, 7}));

    // More than 16 entries: the first 16 are kept.
    SyncState big;
    for (int i = 0; i < 20; ++i)
        big.exStore.push_back(200 + i);
    const Bytes b = SyncMsg(big);
    ASSERT_TRUE(list().OnSync(b.data(), static_cast<uint32_t>(b.size())));
    ASSERT_EQ(list().GetExStorePowerCnt(), kPowerExStoreMax);
    // 215 is the sixteenth id, 200 + 15.
    EXPECT_EQ(list().ExStore().back(), 215);
}

// An entry whose power cannot be placed or found ends the full state there.
TEST_F(PowerCore, FullStateStopsAtAnUnplaceableEntry)
{
    SyncState s;
    // Id 71 names the same place as 70, so it cannot be placed. Id 72, whose place is free, comes
    // after 71 and is never applied.
    s.powers = {{0, 0, 1, 70, kTplPlain, 0}, {0, 0, 1, 71, kTplPlain, 0}, {0, 2, 1, 72, kTplPlain, 0}};
    const Bytes m = SyncMsg(s);
    ASSERT_TRUE(list().OnSync(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_NE(list().SearchID(70), nullptr);
    EXPECT_EQ(list().SearchID(71), nullptr);
    EXPECT_EQ(list().SearchID(72), nullptr);
}

// ------------------------------------------------------------ checks and requests

// Each error code from a state that yields it; the request shows the code's
// message and sends nothing.
TEST_F(PowerCore, CheckCodesAsATable)
{
    struct Case {
        int32_t code;
        const char* name;
        std::function<void(PowerCore&)> setUp;
        std::function<int32_t(SPlayerPowerList&)> check;
        std::function<void(SPlayerPowerList&)> request;
    };
    // With 100 fragments and a full ex-store of 16, a buy fails on the store (code 2) rather than
    // on fragments (code 12).
    auto full = [](PowerCore& t) {
        t.SetAttr(kWingerFragmentCnt, 100);
        for (int i = 0; i < 16; ++i)
            t.AddEx(kTplPlain);
    };
    // A target position of -1 in CheckMovePower means none given, and ReqMovePower without one
    // sends 255. Case 13 moves power 43 (group A2) next to 42 (group A), which share group 7. Case
    // 14 targets room 2, which has no open position at level 1. Case 15 uses flags 7, which lack
    // bit 8.
    const Case cases[] = {
        {1, "move from room 4", nullptr, [](SPlayerPowerList& l) { return l.CheckMovePower(4, 0, 0, -1); },
         [](SPlayerPowerList& l) { l.ReqMovePower(4, 0, 0); }},
        {2, "buy into a full ex-store", full, [](SPlayerPowerList& l) { return l.CheckBuyPower(0); },
         [](SPlayerPowerList& l) { l.ReqBuyPower(0); }},
        {3, "devour an unknown power", nullptr, [](SPlayerPowerList& l) { return l.CheckDevour(41, 99); },
         [](SPlayerPowerList& l) { l.ReqDevour(41, 99); }},
        {4, "offer to a closed NPC", nullptr, [](SPlayerPowerList& l) { return l.CheckOfferNpc(1); },
         [](SPlayerPowerList& l) { l.ReqOfferNpc(1); }},
        {5, "rouse an open NPC", nullptr, [](SPlayerPowerList& l) { return l.CheckRouseNpc(0); },
         [](SPlayerPowerList& l) { l.ReqRouseNpc(0); }},
        {6, "offer without vouchers", [](PowerCore& t) { t.SetAttr(kWingerOfferCnt, 2); },
         [](SPlayerPowerList& l) { return l.CheckOfferNpc(0); }, [](SPlayerPowerList& l) { l.ReqOfferNpc(0); }},
        {7, "unlock without the goods", nullptr, [](SPlayerPowerList& l) { return l.CheckUnlockPosition(0, 5); },
         [](SPlayerPowerList& l) { l.ReqUnlockPosition(0, 5); }},
        {8, "unlock an open position", nullptr, [](SPlayerPowerList& l) { return l.CheckUnlockPosition(0, 4); },
         [](SPlayerPowerList& l) { l.ReqUnlockPosition(0, 4); }},
        {9, "unlock without experience", nullptr, [](SPlayerPowerList& l) { return l.CheckUnlockPosition(1, 4); },
         [](SPlayerPowerList& l) { l.ReqUnlockPosition(1, 4); }},
        {10, "devour an undevourable power", [](PowerCore& t) { t.Place(0, 1, 42, kTplNothing); },
         [](SPlayerPowerList& l) { return l.CheckDevour(41, 42); }, [](SPlayerPowerList& l) { l.ReqDevour(41, 42); }},
        {11, "sell an unsellable power", [](PowerCore& t) { t.AddEx(kTplNothing); },
         [](SPlayerPowerList& l) { return l.CheckSellPower(0); }, [](SPlayerPowerList& l) { l.ReqSellPower(0); }},
        {12, "buy without fragments", nullptr, [](SPlayerPowerList& l) { return l.CheckBuyPower(0); },
         [](SPlayerPowerList& l) { l.ReqBuyPower(0); }},
        {13, "group conflict", [](PowerCore& t) { t.Place(1, 0, 42, kTplGroupA); t.Place(0, 1, 43, kTplGroupA2); },
         [](SPlayerPowerList& l) { return l.CheckMovePower(0, 1, 1, 1); },
         [](SPlayerPowerList& l) { l.ReqMovePower(0, 1, 1, 1); }},
        {14, "no open position", nullptr, [](SPlayerPowerList& l) { return l.CheckMovePower(0, 0, 2, -1); },
         [](SPlayerPowerList& l) { l.ReqMovePower(0, 0, 2); }},
        {15, "cannot be equipped", [](PowerCore& t) { t.Place(0, 1, 42, kTplNoEquip); },
         [](SPlayerPowerList& l) { return l.CheckMovePower(0, 1, 1, -1); },
         [](SPlayerPowerList& l) { l.ReqMovePower(0, 1, 1); }},
        {16, "rouse limit", [](PowerCore& t) { t.SetAttr(kWingerRouseCnt, 3); },
         [](SPlayerPowerList& l) { return l.CheckRouseNpc(1); }, [](SPlayerPowerList& l) { l.ReqRouseNpc(1); }},
    };
    // Each case starts from a fresh list holding power 41 at room 0 position 0, so no case sees
    // another case's setup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list().Clear();
        list().Reset(me->GetIndex());
        Place(0, 0, 41, kTplPlain);
        if (c.setUp)
            c.setUp(*this);
        ClearRaised();
        // This throws away frames sent by the setup.
        Sent();
        EXPECT_EQ(c.check(list()), c.code);
        c.request(list());
        EXPECT_TRUE(Sent().empty());
        const std::string text = "m" + std::to_string(SGetPowerErrorMsgId(c.code));
        const Events raised = Raised();
        // The message arrives inside an event among others, so the test searches by substring.
        EXPECT_TRUE(std::any_of(raised.begin(), raised.end(),
                                [&](const std::string& e) { return e.find(text) != std::string::npos; }))
            << ::testing::PrintToString(raised);
    }
}

TEST_F(PowerCore, RequestsSendTheirLayouts)
{
    // With a large experience and 60 fragments, the unlock and the buy pass their checks and go
    // out.
    me->Exp = 1000000;
    SetAttr(kWingerFragmentCnt, 60);
    Place(0, 0, 0x01020304, kTplPlain);
    Place(0, 1, 0x0A0B0C0D, kTplPlain);
    AddEx(kTplPlain);
    // Attribute 8 set to 1 makes the wing visible, so ReqChangeWingVisible(1) has nothing to
    // change.
    const Bytes setVisible = Msg({142, 4, 8, 1, 0, 0, 0});
    ASSERT_TRUE(list().OnWingerAttrSet(setVisible.data(), 7));
    Sent();

    list().ReqRmvPower(0x01020304);
    list().ReqMovePower(0, 0, 1);
    list().ReqOfferNpc(0);
    list().ReqPickUpPower(0);
    list().ReqSellPower(0);
    list().ReqDevour(0x01020304, 0x0A0B0C0D);
    list().ReqBuyPower(0);
    list().ReqUnlockPosition(1, 4);
    list().ReqAllOffer();
    list().ReqAllPickUp();
    list().ReqAllSell();
    list().ReqChangeWingVisible(1);  // unchanged: nothing
    list().ReqChangeWingVisible(0);
    // Ids go out little-endian, so 0x01020304 becomes 4 3 2 1, and the move without a target
    // position carries 255. Locks are not sent by themselves.
    const std::vector<Bytes> expected = {
        Msg({22, 1, 4, 3, 2, 1}),
        Msg({22, 2, 0, 0, 1, 255}),
        Msg({22, 3, 0}),
        Msg({22, 5, 0}),
        Msg({22, 6, 0}),
        Msg({22, 7, 4, 3, 2, 1, 13, 12, 11, 10}),
        Msg({22, 8, 0, 0, 0, 0}),
        Msg({22, 9, 1, 4}),
        Msg({22, 11}),
        Msg({22, 12}),
        Msg({22, 13}),
        Msg({22, 14, 0}),
    };
    EXPECT_EQ(Sent(), expected);

    // Without a connection nothing goes out and nothing fails.
    SSetServerConnection(nullptr);
    list().ReqAllPickUp();
    SSetServerConnection(&raw);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PowerCore, RequestsWithoutAPlayerSendNothing)
{
    SPlayerPowerList orphan;
    // With index -1 the list has no player: checks answer kPowerErrInvalid, requests send nothing,
    // and an ex-store add is accepted but stores nothing.
    orphan.Reset(-1);
    EXPECT_EQ(orphan.CheckOfferNpc(0), kPowerErrInvalid);
    EXPECT_EQ(orphan.CheckDevour(1, 2), kPowerErrInvalid);
    EXPECT_EQ(orphan.CheckUnlockPosition(0, 6), kPowerErrInvalid);
    orphan.ReqAllOffer();
    const Bytes m = Msg({142, 8, 1, 0, 0, 0});
    EXPECT_TRUE(orphan.OnExStoreAdd(m.data(), 6));
    EXPECT_EQ(orphan.GetExStorePowerCnt(), 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PowerCore, AllDevourSendsTheLockSetOnlyWhenTwoPowersRemain)
{
    Place(0, 0, 30, kTplPlain);
    Place(0, 1, 20, kTplPlain);
    Place(0, 2, 10, kTplPlain);
    // Locks are kept on the list and go out only with an all-devour. After these two calls the
    // lock set holds 30 and -7.
    list().ReqLockPower(30, 5);
    list().ReqLockPower(-7);
    list().ReqAllDevour(0);  // 3 powers, 2 locked
    EXPECT_TRUE(Sent().empty());

    Place(0, 3, 40, kTplPlain);
    // Four powers less two locked leaves two to devour, so this call sends. Room 4 does not exist
    // and sends nothing.
    list().ReqAllDevour(0);
    list().ReqAllDevour(4);
    // Ascending in signed order: -7 before 30.
    EXPECT_EQ(Sent(), std::vector<Bytes>({Msg({22, 10, 2, 0xF9, 0xFF, 0xFF, 0xFF, 30, 0, 0, 0})}));

    // More locked ids than the room holds: the difference is negative, not
    // a large unsigned number.
    list().ReqAllDevour(1);
    // Now 302 ids are locked against four powers.
    for (int i = 0; i < 300; ++i)
        list().ReqLockPower(1000 + i);
    list().ReqAllDevour(0);
    EXPECT_TRUE(Sent().empty());

    list().ClearLockPower();
    list().ReqAllDevour(0);
    // With no locks, the message is the count 0 alone.
    EXPECT_EQ(Sent(), std::vector<Bytes>({Msg({22, 10, 0})}));
}

TEST_F(PowerCore, AllOfferWithAFullExStoreShowsCode2)
{
    for (int i = 0; i < 16; ++i)
        AddEx(kTplPlain);
    ClearRaised();
    // With the ex-store full, all-offer refuses before sending and raises exactly one event, the
    // text of code 2.
    list().ReqAllOffer();
    EXPECT_TRUE(Sent().empty());
    const Events raised = Raised();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_NE(raised[0].find("m2456"), std::string::npos);
}

// ------------------------------------------------------------ costs and values

TEST_F(PowerCore, CostsAndDerivedValues)
{
    // Room 0 valid 5: opening position 7 pays for 5, 6 and 7.
    EXPECT_EQ(list().GetUnlockCost(0, 7), 3 * 7);
    // Position 4 is already open and costs 0. Position 20 is past the capacity and room 4 does not
    // exist, and both also give 0.
    EXPECT_EQ(list().GetUnlockCost(0, 4), 0);
    EXPECT_EQ(list().GetUnlockCost(0, 20), 0);
    EXPECT_EQ(list().GetUnlockCost(4, 0), 0);
    // Room 1 valid 4 (PowerGrade0): expcost4 x param of section 1.
    EXPECT_EQ(list().GetRoomValidSize(1), 4);
    EXPECT_EQ(list().GetUnlockCost(1, 5), 600 * 2);
    EXPECT_EQ(list().GetUnlockCost(2, 3), 400 * 3);
    // Room 2 above winger level 1.
    me->Exp = 1u << 30;
    EXPECT_EQ(list().CheckUnlockPosition(2, 3), kPowerErrInvalid);
    EXPECT_EQ(list().CheckUnlockPosition(1, 5), kPowerOk);

    // (param + ib cost) / 2 below the half-cut count 3, then whole.
    EXPECT_EQ(list().GetRouseNpcCost(1), (4 + 20) / 2);
    SetAttr(kWingerRouseCnt, 3);
    EXPECT_EQ(list().GetRouseNpcCost(1), 4 * 4 + 20);
    // NPC index 5 does not exist, so the cost is -1.
    EXPECT_EQ(list().GetRouseNpcCost(5), -1);
    // Offers below the free count of 2 cost nothing; at 2 an offer costs the voucher cost of 10.
    EXPECT_EQ(list().GetOfferNpcCost(0), 0);
    SetAttr(kWingerOfferCnt, 2);
    EXPECT_EQ(list().GetOfferNpcCost(0), 10);
    EXPECT_EQ(list().GetOfferNpcCost(-1), -1);
    // NPC ids start at 1, so index 1 is "npc2", and index 5 has no tip.
    EXPECT_EQ(list().GetPowerNpcName(1), std::string("npc2"));
    EXPECT_EQ(list().GetPowerNpcTip(5), std::string(""));
    EXPECT_EQ(list().GetPowerNpcRouseLimit(0), 3);

    EXPECT_EQ(list().GetMaxEnergy(), 80);
    // Adding INT32_MAX to the base of 80 stays at 2147483647 instead of wrapping.
    SetAttr(kWingerMaxPhysicalAdd, 2147483647);
    EXPECT_EQ(list().GetMaxWingerPhysical(), 2147483647);
    EXPECT_EQ(list().GetPowerSoarPhase(), 1);
    // A phase of 1 plus -5 stops at 0.
    SetAttr(kWingerSoarPhaseAdd, -5);
    EXPECT_EQ(list().GetPowerSoarPhase(), 0);
    EXPECT_EQ(list().GetPowerAttrModulus(0), 100);
    // Index 3 gives PowerGrade2's cut parameter 13, while 0 and 4 give 100.
    EXPECT_EQ(list().GetPowerAttrModulus(3), 13);
    EXPECT_EQ(list().GetPowerAttrModulus(4), 100);
    // Physical shows only while the system is enabled.
    EXPECT_EQ(list().GetCurWingerPhysical(), 0);

    // Score: rooms 1 to 3 only, (exp + swallow) x 500 / 1000.
    Place(0, 0, 1, kTplPlain, 1, 1000);
    Place(1, 0, 2, kTplPlain, 1, 100);
    Place(1, 1, 3, kTplNothing, 1, 0);
    // The room 1 powers count (100 + 100) for template 1 with exp 100, and 400 for template 4. The
    // room 0 power's 1000 is left out, so 600 x 500 / 1000 = 300.
    EXPECT_EQ(list().GetPowerTotalScore(), (100 + 100 + 400) * 500 / 1000);
}

TEST_F(PowerCore, ResetNpcsFollowsTheRouseChain)
{
    // NPC 0 is id 1 and open. Each following NPC is the one its predecessor rouses, ids 2 to 5,
    // and starts closed.
    EXPECT_EQ(list().Npc(0).id, 1);
    EXPECT_EQ(list().Npc(0).offerOpen, 1);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(list().Npc(i).id, i + 1);
        EXPECT_EQ(list().Npc(i).offerOpen, 0);
        EXPECT_EQ(list().Npc(i).value2, 1);
    }
    EXPECT_EQ(list().GetWingerModelID(), 31);
    EXPECT_EQ(list().GetCurWingerPhysical(), 0);
    // The stored physical is the level 1 maximum of 80, although the getter shows 0 while the
    // system is disabled.
    EXPECT_EQ(list().Attr(kWingerPhysical), 80);
}

// ------------------------------------------------------------ moves

TEST_F(PowerCore, MovesAndSwaps)
{
    Place(0, 0, 10, kTplPlain);
    Place(1, 0, 20, kTplPlain);
    ClearRaised();
    // Onto an occupied position: a swap with two room changes, the first for
    // the source position with the other power's id.
    const Bytes swap = Msg({142, 2, 0, 0, 1, 0});
    ASSERT_TRUE(list().OnPowerMoved(swap.data(), 6));
    EXPECT_EQ(Raised(), Events({"OnPowerEvent.OnPowerRoomChange 0 0 20", "OnPowerEvent.OnPowerRoomChange 1 0 10"}));
    EXPECT_EQ(list().FindPowerByPos(0, 0)->GetID(), 20u);
    EXPECT_EQ(list().FindPowerByPos(1, 0)->GetID(), 10u);
    EXPECT_EQ(list().Room(0).count, 1);
    EXPECT_EQ(list().Room(1).count, 1);

    ClearRaised();
    // A move to a free position raises the source position with id 0, then the target position
    // with the moved id.
    const Bytes move = Msg({142, 2, 1, 0, 1, 3});
    ASSERT_TRUE(list().OnPowerMoved(move.data(), 6));
    EXPECT_EQ(Raised(), Events({"OnPowerEvent.OnPowerRoomChange 1 0 0", "OnPowerEvent.OnPowerRoomChange 1 3 10"}));

    // To a closed position or from an empty one: nothing moves.
    ClearRaised();
    // Room 1 position 7 is past its open size of 4, and room 0 position 4 holds nothing.
    const Bytes closed = Msg({142, 2, 1, 3, 1, 7});
    const Bytes empty = Msg({142, 2, 0, 4, 1, 0});
    ASSERT_TRUE(list().OnPowerMoved(closed.data(), 6));
    ASSERT_TRUE(list().OnPowerMoved(empty.data(), 6));
    EXPECT_TRUE(Raised().empty());
    EXPECT_EQ(list().FindPowerByPos(1, 3)->GetID(), 10u);
    EXPECT_EQ(list().Room(1).count, 1);
}

TEST_F(PowerCore, AFullRoomRefusesSwapsInsideItself)
{
    for (int p = 0; p < 4; ++p)
        Place(1, p, 10 + p, kTplPlain);
    // Room 1's four open positions are all filled, so both checks answer kPowerErrNoPlace, even
    // for the swap inside the room.
    EXPECT_EQ(list().CheckMovePower(1, 0, 1, 1), kPowerErrNoPlace);
    EXPECT_EQ(list().CheckMovePower(0, 0, 1, 2), kPowerErrNoPlace);
}

// ------------------------------------------------------------ power view

TEST_F(PowerCore, PowerViewKeepsEquipmentRooms)
{
    ViewState v;
    v.open[2] = 4;
    // Of these five entries two are kept. Room 2 position 5 is past its size of 4, room 0 is not a
    // viewed room, and the room 3 entry has id 0.
    v.powers = {{1, 0, 2, 500, kTplPlain, 7}, {2, 3, 1, 501, kTplPlain, 0}, {2, 5, 1, 502, kTplPlain, 0},
                {0, 0, 1, 503, kTplPlain, 0}, {3, 1, 1, 0, kTplPlain, 0}};
    const Bytes m = ViewMsg(v);
    ASSERT_TRUE(viewer().OnEquipView(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(Raised(), Events({"OnPowerEvent.OnPowerEquipView"}));
    EXPECT_EQ(viewer().GetViewedID(), 900u);
    EXPECT_EQ(viewer().GetSoarPhase(), 2);
    EXPECT_EQ(viewer().GetWingLevel(), 3);
    EXPECT_EQ(viewer().GetWingModel(), 4);
    EXPECT_EQ(viewer().GetCurPhysical(), 10);
    EXPECT_EQ(viewer().GetMaxPhysical(), 20);
    EXPECT_EQ(viewer().GetFragmentCnt(), 30);
    EXPECT_EQ(viewer().GetPowerScore(), 40);
    EXPECT_EQ(viewer().GetRoomValidSize(2), 4);
    // Rooms outside 0 to 3 give -1.
    EXPECT_EQ(viewer().GetRoomValidSize(4), -1);
    EXPECT_EQ(viewer().GetRoomValidSize(-1), -1);
    ASSERT_NE(viewer().FindPowerByPos(1, 0), nullptr);
    EXPECT_EQ(viewer().FindPowerByPos(1, 0)->GetExp(), 7);
    EXPECT_EQ(viewer().FindPowerByPos(2, 3)->GetID(), 501u);
    EXPECT_EQ(viewer().FindPowerByPos(2, 5), nullptr);  // beyond the open size
    EXPECT_EQ(viewer().FindPowerByPos(0, 0), nullptr);  // room 0 holds no viewed powers
    EXPECT_EQ(viewer().RecordCount(), 2);

    // A new view gives the old records back first.
    const int32_t live = SGetPowerRecordLiveCount();
    ClearRaised();
    ViewState none;
    const Bytes empty = ViewMsg(none);
    ASSERT_TRUE(viewer().OnEquipView(empty.data(), static_cast<uint32_t>(empty.size())));
    EXPECT_EQ(Raised(), Events({"OnPowerEvent.OnPowerEquipView"}));
    EXPECT_EQ(viewer().RecordCount(), 0);
    EXPECT_EQ(SGetPowerRecordLiveCount(), live - 2);
}

TEST_F(PowerCore, PowerViewBounds)
{
    // A third entry naming room 4 keeps the first two and fires nothing.
    ViewState v;
    v.powers = {{1, 0, 1, 500, kTplPlain, 0}, {1, 1, 1, 501, kTplPlain, 0}, {4, 0, 1, 502, kTplPlain, 0}};
    const Bytes m = ViewMsg(v);
    ASSERT_TRUE(viewer().OnEquipView(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(viewer().RecordCount(), 2);
    EXPECT_TRUE(Raised().empty());

    // Shorter than the head, or a count the entries do not fill: rejected
    // whole, the view as before.
    ViewState cut;
    // The count claims three entries while only two are appended.
    cut.count = 3;
    cut.powers = {{1, 2, 1, 600, kTplPlain, 0}, {1, 3, 1, 601, kTplPlain, 0}};
    const Bytes c = ViewMsg(cut);
    EXPECT_FALSE(viewer().OnEquipView(c.data(), static_cast<uint32_t>(c.size())));
    // Length 29 is one byte short of the 30-byte head.
    EXPECT_FALSE(viewer().OnEquipView(c.data(), 29));
    EXPECT_EQ(viewer().GetViewedID(), 900u);
    EXPECT_EQ(viewer().RecordCount(), 2);
    EXPECT_NE(viewer().FindPowerByPos(1, 1), nullptr);
    EXPECT_TRUE(Raised().empty());
}

// Two entries for one place: the second replaces the first, whose record
// goes back to the pool instead of being lost.
TEST_F(PowerCore, PowerViewEntryForAnOccupiedPlaceReplacesIt)
{
    const int32_t before = SGetPowerRecordLiveCount();
    ViewState v;
    v.powers = {{1, 0, 1, 500, kTplPlain, 0}, {1, 0, 2, 501, kTplPlain, 0}};
    const Bytes m = ViewMsg(v);
    ASSERT_TRUE(viewer().OnEquipView(m.data(), static_cast<uint32_t>(m.size())));
    ASSERT_NE(viewer().FindPowerByPos(1, 0), nullptr);
    EXPECT_EQ(viewer().FindPowerByPos(1, 0)->GetID(), 501u);
    // Only one extra record is live, because the replaced record went back to the pool.
    EXPECT_EQ(SGetPowerRecordLiveCount(), before + 1);
    viewer().Clear();
    EXPECT_EQ(SGetPowerRecordLiveCount(), before);
}

// One full collection (20 + 3 x 8) and one full view (24) at once; Clear
// gives every record back.
TEST_F(PowerCore, FullCollectionAndFullViewFitThePool)
{
    const int32_t before = SGetPowerRecordLiveCount();
    SyncState s;
    // Level 3 with 20 positions open in room 0 and 8 in each other room gives 20 + 3 x 8 = 44
    // records.
    s.wingerLevel = 3;
    s.open[0] = 20;
    s.open[1] = s.open[2] = s.open[3] = 8;
    uint32_t id = 1;
    for (int room = 0; room < 4; ++room)
        for (int pos = 0; pos < (room == 0 ? 20 : 8); ++pos)
            s.powers.push_back({room, pos, 1, id++, kTplPlain, 0});
    const Bytes m = SyncMsg(s);
    ASSERT_TRUE(list().OnSync(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(list().RecordCount(), 44u);
    EXPECT_EQ(list().Room(0).count, 20);

    ViewState v;
    for (int room = 1; room < 4; ++room)
        for (int pos = 0; pos < 8; ++pos)
            v.powers.push_back({room, pos, 1, id++, kTplPlain, 0});
    const Bytes vm = ViewMsg(v);
    ASSERT_TRUE(viewer().OnEquipView(vm.data(), static_cast<uint32_t>(vm.size())));
    EXPECT_EQ(viewer().RecordCount(), 24);
    EXPECT_EQ(Raised(), Events({"OnPowerEvent.OnPowerEquipView"}));
    // The difference is 44 list records plus 24 view records.
    EXPECT_EQ(SGetPowerRecordLiveCount(), before + 68);

    list().Clear();
    viewer().Clear();
    EXPECT_EQ(list().RecordCount(), 0u);
    EXPECT_EQ(list().FindPowerByPos(0, 0), nullptr);
    EXPECT_EQ(SGetPowerRecordLiveCount(), before);
}

TEST_F(PowerCore, PlayerReleaseGivesTheRecordsBack)
{
    const int32_t before = SGetPowerRecordLiveCount();
    Place(0, 0, 10, kTplPlain);
    ViewState v;
    v.powers = {{1, 0, 1, 500, kTplPlain, 0}};
    const Bytes m = ViewMsg(v);
    ASSERT_TRUE(viewer().OnEquipView(m.data(), static_cast<uint32_t>(m.size())));
    EXPECT_EQ(SGetPowerRecordLiveCount(), before + 2);
    // Clearing the player gives back the records of both its list and its viewer.
    me->Clear();
    EXPECT_EQ(SGetPowerRecordLiveCount(), before);
}

// ------------------------------------------------------------ the Python peer

// A full state and a power view built by the independent codec apply as
// their layouts say; the requests the client sends decode there as sent.
TEST_F(PowerCore, PeerMessagesApplyAndRequestsDecode)
{
    // An id above INT32_MAX and a negative experience check that the peer and the list agree on
    // signedness in both directions.
    const auto msgs = worldtest::EncodeWithPeer(
        "power_codec.py", "power",
        {R"({"sub": 6, "level": 2, "visible": 1, "enable": 1, "rooms": [6, 8, 2, 0], "fragments": 70,)"
         R"( "physical": 40, "npcs": [[1, 2, 3, 4], [1, 0, 1, 0]], "ex_store": [1, 3],)"
         R"( "powers": [{"room": 0, "pos": 5, "level": 2, "id": 3000000000, "template": 1, "exp": -3},)"
         R"( {"room": 2, "pos": 1, "level": 1, "id": 8, "template": 2, "exp": 9}]})",
         R"({"sub": 10, "player": 4242, "soar": 1, "wing_level": 2, "score": 77, "rooms": [0, 8, 8, 8],)"
         R"( "powers": [{"room": 3, "pos": 7, "level": 5, "id": 12, "template": 1, "exp": 0}]})"});
    ASSERT_EQ(msgs.size(), 2u);
    ASSERT_TRUE(list().OnSync(msgs[0].data(), static_cast<uint32_t>(msgs[0].size())));
    EXPECT_EQ(list().GetWingerLevel(), 2);
    EXPECT_EQ(list().GetCurWingerPhysical(), 40);
    EXPECT_EQ(list().GetPowerFragmentCnt(), 70);
    EXPECT_EQ(list().GetRoomValidSize(0), 6);
    // The fourth NPC byte lands in value3.
    EXPECT_EQ(list().Npc(0).value3, 4);
    EXPECT_EQ(list().CanPowerNpcOffer(1), 1);
    EXPECT_EQ(list().ExStore(), std::vector<int32_t>({1, 3}));
    ASSERT_NE(list().FindPowerByPos(0, 5), nullptr);
    EXPECT_EQ(list().FindPowerByPos(0, 5)->GetID(), 3000000000u);
    EXPECT_EQ(list().FindPowerByPos(0, 5)->GetExp(), -3);
    ASSERT_NE(list().FindPowerByPos(2, 1), nullptr);
    ASSERT_TRUE(viewer().OnEquipView(msgs[1].data(), static_cast<uint32_t>(msgs[1].size())));
    EXPECT_EQ(viewer().GetViewedID(), 4242u);
    EXPECT_EQ(viewer().GetPowerScore(), 77);
    ASSERT_NE(viewer().FindPowerByPos(3, 7), nullptr);
    EXPECT_EQ(viewer().FindPowerByPos(3, 7)->GetLevel(), 5);

    Sent();
    list().ReqMovePower(0, 5, 1);
    list().ReqDevour(3000000000u, 8);
    list().ReqLockPower(8);
    list().ReqLockPower(-2);
    list().ReqAllDevour(2);  // room 2 holds one power
    list().ReqAllDevour(0);  // one power, two locked: nothing
    list().ReqSellPower(1);
    list().ClearLockPower();
    std::string input;
    for (const Bytes& m : Sent())
        input += zktest::ToHex(std::string(m.begin(), m.end())) + "\n";
    const zktest::CommandResult r = zktest::RunTool("power_codec.py", {"decode"}, input);
    // Only three frames arrive: the move (with 255 as no target), the devour and the sell. Neither
    // all-devour nor the lock calls produced a frame.
    EXPECT_EQ(zktest::Lines(r.out), (std::vector<std::string>{
                                        R"({"msg": 22, "op": 2, "bytes": [0, 5, 1, 255]})",
                                        R"({"msg": 22, "op": 7, "ids": [3000000000, 8]})",
                                        R"({"msg": 22, "op": 6, "bytes": [1]})"}));
}

} // namespace
