/*
 * Declares the columns of each item-improvement and item-display table, builds each table's lookup
 * index when it is parsed, and answers lookups on the loaded tables. Each creator constructor adds
 * its columns in file order, and that order must match the column enums in the header. A derived
 * Parse first runs SItemTabTable::Parse and only then rebuilds its own index from the cells: a
 * part map, a group-code map, rule or part record arrays, a value-type array or the top grade.
 * Accessors fetch a table by slot name through SGetFixedCfg and downcast it with dynamic_cast.
 * Lookups answer an empty view, -1, 0 or "" when the table or the row is missing.
 */
#include "config/item_improve_tables.h"

#include <cstdio>
#include <new>

#include "config/cfg_list.h"
#include "config/item_templates.h"
#include "config/res_bundle.h"

// Given to SRegisterCfgFamily together with gItemInlayEffectCfgCreators by
// SRegisterInlayEffectCfgs. The header numbers the lists 1..9, so creator n - 1 serves list n.
const SCfgFamilyDesc kInlayEffectListFamily = {"inlayeffectcfg%d", "./settings/item/inlayeffectcfg%d.txt", 1,
                                               kInlayEffectListCount, 1, ECfgFamilyRule::kBundled, kBundleItem,
                                               false};
// Every profession's table is registered, file or not (the rule is not
// consulted).
const SCfgFamilyDesc kEnhanceProfFamily = {"enhance_prof%d", "./settings/item/enhance_main%d.txt", 0,
                                           kEnhanceProfCount - 1, 1, ECfgFamilyRule::kOpens, -1, false};

// Each creator's constructor declares its table's columns during static initialisation. These
// objects are what gets handed to a config manager at registration.
SSuitUpgradeCfgCreator gSuitUpgradeCfgCreator;
SItemCostRewardCfgCreator gItemCostRewardCfgCreator;
SItemInlayArrangeCreator gItemInlayArrangeCreator;
SItemInlayEffectArrangeCreator gItemInlayEffectArrangeCreator;
// One creator per inlay effect list. All are built with an empty path, because the constructor
// cannot know which list number the creator will serve.
SItemInlayEffectCfgCreator gItemInlayEffectCfgCreators[kInlayEffectListCount];
SItemUpgradeCostBaseCfgCreator gItemUpgradeCostBaseCfgCreator;
// One creator per profession, built with an empty path. SRegisterEnhanceProfCfgs sets each path
// before it registers the creator.
SItemUpgradeMainCreator gItemUpgradeMainCreators[kEnhanceProfCount];
SItemUpgradeLvWeightCfgCreator gItemUpgradeLvWeightCfgCreator;
SItemUpgradeRuleCfgCreator gItemUpgradeRuleCfgCreator;
SEquipAttrDescCfgCreator gEquipAttrDescCfgCreator;
SArmorsetCfgCreator gArmorsetCfgCreator;
SArmorMappingCfgCreator gArmorMappingCfgCreator;
SPriceFixCfgCreator gPriceFixCfgCreator;
SSmeltGoldCfgCreator gSmeltGoldCfgCreator;
SObjTemplateCreator gObjTemplateCreator;

namespace {

// The cell getters take the table as the readers hand it out.
ILogicCfg* Self(const STabConfigHelper* table) { return const_cast<STabConfigHelper*>(table); }

// Reads an integer cell. The table lookup passes the column before the table, and the row comes
// last.
int32_t Cell(const STabConfigHelper* table, int32_t column, int32_t row)
{
    return SCfgGetInt(column, Self(table), row);
}

// Row `row` of the table as a view; empty outside the rows.
SCfgRow RowView(const STabConfigHelper* table, int64_t row)
{
    SCfgRow view;
    // The int64 row is checked against the row count before it is narrowed. Without that, row
    // 4294967296 would wrap to row 0 and return a real row.
    if (row < 0 || row >= table->GetRowCount() || !SCfgGetRow(Self(table), static_cast<int32_t>(row), &view))
        return SCfgRow{};
    return view;
}

template <class Table>
Table* LoadedAs(ILogicCfg* cfg)
{
    // Null both for a null table and for a table of another class.
    return dynamic_cast<Table*>(cfg);
}

} // namespace

// ---------------------------------------------------------------- suit upgrades

SSuitUpgradeCfgCreator::SSuitUpgradeCfgCreator() : SItemTabCreatorOf<SSuitUpgradeCfg>(kSuitUpgradePath)
{
    // Columns 0..2, then attribute i at 3 + 4i .. 6 + 4i. For i = 4 that is columns 19..22, which
    // gives the 23 columns of kSuitUpgradeColumnCount.
    SAddIntColumns(*this, {"suitupgrade_partid", "suitupgrade_maxlv", "suitupgrade_canupgrade"});
    for (int32_t i = 0; i < kSuitUpgradeAttrCount; ++i) {
        AddIntColumn(SCfgName("suitupgrade_attrid%d", i));
        AddIntColumn(SCfgName("suitupgrade_attr%d_param0", i));
        AddIntColumn(SCfgName("suitupgrade_attr%d_param1", i));
        AddIntColumn(SCfgName("suitupgrade_attr%d_limitlv", i));
    }
}

bool SSuitUpgradeCfg::Parse(ILogicCfg* previous)
{
    // If the base parse fails, the function returns before clearing, so the part map keeps its
    // previous entries.
    if (!SItemTabTable::Parse(previous))
        return false;
    m_byPart.clear();
    // Only an integer 0 shuts a row out; a file without the column (every
    // cell absent, -1) keeps every row.
    const bool canUpgradeIsInt = ColumnType(kSuitUpgradeCanUpgrade) == kCfgColInt;
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        if (canUpgradeIsInt && Cell(this, kSuitUpgradeCanUpgrade, row) == 0)
            continue;
        // A later row of the same part overwrites an earlier one. If part 7 is upgradeable in rows
        // 2 and 5, the map keeps 5.
        m_byPart[Cell(this, kSuitUpgradePartId, row)] = row;
    }
    return true;
}

// Rows outside 0..rows-1, including -1, give an empty view.
SCfgRow SSuitUpgradeCfg::GetRow(int64_t row) const { return RowView(this, row); }

int32_t SSuitUpgradeCfg::FindPartRow(int32_t partId) const
{
    const auto it = m_byPart.find(partId);
    return it != m_byPart.end() ? it->second : -1;
}

// A part without an indexed row gives -1 from FindPartRow, which becomes an empty view.
SCfgRow SSuitUpgradeCfg::GetPartRow(int32_t partId) const { return GetRow(FindPartRow(partId)); }

// ---------------------------------------------------------------- cost rewards

SItemCostRewardCfgCreator::SItemCostRewardCfgCreator() : SItemTabCreatorOf<SItemCostRewardCfg>(kItemCostRewardPath)
{
    // Columns 0..3 come first: type id, name text, item id and task id.
    AddIntColumn("itemcost_type_id");
    AddStrColumn("itemcost_name");
    SAddIntColumns(*this, {"itemcost_item_id", "itemcost_item_save_taskid"});
    // The last number is inclusive, so cost counts 0..4 fill columns 4..8.
    SAddIntColumns(*this, "itemcost_rewardtype%d_costcnt", 0, kCostRewardTypeCount - 1);
    // Adds 15 columns per call, type-major: t = 2, g = 1 is the 7th column of its block.
    auto addPerGift = [this](const char* format, bool text) {
        for (int32_t t = 0; t < kCostRewardTypeCount; ++t)
            for (int32_t g = 0; g < kCostRewardGiftCount; ++g) {
                const SCfgName name(format, t, g);
                if (text)
                    AddStrColumn(name);
                else
                    AddIntColumn(name);
            }
    };
    // The order of these three calls lays out gifts at 9..23, counts at 24..38 and bind flags at
    // 39..53. For example, the gift of t = 2, g = 1 is column 9 + 6 + 1 = 16.
    addPerGift("itemcost_rewardtype%d_gift%d", true);
    addPerGift("itemcost_rewardtype%d_cnt%d", false);
    addPerGift("itemcost_rewardtype%d_isbind%d", false);
}

// ---------------------------------------------------------------- inlay arrangements

SItemInlayArrangeCreator::SItemInlayArrangeCreator() : SItemTabCreatorOf<SItemInlayArrange>(kItemInlayPath)
{
    // Column layout: id 0, groups 1..6, statuses 7..11, filter texts 12..14, description 15.
    AddIntColumn("item_inlay_ar_id");
    SAddIntColumns(*this, "item_inlay_ar_group_id_%d", 0, kInlayArGroupCount - 1);
    SAddIntColumns(*this, "item_inlay_ar_status_id_%d", 0, kInlayArStatusCount - 1);
    SAddStrColumns(*this, "item_inlay_ar_filter_id_%d", 0, kInlayArFilterCount - 1);
    AddStrColumn("item_inlay_ar_desc");
}

// Writes each id with %d and joins them, so negative ids keep their '-'. For example,
// {1,2,0,0,0,0} gives "120000". A 16-byte buffer holds any int32 text, which is at most 11
// characters.
std::string SInlayGroupCode(const int32_t (&groups)[kInlayArGroupCount])
{
    std::string code;
    for (int32_t id : groups) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", id);
        code += text;
    }
    return code;
}

bool SItemInlayArrange::Parse(ILogicCfg* previous)
{
    if (!SItemTabTable::Parse(previous))
        return false;
    // Cleared only after a successful base parse, so a failed reload keeps the old map.
    m_byCode.clear();
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        int32_t groups[kInlayArGroupCount];
        for (int32_t k = 0; k < kInlayArGroupCount; ++k)
            groups[k] = Cell(this, kInlayArGroupId0 + k, row);
        SInlayArrangeEntry entry;
        entry.row = row;
        for (int32_t k = 0; k < kInlayArFilterCount; ++k) {
            SItemRule rule;
            // A filter text that does not read as a rule, an empty cell included, is kept as
            // SItemRule::Zero.
            if (!SParseItemRule(SCfgGetStr(kInlayArFilterId0 + k, this, row), &rule))
                rule = SItemRule::Zero();
            entry.filters[static_cast<size_t>(k)] = rule;
        }
        // Rows with the same code replace earlier ones, so the map holds the last such row.
        m_byCode[SInlayGroupCode(groups)] = entry;
    }
    return true;
}

const SInlayArrangeEntry* SItemInlayArrange::Find(const std::string& code) const
{
    const auto it = m_byCode.find(code);
    return it != m_byCode.end() ? &it->second : nullptr;
}

// Builds the same joined code as Parse, so {12,3,...} and {1,23,...} find the same entry.
const SInlayArrangeEntry* SItemInlayArrange::Find(const int32_t (&groups)[kInlayArGroupCount]) const
{
    return Find(SInlayGroupCode(groups));
}

// ---------------------------------------------------------------- inlay effect rules

SItemInlayEffectArrangeCreator::SItemInlayEffectArrangeCreator()
    : SItemTabCreatorOf<SItemInlayEffectArrange>(kInlayEffectPath)
{
    AddIntColumn("item_inlayeffect_rule_id");
    SAddStrColumns(*this, "item_inlayeffect_rule_stone%d", 0, kInlayEffectStoneCount - 1);
    SAddIntColumns(*this, "item_inlayeffect_rule_status_id_%d", 0, kInlayEffectStatusCount - 1);
}

bool SItemInlayEffectArrange::Parse(ILogicCfg* previous)
{
    if (!SItemTabTable::Parse(previous))
        return false;
    // The array and its count are reset together, so GetRule can never pair a stale array with a
    // new count.
    m_rules.reset();
    m_ruleCount = 0;
    if (GetRowCount() == 0)
        return true;
    // Without memory for the records the table still loads; its rules then
    // have no record and match nothing.
    m_rules.reset(new (std::nothrow) SInlayEffectRule[static_cast<size_t>(GetRowCount())]);
    if (!m_rules)
        return true;
    m_ruleCount = GetRowCount();
    for (int32_t row = 0; row < m_ruleCount; ++row) {
        SInlayEffectRule& rule = m_rules[static_cast<size_t>(row)];
        for (int32_t k = 0; k < kInlayEffectStoneCount; ++k) {
            SItemRule stone;
            // Only stones that parse are stored, packed from the front. If the cells in columns 1
            // and 4 read as rules, they go to stones[0] and stones[1] and stoneCount is 2.
            if (SParseItemRule(SCfgGetStr(kInlayEffectStone0 + k, this, row), &stone))
                rule.stones[static_cast<size_t>(rule.stoneCount++)] = stone;
        }
        for (int32_t k = 0; k < kInlayEffectStatusCount; ++k) {
            const int32_t status = Cell(this, kInlayEffectStatusId0 + k, row);
            // Statuses keep their column position, and only positive cells are counted. Cells
            // 3,0,5,0,0 give statusIds {3,0,5,0,0} and a statusCount of 2.
            if (status > 0) {
                rule.statusIds[static_cast<size_t>(k)] = status;
                ++rule.statusCount;
            }
        }
    }
    return true;
}

SInlayEffectRuleView SItemInlayEffectArrange::GetRule(int64_t ruleId) const
{
    SInlayEffectRuleView view;
    // Checked before the id is turned into a row, so no id can overflow.
    const SCfgRow row = SCfgRowById(Self(this), ruleId);
    if (row.row == nullptr)
        return view;
    // Copies the row part into the view. The rule record is attached separately below.
    static_cast<SCfgRow&>(view) = row;
    // Without a record array, for example after a failed allocation, the view keeps its row and a
    // null rule.
    if (m_rules && ruleId - 1 < m_ruleCount)
        view.rule = &m_rules[static_cast<size_t>(ruleId - 1)];
    return view;
}

// ---------------------------------------------------------------- inlay effect lists

SItemInlayEffectCfgCreator::SItemInlayEffectCfgCreator() : SItemTabCreatorOf<SItemInlayEffectCfg>("")
{
    // One integer column, the rule ids of the list.
    AddIntColumn("inlay_effect_cfg_id");
}

bool SRegisterInlayEffectCfgs(ILogicCfgMgr* mgr)
{
    // Fails as soon as a registration is refused, as the header states.
    return SRegisterCfgFamily(mgr, kInlayEffectListFamily, gItemInlayEffectCfgCreators);
}


// ---------------------------------------------------------------- enhance values

std::array<int32_t, kEnhanceValTypeCount> SEnhanceValueTable::MakeEmptyIndex()
{
    std::array<int32_t, kEnhanceValTypeCount> index;
    // -1 marks a value type that has no row.
    index.fill(-1);
    return index;
}

bool SEnhanceValueTable::Parse(ILogicCfg* previous)
{
    if (!SItemTabTable::Parse(previous))
        return false;
    // Resets the index first, so a value type removed from the text does not keep a stale row.
    m_rowOfType = MakeEmptyIndex();
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        const int32_t type = Cell(this, kEnhanceValTypeId, row);
        // Types outside 0..26 are ignored, and a later row of the same type wins.
        if (type >= 0 && type < kEnhanceValTypeCount)
            m_rowOfType[static_cast<size_t>(type)] = row;
    }
    return true;
}

int32_t SEnhanceValueTable::FindValueTypeRow(int32_t valueType) const
{
    // The range check guards the std::array index.
    if (valueType < 0 || valueType >= kEnhanceValTypeCount)
        return -1;
    return m_rowOfType[static_cast<size_t>(valueType)];
}

SCfgRow SEnhanceValueTable::GetValueTypeRow(int32_t valueType) const
{
    // A -1 row becomes an empty view through RowView.
    return RowView(this, FindValueTypeRow(valueType));
}

SItemUpgradeCostBaseCfgCreator::SItemUpgradeCostBaseCfgCreator()
    : SItemTabCreatorOf<SItemUpgradeCostBaseCfg>(kEnhanceBasePath)
{
    AddIntColumn("enhance_valtype_id");
    // Base values for qualities 0..5 fill columns 1..6.
    SAddIntColumns(*this, "enhance_quality_%d_base", 0, kEnhanceQualityCount - 1);
}

SItemUpgradeMainCreator::SItemUpgradeMainCreator() : SItemTabCreatorOf<SItemUpgradeMainCfg>("")
{
    AddIntColumn("enhance_valtype_id");
    // Same layout as the base table, but holding per-profession deltas.
    SAddIntColumns(*this, "enhance_quality_%d_delta", 0, kEnhanceQualityCount - 1);
}

bool SRegisterEnhanceProfCfgs(ILogicCfgMgr* mgr)
{
    // A null manager registers nothing and reports failure.
    if (mgr == nullptr)
        return false;
    for (int32_t p = 0; p < kEnhanceProfCount; ++p) {
        SItemUpgradeMainCreator& creator = gItemUpgradeMainCreators[p];
        // The path is set before Register. For p = 3 the name is "enhance_prof3" and the path is
        // "./settings/item/enhance_main3.txt".
        creator.SetPath(SCfgName(kEnhanceProfFamily.pathFormat, p));
        // Professions already registered stay registered when a later one is refused.
        if (!mgr->Register(SCfgName(kEnhanceProfFamily.nameFormat, p), &creator, kEnhanceProfFamily.stage))
            return false;
    }
    return true;
}


// ---------------------------------------------------------------- enhance weights and rules

SItemUpgradeLvWeightCfgCreator::SItemUpgradeLvWeightCfgCreator()
    : SItemTabCreatorOf<SItemUpgradeLvWeightCfg>(kEnhanceWeightPath)
{
    SAddIntColumns(*this, {"enhance_lv", "enhance_weight"});
}

SItemUpgradeRuleCfgCreator::SItemUpgradeRuleCfgCreator() : SItemTabCreatorOf<SItemUpgradeRuleCfg>(kEnhanceRulePath)
{
    // Ten columns in the order of the kEnhance rule enum, 0..9.
    SAddIntColumns(*this, {"enhance_rule_id", "enhance_equip_need_lv", "enhance_min_stone_num", "enhance_min_upgrade",
                           "enhance_max_upgrade", "enhance_upgrade_inherit_loss", "enhance_is_active",
                           "enhance_svr_min_upgrade", "enhance_svr_max_upgrade", "enhance_goods_id"});
}

bool SItemUpgradeRuleCfg::Parse(ILogicCfg* previous)
{
    if (!SItemTabTable::Parse(previous))
        return false;
    // Stays 0 when the active column is not an integer column, for example when the file lacks it.
    m_curMaxGrade = 0;
    if (ColumnType(kEnhanceIsActive) != kCfgColInt)
        return true;
    // If the active cells are 1,1,1,0, the loop stops at row 3, so grades 1..3 are open and the
    // top grade is 3. A 0 in the first row also gives 0, the same as all grades active.
    for (int32_t row = 0; row < GetRowCount(); ++row)
        if (Cell(this, kEnhanceIsActive, row) == 0) {
            // Grade row + 1 is the first one switched off.
            m_curMaxGrade = row;
            break;
        }
    return true;
}

int32_t SItemUpgradeRuleCfg::GradeCell(int32_t column, int64_t grade, int32_t outside) const
{
    // The int64 grade is range-checked before it is narrowed, and grade g reads row g - 1.
    if (grade < 1 || grade > GetRowCount())
        return outside;
    return Cell(this, column, static_cast<int32_t>(grade - 1));
}

int32_t SItemUpgradeRuleCfg::GetMinStoneNum(int64_t grade) const { return GradeCell(kEnhanceMinStoneNum, grade, -1); }
int32_t SItemUpgradeRuleCfg::GetSvrMaxUpgrade(int64_t grade) const
{
    return GradeCell(kEnhanceSvrMaxUpgrade, grade, -1);
}
// An out-of-range grade reads as inactive, 0.
int32_t SItemUpgradeRuleCfg::IsActive(int64_t grade) const { return GradeCell(kEnhanceIsActive, grade, 0); }

// ---------------------------------------------------------------- equipment attribute texts

SEquipAttrDescCfgCreator::SEquipAttrDescCfgCreator() : SItemTabCreatorOf<SEquipAttrDescCfg>(kEquipAttrDescPath)
{
    AddIntColumn("equip_attr_id");
    // Texts sit in columns 1..4: description, icon, group description, group icon.
    SAddStrColumns(*this,
                   {"equip_attr_uidesc", "equip_attr_uiicon", "equip_attr_uigroupdesc", "equip_attr_uigroupicon"});
}

bool SEquipAttrDescCfg::Parse(ILogicCfg* previous)
{
    if (!SItemTabTable::Parse(previous))
        return false;
    m_byAttr.clear();
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        const int32_t id = Cell(this, kEquipAttrId, row);
        // Ids of 0 or below are not indexed, and a later row of the same id wins.
        if (id > 0)
            m_byAttr[id] = row;
    }
    return true;
}

int32_t SEquipAttrDescCfg::FindAttrRow(int32_t attrId) const
{
    const auto it = m_byAttr.find(attrId);
    return it != m_byAttr.end() ? it->second : -1;
}

const char* SEquipAttrDescCfg::AttrText(int32_t attrId, int32_t column) const
{
    const int32_t row = FindAttrRow(attrId);
    // Returns "" when the attribute has no row, before any cell is read.
    if (row < 0 || row >= GetRowCount())
        return "";
    return SCfgGetStr(column, Self(this), row);
}

const char* SEquipAttrDescCfg::GetAttrDescByBatchID(int32_t attrId, int32_t group) const
{
    // A nonzero group selects column 3, otherwise column 1.
    return AttrText(attrId, group != 0 ? kEquipAttrUiGroupDesc : kEquipAttrUiDesc);
}

const char* SEquipAttrDescCfg::GetArrtIconByBatchID(int32_t attrId, int32_t group) const
{
    return AttrText(attrId, group != 0 ? kEquipAttrUiGroupIcon : kEquipAttrUiIcon);
}

// ---------------------------------------------------------------- armour sets

SArmorsetCfgCreator::SArmorsetCfgCreator() : SItemTabCreatorOf<SArmorsetCfgs>(kArmorsetPath)
{
    AddIntColumn("armorset_id");
    SAddStrColumns(*this, {"armorset_name", "armorset_desc"});
    // Part category columns are numbered from 0 and sit at columns 3..13.
    SAddIntColumns(*this, "armorset_part%d_cateid", 0, kArmorsetPartCount - 1);
    // Effect counts are numbered from 1, so counts 1..11 sit at columns 14..24 and descriptions
    // 1..11 at columns 25..35.
    SAddIntColumns(*this, "armorset_efid_count%d", 1, kArmorsetPartCount);
    SAddStrColumns(*this, "armorset_efid_desc%d", 1, kArmorsetPartCount);
}

bool SArmorsetCfgs::Parse(ILogicCfg* previous)
{
    if (!SItemTabTable::Parse(previous))
        return false;
    m_parts.reset();
    m_partsCount = 0;
    if (GetRowCount() == 0)
        return true;
    m_parts.reset(new (std::nothrow) SArmorsetParts[static_cast<size_t>(GetRowCount())]);
    // A failed allocation fails the parse, whereas the inlay effect rules accept the same case.
    // m_partsCount is still 0 here.
    if (!m_parts)
        return false;
    m_partsCount = GetRowCount();
    for (int32_t row = 0; row < m_partsCount; ++row) {
        SArmorsetParts& parts = m_parts[static_cast<size_t>(row)];
        for (int32_t j = 0; j < kArmorsetPartCount; ++j) {
            const int32_t cate = Cell(this, kArmorsetPart0CateId + j, row);
            // A category above 0 is stored at its part position and counted. Other positions stay
            // 0.
            if (cate > 0) {
                parts.cateIds[static_cast<size_t>(j)] = cate;
                ++parts.partCount;
            }
        }
    }
    return true;
}

bool SArmorsetCfgs::GetArmorset(int64_t setId, SArmorsetView* out) const
{
    // `out` is cleared before the range checks, so every later false leaves an empty view.
    if (out == nullptr)
        return false;
    *out = SArmorsetView{};
    if (!m_parts || setId < 1 || setId > m_partsCount)
        return false;
    // Set 1 is row 0. RowView rechecks the row range.
    const SCfgRow row = RowView(this, setId - 1);
    if (row.row == nullptr)
        return false;
    static_cast<SCfgRow&>(*out) = row;
    // The part record shares the row's index, because Parse built one record per row.
    out->parts = &m_parts[static_cast<size_t>(setId - 1)];
    return true;
}

// The set's description, column 2 of its row.
const char* SArmorsetView::GetDesc() const { return SArmorsetQueryer::GetDesc(*this); }

const char* SArmorsetView::GetAttrDesc(int32_t worn) const
{
    // worn 0 reads "armorset_efid_desc1" at column 25, and worn 10 reads column 35.
    if (worn < 0 || worn >= kArmorsetPartCount)
        return "";
    return GetStr(kArmorsetEfidDesc1 + worn, *this);
}

uint32_t SArmorsetView::GetCountStatusId(int32_t worn) const
{
    if (worn < 1 || worn > kArmorsetPartCount)
        return 0;
    // worn 1 reads column 14. A status below 1 is reported as 0.
    const int32_t status = GetInt(kArmorsetEfidCount1 + worn - 1, *this);
    return status >= 1 ? static_cast<uint32_t>(status) : 0;
}

// ---------------------------------------------------------------- armour categories, price-fix, smelting, objects

SArmorMappingCfgCreator::SArmorMappingCfgCreator() : SItemTabCreatorOf<SArmorMappingCfg>(kArmorMappingPath)
{
    AddIntColumn("armorcate_id");
    SAddStrColumns(*this, {"armorcate_name", "armorcate_desc"});
    // Column 3 links the category to an armour set id.
    AddIntColumn("armorset_mapping_id");
}

// SCfgRowById maps the id to its row, following the header's rule that id n is row n - 1.
SCfgRow SArmorMappingCfg::GetRow(int64_t cateId) const { return SCfgRowById(Self(this), cateId); }

SPriceFixCfgCreator::SPriceFixCfgCreator() : SItemTabCreatorOf<SPriceFixCfg>(kPriceFixPath)
{
    AddIntColumn("pricefix_goods_id");
    SAddStrColumns(*this, {"pricefix_item_name", "pricefix_item_desc", "pricefix_item_template"});
    // Column 3 holds template text, and columns 4..5 hold the price and the bind flag.
    SAddIntColumns(*this, {"pricefix_item_ib_price", "pricefix_item_canuse_bindib"});
}

SCfgRow SPriceFixCfg::GetRow(int64_t goodsId) const { return SCfgRowById(Self(this), goodsId); }

SSmeltGoldCfgCreator::SSmeltGoldCfgCreator() : SItemTabCreatorOf<SSmeltGoldCfg>(kSmeltGoldPath)
{
    // The n-th smelting is row n - 1, with its cost and gains in columns 1..3.
    SAddIntColumns(*this,
                   {"smeltgold_times", "smeltgold_cost_ib", "smeltgold_gain_gold", "smeltgold_gain_bindmoney"});
}

SObjTemplateCreator::SObjTemplateCreator() : SItemTabCreatorOf<SObjTemplateCfg>(kObjTemplatePath)
{
    AddIntColumn("obj_attr_id");
    AddStrColumn("obj_attr_name");
    AddIntColumn("obj_attr_lifetime");
    // Columns 3..8 hold the look, effect and sound texts, after id, name and lifetime.
    SAddStrColumns(*this, {"obj_attr_represent", "obj_attr_showef", "obj_attr_destroyef", "obj_attr_select_ef",
                           "obj_attr_picksound", "obj_attr_dropsound"});
}

// ---------------------------------------------------------------- lookups

ILogicCfg* SGetSuitUpgradeCfgTable() { return SGetFixedCfg(SCfgSlotOf("SuitUpgradeCfg")); }
// Each accessor returns whatever SGetFixedCfg holds for its slot name, with no class check.
ILogicCfg* SGetItemCostRewardTable() { return SGetFixedCfg(SCfgSlotOf("ItemCostReward")); }
ILogicCfg* SGetInlayEffectTable() { return SGetFixedCfg(SCfgSlotOf("InlayEffect")); }
ILogicCfg* SGetEnhanceBaseTable() { return SGetFixedCfg(SCfgSlotOf("enhance_base")); }
ILogicCfg* SGetEnhanceWeightTable() { return SGetFixedCfg(SCfgSlotOf("enhance_weight")); }
ILogicCfg* SGetEnhanceRuleTable() { return SGetFixedCfg(SCfgSlotOf("enhance_rule")); }
ILogicCfg* SGetEquipAttrDescTable() { return SGetFixedCfg(SCfgSlotOf("EquipAttrDescCfg")); }
ILogicCfg* SGetArmorsetTable() { return SGetFixedCfg(SCfgSlotOf("armorset")); }
ILogicCfg* SGetArmorMappingTable() { return SGetFixedCfg(SCfgSlotOf("armormapping")); }
ILogicCfg* SGetPriceFixTable() { return SGetFixedCfg(SCfgSlotOf("PriceFix")); }
ILogicCfg* SGetSmeltGoldTable() { return SGetFixedCfg(SCfgSlotOf("SmeltGoldCfg")); }

ILogicCfg* SGetInlayEffectListTable(int64_t n)
{
    // Lists 1..9 map to slots 0..8 of the client reader block.
    if (n < 1 || n > kInlayEffectListCount)
        return nullptr;
    return SCfgSlotTable(SGetClientCfgList().m_inlayEffects, kCfgInlayEffectSlots, n - 1);
}

// These accessors return null when the slot is empty or holds another class.
SSuitUpgradeCfg* SGetSuitUpgradeCfg() { return LoadedAs<SSuitUpgradeCfg>(SGetSuitUpgradeCfgTable()); }
SItemInlayEffectArrange* SGetItemInlayEffectArrange()
{
    return LoadedAs<SItemInlayEffectArrange>(SGetInlayEffectTable());
}
SItemUpgradeCostBaseCfg* SGetEnhanceBaseCfg() { return LoadedAs<SItemUpgradeCostBaseCfg>(SGetEnhanceBaseTable()); }
SItemUpgradeRuleCfg* SGetEnhanceRuleCfg() { return LoadedAs<SItemUpgradeRuleCfg>(SGetEnhanceRuleTable()); }
SEquipAttrDescCfg* SGetEquipAttrDescCfg() { return LoadedAs<SEquipAttrDescCfg>(SGetEquipAttrDescTable()); }
SArmorsetCfgs* SGetArmorsetCfgs() { return LoadedAs<SArmorsetCfgs>(SGetArmorsetTable()); }
SArmorMappingCfg* SGetArmorMappingCfg() { return LoadedAs<SArmorMappingCfg>(SGetArmorMappingTable()); }
SPriceFixCfg* SGetPriceFixCfg() { return LoadedAs<SPriceFixCfg>(SGetPriceFixTable()); }

SCfgRow SGetSuitUpgradeRowOfPart(int32_t partId)
{
    const SSuitUpgradeCfg* table = SGetSuitUpgradeCfg();
    // With no table, the answer is an empty row, the same as for a part that has no row.
    return table != nullptr ? table->GetPartRow(partId) : SCfgRow{};
}

SCfgRow SGetEnhanceBaseRow(int32_t valueType)
{
    const SItemUpgradeCostBaseCfg* table = SGetEnhanceBaseCfg();
    return table != nullptr ? table->GetValueTypeRow(valueType) : SCfgRow{};
}

SInlayEffectRuleView SGetInlayEffectRule(int64_t ruleId)
{
    const SItemInlayEffectArrange* table = SGetItemInlayEffectArrange();
    return table != nullptr ? table->GetRule(ruleId) : SInlayEffectRuleView{};
}

bool SGetArmorsetView(int64_t setId, SArmorsetView* out)
{
    const SArmorsetCfgs* table = SGetArmorsetCfgs();
    // Without a table the view is still cleared, so callers never read a stale row.
    if (table == nullptr) {
        if (out != nullptr)
            *out = SArmorsetView{};
        return false;
    }
    return table->GetArmorset(setId, out);
}

const char* SGetEquipAttrIcon(int32_t attrId, int32_t group)
{
    const SEquipAttrDescCfg* table = SGetEquipAttrDescCfg();
    // Returns "" when the table is missing, the same as for an unknown attribute.
    return table != nullptr ? table->GetArrtIconByBatchID(attrId, group) : "";
}

// Goes to the row lookup directly on the slot's table, without the class check that the price-fix
// lookup makes.
SCfgRow SGetArmorMappingRow(int64_t cateId) { return SCfgRowById(SGetArmorMappingTable(), cateId); }
SCfgRow SGetPriceFixRow(int64_t goodsId)
{
    const SPriceFixCfg* table = SGetPriceFixCfg();
    return table != nullptr ? table->GetRow(goodsId) : SCfgRow{};
}
// Smelting n is row n - 1, and a missing table or row gives an empty view.
SCfgRow SGetSmeltGoldRow(int64_t n) { return SCfgRowById(SGetSmeltGoldTable(), n); }

int32_t SGetCurMaxUpgradeLv()
{
    const SItemUpgradeRuleCfg* table = SGetEnhanceRuleCfg();
    // Without the rule table the top grade is 0, the same as when every grade is active.
    return table != nullptr ? table->GetCurMaxUpgradeLv() : 0;
}
