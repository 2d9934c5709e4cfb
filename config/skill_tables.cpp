/*
 * Defines the column schemas of the skill, skill level, main series, profession series, talent,
 * talent group, level runtime, effect group, skill enhance and missile tables. It also defines the
 * Parse steps that follow the plain tab parse: in-place range checks and unit conversion of cells,
 * and lookup indexes keyed by 1-based skill id or by profession. The missile table reads the NPC
 * motion table, acquired by name at parse time, to turn move-line names into motion ids. The free
 * functions at the end fetch each table from its fixed slot and turn a 1-based id into a row
 * reference.
 */
#include "config/skill_tables.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <new>
#include <string>

#include "config/cfg_family.h"
#include "config/cfg_list.h"
#include "config/motion_table.h"

// A column's index is the order of its Add call, as SSkillTemplateColumnOf reads back from the
// schema. Inserting or reordering a call shifts every later column.
SSkillTemplateSetCreator gSkillTemplateSetCreator;
SSkillLvInfoSetCreator gSkillLvInfoSetCreator;
SMainSeriesRelationSetCreator gMainSeriesRelationSetCreator;
SProfMainSeriesRelationSetCreator gProfMainSeriesRelationSetCreator;
TalentCfgCreator gTalentCfgCreator;
STalentGroupSetCreator gTalentGroupSetCreator;
SSkillLvRtCfgCreator gSkillLvRtCfgCreator;
SSkillEfGrpCfgCreator gSkillEfGrpCfgCreator;
SMissleTemplateSetCreator gMissleTemplateSetCreator;
SSkillEnhanceSetCreator gSkillEnhanceSetCreator;

namespace {

// Divides a cell in place (truncating toward zero); with `positiveOnly`
// only a value above 0 is divided.
void DivideCell(ILogicCfg* table, int32_t column, int32_t row, int32_t by, bool positiveOnly)
{
    // C++ division truncates toward zero: 1,019 / 20 gives 50, and -1 / 20 gives 0.
    const int32_t v = SCfgGetInt(column, table, row);
    if (positiveOnly && v <= 0)
        return;
    SCfgSetInt(column, table, row, v / by);
}

// Both bounds are inclusive: InRange(3, 0, 3) is true.
bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

template <class Table>
Table* LoadedAs(ILogicCfg* cfg)
{
    // Null for a null table and for a table of another type, so callers need only one null check.
    return dynamic_cast<Table*>(cfg);
}

template <class Ref>
Ref RowRefById(ILogicCfg* table, int64_t id)
{
    Ref out;
    // Ids are 1-based: id 1 is row 0. An id of 0, a negative id or one past the last row gives a
    // default Ref with no table.
    if (table == nullptr || id < 1 || id > SCfgGetRowCount(table))
        return out;
    out.table = table;
    out.row = static_cast<int32_t>(id - 1);
    return out;
}

} // namespace

// ---------------------------------------------------------------- skilltemplate.txt

SSkillTemplateSetCreator::SSkillTemplateSetCreator() : STabCreatorOf<SSkillTemplateSet>(kSkillTemplatePath)
{
    AddIntColumn("skill_attr_id");
    SAddStrColumns(*this, {"skill_attr_name", "skill_attr_tips_desc"});
    SAddIntColumns(*this, {"skill_attr_initusable", "skill_attr_style", "skill_attr_act_style", "skill_attr_basictype",
                           "skill_attr_lv", "skill_attr_max_lv", "skill_attr_commoncooldown", "skill_attr_cooldown",
                           "skill_attr_cooldown_param", "skill_attr_usercd", "skill_attr_cdgroup",
                           "skill_attr_special_cdnotify", "skill_attr_target", "skill_attr_type", "skill_attr_threat",
                           "skill_attr_interruptmode", "skill_attr_group", "skill_attr_effectgroup",
                           "skill_attr_needweapon", "skill_attr_mostattack", "skill_attr_hurtpercent",
                           "skill_attr_summon_id", "skill_attr_summon_lv", "skill_attr_summon_lifetime"});
    // One column per category index, 0 through kSkillCategoryCount - 1, in ascending order.
    SAddIntColumns(*this, "skill_attr_category_%d", 0, kSkillCategoryCount - 1);
    SAddIntColumns(*this, {"skill_attr_castspeed", "skill_attr_castacion", "skill_attr_npcdamage_percent",
                           "skill_attr_damage_avalable", "skill_attr_damage_type"});
    // Value and level-parameter columns alternate per index: val_0, lvp_0, val_1, lvp_1, and so
    // on.
    for (int32_t n = 0; n < kSkillDamageCount; ++n) {
        AddIntColumn(SCfgName("skill_attr_damage_val_%d", n));
        AddIntColumn(SCfgName("skill_attr_damage_lvp_%d", n));
    }
    SAddIntColumns(*this, "skill_attr_debuffbaseprob_%d", 0, kSkillDebuffCount - 1);
    SAddIntColumns(*this, "skill_attr_debuffbuffid_%d", 0, kSkillDebuffCount - 1);
    SAddIntColumns(*this, {"skill_attr_cast_radius", "skill_attr_attack_radius", "skill_attr_attack_h",
                           "skill_attr_canmovecast", "skill_attr_canturncast", "skill_attr_cost_type",
                           "skill_attr_cost_val", "skill_attr_cost_p", "skill_attr_catchef",
                           "skill_attr_catched_actid", "skill_attr_possensitive", "skill_attr_dirsensitive"});
    // For each prefix in turn, three columns per index: skill_attr_costatus_0,
    // skill_attr_costatus_prb0, skill_attr_costatus_tgt0, then index 1. All costatus columns come
    // before any incostatus column.
    for (const char* prefix : {"skill_attr_costatus", "skill_attr_incostatus"})
        for (int32_t n = 0; n < kSkillCoStatusCount; ++n) {
            const std::string p(prefix);
            AddIntColumn(SCfgName((p + "_%d").c_str(), n));
            AddIntColumn(SCfgName((p + "_prb%d").c_str(), n));
            AddIntColumn(SCfgName((p + "_tgt%d").c_str(), n));
        }
    SAddIntColumns(*this, {"skill_attr_explode_prob", "skill_attr_explode_damage", "skill_attr_filter_type",
                           "skill_attr_filter_param1", "skill_attr_filter_param2", "skill_attr_missle_id",
                           "skill_attr_missle_form", "skill_attr_missle_num", "skill_attr_missle_waittime",
                           "skill_attr_missle_gendata", "skill_attr_missle_gendataex"});
    SAddStrColumns(*this, {"skill_attr_icon", "skill_attr_desc", "skill_attr_simple_desc", "skill_attr_cast_ef_name",
                           "skill_attr_affect_ef_name", "skill_attr_hurt_ef_name", "skill_attr_hurt_away_efname"});
    SAddIntColumns(*this, {"skill_attr_special_ef", "skill_attr_splitcombat_info", "skill_attr_cast_line",
                           "skill_attr_cast_linestyle"});
    AddStrColumn("skill_attr_cast_lineparam");
    SAddIntColumns(*this,
                   {"skill_attr_hurtaway_prob", "skill_attr_flydist", "skill_attr_flyhight", "skill_attr_flyg",
                    "skill_attr_flyflag", "skill_attr_flystyle", "skill_attr_flypitchaf", "skill_attr_flyrate",
                    "skill_attr_hurtback_prob", "skill_attr_hurtback_dist", "skill_attr_hurtland",
                    "skill_attr_hurtnormal_type", "skill_attr_casttype", "skill_attr_insect_skill_group",
                    "skill_attr_direct_insect_skill", "skill_attr_parent_skill_group", "skill_attr_auto_insect_skill",
                    "skill_attr_direct_insect_skill_cond", "skill_attr_direct_insect_skill_param",
                    "skill_attr_direct_insect_flag", "skill_attr_auto_insect_param", "skill_attr_auto_insect_paramex",
                    "skill_attr_intterupt_cond", "skill_attr_ministun", "skill_attr_ministunresist_doing",
                    "skill_attr_ministunresist_done", "skill_attr_ministuntime", "skill_attr_force_ctrl",
                    "skill_attr_act_cond", "skill_attr_act_cond_param", "skill_attr_special_act"});
    SAddIntColumns(*this, "skill_attr_special_act_param_%d", 0, 1);
    SAddIntColumns(*this, {"skill_attr_enhance_max_num", "skill_attr_enhance_main"});
    // Slot-major order: skill_attr_enhance_0_id, _0_precond, _0_relyrolelevel, _0_cost, _0_hide,
    // then slot 1.
    for (int32_t n = 0; n < kSkillEnhanceSlots; ++n)
        for (const char* field : {"id", "precond", "relyrolelevel", "cost", "hide"})
            AddIntColumn(SCfgName((std::string("skill_attr_enhance_%d_") + field).c_str(), n));
    SAddIntColumns(*this, {"skill_insect_lv", "skill_mixrun_type", "skill_attr_chgdir_flag",
                           "skill_attr_chgdir_angle_limit", "skill_attr_save", "skill_attr_ctrltype",
                           "skill_attr_missle_atk_type", "skill_attr_missle_atk_param", "skill_attr_fadehurt_allow",
                           "skill_attr_def_use_type", "skill_attr_canuser_cast", "skill_attr_switchdef_l",
                           "skill_attr_pitch_af", "skill_attr_strength"});
    AddStrColumn("skill_attr_act_script");
    SAddIntColumns(*this, {"skill_attr_notify_trigger_flag", "skill_attr_contitime", "skill_attr_conticancel_cond",
                           "skill_contichg_speed_op", "skill_contichg_speed_val",
                           "skill_contichg_speed_def_begintime", "skill_contichg_speed_def_endtime",
                           "skill_contichg_speed_limit_times", "skill_contichg_speed_limit_interval",
                           "skill_contichg_speed_limit_dist", "skill_special_flag",
                           "skill_sub_ctrl_forward_trigger_skill", "skill_sub_ctrl_backward_trigger_skill",
                           "skill_exchg_skill_forward", "skill_exchg_skill_backward", "skill_exchg_skill_sky",
                           "skill_exchg_skill_no_target", "skill_extra_cd_skill_id"});
    AddStrColumn("skill_unable_image");
    SAddIntColumns(*this, {"skill_attr_reguipos_onadd", "skill_attr_reguipos_toguide", "skill_attr_talent_req",
                           "skill_attr_lv_param_a", "skill_attr_lv_param_b", "skill_attr_lv_exp",
                           "skill_attr_lv_money", "skill_attr_theat_scale", "skill_attr_lv_profeciency",
                           "skill_attr_minhurt_act", "skill_attr_original_lv_max"});
    SAddIntColumns(*this, "skill_attr_aitrigger_val_%d", 0, kSkillAiTriggerCount - 1);
    AddIntColumn("skill_attr_aitrigger_maintype");
    for (int32_t n = 0; n < kSkillUserDataCount; ++n) {
        AddIntColumn(SCfgName("skill_special_userdata_%d", n));
        AddIntColumn(SCfgName("skill_special_userdatalvchg_%d", n));
        AddIntColumn(SCfgName("skill_user_data_valdisplaytype_%d", n));
    }
    SAddIntColumns(*this, {"skill_attr_learntype", "skill_attr_lv_energyp", "skill_attr_lv_contribute",
                           "skill_attr_passive_statusdettach"});
    SAddIntColumns(*this, "skill_lv_connecet_%d", 0, kSkillLvConnectCount - 1);
}

bool SSkillTemplateSet::Parse(ILogicCfg* previous)
{
    // CheckAndConvert runs only after the plain parse succeeded, so it works on the freshly loaded
    // rows.
    return STabConfigHelper::Parse(previous) && CheckAndConvert();
}

bool SSkillTemplateSet::CheckAndConvert()
{
    // The first row with a cell out of range fails the whole parse. The rows before it have
    // already been converted by then.
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        auto cell = [this, row](int32_t column) { return SCfgGetInt(column, this, row); };
        if (!InRange(cell(kSkillAttrStyle), 0, 3) || !InRange(cell(kSkillAttrBasicType), 0, 1))
            return false;
        if (cell(kSkillAttrLv) < 1 || cell(kSkillAttrMaxLv) < 1 || cell(kSkillAttrCooldown) < 0 ||
            cell(kSkillAttrTarget) < 0 || !InRange(cell(kSkillAttrType), -1, 1) ||
            !InRange(cell(kSkillAttrDamageType), 0, 1) || cell(kSkillAttrHurtPercent) < 0 ||
            cell(kSkillAttrCostVal) < 0 || cell(kSkillAttrExplodeProb) < 0 || cell(kSkillAttrExplodeDamage) < 0 ||
            !InRange(cell(kSkillAttrMissleForm), 0, 4) || cell(kSkillAttrMissleWaitTime) < 0 ||
            cell(kSkillAttrMissleGenData) < 0)
            return false;
        // Milliseconds become 50 ms steps, per-second speeds per step and
        // per-second-squared accelerations per step squared.
        DivideCell(this, kSkillAttrMissleWaitTime, row, 50, true);
        // Worked: a fly distance of 1,000 becomes 50, a gravity of 4,000 becomes 10, and a missile
        // wait of 120 ms becomes 2 steps. Cells of 0 or below are left as they are.
        DivideCell(this, kSkillAttrFlyDist, row, 20, true);
        DivideCell(this, kSkillAttrFlyHight, row, 20, true);
        DivideCell(this, kSkillAttrFlyG, row, 400, true);
        DivideCell(this, kSkillAttrMiniStunTime, row, 50, true);
        DivideCell(this, kSkillContiChgSpeedVal, row, 20, true);
        // A sector's half-angle in degrees becomes angle units (65,536 a
        // turn). Worked in 64 bits: a wild cell must not overflow.
        if (cell(kSkillAttrFilterType) == 2) {
            // Example: 90 degrees gives 90 * 65,535 / 360 = 16,383. The result is clamped into
            // int32 before it is stored.
            const int64_t angle = int64_t{cell(kSkillAttrFilterParam1)} * 65535 / 360;
            SCfgSetInt(kSkillAttrFilterParam1, this, row,
                       static_cast<int32_t>(std::clamp<int64_t>(angle, std::numeric_limits<int32_t>::min(),
                                                                std::numeric_limits<int32_t>::max())));
        }
    }
    return true;
}

int32_t SSkillTemplateColumnOf(const char* name)
{
    // Built once, on the first call, from the creator's schema, so it follows the column order of
    // the constructor above. emplace keeps the first index when two columns share a name.
    static const std::map<std::string, int32_t> byName = [] {
        std::map<std::string, int32_t> m;
        const auto& cols = gSkillTemplateSetCreator.GetSchema().columns;
        for (size_t c = 0; c < cols.size(); ++c)
            m.emplace(cols[c].name, static_cast<int32_t>(c));
        return m;
    }();
    // Null and unknown names both answer -1.
    if (name == nullptr)
        return -1;
    const auto it = byName.find(name);
    return it == byName.end() ? -1 : it->second;
}

// ---------------------------------------------------------------- skilllevel.txt

SSkillLvInfoSetCreator::SSkillLvInfoSetCreator() : STabCreatorOf<SSkillLvInfoSet>(kSkillLevelPath)
{
    // Three columns per level, starting at level 1: id, required level and money cost.
    for (int32_t level = 1; level <= kSkillLevelCount; ++level) {
        AddIntColumn(SCfgName("skill_lv%d_id", level));
        AddIntColumn(SCfgName("skill_lv%d_req_lv", level));
        AddIntColumn(SCfgName("skill_lv%d_cost_money", level));
    }
}

bool SSkillLvInfoSet::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    BuildIndex();
    return true;
}

void SSkillLvInfoSet::BuildIndex()
{
    // -1 marks a skill id that has no row.
    m_rowOfSkill.fill(-1);
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        // A row is indexed only when its level-1 id is indexable. Then the id of every level in
        // that row points back to it, so any level's id finds the row.
        if (!SIsIndexedSkillId(SCfgGetInt(SSkillLevelIdColumn(1), this, row)))
            continue;
        for (int32_t level = 1; level <= kSkillLevelCount; ++level) {
            const int32_t id = SCfgGetInt(SSkillLevelIdColumn(level), this, row);
            if (SIsIndexedSkillId(id))
                m_rowOfSkill[static_cast<size_t>(id - 1)] = row;
        }
    }
}

int32_t SSkillLvInfoSet::GetRowOfSkill(int64_t id) const
{
    // An id outside the indexed range answers -1 without touching the array.
    return SIsIndexedSkillId(id) ? m_rowOfSkill[static_cast<size_t>(id - 1)] : -1;
}

// ---------------------------------------------------------------- mainskill.txt

SMainSeriesRelationSetCreator::SMainSeriesRelationSetCreator()
    : STabCreatorOf<SMainSeriesRelationSet>(kMainSkillPath)
{
    AddIntColumn("mainseries_id");
    SAddStrColumns(*this, {"mainseries_name", "mainseries_icon"});
    AddIntColumn("mainseries_learntype");
    SAddIntColumns(*this, "mainseries_subskill_%d", 0, kMainSeriesSubSkillCount - 1);
}

bool SMainSeriesRelationSet::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    try {
        // assign and push_back inside BuildIndex may throw std::bad_alloc; the parse then fails
        // rather than letting the exception leave Parse.
        BuildIndex();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void SMainSeriesRelationSet::BuildIndex()
{
    m_series.fill(0);
    m_position.fill(kNoSubSkillPosition);
    // One count per row, including rows past kMainSeriesIndexedRows, whose counts stay 0.
    m_counts.assign(static_cast<size_t>(GetRowCount()), 0);
    m_flat.clear();
    // The series is held in a byte: a row past the 255th would wrap onto
    // another series, so its skills stay unlisted instead.
    const int32_t rows = std::min(GetRowCount(), kMainSeriesIndexedRows);
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t n = 0; n < kMainSeriesSubSkillCount; ++n) {
            const int32_t id = SCfgGetInt(kMainSeriesSubSkill0 + n, this, row);
            if (!SIsIndexedSkillId(id))
                continue;
            ++m_counts[static_cast<size_t>(row)];
            // The series is stored as row + 1, so 0 means none: a skill in row 0 gets series 1. A
            // skill listed again later takes the later series and position, while the earlier row
            // keeps its count and its flat entry.
            m_series[static_cast<size_t>(id - 1)] = static_cast<uint8_t>(row + 1);
            // At most 255 x 36 entries: the position fits 16 bits.
            m_position[static_cast<size_t>(id - 1)] = static_cast<uint16_t>(m_flat.size());
            // m_flat lists the indexed sub-skills row by row, so a skill's position is its index
            // here.
            m_flat.push_back(id);
        }
    }
}

int32_t SMainSeriesRelationSet::GetMainSeriesOfSkill(int64_t id) const
{
    // 0 for an id out of range and for one that no row lists.
    return SIsIndexedSkillId(id) ? m_series[static_cast<size_t>(id - 1)] : 0;
}

int32_t SMainSeriesRelationSet::GetSubSkillCount(int32_t row) const
{
    // The bounds come from m_counts, which the last BuildIndex sized to the row count.
    return row >= 0 && static_cast<size_t>(row) < m_counts.size() ? m_counts[static_cast<size_t>(row)] : 0;
}

int32_t SMainSeriesRelationSet::GetSubSkillPosition(int64_t id) const
{
    return SIsIndexedSkillId(id) ? m_position[static_cast<size_t>(id - 1)] : kNoSubSkillPosition;
}

// ---------------------------------------------------------------- profseriesskill.txt

SProfMainSeriesRelationSetCreator::SProfMainSeriesRelationSetCreator()
    : STabCreatorOf<SProfSkillMainSeriesRelationSet>(kProfSeriesSkillPath)
{
    SAddIntColumns(*this, {"prof_main_prof", "prof_main_series"});
    SAddIntColumns(*this, "prof_main_mainseries_%d", 0, kProfMainSeriesCount - 1);
    SAddIntColumns(*this, "prof_main_talent_%d", 0, kProfMainTalentCount - 1);
}

bool SProfSkillMainSeriesRelationSet::Parse(ILogicCfg* previous)
{
    return STabConfigHelper::Parse(previous) && BuildIndex();
}

bool SProfSkillMainSeriesRelationSet::BuildIndex()
{
    // Professions that no row names keep a row of -1 and a count of 0.
    m_rows.fill(-1);
    m_counts.fill(0);
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        const int32_t prof = SCfgGetInt(kProfMainProf, this, row);
        // A profession outside 0..kProfessionCount - 1, or a series cell other than 0, fails the
        // whole parse.
        if (!InRange(prof, 0, kProfessionCount - 1) || SCfgGetInt(kProfMainSeries, this, row) != 0)
            return false;
        int32_t count = 0;
        for (int32_t n = 0; n < kProfMainSeriesCount; ++n)
            count += SCfgGetInt(kProfMainMainSeries0 + n, this, row) > 0 ? 1 : 0;
        // A later row for the same profession replaces the earlier one.
        m_rows[static_cast<size_t>(prof)] = row;
        m_counts[static_cast<size_t>(prof)] = count;
    }
    return true;
}

int32_t SProfSkillMainSeriesRelationSet::GetProfRow(int32_t profession, int32_t series) const
{
    // Only series 0 is held. Any other series answers -1, as does a bad profession.
    if (!InRange(profession, 0, kProfessionCount - 1) || series != 0)
        return -1;
    return m_rows[static_cast<size_t>(profession)];
}

int32_t SProfSkillMainSeriesRelationSet::GetMainSeries(int32_t profession, int32_t series, int32_t n) const
{
    const int32_t row = GetProfRow(profession, series);
    if (row < 0 || !InRange(n, 0, kProfMainSeriesCount - 1))
        return 0;
    // A negative cell reads as 0. The const_cast only serves SCfgGetInt, which takes a non-const
    // table.
    return std::max(SCfgGetInt(kProfMainMainSeries0 + n, const_cast<SProfSkillMainSeriesRelationSet*>(this), row), 0);
}

int32_t SProfSkillMainSeriesRelationSet::GetMainSeriesCount(int32_t profession, int32_t series) const
{
    // Answers 0 whenever GetProfRow finds no row.
    return GetProfRow(profession, series) < 0 ? 0 : m_counts[static_cast<size_t>(profession)];
}

// ---------------------------------------------------------------- talents

TalentCfgCreator::TalentCfgCreator() : STabCreatorOf<STalentCfg>(kTalentPath)
{
    AddIntColumn("talent_id");
    AddStrColumn("talent_name");
    AddIntColumn("talent_parent_group_id");
    SAddStrColumns(*this, {"talent_icon", "talent_desc", "talent_tips"});
    SAddIntColumns(*this, {"talent_lv_max", "talent_cond_skill", "talent_group_cond"});
    for (int32_t n = 0; n < kTalentCondCount; ++n) {
        AddIntColumn(SCfgName("talent_cond_id_%d", n));
        AddIntColumn(SCfgName("talent_cond_lv_%d", n));
    }
    // These indices start at 1: the first columns are talent_desc_detail_1, talent_add_status_1
    // and talent_rmv_status_1.
    for (int32_t n = 1; n <= kTalentDetailCount; ++n) {
        AddStrColumn(SCfgName("talent_desc_detail_%d", n));
        AddIntColumn(SCfgName("talent_add_status_%d", n));
        AddIntColumn(SCfgName("talent_rmv_status_%d", n));
    }
}

STalentGroupSetCreator::STalentGroupSetCreator() : STabCreatorOf<STalentGroupSet>(kTalentGroupPath)
{
    AddIntColumn("talent_parent_group_id");
    SAddStrColumns(*this, {"talent_group_name", "talent_group_icon", "talent_group_mainicon", "talent_group_desc",
                           "talent_group_tips"});
    SAddIntColumns(*this, "talent_group_skill_id_%d", 0, kTalentGroupSkillCount - 1);
}

// ---------------------------------------------------------------- skllrtcfg.txt

SSkillLvRtCfgCreator::SSkillLvRtCfgCreator() : STabCreatorOf<SSkillLvRtCfg>(kSkillRtCfgPath)
{
    SAddIntColumns(*this, {"skill_lv_player_lv", "skill_lv_dmg", "skill_lv_threat", "skill_lv_manacost",
                           "skill_lv_costexp", "skill_lv_costmoney", "skill_lv_profeciency", "skill_lv_ride",
                           "skill_lv_ride_costexp", "skill_lv_ride_costmoney", "skill_lv_costexp_life",
                           "skill_lv_costmoney_life", "skill_lv_costenergyp", "skill_lv_costcontribute",
                           "skill_lv_maxenhance", "skill_lv_leagueres"});
}

int32_t SSkillLvRtCfg::GetLevelRow(int64_t level) const
{
    // Levels past the last row clamp to it: with 60 rows, level 75 reads row 59 and level 1 reads
    // row 0. Level 0 or an empty table gives -1.
    if (level < 1 || GetRowCount() < 1)
        return -1;
    return static_cast<int32_t>(std::min<int64_t>(level, GetRowCount()) - 1);
}

int32_t SSkillLvRtCfg::GetLevelInt(int32_t column, int64_t level) const
{
    const int32_t row = GetLevelRow(level);
    // -1 when there is no row, which a caller cannot tell apart from a cell holding -1.
    return row < 0 ? -1 : SCfgGetInt(column, const_cast<SSkillLvRtCfg*>(this), row);
}

// ---------------------------------------------------------------- skilleffectgroup.txt

SSkillEfGrpCfgCreator::SSkillEfGrpCfgCreator() : STabCreatorOf<SSkillEfGrpCfg>(kSkillEffectGroupPath)
{
    AddIntColumn("skilleffectgrp_id");
    AddStrColumn("skilleffectgrp_desc");
    SAddIntColumns(*this, {"skilleffectgrp_statusattach", "skilleffectgrp_statusdetach"});
}

// ---------------------------------------------------------------- skillenhance.txt

SSkillEnhanceSetCreator::SSkillEnhanceSetCreator() : STabCreatorOf<SSkillEnhanceSet>(kSkillEnhancePath)
{
    AddIntColumn("skill_enhance_cfg_attr_id");
    SAddStrColumns(*this, {"skill_enhance_cfg_attr_name", "skill_enhance_cfg_attr_desc",
                           "skill_enhance_cfg_attr_image"});
    SAddIntColumns(*this, {"skill_enhance_cfg_attr_status_id", "skill_enhance_cfg_attr_dehance_status_id"});
    // Five columns per effect, effect-major: type, param0, param1, strparam0, strparam1.
    for (int32_t n = 0; n < kSkillEnhanceEffectCount; ++n) {
        AddIntColumn(SCfgName("skill_attr_enhance_cfg_rpenhance_%d_type", n));
        AddIntColumn(SCfgName("skill_attr_enhance_cfg_rpenhance_%d_param0", n));
        AddIntColumn(SCfgName("skill_attr_enhance_cfg_rpenhance_%d_param1", n));
        AddStrColumn(SCfgName("skill_attr_enhance_cfg_rpenhance_%d_strparam0", n));
        AddStrColumn(SCfgName("skill_attr_enhance_cfg_rpenhance_%d_strparam1", n));
    }
}

// ---------------------------------------------------------------- missletemplate.txt

SMissleTemplateSetCreator::SMissleTemplateSetCreator() : STabCreatorOf<SMissleTemplateSet>(kMissleTemplatePath)
{
    AddIntColumn("missle_id");
    AddStrColumn("missle_desc");
    SAddIntColumns(*this, {"missle_move_kind", "missle_move_style", "missle_speed", "missle_accelerate",
                           "missle_accelerateex", "missle_speedmax", "missle_speedmin", "missle_lifetime",
                           "missle_hight", "missle_zspeed", "missle_autoexplode", "missle_damageinterval",
                           "missle_canrepeatdamage", "missle_atkp", "missle_zacceleration", "missle_colide_range",
                           "missle_colide_vanlish", "missle_max_hitcount", "missle_max_hitcount_pertime"});
    AddStrColumn("missle_colide_chgangle");
    SAddIntColumns(*this, {"missle_colide_stop", "missle_startwaittime", "missle_mcolide_flag",
                           "missle_represent_flag", "missle_mcolide_z", "missle_atkfollower",
                           "missle_collide_followerskill", "missle_mcolideflloweref", "missle_ignore_barrier",
                           "missle_followhurtaway", "missle_followskillstate", "missle_follow_style",
                           "missle_follow_selecttype", "missle_max_flyed_dist", "missle_max_flyed_g"});
    AddStrColumn("missle_com_moveline");
    SAddIntColumns(*this, {"missle_com_moveline_scale_x", "missle_com_moveline_scale_y",
                           "missle_com_moveline_scale_z", "missle_com_moveline_rol", "missle_com_moveline_pitch",
                           "missle_com_moveline_yaw", "missle_com_moveline_autochgdir", "missle_com_moveline_loop"});
    SAddStrColumns(*this, "missle_ef_%d", 0, kMissleEfCount - 1);
    SAddIntColumns(*this, {"missle_subskill_id", "missle_subskill_casttime", "missle_subskill_id_ex",
                           "missle_subskill_casttime_ex", "missle_collideef_flag", "missle_colliderange_scale_speed",
                           "missle_colliderange_scale_max", "missle_revivetime", "missle_skilldamage_enable",
                           "missle_damage_land", "missle_damage_filter_self", "missle_damage_filter_type"});
    // Id and probability columns alternate per index.
    for (int32_t n = 0; n < kMissleExchgCount; ++n) {
        AddIntColumn(SCfgName("missle_exchg_id_%d", n));
        AddIntColumn(SCfgName("missle_exchg_prob_%d", n));
    }
    SAddIntColumns(*this, {"missle_exchg_enable", "missle_follow_rechginterval", "missle_follow_chgangle_limit"});
}

namespace {

// One "%d" of a formatted scan: leading white space, a sign, at least one
// digit. False when no digit follows.
bool ScanInt(const char*& p, int32_t* out)
{
    // p moves past leading white space even when no digit follows. It moves past the digits only
    // on success.
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* q = p;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*q)))
        return false;
    int64_t v = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; std::isdigit(static_cast<unsigned char>(*q)); ++q)
        v = std::min(v * 10 + (*q - '0'), kLimit);
    v = negative ? -v : std::min<int64_t>(v, std::numeric_limits<int32_t>::max());
    *out = static_cast<int32_t>(v);
    p = q;
    return true;
}

} // namespace

int32_t SScanChgAngles(const char* text, int32_t out[4])
{
    if (text == nullptr)
        return 0;
    const char* p = text;
    int32_t count = 0;
    while (count < 4) {
        // The comma must follow the previous number directly, because ScanInt skips white space
        // only before a number. Example: "10, -20,30x" yields 3 values (10, -20, 30), but "10 ,20"
        // yields only 1.
        if (count > 0) {
            if (*p != ',')
                break;
            ++p;
        }
        if (!ScanInt(p, &out[count]))
            break;
        ++count;
    }
    // Entries of out past the returned count are not written.
    return count;
}

bool SMissleTemplateSet::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // The motion table is looked up by name while parsing, so it must be available then. A missing
    // or differently typed table makes BuildRecords, and so this Parse, fail.
    ILogicCfg* motion = SAcquireRegisteredCfg(kNpcMotionName);
    const auto* set = LoadedAs<SNpcMotionSet>(motion);
    const bool built = BuildRecords(set != nullptr ? &set->Table() : nullptr);
    // Release balances the acquire whether or not the cast succeeded.
    if (motion != nullptr)
        motion->Release();
    return built;
}

bool SMissleTemplateSet::BuildRecords(const SNpcMotionTable* motions)
{
    if (motions == nullptr)
        return false;
    try {
        // One default record per row. An allocation failure becomes a failed parse.
        m_records.assign(static_cast<size_t>(GetRowCount()), SMissleMotionRecord{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        SMissleMotionRecord& rec = m_records[static_cast<size_t>(row)];
        rec.count = SScanChgAngles(SCfgGetStr(kMissleColideChgAngle, this, row), rec.values);
        rec.motionId = SFindIdByName(motions, SCfgGetStr(kMissleComMoveLine, this, row));
    }
    // Convert runs only once the records are built, so a parse that fails for want of motions
    // leaves the cells unconverted.
    Convert();
    return true;
}

void SMissleTemplateSet::Convert()
{
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        // Every row, a missing cell (-1) included, which so becomes 0.
        DivideCell(this, kMissleSpeed, row, 20, false);
        // Worked: a speed of 300 becomes 15 and an acceleration of 1,000 becomes 2. A missing cell
        // of -1 becomes 0 under these unconditional divisions.
        DivideCell(this, kMissleAccelerate, row, 400, false);
        DivideCell(this, kMissleAccelerateEx, row, 8000, false);
        DivideCell(this, kMissleSpeedMax, row, 20, false);
        DivideCell(this, kMissleSpeedMin, row, 20, false);
        DivideCell(this, kMissleZSpeed, row, 20, false);
        DivideCell(this, kMissleZAcceleration, row, 400, false);
        DivideCell(this, kMissleMaxFlyedG, row, 400, false);
        DivideCell(this, kMissleFollowChgAngleLimit, row, 50, false);
        // Only times that are set: -1 and 0 keep their meaning.
        DivideCell(this, kMissleLifetime, row, 50, true);
        DivideCell(this, kMissleDamageInterval, row, 50, true);
        DivideCell(this, kMissleStartWaitTime, row, 50, true);
        DivideCell(this, kMissleCollideRangeScaleSpeed, row, 20, true);
        DivideCell(this, kMissleReviveTime, row, 50, true);
    }
}

SMissleMotionRecord SMissleTemplateSet::GetMotionRecord(int32_t row) const
{
    // An out-of-range row answers a default record.
    if (row < 0 || static_cast<size_t>(row) >= m_records.size())
        return SMissleMotionRecord{};
    return m_records[static_cast<size_t>(row)];
}

// ---------------------------------------------------------------- lookups

ILogicCfg* SGetSkillTemplateTable() { return SGetFixedCfg(SCfgSlotOf("SkillTemplate")); }
// Each fetches the table in the fixed slot registered under that name.
ILogicCfg* SGetMissleTemplateTable() { return SGetFixedCfg(SCfgSlotOf("MissleTemplate")); }
ILogicCfg* SGetSkillEnhanceTable() { return SGetFixedCfg(SCfgSlotOf("SkillEnhance")); }
ILogicCfg* SGetTalentTable() { return SGetFixedCfg(SCfgSlotOf("Talent")); }
ILogicCfg* SGetTalentGroupTable() { return SGetFixedCfg(SCfgSlotOf("TalentGroup")); }
ILogicCfg* SGetSkillEffectGroupTable() { return SGetFixedCfg(SCfgSlotOf("SkillEffectGroup")); }

// Null when the slot is empty or holds another table type.
SSkillLvInfoSet* SGetSkillLvInfoSet() { return LoadedAs<SSkillLvInfoSet>(SGetFixedCfg(SCfgSlotOf("SkillLevel"))); }
SMainSeriesRelationSet* SGetMainSeriesRelationSet()
{
    return LoadedAs<SMainSeriesRelationSet>(SGetFixedCfg(SCfgSlotOf("MainSkill")));
}
SProfSkillMainSeriesRelationSet* SGetProfSkillMainSeriesRelationSet()
{
    return LoadedAs<SProfSkillMainSeriesRelationSet>(SGetFixedCfg(SCfgSlotOf("ProfSeriesSkill")));
}
SSkillLvRtCfg* SGetSkillLvRtCfg() { return LoadedAs<SSkillLvRtCfg>(SGetFixedCfg(SCfgSlotOf("SkillRtCfg"))); }
SMissleTemplateSet* SGetMissleTemplateSet() { return LoadedAs<SMissleTemplateSet>(SGetMissleTemplateTable()); }

SCfgRowRef SGetSkillTemplateRow(int64_t id) { return SGetSkillTemplateRow(SGetSkillTemplateTable(), id); }
SCfgRowRef SGetSkillTemplateRow(ILogicCfg* table, int64_t id) { return RowRefById<SCfgRowRef>(table, id); }

SMissleRowRef SGetMissleTemplateRow(int64_t id) { return SGetMissleTemplateRow(SGetMissleTemplateTable(), id); }
SMissleRowRef SGetMissleTemplateRow(ILogicCfg* table, int64_t id)
{
    SMissleRowRef out = RowRefById<SMissleRowRef>(table, id);
    // The requested id is kept even when the reference found no row.
    out.id = static_cast<int32_t>(id);
    return out;
}

SCfgRowRef SGetSkillEnhanceRow(int64_t n) { return SGetSkillEnhanceRow(SGetSkillEnhanceTable(), n); }
SCfgRowRef SGetSkillEnhanceRow(ILogicCfg* table, int64_t n) { return RowRefById<SCfgRowRef>(table, n); }

int32_t SGetSkillLvRtInt(int32_t column, int64_t level)
{
    const SSkillLvRtCfg* table = SGetSkillLvRtCfg();
    // -1 also when the level-runtime table is not loaded.
    return table != nullptr ? table->GetLevelInt(column, level) : -1;
}
