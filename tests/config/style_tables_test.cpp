/*
 * Loads the movie, audio, represent-style and script-text tables from files written into a
 * temporary directory, with the working directory switched there, and checks what their getters
 * answer. Every file starts with a header line and a second line that is not data, so the first
 * data row is row 0, or number 1 where a getter counts from 1. The script-text fixture keeps one
 * table alive per test and reads it back through GetText.
 */
#include "config/style_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

struct Released {
    void operator()(ILogicCfg* t) const { t->Release(); }
};
using TablePtr = std::unique_ptr<ILogicCfg, Released>;

// The caller owns the returned table. ReadFile depends on the current directory, so this must run
// inside a ScopedCwd for the directory that holds the settings files.
ILogicCfg* Load(ILogicCfgCreator& creator)
{
    ILogicCfg* t = creator.Create();
    t->ReadFile();
    EXPECT_TRUE(t->Parse(nullptr));
    return t;
}

TEST(StyleTables, MoviesSoundsAndStyles)
{
    zktest::TempDir dir;
    std::string movie =
        "movie_cfg_id\tmovie_prof_chg_0\tmovie_prof_chg_1\tmovie_prof_chg_2\tmovie_prof_chg_3\tmovie_prof_chg_4\t"
        "movie_cfg_flag\tmovie_cfg_fadtype\tmovie_cfg_desc\tmovie_cfg_playchgpos\tmovie_cfg_endmainrole_x\t"
        "movie_cfg_endmainrole_y\tmovie_cfg_endmainrole_z\tmovie_cfg_endmainrol\tmovie_cfg_endmainpitch\t"
        "movie_cfg_endmainyaw\tmovie_cfg_spawn_exchage_id\tmovie_cfg_webnouse\r\n"
        "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
        "1\t0\t0\t0\t0\t0\t5\t1\tintro\t0\t100\t200\t300\t1\t-20\t90\t7\t0\r\n"
        "2\t0\t0\t9\t0\t0\t\t0\tno flags\t0\t0\t0\t0\t0\t0\t0\t0\t1\r\n"
        "3\t0\t0\t0\t0\t0\t12\t0\tlast\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
    zktest::WriteFile(dir / "settings/other/movie.txt", movie);
    zktest::WriteFile(dir / "settings/other/audiocfg.txt", "audio_name\r\n0\r\nui_click\r\nbgm_town\r\n");
    zktest::WriteFile(dir / "settings/representstyle.txt", "STYLE\r\n0\r\nred glow\r\n");
    TablePtr movies, sounds, styles;
    {
        zktest::ScopedCwd cwd(dir.path());
        movies.reset(Load(gMovieCreator));
        sounds.reset(Load(gAudioCfgCreator));
        styles.reset(Load(gRepresentStyleCreator));
    }
    // Flag per movie id: the empty cell of id 2 reads -1, while ids 0, 4 and -1, which have no
    // row, read 0, as a null table does below.
    const struct {
        int32_t id;
        int32_t flags;
    } flags[] = {{0, 0}, {1, 5}, {2, -1}, {3, 12}, {4, 0}, {-1, 0}};
    for (const auto& c : flags)
        EXPECT_EQ(SGetMovieCfgFlag(c.id, movies.get()), c.flags) << c.id;
    // SCfgGetIntById finds the row whose id is 1, here row 0, and reads its end-role z, 300.
    EXPECT_EQ(SCfgGetIntById(1, movies.get(), kMovieEndMainRoleZ), 300);
    EXPECT_EQ(SCfgGetIntById(1, movies.get(), kMovieEndMainPitch), -20);
    EXPECT_EQ(SCfgGetIntById(2, movies.get(), kMovieProfChg0 + 2), 9);
    EXPECT_EQ(SCfgGetIntById(2, movies.get(), kMovieWebNoUse), 1);
    EXPECT_EQ(SCfgGetIntById(1, movies.get(), kMovieSpawnExchangeId), 7);
    // SCfgGetStr takes a row number, not an id: row 0 is the movie with id 1.
    EXPECT_STREQ(SCfgGetStr(kMovieDesc, movies.get(), 0), "intro");
    EXPECT_EQ(SGetMovieCfgFlag(1, nullptr), 0);

    // Audio names count from 1: 1 and 2 are the two data rows, while 0 and 3, one past them, read
    // empty.
    EXPECT_STREQ(SGetAudioName(1, sounds.get()), "ui_click");
    EXPECT_STREQ(SGetAudioName(2, sounds.get()), "bgm_town");
    EXPECT_STREQ(SGetAudioName(3, sounds.get()), "");
    EXPECT_STREQ(SGetAudioName(0, sounds.get()), "");
    EXPECT_STREQ(SGetRepresentStyle(1, styles.get()), "red glow");
    EXPECT_STREQ(SGetRepresentStyle(2, styles.get()), "");
}

// Read stores each new table in `table`, releasing the one before, so the pointer it returns stays
// valid until the next Read or the end of the test.
class ScriptTextTest : public ::testing::Test {
protected:
    SToolTxt* Read(bool local)
    {
        zktest::ScopedCwd cwd(dir.path());
        auto* t = static_cast<SToolTxt*>(gToolTxtCreator.Create());
        table.reset(t);
        // false reads the combined misc/scriptres.cfg and true the per-script files under
        // settings/scriptres; with the chosen source missing, Parse still succeeds.
        t->ReadTexts(local);
        EXPECT_TRUE(t->Parse(nullptr));
        return t;
    }
    zktest::TempDir dir;
    TablePtr table;
};

TEST_F(ScriptTextTest, CombinedFile)
{
    // Kinds are written 0 to 4 and read back one higher. Lines with kind 5 or -1, script 0 or
    // 7169, or index 64 are dropped, while script 7168 and index 63 are kept. Empty kind and index
    // cells read 0.
    zktest::WriteFile(dir / "misc/scriptres.cfg",
                      "kind\tid\tindex\ttext\r\n"
                      "0\t1\t0\theader two is not read\r\n"
                      "0\t1\t0\tfirst dialogue text\r\n"
                      "4\t7168\t63\tlast slot\r\n"
                      "1\t20\t5\ttask text\r\n"
                      "\t2\t\tempty kind and index read 0\r\n"
                      "5\t1\t0\tkind 5 is out of range\r\n"
                      "-1\t1\t0\tso is -1\r\n"
                      "0\t0\t0\tscript 0\r\n"
                      "0\t7169\t0\tscript 7169\r\n"
                      "0\t3\t64\tindex 64\r\n"
                      "0\t4\t0\r\n"
                      "2\t9\t1\t\r\n");
    SToolTxt* t = Read(false);
    const struct {
        int32_t kind, script, index;
        const char* text;
    } cases[] = {
        {1, 1, 0, "first dialogue text"},
        {5, 7168, 63, "last slot"},
        {2, 20, 5, "task text"},
        {1, 2, 0, "empty kind and index read 0"},
        {1, 4, 0, ""},                // no text cell
        {3, 9, 1, ""},                // empty text cell
        {0, 1, 0, ""}, {6, 1, 0, ""}, {1, 0, 0, ""}, {1, 7169, 0, ""}, {1, 3, 64, ""}, {1, 1, -1, ""},
        {1, 1, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(t->GetText(c.kind, c.script, c.index), c.text) << c.kind << "/" << c.script << "/" << c.index;
    EXPECT_EQ(t->GetMemSize(), 0u);
}

TEST_F(ScriptTextTest, MissingSourcesLeaveAnEmptyTable)
{
    for (bool local : {false, true}) {
        SToolTxt* t = Read(local);
        EXPECT_STREQ(t->GetText(1, 1, 0), "");
    }
    // ReadFile without a pack manager reads the combined file.
    zktest::WriteFile(dir / "misc/scriptres.cfg", "h\r\nh\r\n2\t3\t4\tai text\r\n");
    // ReadFile reads the same combined file: after the two header lines, file kind 2 reads back as
    // kind 3.
    zktest::ScopedCwd cwd(dir.path());
    TablePtr t(gToolTxtCreator.Create());
    t->ReadFile();
    EXPECT_TRUE(t->Parse(nullptr));
    EXPECT_STREQ(static_cast<SToolTxt*>(t.get())->GetText(3, 3, 4), "ai text");
}

// Two non-data lines, then `texts` rows of index and prefix plus index: 2 texts with prefix "t5_"
// give 0 t5_0 and 1 t5_1.
std::string SeparateFile(int texts, const std::string& prefix)
{
    std::string s = "index\ttext\r\nx\tx\r\n";
    for (int i = 0; i < texts; ++i)
        s += std::to_string(i) + "\t" + prefix + std::to_string(i) + "\r\n";
    return s;
}

TEST_F(ScriptTextTest, SeparateFiles)
{
    // The file prefix picks the kind (dlg 1, task 2, ai 3, status 4, movie 5), and the number in
    // the name is the script id.
    const std::string d = dir / "settings/scriptres/";
    zktest::WriteFile(d + "dlg_1_res.txt", SeparateFile(70, "d1_"));
    // An over-long text skips that text only.
    std::string withLong = SeparateFile(3, "d2_");
    // Replaces the text d2_1 with kMaxLocalText + 1 characters, so index 1 reads empty while
    // indexes 0 and 2 keep their texts.
    withLong.replace(withLong.find("d2_1"), 4, std::string(SToolTxt::kMaxLocalText + 1, 'L'));
    zktest::WriteFile(d + "dlg_2_res.txt", withLong);
    std::string fits = SeparateFile(1, "");
    // Replaces the one-character text 0 after the last tab with exactly kMaxLocalText characters,
    // a length that is still kept.
    fits.replace(fits.rfind("\t") + 1, 1, std::string(SToolTxt::kMaxLocalText, 'F'));
    zktest::WriteFile(d + "dlg_3_res.txt", fits);
    zktest::WriteFile(d + "task_5_res.txt", SeparateFile(2, "t5_"));
    zktest::WriteFile(d + "movie_7167_res.txt", SeparateFile(1, "m_"));
    // Script 7168 is not read from a separate movie file, although the combined file accepts it.
    zktest::WriteFile(d + "movie_7168_res.txt", SeparateFile(1, "never_"));
    zktest::WriteFile(d + "ai_1_res.txt", "index\ttext\r\nx\tx\r\n");
    zktest::WriteFile(d + "status_1_res.txt", "index\ttext\r\nx\tx\r\n0\r\n1\t\r\n2\tonly two\r\n");

    SToolTxt* t = Read(true);
    const struct {
        int32_t kind, script, index;
        std::string text;
    } cases[] = {
        {1, 1, 0, "d1_0"}, {1, 1, 63, "d1_63"}, {1, 1, 64, ""},
        {1, 2, 0, "d2_0"}, {1, 2, 1, ""}, {1, 2, 2, "d2_2"},
        {1, 3, 0, std::string(SToolTxt::kMaxLocalText, 'F')},
        {2, 5, 0, "t5_0"}, {2, 5, 1, "t5_1"}, {2, 5, 2, ""},
        {5, 7167, 0, "m_0"}, {5, 7168, 0, ""},
        {3, 1, 0, ""},
        {4, 1, 0, ""}, {4, 1, 1, ""}, {4, 1, 2, "only two"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t->GetText(c.kind, c.script, c.index), c.text) << c.kind << "/" << c.script << "/" << c.index;
}

} // namespace
