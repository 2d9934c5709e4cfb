/*
 * Tests the player level table and the player ini settings. LevelTable writes the text to a
 * temporary file, points a creator at it, reads and parses it, and releases the table when it
 * leaves scope. The cases pin which level rows fail the parse, how the 64-bit level-up experience
 * is built from two 32-bit cells, and the declared column and key names.
 */
#include "config/player_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

// The player's rule tables: the level rows that must refuse to load, the
// 64-bit experience, and the keys of "playercfg.ini".

namespace {

using zktest::TempDir;
using zktest::WriteFile;

// Parses a level table from a file with the given text.
struct LevelTable {
    // Members exist before this body runs. The table is kept even when Parse fails, so the
    // destructor can still release it.
    explicit LevelTable(const std::string& text)
    {
        WriteFile(dir / "levelup.txt", text);
        creator.SetPath((dir / "levelup.txt").c_str());
        table = static_cast<SPlayerLvCfg*>(creator.Create());
        table->ReadFile();
        ok = table->Parse(nullptr);
    }
    ~LevelTable() { table->Release(); }
    TempDir dir;
    SPlayerLvCreator creator;
    SPlayerLvCfg* table = nullptr;
    bool ok = false;
};

// The "no rows" case loads with nothing after this line of ones, so the line counts as header, not
// as a data row.
const char* kLvHead = "lv_lv\tlv_exp_low\tlv_exp_high\tlv_lifeuplimit\tlv_talent\tlv_horse_exp\r\n1\t1\t1\t1\t1\t1\r\n";

TEST(PlayerLvCfg, RowRulesDecideTheLoad)
{
    // A row fails the whole load when its high cell is negative or empty, or when high is 0 and
    // low is negative or empty. A low of -1 passes once high is positive.
    struct Case {
        const char* what;
        const char* rows;
        bool loads;
    } cases[] = {
        {"high 0 with low -1", "1\t-1\t0\t10\t0\t0\r\n", false},
        {"high 1 with low -1", "1\t-1\t1\t10\t0\t0\r\n", true},
        {"high -1", "1\t5\t-1\t10\t0\t0\r\n", false},
        {"high cell empty", "1\t5\t\t10\t0\t0\r\n", false},
        {"low cell empty under high 0", "1\t\t0\t10\t0\t0\r\n", false},
        {"a bad row after good ones", "1\t5\t0\t10\t0\t0\r\n2\t7\t0\t10\t0\t0\r\n3\t-2\t0\t10\t0\t0\r\n", false},
        {"largest values", "1\t-1\t2147483647\t10\t0\t0\r\n", true},
        {"no rows", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelTable t(std::string(kLvHead) + c.rows);
        EXPECT_EQ(t.ok, c.loads);
    }
    // The high column missing from the file reads -1 in every row.
    LevelTable noHigh("lv_lv\tlv_exp_low\r\n1\t1\r\n1\t5\r\n");
    // A data row without the high column fails the load; with no data row there is nothing to
    // reject.
    EXPECT_FALSE(noHigh.ok);
    LevelTable noRowsNoHigh("lv_lv\r\n1\r\n");
    EXPECT_TRUE(noRowsNoHigh.ok);
}

TEST(PlayerLvCfg, ExperienceAndRowReaders)
{
    LevelTable t(std::string(kLvHead) + "1\t-1\t1\t120\t3\t-7\r\n2\t4000000000\t0\t140\t4\t9\r\n3\t-1\t2147483647\t1\t1\t1\r\n");
    ASSERT_TRUE(t.ok);
    SCfgRow row;
    ASSERT_TRUE(SCfgGetRow(t.table, 0, &row));
    // The low -1 is taken as its 32 unsigned bits: 1 * 2^32 + 4294967295 = 8589934591.
    EXPECT_EQ(SPlayerLvCfg::GetLevelUpExp(row), 8589934591LL);
    EXPECT_EQ(SPlayerLvCfg::GetLifeUpLimit(row), 120);
    EXPECT_EQ(SPlayerLvCfg::GetTalent(row), 3);
    // Column 53 is lv_horse_exp, read as a 64-bit value.
    EXPECT_EQ(SCfgRow::GetInt64Col53(row), -7);
    // A column the file does not have reads -1; the text column "".
    EXPECT_EQ(SCfgRow::GetIntCol62(row), -1);
    EXPECT_STREQ(SCfgRow::GetStrCol50(row), "");
    // A low half beyond the 32-bit range is clamped by the cell reader.
    ASSERT_TRUE(SCfgGetRow(t.table, 1, &row));
    EXPECT_EQ(SPlayerLvCfg::GetLevelUpExp(row), 2147483647LL);
    ASSERT_TRUE(SCfgGetRow(t.table, 2, &row));
    // A low of -1 with a high of INT32_MAX fills all 63 value bits.
    EXPECT_EQ(SPlayerLvCfg::GetLevelUpExp(row), 0x7fffffffffffffffLL);
    // Past the end: the view is empty and every reader answers -1 or "".
    EXPECT_FALSE(SCfgGetRow(t.table, 3, &row));
    const SCfgRow none;
    EXPECT_EQ(SPlayerLvCfg::GetLevelUpExp(none), -1);
    EXPECT_EQ(SPlayerLvCfg::GetLifeUpLimit(none), -1);
    EXPECT_EQ(SCfgRow::GetIntCol4(none), -1);
    EXPECT_STREQ(SCfgRow::GetStrCol50(none), "");
}

TEST(PlayerLvCfg, DeclaredColumns)
{
    SPlayerLvCreator c;
    const SCfgSchema& s = c.GetSchema();
    // The table declares 64 columns, and kLvTip is a text column.
    ASSERT_EQ(s.columns.size(), 64u);
    EXPECT_EQ(s.columns[kLvTip].name, "lv_tip");
    EXPECT_EQ(s.columns[kLvTip].type, kCfgColStr);
    EXPECT_EQ(s.columns[29].name, "lv_theroy_elem_attackprob_begin_0");
    EXPECT_EQ(s.columns[53].name, "lv_horse_exp");
    EXPECT_EQ(s.columns[63].name, "lv_status");
    EXPECT_EQ(gPlayerTitleSetCreator.GetSchema().columns[121].name, "title_attr_append_117");
    EXPECT_EQ(gPlayerTitleSetCreator.GetSchema().columns.back().name, "title_attr_nametype");
    EXPECT_EQ(gPlayerAchieveCreator.GetSchema().columns[15].name, "achieve_item_3");
    EXPECT_EQ(gPlayerAchieveCreator.GetSchema().columns.back().name, "achieve_parent");
}

TEST(PlayerCfg, SectionsAndKeys)
{
    const auto& sections = gPlayerCfgCreator.GetSections();
    // The loop indexes expected by section position, so the count check above must hold first.
    ASSERT_EQ(sections.size(), static_cast<size_t>(kPlayerCfgSectionCount));
    const struct {
        const char* name;
        size_t keys;
    } expected[] = {{"PlayerCommonVar", 285}, {"PlayerPray", 4}, {"PlayerRandTask", 7}, {"PlayerTreasureBowl", 8},
                    {"SPlayerGBoss", 17}, {"SPlayerBillboardFigure", 25}, {"SPlayerBattleAttr", 4},
                    {"PlayerInstClean", 7}, {"PlayerOfflineBack", 9}};
    for (size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i].name, expected[i].name);
        EXPECT_EQ(sections[i].keys.size(), expected[i].keys) << expected[i].name;
    }
    const auto& common = sections[kPlayerCommonVar].keys;
    const struct {
        int key;
        const char* name;
    } names[] = {
        {0, "player_newrole_mapid_0"}, {7, "player_newrole_map_revive_3"}, {62, "player_team_fatigue_percent_1"},
        {115, "player_common_val_eco_exp_0"}, {119, "player_common_val_eco_exp_1"},
        {122, "player_common_val_eco_taskval_1"}, {185, "player_elem_buffid_0"}, {236, "playeranswerques_answer_time"},
        {284, "player_common_verifyaward_cfg1"},
    };
    for (const auto& n : names)
        EXPECT_EQ(common[n.key].name, n.name) << n.key;
    EXPECT_EQ(sections[kPlayerBillboardFigure].keys[5].name, "bb_figure_prof_1_0");
    EXPECT_EQ(sections[kPlayerInstClean].keys[3].type, kCfgColStr);

    // Both slots of "player_instance_choice_time" read the one key.
    TempDir dir;
    WriteFile(dir / "playercfg.ini",
              "[PlayerCommonVar]\r\nplayer_instance_choice_time=45\r\nplayer_elem_buffid_2=77\r\n"
              "[PlayerInstClean]\r\ninstclean_addexp_item=stone of growth\r\n");
    SPlayerCfgCreator creator;
    creator.SetPath((dir / "playercfg.ini").c_str());
    ILogicCfg* cfg = creator.Create();
    cfg->ReadFile();
    ASSERT_TRUE(cfg->Parse(nullptr));
    EXPECT_EQ(SIniCfgGetInt(cfg, kPlayerCommonVar, kPlayerInstanceChoiceTime), 45);
    EXPECT_EQ(SIniCfgGetInt(cfg, kPlayerCommonVar, kPlayerInstanceChoiceTime2), 45);
    // Common key 185 is player_elem_buffid_0, so kPlayerElemBuffId0 + 2 reads
    // player_elem_buffid_2.
    EXPECT_EQ(SIniCfgGetInt(cfg, kPlayerCommonVar, kPlayerElemBuffId0 + 2), 77);
    // Key 3 of PlayerInstClean is a text key, and its value keeps its spaces.
    EXPECT_STREQ(SIniCfgGetStr(cfg, kPlayerInstClean, 3), "stone of growth");
    // The table was made here through Create, so it is released here.
    cfg->Release();
}

} // namespace
