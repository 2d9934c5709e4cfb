/*
 * Declares the columns of the lottery area and reward tables, and turns each parse of the reward
 * table into a per-panel index for the lottery window. The area table's parse also requires at
 * least one data row. The reward table's parse fetches the current area table from gLogicCfgMgr by
 * name and fails without it. BuildPanels then gives each panel up to five pages from its area
 * rows, and groups the listed rewards by area id, sorted by weight. The getters only read that
 * index: they check panel and page bounds and return 0, null or an empty kind when out of range.
 */
#include "config/item_lottery_tables.h"

#include <algorithm>

#include "config/cfg_family.h"
#include "config/item_read.h"
#include "config/item_shop_tables.h"

SLotteryAreaCfgCreator gLotteryAreaCfgCreator;
SLotteryCfgCreator gLotteryCfgCreator;

// ---------------------------------------------------------------- areas

SLotteryAreaCfgCreator::SLotteryAreaCfgCreator() : SItemTabCreatorOf<SLotteryAreaCfg>(kLotteryAreaPath)
{
    // Columns are declared in the same order as the kLotteryArea column enum values; the reward
    // creator below follows the kLottery enum the same way.
    AddIntColumn("lottery_area_id");
    AddStrColumn("lottery_area_name");
    SAddIntColumns(*this, {"lottery_area_belong", "lottery_area_itemcost_cnt", "lottery_area_goods_id",
                           "lottery_area_reward_cfgid"});
}

bool SLotteryAreaCfg::Parse(ILogicCfg* previous)
{
    // An area table with no data rows fails its load even when the base parse succeeds.
    return STabConfigHelper::Parse(previous) && GetRowCount() > 0;
}

// ---------------------------------------------------------------- rewards

SLotteryCfgCreator::SLotteryCfgCreator() : SItemTabCreatorOf<SLotteryCfg>(kLotteryPath)
{
    AddIntColumn("lotterycfg_id");
    SAddStrColumns(*this, {"lotterycfg_desc", "lotterycfg_item_id"});
    SAddIntColumns(*this, {"lotterycfg_rand_weight", "lotterycfg_announcement_type", "lotterycfg_is_bind",
                           "lotterycfg_area_type"});
}

bool SLotteryCfg::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // The index is cleared before any early return, so a reward table without rows leaves every
    // panel with no pages and no areas.
    for (SLotteryPanel& p : m_panels)
        p = SLotteryPanel{};
    if (GetRowCount() == 0)
        return true;
    // With no manager or no reader, the parse fails.
    ILogicCfgReader* reader = gLogicCfgMgr != nullptr ? gLogicCfgMgr->GetReader(kLotteryAreaName) : nullptr;
    if (reader == nullptr)
        return false;
    ILogicCfg* areas = reader->GetCfg();
    if (areas != nullptr)
        BuildPanels(areas);
    // The reader is released whether or not it held a table; a reader with no table fails the
    // parse.
    reader->Release();
    return areas != nullptr;
}

void SLotteryCfg::BuildPanels(ILogicCfg* areas)
{
    for (SLotteryPanel& p : m_panels)
        p = SLotteryPanel{};
    // Pages are handed out per panel in area-row order, and an area past the fifth of its panel
    // gets no page.
    int32_t pagesUsed[kLotteryPanelCount] = {};
    const int32_t areaRows = SCfgGetRowCount(areas);
    for (int32_t r = 0; r < areaRows; ++r) {
        const uint32_t panel = static_cast<uint32_t>(SCfgGetInt(kLotteryAreaBelong, areas, r));
        // A negative belong value becomes a large unsigned one, so it is skipped like any panel
        // above 3.
        if (panel >= kLotteryPanelCount || pagesUsed[panel] >= kLotteryPageCount)
            continue;
        // Touching the map creates an empty reward list for every paged area, so PageRewards finds
        // such an area even without rewards. Example: two area rows, both with belong 1, give
        // panel 1 the pages {1, 2, 0, 0, 0}.
        m_panels[panel].areas[r + 1];
        m_panels[panel].pages[pagesUsed[panel]++] = r + 1;
    }

    const int32_t rows = GetRowCount();
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t weight = SCfgGetInt(kLotteryRandWeight, this, r);
        if (weight > 0)
            continue;
        const int32_t area = SCfgGetInt(kLotteryAreaType, this, r);
        if (area < 1)
            continue;
        // Area id n is area row n - 1, and that row's belong picks the panel, so a reward always
        // lands in its area's panel.
        const uint32_t panel = static_cast<uint32_t>(SCfgGetInt(kLotteryAreaBelong, areas, area - 1));
        if (panel >= kLotteryPanelCount)
            continue;
        SLotteryReward reward;
        reward.lotteryId = SCfgGetInt(kLotteryId, this, r);
        SParseKindRecordText(SCfgGetStr(kLotteryItemId, this, r), &reward.kind);
        reward.weight = weight;
        // This can add an area that got no page; GetPanelAreaCount counts it, but no page reaches
        // it.
        m_panels[panel].areas[area].push_back(reward);
    }
    // The stable sort keeps row order for equal weights. Example: weights 0, -3, -1 become -3, -1,
    // 0.
    for (SLotteryPanel& p : m_panels)
        for (auto& [id, rewards] : p.areas)
            std::stable_sort(rewards.begin(), rewards.end(),
                             [](const SLotteryReward& a, const SLotteryReward& b) { return a.weight < b.weight; });
}

const SLotteryPanel* SLotteryCfg::GetPanel(uint32_t panel) const
{
    return panel < kLotteryPanelCount ? &m_panels[panel] : nullptr;
}

int32_t SLotteryCfg::GetPageArea(uint32_t panel, uint32_t page) const
{
    if (panel >= kLotteryPanelCount || page >= kLotteryPageCount)
        return 0;
    return m_panels[panel].pages[page];
}

const std::vector<SLotteryReward>* SLotteryCfg::PageRewards(uint32_t panel, uint32_t page) const
{
    if (panel >= kLotteryPanelCount || page >= kLotteryPageCount)
        return nullptr;
    const SLotteryPanel& p = m_panels[panel];
    // A page entry of 0 never matches, since only area ids from 1 up are inserted, so an unused
    // page yields null.
    auto it = p.areas.find(p.pages[page]);
    return it == p.areas.end() ? nullptr : &it->second;
}

int32_t SLotteryCfg::GetPageItemCount(uint32_t panel, uint32_t page) const
{
    const std::vector<SLotteryReward>* rewards = PageRewards(panel, page);
    return rewards != nullptr ? static_cast<int32_t>(rewards->size()) : 0;
}

SItemKind SLotteryCfg::GetPageItem(uint32_t panel, uint32_t page, int32_t i) const
{
    const std::vector<SLotteryReward>* rewards = PageRewards(panel, page);
    if (rewards == nullptr || i < 0 || static_cast<size_t>(i) >= rewards->size())
        return SItemKind{};
    return (*rewards)[static_cast<size_t>(i)].kind;
}

int32_t SLotteryCfg::GetPanelAreaCount(uint32_t panel) const
{
    return panel < kLotteryPanelCount ? static_cast<int32_t>(m_panels[panel].areas.size()) : 0;
}
