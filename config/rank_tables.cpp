/*
 * Loads the rank list tables and answers lookups on them. The main rank list's Parse reads its
 * rows and then builds records from them. It adds one generated list per instance map, taking
 * names from the map template table and the shared fields from a template row. It reaches the
 * instance choice and map template tables through gLogicCfgMgr. Records are then found by 1-based
 * list id. The activity list indexes enabled rows by map id. The reward, point-rank and
 * recharge-rank files only declare columns; the recharge ranks form a family of one table per
 * kind.
 */
#include "config/rank_tables.h"

#include <cstring>

#include "base/fixed_text.h"
#include "config/map_tables.h"

// Registration and fetching both use this one descriptor, so the two agree on names and paths.
const SCfgFamilyDesc kRechargeRankFamily = {"RechargeRank%d", "./settings/task/rechargerank/%d.txt", 1,
                                            kRechargeRankKinds, 1, ECfgFamilyRule::kOpens, -1, false};

SRankListSetCreator gRankListSetCreator;
SRankWrdSetCreator gRankWrdSetCreator;
SActRankListCreator gActRankListCreator;
SScoreTypeSetCreator gScoreTypeSetCreator;
// One per kind. Their constructors give no path; the family supplies it.
SRechargeRankCreator gRechargeRankCreators[kRechargeRankKinds];

namespace {

// Keeps the low 8 bits: -1 becomes 255, 300 becomes 44.
inline uint8_t Low8(int32_t v)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFF);
}

// The display columns of a record from row r: widths above 0 only.
void FillColumns(SRankListRecord& rec, ILogicCfg* table, int32_t r)
{
    // Each display column k uses five cells starting at kRankListCol0 + 5k; name is at +3 and
    // width at +4. Columns with no width are dropped and the rest close up. If column 0 has width
    // 0 and column 1 has width 20, record column 0 comes from column 1.
    rec.columnCount = 0;
    for (int32_t k = 0; k < kRankListMaxColumns; ++k) {
        const int32_t width = SCfgGetInt(kRankListCol0 + 5 * k + 4, table, r);
        if (width <= 0)
            continue;
        SRankListColumn& col = rec.columns[rec.columnCount++];
        col.width = Low8(width);
        SCopyFixedText(col.name, SCfgGetStr(kRankListCol0 + 5 * k + 3, table, r));
    }
}

// Appends label k of row r when its name is not empty.
SRankListLabel* AddLabel(SRankListRecord& rec, ILogicCfg* table, int32_t r, int32_t k)
{
    // Label k uses five cells starting at kRankListLabel0 + 5k: name, score type, gains, banner,
    // effect. A label with an empty name is skipped, and later labels move down a slot.
    const char* name = SCfgGetStr(kRankListLabel0 + 5 * k, table, r);
    if (!*name)
        return nullptr;
    SRankListLabel& label = rec.labels[rec.labelCount++];
    SCopyFixedText(label.name, name);
    label.gainsId = Low8(SCfgGetInt(kRankListLabel0 + 5 * k + 2, table, r));
    label.showBanner = Low8(SCfgGetInt(kRankListLabel0 + 5 * k + 3, table, r));
    return &label;
}

// The code of label k of an instance list, OR'ed into map id * 65,536.
inline int32_t InstanceScore(int32_t mapId, int32_t k)
{
    // Map 7: label 0 gives 458754, label 1 gives 458753, label 2 gives 458752, which is the
    // generated list's own key. The map id is shifted as unsigned, so bits above 15 fall off.
    return static_cast<int32_t>((static_cast<uint32_t>(mapId) << 16) | static_cast<uint32_t>(2 - k));
}

} // namespace

SRankListSetCreator::SRankListSetCreator() : STabCreatorOf<SRankListSet>("./settings/task/ranklist.txt")
{
    AddIntColumn("ranklist_id");
    SAddStrColumns(*this, {"ranklist_name", "ranklist_desc"});
    SAddIntColumns(*this, {"ranklist_group_id", "ranklist_enable", "ranklist_type", "ranklist_score_type_id",
                           "ranklist_orderid", "ranklist_datatype", "ranklist_gains_id", "ranklist_isofen_lookover",
                           "ranklist_show_type", "ranklist_is_show_effect"});
    for (int32_t k = 0; k < kRankListMaxColumns; ++k) {
        AddIntColumn(SCfgName("ranklist_col_uictrltype_%d", k));
        AddIntColumn(SCfgName("rkls_col_strrestype_%d", k));
        AddIntColumn(SCfgName("ranklist_col_strresid_%d", k));
        AddStrColumn(SCfgName("ranklist_col_name_%d", k));
        AddIntColumn(SCfgName("ranklist_col_width_scale_%d", k));
    }
    for (int32_t k = 0; k < kRankListMaxLabels; ++k) {
        AddStrColumn(SCfgName("ranklist_label_name_%d", k));
        AddIntColumn(SCfgName("ranklist_label_score_type_id%d", k));
        AddIntColumn(SCfgName("ranklist_label_gains_id%d", k));
        AddIntColumn(SCfgName("ranklist_label_is_shou_banner%d", k));
        AddIntColumn(SCfgName("ranklist_label_is_show_effect%d", k));
    }
}

bool SRankListSet::Parse(ILogicCfg* previous)
{
    // An empty table succeeds without needing the other tables. Derived data is cleared first, so
    // a failed build leaves no stale records.
    if (!STabConfigHelper::Parse(previous))
        return false;
    m_records.clear();
    m_instanceLists.clear();
    if (GetRowCount() == 0)
        return true;
    if (!gLogicCfgMgr)
        return false;
    // Both readers are released on every path once building is done.
    ILogicCfgReader* choice = gLogicCfgMgr->GetReader(kInstanceChoiceName);
    ILogicCfgReader* maps = gLogicCfgMgr->GetReader(kMapTemplateName);
    const bool ok = choice && maps && BuildRecords(choice->GetCfg(), maps->GetCfg());
    if (choice)
        choice->Release();
    if (maps)
        maps->Release();
    return ok;
}

bool SRankListSet::BuildRecords(ILogicCfg* instanceChoice, ILogicCfg* mapTemplate)
{
    m_records.clear();
    m_instanceLists.clear();
    // The map template must be a tab table, because map names are read from it by column.
    const SInstanceChoice* choice = SAsInstanceChoice(instanceChoice);
    if (!choice || !mapTemplate || mapTemplate->GetCfgKind() != kLogicCfgTab)
        return false;
    // The set is sorted, so first is the smallest instance map id.
    const std::set<int32_t>& instances = choice->GetInstanceMaps();
    const bool haveFirst = !instances.empty();
    const int32_t first = haveFirst ? *instances.begin() : 0;

    const int32_t rows = GetRowCount();
    // Room for every instance. If ids run out, the unused slots are trimmed at the end.
    m_records.resize(static_cast<size_t>(rows) + instances.size());
    for (int32_t r = 0; r < rows; ++r) {
        SRankListRecord& rec = m_records[static_cast<size_t>(r)];
        SCopyFixedText(rec.name, SCfgGetStr(kRankListNameCol, this, r));
        SCopyFixedText(rec.desc, SCfgGetStr(kRankListDesc, this, r));
        rec.listId = SCfgGetInt(kRankListId, this, r);
        rec.enable = Low8(SCfgGetInt(kRankListEnable, this, r));
        rec.type = Low8(SCfgGetInt(kRankListType, this, r));
        rec.dataType = Low8(SCfgGetInt(kRankListDataType, this, r));
        rec.oftenLookOver = Low8(SCfgGetInt(kRankListOftenLookOver, this, r));
        rec.groupId = SCfgGetInt(kRankListGroupId, this, r);
        rec.orderId = SCfgGetInt(kRankListOrderId, this, r);
        rec.gainsId = SCfgGetInt(kRankListGainsId, this, r);
        rec.showType = Low8(SCfgGetInt(kRankListShowType, this, r));
        // An instance-type row is coded from the map ids only when an instance map exists;
        // otherwise it keeps its configured score type.
        const bool instanceType = rec.type == kRankListInstanceType && haveFirst;
        // F * 65,536 + 1: the code of the first instance map's label 1.
        rec.scoreKey = instanceType ? InstanceScore(first, 1) : SCfgGetInt(kRankListScoreType, this, r);
        FillColumns(rec, this, r);
        for (int32_t k = 0; k < kRankListMaxLabels; ++k) {
            SRankListLabel* label = AddLabel(rec, this, r, k);
            if (!label)
                continue;
            label->showEffect = Low8(SCfgGetInt(kRankListLabel0 + 5 * k + 4, this, r));
            if (instanceType) {
                label->scoreType = InstanceScore(first, k);
            } else {
                const int32_t score = SCfgGetInt(kRankListLabel0 + 5 * k + 1, this, r);
                // Negative score types become 0, so GetLabelScoreType falls back to the list's
                // key.
                label->scoreType = score < 0 ? 0 : score;
            }
        }
    }

    // The generated lists follow the last row's id; ids never pass the
    // 32-bit range (lists that would are left out).
    int64_t nextId = int64_t{SCfgGetInt(kRankListId, this, rows - 1)} + 1;
    // Generated lists copy the template row's description, gains, show type, columns and labels.
    // Without that row, gains is -1, show type 255, and there are no columns or labels.
    const bool haveTemplate = rows > kRankListTemplateRow;
    const int32_t t = kRankListTemplateRow;
    size_t index = static_cast<size_t>(rows);
    for (int32_t m : instances) {
        // If the last row's id is 10 and the instances are {3, 5}, the lists get ids 11 and 12.
        if (nextId > INT32_MAX)
            break;
        SRankListRecord& rec = m_records[index++];
        // Map id m is row m - 1 of the map template.
        SCopyFixedText(rec.name, SCfgGetStr(kMapTplName, mapTemplate, m - 1));
        if (haveTemplate)
            SCopyFixedText(rec.desc, SCfgGetStr(kRankListDesc, this, t));
        rec.listId = static_cast<int32_t>(nextId);
        // Map 7 gives 458752.
        rec.scoreKey = static_cast<int32_t>(static_cast<uint32_t>(m) << 16);
        rec.groupId = 1000;
        rec.orderId = 1000;
        rec.enable = 1;
        rec.type = kRankListInstanceType;
        rec.dataType = 0;
        rec.oftenLookOver = 1;
        rec.gainsId = haveTemplate ? SCfgGetInt(kRankListGainsId, this, t) : -1;
        rec.showType = haveTemplate ? Low8(SCfgGetInt(kRankListShowType, this, t)) : 255;
        if (haveTemplate) {
            FillColumns(rec, this, t);
            // Only the first kRankListInstLabels labels are copied, with their effect forced to 0.
            for (int32_t k = 0; k < kRankListInstLabels; ++k) {
                if (SRankListLabel* label = AddLabel(rec, this, t, k)) {
                    label->showEffect = 0;
                    label->scoreType = InstanceScore(m, k);
                }
            }
        }
        // FindListByKey reads this map.
        m_instanceLists[m] = rec.listId;
        ++nextId;
    }
    m_records.resize(index);
    return true;
}

const SRankListRecord* SRankListSet::GetRecord(int32_t listId) const
{
    // This lookup is by position, not by the listId field: list id n is record n - 1.
    if (listId < 1 || listId > GetRecordCount())
        return nullptr;
    return &m_records[static_cast<size_t>(listId - 1)];
}

int32_t SRankListSet::FindLabelByScoreType(int32_t listId, int32_t scoreType) const
{
    const SRankListRecord* rec = GetRecord(listId);
    if (!rec)
        return -1;
    // Returns the first label with that code, or -1.
    for (int32_t k = 0; k < rec->labelCount; ++k) {
        if (rec->labels[k].scoreType == scoreType)
            return k;
    }
    return -1;
}

// The argument order is the reverse of GetLabelGainsId's. A positive label code wins; otherwise
// the list's key is used, or 0 when it is negative.
int32_t SRankListSet::GetLabelScoreType(int32_t labelIndex, int32_t listId) const
{
    const SRankListRecord* rec = GetRecord(listId);
    if (!rec)
        return 0;
    if (labelIndex >= 0 && labelIndex < rec->labelCount && rec->labels[labelIndex].scoreType > 0)
        return rec->labels[labelIndex].scoreType;
    return rec->scoreKey >= 0 ? rec->scoreKey : 0;
}

int32_t SRankListSet::GetLabelGainsId(int32_t listId, int32_t labelIndex) const
{
    const SRankListRecord* rec = GetRecord(listId);
    if (!rec)
        return 0;
    // A label index out of range, such as -1, falls back to the list's gains id.
    if (labelIndex >= 0 && labelIndex < rec->labelCount)
        return rec->labels[labelIndex].gainsId;
    return rec->gainsId;
}

int32_t SRankListSet::IsShowEffect(int32_t listId, int32_t labelIndex)
{
    const SRankListRecord* rec = GetRecord(listId);
    if (!rec || labelIndex >= rec->labelCount)
        return 0;
    // A negative index reads the list's own effect column from row listId - 1.
    if (labelIndex < 0)
        return SCfgGetInt(kRankListShowEffect, this, listId - 1);
    return rec->labels[labelIndex].showEffect;
}

int32_t SRankListSet::FindListByKey(int32_t instanceMapId) const
{
    auto it = m_instanceLists.find(instanceMapId);
    // 0 when the map has no generated list.
    return it == m_instanceLists.end() ? 0 : it->second;
}

SRankListSet* SAsRankListSet(ILogicCfg* table)
{
    // Null for a table that is not a rank list.
    return dynamic_cast<SRankListSet*>(table);
}

// ---------------------------------------------------------------- activity rank lists

namespace {

enum : int32_t {
    kActRankName = 1,
    kActRankEnable = 2,
    kActRankMapId = 3,
};

} // namespace

SActRankListCreator::SActRankListCreator() : STabCreatorOf<SActRankListCfg>("./settings/task/actranklist.txt")
{
    AddIntColumn("actranklist_id");
    AddStrColumn("actranklist_name");
    SAddIntColumns(*this, {"actranklist_enbale", "actranklist_mapid", "actranklist_gains_id",
                           "actranklist_is_show_effect", "actranklist_first_banners", "actranklist_orderid"});
}

bool SActRankListCfg::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    m_maps.clear();
    // Only enabled rows with a non-zero map id are indexed. When several rows share a map, the
    // last one wins.
    for (int32_t r = 0; r < GetRowCount(); ++r) {
        if (SCfgGetInt(kActRankEnable, this, r) == 0)
            continue;
        const int32_t mapId = SCfgGetInt(kActRankMapId, this, r);
        if (mapId != 0)
            m_maps[mapId] = r;
    }
    return true;
}

int32_t SActRankListCfg::FindByMapId(int32_t mapId) const
{
    auto it = m_maps.find(mapId);
    return it == m_maps.end() ? -1 : it->second;
}

int32_t SActRankListCfg::IsActEnableByMapID(ILogicCfg* table, int32_t mapId)
{
    const auto* acts = dynamic_cast<const SActRankListCfg*>(table);
    const int32_t row = acts ? acts->FindByMapId(mapId) : -1;
    // 1 only when the table is an activity list, the map is indexed and its row is enabled.
    return row >= 0 && SCfgGetInt(kActRankEnable, table, row) != 0 ? 1 : 0;
}

int32_t SActRankListCfg::GetActMapIDByIdx(ILogicCfg* table, int32_t row)
{
    return SCfgGetInt(kActRankMapId, table, row);
}

const char* SActRankListCfg::GetActName(ILogicCfg* table, int32_t row)
{
    return SCfgGetStr(kActRankName, table, row);
}

// ---------------------------------------------------------------- rewards, rules

SRankWrdSetCreator::SRankWrdSetCreator() : STabCreatorOf<SRankWrdSet>("./settings/task/rankwrd.txt")
{
    AddIntColumn("rankwrd_id");
    AddStrColumn("rankwrd_desc");
    AddIntColumn("rankwrd_is_gains_item");
    // Inclusive bounds: ten columns, 0 to 9.
    SAddStrColumns(*this, "rankwrd_gains_item%d", 0, 9);
    SAddStrColumns(*this, "rankwrd_gains_title%d", 0, 9);
    AddStrColumn("rankwrd_gains_title_other");
}

SScoreTypeSetCreator::SScoreTypeSetCreator() : STabCreatorOf<SScoreTypeSet>("./settings/pointrank.txt")
{
    SAddIntColumns(*this, {"rank_type", "rank_point_type", "rank_eq_filter", "rank_range_filter_min",
                           "rank_range_filter_max", "rank_sort", "rank_sort_extra"});
}

SRechargeRankCreator::SRechargeRankCreator()
{
    AddIntColumn("rechargerank_rank");
    AddStrColumn("rechargerank_awarddesc");
    SAddStrColumns(*this, "rechargerank_awarditem%d", 0, 3);
    SAddIntColumns(*this, "rechargerank_awarditem_cnt%d", 0, 3);
    SAddIntColumns(*this, "rechargerank_awarditem_isbind%d", 0, 3);
    SAddIntColumns(*this, "rechargerank_awarditem_iseffect%d", 0, 3);
    AddStrColumn("rechargerank_backicon");
    SAddIntColumns(*this, {"rechargerank_backcfg0", "rechargerank_backcfg1"});
}

bool SRegisterRechargeRankCfgs(ILogicCfgMgr* mgr)
{
    // Registers one table per kind, each with its creator from the array.
    return SRegisterCfgFamily(mgr, kRechargeRankFamily, gRechargeRankCreators);
}

void SRechargeRankReaders::Fetch(ILogicCfgMgr* mgr, SCfgReaderMap* nameMap)
{
    SFetchCfgFamily(mgr, kRechargeRankFamily, slot, nameMap);
}

bool SGetRechargeRankRow(int32_t kind, const SRechargeRankReaders& readers, SCfgRow* out, int32_t rank)
{
    if (!out)
        return false;
    *out = SCfgRowById(SCfgSlotTable(readers.slot, kRechargeRankKinds, int64_t{kind} - 1), rank);
    return out->row != nullptr;
}
