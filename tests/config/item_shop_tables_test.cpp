/*
 * Tests the item shop, welfare and treasure tables: their declared columns and INI sections, the
 * buy/sell shop family, kind-text parsing, the treasure show cells, and DrawShowItems. The shop
 * family is registered from numbered files and stops at the first missing number. Treasure show
 * cells are indexed by area, profession and level range; DrawShowItems is checked against a
 * reference script and against direct slot rules. Tab tables are either parsed in memory through
 * ParseItemTab or loaded from an item bundle through a ScopedCfgMgr; tests that load a bundle free
 * it with SFreeAllFileBundles before returning. The parameterised start-up test runs the full load
 * once from loose files and once from bundles.
 */
#include "config/item_shop_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "config/cfg_list.h"
#include "config/cfg_startup.h"
#include "config/res_bundle.h"
#include "tests/config/cfg_test_util.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

namespace {

using cfgtest::Row;
using cfgtest::TablePtr;

// Renders the rows as tab text under the creator's own header and parses it with STabConfigHelper.
// A null result means the table refused the text, as an empty treasure area table does.
TablePtr ParseItemTab(STabConfigCreator& creator, const std::vector<Row>& rows)
{
    return cfgtest::ParseWith<STabConfigHelper>(creator, cfgtest::TabText(creator, rows));
}

TEST(ItemShopTables, DeclaredColumns)
{
    // Each entry gives the creator, its expected column count, then a column index with the name
    // and type expected there; the names are compared exactly as the data files spell them.
    cfgtest::ExpectColumns({
        {&gWHReceiveItemCfgCreator, 7, kWHReceiveItemTplId, "receiveitem_itemtplid", kCfgColStr},
        {&gWHReceiveItemCfgCreator, 7, kWHReceiveItemIsBind, "receiveitem_isbind", kCfgColInt},
        {&gWHItemBaseRandCfgCreator, 16, kWHBaseRandProbability0 + 9, "itembaserand_probability9", kCfgColInt},
        {&gWHItemBaseRandCfgCreator, 16, kWHBaseRandLowTypeP, "itembaserand_lowtypep", kCfgColInt},
        {&gWHItemAmendRandCfgCreator, 12, kWHAmendRandProbability0, "itemamendrand_probability0", kCfgColInt},
        {&gWHDiamondRandCfgCreator, 17, kWHDiamondRandIncP, "diamondrand_incp", kCfgColInt},
        {&gWHDiamondRandCfgCreator, 17, kWHDiamondRandLowTypeP, "diamondrand_lowtypep", kCfgColInt},
        {&gAttrGroupCfgCreator, 8, kAttrGroupUserIcon, "attrgroup_usericon", kCfgColStr},
        {&gAttrGroupCfgCreator, 8, kAttrGroupAttr0 + 4, "attrgroup_attr4", kCfgColInt},
        {&gBuySellInfoCreator, 7, kBuySellShopId, "buysell_shropid", kCfgColInt},
        {&gBuySellInfoCreator, 7, kBuySellMoneyStrTypeName, "buysell_moneystrtypename", kCfgColStr},
        {&gBuySellItemSetCreators[0], 10, kBuySellItemTemplate, "buysell_item_template", kCfgColStr},
        {&gBuySellItemSetCreators[99], 10, kBuySellItemTypeNum, "buysell_item_type_num", kCfgColInt},
        {&gTreasureCfgCreator, 11, kTreasureItemId, "treasurecfg_item_id", kCfgColStr},
        {&gTreasureCfgCreator, 11, kTreasureIsUiShow, "treasurecfg_is_ui_show", kCfgColInt},
        {&gTreasureAreaCfgCreator, 11, kTreasureAreaTypeCost0 + 2, "treasureareacfg_type2_cost", kCfgColInt},
        {&gTreasureAreaCfgCreator, 11, kTreasureAreaIsSort, "treasureareacfg_issort", kCfgColInt},
    });
    EXPECT_EQ(gBuySellInfoCreator.GetPath(), "./settings/item/buysell/info.txt");
    EXPECT_EQ(gTreasureAreaCfgCreator.GetPath(), "./settings/item/treasureareacfg.txt");
    EXPECT_EQ(gWHDiamondRandCfgCreator.GetPath(), "./settings/item/welfarehousediamondbaserandcfg.txt");

    // The welfare common settings form an INI file with four sections; the names and key counts
    // below pair with it by position.
    const auto& wh = gWHCommonCfgCreator.GetSections();
    ASSERT_EQ(wh.size(), static_cast<size_t>(kWHCfgSectionCount));
    const char* const names[] = {"PlayerWelfareCnt", "WelfareShowItem", "WelfareCoolDown", "WelfareRandInfo"};
    const size_t counts[] = {4, 8, 9, 10};
    for (size_t s = 0; s < wh.size(); ++s) {
        EXPECT_EQ(wh[s].name, names[s]);
        EXPECT_EQ(wh[s].keys.size(), counts[s]) << names[s];
    }
    // Show item texts must reserve kWHCfgTextMax + 1.
    EXPECT_EQ(wh[kWHCfgShowItem].keys[7].name, "item7");
    EXPECT_EQ(wh[kWHCfgShowItem].keys[7].size, kWHCfgTextMax + 1);
    EXPECT_EQ(wh[kWHCfgRandInfo].keys[kWHGainBuff0 + 2].name, "gainbuff2");
    EXPECT_EQ(wh[kWHCfgRandInfo].keys[kWHDoubleRandMaxCnt].name, "doublerand_maxcnt");
    // Constants and key names differ here (bonus versus specialrand), so only the position ties
    // them together.
    EXPECT_EQ(wh[kWHCfgRandInfo].keys[kWHBonusRandLastCnt].name, "specialrand_lastcnt");
}

// ---------------------------------------------------------------- shops

const std::string kShopHeader = "buysell_item_template\tbuysell_item_price\r\n0\t0\r\n";

// Prices start at 10 and rise by one per template, so the first row reads 10 and the second 11,
// which is what the row cases below expect.
std::string ShopText(const std::vector<std::string>& templates)
{
    std::string text = kShopHeader;
    int32_t price = 10;
    for (const std::string& t : templates)
        text += t + "\t" + std::to_string(price++) + "\r\n";
    return text;
}

// Shops 1, 2 and 4 in the item bundle: the list stops at the gap, so shop 4
// is never registered and its rows read as empty.
TEST(ItemShopTables, ShopFamilyStopsAtTheFirstMissingFile)
{
    // Files exist for shops 1, 2 and 4; with shop 3 missing, registration stops there and shop 4's
    // file is never registered, even though info.txt lists 4.
    ASSERT_TRUE(cfgtest::LoadBundle(kBundleItem,
                                    {{"./settings/item/buysell/info.txt", "buysell_shropid\r\n0\r\n1\r\n2\r\n4\r\n"},
                                     {"./settings/item/buysell/1.txt", ShopText({"1,0,1,1", "1,0,2,1"})},
                                     {"./settings/item/buysell/2.txt", ShopText({"0,1,5,1"})},
                                     {"./settings/item/buysell/4.txt", ShopText({"2,0,0,0"})}}));
    {
        // The scoped manager owns the registered tables; everything fetched from it is released
        // inside this scope.
        cfgtest::ScopedCfgMgr mgr;
        ASSERT_TRUE(SRegisterBuySellCfgs(mgr.get()));
        ASSERT_TRUE(mgr->LoadAll());
        EXPECT_NE(cfgtest::Current(mgr.get(), "buysellinfo"), nullptr);
        EXPECT_NE(cfgtest::Current(mgr.get(), "buysell1"), nullptr);
        EXPECT_NE(cfgtest::Current(mgr.get(), "buysell2"), nullptr);
        EXPECT_EQ(cfgtest::Current(mgr.get(), "buysell3"), nullptr);
        EXPECT_EQ(cfgtest::Current(mgr.get(), "buysell4"), nullptr);

        // FetchBuySellCfgs fills m_buySell and hands back three named readers, which the test must
        // release itself at the end of the scope.
        SClientCfgList list;
        std::map<std::string, ILogicCfgReader*> names;
        list.FetchBuySellCfgs(list.m_buySell, names);
        EXPECT_EQ(names.size(), 3u);
        EXPECT_NE(list.m_buySell[0], nullptr);
        EXPECT_NE(list.m_buySell[2], nullptr);
        EXPECT_EQ(list.m_buySell[4], nullptr);

        struct RowCase {
            int32_t shop;
            int32_t row;
            int32_t price;  // -1: an empty view
        };
        // Rows are counted from 1, so row 0 is empty. Shop 0, shop 3 (no file), shop 4 (after the
        // gap), 101 and -5 all give an empty view. Reading the price from an empty view gives -1,
        // which is what the loop compares.
        const RowCase cases[] = {
            {1, 1, 10}, {1, 2, 11}, {2, 1, 10}, {1, 3, -1}, {1, 0, -1}, {1, -1, -1},
            {0, 1, -1}, {3, 1, -1}, {4, 1, -1}, {101, 1, -1}, {-5, 1, -1},
        };
        for (const RowCase& c : cases) {
            const SCfgRow view = SClientCfgList::GetBuySellRow(c.shop, c.row, list.m_buySell);
            EXPECT_EQ(view.row != nullptr, c.price >= 0) << c.shop << "/" << c.row;
            EXPECT_EQ(SCfgRow::GetInt(kBuySellItemPrice, view), c.price) << c.shop << "/" << c.row;
        }
        // A null shop array gives an empty view instead of being dereferenced.
        EXPECT_EQ(SClientCfgList::GetBuySellRow(1, 1, nullptr).row, nullptr);
        SItemKind kind;
        // Shop 2's only row holds the template 0,1,5,1, which is read back as a four-part kind.
        ASSERT_TRUE(SParseBuySellItemKind(SClientCfgList::GetBuySellRow(2, 1, list.m_buySell), &kind));
        EXPECT_EQ(kind, (SItemKind{0, 1, 5, 1}));

        // The readers returned by FetchBuySellCfgs are released before the manager goes out of
        // scope.
        for (auto& [name, reader] : names)
            reader->Release();
    }
    SFreeAllFileBundles();
}

// A shop that is there but fails to register fails the whole list.
TEST(ItemShopTables, RefusedShopRegistrationFails)
{
    // The name buysell1 is taken by another creator before the shop family registers, so
    // registering shop 1 is refused and the whole call returns false.
    ASSERT_TRUE(cfgtest::LoadBundle(kBundleItem, {{"./settings/item/buysell/1.txt", ShopText({"1,0,1,1"})}}));
    cfgtest::ScopedCfgMgr mgr;
    ASSERT_TRUE(mgr->Register("buysell1", &gAttrGroupCfgCreator, 1));
    EXPECT_FALSE(SRegisterBuySellCfgs(mgr.get()));
    // A null manager is refused outright.
    EXPECT_FALSE(SRegisterBuySellCfgs(nullptr));
    SFreeAllFileBundles();
}

TEST(ItemShopTables, ShopItemKindParsing)
{
    struct KindCase {
        const char* text;
        bool ok;
        SItemKind kind;
    };
    // A sentinel kind: every failing case must leave it unchanged, which shows that the output is
    // written only on success.
    const SItemKind before{9, 9, 9, 9};
    // A successful parse needs four numbers joined directly by commas. Blanks before a number and
    // a sign are accepted, text after the fourth number is ignored, and values beyond int32 clamp
    // to INT32_MAX and INT32_MIN.
    const KindCase cases[] = {
        {"1,2,3,4", true, {1, 2, 3, 4}},
        {" 1, 2,  3,4", true, {1, 2, 3, 4}},       // blanks before a number are skipped
        {"-1,0,+5,7junk", true, {-1, 0, 5, 7}},
        {"99999999999,0,0,-99999999999", true, {INT32_MAX, 0, 0, INT32_MIN}},
        {"1,2,3", false, before},
        {"1 ,2,3,4", false, before},                // a blank before the comma ends the scan
        {"1;2;3;4", false, before},
        {"x", false, before},
        {"", false, before},
    };
    for (const KindCase& c : cases) {
        TablePtr shop = ParseItemTab(gBuySellItemSetCreators[0], {{{kBuySellItemTemplate, c.text}}});
        ASSERT_NE(shop, nullptr);
        SCfgRow view;
        ASSERT_TRUE(SCfgGetRow(shop.get(), 0, &view));
        SItemKind kind = before;
        EXPECT_EQ(SParseBuySellItemKind(view, &kind), c.ok) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
    }
    // An empty view, and a row whose first column holds a number.
    SItemKind kind = before;
    // An empty view is refused.
    EXPECT_FALSE(SParseBuySellItemKind(SCfgRow{}, &kind));
    // The attribute group table's first column is numeric, so its row is refused even though the
    // text looks like a kind.
    TablePtr groups = ParseItemTab(gAttrGroupCfgCreator, {{{kAttrGroupId, "1,2,3,4"}}});
    SCfgRow view;
    ASSERT_TRUE(SCfgGetRow(groups.get(), 0, &view));
    EXPECT_FALSE(SParseBuySellItemKind(view, &kind));
    EXPECT_EQ(kind, before);

    // Partial texts keep the numbers read.
    SItemKind partial;
    // The lower-level parser keeps what it managed to read and returns how many numbers that was:
    // two here, with the other parts 0.
    EXPECT_EQ(SParseKindRecordText("4,5", &partial), 2);
    EXPECT_EQ(partial, (SItemKind{4, 5, 0, 0}));
}

// ---------------------------------------------------------------- treasure

struct TreasureRow {
    // area counts from 1 and lands in cell area - 1, so area 2 is read at cell 1. profs and levels
    // are bit masks in which bit n selects profession or level range n. Rows with shown 0, or with
    // an area outside the cells, appear in no cell.
    int32_t id;
    std::string kind;
    int32_t weight;
    int32_t area;
    int32_t profs;
    int32_t levels;
    int32_t middle;
    int32_t shown;
};

std::vector<Row> TreasureRows(const std::vector<TreasureRow>& rows)
{
    std::vector<Row> out;
    for (const TreasureRow& r : rows)
        out.push_back({{kTreasureId, std::to_string(r.id)},
                       {kTreasureItemId, r.kind},
                       {kTreasureRandWeight, std::to_string(r.weight)},
                       {kTreasureAreaLimit, std::to_string(r.area)},
                       {kTreasureProfLimit, std::to_string(r.profs)},
                       {kTreasureLvRangeLimit, std::to_string(r.levels)},
                       {kTreasureIsMiddleShow, std::to_string(r.middle)},
                       {kTreasureIsUiShow, std::to_string(r.shown)}});
    return out;
}

// Collects the ids of one show cell in the order the table stores them.
std::vector<int32_t> CellIds(const STreasureCfg* cfg, int32_t area, int32_t prof, int32_t lvRange)
{
    std::vector<int32_t> ids;
    for (const STreasureShowEntry& e : cfg->GetShowCell(area, prof, lvRange))
        ids.push_back(e.id);
    return ids;
}

TEST(ItemShopTables, TreasureShowCells)
{
    TablePtr t = ParseItemTab(gTreasureCfgCreator, TreasureRows({
                                                       {1, "1,0,3,2", 50, 1, 1, 1, 0, 1},
                                                       {2, "1,0,4,2", 20, 1, 1, 1, 0, 1},
                                                       {3, "1,0,5,2", 50, 1, 1, 1, 0, 1},   // ties row 1
                                                       {4, "1,0,6,2", 10, 0, 1, 1, 0, 1},   // area 0
                                                       {5, "1,0,7,2", 10, 7, 1, 1, 0, 1},   // area 7
                                                       {6, "1,0,8,2", 10, 1, 1, 1, 0, 0},   // not shown
                                                       {7, "2,1", 30, 2, 0b101, 0b11, 1, 1},
                                                       {8, "", 40, 6, 16, 512, 0, 1},
                                                   }));
    ASSERT_NE(t, nullptr);
    const auto* cfg = dynamic_cast<STreasureCfg*>(t.get());
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->GetRowCount(), 8);
    // Cell order is by weight, lightest first, with equal weights in row order: ids 2 (20), 1
    // (50), 3 (50). Rows 4 (area 0), 5 (area 7) and 6 (not shown) are left out.
    EXPECT_EQ(CellIds(cfg, 0, 0, 0), (std::vector<int32_t>{2, 1, 3}));
    const STreasureShowEntry& first = cfg->GetShowCell(0, 0, 0)[0];
    EXPECT_EQ(first, (STreasureShowEntry{2, {1, 0, 4, 2}, 20}));

    // Profession bits 0 and 2, level-range bits 0 and 1: four cells.
    int32_t cellsOfRow7 = 0;
    // Counting entries over every profession and level range of cell 1 shows that row 7 lands only
    // in the four cells its bits select, 0b101 by 0b11.
    for (int32_t p = 0; p < kTreasureProfs; ++p)
        for (int32_t l = 0; l < kTreasureLvRanges; ++l)
            cellsOfRow7 += static_cast<int32_t>(CellIds(cfg, 1, p, l).size());
    EXPECT_EQ(cellsOfRow7, 4);
    for (auto [p, l] : {std::pair{0, 0}, {0, 1}, {2, 0}, {2, 1}})
        EXPECT_EQ(CellIds(cfg, 1, p, l), (std::vector<int32_t>{7})) << p << "/" << l;
    EXPECT_EQ(cfg->GetShowCell(1, 0, 0)[0].kind, (SItemKind{2, 1, 0, 0})) << "numbers not read stay 0";
    // Row 8 has area 6, profession mask 16 (bit 4) and level mask 512 (bit 9), so it is found at
    // cell 5, 4, 9; its empty kind text gives an all-zero kind.
    EXPECT_EQ(CellIds(cfg, 5, 4, 9), (std::vector<int32_t>{8}));
    EXPECT_EQ(cfg->GetShowCell(5, 4, 9)[0].kind, (SItemKind{}));

    // An index past the last area, profession or level range, or a negative area, gives an empty
    // list.
    EXPECT_TRUE(cfg->GetShowCell(6, 0, 0).empty());
    EXPECT_TRUE(cfg->GetShowCell(0, 5, 0).empty());
    EXPECT_TRUE(cfg->GetShowCell(0, 0, 10).empty());
    EXPECT_TRUE(cfg->GetShowCell(-1, 0, 0).empty());
}

// A table with one area per side count: area 1 has 7 side entries, area 2
// 8, area 3 16 (weights out of order, some equal) and area 4 none; areas 1
// and 3 also have middle entries.
std::vector<TreasureRow> DrawFixture()
{
    // Ids follow row order, and each kind carries its id as the third number. profs and levels are
    // 1, so every row lands in profession 0 and level range 0. Area 1 (cell 0) gets ids 1-7 with
    // weights 70 down to 10, plus middle entries 8 and 9. Area 2 (cell 1) gets ids 10-17 with
    // weights 100-107. Area 3 (cell 2) gets side ids 18-33 and middle entries 34-36. Area 4 (cell
    // 3) gets only middle entry 37.
    std::vector<TreasureRow> rows;
    auto add = [&rows](int32_t weight, int32_t area, int32_t middle) {
        const int32_t id = static_cast<int32_t>(rows.size()) + 1;
        rows.push_back({id, "1,0," + std::to_string(id) + ",1", weight, area, 1, 1, middle, 1});
    };
    for (int32_t i = 0; i < 7; ++i)
        add(10 * (7 - i), 1, 0);
    add(5, 1, 1);
    add(6, 1, 1);
    for (int32_t i = 0; i < 8; ++i)
        add(100 + i, 2, 0);
    // Unordered with repeats, so the weight sort and the row-order tie rule both matter for which
    // pair each slot draws from.
    const int32_t weights16[] = {9, 3, 3, 12, 1, 7, 7, 7, 20, 15, 2, 11, 4, 4, 30, 18};
    for (int32_t w : weights16)
        add(w, 3, 0);
    add(50, 3, 1);
    add(40, 3, 1);
    add(60, 3, 1);
    add(1, 4, 1);
    return rows;
}

// One entry as id, the four kind parts and the weight, joined by commas; this must match the
// reference script's output format character for character.
std::string EntryText(const STreasureShowEntry& e)
{
    std::ostringstream s;
    s << e.id << "," << e.kind.general << "," << e.kind.detail << "," << e.kind.particular << ","
      << e.kind.level << "," << e.weight;
    return s.str();
}

TEST(ItemShopTables, TreasureDrawMatchesTheReferenceModel)
{
    const std::vector<TreasureRow> rows = DrawFixture();
    TablePtr t = ParseItemTab(gTreasureCfgCreator, TreasureRows(rows));
    ASSERT_NE(t, nullptr);

    struct Draw {
        int32_t area;
        int32_t lvRange;
        int32_t prof;
    };
    // Areas in draw order: repeated area 2 draws check that the state carries from one draw to the
    // next; area 6 is out of range; area 0 with level range 1 reaches a cell that no fixture row
    // fills.
    const Draw draws[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 0, 0},
                          {0, 1, 0}, {2, 0, 0}, {1, 0, 0}, {6, 0, 0}, {2, 0, 0}};
    // Seeds include 0, the top bit alone and all ones, so the multiply-and-add must wrap modulo
    // 2^32 exactly as the script does.
    const uint32_t seeds[] = {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t seed : seeds) {
        // The script reads the seed, every fixture row and every draw from this text. An empty
        // kind is written as - so each row line keeps its field count.
        std::string input = "seed " + std::to_string(seed) + "\n";
        for (const TreasureRow& r : rows)
            input += "row " + std::to_string(r.id) + " " + (r.kind.empty() ? "-" : r.kind) + " " +
                     std::to_string(r.weight) + " " + std::to_string(r.area) + " " + std::to_string(r.profs) +
                     " " + std::to_string(r.levels) + " " + std::to_string(r.middle) + " " +
                     std::to_string(r.shown) + "\n";
        std::string ours;
        uint32_t state = seed;
        for (const Draw& d : draws) {
            input += "draw " + std::to_string(d.area) + " " + std::to_string(d.lvRange) + " " +
                     std::to_string(d.prof) + "\n";
            std::array<STreasureShowEntry, kTreasureSideSlots> side{};
            STreasureShowEntry middle;
            // Only the area is range-checked here, because that is the one case the expected
            // output writes as none followed by the unchanged state.
            const bool inRange = d.area >= 0 && d.area < kTreasureAreas;
            // Same argument order as the script's draw line: area, then level range, then
            // profession after the table.
            STreasureCfg::DrawShowItems(d.area, d.lvRange, t.get(), d.prof, side, middle, state);
            if (!inRange) {
                ours += "none " + std::to_string(state) + "\n";
                continue;
            }
            for (const STreasureShowEntry& e : side)
                ours += EntryText(e) + " ";
            ours += EntryText(middle) + " " + std::to_string(state) + "\n";
        }
        // The script's stdout must equal the lines built above for every seed; a non-zero exit
        // shows its output instead.
        const zktest::CommandResult ref = zktest::RunTool("treasure_reference.py", {}, input);
        ASSERT_EQ(ref.exitCode, 0) << ref.out;
        EXPECT_EQ(ours, ref.out) << "seed " << seed;
    }
}

TEST(ItemShopTables, TreasureDrawSlots)
{
    TablePtr t = ParseItemTab(gTreasureCfgCreator, TreasureRows(DrawFixture()));
    ASSERT_NE(t, nullptr);
    const auto* cfg = dynamic_cast<STreasureCfg*>(t.get());
    std::array<STreasureShowEntry, kTreasureSideSlots> side{};
    STreasureShowEntry middle;

    // Eight side entries: each slot gets its own, in weight order; the
    // generator still advances once per slot (no middle entries here).
    uint32_t state = 77;
    // Expected state after eight steps of state * 134775813 + 1 in uint32 arithmetic. One step
    // from 77 gives 10377737602 mod 2^32 = 1787803010.
    uint32_t expected = 77;
    for (int i = 0; i < 8; ++i)
        expected = expected * 134775813u + 1u;
    // Area index 1 is cell 1, fixture area 2: eight side entries, so slot k gets id 10 + k in
    // weight order and the middle stays all zero.
    STreasureCfg::DrawShowItems(1, 0, t.get(), 0, side, middle, state);
    for (int32_t k = 0; k < kTreasureSideSlots; ++k)
        EXPECT_EQ(side[static_cast<size_t>(k)].id, 10 + k) << k;
    EXPECT_EQ(middle, STreasureShowEntry{});
    EXPECT_EQ(state, expected);

    // Seven side entries: no side draw, every slot holds the lightest one;
    // only the middle draw advances the generator.
    state = 77;
    // Cell 0 has seven side entries (ids 1-7), too few for a side draw, so every slot holds id 7,
    // the lightest at weight 10; the middle is drawn from ids 8 and 9.
    STreasureCfg::DrawShowItems(0, 0, t.get(), 0, side, middle, state);
    for (const STreasureShowEntry& e : side)
        EXPECT_EQ(e.id, 7);
    EXPECT_TRUE(middle.id == 8 || middle.id == 9);
    // A single generator step: 1787803010.
    EXPECT_EQ(state, 77u * 134775813u + 1u);

    // Sixteen: slot k holds one of the two neighbours 2k, 2k + 1 of the
    // weight-ordered list.
    const STreasureShowList& cell = cfg->GetShowCell(2, 0, 0);
    // Cell 2 lists its sixteen side entries (ids up to 33) in weight order, followed by the middle
    // entries 34-36, which the filter drops.
    std::vector<int32_t> sideIds;
    for (const STreasureShowEntry& e : cell)
        if (e.id <= 33)
            sideIds.push_back(e.id);
    ASSERT_EQ(sideIds.size(), 16u);
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        state = seed;
        STreasureCfg::DrawShowItems(2, 0, t.get(), 0, side, middle, state);
        for (size_t k = 0; k < side.size(); ++k)
            EXPECT_TRUE(side[k].id == sideIds[2 * k] || side[k].id == sideIds[2 * k + 1]) << k;
        EXPECT_GE(middle.id, 34);
    }

    // Out of range or not a treasure table: nothing changes.
    side.fill(STreasureShowEntry{5, {1, 1, 1, 1}, 5});
    middle = STreasureShowEntry{6, {}, 6};
    state = 1234;
    TablePtr other = ParseItemTab(gAttrGroupCfgCreator, {});
    // An area, level range or profession out of range, a table of another type, and a null table
    // must all leave every output untouched.
    for (auto [area, lv, prof, table] : {std::tuple{6, 0, 0, t.get()}, {0, 10, 0, t.get()}, {0, 0, 5, t.get()},
                                         {-1, 0, 0, t.get()}, {0, 0, 0, other.get()},
                                         {0, 0, 0, static_cast<ILogicCfg*>(nullptr)}}) {
        STreasureCfg::DrawShowItems(area, lv, table, prof, side, middle, state);
        EXPECT_EQ(side[0].id, 5);
        EXPECT_EQ(middle.id, 6);
        EXPECT_EQ(state, 1234u);
    }

    // An empty cell gives all-zero entries and draws nothing.
    STreasureCfg::DrawShowItems(4, 0, t.get(), 0, side, middle, state);
    for (const STreasureShowEntry& e : side)
        EXPECT_EQ(e, STreasureShowEntry{});
    EXPECT_EQ(middle, STreasureShowEntry{});
    EXPECT_EQ(state, 1234u);
}

// A treasure area table needs at least one data row.
TEST(ItemShopTables, TreasureAreasNeedARow)
{
    // An empty treasure area table is refused; a table with one row parses and reads back its
    // minimum level.
    EXPECT_EQ(ParseItemTab(gTreasureAreaCfgCreator, {}), nullptr);
    TablePtr one = ParseItemTab(gTreasureAreaCfgCreator, {{{kTreasureAreaId, "1"}, {kTreasureAreaMinLv, "20"}}});
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(SCfgGetInt(kTreasureAreaMinLv, one.get(), 0), 20);
}

// ---------------------------------------------------------------- the sample tables

class ItemShopTablesStartup : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override
    {
        SReleaseClientCfgList();
        SReleaseLogicCfg();
    }
};

INSTANTIATE_TEST_SUITE_P(Modes, ItemShopTablesStartup, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Loose" : "Bundles"; });

TEST_P(ItemShopTablesStartup, SampleTablesLoad)
{
    // Shop 4's file is written into the game folder, so loose mode sees it after a gap; it must
    // still stay out of the list.
    zktest::GameFolder game(GetParam());
    // A shop after a gap in the numbers: loose files see it, and it still
    // stays out of the list.
    zktest::WriteFile(game / "settings/item/buysell/4.txt", ShopText({"1,0,1,1"}));
    ASSERT_TRUE(SInitLogicCfg());
    ASSERT_TRUE(SInitClientCfgList());
    // Each table must have a start-up entry that is loaded rather than pending, sits in stage 1
    // and can be found by name.
    for (const char* name : {kWHReceiveItemCfgName, kWHItemBaseRandCfgName, kWHItemAmendRandCfgName,
                             kWHDiamondRandCfgName, kWHCommonCfgName, kAttrGroupCfgName, kBuySellInfoName,
                             kTreasureCfgName, kTreasureAreaCfgName}) {
        const SCfgStartupEntry* e = SFindCfgStartupEntry(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_FALSE(e->IsPending()) << name;
        EXPECT_EQ(e->stage, 1) << name;
        EXPECT_NE(SGetCfgByName(name), nullptr) << name;
    }
    EXPECT_GT(SCfgGetRowCount(SGetWHReceiveItemTable()), 0);
    EXPECT_GT(SCfgGetRowCount(SGetWHItemBaseRandTable()), 0);
    EXPECT_GT(SIniCfgGetInt(SGetWHCommonCfgTable(), kWHCfgPlayerWelfareCnt, 0), 0);
    EXPECT_STRNE(SIniCfgGetStr(SGetWHCommonCfgTable(), kWHCfgShowItem, kWHShowItemCount - 1), "");
    EXPECT_GT(SCfgGetRowCount(SGetAttrGroupTable()), 0);
    EXPECT_GT(SCfgGetRowCount(SGetTreasureAreaTable()), 0);

    // The sample shops are numbered from 1 without gaps.
    SItemKind kind;
    // The sample shops start at 1 without gaps, so shop 1's first row parses as a kind.
    EXPECT_TRUE(SParseBuySellItemKind(SGetBuySellRow(1, 1), &kind));
    EXPECT_NE(SGetCfgByName("buysell1"), nullptr);
    EXPECT_NE(SGetCfgByName("buysell2"), nullptr);
    EXPECT_EQ(SGetCfgByName("buysell4"), nullptr);
    // Shop 4 follows the gap, and kBuySellShopCount lies past the last index; both give an empty
    // view.
    EXPECT_EQ(SGetBuySellRow(4, 1).row, nullptr);
    EXPECT_EQ(SGetBuySellRow(kBuySellShopCount, 1).row, nullptr);

    ASSERT_NE(dynamic_cast<STreasureCfg*>(SGetTreasureTable()), nullptr);
    std::array<STreasureShowEntry, kTreasureSideSlots> side{};
    STreasureShowEntry middle;
    uint32_t state = 1;
    // Area 0 of the sample, seed 1: the sample's first cell must fill the first side slot and the
    // middle with real entries.
    STreasureCfg::DrawShowItems(0, 0, SGetTreasureTable(), 0, side, middle, state);
    EXPECT_NE(side[0].id, 0) << "the sample's first area shows items";
    EXPECT_NE(middle.id, 0);
}

} // namespace
