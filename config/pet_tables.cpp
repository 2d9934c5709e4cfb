/*
 * Declares the column layout of the creature and ride tables and the section and key layout of
 * their two ini files by registering each schema in the constructor of a namespace-scope creator
 * object. Several loaded table types override Parse: each first calls STabConfigHelper::Parse,
 * then rebuilds a lookup map or per-row weight totals from the loaded rows. Those derived
 * structures reflect the rows only after a successful parse. The free functions at the end fetch
 * each loaded table from its fixed slot by name, downcast the typed ones, and read rows, ini
 * integers or ini strings from them.
 */
#include "config/pet_tables.h"

#include <cstdint>

#include "config/cfg_family.h"
#include "config/cfg_list.h"

// Every creator is a global, so its constructor, and with it the schema registration, runs during
// static initialization before main.
SCreatureTemplateSetCreator gCreatureTemplateSetCreator;
SCreatureCfgCreator gCreatureCfgCreator;
SCreatureLevelUpAttrCreator gCreatureLevelUpAttrCreator;
SCrtSkillEffectCfgCreator gCrtSkillEffectCfgCreator;
SCrtSkillDamageCfgCreator gCrtSkillDamageCfgCreator;
SCrtAwardCfgCreator gCrtAwardCfgCreator;
SCrtFightAwardCfgCreator gCrtFightAwardCfgCreator;
SCrtFightCostCfgCreator gCrtFightCostCfgCreator;
SRideCfgCreator gRideCfgCreator;
SRideFeedCfgCreator gRideFeedCfgCreator;
SRideSkillCfgCreator gRideSkillCfgCreator;
SRideSkillGrpCfgCreator gRideSkillGrpCfgCreator;
SRideCfgCommonCreator gRideCfgCommonCreator;

namespace {

// Returns nullptr both when cfg is null and when the loaded object is not a Table, so every typed
// SGet*Cfg getter below can return null and callers must check it.
template <class Table>
Table* LoadedAs(ILogicCfg* cfg)
{
    return dynamic_cast<Table*>(cfg);
}

// Text keys numbered format % n for n = first .. last.
void AddStrKeys(SIniConfigCreator& creator, const char* format, int32_t first, int32_t last)
{
    // The range is inclusive, and first greater than last adds nothing; for example
    // "fit_useitem_id%d" with 0..2 adds fit_useitem_id0, fit_useitem_id1 and fit_useitem_id2, each
    // capped at kPetCfgTextMax characters.
    for (int32_t n = first; n <= last; ++n)
        creator.AddStrKey(SCfgName(format, n), kPetCfgTextMax);
}

} // namespace

// ---------------------------------------------------------------- creature.txt

SCreatureTemplateSetCreator::SCreatureTemplateSetCreator() : STabConfigCreator(kCreaturePath)
{
    // Each ranged group below passes count - 1 as an inclusive upper bound, so it yields exactly
    // that many columns, numbered from zero.
    AddIntColumn("creature_attr_id");
    SAddStrColumns(*this, {"creature_attr_name", "creature_attr_icon", "creature_attr_square_icon"});
    SAddIntColumns(*this, {"creature_attr_type", "creature_attr_guard_type", "creature_attr_uselv",
                           "creature_attr_upmix_cost", "creature_attr_lvupstatus_id", "creature_attr_color"});
    SAddIntColumns(*this, "creature_attr_passive_skill_%d", 0, kCrtPassiveSkillCount - 1);
    AddIntColumn("creature_attr_passive_skill_p");
    SAddIntColumns(*this, "creature_attr_manual_skill_%d", 0, kCrtManualSkillCount - 1);
    SAddIntColumns(*this, "creature_attr_lifetime_%d", 0, kCrtLifetimeCount - 1);
    AddIntColumn("creature_attr_base_npc_id");
    // Per-star values come as pairs of column groups: every base_randp_%d column is registered
    // before any base_randp_%d_range column, and the hold, fitp and npc_template groups repeat
    // that shape.
    SAddIntColumns(*this, "creature_attr_base_randp_%d", 0, kCrtStarCount - 1);
    SAddIntColumns(*this, "creature_attr_base_randp_%d_range", 0, kCrtStarCount - 1);
    SAddIntColumns(*this, "creature_attr_hold_%d", 0, kCrtStarCount - 1);
    SAddIntColumns(*this, "creature_attr_hold_%d_range", 0, kCrtStarCount - 1);
    SAddIntColumns(*this, {"creature_attr_mons_baseextra", "creature_attr_mons_fitextra_p"});
    SAddIntColumns(*this, "creature_attr_base_fitp_%d", 0, kCrtStarCount - 1);
    SAddIntColumns(*this, "creature_attr_base_fitp_%d_range", 0, kCrtStarCount - 1);
    AddIntColumn("creature_attr_base_fitp_extra");
    // Unlike its neighbours, this name has no underscore before the number, so the file header
    // must spell it npc_template_id0, npc_template_id1 and so on.
    SAddIntColumns(*this, "creature_attr_npc_template_id%d", 0, kCrtStarCount - 1);
    SAddIntColumns(*this, "creature_attr_npc_template_id%d_range", 0, kCrtStarCount - 1);
    SAddIntColumns(*this, "creature_attr_base_attr_%d", 0, kCrtAttrCount - 1);
    SAddIntColumns(*this, "creature_attr_fit_attr_%d", 0, kCrtAttrCount - 1);
    SAddIntColumns(*this, {"creature_fight_normal_npc", "creature_fight_variation_npc"});
}

// ---------------------------------------------------------------- creaturelv.txt

SCreatureLevelUpAttrCreator::SCreatureLevelUpAttrCreator() : STabConfigCreator(kCreatureLvPath)
{
    SAddIntColumns(*this, {"create_lv", "create_exp_low", "create_exp_high"});
}

// ---------------------------------------------------------------- creatureskilleffect.txt

SCrtSkillEffectCfgCreator::SCrtSkillEffectCfgCreator() : STabCreatorOf<SCrtSkillEffectCfg>(kCrtSkillEffectPath)
{
    AddIntColumn("crtskilleffect_id");
    AddStrColumn("crtskilleffect_desc");
    SAddIntColumns(*this, {"crtskilleffect_skillid", "crtskilleffect_skill_chgattr", "crtskilleffect_skill_chgval"});
}

// If the base parse fails, this returns false before clearing, so m_bySkill keeps whatever an
// earlier Parse of this object built.
bool SCrtSkillIndexedSet::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    m_bySkill.clear();
    // The map goes from skill id to effect id; when two rows share a skill id, the later row
    // overwrites the earlier one, so the last row in the file wins.
    for (int32_t row = 0; row < GetRowCount(); ++row)
        m_bySkill[SCfgGetInt(kCrtSkillEffectSkillId, this, row)] = SCfgGetInt(kCrtSkillEffectId, this, row);
    return true;
}

int32_t SCrtSkillIndexedSet::FindIdOfSkill(int32_t skillId) const
{
    const auto it = m_bySkill.find(skillId);
    // -1 marks a skill with no effect row.
    return it != m_bySkill.end() ? it->second : -1;
}

// ---------------------------------------------------------------- creaturedamage.txt

SCrtSkillDamageCfgCreator::SCrtSkillDamageCfgCreator() : STabCreatorOf<SCrtSkillDamageCfg>(kCrtDamagePath)
{
    AddIntColumn("crtskilldamage_id");
    AddStrColumn("crtskilldamage_desc");
    SAddIntColumns(*this, {"crtskilldamage_skillid", "crtskilldamage_bestcharacter", "crtskilldamage_weight"});
    // All kCrtDamageStepCount variable columns come first, then all round columns; they are not
    // interleaved per step.
    SAddIntColumns(*this, "crtskilldamage_variable%d", 0, kCrtDamageStepCount - 1);
    SAddIntColumns(*this, "crtskilldamage_round%d", 0, kCrtDamageStepCount - 1);
}

// ---------------------------------------------------------------- awards and fight costs

SCrtAwardCfgCreator::SCrtAwardCfgCreator() : STabConfigCreator(kCrtAwardPath)
{
    AddIntColumn("crtaward_rank");
    AddStrColumn("crtaward_awarditem");
    SAddIntColumns(*this, {"crtaward_awarditem_cnt", "crtaward_awarditem_isbind"});
    SAddStrColumns(*this, {"crtaward_awarditem_icon", "crtaward_awarditem_tips"});
}

SCrtFightAwardCfgCreator::SCrtFightAwardCfgCreator() : STabConfigCreator(kCrtFightAwardPath)
{
    SAddIntColumns(*this, {"crtfgtaward_rank_range", "crtfgtaward_rank_base", "crtfgtaward_rank_param"});
}

SCrtFightCostCfgCreator::SCrtFightCostCfgCreator() : STabConfigCreator(kCrtFightCostPath)
{
    SAddIntColumns(*this, {"crtfgtcost_buycnt_range", "crtfgtcost_increase_param"});
}

// ---------------------------------------------------------------- creaturecfg.ini

SCreatureCfgCreator::SCreatureCfgCreator() : SIniCreatorOf<SCreatureCfg>(kCreatureCfgPath)
{
    // Each AddSection opens a section, and the keys added after it belong to that section until
    // the next AddSection.
    AddSection("CreatureCommonVar");
    SAddIntKeys(*this, {"item_gain_var", "item_mix_var", "money_chg_type", "fitparam", "gainpram", "mix_cost",
                        "expparam", "guard_less_loyal", "creature_attr_status", "creature_attr_substatus",
                        "creature_attr_spirit_status", "gene_mix_crt", "extract_low_skill_pro",
                        "extract_high_skill_pro", "study_high_skill_pro", "add_loyal_status_id", "max_genius",
                        "max_loyal", "max_fit", "max_lifetime", "mix_min_lifetime", "twins_mix_range",
                        "max_extend_num"});
    // These item ids are read as strings bounded by kPetCfgTextMax, not as integers.
    for (const char* name : {"extract_skill_itemid", "extract_highskill_itemid", "def_studyskill_itemid",
                             "expand_itemid", "selfmix_itemid"})
        AddStrKey(name, kPetCfgTextMax);
    SAddIntKeys(*this, {"soul_addattr_pro", "unbind_cnt_lmt"});

    AddSection("CreatureFitLv");
    SAddIntKeys(*this, "fitupdate%d", 0, kCrtFitLvCount - 1);
    SAddIntKeys(*this, "fitupdate_add%d", 0, kCrtFitLvCount - 1);

    AddSection("CreatureFitProb");
    SAddIntKeys(*this, "attr%d", 0, kCrtAttrCount - 1);
    AddSection("Creaturegrew");
    // The attr%d key names repeat those of CreatureFitProb; they stay distinct only because they
    // sit in a different section.
    SAddIntKeys(*this, "attr%d", 0, kCrtAttrCount - 1);

    AddSection("CreatureFitFaild");
    SAddIntKeys(*this, "level_range%d", 0, kCrtFitFaildCount - 1);
    SAddIntKeys(*this, "degrade_lv%d", 0, kCrtFitFaildCount - 1);

    AddSection("CreatureMixTimes");
    // The range starts at 1, so only mixtimes1_needlv and mixtimes2_needlv exist.
    SAddIntKeys(*this, "mixtimes%d_needlv", 1, 2);

    AddSection("CreatureFitConst");
    SAddIntKeys(*this, "fit_const%d", 0, kCrtAttrCount - 1);

    AddSection("CreatureOpenGrid");
    // These counts are numbered from 1 through kCrtOpenGridCount inclusive, unlike the ride file's
    // skill_cnt_%d keys, which start at 0.
    SAddIntKeys(*this, "skill_cnt_%d", 1, kCrtOpenGridCount);
    SAddIntKeys(*this, "study_mustopen_cnt_%d", 1, kCrtOpenGridCount);
    SAddIntKeys(*this, "study_mustclose_cnt_%d", 1, kCrtOpenGridCount);

    AddSection("CreatureReset");
    for (const char* name : {"lock_skill_item_id", "base_reset_stone_id", "high_reset_stone_id"})
        AddStrKey(name, kPetCfgTextMax);
    AddIntKey("resetstone_def_val");
    for (const char* name : {"base_reset_pearl_id", "high_reset_pearl_id"})
        AddStrKey(name, kPetCfgTextMax);
    AddIntKey("resetpearl_def_val");

    AddSection("CreatureUpFit");
    // Level ranges and item ids share the indices 0..2, so fit_useitem_lv_range1 pairs with
    // fit_useitem_id1.
    SAddIntKeys(*this, "fit_useitem_lv_range%d", 0, 2);
    AddStrKeys(*this, "fit_useitem_id%d", 0, 2);

    AddSection("CreatureLog");
    SAddIntKeys(*this, {"log_upmix_need", "log_reset_need"});

    AddSection("CreatureFight");
    SAddIntKeys(*this, {"crt_lift_cfg", "crt_dodge_basepro", "crt_fatal_basepro", "crt_defense_cfg", "crt_fatal_cfg",
                        "crt_fatal_pro", "enablechallenge_cnt", "enablechallenge_buycnt", "crtfight_lesslv",
                        "fight_award_cfg", "fight_award_decreasecfg", "fight_award_failedcfg",
                        "fight_award_ranklower"});
    // Five need-count keys pair index by index with five string-id keys.
    SAddIntKeys(*this, "continuewin_sysprompt_needcnt%d", 0, 4);
    SAddIntKeys(*this, "continuewin_sysprompt_stringid%d", 0, 4);
    SAddIntKeys(*this, "reaward_weekday%d", 0, 1);
    SAddIntKeys(*this, "reaward_hourtime%d", 0, 1);

    AddSection("CreatureStudySkill");
    SAddIntKeys(*this, "studyskill_lock_costib%d", 0, 2);
}

// ---------------------------------------------------------------- ride.txt

SRideCfgCreator::SRideCfgCreator() : STabCreatorOf<SRideCfg>(kRidePath)
{
    SAddIntColumns(*this, {"ride_id", "ride_npc_id"});
    AddStrColumn("ride_icon");
    SAddIntColumns(*this, {"ride_uselv", "ride_color"});
    AddStrColumn("ride_desc");
    SAddIntColumns(*this, {"ride_flag", "ride_lv"});
    AddStrColumn("ride_name");
    SAddIntColumns(*this, {"ride_req_skill_lv", "ride_food", "ride_bagnum", "ride_status_id", "ride_base_speed",
                           "ride_skill_groupid"});
    SAddIntColumns(*this, "ride_base_attr_%d", 0, kRideAttrCount - 1);
    SAddIntColumns(*this, "ride_base_prob_%d", 0, kRideAttrCount - 1);
    SAddIntColumns(*this, "ride_base_rp_%d", 0, kRideAttrCount - 1);
    SAddIntColumns(*this, "ride_append_attr_%d", 0, kRideAttrCount - 1);
    SAddIntColumns(*this, "ride_append_min_attr_%d", 0, kRideAttrCount - 1);
    // Unlike the grouped column ranges above, stage columns interleave: with two stages the order
    // is ride_rp_chg_0_lv, _0_rp, _0_status, ride_rp_chg_1_lv, _1_rp, _1_status.
    for (int32_t k = 0; k < kRideRpStageCount; ++k) {
        AddIntColumn(SCfgName("ride_rp_chg_%d_lv", k));
        AddIntColumn(SCfgName("ride_rp_chg_%d_rp", k));
        AddIntColumn(SCfgName("ride_rp_chg_%d_status", k));
    }
    SAddIntColumns(*this, {"ride_group_id", "ride_group_genrate"});
}

bool SRideCfg::Parse(ILogicCfg* previous)
{
    // On failure m_groups is left as an earlier Parse built it.
    if (!STabConfigHelper::Parse(previous))
        return false;
    m_groups.clear();
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        const int32_t group = SCfgGetInt(kRideGroupId, this, row);
        // Group id 0 means the ride belongs to no group and is never indexed.
        if (group == 0)
            continue;
        // Members keep file order and store a 1-based row number with the generation rate; for
        // example, 0-based row 4 with group 7 and rate 30 appends {5, 30} to m_groups[7].
        m_groups[group].push_back(SRideGroupMember{row + 1, SCfgGetInt(kRideGroupGenRate, this, row)});
    }
    return true;
}

const std::vector<SRideGroupMember>* SRideCfg::FindGroup(int32_t groupId) const
{
    const auto it = m_groups.find(groupId);
    // The pointer refers into m_groups and stays valid only until the next Parse clears the map.
    return it != m_groups.end() ? &it->second : nullptr;
}

// ---------------------------------------------------------------- ridefeed.txt

SRideFeedCfgCreator::SRideFeedCfgCreator() : STabConfigCreator(kRideFeedPath)
{
    SAddIntColumns(*this, {"ride_feed_cf_lv", "ride_feed_money_cost", "ride_feed_enhance_p", "ride_feed_suc_rate",
                           "ride_feed_failed_max"});
}

// ---------------------------------------------------------------- rideskill.txt

SRideSkillCfgCreator::SRideSkillCfgCreator() : STabCreatorOf<SRideSkillCfg>(kRideSkillPath)
{
    AddIntColumn("rideskill_id");
    AddStrColumn("rideskill_desc");
    SAddIntColumns(*this, {"rideskill_weight", "rideskill_group_id", "rideskill_belong_prof"});
}

bool SRideSkillCfg::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // Each per-profession map is emptied before refilling; nothing is cleared if the base parse
    // fails.
    for (auto& groups : m_byProf)
        groups.clear();
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        const int32_t skill = SCfgGetInt(kRideSkillId, this, row);
        const int32_t weight = SCfgGetInt(kRideSkillWeight, this, row);
        const int32_t prof = SCfgGetInt(kRideSkillBelongProf, this, row);
        // A row is dropped unless its weight is positive, its skill id lies in 1..kRideSkillIdMax
        // and its profession lies in 0..kRideSkillProfCount-1, so dropped rows never create a
        // group entry.
        if (weight <= 0 || skill < 1 || skill > kRideSkillIdMax || prof < 0 || prof >= kRideSkillProfCount)
            continue;
        SRideSkillGroupList& list = m_byProf[static_cast<size_t>(prof)][SCfgGetInt(kRideSkillGroupIdCol, this, row)];
        list.skills.push_back(SRideSkillWeight{skill, weight});
        // Weights are positive 32-bit cells; the sum saturates rather than wrapping.
        const int64_t total = static_cast<int64_t>(list.totalWeight) + weight;
        list.totalWeight = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
    }
    return true;
}

const SRideSkillGroupList* SRideSkillCfg::FindGroup(int32_t prof, int32_t groupId) const
{
    // An out-of-range profession yields null, the same result as a group id that is missing.
    if (prof < 0 || prof >= kRideSkillProfCount)
        return nullptr;
    const auto& groups = m_byProf[static_cast<size_t>(prof)];
    const auto it = groups.find(groupId);
    return it != groups.end() ? &it->second : nullptr;
}

int32_t SRideSkillCfg::GetGroupCount(int32_t prof) const
{
    if (prof < 0 || prof >= kRideSkillProfCount)
        return 0;
    // Counts distinct group ids that kept at least one valid row for this profession; the result
    // is 0 for an out-of-range profession.
    return static_cast<int32_t>(m_byProf[static_cast<size_t>(prof)].size());
}

// ---------------------------------------------------------------- rideskillgroup.txt

SRideSkillGrpCfgCreator::SRideSkillGrpCfgCreator() : STabCreatorOf<SRideSkillGrpCfg>(kRideSkillGroupPath)
{
    AddIntColumn("rideskillgrp_id");
    SAddIntColumns(*this, "rideskillgrp_skillcnt_weight%d", 0, kRideSkillGrpWeightCount - 1);
}

bool SRideSkillGrpCfg::Parse(ILogicCfg* previous)
{
    if (!STabConfigHelper::Parse(previous))
        return false;
    // m_totals always has one entry per row, indexed by 0-based row, unlike the 1-based rows
    // stored in ride groups.
    m_totals.assign(static_cast<size_t>(GetRowCount()), 0);
    for (int32_t row = 0; row < GetRowCount(); ++row) {
        int64_t total = 0;
        for (int32_t n = 0; n < kRideSkillGrpWeightCount; ++n) {
            // This relies on the weight columns being registered consecutively from
            // kRideSkillGrpCntWeight0, which the ranged SAddIntColumns call in the constructor
            // provides.
            const int32_t w = SCfgGetInt(kRideSkillGrpCntWeight0 + n, this, row);
            // Zero and negative weights are ignored; for example, weights 5, -1, 0 and 7 give a
            // total of 12.
            if (w > 0)
                total += w;
        }
        m_totals[static_cast<size_t>(row)] = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
    }
    return true;
}

int32_t SRideSkillGrpCfg::GetTotalWeight(int32_t row) const
{
    // An out-of-range row returns 0, which cannot be told apart from a row whose weights are all
    // non-positive.
    if (row < 0 || static_cast<size_t>(row) >= m_totals.size())
        return 0;
    return m_totals[static_cast<size_t>(row)];
}

// ---------------------------------------------------------------- ridecfg.ini

SRideCfgCommonCreator::SRideCfgCommonCreator() : SIniCreatorOf<SRideCommonCfg>(kRideCommonCfgPath)
{
    AddSection("RideComVal");
    // The ride's normal skill items are string keys, like the item ids in creaturecfg.ini.
    AddStrKeys(*this, "normal_skillitem%d", 0, kRideNormalSkillItemCount - 1);
    AddSection("RideOpenGrid");
    SAddIntKeys(*this, "skill_cnt_%d", 0, kRideOpenGridCount - 1);
    AddSection("RideReplaceSkill");
    SAddIntKeys(*this, "replace_weight%d", 0, kRideReplaceWeightCount - 1);
}

// ---------------------------------------------------------------- lookups

ILogicCfg* SGetCreatureTable() { return SGetFixedCfg(SCfgSlotOf("creature")); }
// Every getter resolves its slot by name on each call; the name strings differ in case from the
// file names, for example "CreatureCfg".
ILogicCfg* SGetCreatureCfgTable() { return SGetFixedCfg(SCfgSlotOf("CreatureCfg")); }
ILogicCfg* SGetCreatureLvTable() { return SGetFixedCfg(SCfgSlotOf("creaturelv")); }
SCrtSkillEffectCfg* SGetCrtSkillEffectCfg()
{
    return LoadedAs<SCrtSkillEffectCfg>(SGetFixedCfg(SCfgSlotOf("CreatureSkillEffect")));
}
SCrtSkillDamageCfg* SGetCrtSkillDamageCfg()
{
    return LoadedAs<SCrtSkillDamageCfg>(SGetFixedCfg(SCfgSlotOf("CreatureDamage")));
}
ILogicCfg* SGetCrtAwardTable() { return SGetFixedCfg(SCfgSlotOf("CreatureAward")); }
ILogicCfg* SGetCrtFightAwardTable() { return SGetFixedCfg(SCfgSlotOf("CreatureFightAward")); }
ILogicCfg* SGetCrtFightCostTable() { return SGetFixedCfg(SCfgSlotOf("CreatureFightCost")); }
ILogicCfg* SGetRideTable() { return SGetFixedCfg(SCfgSlotOf("ride")); }
// Reuses SGetRideTable, so the plain and typed ride getters read the same "ride" slot.
SRideCfg* SGetRideCfg() { return LoadedAs<SRideCfg>(SGetRideTable()); }
ILogicCfg* SGetRideFeedTable() { return SGetFixedCfg(SCfgSlotOf("ridefeed")); }
SRideSkillCfg* SGetRideSkillCfg() { return LoadedAs<SRideSkillCfg>(SGetFixedCfg(SCfgSlotOf("rideskill"))); }
SRideSkillGrpCfg* SGetRideSkillGrpCfg()
{
    return LoadedAs<SRideSkillGrpCfg>(SGetFixedCfg(SCfgSlotOf("rideskillgroup")));
}
ILogicCfg* SGetRideCommonCfgTable() { return SGetFixedCfg(SCfgSlotOf("ridecfg")); }

// These wrap SCfgTableRowById, so each looks up a row by id value, such as a template id or level,
// rather than by row index.
SCfgTableRow SGetCreatureTemplateRow(int64_t templateId) { return SCfgTableRowById(SGetCreatureTable(), templateId); }
SCfgTableRow SGetCreatureLvRow(int64_t level) { return SCfgTableRowById(SGetCreatureLvTable(), level); }
SCfgTableRow SGetCrtAwardRow(int64_t n) { return SCfgTableRowById(SGetCrtAwardTable(), n); }
SCfgTableRow SGetRideTemplateRow(int64_t templateId) { return SCfgTableRowById(SGetRideTable(), templateId); }
SCfgTableRow SGetRideFeedRow(int64_t n) { return SCfgTableRowById(SGetRideFeedTable(), n); }

// Scans in file order and returns the first 0-based row whose int32 cell is at least value, or -1
// when no row reaches it or the table has no rows. For example, cells 10, 50, 100 with value 60
// give row 2, and value 200 gives -1. This acts as a threshold lookup only when the column
// ascends.
int32_t SCfgFirstRowReaching(ILogicCfg* table, int32_t column, int64_t value)
{
    const int32_t rows = SCfgGetRowCount(table);
    for (int32_t row = 0; row < rows; ++row)
        if (SCfgGetInt(column, table, row) >= value)
            return row;
    return -1;
}

// section and key are indices into the layout registered in SCreatureCfgCreator's constructor, not
// names.
int32_t SGetCreatureCfgInt(int32_t section, int32_t key)
{
    return SIniCfgGetInt(SGetCreatureCfgTable(), section, key);
}
const char* SGetCreatureCfgStr(int32_t section, int32_t key)
{
    return SIniCfgGetStr(SGetCreatureCfgTable(), section, key);
}
// The ride getters read ridecfg.ini in the same way, by section and key index as laid out in
// SRideCfgCommonCreator.
int32_t SGetRideCommonCfgInt(int32_t section, int32_t key)
{
    return SIniCfgGetInt(SGetRideCommonCfgTable(), section, key);
}
const char* SGetRideCommonCfgStr(int32_t section, int32_t key)
{
    return SIniCfgGetStr(SGetRideCommonCfgTable(), section, key);
}
