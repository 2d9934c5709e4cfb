// Treasure exploration and cost rewards: the level-range walk, the local
// test before a paid draw, the panel's show entries, the treasure links of
// message 120 (every record its count names must be there; 50 are kept)
// and the cost rewards in IB.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/client_core.h"
#include "item/item_mgr.h"
#include "item/treasure.h"
#include "tests/logic/item/treasure_fixture.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using namespace drawtest;

TEST_F(DrawWorld, LevelRangeWalksTheTenBounds)
{
    const std::vector<int32_t> tens = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    struct Case {
        std::vector<int32_t> bounds;
        int32_t level, range;
    } cases[] = {
        {{10, 20, 30}, 5, 0},
        {{10, 20, 30}, 10, 1},    // a bound equal to the level is passed
        {{10, 20, 30}, 29, 2},
        {{10, 20, 30}, 30, 0},    // the fourth key is missing: the walk ends at 0
        {{10, 0, 30}, 15, 0},     // a bound of 0 ends the walk
        {tens, 95, 9},
        {tens, 100, 0},           // all ten passed: 0, not 10
        {tens, 1000, 0},
        {{}, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        LevelRanges(c.bounds);
        EXPECT_EQ(STreasureLevelRange(c.level), c.range);
    }
}

TEST_F(DrawWorld, AreaQuestionsStayInsideTheSixAreas)
{
    EXPECT_EQ(list->GetTreasureCost(0, 0), 10);
    EXPECT_EQ(list->GetTreasureCost(5, 0), 15);
    EXPECT_EQ(list->GetTreasureCost(2, 2), 80);
    EXPECT_EQ(list->GetTreasureCost(6, 0), 0);
    EXPECT_EQ(list->GetTreasureCost(-1, 0), 0);
    EXPECT_EQ(list->GetTreasureCost(0, 3), -1);   // no such draw type: no column
    EXPECT_EQ(list->GetTreasureTimesCnt(3, 1), 5);
    EXPECT_EQ(list->GetTreasureTimesCnt(6, 1), 0);
    EXPECT_EQ(list->GetTreasureAreaLvLimit(1, 0), 10);
    EXPECT_EQ(list->GetTreasureAreaLvLimit(1, 1), 51);
    EXPECT_EQ(list->GetTreasureAreaLvLimit(1, 2), 0);
    EXPECT_EQ(list->GetTreasureAreaLvLimit(6, 0), 0);
    EXPECT_STREQ(list->GetTreasureAreaNameByIdx(3), "Area3");
    EXPECT_STREQ(list->GetTreasureAreaNameByIdx(6), "");
    EXPECT_STREQ(list->GetTreasureAreaNameByIdx(-1), "");
    EXPECT_EQ(list->GetTreasureAreaIsSort(3), 1);
    EXPECT_EQ(list->GetTreasureAreaIsSort(6), 0);
    EXPECT_EQ(SPlayerItemList::GetTreasureAreaTypeCnt(), 6);
}

// The player of these tests has no avatar, so its level is 0; area 0 has no level
// limit, area 1 needs level 10.
TEST_F(DrawWorld, ExploreSendsOnlyWhatTheLocalTestPasses)
{
    struct Case {
        const char* what;
        int32_t area, type, ib, bagOpen, bagUsed;
        bool sent;
    } cases[] = {
        {"paid and room", 0, 0, 10, 280, 0, true},
        {"one IB short", 0, 0, 9, 280, 0, false},
        {"area 6", 6, 0, 1000, 280, 0, false},
        {"negative area", -1, 0, 1000, 280, 0, false},
        {"type 3", 0, 3, 1000, 280, 0, false},
        {"negative type", 0, -1, 1000, 280, 0, false},
        {"level below the area's", 1, 0, 1000, 280, 0, false},
        {"ten draws, ten free", 0, 2, 80, 20, 10, true},
        {"ten draws, nine free", 0, 2, 80, 20, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        me->Attr[kAttrIB] = c.ib;
        TreasureBag(c.bagOpen, c.bagUsed);
        list->ReqExploreTreasure(c.area, c.type);
        EXPECT_EQ(Sent(), c.sent ? std::vector<std::string>{Req("ReqTrea", {c.area, c.type})}
                                 : std::vector<std::string>{});
    }
    // A treasure bag without slots has no room at all.
    me->Attr[kAttrIB] = 1000;
    list->BoxOfPlace(kPosTreasureBag)->slots.clear();
    list->ReqExploreTreasure(0, 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DrawWorld, ExploreNeedsALiveOwner)
{
    me->Attr[kAttrIB] = 1000;
    me->Id = 0;
    list->ReqExploreTreasure(0, 0);
    EXPECT_TRUE(Sent().empty());
}

// Area 0's cell for profession 0 and level range 0 holds eight side rows
// and one middle row: every slot is filled without a choice to draw.
TEST_F(DrawWorld, ShowEntriesComeFromTheCellOfTheLevelRange)
{
    SLogicRandState() = 12345;
    list->RandomTreasureReward(0);
    for (int32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const STreasureInfo* e = list->GetCommonTreasureByIdx(i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Id, i + 1);
        EXPECT_EQ(e->TemplateId, (SItemKind{1, i + 1, 0, 0}));
        EXPECT_EQ(e->Weight, 10 * (i + 1));
    }
    EXPECT_EQ(list->GetMiddleTreasure()->Id, 9);
    EXPECT_EQ(list->GetMiddleTreasure()->Weight, 5);
    EXPECT_EQ(list->GetCommonTreasureByIdx(8), nullptr);
    EXPECT_EQ(list->GetCommonTreasureByIdx(-1), nullptr);

    // An area outside the table leaves the entries as they were; a reset
    // list shows zeros.
    list->RandomTreasureReward(6);
    EXPECT_EQ(list->GetCommonTreasureByIdx(7)->Id, 8);
    list->Reset(0);
    EXPECT_EQ(list->GetCommonTreasureByIdx(7)->Id, 0);
    EXPECT_EQ(list->GetMiddleTreasure()->Id, 0);

    // Another area's cell is empty: the draw leaves zeros.
    list->RandomTreasureReward(2);
    EXPECT_EQ(list->GetCommonTreasureByIdx(0)->Id, 0);
    EXPECT_EQ(list->GetMiddleTreasure()->Id, 0);
}

// ---------------------------------------------------------------- message 120

std::string LinkMessage(uint32_t declared, uint32_t carried, const std::string& text = "hello", uint8_t a = 7,
                        uint8_t b = 9)
{
    std::string m(21, '\0');
    m[0] = static_cast<char>(kMsgTreasureLinks);
    for (size_t i = 0; i < text.size() && i < 17; ++i)
        m[1 + i] = text[i];
    m[18] = static_cast<char>(a);
    m[19] = static_cast<char>(declared);
    m[20] = static_cast<char>(b);
    for (uint32_t r = 0; r < carried; ++r) {
        std::string record(256, '\0');
        const std::string link = "link" + std::to_string(r);
        record.replace(0, link.size(), link);
        m += record;
    }
    return m;
}

int Deliver(const std::string& m)
{
    return SGetItemMgr()->OnMessage(reinterpret_cast<const uint8_t*>(m.data()), static_cast<uint32_t>(m.size()));
}

TEST_F(DrawWorld, TreasureLinksKeepFiftyOfWhatTheCountNames)
{
    ASSERT_EQ(Deliver(LinkMessage(60, 60)), 1);
    ASSERT_EQ(list->GetTreasureLinkCnt(), 50);
    EXPECT_STREQ(list->GetTreasureLinkInfoByIdx(0)->ItemLink, "link0");
    EXPECT_STREQ(list->GetTreasureLinkInfoByIdx(49)->ItemLink, "link49");
    EXPECT_EQ(list->GetTreasureLinkInfoByIdx(50), nullptr);
    EXPECT_EQ(list->GetTreasureLinkInfoByIdx(-1), nullptr);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnItemEvent.OnReceiveTreasureLinkInfo hello 7 9 60"}));
}

// A message that does not carry its records is dropped whole: the list
// and the scripts see nothing of it.
TEST_F(DrawWorld, TreasureLinksThatDoNotFitChangeNothing)
{
    ASSERT_EQ(Deliver(LinkMessage(2, 2)), 1);
    ClearEvents();
    const struct {
        const char* what;
        std::string message;
    } cases[] = {
        {"one record missing", LinkMessage(3, 2)},
        {"sixty named, fifty carried", LinkMessage(60, 50)},
        {"a record cut short", LinkMessage(1, 1).substr(0, 21 + 255)},
        {"head cut short", LinkMessage(0, 0).substr(0, 20)},
        {"the id alone", LinkMessage(0, 0).substr(0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Deliver(c.message), 0);
        EXPECT_EQ(list->GetTreasureLinkCnt(), 2);
        EXPECT_STREQ(list->GetTreasureLinkInfoByIdx(1)->ItemLink, "link1");
        EXPECT_TRUE(Events().empty());
    }
}

TEST_F(DrawWorld, TreasureLinkTextsEndInsideTheirFields)
{
    std::string m = LinkMessage(1, 1, std::string(17, 'T'));
    m.replace(21, 256, std::string(256, 'L'));
    ASSERT_EQ(Deliver(m), 1);
    EXPECT_EQ(std::string(list->GetTreasureLinkInfoByIdx(0)->ItemLink), std::string(255, 'L'));
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnItemEvent.OnReceiveTreasureLinkInfo " + std::string(16, 'T') +
                                                  " 7 9 1"}));

    // No records: the list is emptied.
    ASSERT_EQ(Deliver(LinkMessage(0, 0)), 1);
    EXPECT_EQ(list->GetTreasureLinkCnt(), 0);
}

TEST_F(DrawWorld, TreasureLinksWaitForALocalPlayer)
{
    me->Id = 0;
    ClearEvents();
    EXPECT_EQ(Deliver(LinkMessage(2, 2)), 1);
    EXPECT_EQ(list->GetTreasureLinkCnt(), 0);
    EXPECT_TRUE(Events().empty());
}

// ---------------------------------------------------------------- cost rewards

TEST_F(DrawWorld, CostRewardsCountTheTaskValueInIB)
{
    me->GetTask().SetTaskVal(4, 7);
    me->GetTask().SetTaskVal(2, 8);
    EXPECT_EQ(list->GetCurRewardCost(0), 4);
    EXPECT_EQ(list->GetCurRewardCostIB(0), 4 * 50);
    // 2 x 2,000,000,000 does not fit: the largest amount, never a wrap.
    EXPECT_EQ(list->GetCurRewardCost(1), 2);
    EXPECT_EQ(list->GetCurRewardCostIB(1), INT32_MAX);
    // A task value number outside 1..512, a row beyond the table.
    EXPECT_EQ(list->GetCurRewardCost(2), 0);
    EXPECT_EQ(list->GetCurRewardCost(9), 0);

    EXPECT_EQ(list->GetNeedCostCnt(0, 0), 100);
    EXPECT_EQ(list->GetNeedCostCnt(0, 4), 900);
    EXPECT_EQ(list->GetNeedCostCnt(0, 5), -1);
    EXPECT_EQ(list->GetCostRewardItemCnt(0, 0, 0), 3);
    EXPECT_EQ(list->GetCostRewardItemCnt(0, 4, 2), 9);
    EXPECT_EQ(list->GetCostRewardItemCnt(0, 4, 3), -1);
    const SItem* gift = list->GetCostRewardItemByIdx(0, 0, 0);
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->kind, kGem);
    gift = list->GetCostRewardItemByIdx(0, 4, 2);
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->kind, kCharm);
    EXPECT_EQ(list->GetCostRewardItemByIdx(0, 0, 3), nullptr);
    EXPECT_EQ(list->GetCostRewardItemByIdx(0, 1, 0), nullptr);   // empty cell
    EXPECT_EQ(SPlayerItemList::GetCostRewardTypeMaxCnt(), 5);
    EXPECT_EQ(SPlayerItemList::GetCostRewardItemMaxNum(), 3);

    me->Id = 0;
    EXPECT_EQ(list->GetCurRewardCost(0), 0);
}

} // namespace

// ---------------------------------------------------------------- the Python peer

namespace peer {

using namespace drawtest;

// Messages 120 and 121 as the independent peer writes them, and the draw
// requests as it encodes them: the client reads the one and sends the
// other byte for byte.
TEST_F(DrawWorld, PeerMessagesAndRequestsMatch)
{
    const auto messages = worldtest::EncodeWithPeer(
        "treasure_codec.py", "treasure",
        {R"({"msg": 120, "text": "Luck", "a": 3, "b": 4, "links": ["x1", "x2"]})",
         R"({"msg": 120, "links": ["y"], "count": 2})",
         R"({"msg": 121, "entries": [[3, 0, 0, 1], [8, 2, 1, 5]]})",
         R"({"msg": 121, "entries": [[3, 1, 0, 0]], "count": 2})"});
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(worldtest::SendExact(*SGetItemMgr(), messages[0]), 1);
    EXPECT_EQ(worldtest::SendExact(*SGetItemMgr(), messages[1]), 0);
    EXPECT_EQ(worldtest::SendExact(*SGetItemMgr(), messages[2]), 1);
    EXPECT_EQ(worldtest::SendExact(*SGetItemMgr(), messages[3]), 0);
    ASSERT_EQ(list->GetTreasureLinkCnt(), 2);
    EXPECT_STREQ(list->GetTreasureLinkInfoByIdx(1)->ItemLink, "x2");
    EXPECT_EQ(house->GetWHItemInfo(8)->GainType, 2);
    EXPECT_EQ(house->GetWHItemInfo(8)->RowIdx, 5);
    EXPECT_EQ(house->GetWHItemInfo(3)->GainType, 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnItemEvent.OnReceiveTreasureLinkInfo Luck 3 4 2",
                                                  "OnItemEvent.OnReceiveWHItem {1=3,2=8}"}));

    me->Attr[kAttrIB] = 1000;
    house->ChgAutoSyncAttr(kWHAttrDoubleLeft, 1);
    list->ReqExploreTreasure(2, 1);
    list->ReqLottery(0, 1, 3, -1);
    house->ReqTurnOver(0);
    house->ReqDiamondDoubleRand(7);
    house->ReqGetReward(3);
    const zktest::CommandResult r = zktest::RunTool(
        "treasure_codec.py", {"encode"},
        R"({"request": "ReqTrea", "args": [2, 1]})"
        "\n"
        R"({"request": "ReqLottery", "args": [0, 1, 3, -1]})"
        "\n"
        R"({"request": "ReqTurnOver", "args": [0]})"
        "\n"
        R"({"request": "ReqDDR", "args": [7]})"
        "\n"
        R"({"request": "ReqGetReward", "args": [3]})"
        "\n");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<std::string> hex = zktest::Lines(r.out);
    ASSERT_EQ(hex.size(), sent.frames.size());
    for (size_t i = 0; i < hex.size(); ++i)
        EXPECT_EQ(zktest::FromHex(hex[i]), sent.frames[i]) << i;
}

} // namespace peer
