/*
 * Checks the login scene's settings table from three sides: the sections and typed keys its global
 * creator declares, the values the static SLoginScenceCfg accessors return once a creator has read
 * and parsed an ini file, and its entry in the start-up list. Accessors take a plain ILogicCfg
 * pointer. A missing or out-of-range integer comes back as -1 and a missing text as an empty
 * string, and a null table gives the same answers.
 */
#include "config/login_scene_table.h"

#include <gtest/gtest.h>

#include <string>

#include "config/cfg_list.h"
#include "config/cfg_startup.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

// The login scene's settings file: its declared sections and keys, the
// values read from a small file, and its place in the start-up.

namespace {

TEST(LoginScenceCfg, SectionsAndKeys)
{
    // Sections are indexed by the section constants, so the count is asserted first to keep every
    // sections[...] lookup below in range.
    const auto& sections = gLoginScenceCfgCreator.GetSections();
    ASSERT_EQ(sections.size(), static_cast<size_t>(kLoginScenceSectionCount));
    EXPECT_EQ(gLoginScenceCfgCreator.GetPath(), "./settings/map/loginscence.ini");
    // Section names carry the profession number, so the +4 entries pin the last of each run of
    // five. Each new-role section holds 24 keys, figure_0 to figure_23.
    const struct {
        int32_t section;
        const char* name;
        size_t keys;
    } expected[] = {
        {kLoginScenceMap, "login_scence_map", kLsMapKeyCount},
        {kLoginScenceRole, "login_scence_role", 2},
        {kLoginScenceNewRole0, "login_scence_newrole0", 24},
        {kLoginScenceNewRole0 + 4, "login_scence_newrole4", 24},
        {kLoginScenceProfIntro0, "login_scence_prof_0_intro", kLsProfKeyCount},
        {kLoginScenceProfIntro0 + 4, "login_scence_prof_4_intro", kLsProfKeyCount},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(sections[e.section].name, e.name);
        EXPECT_EQ(sections[e.section].keys.size(), e.keys) << e.name;
    }
    // Names, types and text sizes of the keys the code reads by index.
    const struct {
        int32_t section;
        int32_t key;
        const char* name;
        int32_t type;
        // A text cell's size is its byte width: 65 keeps 64 characters and 257 keeps 256, as
        // ValuesFromAFile shows; integer cells are 4 bytes.
        int32_t size;
    } keys[] = {
        {kLoginScenceMap, kLsMapName, "login_scence_mapname", kCfgColStr, 65},
        {kLoginScenceMap, kLsNewRoleSceneMap, "login_newrole_scence_map", kCfgColStr, 65},
        {kLoginScenceMap, kLsStartMovieId, "login_start_movie_id", kCfgColInt, 4},
        {kLoginScenceMap, kLsWebStartMovieId, "login_webstart_movie_id", kCfgColInt, 4},
        {kLoginScenceMap, kLsStartFrame, "login_start_frame", kCfgColInt, 4},
        {kLoginScenceMap, kLsWebNewRoleRetFrame, "login_webnewroleret_frame", kCfgColInt, 4},
        {kLoginScenceMap, kLsNewRoleToSelFrame, "login_newroletosel_frame", kCfgColInt, 4},
        {kLoginScenceMap, kLsSelSound, "login_sel_sound", kCfgColStr, 65},
        {kLoginScenceRole, kLsMovieRolePredef, "login_scene_movierole_predef", kCfgColStr, 65},
        {kLoginScenceRole, kLsNewRolePredef, "login_scene_newrole_predef", kCfgColStr, 65},
        {kLoginScenceNewRole0 + 2, 23, "figure_23", kCfgColInt, 4},
        {kLoginScenceProfIntro0 + 1, kLsProfGameMethod, "gamemethord", kCfgColStr, 65},
        {kLoginScenceProfIntro0 + 1, kLsProfHistory, "histroy", kCfgColStr, 65},
        {kLoginScenceProfIntro0 + 1, kLsProfName, "profname", kCfgColStr, 65},
        {kLoginScenceProfIntro0 + 1, kLsProfFocusFrame, "focuseframe", kCfgColInt, 4},
        {kLoginScenceProfIntro0 + 1, kLsProfBasicIntro, "basicintro", kCfgColStr, 257},
        {kLoginScenceProfIntro0 + 1, kLsProfSkillDesc, "skilldesc", kCfgColStr, 65},
        {kLoginScenceProfIntro0 + 1, kLsProfDifficult, "difficult", kCfgColInt, 4},
        {kLoginScenceProfIntro0 + 1, kLsProfPos, "pos", kCfgColStr, 65},
    };
    // Keys are read by position, so a key inserted earlier in a section shifts these indices and
    // fails the name check.
    for (const auto& k : keys) {
        const SCfgColumn& c = sections[k.section].keys[k.key];
        EXPECT_EQ(c.name, k.name);
        EXPECT_EQ(c.type, k.type) << k.name;
        EXPECT_EQ(c.size, k.size) << k.name;
    }
}

TEST(LoginScenceCfg, ValuesFromAFile)
{
    // Both texts overrun their cells: 80 characters against 65 bytes and 300 against 257.
    const std::string longIntro(300, 'i');
    const std::string longName(80, 'n');
    zktest::TempDir dir;
    // The file uses CR LF line ends and leaves most keys out, so the checks below also see which
    // values fall back to defaults.
    zktest::WriteFile(dir / "loginscence.ini",
                      "[login_scence_map]\r\nlogin_start_movie_id=3\r\nlogin_start_frame=120\r\n"
                      "login_sel_sound=click\r\n"
                      "[login_scence_role]\r\nlogin_scene_movierole_predef=" + longName + "\r\n"
                      "[login_scence_newrole2]\r\nfigure_0=5\r\nfigure_23=-3\r\n"
                      "[login_scence_prof_3_intro]\r\nprofname=Healer\r\nbasicintro=" + longIntro + "\r\n"
                      "difficult=4\r\n");
    // A local creator is pointed at the temporary file so the table reads it instead of the
    // settings path.
    SLoginScenceCfgCreator creator;
    creator.SetPath((dir / "loginscence.ini").c_str());
    // The table is created, filled from the file, then parsed, in that order; Parse gets a null
    // argument here.
    cfgtest::TablePtr cfg(creator.Create());
    cfg->ReadFile();
    ASSERT_TRUE(cfg->Parse(nullptr));
    ILogicCfg* t = cfg.get();

    EXPECT_EQ(SLoginScenceCfg::GetMapInt(t, kLsStartMovieId), 3);
    EXPECT_EQ(SLoginScenceCfg::GetMapInt(t, kLsStartFrame), 120);
    EXPECT_EQ(SLoginScenceCfg::GetMapInt(t, kLsWebStartFrame), -1);   // missing
    EXPECT_STREQ(SLoginScenceCfg::GetMapStr(t, kLsSelSound), "click");
    // kLsMapName is absent from the file, so the text accessor yields an empty string rather than
    // null.
    EXPECT_STREQ(SLoginScenceCfg::GetMapStr(t, kLsMapName), "");
    // Texts are cut to their declared length.
    EXPECT_EQ(std::string(SLoginScenceCfg::GetRoleStr(t, kLsMovieRolePredef)), longName.substr(0, 64));
    // The 300 'i's come back as 256 in the 257-byte cell, the same one-byte reserve as 80 'n's cut
    // to 64 in a 65-byte cell.
    EXPECT_EQ(std::string(SLoginScenceCfg::GetProfStr(t, 3, kLsProfBasicIntro)), longIntro.substr(0, 256));
    EXPECT_EQ(SLoginScenceCfg::GetNewRoleFigure(t, 2, 0), 5);
    EXPECT_EQ(SLoginScenceCfg::GetNewRoleFigure(t, 2, 23), -3);
    // Part 24 is one past figure_23, the last key of a new-role section, so it reads -1.
    EXPECT_EQ(SLoginScenceCfg::GetNewRoleFigure(t, 2, 24), -1);
    EXPECT_STREQ(SLoginScenceCfg::GetProfStr(t, 3, kLsProfName), "Healer");
    EXPECT_EQ(SLoginScenceCfg::GetProfInt(t, 3, kLsProfDifficult), 4);
    // Professions outside 0..4 never reach another section.
    for (int32_t prof : {-1, 5, 7}) {
        EXPECT_STREQ(SLoginScenceCfg::GetProfStr(t, prof, kLsProfName), "") << prof;
        EXPECT_EQ(SLoginScenceCfg::GetProfInt(t, prof, kLsProfDifficult), -1) << prof;
        EXPECT_EQ(SLoginScenceCfg::GetNewRoleFigure(t, prof, 0), -1) << prof;
    }
    // A null table gives the same defaults as a missing key.
    EXPECT_EQ(SLoginScenceCfg::GetMapInt(nullptr, kLsStartFrame), -1);
    EXPECT_STREQ(SLoginScenceCfg::GetProfStr(nullptr, 0, kLsProfName), "");
}

// The sample game folder's file (its line ends made CR LF, as the sample's
// preparation does) gives every value the scene reads.
TEST(LoginScenceCfg, SampleFileIsComplete)
{
    std::string text;
    // A '\r' is inserted before each '\n', turning LF line ends into CR LF before parsing.
    for (char c : zktest::ReadFile(zktest::SourceDir() + "/sample/data/settings/map/loginscence.ini")) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    cfgtest::TablePtr cfg = cfgtest::ParseIni(gLoginScenceCfgCreator, text);
    ASSERT_NE(cfg, nullptr);
    ILogicCfg* t = cfg.get();
    // Walking a run of key constants relies on kLsStartMovieId to kLsNewRoleToSelFrame being
    // consecutive integers.
    for (int32_t key = kLsStartMovieId; key <= kLsNewRoleToSelFrame; ++key)
        EXPECT_GE(SLoginScenceCfg::GetMapInt(t, key), 0) << key;
    EXPECT_STRNE(SLoginScenceCfg::GetRoleStr(t, kLsMovieRolePredef), "");
    EXPECT_STRNE(SLoginScenceCfg::GetRoleStr(t, kLsNewRolePredef), "");
    for (int32_t prof = 0; prof < kLoginSceneProfCount; ++prof) {
        EXPECT_STRNE(SLoginScenceCfg::GetProfStr(t, prof, kLsProfName), "") << prof;
        EXPECT_GE(SLoginScenceCfg::GetProfInt(t, prof, kLsProfFocusFrame), 0) << prof;
        // Figure values must be positive, not merely present, for every part of every profession.
        for (int32_t part = 0; part < kLoginSceneFigureParts; ++part)
            EXPECT_GT(SLoginScenceCfg::GetNewRoleFigure(t, prof, part), 0) << prof << " " << part;
    }
}

TEST(LoginScenceCfg, RegisteredAndHeldInTheReaderBlock)
{
    // The table is looked up in the start-up list by name; its entry must sit at stage 0 and point
    // at the same global creator checked above.
    const SCfgStartupEntry* e = SFindCfgStartupEntry("LoginScence");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->stage, 0);
    EXPECT_EQ(e->creator, &gLoginScenceCfgCreator);
    EXPECT_FALSE(SIsCfgPending("LoginScence"));
    // The reader slot for this name must hold the same name in kCfgReaderNames, tying the start-up
    // entry to its place in the reader block.
    EXPECT_STREQ(kCfgReaderNames[SCfgSlotOf("LoginScence")], "LoginScence");
    EXPECT_EQ(SGetLoginScenceTable(), nullptr);   // no block filled in this test
}

} // namespace
