/*
 * Checks the NPC tables through their public readers by feeding them text built in memory and
 * comparing what comes back. Small tables are parsed straight from Row lists or INI text with the
 * cfgtest helpers. The figure resources need a whole game folder: NpcResGame writes files loose or
 * into the "npcres" bundle, then registers and loads the animation names, figures and resources
 * together, so the part lists can see the other two. The last suite starts the sample game's real
 * tables through SInitLogicCfg and SInitClientCfgList, and TearDown releases both so each
 * parameter starts from nothing.
 */
#include "config/npc_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/cfg_startup.h"
#include "config/res_bundle.h"
#include "pak/pak_manager.h"
#include "tests/config/cfg_test_util.h"
#include "tests/config/game_folder_fixture.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

// The world objects' tables: their columns and keys, the conversions made at
// load, the PK relation index, the animation names, and the figure
// resources read from loose files or the "npcres" bundle.

namespace {

using cfgtest::Row;

// ---------------------------------------------------------------- declarations

TEST(NpcTables, ColumnsInOrder)
{
    // Each entry gives a creator, the number the helper is handed for that table (always the same
    // for one creator), a column index and the header that index must carry, plus a column kind
    // where one is given. The SNpcDropStrategyColumn entries pin the index layout: the last
    // argument moves fastest, so (0,0,1) and (0,1,0) are neighbouring names.
    cfgtest::ExpectColumns({
        {&gNpcTemplateSetCreator, 281, kNpcTaName, "npcta_name", kCfgColStr},
        {&gNpcTemplateSetCreator, 281, kNpcTaCate0 + 2, "npcta_cate_2"},
        {&gNpcTemplateSetCreator, 281, kNpcTaRes, "npcta_res", kCfgColInt},
        {&gNpcTemplateSetCreator, 281, kNpcTaRelaxDlgId0, "npcta_relaxdlg_id0"},
        {&gNpcTemplateSetCreator, 281, kNpcTaRelaxDlgId0 + 7, "npcta_relaxdlg_id7"},
        {&gNpcTemplateSetCreator, 281, kNpcTaReviveFrame, "npcta_reviveframe"},
        {&gNpcTemplateSetCreator, 281, kNpcTaAiParam0 + 39, "npcta_ai_param_39"},
        {&gNpcTemplateSetCreator, 281, kNpcTaClientAiType, "npcta_client_aitype"},
        {&gNpcTemplateSetCreator, 281, kNpcTaMana0 + 15, "npcta_mana_15"},
        {&gNpcTemplateSetCreator, 281, kNpcTaSaveUuid, "npcta_save_uuid", kCfgColStr},
        {&gNpcTemplateSetCreator, 281, kNpcTaNpcAutoPath, "npcta_npc_autopath", kCfgColStr},
        {&gNpcTemplateSetCreator, 281, kNpcTaSkill0 + 29, "npcta_skill_29"},
        {&gNpcTemplateSetCreator, 281, kNpcTaHealthBarSize0, "npcta_healthbar_size_0"},
        {&gNpcTemplateSetCreator, 281, kNpcTaDlgSound0 + 4, "npcta_dlg_sound_4", kCfgColStr},
        {&gNpcTemplateSetCreator, 281, kNpcTaIntroduce, "npcta_introduce", kCfgColStr},
        {&gNpcTemplateSetCreator, 281, SNpcDropStrategyColumn(0, 0, 0), "npcta_drop_strategy_0_0_0"},
        {&gNpcTemplateSetCreator, 281, SNpcDropStrategyColumn(0, 0, 1), "npcta_drop_strategy_0_0_1"},
        {&gNpcTemplateSetCreator, 281, SNpcDropStrategyColumn(0, 1, 0), "npcta_drop_strategy_0_1_0"},
        {&gNpcTemplateSetCreator, 281, SNpcDropStrategyColumn(3, 1, 8), "npcta_drop_strategy_3_1_8"},
        {&gNpcTemplateSetCreator, 281, kNpcTaNpcTaskRela0, "npcta_npc_task_rela_0"},
        {&gNpcTemplateSetCreator, 281, kNpcTaFlagParam, "npcta_flag_param", kCfgColStr},
        {&gNpcTemplateSetCreator, 281, kNpcTaFlagClickParamY, "npcta_flag_click_param_y", kCfgColInt},
        {&gNpcTemplateSetCreator, 281, kNpcTaNpcAutoPathFix, "npcta_npc_autopath_fix", kCfgColStr},
        {&gNpcFigureSetCreator, 17, kNpcFigureRes, "npc_figure_res", kCfgColStr},
        {&gNpcFigureSetCreator, 17, kNpcFigureReviveEf, "npc_figure_revive_ef", kCfgColStr},
        {&gNpcFigureSetCreator, 17, kNpcFigurePopupSpeedLimit, "npc_figure_popup_speed_limit", kCfgColInt},
        {&gNpcFigureSetCreator, 17, kNpcFigurePopupTimesLimit, "npc_figure_popup_times_limit"},
        {&gNpcPKRelationCreator, 5, kNpcPkMode, "npcpk_mode"},
        {&gNpcPKRelationCreator, 5, kNpcPkSwitch, "npcpk_switch"},
    });
}

TEST(NpcTables, NpcCfgKeysInOrder)
{
    // Sections are indexed by the kNpcCommonVar and kNpcValueSettings constants, so these
    // constants must match the order in which the creator declares its sections.
    const auto& sections = gNpcCfgCreator.GetSections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[kNpcCommonVar].name, "NpcCommonVar");
    EXPECT_EQ(sections[kNpcValueSettings].name, "NpcValueSettings");
    // The key counts are asserted before any keys[...] lookup, so a short list ends the test
    // instead of reading past the vector.
    ASSERT_EQ(sections[kNpcCommonVar].keys.size(), 83u);
    ASSERT_EQ(sections[kNpcValueSettings].keys.size(), 30u);
    // The level/profession keys run three levels per profession with the level moving fastest.
    // Starting from 4: level 1 of profession 0 is 4, level 2 is 5, level 1 of profession 1 is 7,
    // and level 3 of profession 4 is 4 + 4*3 + 2 = 18. The z-speed block follows the same pattern
    // and ends at 47.
    const struct {
        int32_t section;
        int32_t key;
        const char* name;
    } cases[] = {
        {kNpcCommonVar, kNpcDefgNormal, "npc_defg_normal"},
        {kNpcCommonVar, 4, "npc_jump_g_lv1_prof0"},
        {kNpcCommonVar, 5, "npc_jump_g_lv2_prof0"},
        {kNpcCommonVar, 7, "npc_jump_g_lv1_prof1"},
        {kNpcCommonVar, 18, "npc_jump_g_lv3_prof4"},
        {kNpcCommonVar, SNpcCfgLevelProfKey(kNpcJumpG, 3, 4), "npc_jump_g_lv3_prof4"},
        {kNpcCommonVar, kNpcRelaxInterval, "npc_relax_interval"},
        {kNpcCommonVar, kNpcDamageFuncA + 4, "npc_damage_func_e"},
        {kNpcCommonVar, kNpcDefCatchedTime, "npc_def_catched_time"},
        {kNpcCommonVar, SNpcCfgLevelProfKey(kNpcZSpeed, 2, 1), "npc_z_zpeed_lv_2_prof1"},
        {kNpcCommonVar, 47, "npc_z_zpeed_lv_3_prof4"},
        {kNpcCommonVar, kNpcDefLSkill0, "npc_def_lskill_0"},
        {kNpcCommonVar, kNpcLifeManaRecoveryInterval, "npc_lifemana_recovery_interval"},
        {kNpcCommonVar, kNpcRuntimeMDefD + 2, "npc_runtimemdef_F"},
        {kNpcCommonVar, kNpcValueParam, "npc_value_param"},
        {kNpcValueSettings, 0, "npc_val0_type"},
        {kNpcValueSettings, 1, "npc_val0_value"},
        {kNpcValueSettings, 2, "npc_val1_type"},
        {kNpcValueSettings, 29, "npc_val14_value"},
    };
    // The section and key are cast to size_t only after the key counts were asserted above.
    for (const auto& c : cases)
        EXPECT_EQ(sections[static_cast<size_t>(c.section)].keys[static_cast<size_t>(c.key)].name, c.name);
    // Level 0 and profession 5 fall outside the block, so the helper answers -1 instead of an
    // index that would land on a neighbouring key.
    EXPECT_EQ(SNpcCfgLevelProfKey(kNpcJumpG, 0, 0), -1);
    EXPECT_EQ(SNpcCfgLevelProfKey(kNpcJumpG, 1, 5), -1);
}

// ---------------------------------------------------------------- conversions

TEST(NpcTables, ReviveFramesAreDividedBy50WhenPositive)
{
    // Positive cells are divided by 50 toward zero: 120 gives 2, 49 gives 0, 2147483647 gives
    // 42949672. Zero and negative cells are kept as they are, and an empty cell reads -1.
    const struct {
        const char* cell;
        int32_t expected;
    } cases[] = {{"120", 2}, {"49", 0}, {"50", 1}, {"0", 0}, {"-5", -5}, {"", -1}, {"2147483647", 42949672}};
    // A Row lists only the cells it sets as column/text pairs; the name is given so that every row
    // has some text besides the revive frame.
    std::vector<Row> rows;
    for (const auto& c : cases)
        rows.push_back({{kNpcTaReviveFrame, c.cell}, {kNpcTaName, "n"}});
    cfgtest::TablePtr t = cfgtest::ParseRows(gNpcTemplateSetCreator, rows);
    ASSERT_NE(t, nullptr);
    // Case i sits in data row i + 1, because SCfgTableRowById counts ids from 1.
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
        const SCfgTableRow row = SCfgTableRowById(t.get(), i + 1);
        ASSERT_TRUE(row);
        EXPECT_EQ(row.GetInt(kNpcTaReviveFrame), cases[i].expected) << cases[i].cell;
    }
    // Ids address data rows from 1.
    EXPECT_FALSE(SCfgTableRowById(t.get(), 0));
    // One past the last id is absent in the same way as id 0.
    EXPECT_FALSE(SCfgTableRowById(t.get(), static_cast<int64_t>(std::size(cases)) + 1));
    EXPECT_FALSE(SCfgTableRowById(nullptr, 1));
    // Even a row that was not found still answers reads: -1 for integers and an empty string for
    // text, so callers can chain reads without testing first.
    EXPECT_EQ(SCfgTableRowById(t.get(), 0).GetInt(kNpcTaReviveFrame), -1);
    EXPECT_STREQ(SCfgTableRowById(t.get(), 0).GetStr(kNpcTaName), "");
}

// The division by 20 truncates toward zero and also applies to negatives: -40 gives -2. Only -1
// itself is left alone, and an empty cell reads -1, so it stays unconverted.
TEST(NpcTables, PopupSpeedLimitIsDividedBy20UnlessMinusOne)
{
    const struct {
        const char* cell;
        int32_t expected;
    } cases[] = {{"-1", -1}, {"45", 2}, {"19", 0}, {"0", 0}, {"-40", -2}, {"", -1}};
    std::vector<Row> rows;
    for (const auto& c : cases)
        rows.push_back({{kNpcFigurePopupSpeedLimit, c.cell}});
    // SGetNpcFigureRow is called with an explicit table here; later it is used without one,
    // through the global figure table.
    cfgtest::TablePtr t = cfgtest::ParseRows(gNpcFigureSetCreator, rows);
    ASSERT_NE(t, nullptr);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i)
        EXPECT_EQ(SGetNpcFigureRow(t.get(), i + 1).GetInt(kNpcFigurePopupSpeedLimit), cases[i].expected)
            << cases[i].cell;
}

TEST(NpcTables, NpcCfgDivisions)
{
    // Converted keys: npc_defg_normal and the jump keys divide by 400 (801 gives 2, -1200 gives
    // -3), relax interval and land keep divide by 50, z speed divides by 20. A missing converted
    // key reads 0, a missing unconverted key reads -1.
    const struct {
        const char* what;
        std::string ini;
        int32_t key;
        int32_t expected;
    } cases[] = {
        {"missing npc_defg_normal", "", kNpcDefgNormal, 0},
        {"npc_defg_normal", "npc_defg_normal=4000", kNpcDefgNormal, 10},
        {"jump lv1 prof0", "npc_jump_g_lv1_prof0=801", SNpcCfgLevelProfKey(kNpcJumpG, 1, 0), 2},
        {"jump lv3 prof4", "npc_jump_g_lv3_prof4=-1200", SNpcCfgLevelProfKey(kNpcJumpG, 3, 4), -3},
        {"relax interval", "npc_relax_interval=120", kNpcRelaxInterval, 2},
        {"missing relax interval", "", kNpcRelaxInterval, 0},
        {"land keep", "npc_hurtaway_landkeep_frame=100", kNpcHurtawayLandkeepFrame, 2},
        {"z speed lv2 prof1", "npc_z_zpeed_lv_2_prof1=45", SNpcCfgLevelProfKey(kNpcZSpeed, 2, 1), 2},
        {"catched time is not converted", "npc_def_catched_time=3000", kNpcDefCatchedTime, 3000},
        {"missing unconverted key", "", kNpcDropPersistTime, -1},
        {"key after the z speeds", "npc_def_lskill_0=7", kNpcDefLSkill0, 7},
    };
    for (const auto& c : cases) {
        // Each case parses its own single-section INI, so a key left out is missing from the whole
        // table.
        cfgtest::TablePtr t = cfgtest::ParseIni(gNpcCfgCreator, "[NpcCommonVar]\r\n" + c.ini + "\r\n");
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(SIniCfgGetInt(t.get(), kNpcCommonVar, c.key), c.expected) << c.what;
    }
    // Value settings interleave each entry's type and value: entry n has its type at key 2n and
    // its value at 2n+1, so npc_val14 uses keys 28 and 29.
    cfgtest::TablePtr t =
        cfgtest::ParseIni(gNpcCfgCreator, "[NpcValueSettings]\r\nnpc_val14_type=3\r\nnpc_val14_value=400\r\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(SIniCfgGetInt(t.get(), kNpcValueSettings, 28), 3);
    EXPECT_EQ(SIniCfgGetInt(t.get(), kNpcValueSettings, 29), 400);
}

// ---------------------------------------------------------------- PK relations

TEST(NpcTables, PkRelationIndexFiltersAndCaps)
{
    // mode, result, switch; the file order decides the index order.
    const struct {
        const char* mode;
        const char* result;
        const char* sw;
        bool indexed;
    } cases[] = {
        {"0", "8", "0", true},   {"6", "8", "0", false},  {"0", "17", "0", false}, {"0", "16", "2", true},
        {"0", "4", "3", false},  {"-1", "4", "0", false}, {"0", "-1", "0", false}, {"5", "0", "-7", true},
        {"0", "0", "", true},    // an empty switch reads -1
        {"", "4", "0", false},
    };
    // Taken together, the cases index only rows with mode 0..5 and result 0..16. A switch of 3 is
    // refused, while 2, -7 and an empty switch (which reads -1) pass. A bad mode, result or switch
    // keeps the row out of the index.
    std::vector<Row> rows;
    for (const auto& c : cases)
        rows.push_back({{kNpcPkMode, c.mode}, {kNpcPkCond, "1"}, {kNpcPkMatch, "1"}, {kNpcPkResult, c.result},
                        {kNpcPkSwitch, c.sw}});
    cfgtest::TablePtr t = cfgtest::ParseRows(gNpcPKRelationCreator, rows);
    ASSERT_NE(t, nullptr);
    auto* pk = dynamic_cast<SNpcPKRelationSet*>(t.get());
    ASSERT_NE(pk, nullptr);
    // The expected lists hold 0-based file positions in file order; row.row below is compared
    // against them, unlike the 1-based ids used by SCfgTableRowById.
    std::map<int32_t, std::vector<int32_t>> expected;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i)
        if (cases[i].indexed)
            expected[std::stoi(cases[i].mode)].push_back(i);
    // Modes -1 and 6 sit just outside the indexed range. Because std::map::operator[] inserts an
    // empty list for them, their count is expected to be 0.
    for (int32_t mode = -1; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        const std::vector<int32_t>& rowsOf = expected[mode];
        ASSERT_EQ(pk->GetModeCount(mode), static_cast<int32_t>(rowsOf.size()));
        for (size_t n = 0; n < rowsOf.size(); ++n) {
            const SCfgTableRow row = SGetPKRelationRow(pk, mode, static_cast<int32_t>(n));
            ASSERT_TRUE(row);
            EXPECT_EQ(row.row, rowsOf[n]);
            EXPECT_EQ(row.GetInt(kNpcPkCond), 1);
        }
        // Both one past the mode's count and -1 yield an empty row rather than a neighbouring
        // mode's entry.
        EXPECT_FALSE(SGetPKRelationRow(pk, mode, static_cast<int32_t>(rowsOf.size())));
        EXPECT_FALSE(SGetPKRelationRow(pk, mode, -1));
    }
    // A null relation set gives an empty row rather than a crash.
    EXPECT_FALSE(SGetPKRelationRow(nullptr, 0, 0));
}

TEST(NpcTables, PkRelationKeepsTheFirst32RowsOfAMode)
{
    std::vector<Row> rows;
    // Thirty-three rows of mode 2, each with its cond set to its position, so the cond read back
    // shows which row the index kept.
    for (int i = 0; i < 33; ++i)
        rows.push_back({{kNpcPkMode, "2"}, {kNpcPkCond, std::to_string(i)}, {kNpcPkResult, "8"}, {kNpcPkSwitch, "0"}});
    // Another mode after the full one is still indexed.
    rows.push_back({{kNpcPkMode, "3"}, {kNpcPkCond, "-1"}, {kNpcPkResult, "1"}, {kNpcPkSwitch, "0"}});
    cfgtest::TablePtr t = cfgtest::ParseRows(gNpcPKRelationCreator, rows);
    auto* pk = dynamic_cast<SNpcPKRelationSet*>(t.get());
    ASSERT_NE(pk, nullptr);
    // Only the first 32 rows of a mode are indexed, in file order, which is why index 31 reads
    // cond 31.
    EXPECT_EQ(pk->GetModeCount(2), 32);
    EXPECT_EQ(SGetPKRelationRow(pk, 2, 31).GetInt(kNpcPkCond), 31);
    EXPECT_FALSE(SGetPKRelationRow(pk, 2, 32));
    // The mode-3 row comes after the overflow, so the cap only stops its own mode from indexing
    // more rows.
    ASSERT_EQ(pk->GetModeCount(3), 1);
    EXPECT_EQ(SGetPKRelationRow(pk, 3, 0).GetInt(kNpcPkCond), -1);
    // The 33rd row stays in the table.
    EXPECT_EQ(SCfgGetRowCount(pk), 34);
}

// ---------------------------------------------------------------- animation names

struct AniCfgPtr {
    // Holds one reference and releases it in the destructor. It has no copy control of its own, so
    // it must not be copied; ParseAni returns a prvalue, which C++17 builds in place without a
    // copy.
    SNpcAniCfgSet* p;
    ~AniCfgPtr() { p->Release(); }
    SNpcAniCfgSet* operator->() const { return p; }
};

AniCfgPtr ParseAni(const std::string& names, const std::string& groups)
{
    // Create returns the base type; the static_cast relies on gNpcAniCfgCreator making
    // SNpcAniCfgSet objects.
    auto* ani = static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create());
    EXPECT_TRUE(ani->ParseTexts(names.data(), names.size(), groups.data(), groups.size()));
    return AniCfgPtr{ani};
}

TEST(NpcAniCfg, ShortActionFileAndRepeatedNames)
{
    // The header of the first column does not matter; "run" is in rows 3
    // and 5 (ids 2 and 4); rows 6..256 are missing.
    AniCfgPtr ani = ParseAni("whatever\tsecond\r\n0\t0\r\nnull\tx\r\nstand\r\nrun\r\nwalk\r\nrun\r\n",
                             "action_group_name\r\n0\r\n");
    // Names come from the first column only, and matching is case-sensitive. When a name repeats,
    // the later row wins: "run" maps to 4, not 2. Missing rows up to id 255 read as empty names,
    // so the last of them, 255, is the one found for "".
    const struct {
        const char* name;
        bool found;
        int32_t id;
    } cases[] = {
        {"null", true, 0}, {"stand", true, 1}, {"run", true, 4}, {"walk", true, 3},
        {"", true, 255},   // the last empty row
        {"x", false, 0},   {"Run", false, 0},  {"second", false, 0},
    };
    for (const auto& c : cases) {
        // The out-value is seeded with -7 so a failed lookup can be seen to leave it untouched.
        int32_t id = -7;
        EXPECT_EQ(ani->FindActionId(c.name, &id), c.found) << c.name;
        EXPECT_EQ(id, c.found ? c.id : -7) << c.name;
    }
    int32_t id = -7;
    EXPECT_FALSE(ani->FindActionId(nullptr, &id));
    EXPECT_EQ(id, -7);
    // Ids without a row, id 255, and anything outside 0..255 all read as an empty name, never
    // null.
    EXPECT_STREQ(ani->GetActionName(2), "run");
    EXPECT_STREQ(ani->GetActionName(5), "");
    EXPECT_STREQ(ani->GetActionName(255), "");
    EXPECT_STREQ(ani->GetActionName(256), "");
    EXPECT_STREQ(ani->GetActionName(-1), "");
}

TEST(NpcAniCfg, OnlyTheFirst256RowsAndNamesCutAt255)
{
    // Three hundred data rows, with row 7 made 300 characters long, to hit both the row limit and
    // the name limit at once.
    std::string names = "n\r\n0\r\n";
    for (int i = 0; i < 300; ++i)
        names += (i == 7 ? std::string(300, 'a') : "act" + std::to_string(i)) + "\r\n";
    AniCfgPtr ani = ParseAni(names, "action_group_name\r\n0\r\n");
    int32_t id = -1;
    // Ids stop at 255: row 256 and every row after it are dropped.
    EXPECT_TRUE(ani->FindActionId("act255", &id));
    EXPECT_EQ(id, 255);
    EXPECT_FALSE(ani->FindActionId("act256", &id));
    // The 300-character name is kept as its first 255 characters, still under id 7.
    EXPECT_TRUE(ani->FindActionId(std::string(255, 'a').c_str(), &id));
    EXPECT_EQ(id, 7);
    // With all 256 rows named, no row is empty, so "" finds nothing, unlike the short file above.
    EXPECT_FALSE(ani->FindActionId("", &id));
}

TEST(NpcAniCfg, GroupsKeepTheirFirstId)
{
    // The group column is found by its "action_group_name" header even when it is not first. A
    // repeated "unarmed" keeps its first id, so ids are assigned only to distinct names.
    AniCfgPtr ani = ParseAni("n\r\n0\r\n",
                             "other\taction_group_name\r\n0\t0\r\nx\tunarmed\r\nx\tsword\r\nx\tunarmed\r\nx\tbow\r\n");
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {{"unarmed", 0}, {"sword", 1}, {"bow", 2}, {"x", -1}, {"", -1}, {"Sword", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ani->FindGroupId(c.name), c.id) << c.name;
    EXPECT_EQ(ani->FindGroupId(nullptr), -1);
    // Three distinct groups, even though four rows name groups.
    EXPECT_EQ(ani->GetGroupCount(), 3);
}

// ---------------------------------------------------------------- figure resources

std::string Tab(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows)
{
    // Builds tab-separated CRLF text: the header, then a line of "0" cells like the second line
    // every table text in these tests carries, then the data rows.
    auto line = [](const std::vector<std::string>& cells) {
        std::string s;
        for (size_t i = 0; i < cells.size(); ++i)
            s += (i ? "\t" : "") + cells[i];
        return s + "\r\n";
    };
    std::string text = line(header);
    text += line(std::vector<std::string>(header.size(), "0"));
    for (const auto& r : rows)
        text += line(r);
    return text;
}

std::string PartFile(const std::vector<std::vector<std::string>>& options)
{
    // Each option row gives a resource name, a group name (matched against the animation groups)
    // and a description.
    return Tab({"figure_resname", "figure_afact", "figure_desc"}, options);
}

std::string FigureList(const std::vector<std::string>& res)
{
    // Figure ids are written from 1 in list order, so res[i] becomes figure i + 1.
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < res.size(); ++i)
        rows.push_back({std::to_string(i + 1), res[i]});
    return Tab({"npc_figure_id", "npc_figure_res"}, rows);
}

std::string PartNames()
{
    std::vector<std::vector<std::string>> rows;
    // Twenty-four part names. Index 6 is "mount", whose file carries linked figures, and index 20
    // is "hair", which gets an empty part file.
    const char* names[kNpcFigurePartCount] = {"body", "head", "face",  "upper", "lower", "hand",  "mount", "foot",
                                              "p8",   "p9",   "p10",   "p11",   "p12",   "p13",   "p14",   "p15",
                                              "p16",  "p17",  "p18",   "p19",   "hair",  "p21",   "p22",   "p23"};
    for (const char* n : names)
        rows.push_back({"d", n});
    // A twenty-fifth row, to show that part names beyond the fixed count are not kept.
    rows.push_back({"d", "beyond"});
    return Tab({"figure_desc", "figure_name"}, rows);
}

// A game folder with the figure resources: loose files through a pack
// manager that asks for them, or the "npcres" bundle with no manager.
class NpcResGame : public cfgtest::GameFolder {
public:
    explicit NpcResGame(bool local) : GameFolder(local)
    {
        Put("./settings/npc/res/aniname.txt", "name\r\n0\r\nnull\r\nstand\r\n");
        Put("./settings/npc/res/anigroup.txt", "action_group_name\r\n0\r\nunarmed\r\nsword\r\nride\r\n");
        // An 80-character common name, to see it cut to 63.
        Put("./settings/npc/res/common.ini",
            "[Data]\r\nLvUpEFName=ef/levelup.sfx\r\nCatchTagFmt=catch_%d\r\nCommonProfSimpResName4=" +
                std::string(80, 'p') + "\r\n");
        Put("./settings/npc/res/figuredesc.txt", PartNames());
        // The second effect leaves its integer cells empty and has over-long texts: 70 characters
        // of resource name and 600 of add-script, cut later to 63 and 511.
        Put("./settings/npc/res/bodyef.txt",
            Tab({"body_ef_resname", "body_ef_pos", "body_ef_type", "body_ef_offset_x", "body_ef_offset_y",
                 "body_ef_offset_z", "body_ef_script_add", "body_ef_script_rmv"},
                {{"ef/aura.sfx", "2", "1", "10", "-20", "30", "Add()", "Rmv()"},
                 {std::string(70, 'r'), "", "", "", "", "", std::string(600, 's'), ""}}));
        // Figures: 1 hero (parts), 2 none (no res), 3 horse (body only),
        // 4 wolf (no part-0 file), 5 and 6 point outside the resource
        // folder, 7 a second "horse" row, 8 "Horse".
        Put(kNpcFigurePath, FigureList({"hero", "", "horse", "wolf", "../outside", "/abs", "horse", "Horse"}));
        // The third option's 70-character name is cut to 63, and "none" is not a group, so its
        // group id reads -1.
        Put("./settings/npc/res/hero/body.txt", PartFile({{"hero/body01", "unarmed", "tunic"},
                                                          {"hero/body02", "", "coat"},
                                                          {std::string(70, 'b'), "none", ""}}));
        // Mount options link figures by resource name, case-sensitively: "horse" is figures 3 and
        // 7, "Horse" is figure 8, and "camel" is no figure.
        Put("./settings/npc/res/hero/mount.txt",
            PartFile({{"horse", "ride", "brown"}, {"Horse", "ride", ""}, {"camel", "ride", ""}}));
        // A part file with a header but no options, giving a count of 0 rather than a missing
        // part.
        Put("./settings/npc/res/hero/hair.txt", PartFile({}));
        Put("./settings/npc/res/horse/body.txt", PartFile({{"horse/body01", "sword", ""}}));
        Put("./settings/npc/res/wolf/head.txt", PartFile({{"wolf/head01", "", ""}}));
        // What a name with ".." would reach, loose and in the bundle.
        WriteLoose("./settings/npc/outside/body.txt", PartFile({{"outside", "", ""}}));
        // The bundle entry keeps ".." literally in its path, so a lookup that joined the bad name
        // as text would find it.
        Put("./settings/npc/res/../outside/body.txt", PartFile({{"outside", "", ""}}));
        WriteLoose("./abs/body.txt", PartFile({{"abs", "", ""}}));
    }
    // Loose in loose mode; the resource folder's files go to the bundle
    // otherwise (the figure list is always read through the pack file).
    void Put(const std::string& path, const std::string& text)
    {
        // rfind with a start position of 0 can only match at the front, so this is a starts-with
        // test.
        const bool res = path.rfind("./settings/npc/res/", 0) == 0;
        // A resource-folder file is written loose in loose mode and is added to the bundle in both
        // modes; any other file is only written loose.
        if (Local() || !res)
            WriteLoose(path, text);
        if (res)
            AddToBundle(path, text);
    }

    // Registers the tables and loads them.
    bool Load(std::initializer_list<const char*> names = {kNpcAniCfgName, kNpcFigureName, kNpcResName})
    {
        // Loose mode needs a pack manager to read files; bundle mode loads "npcres" and opens no
        // manager.
        if (Local()) {
            OpenPakMgr();
        } else {
            EXPECT_TRUE(LoadBundle(kBundleNpcRes));
        }
        // creators.at throws on a name not in this map, so only these three tables can be
        // requested.
        const std::map<std::string, ILogicCfgCreator*> creators = {
            {kNpcAniCfgName, &gNpcAniCfgCreator}, {kNpcFigureName, &gNpcFigureSetCreator},
            {kNpcResName, &gNpcResSetCreator}};
        // Tables are registered in the order they were named, which lets a caller leave one out to
        // see how the others fare.
        std::vector<std::pair<const char*, ILogicCfgCreator*>> tables;
        for (const char* name : names)
            tables.emplace_back(name, creators.at(name));
        return RegisterAndLoad(tables);
    }
    // The dynamic_cast gives null when the resource table was not loaded or has another type.
    SNpcResSet* Res() { return dynamic_cast<SNpcResSet*>(Current(kNpcResName)); }
    ILogicCfg* Figures() { return Current(kNpcFigureName); }
};

class NpcResFolder : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Modes, NpcResFolder, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Loose" : "Bundle"; });

TEST_P(NpcResFolder, CommonNamesPartNamesAndBodyEffects)
{
    NpcResGame game(GetParam());
    ASSERT_TRUE(game.Load());
    SNpcResSet* res = game.Res();
    ASSERT_NE(res, nullptr);
    EXPECT_STREQ(res->GetCommonName(kLvUpEFName), "ef/levelup.sfx");
    EXPECT_STREQ(res->GetCommonName(kCatchTagFmt), "catch_%d");
    EXPECT_STREQ(res->GetCommonName(kRunTargetEFName), "");
    // Common names are cut to 63 characters, the same limit as the other names here.
    EXPECT_EQ(std::string(res->GetCommonName(kCommonProfSimpResName0 + 4)), std::string(63, 'p'));
    // Indices outside 0..kNpcCommonNameCount-1 read as empty, never null.
    EXPECT_STREQ(res->GetCommonName(kNpcCommonNameCount), "");
    EXPECT_STREQ(res->GetCommonName(-1), "");
    // By the key of section "Data": the same texts; an unknown key or none
    // reads as empty.
    EXPECT_STREQ(res->GetCommonName("CatchTagFmt"), "catch_%d");
    EXPECT_STREQ(res->GetCommonName("LvUpEFName"), "ef/levelup.sfx");
    EXPECT_STREQ(res->GetCommonName("NoSuchKey"), "");
    // The cast picks the by-key overload; a null key reads as empty.
    EXPECT_STREQ(res->GetCommonName(static_cast<const char*>(nullptr)), "");

    // Part names are kept in file order, and only the first 24.
    EXPECT_EQ(res->GetPartNames()[0], "body");
    EXPECT_EQ(res->GetPartNames()[20], "hair");
    EXPECT_EQ(res->GetPartNames()[23], "p23");

    // Body effects are numbered from 1, so 0 and one past the count give null.
    ASSERT_EQ(res->GetBodyEffectCount(), 2);
    EXPECT_EQ(res->GetBodyEffect(0), nullptr);
    EXPECT_EQ(res->GetBodyEffect(3), nullptr);
    const SNpcBodyEffect* ef = res->GetBodyEffect(1);
    ASSERT_NE(ef, nullptr);
    EXPECT_EQ(ef->pos, 2);
    EXPECT_EQ(ef->type, 1);
    EXPECT_STREQ(ef->resName, "ef/aura.sfx");
    EXPECT_EQ(ef->offsetX, 10);
    EXPECT_EQ(ef->offsetY, -20);
    EXPECT_EQ(ef->offsetZ, 30);
    EXPECT_EQ(ef->scriptAdd, "Add()");
    EXPECT_EQ(ef->scriptRmv, "Rmv()");
    // Empty integer cells read 0; texts are cut.
    ef = res->GetBodyEffect(2);
    ASSERT_NE(ef, nullptr);
    EXPECT_EQ(ef->pos, 0);
    EXPECT_EQ(ef->type, 0);
    EXPECT_EQ(ef->offsetZ, 0);
    EXPECT_EQ(std::string(ef->resName), std::string(63, 'r'));
    EXPECT_EQ(ef->scriptAdd, std::string(511, 's'));
    EXPECT_EQ(ef->scriptRmv, "");
    // The tables that read their own files hold no counted memory.
    EXPECT_EQ(res->GetMemSize(), 0u);
}

TEST_P(NpcResFolder, FigurePartLists)
{
    NpcResGame game(GetParam());
    ASSERT_TRUE(game.Load());
    SNpcResSet* res = game.Res();
    ASSERT_NE(res, nullptr);
    const SNpcFigurePartMap* parts = &res->GetPartMap();
    // Figures 1, 3, 7 and 8 have a part-0 file (file names match without
    // case, as everywhere in the game folder); 2 has no res, 4 no part-0
    // file.
    EXPECT_EQ(parts->GetFigureCount(), 4u);
    // Unknown figures (0 and 99) and parts outside 0..23 (24 and -1) count 0, the same as a part
    // without a file.
    const struct {
        int32_t figure;
        int32_t part;
        int32_t count;
    } counts[] = {
        {1, 0, 3},  {1, kNpcLinkedFigurePart, 3},
        {1, 20, 0},  // an empty part file
        {1, 1, 0},   // no file
        {1, 24, 0}, {1, -1, 0}, {3, 0, 1}, {7, 0, 1}, {2, 0, 0}, {4, 1, 0}, {0, 0, 0}, {99, 0, 0},
    };
    for (const auto& c : counts)
        EXPECT_EQ(SGetFigurePartOptionCount(c.figure, parts, c.part), c.count) << c.figure << "/" << c.part;
    EXPECT_EQ(SGetFigurePartOptionCount(1, nullptr, 0), 0);

    // GetFigurePart takes the option number from 1, then the map, the figure and the part. That
    // order differs from SGetFigurePartOptionCount, which takes figure, map, part.
    const SNpcFigurePartOption* o = SNpcResSet::GetFigurePart(1, parts, 1, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->resName, "hero/body01");
    EXPECT_EQ(o->groupId, 0);
    EXPECT_EQ(o->linkedFigureId, 0);
    EXPECT_STREQ(o->desc, "tunic");
    o = SNpcResSet::GetFigurePart(2, parts, 1, 0);
    ASSERT_NE(o, nullptr);
    // An empty group cell reads -1, the same as an unknown group name.
    EXPECT_EQ(o->groupId, -1);  // empty cell
    // Option n is the n-th: the count itself is the last one.
    o = SNpcResSet::GetFigurePart(3, parts, 1, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(std::string(o->resName), std::string(63, 'b'));
    EXPECT_EQ(o->groupId, -1);  // not a group name
    // Option 4 of a three-option part, and option 0, are both null because numbering is 1..count.
    EXPECT_EQ(SNpcResSet::GetFigurePart(4, parts, 1, 0), nullptr);
    EXPECT_EQ(SNpcResSet::GetFigurePart(0, parts, 1, 0), nullptr);
    EXPECT_EQ(SNpcResSet::GetFigurePart(1, parts, 1, 1), nullptr);
    EXPECT_EQ(SNpcResSet::GetFigurePart(1, parts, 1, 24), nullptr);
    // Figure 4 has no part-0 file, so it is not in the map at all and even its head option is
    // null.
    EXPECT_EQ(SNpcResSet::GetFigurePart(1, parts, 4, 1), nullptr);
    EXPECT_EQ(SNpcResSet::GetFigurePart(1, nullptr, 1, 0), nullptr);
    ASSERT_NE(SNpcResSet::GetFigurePart(1, parts, 3, 0), nullptr);
    // horse/body01 names the group "sword", which is id 1 in the anigroup text.
    EXPECT_EQ(SNpcResSet::GetFigurePart(1, parts, 3, 0)->groupId, 1);

    // Part 6 links the first figure of that resource name, case counting.
    const int32_t linked[] = {3, 8, 0};
    for (int32_t n = 1; n <= 3; ++n) {
        o = SNpcResSet::GetFigurePart(n, parts, 1, kNpcLinkedFigurePart);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->linkedFigureId, linked[n - 1]) << o->resName;
        EXPECT_EQ(o->groupId, 2);
    }

    ILogicCfg* figures = game.Figures();
    // Matches the exact text of the first row that has it; a case-different name, an empty name or
    // a null argument gives 0.
    EXPECT_EQ(SFindFigureIdByRes(figures, "horse"), 3);
    EXPECT_EQ(SFindFigureIdByRes(figures, "Horse"), 8);
    EXPECT_EQ(SFindFigureIdByRes(figures, "HORSE"), 0);
    EXPECT_EQ(SFindFigureIdByRes(figures, ""), 0);
    EXPECT_EQ(SFindFigureIdByRes(figures, nullptr), 0);
    EXPECT_EQ(SFindFigureIdByRes(nullptr, "horse"), 0);
}

// A figure resource or part name that is not plain never becomes a path:
// the figure or part reads as having no file.
TEST_P(NpcResFolder, NamesThatLeaveTheResourceFolderAreAbsent)
{
    NpcResGame game(GetParam());
    // Part 1 named so that it would reach the hero's body file.
    std::string desc = PartNames();
    // The 7 characters "\thead\r\n" become "\t../hero/body\r\n", so part 1's file name would reach
    // hero/body.txt if it were joined as a path.
    desc.replace(desc.find("\thead\r\n"), 7, "\t../hero/body\r\n");
    game.Put("./settings/npc/res/figuredesc.txt", desc);
    ASSERT_TRUE(game.Load());
    const SNpcFigurePartMap* parts = &game.Res()->GetPartMap();
    // Figures 5 ("../outside") and 6 ("/abs") get no entry, even though files exist where their
    // names would lead.
    EXPECT_EQ(parts->Find(5), nullptr);
    EXPECT_EQ(parts->Find(6), nullptr);
    // The renamed part 1 is empty while part 0 keeps its three options, so only the bad name is
    // refused.
    EXPECT_EQ(SGetFigurePartOptionCount(1, parts, 1), 0);
    EXPECT_EQ(SGetFigurePartOptionCount(1, parts, 0), 3);
    // The figure's resource name is handed out for paths only when plain.
    ILogicCfg* figures = game.Figures();
    // SGetNpcFigureRes hands out only plain names and gives "" otherwise, as well as for an empty
    // cell or an unknown id. The raw read below is addressed by row from 0, so row 4 is figure 5
    // and still holds its stored text.
    EXPECT_STREQ(SGetNpcFigureRes(figures, 1), "hero");
    EXPECT_STREQ(SGetNpcFigureRes(figures, 5), "");
    EXPECT_STREQ(SGetNpcFigureRes(figures, 6), "");
    EXPECT_STREQ(SGetNpcFigureRes(figures, 2), "");
    EXPECT_STREQ(SGetNpcFigureRes(figures, 9), "");
    EXPECT_STREQ(SCfgGetStr(kNpcFigureRes, figures, 4), "../outside");

    const struct {
        const char* name;
        bool plain;
    } names[] = {{"hero", true},       {"a/b", true},     {"a.b", true},   {"", false},
                 {"..", false},        {"a/../b", false}, {"/abs", false}, {"\\abs", false},
                 {"a\\..\\b", false},  {"...", false}};
    // Separators and dots inside a name are allowed. Empty names, absolute paths, any backslash
    // form and any all-dots segment ("..", "...") are refused.
    for (const auto& n : names)
        EXPECT_EQ(SIsPlainResName(n.name), n.plain) << n.name;
    EXPECT_FALSE(SIsPlainResName(nullptr));
}

// A function-local static, so the capture-free logger lambda below can reach the lines without
// holding any state of its own.
std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// A file a table needs and cannot read fails its load (and the start-up);
// a part file only leaves its part empty.
TEST_P(NpcResFolder, MissingFilesFailTheLoad)
{
    const struct {
        const char* file;
        const char* failing;  // null: the load succeeds
    } cases[] = {
        {"./settings/npc/res/aniname.txt", "Anicfgs"},
        {"./settings/npc/res/anigroup.txt", "Anicfgs"},
        {"./settings/npc/res/common.ini", "NpcRes"},
        {"./settings/npc/res/figuredesc.txt", "NpcRes"},
        {"./settings/npc/res/bodyef.txt", "NpcRes"},
        {"./settings/npc/npcfigures.txt", "NpcFigure"},
        {"./settings/npc/res/hero/mount.txt", nullptr},
    };
    // The hook stays for both loops and is cleared at the end, so later tests do not write into
    // these lines.
    SSetLogicCfgLog([](const char* line) { LogLines().push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LogLines().clear();
        NpcResGame game(GetParam());
        // Each case removes one file from a fresh folder. A failing load must log exactly one line
        // naming the table that failed.
        game.Remove(c.file);
        EXPECT_EQ(game.Load(), c.failing == nullptr);
        if (c.failing != nullptr) {
            EXPECT_EQ(LogLines(), std::vector<std::string>{std::string(c.failing) + " Cfg Load Failed"});
        }
    }
    // Without the animation names (or the figures) the part lists cannot
    // be built.
    for (const char* missing : {kNpcAniCfgName, kNpcFigureName}) {
        LogLines().clear();
        NpcResGame game(GetParam());
        // Picks whichever of the two prerequisites is not being left out.
        const char* other = std::string(missing) == kNpcAniCfgName ? kNpcFigureName : kNpcAniCfgName;
        EXPECT_FALSE(game.Load({other, kNpcResName}));
        EXPECT_EQ(LogLines(), std::vector<std::string>{"NpcRes Cfg Load Failed"});
    }
    SSetLogicCfgLog(nullptr);
}

// ---------------------------------------------------------------- the sample game

// The sample game's NPC tables load with every other table at start-up
// (from loose files or the start-up bundles) and are reached through the
// client's reader block.
class NpcSampleTables : public ::testing::TestWithParam<bool> {
protected:
    // Releases in the reverse order of SInitLogicCfg and SInitClientCfgList, so the next parameter
    // starts with no tables loaded.
    void TearDown() override
    {
        SReleaseClientCfgList();
        SReleaseLogicCfg();
    }
};

INSTANTIATE_TEST_SUITE_P(Modes, NpcSampleTables, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Loose" : "Bundles"; });

TEST_P(NpcSampleTables, LoadAndAnswerThroughTheReaderBlock)
{
    // The folder fixture's flag picks loose files or the start-up bundles; it must exist before
    // the tables start so that they read from it.
    zktest::GameFolder game(GetParam());
    // The logic tables start first; the client list is started after them and reaches the tables
    // through the reader block.
    ASSERT_TRUE(SInitLogicCfg());
    ASSERT_TRUE(SInitClientCfgList());

    // Templates 1 and 2 are the avatars, then two monsters and a merchant.
    const int32_t kinds[] = {0, 0, 1, 1, 2};
    // Ids 1..5 are the sample templates. Each must exist, have the expected kind and a non-empty
    // name, and lead to a figure with at least one part-0 option.
    for (int32_t id = 1; id <= 5; ++id) {
        const SCfgTableRow row = SGetNpcTemplateRow(id);
        ASSERT_TRUE(row) << id;
        EXPECT_EQ(row.GetInt(kNpcTaType), kinds[id - 1]) << id;
        EXPECT_NE(row.GetStr(kNpcTaName)[0], '\0') << id;
        // Each template's figure has its part lists.
        const int32_t figure = row.GetInt(kNpcTaRes);
        ASSERT_TRUE(SGetNpcFigureRow(figure)) << id;
        EXPECT_GT(SGetFigurePartOptionCount(figure, SGetNpcFigurePartMap(), 0), 0) << id;
    }
    // Id 6 is past the sample's templates.
    EXPECT_FALSE(SGetNpcTemplateRow(6));
    EXPECT_EQ(SGetNpcTemplateRow(3).GetInt(kNpcTaReviveFrame), 30);  // 1500 in the file

    // The avatars' mount options: 1 is on foot (the avatar keeps its own
    // figure), 2 links the horse figure.
    const SNpcFigurePartOption* onFoot =
        SNpcResSet::GetFigurePart(1, SGetNpcFigurePartMap(), 1, kNpcLinkedFigurePart);
    ASSERT_NE(onFoot, nullptr);
    EXPECT_EQ(onFoot->linkedFigureId, 0);
    const SNpcFigurePartOption* mount =
        SNpcResSet::GetFigurePart(2, SGetNpcFigurePartMap(), 1, kNpcLinkedFigurePart);
    ASSERT_NE(mount, nullptr);
    // The link must equal the id found by resource name, and must not be 0, so the horse figure
    // exists and is not the avatar itself.
    EXPECT_EQ(mount->linkedFigureId, SFindFigureIdByRes(SGetNpcFigureTable(), "horse"));
    EXPECT_NE(mount->linkedFigureId, 0);
    ASSERT_NE(SGetNpcResPartTable(), nullptr);
    EXPECT_EQ((*SGetNpcResPartTable())[0], "body");
    // The parts' names by index, empty outside 0..23.
    for (const auto& [part, name] : std::vector<std::pair<int32_t, std::string>>{
             {0, (*SGetNpcResPartTable())[0]}, {23, (*SGetNpcResPartTable())[23]}, {24, ""}, {-1, ""}})
        EXPECT_EQ(SGetNpcResPartName(part), name) << part;

    ASSERT_NE(SGetNpcAniCfg(), nullptr);
    EXPECT_STREQ(SGetNpcAniCfg()->GetActionName(1), "stand");
    // The pick-up and the first three cast actions have their animations.
    struct ActionCase {
        int32_t id;
        const char* name;
    };
    // Fixed action ids from the sample's animation names: 28 is the pick-up, 67..69 the first cast
    // actions.
    for (ActionCase c : {ActionCase{28, "pick"}, ActionCase{67, "attack1"}, ActionCase{68, "cast"},
                         ActionCase{69, "attack2"}})
        EXPECT_STREQ(SGetNpcAniCfg()->GetActionName(c.id), c.name) << c.id;
    // "ride" is the sixth row of the sample's group list, so its id is 5.
    EXPECT_EQ(SGetNpcAniCfg()->FindGroupId("ride"), 5);
    ASSERT_NE(SGetNpcResSet(), nullptr);
    EXPECT_NE(SGetNpcResSet()->GetBodyEffect(1), nullptr);
    EXPECT_STREQ(SGetNpcResSet()->GetCommonName(kLvUpEFName), "ef/levelup.sfx");

    EXPECT_EQ(SGetNpcCfgInt(kNpcCommonVar, kNpcDefgNormal), 10);  // 4000 / 400
    EXPECT_EQ(SGetNpcCfgInt(kNpcCommonVar, kNpcRelaxInterval), 30);  // 1500 / 50
    // Mode 1 has an indexed first row, mode 3's first row carries cond -1, and mode 6 is outside
    // the indexed modes.
    ASSERT_TRUE(SGetPKRelationRow(1, 0));
    EXPECT_EQ(SGetPKRelationRow(3, 0).GetInt(kNpcPkCond), -1);
    EXPECT_FALSE(SGetPKRelationRow(6, 0));
}

} // namespace
