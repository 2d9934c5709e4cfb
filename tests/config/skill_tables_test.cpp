/*
 * Tests the skill, talent, enhance and missile tables by building tab-separated text from Row maps
 * with the cfgtest helpers, parsing it through each table's creator and querying the sets that
 * result. ParseRows returns null when a table's load checks fail, so a test of a rejected cell
 * compares that pointer with null. Rows read back as SCfgRowRef or SMissleRowRef views, whose
 * GetInt and GetStr give -1 and "" when the row or cell is absent. The missile table needs a
 * second step, BuildRecords with a motion table, which ParseMissles runs by hand against move
 * lines built with sct_writer.py. The parameterised suite at the end starts the whole
 * configuration from a sample game folder in loose and bundle modes and releases both config lists
 * after each run.
 */
#include "config/skill_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/cfg_startup.h"
#include "config/motion_table.h"
#include "tests/config/cfg_test_util.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

// The skill, talent and missile tables: their columns, the checks and unit
// conversions made at load, the skill-level, main-series and profession
// indexes, the missiles' motion records, the clamped level lookups, and the
// sample tables loading with the client's start-up.

namespace {

using cfgtest::Row;

// ---------------------------------------------------------------- declarations

TEST(SkillTables, ColumnsInOrder)
{
    // Each ExpectColumns entry gives the creator, its column count, a column index, the header
    // name as the table spells it and, for some, the expected type.
    const auto* skill = &gSkillTemplateSetCreator;
    // SSkillTripleColumn(base, group, member) selects a member of a numbered group: (costatus, 0,
    // 1) is prb0, (costatus, 2, 2) is tgt2 and (incostatus, 1, 0) is the bare incostatus_1.
    const auto* missle = &gMissleTemplateSetCreator;
    // Some groups interleave two columns per index: kTalentCondId0 + 9 and kMissleExchgId0 + 9 are
    // the second column of pair 4 (4 × 2 + 1 = 9), and 3 × 5 + 18 = 33 is the last of the talent
    // table's 34 columns.
    cfgtest::ExpectColumns({
        {skill, 276, kSkillAttrName, "skill_attr_name", kCfgColStr},
        {skill, 276, kSkillAttrTipsDesc, "skill_attr_tips_desc", kCfgColStr},
        {skill, 276, kSkillAttrStyle, "skill_attr_style", kCfgColInt},
        {skill, 276, kSkillAttrCategory0 + 2, "skill_attr_category_2"},
        {skill, 276, kSkillAttrCastAction, "skill_attr_castacion"},
        {skill, 276, SSkillDamageValColumn(0), "skill_attr_damage_val_0"},
        {skill, 276, SSkillDamageLvPColumn(0), "skill_attr_damage_lvp_0"},
        {skill, 276, SSkillDamageLvPColumn(17), "skill_attr_damage_lvp_17"},
        {skill, 276, kSkillAttrDebuffBaseProb0 + 5, "skill_attr_debuffbaseprob_5"},
        {skill, 276, kSkillAttrDebuffBuffId0 + 5, "skill_attr_debuffbuffid_5"},
        {skill, 276, kSkillAttrCostP, "skill_attr_cost_p"},
        {skill, 276, SSkillTripleColumn(kSkillAttrCoStatus0, 0, 1), "skill_attr_costatus_prb0"},
        {skill, 276, SSkillTripleColumn(kSkillAttrCoStatus0, 2, 2), "skill_attr_costatus_tgt2"},
        {skill, 276, SSkillTripleColumn(kSkillAttrInCoStatus0, 1, 0), "skill_attr_incostatus_1"},
        {skill, 276, kSkillAttrFilterParam1, "skill_attr_filter_param1"},
        {skill, 276, kSkillAttrMissleGenDataEx, "skill_attr_missle_gendataex"},
        {skill, 276, kSkillAttrHurtAwayEfName, "skill_attr_hurt_away_efname", kCfgColStr},
        {skill, 276, kSkillAttrCastLine, "skill_attr_cast_line", kCfgColInt},
        {skill, 276, kSkillAttrCastLineParam, "skill_attr_cast_lineparam", kCfgColStr},
        {skill, 276, kSkillAttrFlyG, "skill_attr_flyg"},
        {skill, 276, kSkillAttrCastType, "skill_attr_casttype"},
        {skill, 276, kSkillAttrDirectInsectSkill, "skill_attr_direct_insect_skill"},
        {skill, 276, kSkillAttrMiniStunTime, "skill_attr_ministuntime"},
        {skill, 276, kSkillAttrSpecialActParam0 + 1, "skill_attr_special_act_param_1"},
        {skill, 276, SSkillEnhanceSlotColumn(0, 0), "skill_attr_enhance_0_id"},
        {skill, 276, SSkillEnhanceSlotColumn(1, 2), "skill_attr_enhance_1_relyrolelevel"},
        {skill, 276, SSkillEnhanceSlotColumn(6, 4), "skill_attr_enhance_6_hide"},
        {skill, 276, kSkillInsectLv, "skill_insect_lv"},
        {skill, 276, kSkillAttrDefUseType, "skill_attr_def_use_type"},
        {skill, 276, kSkillAttrSwitchDefL, "skill_attr_switchdef_l"},
        {skill, 276, kSkillAttrActScript, "skill_attr_act_script", kCfgColStr},
        {skill, 276, kSkillContiChgSpeedVal, "skill_contichg_speed_val"},
        {skill, 276, kSkillSubCtrlForwardTriggerSkill, "skill_sub_ctrl_forward_trigger_skill"},
        {skill, 276, kSkillUnableImage, "skill_unable_image", kCfgColStr},
        {skill, 276, kSkillAttrTalentReq, "skill_attr_talent_req"},
        {skill, 276, kSkillAttrOriginalLvMax, "skill_attr_original_lv_max"},
        {skill, 276, kSkillAttrAiTriggerMainType, "skill_attr_aitrigger_maintype"},
        {skill, 276, SSkillTripleColumn(kSkillSpecialUserData0, 2, 2), "skill_user_data_valdisplaytype_2"},
        {skill, 276, kSkillAttrLearnType, "skill_attr_learntype"},
        {skill, 276, kSkillLvConnect0 + 4, "skill_lv_connecet_4"},
        {&gSkillLvInfoSetCreator, 300, SSkillLevelIdColumn(1), "skill_lv1_id"},
        {&gSkillLvInfoSetCreator, 300, SSkillLevelReqLvColumn(2), "skill_lv2_req_lv"},
        {&gSkillLvInfoSetCreator, 300, SSkillLevelCostMoneyColumn(100), "skill_lv100_cost_money"},
        {&gMainSeriesRelationSetCreator, 40, kMainSeriesIcon, "mainseries_icon", kCfgColStr},
        {&gMainSeriesRelationSetCreator, 40, kMainSeriesSubSkill0 + 35, "mainseries_subskill_35"},
        {&gProfMainSeriesRelationSetCreator, 14, kProfMainMainSeries0 + 9, "prof_main_mainseries_9"},
        {&gProfMainSeriesRelationSetCreator, 14, kProfMainTalent0 + 1, "prof_main_talent_1"},
        {&gTalentCfgCreator, 34, kTalentCondId0 + 9, "talent_cond_lv_4"},
        {&gTalentCfgCreator, 34, kTalentDescDetail1, "talent_desc_detail_1", kCfgColStr},
        {&gTalentCfgCreator, 34, 3 * 5 + 18, "talent_rmv_status_5"},
        {&gTalentGroupSetCreator, 9, kTalentGroupTips, "talent_group_tips", kCfgColStr},
        {&gTalentGroupSetCreator, 9, kTalentGroupSkillId0 + 2, "talent_group_skill_id_2"},
        {&gSkillLvRtCfgCreator, 16, kSkillLvMaxEnhance, "skill_lv_maxenhance"},
        {&gSkillLvRtCfgCreator, 16, kSkillLvLeagueRes, "skill_lv_leagueres"},
        {&gSkillEfGrpCfgCreator, 4, kSkillEffectGrpStatusDetach, "skilleffectgrp_statusdetach"},
        {&gSkillEnhanceSetCreator, 16, kSkillEnhanceDehanceStatusId, "skill_enhance_cfg_attr_dehance_status_id"},
        {&gSkillEnhanceSetCreator, 16, SSkillEnhanceEffectColumn(1, 0), "skill_attr_enhance_cfg_rpenhance_1_type"},
        {&gSkillEnhanceSetCreator, 16, SSkillEnhanceEffectColumn(1, 4), "skill_attr_enhance_cfg_rpenhance_1_strparam1",
         kCfgColStr},
        {missle, 77, kMissleColideChgAngle, "missle_colide_chgangle", kCfgColStr},
        {missle, 77, kMissleMaxFlyedG, "missle_max_flyed_g"},
        {missle, 77, kMissleComMoveLine, "missle_com_moveline", kCfgColStr},
        {missle, 77, kMissleComMoveLineLoop, "missle_com_moveline_loop"},
        {missle, 77, kMissleEf0 + 5, "missle_ef_5", kCfgColStr},
        {missle, 77, kMissleDamageFilterType, "missle_damage_filter_type"},
        {missle, 77, kMissleExchgId0 + 9, "missle_exchg_prob_4"},
        {missle, 77, kMissleFollowChgAngleLimit, "missle_follow_chgangle_limit"},
    });
    // The text columns of the skill template are exactly these.
    int32_t texts = 0;
    // Counts every string-typed column in the schema, so adding or retyping a text column changes
    // the 12.
    for (const SCfgColumn& c : gSkillTemplateSetCreator.GetSchema().columns)
        texts += c.type == kCfgColStr ? 1 : 0;
    EXPECT_EQ(texts, 12);
    // The index helpers return -1 past their ranges: damage pairs 0 to 17, enhance slots 0 to 6
    // and level columns up to 100.
    EXPECT_EQ(SSkillDamageValColumn(18), -1);
    EXPECT_EQ(SSkillEnhanceSlotColumn(7, 0), -1);
    EXPECT_EQ(SSkillLevelIdColumn(101), -1);
}

TEST(SkillTables, TemplateColumnsByName)
{
    // Name lookup reaches both the first column and the last; an unknown, empty or null name gives
    // -1.
    EXPECT_EQ(SSkillTemplateColumnOf("skill_attr_id"), kSkillAttrId);
    EXPECT_EQ(SSkillTemplateColumnOf("skill_attr_chgdir_angle_limit"), kSkillAttrChgDirAngleLimit);
    EXPECT_EQ(SSkillTemplateColumnOf("skill_lv_connecet_4"), kSkillTemplateColumnCount - 1);
    EXPECT_EQ(SSkillTemplateColumnOf("skill_attr_nothing"), -1);
    EXPECT_EQ(SSkillTemplateColumnOf(""), -1);
    EXPECT_EQ(SSkillTemplateColumnOf(nullptr), -1);
}

// ---------------------------------------------------------------- skilltemplate.txt

// A row that passes every check.
Row GoodSkill()
{
    // Only the checked columns are set, and every other column stays empty.
    return {{kSkillAttrId, "1"},          {kSkillAttrName, "s"},           {kSkillAttrStyle, "0"},
            {kSkillAttrBasicType, "0"},   {kSkillAttrLv, "1"},             {kSkillAttrMaxLv, "1"},
            {kSkillAttrCooldown, "0"},    {kSkillAttrTarget, "0"},         {kSkillAttrType, "0"},
            {kSkillAttrDamageType, "0"},  {kSkillAttrHurtPercent, "0"},    {kSkillAttrCostVal, "0"},
            {kSkillAttrExplodeProb, "0"}, {kSkillAttrExplodeDamage, "0"},  {kSkillAttrMissleForm, "0"},
            {kSkillAttrMissleWaitTime, "0"}, {kSkillAttrMissleGenData, "0"}};
}

TEST(SkillTemplate, RowChecksDecideWhetherTheTableLoads)
{
    // The cases pin these ranges: style 0 to 3, basic type and damage type 0 or 1, type -1 to 1,
    // missile form 0 to 4, level and max level at least 1, and cooldown, target, hurt percent,
    // cost, explosion, wait time and gen data not negative. An empty style or basic type also
    // fails.
    const struct {
        int32_t column;
        const char* cell;
        bool loads;
    } cases[] = {
        {kSkillAttrStyle, "1", true},         {kSkillAttrStyle, "3", true},
        {kSkillAttrStyle, "4", false},        {kSkillAttrStyle, "-1", false},
        {kSkillAttrStyle, "", false},         {kSkillAttrBasicType, "1", true},
        {kSkillAttrBasicType, "2", false},    {kSkillAttrBasicType, "", false},
        {kSkillAttrLv, "0", false},           {kSkillAttrMaxLv, "0", false},
        {kSkillAttrCooldown, "-1", false},    {kSkillAttrTarget, "-1", false},
        {kSkillAttrType, "-1", true},         {kSkillAttrType, "1", true},
        {kSkillAttrType, "2", false},         {kSkillAttrType, "-2", false},
        {kSkillAttrDamageType, "1", true},    {kSkillAttrDamageType, "2", false},
        {kSkillAttrHurtPercent, "-1", false}, {kSkillAttrCostVal, "-1", false},
        {kSkillAttrExplodeProb, "-1", false}, {kSkillAttrExplodeDamage, "-1", false},
        {kSkillAttrMissleForm, "4", true},    {kSkillAttrMissleForm, "5", false},
        {kSkillAttrMissleForm, "-1", false},  {kSkillAttrMissleWaitTime, "-1", false},
        {kSkillAttrMissleGenData, "-1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " = '" + c.cell + "'");
        Row bad = GoodSkill();
        bad[c.column] = c.cell;
        // Alone, and as the second row after a good one: any row fails the
        // table.
        EXPECT_EQ(cfgtest::ParseRows(gSkillTemplateSetCreator, {bad}) != nullptr, c.loads);
        // One bad row fails the whole table, so ParseRows returns null even when a good row comes
        // first.
        EXPECT_EQ(cfgtest::ParseRows(gSkillTemplateSetCreator, {GoodSkill(), bad}) != nullptr, c.loads);
    }
    // A table without rows has nothing to fail.
    EXPECT_NE(cfgtest::ParseRows(gSkillTemplateSetCreator, {}), nullptr);
}

TEST(SkillTemplate, UnitsAndAnglesAreConvertedAtLoad)
{
    // Worked conversions: fly G is divided by 400 (800 → 2, 399 → 0), missile wait time and mini
    // stun time by 50 (120 → 2, 250 → 5), fly height and speed change by 20 (100 → 5, 61 → 3).
    // Negative and missing cells stay as they are.
    const struct {
        int32_t column;
        const char* cell;
        int32_t expected;
        // Defaults to filter type 1, under which the sector parameter is not converted.
        const char* filterType = "1";
    } cases[] = {
        {kSkillAttrFlyG, "399", 0},
        {kSkillAttrFlyG, "800", 2},
        {kSkillAttrFlyG, "-5", -5},
        {kSkillAttrFlyG, "", -1},
        {kSkillAttrMissleWaitTime, "120", 2},
        {kSkillAttrMissleWaitTime, "49", 0},
        {kSkillAttrFlyDist, "39", 1},
        {kSkillAttrFlyDist, "-40", -40},
        {kSkillAttrFlyHight, "100", 5},
        {kSkillAttrMiniStunTime, "250", 5},
        {kSkillContiChgSpeedVal, "-20", -20},
        {kSkillContiChgSpeedVal, "61", 3},
        // Degrees of a sector (filter type 2) become angle units.
        {kSkillAttrFilterParam1, "90", 16383, "2"},
        {kSkillAttrFilterParam1, "-90", -16383, "2"},
        {kSkillAttrFilterParam1, "360", 65535, "2"},
        {kSkillAttrFilterParam1, "2147483647", std::numeric_limits<int32_t>::max(), "2"},
        {kSkillAttrFilterParam1, "-2147483648", std::numeric_limits<int32_t>::min(), "2"},
        {kSkillAttrFilterParam1, "90", 90, "1"},
        {kSkillAttrFilterParam1, "90", 90, "3"},
        // Columns without a conversion keep their cells.
        {kSkillAttrCooldown, "1234", 1234},
        {kSkillAttrCommonCooldown, "999", 999},
    };
    std::vector<Row> rows;
    for (const auto& c : cases) {
        Row row = GoodSkill();
        row[c.column] = c.cell;
        // Each case gets its own row with its filter type, so a sector is converted only where the
        // type is 2. 90 × 65535 / 360 = 16383.75 truncates to 16383, 360 gives 65535, and the
        // int32 extremes stay at the limits instead of overflowing.
        row[kSkillAttrFilterType] = c.filterType;
        rows.push_back(row);
    }
    cfgtest::TablePtr t = cfgtest::ParseRows(gSkillTemplateSetCreator, rows);
    ASSERT_NE(t, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Case i sits in row i and is fetched with id i + 1; every row's id cell is 1, so the
        // lookup goes by position.
        const SCfgRowRef row = SGetSkillTemplateRow(t.get(), static_cast<int64_t>(i + 1));
        ASSERT_TRUE(row.IsValid());
        EXPECT_EQ(row.GetInt(cases[i].column), cases[i].expected) << i << ": '" << cases[i].cell << "'";
    }
}

TEST(SkillTemplate, RowsById)
{
    // All three rows carry id 1 in their cells, yet ids 1 to 3 reach rows 0 to 2, so the id works
    // as a 1-based row position.
    cfgtest::TablePtr t = cfgtest::ParseRows(gSkillTemplateSetCreator, {GoodSkill(), GoodSkill(), GoodSkill()});
    ASSERT_NE(t, nullptr);
    const struct {
        int64_t id;
        int32_t row;
    } cases[] = {{1, 0}, {3, 2}, {0, -1}, {-1, -1}, {4, -1}, {int64_t{1} << 32, -1}};
    // An id of 0, a negative id, one past the last row or one beyond 32 bits gives an invalid view
    // with row -1 and no table.
    for (const auto& c : cases) {
        const SCfgRowRef ref = SGetSkillTemplateRow(t.get(), c.id);
        EXPECT_EQ(ref.IsValid(), c.row >= 0) << c.id;
        EXPECT_EQ(ref.row, c.row) << c.id;
        EXPECT_EQ(ref.table != nullptr, c.row >= 0) << c.id;
    }
    // A null table also gives an invalid view.
    EXPECT_FALSE(SGetSkillTemplateRow(nullptr, 1).IsValid());
    // An empty view reads as absent.
    EXPECT_EQ(SGetSkillTemplateRow(t.get(), 9).GetInt(kSkillAttrStyle), -1);
    EXPECT_STREQ(SGetSkillTemplateRow(t.get(), 9).GetStr(kSkillAttrName), "");
}

// ---------------------------------------------------------------- skilllevel.txt

Row LevelChain(std::initializer_list<std::pair<int32_t, const char*>> ids)
{
    // Sets the id column of each listed level and leaves the other levels empty.
    Row row;
    for (const auto& [level, id] : ids)
        row[SSkillLevelIdColumn(level)] = id;
    return row;
}

TEST(SkillLevel, IndexMapsChainIdsToTheirRow)
{
    // In the cases below, ids up to 4000 are indexed while 4001, 0 and -3 are skipped. A row is
    // indexed only if its level-1 id is valid, and a later row overwrites an id that is already
    // mapped, so 11 points at row 3.
    cfgtest::TablePtr t = cfgtest::ParseRows(
        gSkillLvInfoSetCreator,
        {
            LevelChain({{1, "10"}, {2, "11"}, {3, "4001"}, {4, "0"}, {5, "-3"}, {100, "4000"}}),
            // Its level-1 id is no skill id: the row is not indexed at all.
            LevelChain({{1, "4001"}, {2, "20"}}),
            LevelChain({{1, ""}, {2, "21"}}),
            // A later row takes over an id (11) of an earlier one.
            LevelChain({{1, "30"}, {2, "11"}, {3, "1"}}),
        });
    ASSERT_NE(t, nullptr);
    auto* set = dynamic_cast<SSkillLvInfoSet*>(t.get());
    ASSERT_NE(set, nullptr);
    const struct {
        int64_t id;
        int32_t row;
    } cases[] = {{10, 0}, {4000, 0}, {11, 3}, {30, 3}, {1, 3}, {20, -1}, {21, -1}, {4001, -1},
                 {0, -1}, {-3, -1}, {2, -1}, {int64_t{1} << 33, -1}};
    // Each id maps to the row that holds it; a miss, including an id past 32 bits, returns -1.
    for (const auto& c : cases)
        EXPECT_EQ(set->GetRowOfSkill(c.id), c.row) << c.id;
}

// ---------------------------------------------------------------- mainskill.txt

Row Series(std::initializer_list<std::pair<int32_t, const char*>> subSkills)
{
    // A named series row with sub-skill n in column kMainSeriesSubSkill0 + n.
    Row row{{kMainSeriesName, "series"}};
    for (const auto& [n, id] : subSkills)
        row[kMainSeriesSubSkill0 + n] = id;
    return row;
}

TEST(MainSkill, SeriesPositionsAndCounts)
{
    // The second row holds only ids outside 1 to 4000, so it contributes nothing.
    cfgtest::TablePtr t = cfgtest::ParseRows(gMainSeriesRelationSetCreator,
                                             {
                                                 Series({{0, "5"}, {3, "7"}, {35, "4000"}}),
                                                 Series({{0, "0"}, {1, "4001"}, {2, "-1"}}),
                                                 Series({{2, "9"}, {1, "8"}, {5, "5"}}),
                                             });
    ASSERT_NE(t, nullptr);
    auto* set = dynamic_cast<SMainSeriesRelationSet*>(t.get());
    ASSERT_NE(set, nullptr);
    // Flat list: row order, then column order; 5 is listed twice.
    EXPECT_EQ(set->GetSubSkillList(), (std::vector<int32_t>{5, 7, 4000, 8, 9, 5}));
    // The series is the row index plus one, and the position is the index in the flat list: 7 is
    // at 1, 8 at 3, and 5 ends at 5 from the third row. An unindexed id gives series 0 and
    // position 65535.
    const struct {
        int64_t id;
        int32_t series;
        int32_t position;
    } cases[] = {
        {7, 1, 1},       {4000, 1, 2},
        {9, 3, 4},       {8, 3, 3},
        {5, 3, 5},       // the later row and position win
        {4001, 0, 65535}, {0, 0, 65535},
        {6, 0, 65535},   {-1, 0, 65535},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set->GetMainSeriesOfSkill(c.id), c.series) << c.id;
        EXPECT_EQ(set->GetSubSkillPosition(c.id), c.position) << c.id;
    }
    // Counts are taken per 0-based row of the ids indexed from that row; row 3 does not exist and
    // -1 is out of range.
    const int32_t counts[] = {3, 0, 3, 0};
    for (int32_t row = 0; row < 4; ++row)
        EXPECT_EQ(set->GetSubSkillCount(row), counts[row]) << row;
    EXPECT_EQ(set->GetSubSkillCount(-1), 0);
}

// The series is held in a byte: a skill of the 256th row must not wrap onto
// series 0 or 1.
TEST(MainSkill, RowsPastTheByteAreNotIndexed)
{
    // Row 254 becomes series 255, the largest byte value; row 255 would be series 256.
    std::vector<Row> rows(256, Series({}));
    rows[254] = Series({{0, "12"}});
    rows[255] = Series({{0, "13"}, {1, "12"}});
    cfgtest::TablePtr t = cfgtest::ParseRows(gMainSeriesRelationSetCreator, rows);
    ASSERT_NE(t, nullptr);
    auto* set = dynamic_cast<SMainSeriesRelationSet*>(t.get());
    // 12 keeps series 255 from row 254, because row 255's entries are dropped rather than
    // overwriting it; 13 appears only in row 255 and stays unknown.
    EXPECT_EQ(set->GetMainSeriesOfSkill(12), 255);
    EXPECT_EQ(set->GetMainSeriesOfSkill(13), 0);
    EXPECT_EQ(set->GetSubSkillPosition(13), 65535);
    EXPECT_EQ(set->GetSubSkillCount(255), 0);
    EXPECT_EQ(set->GetSubSkillList(), std::vector<int32_t>{12});
}

// ---------------------------------------------------------------- profseriesskill.txt

Row Prof(const char* prof, const char* series, std::initializer_list<const char*> mainSeries = {})
{
    // Profession and series cells, then the main series from column 0 onward in the order given.
    Row row{{kProfMainProf, prof}, {kProfMainSeries, series}};
    int32_t n = 0;
    for (const char* m : mainSeries)
        row[kProfMainMainSeries0 + n++] = m;
    return row;
}

TEST(ProfSeriesSkill, RowsMustNameAProfessionOfSeriesZero)
{
    // Each bad row follows a valid profession-0 row; only professions 0 to 4 with series 0 load.
    const struct {
        const char* what;
        Row row;
        bool loads;
    } cases[] = {
        {"profession 4", Prof("4", "0"), true},
        {"series 1", Prof("1", "1"), false},
        {"series missing", Prof("1", ""), false},
        {"profession 5", Prof("5", "0"), false},
        {"profession -1", Prof("-1", "0"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cfgtest::ParseRows(gProfMainSeriesRelationSetCreator, {Prof("0", "0"), c.row}) != nullptr, c.loads);
    }
}

TEST(ProfSeriesSkill, MainSeriesOfAProfession)
{
    cfgtest::TablePtr t = cfgtest::ParseRows(gProfMainSeriesRelationSetCreator,
                                             {
                                                 Prof("1", "0", {"3", "-2", "0", "7"}),
                                                 Prof("2", "0", {"1"}),
                                                 // A later row of a profession replaces the earlier one.
                                                 Prof("2", "0", {"4", "5"}),
                                             });
    ASSERT_NE(t, nullptr);
    auto* set = dynamic_cast<SProfSkillMainSeriesRelationSet*>(t.get());
    ASSERT_NE(set, nullptr);
    // n is the column index, not a count of valid entries: profession 1's cells 3, -2, 0, 7 put 7
    // at n = 3. An n outside 0 to 9, an unknown profession or a series other than 0 reads 0.
    const struct {
        int32_t prof, series, n, value;
    } cases[] = {
        {1, 0, 0, 3}, {1, 0, 1, 0},  // a negative cell reads 0
        {1, 0, 3, 7}, {1, 0, 9, 0},  {1, 0, 10, 0}, {1, 0, -1, 0},
        {2, 0, 0, 4}, {2, 0, 1, 5},  {1, 1, 0, 0},  {0, 0, 0, 0}, {5, 0, 0, 0}, {-1, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set->GetMainSeries(c.prof, c.series, c.n), c.value) << c.prof << " " << c.series << " " << c.n;
    // The count takes only positive cells: 3 and 7 for profession 1, and 4 and 5 from profession
    // 2's replacing row.
    EXPECT_EQ(set->GetMainSeriesCount(1, 0), 2);
    EXPECT_EQ(set->GetMainSeriesCount(2, 0), 2);
    EXPECT_EQ(set->GetMainSeriesCount(1, 1), 0);
    EXPECT_EQ(set->GetMainSeriesCount(0, 0), 0);
    EXPECT_EQ(set->GetMainSeriesCount(7, 0), 0);
    // GetProfRow gives the row that won, 2 for profession 2; a profession without a row gives -1.
    EXPECT_EQ(set->GetProfRow(2, 0), 2);
    EXPECT_EQ(set->GetProfRow(0, 0), -1);
}

// ---------------------------------------------------------------- skllrtcfg.txt

TEST(SkillRtCfg, LevelLookupsClampToTheLastRow)
{
    // Row L - 1 holds level L, with damage 100 + L.
    std::vector<Row> rows;
    for (int level = 1; level <= 3; ++level)
        rows.push_back({{kSkillLvDmg, std::to_string(100 + level)}});
    cfgtest::TablePtr t = cfgtest::ParseRows(gSkillLvRtCfgCreator, rows);
    ASSERT_NE(t, nullptr);
    auto* cfg = dynamic_cast<SSkillLvRtCfg*>(t.get());
    ASSERT_NE(cfg, nullptr);
    const struct {
        int64_t level;
        int32_t row;
        int32_t dmg;
    } cases[] = {{1, 0, 101}, {3, 2, 103}, {4, 2, 103}, {1000, 2, 103}, {int64_t{1} << 40, 2, 103},
                 {0, -1, -1}, {-1, -1, -1}};
    // Levels past the last row clamp to it, even 2^40; level 0 and below have no row and read -1.
    for (const auto& c : cases) {
        EXPECT_EQ(cfg->GetLevelRow(c.level), c.row) << c.level;
        EXPECT_EQ(cfg->GetLevelInt(kSkillLvDmg, c.level), c.dmg) << c.level;
    }
    // A column index equal to the column count is out of range and reads -1.
    EXPECT_EQ(cfg->GetLevelInt(kSkillLvRtColumnCount, 1), -1);

    cfgtest::TablePtr empty = cfgtest::ParseRows(gSkillLvRtCfgCreator, {});
    ASSERT_NE(empty, nullptr);
    // An empty table has no last row to clamp to, so even level 1 gives -1.
    EXPECT_EQ(dynamic_cast<SSkillLvRtCfg*>(empty.get())->GetLevelRow(1), -1);
}

// ---------------------------------------------------------------- missletemplate.txt

TEST(MissleTemplate, ChangeAnglesAreScannedLikeAFormattedRead)
{
    // Up to four comma-separated ints are read. Leading blanks and a plus sign are accepted,
    // scanning stops at the first text that is not a comma followed by a number, a fifth value is
    // ignored, and out-of-range values saturate at the int32 limits.
    const struct {
        const char* text;
        int32_t count;
        std::vector<int32_t> values;
    } cases[] = {
        {"30,60", 2, {30, 60}},
        {"1,2,3,4", 4, {1, 2, 3, 4}},
        {"1,2,3,4,5", 4, {1, 2, 3, 4}},
        {"", 0, {}},
        {"x", 0, {}},
        {"-5", 1, {-5}},
        {" 7, +8", 2, {7, 8}},
        {"7 ,8", 1, {7}},
        {"7,", 1, {7}},
        {"7,,8", 1, {7}},
        {"12ab,3", 1, {12}},
        {"99999999999,-99999999999", 2, {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}},
    };
    for (const auto& c : cases) {
        // Zeroed, though only the first count values are compared.
        int32_t out[4] = {0, 0, 0, 0};
        EXPECT_EQ(SScanChgAngles(c.text, out), c.count) << c.text;
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(out[i], c.values[i]) << c.text << " " << i;
    }
    int32_t out[4];
    // A null text scans nothing.
    EXPECT_EQ(SScanChgAngles(nullptr, out), 0);
}

// A motion table with the move lines "arc" (0) and "spiral" (1).
struct MoveLines {
    MoveLines()
    {
        // sct_writer.py writes the motion file from the JSON, and only its move lines are parsed;
        // the bytes are read while the temporary directory is still in scope.
        zktest::TempDir dir;
        const std::string out = dir / "moveline.sct";
        const std::string json = "{\"version\":2,\"groups\":[{\"name\":\"lines\",\"actions\":["
                                 "{\"name\":\"arc\",\"frames\":4},{\"name\":\"spiral\",\"frames\":6}]}]}";
        EXPECT_EQ(zktest::RunTool("sct_writer.py", {out}, json).exitCode, 0);
        const std::string bytes = zktest::ReadFile(out);
        table.ParseMoveLines(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    SNpcMotionTable table;
};

// The generic parse, then the missile step with the given motion table.
cfgtest::TablePtr ParseMissles(const std::vector<Row>& rows, const SNpcMotionTable* motions)
{
    // Create returns a raw table, which is released by hand on failure and handed to TablePtr only
    // on success.
    ILogicCfg* t = gMissleTemplateSetCreator.Create();
    auto* set = static_cast<SMissleTemplateSet*>(t);
    set->SetText(cfgtest::Dup(cfgtest::TabText(gMissleTemplateSetCreator, rows)), true);
    // The qualified call runs the base tab parse without virtual dispatch, so BuildRecords is
    // called here, once, with the given motion table.
    if (!set->STabConfigHelper::Parse(nullptr) || !set->BuildRecords(motions)) {
        t->Release();
        return nullptr;
    }
    return cfgtest::TablePtr(t);
}

TEST(MissleTemplate, MotionRecordsNameAMoveLine)
{
    MoveLines lines;
    ASSERT_EQ(lines.table.GetMoveLineCount(), 2);
    cfgtest::TablePtr t = ParseMissles(
        {
            {{kMissleColideChgAngle, "30,60"}, {kMissleComMoveLine, "spiral"}},
            {{kMissleColideChgAngle, "1,2,3,4"}, {kMissleComMoveLine, "arc"}},
            {{kMissleComMoveLine, "unknown"}},
            {},
        },
        &lines.table);
    ASSERT_NE(t, nullptr);
    auto* set = dynamic_cast<SMissleTemplateSet*>(t.get());
    ASSERT_NE(set, nullptr);
    const struct {
        int32_t row;
        int32_t count;
        int32_t first, second;
        int32_t motion;
    } cases[] = {{0, 2, 30, 60, 1}, {1, 4, 1, 2, 0}, {2, 0, 0, 0, -1}, {3, 0, 0, 0, -1}, {4, 0, 0, 0, -1},
                 {-1, 0, 0, 0, -1}};
    for (const auto& c : cases) {
        const SMissleMotionRecord rec = set->GetMotionRecord(c.row);
        EXPECT_EQ(rec.count, c.count) << c.row;
        EXPECT_EQ(rec.motionId, c.motion) << c.row;
        if (c.count >= 2) {
            EXPECT_EQ(rec.values[0], c.first) << c.row;
            EXPECT_EQ(rec.values[1], c.second) << c.row;
        }
    }
}

TEST(MissleTemplate, UnitsAreConvertedAlwaysOrOnlyWhenSet)
{
    MoveLines lines;
    const struct {
        int32_t column;
        const char* cell;
        int32_t expected;
    } cases[] = {
        // Always: a missing cell reads -1 and so becomes 0.
        {kMissleSpeed, "2000", 100},           {kMissleSpeed, "", 0},
        {kMissleSpeed, "-39", -1},             {kMissleAccelerate, "-800", -2},
        {kMissleAccelerateEx, "16000", 2},     {kMissleSpeedMax, "40", 2},
        {kMissleSpeedMin, "19", 0},            {kMissleZSpeed, "60", 3},
        {kMissleZAcceleration, "1200", 3},     {kMissleMaxFlyedG, "400", 1},
        {kMissleFollowChgAngleLimit, "", 0},   {kMissleFollowChgAngleLimit, "150", 3},
        // Only a positive time is converted.
        {kMissleLifetime, "2000", 40},         {kMissleLifetime, "", -1},
        {kMissleLifetime, "-100", -100},       {kMissleDamageInterval, "250", 5},
        {kMissleStartWaitTime, "0", 0},        {kMissleCollideRangeScaleSpeed, "100", 5},
        {kMissleReviveTime, "-1", -1},         {kMissleReviveTime, "49", 0},
        // Others stay.
        {kMissleMaxFlyedDist, "1500", 1500},
    };
    // Speed is always converted: 2000 / 20 = 100, and accelerate -800 / 400 = -2. In the second
    // group only positive cells are divided (lifetime 2000 → 40, damage interval 250 → 5), while
    // 0, -1 and -100 stay.
    std::vector<Row> rows;
    for (const auto& c : cases)
        rows.push_back({{c.column, c.cell}});
    cfgtest::TablePtr t = ParseMissles(rows, &lines.table);
    ASSERT_NE(t, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Missile rows are fetched by 1-based id, and the view echoes the requested id even when
        // no row exists.
        const SMissleRowRef ref = SGetMissleTemplateRow(t.get(), static_cast<int64_t>(i + 1));
        ASSERT_TRUE(ref.IsValid());
        EXPECT_EQ(ref.id, static_cast<int32_t>(i + 1));
        EXPECT_EQ(ref.GetInt(cases[i].column), cases[i].expected) << i << ": '" << cases[i].cell << "'";
    }
    const SMissleRowRef none = SGetMissleTemplateRow(t.get(), static_cast<int64_t>(std::size(cases) + 1));
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.id, static_cast<int32_t>(std::size(cases) + 1));
}

TEST(MissleTemplate, FailsOnlyWithoutTheMotionTable)
{
    MoveLines lines;
    // No rows is no failure.
    EXPECT_NE(ParseMissles({}, &lines.table), nullptr);
    // Any row needs the motion table, so a null one fails the build.
    EXPECT_EQ(ParseMissles({{{kMissleSpeed, "20"}}}, nullptr), nullptr);
    // Without a manager there is no "MotionCfg" to find.
    ASSERT_EQ(gLogicCfgMgr, nullptr);
    EXPECT_EQ(cfgtest::ParseRows(gMissleTemplateSetCreator, {{{kMissleSpeed, "20"}}}), nullptr);
}

// ---------------------------------------------------------------- skillenhance.txt

TEST(SkillEnhance, RowsById)
{
    // One enhance row with a name, an int effect cell and a string effect cell.
    cfgtest::TablePtr t = cfgtest::ParseRows(
        gSkillEnhanceSetCreator,
        {{{kSkillEnhanceNameColumn, "quick"}, {SSkillEnhanceEffectColumn(0, 0), "5"}, {SSkillEnhanceEffectColumn(1, 3), "s"}}});
    ASSERT_NE(t, nullptr);
    const SCfgRowRef row = SGetSkillEnhanceRow(t.get(), 1);
    ASSERT_TRUE(row.IsValid());
    EXPECT_STREQ(row.GetStr(kSkillEnhanceNameColumn), "quick");
    EXPECT_EQ(row.GetInt(SSkillEnhanceEffectColumn(0, 0)), 5);
    EXPECT_STREQ(row.GetStr(SSkillEnhanceEffectColumn(1, 3)), "s");
    // An unset int column reads -1.
    EXPECT_EQ(row.GetInt(kSkillEnhanceStatusId), -1);
    // Ids 2 and 0 fall outside the single row.
    EXPECT_FALSE(SGetSkillEnhanceRow(t.get(), 2).IsValid());
    EXPECT_FALSE(SGetSkillEnhanceRow(t.get(), 0).IsValid());
}

// ---------------------------------------------------------------- the sample game

class SkillSampleTables : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override
    {
        // The client list, loaded after the logic tables, is released first.
        SReleaseClientCfgList();
        SReleaseLogicCfg();
    }
};

// Runs each sample test twice: true reads loose files and false reads bundles, as the suite names
// show.
INSTANTIATE_TEST_SUITE_P(Modes, SkillSampleTables, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Loose" : "Bundles"; });

// The sample's skill tables load with every other table and answer through
// the client's reader block.
TEST_P(SkillSampleTables, LoadAndAnswerThroughTheReaderBlock)
{
    // GameFolder prepares the sample game in the chosen mode; the logic tables are loaded before
    // the client list.
    zktest::GameFolder game(GetParam());
    ASSERT_TRUE(SInitLogicCfg());
    ASSERT_TRUE(SInitClientCfgList());

    // Every skill table is registered under its name.
    for (const char* name : {kSkillTemplateName, kSkillLevelName, kMainSkillName, kProfSeriesSkillName, kTalentName,
                             kTalentGroupName, kSkillRtCfgName, kSkillEffectGroupName, kMissleTemplateName,
                             kSkillEnhanceName})
        EXPECT_NE(SGetCfgByName(name), nullptr) << name;

    // These lookups take no table argument and read the loaded sample.
    const SCfgRowRef slash = SGetSkillTemplateRow(1);
    ASSERT_TRUE(slash.IsValid());
    EXPECT_STREQ(slash.GetStr(kSkillAttrName), "Slash");
    const SCfgRowRef sweep = SGetSkillTemplateRow(3);
    EXPECT_EQ(sweep.GetInt(kSkillAttrFilterParam1), 16383);  // 90 degrees
    EXPECT_EQ(sweep.GetInt(kSkillAttrFlyG), 10);             // 4000 / 400
    EXPECT_EQ(SGetSkillTemplateRow(2).GetInt(kSkillAttrMissleWaitTime), 2);  // 100 ms

    ASSERT_NE(SGetMainSeriesRelationSet(), nullptr);
    EXPECT_EQ(SGetMainSeriesRelationSet()->GetMainSeriesOfSkill(3), 1);
    EXPECT_EQ(SGetMainSeriesRelationSet()->GetMainSeriesOfSkill(5), 3);
    ASSERT_NE(SGetProfSkillMainSeriesRelationSet(), nullptr);
    EXPECT_EQ(SGetProfSkillMainSeriesRelationSet()->GetMainSeries(1, 0, 0), 1);
    EXPECT_EQ(SGetProfSkillMainSeriesRelationSet()->GetMainSeriesCount(3, 0), 3);
    ASSERT_NE(SGetSkillLvInfoSet(), nullptr);
    EXPECT_EQ(SGetSkillLvInfoSet()->GetRowOfSkill(2), 1);
    EXPECT_EQ(SGetSkillLvRtInt(kSkillLvDmg, 1), 100);
    // Level 99 must read the same as level 5, since lookups past the last row clamp.
    EXPECT_EQ(SGetSkillLvRtInt(kSkillLvDmg, 99), SGetSkillLvRtInt(kSkillLvDmg, 5));
    EXPECT_EQ(SGetSkillLvRtInt(kSkillLvDmg, 0), -1);

    const SMissleRowRef bolt = SGetMissleTemplateRow(1);
    ASSERT_TRUE(bolt.IsValid());
    EXPECT_EQ(bolt.GetInt(kMissleSpeed), 100);   // 2000 per second
    EXPECT_EQ(bolt.GetInt(kMissleLifetime), 40);  // 2000 ms
    ASSERT_NE(SGetMissleTemplateSet(), nullptr);
    // GetMotionRecord takes a 0-based row, so this is the second missile: two change angles and
    // motion -1.
    EXPECT_EQ(SGetMissleTemplateSet()->GetMotionRecord(1).count, 2);
    EXPECT_EQ(SGetMissleTemplateSet()->GetMotionRecord(1).motionId, -1);
    EXPECT_TRUE(SGetSkillEnhanceRow(2).IsValid());
    // The SCfgGet functions take a column, a table and a 0-based row.
    EXPECT_STREQ(SCfgGetStr(kTalentGroupNameColumn, SGetTalentGroupTable(), 0), "Blademaster");
    EXPECT_EQ(SCfgGetInt(kTalentParentGroupId, SGetTalentTable(), 2), 2);
    EXPECT_EQ(SCfgGetRowCount(SGetSkillEffectGroupTable()), 1);
}

// A skill table that fails its checks fails the start-up under its name.
TEST_P(SkillSampleTables, BadTableFailsTheStartUp)
{
    // The log callback captures nothing, so it reaches this vector through a static pointer.
    std::vector<std::string> lines;
    static std::vector<std::string>* log = nullptr;
    log = &lines;
    SSetLogicCfgLog([](const char* line) { log->push_back(line); });
    const struct {
        const char* file;
        const char* text;
        const char* line;
    } cases[] = {
        {"settings/skill/profseriesskill.txt", "prof_main_prof\tprof_main_series\r\n0\t0\r\n1\t1\r\n",
         "ProfSeriesSkill Cfg Load Failed"},
        {"settings/skill/skilltemplate.txt", nullptr, "SkillTemplate Cfg Load Failed"},
        {"settings/skill/missletemplate.txt", nullptr, "MissleTemplate Cfg Load Failed"},
    };
    // Each case gets a fresh sample folder, then overwrites one file (a profession row with series
    // 1) or deletes it; start-up must fail and log only that table's line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        lines.clear();
        zktest::GameFolder game(GetParam());
        if (c.text != nullptr)
            zktest::WriteFile(c.file, c.text);
        else
            std::remove(c.file);
        EXPECT_FALSE(SInitLogicCfg());
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        SReleaseLogicCfg();
    }
    // Clears the callback, which would otherwise push into a vector that no longer exists.
    SSetLogicCfgLog(nullptr);
}

} // namespace
