#include "config/item_lottery_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/item_shop_tables.h"
#include "config/item_starsoul_tables.h"
#include "config/res_bundle.h"
#include "tests/config/table_fixture.h"

// The lottery tables: the panel index that every load of the rewards builds
// from both tables, read back through the lookups the lottery window uses.

namespace {

using cfgtest::Row;
using cfgtest::TabText;

// The item bundle holds the given files for the test's lifetime (no pack
// manager: the item tables read the bundle).
class ItemBundle {
public:
    explicit ItemBundle(const std::vector<std::pair<std::string, std::string>>& files)
    {
        EXPECT_TRUE(cfgtest::LoadBundle(kBundleItem, files));
    }
    ~ItemBundle() { SFreeAllFileBundles(); }
    ItemBundle(const ItemBundle&) = delete;
    ItemBundle& operator=(const ItemBundle&) = delete;
};

Row Area(int32_t id, const char* belong)
{
    return {{kLotteryAreaId, std::to_string(id)}, {kLotteryAreaBelong, belong}};
}

Row Reward(int32_t id, const char* kind, const char* weight, const char* area)
{
    return {{kLotteryId, std::to_string(id)}, {kLotteryItemId, kind}, {kLotteryRandWeight, weight},
            {kLotteryAreaType, area}};
}

SItemKind Kind(int32_t g, int32_t d, int32_t p, int32_t l)
{
    SItemKind k;
    k.general = g;
    k.detail = d;
    k.particular = p;
    k.level = l;
    return k;
}

TEST(LotteryTables, DeclaredColumns)
{
    cfgtest::ExpectColumns({
        {&gLotteryAreaCfgCreator, 6, 2, "lottery_area_belong", kCfgColInt},
        {&gLotteryAreaCfgCreator, 6, 5, "lottery_area_reward_cfgid", kCfgColInt},
        {&gLotteryCfgCreator, 7, 2, "lotterycfg_item_id", kCfgColStr},
        {&gLotteryCfgCreator, 7, 6, "lotterycfg_area_type", kCfgColInt},
        {&gStarSoulQueryCfgCreator, 24, 9, "starsoul_stone_id_5", kCfgColStr},
        {&gStarSoulQueryCfgCreator, 24, 16, "starsoul_attr_id_6", kCfgColInt},
        {&gStarSoulQueryCfgCreator, 24, 23, "starsoul_attr_val_6", kCfgColStr},
        {&gStarSoulAttrMapCfgCreator, 2, 1, "starsoul_attr_desc", kCfgColStr},
    });
}

// Reward kinds are read as the other item tables read kind texts.
TEST(LotteryTables, KindTexts)
{
    const struct {
        const char* text;
        SItemKind kind;
    } cases[] = {
        {"0,1,5,1", Kind(0, 1, 5, 1)},
        {"6,1", Kind(6, 1, 0, 0)},
        {" -2, +3,4,5", Kind(-2, 3, 4, 5)},
        {"1,x,3,4", Kind(1, 0, 0, 0)},
        {"1;2,3,4", Kind(1, 0, 0, 0)},
        {"1 ,2,3,4", Kind(1, 0, 0, 0)},
        {"99999999999,-99999999999,7,8", Kind(INT32_MAX, INT32_MIN, 7, 8)},
        {"", Kind(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SItemKind kind;
        SParseKindRecordText(c.text, &kind);
        EXPECT_EQ(kind, c.kind) << c.text;
    }
}

// The areas of panel 2 fill its five pages, the sixth area gets none; area
// 7 belongs to no panel; area 8 is panel 0's only page.
const std::vector<Row> kAreas = {Area(1, "2"), Area(2, "2"), Area(3, "2"), Area(4, "2"),
                                 Area(5, "2"), Area(6, "2"), Area(7, "4"), Area(8, "0")};

const std::vector<Row> kRewards = {
    Reward(1, "1,1,1,1", "10", "1"),   // drawn by the server only: not listed
    Reward(2, "0,1,5,1", "0", "1"),
    Reward(3, "1,3,0,0", "-5", "1"),
    Reward(4, "2,2,2,2", "0", "6"),    // the sixth area: an entry without a page
    Reward(5, "3,3,3,3", "0", "0"),    // no area
    Reward(6, "4,4,4,4", "0", "7"),    // an area of no panel
    Reward(7, "5,5,5,5", "0", "99"),   // an area beyond the area rows
    Reward(8, "6,1", "", "8"),         // no weight: listed, weight -1
};

class LotteryLoad : public ::testing::Test {
protected:
    SLotteryCfg* Load(const std::vector<Row>& areas, const std::vector<Row>& rewards, bool withAreas = true)
    {
        m_bundle = std::make_unique<ItemBundle>(std::vector<std::pair<std::string, std::string>>{
            {kLotteryAreaPath, TabText(gLotteryAreaCfgCreator, areas)},
            {kLotteryPath, TabText(gLotteryCfgCreator, rewards)}});
        if (withAreas && !m_mgr->Register(kLotteryAreaName, &gLotteryAreaCfgCreator, 1))
            return nullptr;
        if (!m_mgr->Register(kLotteryName, &gLotteryCfgCreator, 1) || !m_mgr->LoadAll())
            return nullptr;
        return dynamic_cast<SLotteryCfg*>(cfgtest::Current(m_mgr.get(), kLotteryName));
    }

    cfgtest::ScopedCfgMgr m_mgr;
    std::unique_ptr<ItemBundle> m_bundle;
};

TEST_F(LotteryLoad, PanelsFromBothTables)
{
    SLotteryCfg* t = Load(kAreas, kRewards);
    ASSERT_NE(t, nullptr);

    // Pages: panel 2 has areas 1 to 5, panel 0 area 8; the rest is empty,
    // and a panel above 3 or a page above 4 answers 0.
    const struct {
        uint32_t panel, page;
        int32_t area, rewards;
    } pages[] = {
        {2, 0, 1, 2}, {2, 1, 2, 0}, {2, 4, 5, 0}, {2, 5, 0, 0}, {0, 0, 8, 1}, {0, 1, 0, 0},
        {1, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {UINT32_MAX, 0, 0, 0}, {2, UINT32_MAX, 0, 0},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(testing::Message() << "panel " << p.panel << " page " << p.page);
        EXPECT_EQ(t->GetPageArea(p.panel, p.page), p.area);
        EXPECT_EQ(t->GetPageItemCount(p.panel, p.page), p.rewards);
    }

    // The sixth area of panel 2 has an entry because a reward names it:
    // six areas, only five pages.
    EXPECT_EQ(t->GetPanelAreaCount(2), 6);
    EXPECT_EQ(t->GetPanelAreaCount(0), 1);
    EXPECT_EQ(t->GetPanelAreaCount(1), 0);
    EXPECT_EQ(t->GetPanelAreaCount(4), 0);
    ASSERT_EQ(t->GetPanel(2)->areas.at(6).size(), 1u);
    EXPECT_EQ(t->GetPanel(2)->areas.at(6)[0].lotteryId, 4);
    EXPECT_EQ(t->GetPanel(4), nullptr);

    // Area 1: weight -5 before weight 0; the weight-10 row is not listed.
    EXPECT_EQ(t->GetPageItem(2, 0, 0), Kind(1, 3, 0, 0));
    EXPECT_EQ(t->GetPageItem(2, 0, 1), Kind(0, 1, 5, 1));
    EXPECT_EQ(t->GetPageItem(2, 0, 2), SItemKind{});
    EXPECT_EQ(t->GetPageItem(2, 0, -1), SItemKind{});
    EXPECT_EQ(t->GetPageItem(5, 0, 0), SItemKind{});
    EXPECT_EQ(t->GetPageItem(0, 0, 0), Kind(6, 1, 0, 0));
    EXPECT_EQ(t->GetPanel(0)->areas.at(8)[0].weight, -1);

    // Exactly rewards 2, 3, 4 and 8 are listed anywhere.
    std::vector<int32_t> listed;
    for (uint32_t panel = 0; panel < kLotteryPanelCount; ++panel)
        for (const auto& [area, rewards] : t->GetPanel(panel)->areas)
            for (const SLotteryReward& r : rewards)
                listed.push_back(r.lotteryId);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<int32_t>{2, 3, 4, 8}));
}

TEST_F(LotteryLoad, EqualWeightsKeepRowOrder)
{
    SLotteryCfg* t = Load({Area(1, "3")}, {Reward(1, "1,0,0,0", "0", "1"), Reward(2, "2,0,0,0", "-3", "1"),
                                           Reward(3, "3,0,0,0", "0", "1"), Reward(4, "4,0,0,0", "-3", "1")});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetPageItemCount(3, 0), 4);
    const int32_t generals[] = {2, 4, 1, 3};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(t->GetPageItem(3, 0, i).general, generals[i]) << i;
}

TEST_F(LotteryLoad, RewardsNeedTheAreaTable)
{
    EXPECT_EQ(Load(kAreas, kRewards, false), nullptr);
}

TEST_F(LotteryLoad, RewardsWithoutRowsLoadWithoutAreas)
{
    SLotteryCfg* t = Load(kAreas, {}, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetPanelAreaCount(2), 0);
    EXPECT_EQ(t->GetPageArea(2, 0), 0);
}

TEST_F(LotteryLoad, AreasWithoutRowsFail)
{
    EXPECT_EQ(Load({}, {}), nullptr);
}

} // namespace
