/*
 * Sets the column and key layouts of the welfare house, attribute group, NPC shop and treasure
 * tables, registers the shop tables, and builds and draws from the treasure table's display lists.
 * The column and key order in each creator constructor fixes the indices that readers pass. After
 * the base tab parse, STreasureCfg::Parse spreads each shown treasure row into cells keyed by
 * area, prof and lvRange, each kept sorted by weight. DrawShowItems then splits one cell into side
 * and middle entries and fills the caller's slots through SLogicRandDraw, which advances a random
 * state the caller owns.
 */
#include "config/item_shop_tables.h"

#include <algorithm>

#include "config/cfg_list.h"
#include "config/skill_tables.h"

SWHReceiveItemCfgCreator gWHReceiveItemCfgCreator;
SWHItemBaseRandCfgCreator gWHItemBaseRandCfgCreator;
SWHItemAmendRandCfgCreator gWHItemAmendRandCfgCreator;
SWHDiamondRandCfgCreator gWHDiamondRandCfgCreator;
SWHCommonCfgCreator gWHCommonCfgCreator;
SAttrGroupCfgCreator gAttrGroupCfgCreator;
SBuySellInfoCreator gBuySellInfoCreator;
// One creator per shop; SRegisterBuySellCfgs registers the whole array as one family.
SBuySellItemSetCreator gBuySellItemSetCreators[kBuySellShopCount];
STreasureCfgCreator gTreasureCfgCreator;
STreasureAreaCfgCreator gTreasureAreaCfgCreator;

// ---------------------------------------------------------------- welfare house

SWHReceiveItemCfgCreator::SWHReceiveItemCfgCreator() : SItemTabCreatorOf<>(kWHReceiveItemCfgPath)
{
    // Readers address columns by position in the order added, so inserting a column shifts every
    // later column index.
    AddIntColumn("receiveitem_id");
    SAddStrColumns(*this, {"receiveitem_desc", "receiveitem_itemtplid"});
    SAddIntColumns(*this, {"receiveitem_randweight", "receiveitem_type", "receiveitem_lvarea", "receiveitem_isbind"});
}

SWHItemBaseRandCfgCreator::SWHItemBaseRandCfgCreator() : SItemTabCreatorOf<>(kWHItemBaseRandCfgPath)
{
    AddIntColumn("itembaserand_id");
    // The probability run sits between the id and the five adjustment columns, so those columns'
    // indices move with kWHProbabilityCount.
    SAddIntColumns(*this, "itembaserand_probability%d", 0, kWHProbabilityCount - 1);
    SAddIntColumns(*this, {"itembaserand_incp", "itembaserand_decp", "itembaserand_maxp", "itembaserand_minp",
                           "itembaserand_lowtypep"});
}

SWHItemAmendRandCfgCreator::SWHItemAmendRandCfgCreator() : SItemTabCreatorOf<>(kWHItemAmendRandCfgPath)
{
    SAddIntColumns(*this, {"itemamendrand_id", "itemamendrand_incnum"});
    SAddIntColumns(*this, "itemamendrand_probability%d", 0, kWHProbabilityCount - 1);
}

SWHDiamondRandCfgCreator::SWHDiamondRandCfgCreator() : SItemTabCreatorOf<>(kWHDiamondRandCfgPath)
{
    SAddIntColumns(*this, {"diamondrand_id", "diamondrand_incnum"});
    SAddIntColumns(*this, "diamondrand_probability%d", 0, kWHProbabilityCount - 1);
    SAddIntColumns(*this, {"diamondrand_incp", "diamondrand_decp", "diamondrand_maxp", "diamondrand_minp",
                           "diamondrand_lowtypep"});
}

SWHCommonCfgCreator::SWHCommonCfgCreator() : SItemIniCreatorOf<>(kWHCommonCfgPath)
{
    // Keys count from 0 within each section in the order added.
    AddSection("PlayerWelfareCnt");
    SAddIntKeys(*this, "welfarecnt%d", 0, kWHWelfareCntCount - 1);
    AddSection("WelfareShowItem");
    for (int32_t n = 0; n < kWHShowItemCount; ++n)
        AddStrKey(SCfgName("item%d", n), kWHCfgTextMax);
    AddSection("WelfareCoolDown");
    SAddIntKeys(*this, "time%d", 0, kWHCoolDownCount - 1);
    AddSection("WelfareRandInfo");
    // rand0..2 take keys 0..2 and gainbuff0..2 take keys 3..5, which puts decp at 6 and
    // specialrand_lastcnt at 9.
    SAddIntKeys(*this, "rand%d", 0, 2);
    SAddIntKeys(*this, "gainbuff%d", 0, 2);
    SAddIntKeys(*this, {"decp", "doublerand_maxcnt", "specialrand_lvtype", "specialrand_lastcnt"});
}

// ---------------------------------------------------------------- attribute groups

SAttrGroupCfgCreator::SAttrGroupCfgCreator() : SItemTabCreatorOf<>(kAttrGroupCfgPath)
{
    AddIntColumn("attrgroup_id");
    SAddStrColumns(*this, {"attrgroup_userstr", "attrgroup_usericon"});
    SAddIntColumns(*this, "attrgroup_attr%d", 0, kAttrGroupAttrCount - 1);
}

// ---------------------------------------------------------------- NPC shops

SBuySellInfoCreator::SBuySellInfoCreator() : SItemTabCreatorOf<>(kBuySellInfoPath)
{
    AddIntColumn("buysell_shropid");
    SAddStrColumns(*this, {"buysell_name", "buysell_desc"});
    SAddIntColumns(*this, {"buysell_style", "buysell_moneytype", "buysell_moneytypeparam"});
    AddStrColumn("buysell_moneystrtypename");
}

// Every shop's creator gets this same column layout.
SBuySellItemSetCreator::SBuySellItemSetCreator() : SItemTabCreatorOf<>("")
{
    // SParseBuySellItemKind reads the item's kind from this template text.
    AddStrColumn("buysell_item_template");
    SAddIntColumns(*this, {"buysell_item_bind", "buysell_item_price", "buysell_item_cate", "buysell_item_limit",
                           "buysell_item_level", "buysell_item_color", "buysell_item_league_limit",
                           "buysell_item_limit_type", "buysell_item_type_num"});
}

bool SRegisterBuySellCfgs(ILogicCfgMgr* mgr)
{
    // A null mgr or a failed info registration returns false before the family is tried; a false
    // from the family leaves the info table registered.
    if (!mgr || !mgr->Register(kBuySellInfoName, &gBuySellInfoCreator, 1))
        return false;
    return SRegisterCfgFamily(mgr, kBuySellFamily, gBuySellItemSetCreators);
}

int32_t SParseKindRecordText(const char* text, SItemKind* kind)
{
    // A null text or kind reads nothing and leaves kind unchanged.
    if (!text || !kind)
        return 0;
    // The same scan as the missile tables' angle lists.
    int32_t numbers[4] = {kind->general, kind->detail, kind->particular, kind->level};
    // The four slots start as the kind's current fields and all four are copied back, so kind ends
    // with whatever the scan leaves in each slot; callers compare the returned count with 4 to
    // demand a full record.
    const int32_t read = SScanChgAngles(text, numbers);
    *kind = SItemKind{numbers[0], numbers[1], numbers[2], numbers[3]};
    return read;
}

bool SParseBuySellItemKind(const SCfgRow& row, SItemKind* kind)
{
    // The row needs a schema and data, and its template column must be text, before GetStr is
    // called.
    if (!kind || !row.schema || !row.row || row.schema->columns.empty() ||
        row.schema->columns[kBuySellItemTemplate].type != kCfgColStr)
        return false;
    const char* text = SCfgRow::GetStr(kBuySellItemTemplate, row);
    if (!text || !*text)
        return false;
    SItemKind parsed;
    // Parsing into a local keeps the caller's kind untouched when the text has fewer than four
    // numbers.
    if (SParseKindRecordText(text, &parsed) != 4)
        return false;
    *kind = parsed;
    return true;
}

// ---------------------------------------------------------------- treasure

namespace {

// Cells are stored flat with lvRange varying fastest: area a, prof p, range r sits at (a *
// kTreasureProfs + p) * kTreasureLvRanges + r.
constexpr size_t CellIndex(int32_t area, int32_t prof, int32_t lvRange)
{
    return (static_cast<size_t>(area) * kTreasureProfs + static_cast<size_t>(prof)) * kTreasureLvRanges +
           static_cast<size_t>(lvRange);
}

bool CellInRange(int32_t area, int32_t prof, int32_t lvRange)
{
    return area >= 0 && area < kTreasureAreas && prof >= 0 && prof < kTreasureProfs && lvRange >= 0 &&
           lvRange < kTreasureLvRanges;
}

// The entry handed out for a slot with nothing to show.
const STreasureShowEntry kNoEntry{};

// An index past the end of the list yields kNoEntry.
const STreasureShowEntry& EntryAt(const std::vector<const STreasureShowEntry*>& list, size_t i)
{
    return i < list.size() ? *list[i] : kNoEntry;
}

} // namespace

STreasureCfgCreator::STreasureCfgCreator() : SItemTabCreatorOf<STreasureCfg>(kTreasureCfgPath)
{
    AddIntColumn("treasurecfg_id");
    SAddStrColumns(*this, {"treasurecfg_desc", "treasurecfg_item_id"});
    SAddIntColumns(*this, {"treasurecfg_rand_weight", "treasurecfg_area_limit", "treasurecfg_prof_limit",
                           "treasurecfg_lvrange_limit", "treasurecfg_announcement_type", "treasurecfg_is_middle_show",
                           "treasurecfg_is_gain_bind", "treasurecfg_is_ui_show"});
}

bool STreasureCfg::Parse(ILogicCfg* previous)
{
    // When the base parse fails, this returns before the cells are touched, so the previous lists
    // stay.
    if (!SItemTabTable::Parse(previous))
        return false;
    // Emptying every cell keeps a reparse from appending to lists left by an earlier load.
    for (auto& cell : m_cells)
        cell.clear();
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        // area_limit is 1-based: rows with 0, a negative value or a value above kTreasureAreas are
        // skipped, as are rows whose ui_show column is 0.
        const int32_t area = SCfgGetInt(kTreasureAreaLimit, this, row);
        if (area < 1 || area > kTreasureAreas || SCfgGetInt(kTreasureIsUiShow, this, row) == 0)
            continue;
        STreasureShowEntry entry;
        entry.id = SCfgGetInt(kTreasureId, this, row);
        // The count of numbers read is not checked, so a partly read item text still adds the
        // entry with whatever the scan left in kind.
        SParseKindRecordText(SCfgGetStr(kTreasureItemId, this, row), &entry.kind);
        entry.weight = SCfgGetInt(kTreasureRandWeight, this, row);
        // Prof and level range limits are bit masks: a prof limit of 5 (binary 101) with a range
        // limit of 2 selects profs 0 and 2 in range 1, so the row goes into two cells; a negative
        // limit converts to a mask with every bit set.
        const uint32_t profs = static_cast<uint32_t>(SCfgGetInt(kTreasureProfLimit, this, row));
        const uint32_t ranges = static_cast<uint32_t>(SCfgGetInt(kTreasureLvRangeLimit, this, row));
        for (int32_t i = 0; i < kTreasureProfs; ++i) {
            if (!(profs & (1u << i)))
                continue;
            for (int32_t j = 0; j < kTreasureLvRanges; ++j) {
                if (!(ranges & (1u << j)))
                    continue;
                // Appending and then sorting stably by weight is inserting
                // after every entry of the same or a lower weight.
                STreasureShowList& cell = m_cells[CellIndex(area - 1, i, j)];
                // upper_bound finds the first entry of strictly greater weight, so with weights 3,
                // 5, 5, 8 a new 5 goes in before the 8 and each cell stays ascending.
                const auto at = std::upper_bound(cell.begin(), cell.end(), entry.weight,
                                                 [](int32_t w, const STreasureShowEntry& e) { return w < e.weight; });
                cell.insert(at, entry);
            }
        }
    }
    return true;
}

const STreasureShowList& STreasureCfg::GetShowCell(int32_t area, int32_t prof, int32_t lvRange) const
{
    static const STreasureShowList kEmpty;
    // Out-of-range coordinates get one shared empty list, so the result can be iterated without a
    // separate check.
    return CellInRange(area, prof, lvRange) ? m_cells[CellIndex(area, prof, lvRange)] : kEmpty;
}

void STreasureCfg::DrawShowItems(int32_t area, int32_t lvRange, ILogicCfg* table, int32_t prof,
                                 std::array<STreasureShowEntry, kTreasureSideSlots>& side,
                                 STreasureShowEntry& middle, uint32_t& randState)
{
    // When table is not a treasure table, or the cell is out of range, the call returns with side,
    // middle and randState as they were.
    const STreasureCfg* cfg = dynamic_cast<const STreasureCfg*>(table);
    if (!cfg || !CellInRange(area, prof, lvRange))
        return;
    std::vector<const STreasureShowEntry*> middles;
    std::vector<const STreasureShowEntry*> sides;
    for (const STreasureShowEntry& e : cfg->GetShowCell(area, prof, lvRange)) {
        // The entry's own row tells where it shows; an id without a row
        // reads -1 there and counts as a middle entry.
        const int32_t isMiddle = SCfgGetInt(kTreasureIsMiddleShow, table, e.id > 0 ? e.id - 1 : -1);
        (isMiddle != 0 ? middles : sides).push_back(&e);
    }
    // The side entries are cut into kTreasureSideSlots blocks of step entries, and slot k draws
    // from block k; entries past step * kTreasureSideSlots are never drawn. With fewer entries
    // than slots, step is 0, so no draw is made and slot k gets entry k, or kNoEntry past the end.
    const int32_t step = static_cast<int32_t>(sides.size() / kTreasureSideSlots);
    for (int32_t k = 0; k < kTreasureSideSlots; ++k) {
        // Each slot consumes one draw from randState in slot order when step is above 0, so the
        // same starting state yields the same items.
        const int32_t offset = step > 0 ? SLogicRandDraw(randState, step) : 0;
        side[static_cast<size_t>(k)] = EntryAt(sides, static_cast<size_t>(k) * static_cast<size_t>(step) +
                                                          static_cast<size_t>(offset));
    }
    // Clamped because the draw takes an int32; with no middle entries no draw is made, and middle
    // becomes kNoEntry.
    const int32_t m = static_cast<int32_t>(std::min<size_t>(middles.size(), INT32_MAX));
    middle = EntryAt(middles, m > 0 ? static_cast<size_t>(SLogicRandDraw(randState, m)) : 0);
}

STreasureAreaCfgCreator::STreasureAreaCfgCreator() : SItemTabCreatorOf<STreasureAreaCfg>(kTreasureAreaCfgPath)
{
    AddIntColumn("treasureareacfg_id");
    AddStrColumn("treasureareacfg_name");
    SAddIntColumns(*this, "treasureareacfg_type%d_cnt", 0, kTreasureAreaTypeCount - 1);
    SAddIntColumns(*this, "treasureareacfg_type%d_cost", 0, kTreasureAreaTypeCount - 1);
    SAddIntColumns(*this, {"treasureareacfg_minlv", "treasureareacfg_maxlv", "treasureareacfg_issort"});
}

bool STreasureAreaCfg::Parse(ILogicCfg* previous)
{
    // An area table with no rows counts as a failed parse.
    return SItemTabTable::Parse(previous) && GetRowCount() > 0;
}

int32_t SLogicRandDraw(uint32_t& state, int32_t n)
{
    // A 32-bit linear congruential step; the unsigned arithmetic wraps modulo 2^32.
    state = state * 134775813u + 1u;
    // The new state times n keeps the top 32 bits, which gives 0..n-1 for n of at least 1 from the
    // high bits rather than by modulo; state 2^31 with n = 10 gives (2^31 * 10) >> 32 = 5.
    return static_cast<int32_t>((uint64_t{state} * static_cast<uint32_t>(n)) >> 32);
}

// ---------------------------------------------------------------- lookups

ILogicCfg* SGetWHReceiveItemTable() { return SGetFixedCfg(SCfgSlotOf("WelfareHouseReceiveItemCfg")); }
ILogicCfg* SGetWHItemBaseRandTable() { return SGetFixedCfg(SCfgSlotOf("WelfareHouseItemBaseRandCfg")); }
ILogicCfg* SGetWHCommonCfgTable() { return SGetFixedCfg(SCfgSlotOf("WelfareHouseCfg")); }
ILogicCfg* SGetAttrGroupTable() { return SGetFixedCfg(SCfgSlotOf("AttrGroupCfg")); }
ILogicCfg* SGetTreasureTable() { return SGetFixedCfg(SCfgSlotOf("TreasureCfg")); }
ILogicCfg* SGetTreasureAreaTable() { return SGetFixedCfg(SCfgSlotOf("TreasureAreaCfg")); }

SCfgRow SGetBuySellRow(int32_t shop, int32_t row)
{
    // Reads the given row of the given shop from the buy-sell family held in the client's config
    // list.
    return SClientCfgList::GetBuySellRow(shop, row, SGetClientCfgList().m_buySell);
}
