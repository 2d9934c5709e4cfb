#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "config/item_templates.h"
#include "config/item_read.h"
#include "config/tab_config.h"

// The lottery tables: the areas of the four lottery panels and the rewards
// of each area. Both load in the first pass, the areas first: every parse
// of the rewards builds the panel index from both tables, so the lottery
// window shows the pages and rewards without scanning rows.
//
// Area id n is row n - 1 of the area table.

constexpr const char* kLotteryAreaName = "LotteryAreaCfg";
constexpr const char* kLotteryAreaPath = "./settings/item/lotteryareacfg.txt";
constexpr const char* kLotteryName = "LotteryCfg";
constexpr const char* kLotteryPath = "./settings/item/lotterycfg.txt";

// ---------------------------------------------------------------- lotteryareacfg.txt

enum : int32_t {
    kLotteryAreaId = 0,
    kLotteryAreaNameCol = 1,     // text
    kLotteryAreaBelong = 2,      // the panel, 0 to 3
    kLotteryAreaItemCostCnt = 3,
    kLotteryAreaGoodsId = 4,     // price-fix goods id
    kLotteryAreaRewardCfgId = 5,
    kLotteryAreaColumnCount = 6,
};

// Its load fails when the file has no data row.
class SLotteryAreaCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;
    bool Parse(ILogicCfg* previous) override;

protected:
    ~SLotteryAreaCfg() override = default;
};
class SLotteryAreaCfgCreator : public SItemTabCreatorOf<SLotteryAreaCfg> {
public:
    SLotteryAreaCfgCreator();
};

// ---------------------------------------------------------------- lotterycfg.txt

enum : int32_t {
    kLotteryId = 0,
    kLotteryDesc = 1,            // text
    kLotteryItemId = 2,          // text, kind record "%d,%d,%d,%d"
    kLotteryRandWeight = 3,
    kLotteryAnnouncementType = 4,
    kLotteryIsBind = 5,
    kLotteryAreaType = 6,        // the area id of the reward
    kLotteryColumnCount = 7,
};

constexpr int32_t kLotteryPanelCount = 4;
constexpr int32_t kLotteryPageCount = 5;

// One reward that the lottery window lists.
struct SLotteryReward {
    int32_t lotteryId = 0;
    SItemKind kind{};
    int32_t weight = 0;
};

struct SLotteryPanel {
    // Area id of page 0 to 4; 0: no page.
    int32_t pages[kLotteryPageCount] = {};
    // The panel's areas by area id, each with its rewards, smallest weight
    // first (equal weights in row order).
    std::map<int32_t, std::vector<SLotteryReward>> areas;
};

// The rewards; every parse builds the panel index from this table and the
// current "LotteryAreaCfg" (the parse fails without one). Only rewards
// with a weight of 0 or less are listed: the others are drawn by the
// server and never shown.
class SLotteryCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;
    bool Parse(ILogicCfg* previous) override;
    // Reads the lottery areas through the manager.
    bool ParsesAlone() const override { return false; }

    // Rebuilds the panel index from this table's rows and the given area
    // table.
    void BuildPanels(ILogicCfg* areas);

    // Area id of a page; 0 for a panel above 3, a page above 4 or a page
    // that has no area.
    int32_t GetPageArea(uint32_t panel, uint32_t page) const;
    // Number of rewards of the page's area; 0 in the same cases or when the
    // area has no entry.
    int32_t GetPageItemCount(uint32_t panel, uint32_t page) const;
    // Kind record of reward i of the page's area; four zeros in the same
    // cases or when i is not below the reward count.
    SItemKind GetPageItem(uint32_t panel, uint32_t page, int32_t i) const;
    // Number of areas with an entry in the panel (may exceed the pages); 0
    // for a panel above 3.
    int32_t GetPanelAreaCount(uint32_t panel) const;
    // The panel; null for a panel above 3.
    const SLotteryPanel* GetPanel(uint32_t panel) const;

protected:
    ~SLotteryCfg() override = default;

private:
    const std::vector<SLotteryReward>* PageRewards(uint32_t panel, uint32_t page) const;

    SLotteryPanel m_panels[kLotteryPanelCount];
};
class SLotteryCfgCreator : public SItemTabCreatorOf<SLotteryCfg> {
public:
    SLotteryCfgCreator();
};

// ---------------------------------------------------------------- declarations

extern SLotteryAreaCfgCreator gLotteryAreaCfgCreator;
extern SLotteryCfgCreator gLotteryCfgCreator;
