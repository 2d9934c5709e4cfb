// The cash shop on the local player's avatar and on the preview model: the
// avatar try of open mode 1 and its undoing, the preview model built from
// the avatar or a profession, and the preview-only tries.
#include "item/ib_shop.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/activity_tables.h"
#include "config/item_improve_tables.h"
#include "tests/logic/item/item_move_fixture.h"
#include "tests/logic/item/item_side_fixture.h"
#include "tests/logic/world/codec_peer.h"
#include "world/npc/npc.h"

namespace {

using sidetest::kCoat;
using sidetest::kHat;

class IBShopPreview : public movetest::MoveWorld {
protected:
    void SetUp() override
    {
        MoveWorld::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(npcReady);
        // The hat (figure part 3) dresses profession 0 with look 41 and
        // profession 1's second model variant with 44; the coat (part 5)
        // has no look for profession 0.
        itemtest::ItemTables t = sidetest::SideTables();
        t.templates["itemhelm"][0][kItemAttrResProf0Man] = "41";
        t.templates["itemhelm"][0][kItemAttrResProf0Man + 3] = "44";
        t.templates["itemhelm"][2][kItemAttrResProf0Man] = "0";
        world.reset();
        world = std::make_unique<itemtest::ItemWorld>(t);
        avatar = SGetNpc(SGetMe()->NpcIndex);
        ASSERT_NE(avatar, nullptr);
        for (int32_t c = 0; c < kNpcFigureParts; ++c)
            avatar->m_nFigureParts[c] = 100 + c;
        avatar->m_nSync[kSyncHairColor] = 0x00123456;
        Lua("OnIBEvent = setmetatable({}, { __index = function(_, name) return function(...)\n"
            "  events[#events + 1] = 'OnIBEvent.' .. name .. ' ' .. select('#', ...) end end })");
        shop = std::make_unique<SClientIBShop>();
        const std::vector<std::vector<uint8_t>> m = worldtest::EncodeWithPeer("ib_codec.py", "ib", {
            R"({"msg": 133, "sub": 0, "records": [{"id": 31, "kind": [0, 1, 1, 1]}, {"id": 32, "kind": [0, 1, 3, 1]}]})"});
        ASSERT_EQ(m.size(), 1u);
        ASSERT_EQ(worldtest::SendExact(*shop, m[0]), 1);
        ClearRaised();
    }
    void TearDown() override
    {
        if (shop != nullptr)
            shop->Close();
        shop.reset();
        MoveWorld::TearDown();
    }

    listtest::Events ShopEvents()
    {
        listtest::Events out;
        for (const std::string& e : Raised())
            if (e.rfind("OnIBEvent.", 0) == 0)
                out.push_back(e);
        return out;
    }

    SNpc* avatar = nullptr;
    std::unique_ptr<SClientIBShop> shop;
};

TEST_F(IBShopPreview, AvatarTryIsUndoneOnClose)
{
    shop->Open(1);
    ASSERT_NE(SIbPreviewNpc(), nullptr);
    shop->Try(31u);
    EXPECT_EQ(avatar->m_nFigureParts[3], 41);
    EXPECT_EQ(shop->GetAvatarTry().savedValue, 103);
    EXPECT_EQ(shop->GetAvatarTry().goodsId, 31u);
    // The next try first puts the avatar's own look back; a template
    // without a look for the channel then changes nothing.
    shop->Try(32u);
    EXPECT_EQ(shop->GetAvatarTry().goodsId, 0u);
    EXPECT_EQ(avatar->m_nFigureParts[3], 103);
    EXPECT_EQ(avatar->m_nFigureParts[5], 105);
    // Trying the same hat twice still saves the avatar's own look.
    shop->Try(31u);
    shop->Try(31u);
    EXPECT_EQ(shop->GetAvatarTry().savedValue, 103);
    shop->Close();
    EXPECT_EQ(avatar->m_nFigureParts[3], 103) << "the saved value comes back";
    EXPECT_EQ(SIbPreviewNpc(), nullptr);
    EXPECT_EQ(shop->GetAvatarTry().goodsId, 0u);
}

TEST_F(IBShopPreview, PreviewModelCopiesTheAvatarButTheBaseFigure)
{
    shop->Open(0);
    SNpc* preview = SIbPreviewNpc();
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(preview, avatar);
    for (int32_t c : {0, 3, 5, 23})
        EXPECT_EQ(preview->m_nFigureParts[c], 100 + c) << c;
    EXPECT_NE(preview->m_nFigureParts[6], 106) << "channel 6 stays the template's";
    EXPECT_EQ(preview->m_nSync[kSyncHairColor], 0x00123456);

    // Preview-only tries leave the avatar alone.
    shop->OnlyTry(31u);
    EXPECT_EQ(preview->m_nFigureParts[3], 41);
    EXPECT_EQ(avatar->m_nFigureParts[3], 103);
    shop->OnlyClearTryed(3);
    EXPECT_EQ(preview->m_nFigureParts[3], 103);
    EXPECT_EQ(ShopEvents(), (listtest::Events{"OnIBEvent.OnlyTrySucess 1", "OnIBEvent.OnlyClearTryedSucess 1"}));

    // Another profession: a new model, not dressed as the avatar; its tries use that profession's look, and
    // clearing a channel sets it to 1.
    ClearRaised();
    shop->ChgModelByProf(4);
    EXPECT_EQ(shop->GetModelProf(), 0) << "professions above 3 are ignored";
    shop->ChgModelByProf(1);
    EXPECT_EQ(ShopEvents(), (listtest::Events{"OnIBEvent.ChgModelReady 0"}));
    preview = SIbPreviewNpc();
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(preview->m_nFigureParts[0], 100);
    shop->OnlyTry(31u);
    EXPECT_EQ(preview->m_nFigureParts[3], 44) << "profession 1's look, its second variant";
    shop->OnlyClearTryed(3);
    EXPECT_EQ(preview->m_nFigureParts[3], 1);
}

} // namespace

namespace {

// The smelting maximum: the base of the player settings plus the VIP
// level's row; a missing or negative row adds nothing.
TEST_F(IBShopPreview, SmeltMaximumAddsTheVipRow)
{
    InstallPlayerCfg("[PlayerCommonVar]\r\nplayer_smeltgold_base_maxcnt=3\r\n");
    sidetest::FixedTables vip;
    vip.Install(SCfgSlotOf("vipcfg"), gVIPCfgCreator,
                {{{0, "1"}, {14, "2"}}, {{0, "2"}, {14, "-1"}}});
    struct Case {
        int32_t vipLevel, max;
    } cases[] = {{0, 3}, {1, 5}, {2, 3}, {3, 3}, {-1, 3}};
    for (const Case& c : cases) {
        avatar->m_nSync[kSyncVip] = c.vipLevel;
        EXPECT_EQ(shop->GetMaxSmeltCnt(), c.max) << c.vipLevel;
    }
    // Smelting goes out while the count is below the maximum.
    avatar->m_nSync[kSyncVip] = 1;
    requests.frames.clear();
    SGetMe()->GetTask().SetTaskVal(4, kIbSmeltCountTaskVal);
    shop->ReqSmeltGold();
    SGetMe()->GetTask().SetTaskVal(5, kIbSmeltCountTaskVal);
    shop->ReqSmeltGold();
    ASSERT_EQ(requests.frames.size(), 1u);
    EXPECT_EQ(requests.frames[0].substr(1, 9), "SmeltGold");
    ClearRaised();
    SFireMaxSmeltCntChged();
    EXPECT_EQ(Raised(), (listtest::Events{"OnPlayerEvent.OnMaxSmeltCntChged"}));
}

// The n-th smelting's price and gain are row n of the smelting table; a
// number outside its rows costs and gains nothing.
TEST_F(IBShopPreview, SmeltingPriceAndGainReadTheNthRow)
{
    sidetest::FixedTables smelt;
    smelt.Install(SCfgSlotOf(kSmeltGoldName), gSmeltGoldCfgCreator,
                  {{{kSmeltGoldTimes, "1"}, {kSmeltGoldCostIb, "10"}, {kSmeltGoldGainGold, "500"}},
                   {{kSmeltGoldTimes, "2"}, {kSmeltGoldCostIb, "25"}, {kSmeltGoldGainGold, "900"}}});
    struct Case {
        int32_t n, cost, gain;
    } cases[] = {{1, 10, 500}, {2, 25, 900}, {0, 0, 0}, {3, 0, 0}, {-1, 0, 0}, {INT32_MIN, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(shop->GetSmeltCostIB(c.n), c.cost) << c.n;
        EXPECT_EQ(shop->GetSmeltGainGold(c.n), c.gain) << c.n;
    }
}

} // namespace
