/*
 * Checks the creature, pet-fight and mount config tables against their declared layouts and parsed
 * behaviour, using the cfgtest helpers to build tab-separated or INI text from cell maps and parse
 * it with the real creators. The declaration tests compare column and key names, types and
 * positions with fixed lists, so adding, removing or reordering a column in the header fails here
 * first. The row and index tests parse small hand-built tables, then query the row lookups and the
 * per-table indexes built after parsing, including out-of-range ids, short rows, bad cells and a
 * second parse. The start-up tests load the whole logic and client config lists once per folder
 * mode and release both afterwards so that each run starts empty.
 */
#include "config/pet_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/cfg_startup.h"
#include "tests/config/cfg_test_util.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

// The pet and mount tables: columns and keys in order, short rows, the
// indexes built after parsing, the row lookups, and the sample tables
// loading at start-up.

namespace {

using cfgtest::Row;

// ---------------------------------------------------------------- declarations

TEST(PetTables, ColumnsInOrder)
{
    // Each entry names a creator, a number repeated for every entry of that creator, a column
    // position, the header name expected there and sometimes a type. Positions are spot-checked at
    // computed offsets such as kCrtAttrPassiveSkill0 + 8, so inserting a column inside a repeated
    // block shows up as a wrong name at that offset.
    cfgtest::ExpectColumns({
        {&gCreatureTemplateSetCreator, 87, kCrtAttrId, "creature_attr_id", kCfgColInt},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrName, "creature_attr_name", kCfgColStr},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrSquareIcon, "creature_attr_square_icon", kCfgColStr},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrColor, "creature_attr_color", kCfgColInt},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrPassiveSkill0 + 8, "creature_attr_passive_skill_8"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrPassiveSkillP, "creature_attr_passive_skill_p"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrManualSkill0 + 3, "creature_attr_manual_skill_3"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrLifetime0 + 4, "creature_attr_lifetime_4"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrBaseNpcId, "creature_attr_base_npc_id"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrBaseRandP0 + 4, "creature_attr_base_randp_4"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrBaseRandPRange0, "creature_attr_base_randp_0_range"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrHold0 + 2, "creature_attr_hold_2"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrHoldRange0 + 4, "creature_attr_hold_4_range"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrMonsFitExtraP, "creature_attr_mons_fitextra_p"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrBaseFitP0, "creature_attr_base_fitp_0"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrBaseFitPRange0 + 4, "creature_attr_base_fitp_4_range"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrBaseFitPExtra, "creature_attr_base_fitp_extra"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrNpcTemplateId0 + 1, "creature_attr_npc_template_id1"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrNpcTemplateIdRange0, "creature_attr_npc_template_id0_range"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrBaseAttr0 + 5, "creature_attr_base_attr_5"},
        {&gCreatureTemplateSetCreator, 87, kCrtAttrFitAttr0, "creature_attr_fit_attr_0"},
        {&gCreatureTemplateSetCreator, 87, kCrtFightNormalNpc, "creature_fight_normal_npc"},
        {&gCreatureTemplateSetCreator, 87, kCrtFightVariationNpc, "creature_fight_variation_npc"},
        {&gCreatureLevelUpAttrCreator, 3, kCrtLvExpLow, "create_exp_low"},
        {&gCrtSkillEffectCfgCreator, 5, kCrtSkillEffectDesc, "crtskilleffect_desc", kCfgColStr},
        {&gCrtSkillEffectCfgCreator, 5, kCrtSkillEffectChgVal, "crtskilleffect_skill_chgval"},
        {&gCrtSkillDamageCfgCreator, 19, kCrtDamageWeight, "crtskilldamage_weight"},
        {&gCrtSkillDamageCfgCreator, 19, kCrtDamageVariable0 + 6, "crtskilldamage_variable6"},
        {&gCrtSkillDamageCfgCreator, 19, kCrtDamageRound0, "crtskilldamage_round0"},
        {&gCrtAwardCfgCreator, 6, kCrtAwardItem, "crtaward_awarditem", kCfgColStr},
        {&gCrtAwardCfgCreator, 6, kCrtAwardItemIsBind, "crtaward_awarditem_isbind", kCfgColInt},
        {&gCrtAwardCfgCreator, 6, kCrtAwardItemIcon, "crtaward_awarditem_icon", kCfgColStr},
        {&gCrtAwardCfgCreator, 6, kCrtAwardItemTips, "crtaward_awarditem_tips", kCfgColStr},
        {&gCrtFightAwardCfgCreator, 3, kCrtFightAwardRankParam, "crtfgtaward_rank_param"},
        {&gCrtFightCostCfgCreator, 2, kCrtFightCostIncreaseParam, "crtfgtcost_increase_param"},
        {&gRideCfgCreator, 56, kRideIcon, "ride_icon", kCfgColStr},
        {&gRideCfgCreator, 56, kRideDesc, "ride_desc", kCfgColStr},
        {&gRideCfgCreator, 56, kRideNameCol, "ride_name", kCfgColStr},
        {&gRideCfgCreator, 56, kRideSkillGroupId, "ride_skill_groupid"},
        {&gRideCfgCreator, 56, kRideBaseAttr0, "ride_base_attr_0"},
        {&gRideCfgCreator, 56, kRideBaseProb0 + 5, "ride_base_prob_5"},
        {&gRideCfgCreator, 56, kRideBaseRp0, "ride_base_rp_0"},
        {&gRideCfgCreator, 56, kRideAppendAttr0, "ride_append_attr_0"},
        {&gRideCfgCreator, 56, kRideAppendMinAttr0 + 5, "ride_append_min_attr_5"},
        {&gRideCfgCreator, 56, SRideRpChgLvColumn(0), "ride_rp_chg_0_lv"},
        {&gRideCfgCreator, 56, SRideRpChgRpColumn(1), "ride_rp_chg_1_rp"},
        {&gRideCfgCreator, 56, SRideRpChgStatusColumn(2), "ride_rp_chg_2_status"},
        {&gRideCfgCreator, 56, kRideGroupId, "ride_group_id"},
        {&gRideCfgCreator, 56, kRideGroupGenRate, "ride_group_genrate"},
        {&gRideFeedCfgCreator, 5, kRideFeedFailedMax, "ride_feed_failed_max"},
        {&gRideSkillCfgCreator, 5, kRideSkillDesc, "rideskill_desc", kCfgColStr},
        {&gRideSkillCfgCreator, 5, kRideSkillBelongProf, "rideskill_belong_prof"},
        {&gRideSkillGrpCfgCreator, 11, kRideSkillGrpCntWeight0 + 9, "rideskillgrp_skillcnt_weight9"},
    });
    // The creators carry fixed relative paths, so renaming a data file under ./settings/npc also
    // means changing these expectations.
    EXPECT_EQ(gCreatureTemplateSetCreator.GetPath(), "./settings/npc/creature.txt");
    EXPECT_EQ(gRideFeedCfgCreator.GetPath(), "./settings/npc/ridefeed.txt");
}

// One expected INI key: the creator, a section position, a key position inside that section, the
// key name and its column type.
struct KeyCase {
    const SIniConfigCreator* creator;
    int32_t section;
    int32_t key;
    const char* name;
    int32_t type;
};

TEST(PetTables, IniKeysInOrder)
{
    const auto& crt = gCreatureCfgCreator.GetSections();
    const char* const crtSections[] = {"CreatureCommonVar", "CreatureFitLv", "CreatureFitProb", "Creaturegrew",
                                       "CreatureFitFaild", "CreatureMixTimes", "CreatureFitConst",
                                       "CreatureOpenGrid", "CreatureReset", "CreatureUpFit", "CreatureLog",
                                       "CreatureFight", "CreatureStudySkill"};
    // Key counts, parallel to crtSections: CreatureCommonVar must declare 30 keys and
    // CreatureStudySkill 3, so adding a key to a section means changing its count here as well.
    const size_t crtKeys[] = {30, 20, 6, 6, 8, 2, 6, 24, 7, 6, 2, 27, 3};
    // ASSERT stops the test before the loop if the section count no longer matches
    // kCrtCfgSectionCount.
    ASSERT_EQ(crt.size(), static_cast<size_t>(kCrtCfgSectionCount));
    for (size_t s = 0; s < crt.size(); ++s) {
        EXPECT_EQ(crt[s].name, crtSections[s]);
        EXPECT_EQ(crt[s].keys.size(), crtKeys[s]) << crtSections[s];
    }
    // Only the first section's name and the key counts of two ride sections are checked; the key
    // names follow in the cases below.
    const auto& ride = gRideCfgCommonCreator.GetSections();
    ASSERT_EQ(ride.size(), static_cast<size_t>(kRideCfgSectionCount));
    EXPECT_EQ(ride[kRideCfgComVal].name, "RideComVal");
    EXPECT_EQ(ride[kRideCfgOpenGrid].keys.size(), 11u);
    EXPECT_EQ(ride[kRideCfgReplaceSkill].keys.size(), 10u);

    // Some keys are addressed by raw position rather than a named constant. The names are not
    // always zero-based: mix-times key 0 is "mixtimes1_needlv" and key 1 is "mixtimes2_needlv",
    // while open-grid key kCrtOpenGridMustOpen1 + 7 is "study_mustopen_cnt_8".
    const KeyCase cases[] = {
        {&gCreatureCfgCreator, kCrtCfgCommonVar, kCrtMixCost, "mix_cost", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgCommonVar, kCrtMaxExtendNum, "max_extend_num", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgCommonVar, kCrtExtractSkillItemId, "extract_skill_itemid", kCfgColStr},
        {&gCreatureCfgCreator, kCrtCfgCommonVar, kCrtSelfMixItemId, "selfmix_itemid", kCfgColStr},
        {&gCreatureCfgCreator, kCrtCfgCommonVar, kCrtUnbindCntLmt, "unbind_cnt_lmt", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgFitLv, kCrtFitUpdate0 + 9, "fitupdate9", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgFitLv, kCrtFitUpdateAdd0, "fitupdate_add0", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgGrew, 5, "attr5", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgFitFaild, kCrtFitFaildDegradeLv0 + 3, "degrade_lv3", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgMixTimes, 0, "mixtimes1_needlv", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgMixTimes, 1, "mixtimes2_needlv", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgOpenGrid, kCrtOpenGridSkillCnt1, "skill_cnt_1", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgOpenGrid, kCrtOpenGridMustOpen1 + 7, "study_mustopen_cnt_8", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgOpenGrid, kCrtOpenGridMustClose1, "study_mustclose_cnt_1", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgReset, kCrtLockSkillItemId, "lock_skill_item_id", kCfgColStr},
        {&gCreatureCfgCreator, kCrtCfgReset, kCrtResetStoneDefVal, "resetstone_def_val", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgReset, kCrtHighResetPearlId, "high_reset_pearl_id", kCfgColStr},
        {&gCreatureCfgCreator, kCrtCfgUpFit, kCrtUpFitItemId0 + 2, "fit_useitem_id2", kCfgColStr},
        {&gCreatureCfgCreator, kCrtCfgLog, kCrtLogResetNeed, "log_reset_need", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgFight, kCrtEnableChallengeCnt, "enablechallenge_cnt", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgFight, kCrtFightAwardRankLower, "fight_award_ranklower", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgFight, kCrtContinueWinNeedCnt0 + 4, "continuewin_sysprompt_needcnt4",
         kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgFight, kCrtContinueWinStringId0, "continuewin_sysprompt_stringid0",
         kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgFight, kCrtReawardWeekday0 + 1, "reaward_weekday1", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgFight, kCrtReawardHourTime0 + 1, "reaward_hourtime1", kCfgColInt},
        {&gCreatureCfgCreator, kCrtCfgStudySkill, 2, "studyskill_lock_costib2", kCfgColInt},
        {&gRideCfgCommonCreator, kRideCfgComVal, 4, "normal_skillitem4", kCfgColStr},
        {&gRideCfgCommonCreator, kRideCfgOpenGrid, 0, "skill_cnt_0", kCfgColInt},
        {&gRideCfgCommonCreator, kRideCfgOpenGrid, 10, "skill_cnt_10", kCfgColInt},
        {&gRideCfgCommonCreator, kRideCfgReplaceSkill, 9, "replace_weight9", kCfgColInt},
    };
    for (const KeyCase& c : cases) {
        // Looks the key up by section position, then by key position, exactly as the getters index
        // them.
        const SCfgColumn& key =
            c.creator->GetSections()[static_cast<size_t>(c.section)].keys[static_cast<size_t>(c.key)];
        EXPECT_EQ(key.name, c.name);
        EXPECT_EQ(key.type, c.type) << c.name;
        // String keys must reserve kPetCfgTextMax + 1 bytes; for integer keys the size is not
        // checked.
        if (c.type == kCfgColStr) {
            EXPECT_EQ(key.size, kPetCfgTextMax + 1) << c.name;
        }
    }
}

// Texts keep 64 characters; numbers are read by section and key number.
TEST(PetTables, IniValuesBySectionAndKey)
{
    // Seventy characters, longer than what a text value keeps, so the check below sees it cut to
    // its first 64.
    const std::string longId(70, '7');
    // CRLF line endings, sections given out of declared order with some left out entirely, and
    // only a few keys per section.
    cfgtest::TablePtr crt = cfgtest::ParseIni(
        gCreatureCfgCreator, "[CreatureCommonVar]\r\nmix_cost=2500\r\nexpand_itemid=" + longId +
                                 "\r\n[CreatureFight]\r\nenablechallenge_buycnt=4\r\n"
                                 "[CreatureStudySkill]\r\nstudyskill_lock_costib1=30\r\n");
    ASSERT_NE(crt, nullptr);
    EXPECT_EQ(SIniCfgGetInt(crt.get(), kCrtCfgCommonVar, kCrtMixCost), 2500);
    EXPECT_EQ(SIniCfgGetStr(crt.get(), kCrtCfgCommonVar, kCrtExpandItemId), longId.substr(0, 64));
    EXPECT_EQ(SIniCfgGetInt(crt.get(), kCrtCfgFight, kCrtEnableChallengeBuyCnt), 4);
    // enablechallenge_cnt is absent from the text, and an absent integer key reads -1.
    EXPECT_EQ(SIniCfgGetInt(crt.get(), kCrtCfgFight, kCrtEnableChallengeCnt), -1);
    // Raw key 1 of CreatureStudySkill is studyskill_lock_costib1, matching key 2 being costib2 in
    // the name cases above.
    EXPECT_EQ(SIniCfgGetInt(crt.get(), kCrtCfgStudySkill, 1), 30);
    // CreatureReset never appears in the text; an absent string key reads as the empty string
    // rather than null.
    EXPECT_STREQ(SIniCfgGetStr(crt.get(), kCrtCfgReset, kCrtBaseResetStoneId), "");

    cfgtest::TablePtr ride =
        cfgtest::ParseIni(gRideCfgCommonCreator, "[RideComVal]\r\nnormal_skillitem2=3003\r\n"
                                                 "[RideOpenGrid]\r\nskill_cnt_10=7\r\n");
    ASSERT_NE(ride, nullptr);
    // The value looks numeric but is declared as text, so it comes back as the string "3003".
    EXPECT_STREQ(SIniCfgGetStr(ride.get(), kRideCfgComVal, 2), "3003");
    EXPECT_STREQ(SIniCfgGetStr(ride.get(), kRideCfgComVal, 0), "");
    EXPECT_EQ(SIniCfgGetInt(ride.get(), kRideCfgOpenGrid, 10), 7);
}

// ---------------------------------------------------------------- rows

TEST(PetTables, ShortTemplateRowReadsAsMissingCells)
{
    // The file has every column, but the second row stops after its name.
    std::string text = cfgtest::TabText(gCreatureTemplateSetCreator,
                                        {{{kCrtAttrId, "1"}, {kCrtAttrName, "Wolf"}, {kCrtAttrIcon, "w.png"},
                                          {kCrtAttrHold0 + 4, "180"}, {kCrtFightVariationNpc, "9"}}});
    // A hand-written second row holding only the id and name cells, ended like the generated rows
    // with CRLF.
    text += "2\tBoar\r\n";
    cfgtest::TablePtr t = cfgtest::ParseTab(gCreatureTemplateSetCreator, text);
    ASSERT_NE(t, nullptr);
    // The short row still counts as a row; it is not dropped.
    ASSERT_EQ(SCfgGetRowCount(t.get()), 2);

    const SCfgTableRow full = SCfgTableRowById(t.get(), 1);
    ASSERT_TRUE(full);
    EXPECT_EQ(full.GetInt(kCrtAttrHold0 + 4), 180);
    EXPECT_EQ(full.GetInt(kCrtFightVariationNpc), 9);
    EXPECT_STREQ(full.GetStr(kCrtAttrIcon), "w.png");

    const SCfgTableRow shortRow = SCfgTableRowById(t.get(), 2);
    ASSERT_TRUE(shortRow);
    EXPECT_STREQ(shortRow.GetStr(kCrtAttrName), "Boar");
    // Cells past the end of a short row read like empty cells: "" for text here and -1 for the
    // numbers checked below.
    EXPECT_STREQ(shortRow.GetStr(kCrtAttrIcon), "");
    EXPECT_STREQ(shortRow.GetStr(kCrtAttrSquareIcon), "");
    for (int32_t column : {static_cast<int32_t>(kCrtAttrType), static_cast<int32_t>(kCrtAttrHold0 + 4),
                           static_cast<int32_t>(kCrtFightVariationNpc)})
        EXPECT_EQ(shortRow.GetInt(column), -1) << column;
}

// SCfgTableRowById treats the id as a one-based row position and ignores the kRideId column: id 1
// gives the row whose kRideId is 30, and 30 itself finds nothing.
TEST(PetTables, RowLookupsByIdAreRowIdMinusOne)
{
    cfgtest::TablePtr ride = cfgtest::ParseRows(
        gRideCfgCreator, {{{kRideId, "30"}, {kRideNameCol, "Bay"}}, {{kRideId, "10"}, {kRideNameCol, "Stag"}}});
    ASSERT_NE(ride, nullptr);
    const struct {
        int64_t id;
        const char* name;  // null: the empty row
    } cases[] = {{1, "Bay"}, {2, "Stag"}, {0, nullptr}, {3, nullptr}, {-1, nullptr}, {30, nullptr},
                 {(int64_t{1} << 32) + 1, nullptr}};
    for (const auto& c : cases) {
        const SCfgTableRow row = SCfgTableRowById(ride.get(), c.id);
        EXPECT_EQ(static_cast<bool>(row), c.name != nullptr) << c.id;
        if (c.name) {
            EXPECT_STREQ(row.GetStr(kRideNameCol), c.name);
        }
        // A null table gives an empty row for every id.
        EXPECT_FALSE(SCfgTableRowById(nullptr, c.id)) << c.id;
    }
}

// SCfgFirstRowReaching returns the zero-based index of the first row, in file order, whose cell is
// at least the value, or -1. The rows hold 1, 5 and 3, unsorted: for 2, row 0 (1) is too small and
// row 1 (5) reaches it, giving 1.
TEST(PetTables, FirstRowReachingScansInFileOrder)
{
    cfgtest::TablePtr cost = cfgtest::ParseRows(gCrtFightCostCfgCreator,
                                                {{{kCrtFightCostBuyCntRange, "1"}, {kCrtFightCostIncreaseParam, "10"}},
                                                 {{kCrtFightCostBuyCntRange, "5"}, {kCrtFightCostIncreaseParam, "20"}},
                                                 {{kCrtFightCostBuyCntRange, "3"}, {kCrtFightCostIncreaseParam, "30"}}});
    ASSERT_NE(cost, nullptr);
    const struct {
        int64_t value;
        int32_t row;
    } cases[] = {{-5, 0}, {1, 0}, {2, 1}, {3, 1}, {5, 1}, {6, -1}, {int64_t{1} << 40, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(SCfgFirstRowReaching(cost.get(), kCrtFightCostBuyCntRange, c.value), c.row) << c.value;
    // A null table returns -1 rather than failing.
    EXPECT_EQ(SCfgFirstRowReaching(nullptr, kCrtFightCostBuyCntRange, 1), -1);
}

// ---------------------------------------------------------------- indexes

TEST(PetTables, SkillIndexesKeepTheLaterRowOfASkill)
{
    // The effect index maps each skill id to one effect id. Skill 5 appears in the rows with ids
    // 11 and 13, and the later row wins, giving 13; skill 6 gives 12, and an unknown skill gives
    // -1.
    cfgtest::TablePtr effect = cfgtest::ParseRows(
        gCrtSkillEffectCfgCreator, {{{kCrtSkillEffectId, "11"}, {kCrtSkillEffectSkillId, "5"}},
                                    {{kCrtSkillEffectId, "12"}, {kCrtSkillEffectSkillId, "6"}},
                                    {{kCrtSkillEffectId, "13"}, {kCrtSkillEffectSkillId, "5"}}});
    ASSERT_NE(effect, nullptr);
    // The creator builds an SCrtSkillEffectCfg, and the index is only reachable through that type.
    const auto* e = dynamic_cast<SCrtSkillEffectCfg*>(effect.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->FindIdOfSkill(5), 13);
    EXPECT_EQ(e->FindIdOfSkill(6), 12);
    EXPECT_EQ(e->FindIdOfSkill(7), -1);
    // One entry per distinct skill id: 5 and 6.
    EXPECT_EQ(e->GetIndex().size(), 2u);

    cfgtest::TablePtr damage =
        cfgtest::ParseRows(gCrtSkillDamageCfgCreator, {{{kCrtDamageId, "1"}, {kCrtDamageSkillId, "40"}},
                                                       {{kCrtDamageId, "2"}, {kCrtDamageSkillId, "40"}}});
    ASSERT_NE(damage, nullptr);
    const auto* d = dynamic_cast<SCrtSkillDamageCfg*>(damage.get());
    ASSERT_NE(d, nullptr);
    // The damage index keeps the later row too: both rows name skill 40, and the answer is id 2.
    EXPECT_EQ(d->FindIdOfSkill(40), 2);

    // A table with no rows still parses and leaves an empty index.
    cfgtest::TablePtr empty = cfgtest::ParseRows(gCrtSkillDamageCfgCreator, {});
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(dynamic_cast<SCrtSkillDamageCfg*>(empty.get())->GetIndex().empty());
}

// Each ride group lists its rows in file order, and templateId is the row's one-based position,
// not a column. Group 4 is in rows 1, 4 and 5 with rates 50, 30 and 20; group 7 is row 3.
TEST(PetTables, RideGroupsListTheirRowsInFileOrder)
{
    cfgtest::TablePtr t = cfgtest::ParseRows(gRideCfgCreator, {
                                                                  {{kRideGroupId, "4"}, {kRideGroupGenRate, "50"}},
                                                                  {{kRideGroupId, "0"}, {kRideGroupGenRate, "99"}},
                                                                  {{kRideGroupId, "7"}, {kRideGroupGenRate, "10"}},
                                                                  {{kRideGroupId, "4"}, {kRideGroupGenRate, "30"}},
                                                                  {{kRideGroupId, "4"}, {kRideGroupGenRate, "20"}},
                                                              });
    ASSERT_NE(t, nullptr);
    const auto* ride = dynamic_cast<SRideCfg*>(t.get());
    ASSERT_NE(ride, nullptr);
    const auto* four = ride->FindGroup(4);
    ASSERT_NE(four, nullptr);
    ASSERT_EQ(four->size(), 3u);
    const int32_t ids[] = {1, 4, 5};
    const int32_t rates[] = {50, 30, 20};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*four)[i].templateId, ids[i]);
        EXPECT_EQ((*four)[i].genRate, rates[i]);
    }
    ASSERT_NE(ride->FindGroup(7), nullptr);
    EXPECT_EQ(ride->FindGroup(7)->front().templateId, 3);
    // Group 0 is never indexed, so FindGroup(0) is null and only groups 4 and 7 are counted.
    EXPECT_EQ(ride->FindGroup(0), nullptr);
    EXPECT_EQ(ride->GetGroups().size(), 2u);
}

// Rows enter the skill index only if the weight is above 0, the profession is 0 to 4 and the skill
// id is 1 to 4000; each valid row joins the list keyed by profession and group.
TEST(PetTables, RideSkillsIndexOnlyValidRows)
{
    // {skill, weight, group, profession}; the marked rows are left out.
    const struct {
        const char* skill;
        const char* weight;
        const char* group;
        const char* prof;
    } rows[] = {
        {"10", "30", "2", "0"},
        {"11", "0", "2", "0"},      // weight not above 0
        {"12", "-4", "2", "0"},     // weight not above 0
        {"13", "20", "2", "5"},     // profession outside 0..4
        {"14", "20", "2", "-1"},    // profession outside 0..4
        {"0", "20", "2", "0"},      // skill id outside 1..4000
        {"4001", "20", "2", "0"},   // skill id outside 1..4000
        {"4000", "15", "2", "0"},
        {"20", "7", "3", "4"},
        {"", "7", "3", "4"},        // empty skill id reads -1
    };
    // One Row per entry above, with the four cells the index reads.
    std::vector<Row> cells;
    for (const auto& r : rows)
        cells.push_back({{kRideSkillId, r.skill},
                         {kRideSkillWeight, r.weight},
                         {kRideSkillGroupIdCol, r.group},
                         {kRideSkillBelongProf, r.prof}});
    cfgtest::TablePtr t = cfgtest::ParseRows(gRideSkillCfgCreator, cells);
    ASSERT_NE(t, nullptr);
    auto* skills = dynamic_cast<SRideSkillCfg*>(t.get());
    ASSERT_NE(skills, nullptr);

    // FindGroup takes the profession first, then the group. For profession 0, group 2, only skills
    // 10 (weight 30) and 4000 (weight 15) pass, in file order, giving a total weight of 45.
    const SRideSkillGroupList* g = skills->FindGroup(0, 2);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->skills.size(), 2u);
    EXPECT_EQ(g->skills[0].skillId, 10);
    EXPECT_EQ(g->skills[1].skillId, 4000);
    EXPECT_EQ(g->totalWeight, 45);
    // For profession 4, group 3, skill 20 counts; the row with an empty skill id reads -1 and is
    // dropped, leaving a total of 7.
    const SRideSkillGroupList* g4 = skills->FindGroup(4, 3);
    ASSERT_NE(g4, nullptr);
    EXPECT_EQ(g4->skills.size(), 1u);
    EXPECT_EQ(g4->totalWeight, 7);
    // Professions with no valid rows report zero groups.
    for (int32_t prof : {1, 2, 3})
        EXPECT_EQ(skills->GetGroupCount(prof), 0) << prof;
    // Professions outside 0 to 4 give no group and a count of 0.
    EXPECT_EQ(skills->FindGroup(5, 2), nullptr);
    EXPECT_EQ(skills->FindGroup(-1, 2), nullptr);
    EXPECT_EQ(skills->GetGroupCount(5), 0);

    // Parsing the same table again replaces the index instead of adding to it.
    static_cast<STabConfigHelper*>(t.get())->SetText(
        cfgtest::Dup(cfgtest::TabText(gRideSkillCfgCreator, {cells[0]})), true);
    // The new text, a copied buffer, holds only cells[0]. After the second parse, group (0, 2) has
    // one skill with weight 30, and group (4, 3) is gone rather than kept from the first parse.
    ASSERT_TRUE(t->Parse(nullptr));
    ASSERT_NE(skills->FindGroup(0, 2), nullptr);
    EXPECT_EQ(skills->FindGroup(0, 2)->skills.size(), 1u);
    EXPECT_EQ(skills->FindGroup(0, 2)->totalWeight, 30);
    EXPECT_EQ(skills->FindGroup(4, 3), nullptr);
}

// GetTotalWeight takes a zero-based row position and adds only the weights above 0. Empty cells
// read -1 and are skipped, so the first row gives 10 + 25 + 1 + 4 = 40.
TEST(PetTables, RideSkillGroupTotalsAddPositiveWeights)
{
    Row mixed{{kRideSkillGrpId, "1"}};
    // Ten weights, one for each weight column up to kRideSkillGrpCntWeight0 + 9.
    const char* weights[] = {"10", "-5", "0", "", "25", "1", "", "", "", "4"};
    for (int32_t n = 0; n < kRideSkillGrpWeightCount; ++n)
        mixed[kRideSkillGrpCntWeight0 + n] = weights[n];
    Row big{{kRideSkillGrpId, "2"}};
    for (int32_t n = 0; n < kRideSkillGrpWeightCount; ++n)
        big[kRideSkillGrpCntWeight0 + n] = "2000000000";
    cfgtest::TablePtr t = cfgtest::ParseRows(gRideSkillGrpCfgCreator, {mixed, {{kRideSkillGrpId, "3"}}, big});
    ASSERT_NE(t, nullptr);
    const auto* grp = dynamic_cast<SRideSkillGrpCfg*>(t.get());
    ASSERT_NE(grp, nullptr);
    EXPECT_EQ(grp->GetTotalWeight(0), 40);
    // Row 1 is the id-3 row with no weight cells at all, so every weight reads -1 and the total is
    // 0.
    EXPECT_EQ(grp->GetTotalWeight(1), 0);
    // Ten large weights do not wrap to a negative total.
    EXPECT_EQ(grp->GetTotalWeight(2), INT32_MAX);
    EXPECT_EQ(grp->GetTotalWeight(3), 0);
    // Row positions outside 0 to 2 give 0 rather than an error.
    EXPECT_EQ(grp->GetTotalWeight(-1), 0);
}

// ---------------------------------------------------------------- the sample tables

class PetTablesStartup : public ::testing::TestWithParam<bool> {
protected:
    // Releases the client list and then the logic config, the reverse of the order the test loads
    // them, so the next parameter starts from nothing loaded.
    void TearDown() override
    {
        SReleaseClientCfgList();
        SReleaseLogicCfg();
    }
};

// Runs each start-up test twice; the parameter goes to zktest::GameFolder, and the suffix names it
// Loose for true and Bundles for false.
INSTANTIATE_TEST_SUITE_P(Modes, PetTablesStartup, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Loose" : "Bundles"; });

TEST_P(PetTablesStartup, SampleTablesLoadInTheFirstPass)
{
    zktest::GameFolder game(GetParam());
    // Both loaders must succeed before any table is looked up by name; ASSERT stops the test
    // otherwise.
    ASSERT_TRUE(SInitLogicCfg());
    ASSERT_TRUE(SInitClientCfgList());
    for (const char* name : {kCreatureName, kCreatureCfgName, kCreatureLvName, kCrtSkillEffectName, kCrtDamageName,
                             kCrtAwardName, kCrtFightAwardName, kCrtFightCostName, kRideName, kRideFeedName,
                             kRideSkillName, kRideSkillGroupName, kRideCommonCfgName}) {
        // Every pet and mount table must have a start-up entry, be loaded in stage 1 and be found
        // by name once loading is done.
        const SCfgStartupEntry* e = SFindCfgStartupEntry(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->stage, 1) << name;
        EXPECT_NE(SGetCfgByName(name), nullptr) << name;
    }
    // The typed getters must return the derived tables whose indexes the tests above exercise.
    ASSERT_NE(SGetCrtSkillEffectCfg(), nullptr);
    ASSERT_NE(SGetCrtSkillDamageCfg(), nullptr);
    ASSERT_NE(SGetRideCfg(), nullptr);
    ASSERT_NE(SGetRideSkillCfg(), nullptr);
    ASSERT_NE(SGetRideSkillGrpCfg(), nullptr);

    // Template 1 exists (the pet viewer is made from it) and names a model NPC.
    const SCfgTableRow pet = SGetCreatureTemplateRow(1);
    // Id 1 is the first row of the sample file, by the one-based rule shown in the lookup test.
    ASSERT_TRUE(pet);
    EXPECT_STRNE(pet.GetStr(kCrtAttrName), "");
    EXPECT_GT(pet.GetInt(kCrtAttrBaseNpcId), 0);
    EXPECT_TRUE(SGetCreatureLvRow(1));
    EXPECT_STRNE(SGetCrtAwardRow(1).GetStr(kCrtAwardItemIcon), "");
    EXPECT_TRUE(SGetRideTemplateRow(1));
    EXPECT_TRUE(SGetRideFeedRow(1));
    // Every key the client reads has a value.
    EXPECT_GE(SGetCreatureCfgInt(kCrtCfgCommonVar, kCrtMixCost), 0);
    EXPECT_GE(SGetCreatureCfgInt(kCrtCfgFight, kCrtEnableChallengeCnt), 0);
    EXPECT_GE(SGetCreatureCfgInt(kCrtCfgFight, kCrtFightAwardRankLower), 0);
    EXPECT_STRNE(SGetCreatureCfgStr(kCrtCfgCommonVar, kCrtDefStudySkillItemId), "");
    // The last normal skill item key is at position kRideNormalSkillItemCount - 1; for example,
    // key 4 is normal_skillitem4.
    EXPECT_STRNE(SGetRideCommonCfgStr(kRideCfgComVal, kRideNormalSkillItemCount - 1), "");
    // The fight cost rows are the ones the challenge price examples use.
    EXPECT_EQ(SCfgFirstRowReaching(SGetCrtFightCostTable(), kCrtFightCostBuyCntRange, 3), 1);
}

} // namespace
