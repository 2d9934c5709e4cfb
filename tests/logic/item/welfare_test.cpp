// The welfare house: the daily turn limit by membership level, the
// cool-down on the server's clock, the local tests of the four requests,
// the counters the scripts set, and message 121 (at most 30 entries are
// read; entries to be read that lie beyond the message drop it whole).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item/item_mgr.h"
#include "item/welfare_house.h"
#include "tests/logic/item/treasure_fixture.h"

namespace {

using namespace drawtest;

using Texts = std::vector<std::string>;

// One entry of message 121 as the test writes it. Each entry takes 12 bytes: position, gain type,
// two filler bytes, then received and row as little-endian 32-bit values.
struct Entry {
    uint8_t position;
    int8_t gainType;
    uint32_t received;
    int32_t row;
};

// The count byte is written apart from the entries, so a test can name more or fewer entries than
// it carries. Only the low 8 bits of `declared` survive, so 255 is the largest count. One entry
// makes 2 + 12 = 14 bytes.
std::string WelfareMessage(uint32_t declared, const std::vector<Entry>& entries)
{
    std::string m = {static_cast<char>(kMsgWelfareItems), static_cast<char>(declared)};
    for (const Entry& e : entries) {
        m += static_cast<char>(e.position);
        m += static_cast<char>(e.gainType);
        // The boards the tests expect never show 0x55, so the reader skips these two bytes.
        m += std::string(2, '\x55');
        for (int i = 0; i < 4; ++i)
            m += static_cast<char>((e.received >> (8 * i)) & 0xFF);
        for (int i = 0; i < 4; ++i)
            m += static_cast<char>((static_cast<uint32_t>(e.row) >> (8 * i)) & 0xFF);
    }
    return m;
}

int Deliver(const std::string& m)
{
    // Returns 1 when the handler took the message and 0 when it dropped it, as the tests below
    // expect.
    return SGetItemMgr()->OnMessage(reinterpret_cast<const uint8_t*>(m.data()), static_cast<uint32_t>(m.size()));
}

// The board as "position:gain type:received:row" for the positions given.
std::string Board(SWelfareHouse& house, std::initializer_list<int32_t> positions)
{
    std::string s;
    for (int32_t p : positions) {
        // GetWHItemInfo gives null outside 0..29, so callers pass only board positions. Each
        // record ends in a space, so every expected string has a trailing one.
        const SWelfareItemInfo* info = house.GetWHItemInfo(p);
        s += std::to_string(info->PosIdx) + ":" + std::to_string(info->GainType) + ":" +
             std::to_string(info->IsReceived) + ":" + std::to_string(info->RowIdx) + " ";
    }
    return s;
}

TEST_F(DrawWorld, WelfareBoardStartsFaceDown)
{
    // All 30 positions start face down: gain type -1, not received.
    for (int32_t p = 0; p < 30; ++p) {
        const SWelfareItemInfo* info = house->GetWHItemInfo(p);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->PosIdx, p);
        EXPECT_EQ(info->GainType, -1);
        EXPECT_EQ(info->IsReceived, 0u);
    }
    // One past the last slot and -1 both lie outside the board and give null.
    EXPECT_EQ(house->GetWHItemInfo(30), nullptr);
    EXPECT_EQ(house->GetWHItemInfo(-1), nullptr);
    EXPECT_EQ(SWelfareHouse::GetWHItemMaxCnt(), 30);
    EXPECT_EQ(SWelfareHouse::GetModelItemCnt(), 8);
    EXPECT_EQ(house->GetWHCurCntPreDay(), 0);
    EXPECT_EQ(house->GetDoubleLeftTime(), 0);
    EXPECT_EQ(house->GetDoubleMaxTime(), 6);
}

TEST_F(DrawWorld, WelfareTurnLimitFollowsTheMemberLevel)
{
    const struct {
        int32_t level, limit;
    } cases[] = {{-1, 2}, {0, 3}, {1, 4}, {2, 5}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        member.level = c.level;
        EXPECT_EQ(house->GetWHMaxCntPreDay(), c.limit);
    }
    // With no local player (Id 0) the limit is 0.
    me->Id = 0;
    EXPECT_EQ(house->GetWHMaxCntPreDay(), 0);
}

// The count of today's turns is the server's, reported by the scripts.
TEST_F(DrawWorld, WelfareThirdTurnOfTheDayWaitsForMembership)
{
    // Today's count is 0 and then 1, below the limit of 2, so both turns go out. At 2 the third
    // turn is held back locally.
    house->ReqTurnOver(0);
    house->ChgAutoSyncAttr(kWHAttrTodayCount, 1);
    house->ReqTurnOver(1);
    house->ChgAutoSyncAttr(kWHAttrTodayCount, 2);
    house->ReqTurnOver(2);
    EXPECT_EQ(Sent(), (Texts{Req("ReqTurnOver", {0}), Req("ReqTurnOver", {1})}));

    // Member level 1 raises the limit to 4, so the same turn now goes out. Sent() reports only
    // what was sent since its last call.
    member.level = 1;
    house->ReqTurnOver(2);
    EXPECT_EQ(Sent(), (Texts{Req("ReqTurnOver", {2})}));
}

TEST_F(DrawWorld, WelfareTurnNeedsAFaceDownPositionOnTheBoard)
{
    // Position 5 becomes face up (gain type 0), so turning it is refused. Positions 30 and -1 are
    // off the board, and with Id 0 even face-down position 6 is refused.
    ASSERT_EQ(Deliver(WelfareMessage(1, {{5, 0, 0, 1}})), 1);
    house->ReqTurnOver(5);
    house->ReqTurnOver(30);
    house->ReqTurnOver(-1);
    EXPECT_TRUE(Sent().empty());
    me->Id = 0;
    house->ReqTurnOver(6);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DrawWorld, WelfareCoolDownRunsOnTheServerClock)
{
    // The cool-down starts at the server time when its counter is set. The time left is length
    // minus elapsed: 60 - 20 = 40, and a turn in that time is not sent.
    const uint32_t t = ServerNow();
    house->ChgAutoSyncAttr(kWHAttrCoolDown, 60);
    EXPECT_EQ(house->GetCoolDownStart(), t);
    ServerNow() = t + 20;
    EXPECT_EQ(house->GetCDLeftTime(), 40);
    house->ReqTurnOver(0);
    EXPECT_TRUE(Sent().empty());

    // The same length again does not restart the cool-down.
    house->ChgAutoSyncAttr(kWHAttrCoolDown, 60);
    EXPECT_EQ(house->GetCDLeftTime(), 40);
    // Only one sync event across both calls: the repeated value raised none. The event carries the
    // counter index and its new value.
    EXPECT_EQ(Events(), (Texts{"OnItemEvent.OnWHSyncAttrChged 2 60"}));

    // At exactly start + 60 nothing is left, and long after that the time left stays 0 instead of
    // going negative.
    ServerNow() = t + 60;
    EXPECT_EQ(house->GetCDLeftTime(), 0);
    ServerNow() = t + 6000;
    EXPECT_EQ(house->GetCDLeftTime(), 0);
    house->ReqTurnOver(0);
    EXPECT_EQ(Sent(), (Texts{Req("ReqTurnOver", {0})}));

    // Counter indexes outside 0..2 are ignored.
    house->ChgAutoSyncAttr(3, 5);
    house->ChgAutoSyncAttr(-1, 5);
    // The ignored indexes raise no event either. Events() keeps what it returned before until
    // ClearEvents().
    EXPECT_EQ(Events(), (Texts{"OnItemEvent.OnWHSyncAttrChged 2 60"}));
}

TEST_F(DrawWorld, WelfareCoolDownTotalByTodaysCount)
{
    const struct {
        int32_t count, total;
    } cases[] = {{0, -1}, {1, 30}, {2, -1}, {9, 90}, {10, -1}, {-3, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        house->ChgAutoSyncAttr(kWHAttrTodayCount, c.count);
        EXPECT_EQ(house->GetCDTotalTime(), c.total);
    }
}

TEST_F(DrawWorld, WelfareMessageSetsThePositionsItNames)
{
    // Position 31 lies off the board and is skipped. The event still lists all three positions,
    // keyed 1..3 in message order. Position 0 is not named and stays face down.
    ASSERT_EQ(Deliver(WelfareMessage(3, {{4, 0, 0, 1}, {31, 2, 0, 7}, {9, 1, 1, 0}})), 1);
    EXPECT_EQ(Board(*house, {4, 9, 0}), "4:0:0:1 9:1:1:0 0:-1:0:0 ");
    // A position of 30 or more changes nothing but is still listed.
    EXPECT_EQ(Events(), (Texts{"OnItemEvent.OnReceiveWHItem {1=4,2=31,3=9}"}));

    ClearEvents();
    // A message with no entries is still taken and raises an event with an empty table.
    ASSERT_EQ(Deliver(WelfareMessage(0, {})), 1);
    EXPECT_EQ(Events(), (Texts{"OnItemEvent.OnReceiveWHItem {}"}));
}

TEST_F(DrawWorld, WelfareMessageBeyondItsLengthChangesNothing)
{
    const struct {
        const char* what;
        std::string message;
    } cases[] = {
        {"count beyond the entries", WelfareMessage(3, {{4, 0, 0, 1}, {5, 0, 0, 1}})},
        {"count above 30 with fewer than 30 entries", WelfareMessage(40, std::vector<Entry>(29, {4, 0, 0, 1}))},
        {"an entry cut short", WelfareMessage(1, {{4, 0, 0, 1}}).substr(0, 13)},
        {"the id alone", WelfareMessage(0, {}).substr(0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Deliver(c.message), 0);
        // Positions 4 and 5 stay face down, so not even the leading entries are applied.
        EXPECT_EQ(Board(*house, {4, 5}), "4:-1:0:0 5:-1:0:0 ");
        EXPECT_TRUE(Events().empty());
    }
}

TEST_F(DrawWorld, WelfareMessageAppliesThirtyEntriesAtMost)
{
    // A count above 30 needs only the 30 entries that are read.
    const struct {
        uint8_t declared;
        int32_t entries;
    } cases[] = {{35, 35}, {31, 30}, {255, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.declared) + " announced, " + std::to_string(c.entries) + " sent");
        // ClearDataByDay turns every position face down again (see the day-change test), so each
        // case starts from the same board.
        house->ClearDataByDay();
        ClearEvents();
        std::vector<Entry> entries;
        for (int32_t e = 0; e < c.entries; ++e)
            entries.push_back({static_cast<uint8_t>(e % 30), 2, 0, e});
        ASSERT_EQ(Deliver(WelfareMessage(c.declared, entries)), 1);
        // Entries 30..34 would have set positions 0..4 again.
        EXPECT_EQ(Board(*house, {0, 4, 29}), "0:2:0:0 4:2:0:4 29:2:0:29 ");
        const Texts events = Events();
        ASSERT_EQ(events.size(), 1u);
        // Key 30 is the thirtieth entry, at position 29. No key 31 means no more entries were
        // read.
        EXPECT_NE(events[0].find(",30=29,"), std::string::npos) << events[0];
        EXPECT_EQ(events[0].find("31="), std::string::npos) << events[0];
    }
}

TEST_F(DrawWorld, WelfareDayChangeKeepsCountsAndRows)
{
    ASSERT_EQ(Deliver(WelfareMessage(2, {{4, 0, 1, 1}, {5, 2, 0, 3}})), 1);
    house->ChgAutoSyncAttr(kWHAttrTodayCount, 3);
    ClearEvents();
    // The day change turns positions face down and clears received, but it keeps each row and
    // today's count.
    house->ClearDataByDay();
    EXPECT_EQ(Board(*house, {4, 5}), "4:-1:0:1 5:-1:0:3 ");
    EXPECT_EQ(house->GetWHCurCntPreDay(), 3);
    EXPECT_EQ(Events(), (Texts{"OnItemEvent.OnClearWHData"}));
}

TEST_F(DrawWorld, WelfareRewardIsCollectedOnceForNormalItems)
{
    // Only position 1 has gain type 0 and is not yet received. Position 2 is received, 3 has gain
    // type 1, 0 is face down, and 30 and -1 are off the board.
    ASSERT_EQ(Deliver(WelfareMessage(3, {{1, 0, 0, 0}, {2, 0, 1, 0}, {3, 1, 0, 0}})), 1);
    for (int32_t p : {0, 1, 2, 3, 30, -1})
        house->ReqGetReward(p);
    EXPECT_EQ(Sent(), (Texts{Req("ReqGetReward", {1})}));
}

TEST_F(DrawWorld, WelfareDiamondDrawNeedsIBAndADrawLeft)
{
    me->Attr[kAttrIB] = 100;
    // With one double draw left, 0 and 101 (more than the 100 IB held) are refused, and exactly
    // the IB held goes out.
    house->ReqDiamondDoubleRand(50);     // no double draw left
    house->ChgAutoSyncAttr(kWHAttrDoubleLeft, 1);
    house->ReqDiamondDoubleRand(0);
    house->ReqDiamondDoubleRand(101);
    house->ReqDiamondDoubleRand(100);
    EXPECT_EQ(Sent(), (Texts{Req("ReqDDR", {100})}));
}

// A double draw is paid with items bought with IB from the item box; the
// treasure bag needs ten free places.
TEST_F(DrawWorld, WelfareItemDoubleDrawChecksItsItems)
{
    // `held` is how many single items are made, `count` how many the request spends, and `bagFree`
    // the free places in a 20-place treasure bag.
    struct Case {
        const char* what;
        SItemKind kind;
        int32_t count;
        int32_t held;
        bool boughtWithIB;
        int32_t doubleLeft;
        int32_t bagFree;
        bool sent;
    } cases[] = {
        {"three of three", kGem, 3, 3, true, 1, 10, true},
        {"four of three", kGem, 4, 3, true, 1, 10, false},
        {"not bought with IB", kGem, 1, 3, false, 1, 10, false},
        {"count 0", kGem, 0, 3, true, 1, 10, false},
        {"no double draw left", kGem, 1, 3, true, 0, 10, false},
        {"nine free places", kGem, 1, 3, true, 1, 9, false},
        {"one of a kind that stacks to 1", kCharm, 1, 2, true, 1, 10, true},
        {"two of a kind that stacks to 1", kCharm, 2, 2, true, 1, 10, false},
        {"type beyond the base table", kOdd, 1, 2, true, 1, 10, false},
        {"no double draw type", kHerb, 1, 2, true, 1, 10, false},
        {"all zero", SItemKind{}, 1, 0, true, 1, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the id map and resetting the list drop the items of the previous case before
        // new ones are made.
        list->GetIdMap().clear();
        list->Reset(0);
        for (int32_t i = 0; i < c.held; ++i) {
            const uint32_t id = Hold(c.kind, 1);
            // An id of 0 is not flagged as bought with IB.
            if (c.boughtWithIB && id != 0)
                list->SearchID(id)->fields[kItemFldFlags] |= kItemFlagGainByCostIB;
        }
        house->ChgAutoSyncAttr(kWHAttrDoubleLeft, c.doubleLeft);
        // 20 open places with 20 - bagFree used leaves bagFree free.
        TreasureBag(20, 20 - c.bagFree);
        house->ReqItemDoubleRand(c.kind.general, c.kind.detail, c.kind.particular, c.kind.level, c.count);
        EXPECT_EQ(Sent(), c.sent ? Texts{Req("ReqIDR", {c.kind.general, c.kind.detail, c.kind.particular,
                                                          c.kind.level, c.count})}
                                 : Texts{});
    }
}

TEST_F(DrawWorld, WelfareShowAndReceiveItems)
{
    const SItem* item = house->GetModelItemByIdx(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, kHerb);
    item = house->GetModelItemByIdx(7);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, kCharm);
    // Index 1 gives null although it is below the count of 8.
    EXPECT_EQ(house->GetModelItemByIdx(1), nullptr);   // no such key
    EXPECT_EQ(house->GetModelItemByIdx(8), nullptr);
    item = house->GetItemByRowIdx(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, kCharm);
    EXPECT_EQ(house->GetItemByRowIdx(2), nullptr);
}

TEST_F(DrawWorld, WelfareMessageWaitsForALocalPlayer)
{
    me->Id = 0;
    // The message is still taken (1), but with no local player the board and the scripts see
    // nothing of it.
    EXPECT_EQ(Deliver(WelfareMessage(1, {{4, 0, 0, 1}})), 1);
    EXPECT_EQ(Board(*house, {4}), "4:-1:0:0 ");
    EXPECT_TRUE(Events().empty());
}

} // namespace
