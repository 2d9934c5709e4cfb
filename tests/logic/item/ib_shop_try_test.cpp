// The cash shop's goods records as items: the shared description item of a
// record, the fitting box fed by Try, and the tried goods handed back to
// the shopping box.
#include "item/ib_shop.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item/item_pool.h"
#include "tests/logic/item/item_side_fixture.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using sidetest::kCoat;
using sidetest::kHat;
using sidetest::kHat2;

class IBShopTry : public sidetest::SideWorld {
protected:
    void SetUp() override
    {
        SideWorld::SetUp();
        if (HasFatalFailure())
            return;
        shop = std::make_unique<SClientIBShop>();
        // Goods 21 (a hat at a price whose product with the cut passes 32
        // bits), 22 (a coat, bound, three in a pack), 23 (a template no
        // table has).
        const std::vector<std::vector<uint8_t>> m = worldtest::EncodeWithPeer("ib_codec.py", "ib", {
            R"({"msg": 133, "sub": 0, "records": [)"
            R"({"id": 21, "kind": [0, 1, 1, 1], "price": 50000000, "cut": 80}, )"
            R"({"id": 22, "kind": [0, 1, 3, 1], "price": 300, "cut": 90, "bind": 1, "count": 3}, )"
            R"({"id": 23, "kind": [9, 9, 9, 9]}]})"});
        ASSERT_EQ(m.size(), 1u);
        ASSERT_EQ(worldtest::SendExact(*shop, m[0]), 1);
        ASSERT_EQ(shop->GetSellItemsCnt(), 3);
        ClearRaised();
    }
    void TearDown() override
    {
        shop.reset();
        SideWorld::TearDown();
    }
    SItem* Tried(int32_t column) { return List().Box(kPosIBShopTry - 1).ItemAt(column, 0); }

    std::unique_ptr<SClientIBShop> shop;
};

TEST_F(IBShopTry, RecordsShareTheDescriptionItem)
{
    SClientIbItemDesc* coat = shop->GetSellItemByIdx(1);
    ASSERT_NE(coat, nullptr);
    ASSERT_NE(coat->SellItem, nullptr);
    EXPECT_EQ(coat->SellItem->GetUIParam(), 1);
    EXPECT_EQ(coat->SellItem->GetItemCount(), 3);
    SClientIbItemDesc* hat = shop->GetSellItemByIdx(0);
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(coat->SellItem, hat->SellItem) << "one description item for every record";
    EXPECT_EQ(shop->GetSellItemByIdx(2), nullptr) << "no template";
    EXPECT_EQ(shop->GetSellItemByIdx(3), nullptr);
    EXPECT_EQ(shop->GetSellItemByIdx(-1), nullptr);
    EXPECT_EQ(shop->GetFreeByIdx(0), nullptr) << "no goods in the free list";
}

TEST_F(IBShopTry, TryPutsGoodsIntoTheFittingBoxWithTheirShownPrice)
{
    const int32_t live = g_Items.GetLiveCount();
    shop->Try(21u);
    ASSERT_NE(Tried(0), nullptr);
    EXPECT_EQ(Tried(0)->GetSellId(), 21u);
    EXPECT_EQ(Tried(0)->GetUserPrice(), 40000000) << "50,000,000 x 80 / 100 taken in 64 bits";
    // The kind form: the same figure part replaces the hat.
    shop->Try(kHat2.general, kHat2.detail, kHat2.particular, kHat2.level, 77u, 1000, 50);
    EXPECT_EQ(Tried(0)->GetSellId(), 77u);
    EXPECT_EQ(Tried(0)->GetUserPrice(), 500);
    shop->Try(22u);
    ASSERT_NE(Tried(1), nullptr);
    EXPECT_EQ(Tried(1)->GetUserPrice(), 270);
    // Goods not in the list, or a running operation, try nothing.
    shop->Try(99u);
    shop->AddToBox(1, "");
    shop->BuyItemsInBox();
    shop->Try(21u);
    EXPECT_EQ(Tried(0)->GetSellId(), 77u);
    shop->OnIBOpRet(1);
    EXPECT_EQ(g_Items.GetLiveCount(), live + 2);

    shop->ReqRmvIBSuit(-1);
    EXPECT_NE(Tried(1), nullptr);
    shop->ReqRmvIBSuit(1);
    EXPECT_EQ(Tried(1), nullptr);

    // In open mode 1 the goods go onto the avatar, not into the box; the
    // player here has no avatar, so nothing changes.
    shop->Open(1);
    EXPECT_EQ(Tried(0), nullptr) << "opening clears the fitting box";
    shop->Try(21u);
    EXPECT_EQ(Tried(0), nullptr);
    EXPECT_EQ(shop->GetAvatarTry().goodsId, 0u);
    shop->Close();
    EXPECT_EQ(g_Items.GetLiveCount(), live);
}

TEST_F(IBShopTry, TriedGoodsMoveToTheShoppingBox)
{
    const int32_t live = g_Items.GetLiveCount();
    shop->Try(21u);
    shop->Try(22u);
    shop->MoveAllTryedToBox("Eve");
    EXPECT_EQ(Tried(0), nullptr);
    EXPECT_EQ(Tried(1), nullptr);
    ASSERT_EQ(shop->GetBoxCount(), 2);
    EXPECT_STREQ(shop->GetCurBoxItemToFriend(0), "Eve");
    EXPECT_EQ(g_Items.GetLiveCount(), live) << "the tried items went back to the pool";
    shop->BuyItemsInBox();
    ASSERT_EQ(requests.frames.size(), 1u);
    EXPECT_EQ(requests.frames[0].substr(1, 5), "IBBuy");
}

} // namespace
