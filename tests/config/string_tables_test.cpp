/*
 * Checks the string-resource, tooltip and multi-value lookups against small tables that the
 * fixture writes to a temporary directory. SetUp writes five text files, makes that directory the
 * working directory and loads each table through its creator. Each test then calls the lookup
 * functions and compares the text they return, with "" expected for ids out of range, missing
 * rows, null tables and tables of the wrong kind.
 */
#include "config/string_tables.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "config/style_tables.h"
#include "tests/support/test_support.h"

namespace {

// Loads a table the way the manager does: a new version, its file, a parse.
ILogicCfg* Load(ILogicCfgCreator& creator)
{
    // The steps run in the manager's order: create a version, read its file, then parse. A failed
    // parse is recorded, but the table is still returned, so the later lookups report the failure
    // too.
    ILogicCfg* t = creator.Create();
    t->ReadFile();
    EXPECT_TRUE(t->Parse(nullptr));
    return t;
}

// Tables are freed through Release rather than delete, so this deleter lets TablePtr end each
// table's life when the fixture goes away.
struct Released {
    void operator()(ILogicCfg* t) const { t->Release(); }
};
using TablePtr = std::unique_ptr<ILogicCfg, Released>;

// The count reaches past the highest fixed string id the lists use (2902), so every one of those
// ids has a row.
constexpr int kStrings = 3000;

class StringTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // String id n has the text "s<n>"; a few rows name sounds.
        std::string s = "STRING\tAudioId\r\n0\t0\r\n";
        // After the header and the "0\t0" row, the n-th data row holds string id n. Only ids 5, 6,
        // 8, 9 and kStrings get an AudioId; every other row leaves the cell empty.
        for (int id = 1; id <= kStrings; ++id) {
            std::string audio;
            if (id == 5) audio = "2";
            if (id == 6) audio = "0";
            if (id == 8) audio = "99";
            if (id == 9) audio = "-3";
            if (id == kStrings) audio = "1";
            s += "s" + std::to_string(id) + "\t" + audio + "\r\n";
        }
        zktest::WriteFile(dir / "settings/stringres.txt", s);
        zktest::WriteFile(dir / "settings/other/audiocfg.txt", "audio_name\r\n0\r\nsnd_a\r\nsnd_b\r\n");
        zktest::WriteFile(dir / "settings/other/tooltiptemplate.txt",
                          "tooltip_template_val\r\n0\r\n<b>%s</b>\r\n\r\nlast tip\r\n");
        zktest::WriteFile(dir / "settings/other/tooltipdesc.txt", "tooltip_desc\r\n0\r\ndesc one\r\n");
        // Columns out of order in the file: found by name.
        zktest::WriteFile(dir / "settings/multivaluecfg.txt",
                          "multival_desc\tmultival_id\tmultival_0\tmultival_1\tmultival_9\r\n0\t0\t0\t0\t0\r\n"
                          "first\t1\tzero\tone\tnine\r\n"
                          "second\t2\t\tb1\t\r\n");
        // The tables are loaded while the temporary directory is the working directory, because
        // that is where their files were written.
        zktest::ScopedCwd cwd(dir.path());
        strings.reset(Load(gStringResCreator));
        audio.reset(Load(gAudioCfgCreator));
        tips.reset(Load(gTooltipTemplateCreator));
        descs.reset(Load(gTooltipDescCreator));
        multi.reset(Load(gMultivalCfgCreator));
    }

    zktest::TempDir dir;
    TablePtr strings, audio, tips, descs, multi;
};

// Ids past the last row, as well as 0, negative ids and the int extremes, all read as "".
TEST_F(StringTablesTest, TextsById)
{
    const struct {
        int32_t id;
        const char* text;
    } cases[] = {
        {1, "s1"}, {2, "s2"}, {kStrings, "s3000"}, {kStrings + 1, ""}, {0, ""}, {-1, ""}, {INT_MIN, ""}, {INT_MAX, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(SGetStringResText(c.id, strings.get()), c.text) << c.id;
    EXPECT_STREQ(SGetStringResText(1, nullptr), "");
    // Another kind of table reads as empty too.
    EXPECT_STREQ(SGetStringResText(1, multi.get()), "");
}

// AudioId k picks the sound on data row k-1, so 2 gives snd_b. A negative cell reads as 0, and 99
// is kept but finds no sound.
TEST_F(StringTablesTest, SoundColumn)
{
    const struct {
        int32_t id;
        int32_t audioId;
        const char* sound;
    } cases[] = {
        {5, 2, "snd_b"},      // row 1 of the sound table
        {kStrings, 1, "snd_a"},
        {6, 0, ""},           // 0: no sound
        {7, 0, ""},           // empty cell
        {8, 99, ""},          // no such sound row
        {9, 0, ""},           // negative
        {kStrings + 1, 0, ""},
        {0, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SGetStringResAudioId(c.id, strings.get()), c.audioId) << c.id;
        EXPECT_STREQ(SGetStringResSound(c.id, strings.get(), audio.get()), c.sound) << c.id;
    }
    EXPECT_STREQ(SGetStringResSound(5, strings.get(), nullptr), "");
}

// Each list maps a code to a fixed string id, for example login code 0 to s109. Codes with no
// entry, such as 13, 18 and 20, give "". Attribute indexes 30 and 31 share s1384.
TEST_F(StringTablesTest, FixedIdLists)
{
    const struct {
        int32_t code;
        const char* text;
    } login[] = {{0, "s109"}, {1, "s27"}, {2, "s2902"}, {12, "s1431"}, {13, ""}, {18, ""}, {19, "s2844"},
                 {20, ""}, {-1, ""}};
    for (const auto& c : login)
        EXPECT_STREQ(SStringRes::LoginCode2Msg(c.code, strings.get()), c.text) << c.code;

    const char* levels[] = {"s1494", "s1495", "s1496", ""};
    for (int lv = 0; lv < 4; ++lv)
        EXPECT_STREQ(SStringRes::GetInstLvName(lv, strings.get()), levels[lv]) << lv;
    EXPECT_STREQ(SStringRes::GetInstLvName(-1, strings.get()), "");

    const struct {
        int32_t index;
        const char* text;
    } attrs[] = {{0, "s845"}, {27, "s872"}, {28, "s1199"}, {30, "s1384"}, {31, "s1384"}, {118, "s895"},
                 {120, "s2142"}, {121, ""}, {-1, ""}};
    for (const auto& c : attrs)
        EXPECT_STREQ(SGetAttrTransName(c.index, strings.get()), c.text) << c.index;
}

// Tip id n is data row n, so id 2 is the blank row and returns "".
TEST_F(StringTablesTest, TooltipsAndMultiValues)
{
    EXPECT_STREQ(SIdToTipTemplate(1, tips.get()), "<b>%s</b>");
    EXPECT_STREQ(SIdToTipTemplate(2, tips.get()), "");
    EXPECT_STREQ(SIdToTipTemplate(3, tips.get()), "last tip");
    EXPECT_STREQ(SIdToTipTemplate(4, tips.get()), "");
    EXPECT_STREQ(SIdToTipDesc(1, descs.get()), "desc one");
    EXPECT_STREQ(SIdToTipDesc(0, descs.get()), "");

    const struct {
        int32_t id, index;
        const char* text;
    } cases[] = {
        {1, 0, "zero"}, {1, 1, "one"}, {1, 9, "nine"}, {1, 5, ""},   // a column missing from the file
        {1, 10, ""}, {1, -1, ""}, {2, 0, ""}, {2, 1, "b1"}, {3, 0, ""}, {0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(SIdToMultiVal(c.id, c.index, multi.get()), c.text) << c.id << "," << c.index;
    // These calls take a column index in the table's own order, where the id comes first, and then
    // a zero-based row. Column 0 of row 1 is the id 2, and column 1 of row 0 is "first".
    EXPECT_EQ(SCfgGetInt(0, multi.get(), 1), 2);
    EXPECT_STREQ(SCfgGetStr(1, multi.get(), 0), "first");
}

} // namespace
