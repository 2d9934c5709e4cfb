#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "config/cfg_family.h"
#include "config/ini_config.h"
#include "config/item_read.h"
#include "config/item_templates.h"
#include "config/logic_cfg.h"
#include "config/res_bundle.h"
#include "config/tab_config.h"

// The welfare house, attribute group, NPC shop and treasure tables under
// "./settings/item/". All load in the first pass and read their text like
// every item table (loose file or the item bundle, config/item_read.h).
// Integer cells read -1 and text cells "" when absent; an item named in a
// cell is its kind record in the text form "%d,%d,%d,%d".

// ---------------------------------------------------------------- names

constexpr const char* kWHReceiveItemCfgName = "WelfareHouseReceiveItemCfg";
constexpr const char* kWHItemBaseRandCfgName = "WelfareHouseItemBaseRandCfg";
constexpr const char* kWHItemAmendRandCfgName = "WelfareHouseItemAmendRandCfg";
constexpr const char* kWHDiamondRandCfgName = "WelfareHouseDiamondBaseRandCfg";
constexpr const char* kWHCommonCfgName = "WelfareHouseCfg";
constexpr const char* kAttrGroupCfgName = "AttrGroupCfg";
constexpr const char* kBuySellInfoName = "buysellinfo";
constexpr const char* kTreasureCfgName = "TreasureCfg";
constexpr const char* kTreasureAreaCfgName = "TreasureAreaCfg";

constexpr const char* kWHReceiveItemCfgPath = "./settings/item/welfarehousereceiveitemcfg.txt";
constexpr const char* kWHItemBaseRandCfgPath = "./settings/item/welfarehouseitembaserandcfg.txt";
constexpr const char* kWHItemAmendRandCfgPath = "./settings/item/welfarehouseitemamendrandcfg.txt";
constexpr const char* kWHDiamondRandCfgPath = "./settings/item/welfarehousediamondbaserandcfg.txt";
constexpr const char* kWHCommonCfgPath = "./settings/item/welfarehousecfg.ini";
constexpr const char* kAttrGroupCfgPath = "./settings/item/attrgroupcfg.txt";
constexpr const char* kBuySellInfoPath = "./settings/item/buysell/info.txt";
constexpr const char* kTreasureCfgPath = "./settings/item/treasurecfg.txt";
constexpr const char* kTreasureAreaCfgPath = "./settings/item/treasureareacfg.txt";

// Welfare probability runs and the welfare house INI's text keys.
constexpr int32_t kWHProbabilityCount = 10;
constexpr int32_t kWHCfgTextMax = 64;

// ---------------------------------------------------------------- welfare house

enum : int32_t {
    kWHReceiveItemId = 0,
    kWHReceiveItemDesc = 1,            // text
    kWHReceiveItemTplId = 2,           // text, kind record
    kWHReceiveItemRandWeight = 3,
    kWHReceiveItemType = 4,            // 0..2
    kWHReceiveItemLvArea = 5,          // bit mask of level areas 0..9
    kWHReceiveItemIsBind = 6,
    kWHReceiveItemColumnCount = 7,
};

enum : int32_t {
    kWHBaseRandId = 0,
    kWHBaseRandProbability0 = 1,       // .. 10
    kWHBaseRandIncP = 11,
    kWHBaseRandDecP = 12,
    kWHBaseRandMaxP = 13,
    kWHBaseRandMinP = 14,
    kWHBaseRandLowTypeP = 15,
    kWHBaseRandColumnCount = 16,
};

// The amend and diamond probability tables are loaded with the others; the
// draws they weigh are made by the server, so the client reads no cell of
// either.
enum : int32_t {
    kWHAmendRandId = 0,
    kWHAmendRandIncNum = 1,
    kWHAmendRandProbability0 = 2,      // .. 11
    kWHAmendRandColumnCount = 12,
};

enum : int32_t {
    kWHDiamondRandId = 0,
    kWHDiamondRandIncNum = 1,
    kWHDiamondRandProbability0 = 2,    // .. 11
    kWHDiamondRandIncP = 12,
    kWHDiamondRandDecP = 13,
    kWHDiamondRandMaxP = 14,
    kWHDiamondRandMinP = 15,
    kWHDiamondRandLowTypeP = 16,
    kWHDiamondRandColumnCount = 17,
};

// "welfarehousecfg.ini" sections.
enum : int32_t {
    kWHCfgPlayerWelfareCnt = 0,        // welfarecnt<n>, n 0..3
    kWHCfgShowItem = 1,                // item<n> (text, kind record), n 0..7
    kWHCfgCoolDown = 2,                // time<n>, n 0..8
    kWHCfgRandInfo = 3,
    kWHCfgSectionCount = 4,
};
constexpr int32_t kWHWelfareCntCount = 4;
constexpr int32_t kWHShowItemCount = 8;
constexpr int32_t kWHCoolDownCount = 9;
// Keys of "WelfareRandInfo".
enum : int32_t {
    kWHRand0 = 0,                      // .. 2
    kWHGainBuff0 = 3,                  // .. 5
    kWHDecP = 6,
    kWHDoubleRandMaxCnt = 7,
    kWHBonusRandLvType = 8,
    kWHBonusRandLastCnt = 9,
    kWHRandInfoKeys = 10,
};

using SWHReceiveItemCfg = SItemTabTable;
using SWHItemBaseRandCfg = SItemTabTable;
using SWHItemAmendRandCfg = SItemTabTable;
using SWHDiamondRandCfg = SItemTabTable;
using SWHCommonCfg = SItemIniTable;

class SWHReceiveItemCfgCreator : public SItemTabCreatorOf<> {
public:
    SWHReceiveItemCfgCreator();
};
class SWHItemBaseRandCfgCreator : public SItemTabCreatorOf<> {
public:
    SWHItemBaseRandCfgCreator();
};
class SWHItemAmendRandCfgCreator : public SItemTabCreatorOf<> {
public:
    SWHItemAmendRandCfgCreator();
};
class SWHDiamondRandCfgCreator : public SItemTabCreatorOf<> {
public:
    SWHDiamondRandCfgCreator();
};
class SWHCommonCfgCreator : public SItemIniCreatorOf<> {
public:
    SWHCommonCfgCreator();
};

// ---------------------------------------------------------------- attribute groups

enum : int32_t {
    kAttrGroupId = 0,
    kAttrGroupUserStr = 1,             // text
    kAttrGroupUserIcon = 2,            // text
    kAttrGroupAttr0 = 3,               // .. 7
    kAttrGroupColumnCount = 8,
};
constexpr int32_t kAttrGroupAttrCount = 5;

using SAttrGroupCfg = SItemTabTable;

class SAttrGroupCfgCreator : public SItemTabCreatorOf<> {
public:
    SAttrGroupCfgCreator();
};

// ---------------------------------------------------------------- NPC shops

enum : int32_t {
    kBuySellShopId = 0,
    kBuySellName = 1,                  // text
    kBuySellDesc = 2,                  // text
    kBuySellStyle = 3,
    kBuySellMoneyType = 4,
    kBuySellMoneyTypeParam = 5,
    kBuySellMoneyStrTypeName = 6,      // text
    kBuySellInfoColumnCount = 7,
};

enum : int32_t {
    kBuySellItemTemplate = 0,          // text, kind record
    kBuySellItemBind = 1,
    kBuySellItemPrice = 2,
    kBuySellItemCate = 3,
    kBuySellItemLimit = 4,
    kBuySellItemLevel = 5,
    kBuySellItemColor = 6,
    kBuySellItemLeagueLimit = 7,
    kBuySellItemLimitType = 8,
    kBuySellItemTypeNum = 9,
    kBuySellItemColumnCount = 10,
};

// Shops are numbered 1..100 without gaps: the first number without a file
// ends the list.
constexpr int32_t kBuySellShopCount = 100;
inline constexpr SCfgFamilyDesc kBuySellFamily{"buysell%d", "./settings/item/buysell/%d.txt", 1, kBuySellShopCount,
                                               1, ECfgFamilyRule::kBundled, kBundleItem, true};

using SBuysellInfoCfg = SItemTabTable;
using SBuysellCfg = SItemTabTable;

class SBuySellInfoCreator : public SItemTabCreatorOf<> {
public:
    SBuySellInfoCreator();
};
// One shop's goods; the path is set when the shop is registered.
class SBuySellItemSetCreator : public SItemTabCreatorOf<> {
public:
    SBuySellItemSetCreator();
};

// Registers "buysellinfo", then "buysell<n>" for n = 1, 2, ... while shop n
// has its file. False when a registration is refused; a missing file only
// ends the list.
bool SRegisterBuySellCfgs(ILogicCfgMgr* mgr);

// Column 0 of a shop row parsed as a kind record. True only for a non-empty
// view whose column 0 is a text column holding four numbers; `kind` is left
// as it was otherwise.
bool SParseBuySellItemKind(const SCfgRow& row, SItemKind* kind);

// A kind record text "%d,%d,%d,%d" read as the C library's scanner reads
// it (blanks before a number skipped, reading stops at the first mismatch).
// Writes the numbers read, in order; returns how many there were (0..4).
// Numbers beyond 32 bits are clamped.
int32_t SParseKindRecordText(const char* text, SItemKind* kind);

// ---------------------------------------------------------------- treasure

enum : int32_t {
    kTreasureId = 0,                   // the row is id - 1
    kTreasureDesc = 1,                 // text
    kTreasureItemId = 2,               // text, kind record
    kTreasureRandWeight = 3,
    kTreasureAreaLimit = 4,            // area 1..6
    kTreasureProfLimit = 5,            // bit mask of professions 0..4
    kTreasureLvRangeLimit = 6,         // bit mask of level ranges 0..9
    kTreasureAnnouncementType = 7,
    kTreasureIsMiddleShow = 8,
    kTreasureIsGainBind = 9,
    kTreasureIsUiShow = 10,
    kTreasureColumnCount = 11,
};

enum : int32_t {
    kTreasureAreaId = 0,
    kTreasureAreaName = 1,             // text
    kTreasureAreaTypeCnt0 = 2,         // .. 4
    kTreasureAreaTypeCost0 = 5,        // .. 7
    kTreasureAreaMinLv = 8,
    kTreasureAreaMaxLv = 9,
    kTreasureAreaIsSort = 10,
    kTreasureAreaColumnCount = 11,
};
constexpr int32_t kTreasureAreaTypeCount = 3;

constexpr int32_t kTreasureAreas = 6;
constexpr int32_t kTreasureProfs = 5;
constexpr int32_t kTreasureLvRanges = 10;
constexpr int32_t kTreasureSideSlots = 8;

// One entry of a show cell.
struct STreasureShowEntry {
    int32_t id = 0;
    SItemKind kind;
    int32_t weight = 0;

    friend bool operator==(const STreasureShowEntry&, const STreasureShowEntry&) = default;
};
using STreasureShowList = std::vector<STreasureShowEntry>;

// The treasure items with their show cells: per (area, profession, level
// range) the rows shown in the draw panel, by weight ascending (equal
// weights in row order). A row is in a cell when its area limit is 1..6,
// it is shown in the panel, and the cell's profession and level-range bits
// are set in its masks.
class STreasureCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;
    bool Parse(ILogicCfg* previous) override;

    // The cell's list; an empty list for an index out of range.
    const STreasureShowList& GetShowCell(int32_t area, int32_t prof, int32_t lvRange) const;

    // Fills the eight side slots and the middle slot of the draw panel
    // from the cell (area, prof, lvRange) of `table`, drawing with the
    // logic random generator whose state is passed in. Nothing (the
    // outputs keep their contents) for an index out of range or a table
    // that is not a treasure table.
    static void DrawShowItems(int32_t area, int32_t lvRange, ILogicCfg* table, int32_t prof,
                              std::array<STreasureShowEntry, kTreasureSideSlots>& side, STreasureShowEntry& middle,
                              uint32_t& randState);

protected:
    ~STreasureCfg() override = default;

private:
    std::array<STreasureShowList, kTreasureAreas * kTreasureProfs * kTreasureLvRanges> m_cells;
};

class STreasureCfgCreator : public SItemTabCreatorOf<STreasureCfg> {
public:
    STreasureCfgCreator();
};

// Treasure areas; a file without data rows fails to load.
class STreasureAreaCfg : public SItemTabTable {
public:
    using SItemTabTable::SItemTabTable;
    bool Parse(ILogicCfg* previous) override;

protected:
    ~STreasureAreaCfg() override = default;
};

class STreasureAreaCfgCreator : public SItemTabCreatorOf<STreasureAreaCfg> {
public:
    STreasureAreaCfgCreator();
};

// One draw in [0, n) of the logic random generator: the state advances
// (x * 134,775,813 + 1) and the result is the high 32 bits of state * n.
int32_t SLogicRandDraw(uint32_t& state, int32_t n);

// ---------------------------------------------------------------- declarations

extern SWHReceiveItemCfgCreator gWHReceiveItemCfgCreator;
extern SWHItemBaseRandCfgCreator gWHItemBaseRandCfgCreator;
extern SWHItemAmendRandCfgCreator gWHItemAmendRandCfgCreator;
extern SWHDiamondRandCfgCreator gWHDiamondRandCfgCreator;
extern SWHCommonCfgCreator gWHCommonCfgCreator;
extern SAttrGroupCfgCreator gAttrGroupCfgCreator;
extern SBuySellInfoCreator gBuySellInfoCreator;
extern SBuySellItemSetCreator gBuySellItemSetCreators[kBuySellShopCount];
extern STreasureCfgCreator gTreasureCfgCreator;
extern STreasureAreaCfgCreator gTreasureAreaCfgCreator;

// ---------------------------------------------------------------- lookups

// The loaded tables through the client's reader block (null when absent).
ILogicCfg* SGetWHReceiveItemTable();
ILogicCfg* SGetWHItemBaseRandTable();
ILogicCfg* SGetWHCommonCfgTable();
ILogicCfg* SGetAttrGroupTable();
ILogicCfg* SGetTreasureTable();
ILogicCfg* SGetTreasureAreaTable();

// Row `row` (from 1) of shop `shop` through the process's reader block.
SCfgRow SGetBuySellRow(int32_t shop, int32_t row);
