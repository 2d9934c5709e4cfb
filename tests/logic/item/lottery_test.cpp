// The lottery: the panels' pages and rewards, and the local test before a
// draw goes out (goods in the item box pay first, IB pays what is missing,
// all in 64 bits).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item/treasure.h"
#include "tests/logic/item/treasure_fixture.h"

namespace {

using namespace drawtest;

TEST_F(DrawWorld, LotteryPagesComeFromThePanelIndex)
{
    EXPECT_EQ(list->GetLotteryPageCnt(0), 2);
    EXPECT_EQ(list->GetLotteryPageCnt(3), 1);
    EXPECT_EQ(list->GetLotteryPageCnt(2), 0);
    EXPECT_EQ(list->GetLotteryPageCnt(4), 0);
    EXPECT_EQ(list->GetLotteryPageCnt(-1), 0);

    EXPECT_EQ(list->GetLotteryAreaID(0, 0), 1u);
    EXPECT_EQ(list->GetLotteryAreaID(0, 1), 2u);
    EXPECT_EQ(list->GetLotteryAreaID(0, 2), 0u);
    EXPECT_EQ(list->GetLotteryAreaID(3, 0), 3u);
    EXPECT_EQ(list->GetLotteryAreaID(4, 0), 0u);
    EXPECT_EQ(list->GetLotteryAreaID(0, 5), 0u);

    EXPECT_STREQ(list->GetLotteryPageName(0, 1), "Dragon");
    EXPECT_STREQ(list->GetLotteryPageName(0, 2), "");   // area 0 reads nothing
    EXPECT_EQ(list->GetLotteryItemCost(0, 0), 2);
    EXPECT_EQ(list->GetLotteryItemCost(0, 2), -1);
    EXPECT_EQ(list->GetLotteryItemSinglePrice(0, 0), 50);
    EXPECT_EQ(list->GetLotteryItemSinglePrice(0, 1), 80);
    EXPECT_EQ(list->GetLotteryItemSinglePrice(3, 0), -1);   // goods 9 do not exist

    // Only the rewards of weight 0 or less are shown, smallest weight first.
    EXPECT_EQ(list->GetLotteryItemCnt(0, 0), 2);
    EXPECT_EQ(list->GetLotteryItemCnt(0, 1), 0);
    const SItem* item = list->GetLotteryItemByIdx(0, 0, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, kHerb);
    item = list->GetLotteryItemByIdx(0, 0, 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, kGem);
    EXPECT_EQ(list->GetLotteryItemByIdx(0, 0, 2), nullptr);
    EXPECT_EQ(list->GetLotteryItemByIdx(0, 0, 0xFFFFFFFFu), nullptr);

    item = list->GetLotteryDeductionItem(0, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, kGoods);
    EXPECT_EQ(list->GetLotteryDeductionItem(0, 1), nullptr);   // goods without an item
}

// Panel 0 page 0 spends 2 goods (50 IB each) per draw; panel 1 page 0
// spends 2,000,000,000 goods of 2,000,000,000 IB each.
TEST_F(DrawWorld, LotterySendsWhenGoodsAndIBCoverTheNeed)
{
    struct Case {
        const char* what;
        int32_t panel, page, draws;
        int32_t goods;      // goods held in the item box
        bool locked;        // ... locked
        int32_t ib;
        int32_t bagOpen;    // open places of the empty treasure bag
        bool sent;
    } cases[] = {
        {"goods cover the need with 0 IB", 0, 0, 3, 6, false, 0, 280, true},
        {"one goods missing, one IB short", 0, 0, 3, 5, false, 49, 280, false},
        {"one goods missing, paid", 0, 0, 3, 5, false, 50, 280, true},
        {"locked goods do not pay", 0, 0, 3, 6, true, 0, 280, false},
        {"all in IB", 0, 0, 3, 0, false, 300, 280, true},
        {"12 draws", 0, 0, 12, 24, false, 0, 280, true},
        {"13 draws", 0, 0, 13, 26, false, 1000, 280, false},
        {"0 draws", 0, 0, 0, 0, false, 0, 280, true},
        {"panel 4", 4, 0, 1, 2, false, 1000, 280, false},
        {"negative panel", -1, 0, 1, 2, false, 1000, 280, false},
        {"treasure bag too small", 0, 0, 3, 6, false, 0, 2, false},
        {"treasure bag just large enough", 0, 0, 3, 6, false, 0, 3, true},
        {"a need beyond 32 bits", 1, 0, 12, 0, false, INT32_MAX, 280, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->GetIdMap().clear();
        list->Reset(0);
        if (c.goods > 0) {
            const uint32_t id = Hold(kGoods, c.goods);
            if (c.locked)
                list->SearchID(id)->fields[kItemFldLockCount] = 1;
        }
        me->Attr[kAttrIB] = c.ib;
        TreasureBag(c.bagOpen, 0);
        list->ReqLottery(c.panel, c.page, c.draws, 4);
        EXPECT_EQ(Sent(), c.sent ? std::vector<std::string>{Req("ReqLottery", {c.panel, c.page, c.draws, 4})}
                                 : std::vector<std::string>{});
    }
}

TEST_F(DrawWorld, LotteryNeedsALiveOwner)
{
    Hold(kGoods, 10);
    me->Id = 0;
    list->ReqLottery(0, 0, 1, 0);
    EXPECT_TRUE(Sent().empty());
}

} // namespace
