#pragma once
// The world of the paid draws and the welfare house: the local player (id
// 77, slot 0) with its item list and welfare house, a few item kinds, the
// treasure, lottery, cost reward, price-fix and welfare house tables, a
// recording connection for the named requests, a settable server time and a
// membership level.
//
// Kinds (medicines and materials find their row by detail):
//   herb   1,1,0,0  stacks of 20
//   gem    1,2,0,0  stacks of 20, double draw type 1
//   charm  1,3,0,0  stacks of 1,  double draw type 2
//   odd    1,4,0,0  stacks of 20, double draw type 3 (beyond the base table)
//   goods  2,1,8,0  the lottery goods (price-fix goods 1, 50 IB)
//
// Treasure areas 0..5: area a costs 10 + a / 45 / 80 IB for 1 / 5 / 10
// draws; area 0 has no level limit, area 1 needs level 10.
//
// Lottery: panel 0 has areas 1 ("Spring", 2 goods of goods 1 per draw) and
// 2 ("Dragon", 1 goods of goods 2: 80 IB, no item); panel 3 has area 3
// whose goods 9 do not exist.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/item_improve_tables.h"
#include "config/item_lottery_tables.h"
#include "config/item_settings.h"
#include "config/item_shop_tables.h"
#include "core/client_core.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "item/welfare_house.h"
#include "player/player.h"
#include "player/signup.h"
#include "sys/clock.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/item/item_query_fixture.h"
#include "tests/logic/player/player_feature_util.h"
#include "tests/support/fakes/recording_connection.h"

namespace drawtest {

using itemqtest::KindRow;
using itemtest::Cells;
using itemtest::IniKeys;

inline constexpr SItemKind kHerb{1, 1, 0, 0};
inline constexpr SItemKind kGem{1, 2, 0, 0};
inline constexpr SItemKind kCharm{1, 3, 0, 0};
inline constexpr SItemKind kOdd{1, 4, 0, 0};
inline constexpr SItemKind kGoods{2, 1, 8, 0};

// The item category of the level-0 member card; levels 1 and 2 follow.
inline constexpr int32_t kMemberCard0 = 12;

// The membership level the sign-up object reports (-1 none).
class MemberHost final : public ISignupHost {
public:
    int32_t level = -1;
    int32_t HasItemOfCategory(int32_t category) override { return category - kMemberCard0 == level ? 1 : 0; }
    void SetReminder(int32_t, bool, int32_t) override {}
    int32_t GetMemberGiftCoolDown() override { return -1; }
};

// A named request with its 'i' arguments as it goes over the wire, as
// "name|args".
inline std::string Req(const std::string& name, std::initializer_list<int32_t> args)
{
    std::string s = name + "|";
    for (int32_t a : args)
        s += playertest::TaggedInt('i', static_cast<uint32_t>(a));
    return s;
}

class DrawWorld : public itemqtest::ItemQueryWorld {
public:
    static uint32_t& ServerNow()
    {
        static uint32_t now = 0;
        return now;
    }

    void SetUp() override
    {
        ItemQueryWorld::SetUp();
        if (HasFatalFailure())
            return;
        Build(Templates(), LevelRangeKeys({10, 20, 30}));
        InstallTables();
        me = MakeMe();
        ASSERT_NE(me, nullptr);
        list = &me->GetItemList();
        list->Reset(0);
        house = &me->GetWelfareHouse();
        house->Init(0);
        sending = std::make_unique<zktest::ScopedRequestConnection>(&sent);
        SSetSignupHost(&member);
        m_savedHooks = SGetClientCoreHooks();
        SClientCoreHooks hooks = m_savedHooks;
        hooks.serverTime = [](uint32_t* unixTime, uint32_t* stampMs) {
            *unixTime = ServerNow();
            *stampMs = plat::TickCount();
            return true;
        };
        SSetClientCoreHooks(hooks);
        ServerNow() = 1'700'000'000;
        ClearEvents();
    }
    void TearDown() override
    {
        SSetClientCoreHooks(m_savedHooks);
        SSetSignupHost(nullptr);
        sending.reset();
        if (list != nullptr) {
            list->GetIdMap().clear();
            list->Reset(0);
            list->TreasureState().links.clear();
        }
        ItemQueryWorld::TearDown();
    }

    static std::map<std::string, std::vector<Cells>> Templates()
    {
        return {{"itemmedicine",
                 {KindRow(kHerb, {{kItemAttrStack, "20"}}),
                  KindRow(kGem, {{kItemAttrStack, "20"}, {kItemAttrDoubleRandType, "1"}}),
                  KindRow(kCharm, {{kItemAttrStack, "1"}, {kItemAttrDoubleRandType, "2"}}),
                  KindRow(kOdd, {{kItemAttrStack, "20"}, {kItemAttrDoubleRandType, "3"}})}},
                {"itemmaterial", {KindRow(kGoods, {{kItemAttrStack, "100"}})}}};
    }

    // "ItemTreasure" keys explore_treasure_lvrange<k> (k from 0) with the
    // values given; the rest missing.
    static IniKeys LevelRangeKeys(const std::vector<int32_t>& bounds)
    {
        IniKeys keys;
        for (size_t k = 0; k < bounds.size(); ++k)
            keys[{kItemCfgTreasure, kItemExploreTreasureLvRange0 + static_cast<int32_t>(k)}] =
                std::to_string(bounds[k]);
        return keys;
    }

    void InstallTables()
    {
        std::vector<cfgtest::Row> areas;
        for (int32_t a = 0; a < 6; ++a)
            areas.push_back({{kTreasureAreaId, std::to_string(a + 1)},
                             {kTreasureAreaName, "Area" + std::to_string(a)},
                             {kTreasureAreaTypeCnt0, "1"},
                             {kTreasureAreaTypeCnt0 + 1, "5"},
                             {kTreasureAreaTypeCnt0 + 2, "10"},
                             {kTreasureAreaTypeCost0, std::to_string(10 + a)},
                             {kTreasureAreaTypeCost0 + 1, "45"},
                             {kTreasureAreaTypeCost0 + 2, "80"},
                             {kTreasureAreaMinLv, a == 1 ? "10" : "0"},
                             {kTreasureAreaMaxLv, std::to_string(50 + a)},
                             {kTreasureAreaIsSort, std::to_string(a % 2)}});
        ASSERT_TRUE(Table("TreasureAreaCfg", gTreasureAreaCfgCreator, areas));

        // Area 0 (limit 1), profession 0, level range 0: eight side rows and
        // one middle row.
        std::vector<cfgtest::Row> treasures;
        for (int32_t id = 1; id <= 9; ++id)
            treasures.push_back({{kTreasureId, std::to_string(id)},
                                 {kTreasureItemId, "1," + std::to_string(id) + ",0,0"},
                                 {kTreasureRandWeight, std::to_string(id == 9 ? 5 : 10 * id)},
                                 {kTreasureAreaLimit, "1"},
                                 {kTreasureProfLimit, "1"},
                                 {kTreasureLvRangeLimit, "1"},
                                 {kTreasureIsMiddleShow, id == 9 ? "1" : "0"},
                                 {kTreasureIsUiShow, "1"}});
        ASSERT_TRUE(Table("TreasureCfg", gTreasureCfgCreator, treasures));

        ASSERT_TRUE(Table("PriceFix", gPriceFixCfgCreator,
                          {{{kPriceFixGoodsId, "1"}, {kPriceFixItemTemplate, "2,1,8,0"}, {kPriceFixIbPrice, "50"}},
                           {{kPriceFixGoodsId, "2"}, {kPriceFixIbPrice, "80"}},
                           {{kPriceFixGoodsId, "3"}, {kPriceFixItemTemplate, "2,1,8,0"}, {kPriceFixIbPrice,
                                                                                          "2000000000"}}}));

        ASSERT_TRUE(Table("LotteryAreaCfg", gLotteryAreaCfgCreator,
                          {{{kLotteryAreaId, "1"}, {kLotteryAreaNameCol, "Spring"}, {kLotteryAreaBelong, "0"},
                            {kLotteryAreaItemCostCnt, "2"}, {kLotteryAreaGoodsId, "1"}},
                           {{kLotteryAreaId, "2"}, {kLotteryAreaNameCol, "Dragon"}, {kLotteryAreaBelong, "0"},
                            {kLotteryAreaItemCostCnt, "1"}, {kLotteryAreaGoodsId, "2"}},
                           {{kLotteryAreaId, "3"}, {kLotteryAreaNameCol, "Egg"}, {kLotteryAreaBelong, "3"},
                            {kLotteryAreaItemCostCnt, "3"}, {kLotteryAreaGoodsId, "9"}},
                           {{kLotteryAreaId, "4"}, {kLotteryAreaNameCol, "Dear"}, {kLotteryAreaBelong, "1"},
                            {kLotteryAreaItemCostCnt, "2000000000"}, {kLotteryAreaGoodsId, "3"}}}));
        // The rewards table builds its panel index from the area table,
        // which the reader block (not the loader) holds here.
        ILogicCfg* rewards = gLotteryCfgCreator.Create();
        static_cast<STabConfigHelper*>(rewards)->SetText(
            cfgtest::Dup(cfgtest::TabText(gLotteryCfgCreator,
                                          {{{kLotteryId, "1"}, {kLotteryItemId, "1,2,0,0"}, {kLotteryRandWeight, "0"},
                                            {kLotteryAreaType, "1"}},
                                           {{kLotteryId, "2"}, {kLotteryItemId, "1,1,0,0"},
                                            {kLotteryRandWeight, "-1"}, {kLotteryAreaType, "1"}},
                                           {{kLotteryId, "3"}, {kLotteryItemId, "1,3,0,0"}, {kLotteryRandWeight, "7"},
                                            {kLotteryAreaType, "1"}}})),
            true);
        cfgtest::TablePtr filled(rewards);
        ASSERT_TRUE(static_cast<STabConfigHelper*>(rewards)->STabConfigHelper::Parse(nullptr));
        static_cast<SLotteryCfg*>(filled.get())->BuildPanels(SGetLotteryAreaCfgTable());
        ASSERT_TRUE(tables.Install(SCfgSlotOfName("LotteryCfg"), filled.release()));

        std::vector<cfgtest::Row> costs(2);
        costs[0] = {{kCostRewardItemId, "1"}, {kCostRewardSaveTaskId, "7"}, {SCostRewardCostCntColumn(0), "100"},
                    {SCostRewardCostCntColumn(4), "900"}, {SCostRewardGiftColumn(0, 0), "1,2,0,0"},
                    {SCostRewardGiftColumn(4, 2), "1,3,0,0"}, {SCostRewardCntColumn(0, 0), "3"},
                    {SCostRewardCntColumn(4, 2), "9"}};
        costs[1] = {{kCostRewardItemId, "3"}, {kCostRewardSaveTaskId, "8"}};
        costs.push_back({{kCostRewardItemId, "1"}, {kCostRewardSaveTaskId, "600"}});
        ASSERT_TRUE(Table("ItemCostReward", gItemCostRewardCfgCreator, costs));

        ASSERT_TRUE(Table("WelfareHouseReceiveItemCfg", gWHReceiveItemCfgCreator,
                          {{{kWHReceiveItemId, "1"}, {kWHReceiveItemTplId, "1,2,0,0"}},
                           {{kWHReceiveItemId, "2"}, {kWHReceiveItemTplId, "1,3,0,0"}}}));
        ASSERT_TRUE(Table("WelfareHouseItemBaseRandCfg", gWHItemBaseRandCfgCreator,
                          {{{kWHBaseRandId, "1"}}, {{kWHBaseRandId, "2"}}}));
        WelfareCfg("[PlayerWelfareCnt]\r\nwelfarecnt0=2\r\nwelfarecnt1=3\r\nwelfarecnt2=4\r\nwelfarecnt3=5\r\n"
                   "[WelfareShowItem]\r\nitem0=1,1,0,0\r\nitem7=1,3,0,0\r\n"
                   "[WelfareCoolDown]\r\ntime0=30\r\ntime8=90\r\n"
                   "[WelfareRandInfo]\r\ndoublerand_maxcnt=6\r\n");
    }

    // Replaces "welfarehousecfg.ini" with the text.
    void WelfareCfg(const std::string& text)
    {
        cfgtest::TablePtr t = cfgtest::ParseIni(gWHCommonCfgCreator, text);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(tables.Install(SCfgSlotOfName("WelfareHouseCfg"), t.release()));
    }

    // The item world again with these level-range bounds (no item held).
    void LevelRanges(const std::vector<int32_t>& bounds)
    {
        list->GetIdMap().clear();
        list->Reset(0);
        Build(Templates(), LevelRangeKeys(bounds));
    }

    // A new item of the kind held in the first free slot of a place's box;
    // its id.
    uint32_t Hold(const SItemKind& kind, int32_t count = 1, int32_t place = kPosItemBox)
    {
        SItem& item = Make(kind, count);
        const int32_t index = item.GetPoolIndex();
        if (index < 0)
            return 0;
        SItemBox& box = *list->BoxOfPlace(place);
        int32_t column = 0;
        while (column < box.capacity && box.slots[static_cast<size_t>(column)] != -1)
            ++column;
        box.slots[static_cast<size_t>(column)] = index;
        ++box.used;
        list->GetIdMap()[item.GetID()] = {index, place, column, 0};
        return item.GetID();
    }

    // Frames sent since the last call, as "name|args".
    std::vector<std::string> Sent()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < sent.frames.size(); ++i)
            out.push_back(sent.Name(i) + "|" + sent.Args(i));
        sent.frames.clear();
        return out;
    }

    // The treasure bag with `open` open places of which `used` are taken.
    void TreasureBag(int32_t open, int32_t used)
    {
        SItemBox& bag = *list->BoxOfPlace(kPosTreasureBag);
        bag.openSize = open;
        bag.used = used;
    }

    SPlayer* me = nullptr;
    SPlayerItemList* list = nullptr;
    SWelfareHouse* house = nullptr;
    MemberHost member;
    zktest::RecordingConnection sent;

private:
    std::unique_ptr<zktest::ScopedRequestConnection> sending;
    SClientCoreHooks m_savedHooks;
};

} // namespace drawtest
