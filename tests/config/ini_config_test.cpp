/*
 * Tests the ini-style table. A creator declares sections and typed keys, which are laid out one
 * section after another in a single data block. Parsed hands text to a table made by that creator
 * and parses it, and the SIniCfgGet* getters then read values by section and key index. The cases
 * cover the layout offsets, reading each key by its declared type, the empty answers outside the
 * table, SIniCfgSetInt, carrying old values across a reload, and tables that cannot load. Most
 * tests share LeagueCreator, so its declarations fix the indexes they use.
 */
#include "config/ini_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/test_support.h"

namespace {

// A creator that can also declare float keys, which the parse and the
// getters know although no table of the client declares one.
class TestIniCreator : public SIniConfigCreator {
public:
    using SIniConfigCreator::SIniConfigCreator;
    // A float key takes 4 bytes like an int key: section 1 is 4 + 1 + 4 with rate first.
    void AddFloatKey(const char* name) { AddKey(name, 4, kCfgColFloat); }
};

// Section 0 "League": create_lv (int), title (text of 5), tax (int)
// Section 1 "Quiz": rate (float), name (text of 0), count (int)
TestIniCreator& LeagueCreator()
{
    // Built once by the lambda and kept static, so every test reads the same declarations. The key
    // before any section, the key with no name, the section with no name and the text of size -1
    // are all left out of the layout, as KeysLieSectionAfterSection checks: two sections of three
    // keys each.
    static TestIniCreator creator = [] {
        TestIniCreator c("./settings/league.ini");
        c.AddIntKey("ignored");  // no section yet
        c.AddSection("League");
        c.AddIntKey("create_lv");
        // A text of 5 takes 6 bytes, which leaves room for a terminator, so title lies at offset 4
        // and tax at 4 + 6 = 10.
        c.AddStrKey("title", 5);
        c.AddIntKey("tax");
        c.AddIntKey("");
        c.AddSection("");
        c.AddSection("Quiz");
        c.AddFloatKey("rate");
        c.AddStrKey("name", 0);
        c.AddStrKey("bad", -1);
        c.AddIntKey("count");
        return c;
    }();
    return creator;
}

// Hands a heap copy of the text to the table through SetText and parses it against `previous`. The
// parse is expected to succeed, and the caller releases the returned table.
ILogicCfg* Parsed(SIniConfigCreator& creator, const std::string& text, ILogicCfg* previous = nullptr)
{
    ILogicCfg* cfg = creator.Create();
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    static_cast<SIniConfigHelper*>(cfg)->SetText(copy, true);
    EXPECT_TRUE(cfg->Parse(previous));
    return cfg;
}

TEST(IniConfigCreator, KeysLieSectionAfterSection)
{
    const auto& sections = LeagueCreator().GetSections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].name, "League");
    ASSERT_EQ(sections[0].keys.size(), 3u);
    EXPECT_EQ(sections[0].size, 4 + 6 + 4);
    EXPECT_EQ(sections[0].keys[1].offset, 4);
    EXPECT_EQ(sections[0].keys[1].size, 6);
    EXPECT_EQ(sections[0].keys[2].offset, 10);
    // Section 1 starts where section 0 ends, at 4 + 6 + 4 = 14.
    EXPECT_EQ(sections[1].offset, 14);
    ASSERT_EQ(sections[1].keys.size(), 3u);
    EXPECT_EQ(sections[1].size, 4 + 1 + 4);
    // Key offsets count from their own section's start, so count follows rate (4) and name (0 + 1)
    // at 5.
    EXPECT_EQ(sections[1].keys[2].offset, 5);
}

TEST(IniConfig, KeysAreReadByTheirDeclaredType)
{
    // '12abc' reads as far as the digits go, the title is cut to its declared size, an int key
    // holding 'abc' reads 0, and the undeclared key is ignored.
    ILogicCfg* cfg = Parsed(LeagueCreator(),
                            "[League]\r\n"
                            "create_lv=12abc\r\n"
                            "title=Masters of all\r\n"
                            "[Quiz]\r\n"
                            "rate=0.75\r\n"
                            "name=\r\n"
                            "count=abc\r\n"
                            "undeclared=5\r\n");
    EXPECT_EQ(SIniCfgGetInt(cfg, 0, 0), 12);
    EXPECT_STREQ(SIniCfgGetStr(cfg, 0, 1), "Maste");  // cut to 5 characters
    EXPECT_EQ(SIniCfgGetInt(cfg, 0, 2), -1);          // absent
    EXPECT_FLOAT_EQ(SIniCfgGetFloat(cfg, 1, 0), 0.75f);
    EXPECT_STREQ(SIniCfgGetStr(cfg, 1, 1), "");
    EXPECT_EQ(SIniCfgGetInt(cfg, 1, 2), 0);  // present but no number
    EXPECT_EQ(cfg->GetMemSize(), 1024u);
    cfg->Release();

    // Absent keys: -1, the empty text, 0.0.
    cfg = Parsed(LeagueCreator(), "[Other]\r\nx=1\r\n");
    EXPECT_EQ(SIniCfgGetInt(cfg, 0, 0), -1);
    EXPECT_STREQ(SIniCfgGetStr(cfg, 0, 1), "");
    EXPECT_EQ(SIniCfgGetFloat(cfg, 1, 0), 0.0f);
    cfg->Release();
}

TEST(IniConfig, GettersAnswerEmptyOutsideTheTable)
{
    ILogicCfg* cfg = Parsed(LeagueCreator(), "[League]\r\ncreate_lv=3\r\ntitle=x\r\n");
    ILogicCfg* unparsed = LeagueCreator().Create();
    STabConfigCreator tabCreator("x");
    ILogicCfg* tab = tabCreator.Create();
    struct Case {
        const char* what;
        ILogicCfg* table;
        int32_t section;
        int32_t key;
    };
    // Every case must give -1, the empty text and 0.0: bad section or key indexes, a table created
    // but never parsed, a null table, and a table from the tab creator.
    const Case cases[] = {
        {"section -1", cfg, -1, 0},       {"section past the end", cfg, 2, 0},
        {"key -1", cfg, 0, -1},           {"key past the end", cfg, 0, 3},
        {"no data block", unparsed, 0, 0}, {"no table", nullptr, 0, 0},
        {"a tab table", tab, 0, 0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        EXPECT_EQ(SIniCfgGetInt(tc.table, tc.section, tc.key), -1);
        EXPECT_STREQ(SIniCfgGetStr(tc.table, tc.section, tc.key), "");
        EXPECT_EQ(SIniCfgGetFloat(tc.table, tc.section, tc.key), 0.0f);
    }
    // These calls carry no expectation beyond returning.
    SIniCfgSetInt(unparsed, 0, 5);
    SIniCfgSetInt(nullptr, 0, 5);
    tab->Release();
    unparsed->Release();
    cfg->Release();
}

TEST(IniConfig, SetIntWritesOnlyTheFirstSection)
{
    ILogicCfg* cfg = Parsed(LeagueCreator(), "[League]\r\ncreate_lv=3\r\ntax=4\r\n[Quiz]\r\ncount=9\r\n");
    // SIniCfgSetInt takes a key index but no section. It writes key 2 (tax) of section 0, and
    // indexes 3 and -1 change nothing. Section 1's count, also key 2, keeps 9.
    SIniCfgSetInt(cfg, 2, 40);
    SIniCfgSetInt(cfg, 3, 50);   // no fourth key in the first section
    SIniCfgSetInt(cfg, -1, 50);
    EXPECT_EQ(SIniCfgGetInt(cfg, 0, 0), 3);
    EXPECT_EQ(SIniCfgGetInt(cfg, 0, 2), 40);
    EXPECT_EQ(SIniCfgGetInt(cfg, 1, 2), 9);
    cfg->Release();
}

TEST(IniConfig, ReloadTakesNewValuesOnlyForUpdatableKeys)
{
    ILogicCfg* old = Parsed(LeagueCreator(),
                            "[League]\r\ncreate_lv=10\r\ntitle=Old\r\ntax=5\r\n"
                            "[Quiz]\r\nrate=1.5\r\ncount=7\r\n");
    // A reparse given the old table keeps each old value unless the new text sets a non-zero
    // '<key>Updatable'. create_lv (1) and tax (2) take 20 and 6, title (0) and rate (no companion)
    // keep Old and 1.5, and count (1) takes 8.
    ILogicCfg* fresh = Parsed(LeagueCreator(),
                              "[League]\r\n"
                              "create_lv=20\r\ncreate_lvUpdatable=1\r\n"
                              "title=New\r\ntitleUpdatable=0\r\n"
                              "tax=6\r\ntaxUpdatable=2\r\n"
                              "[Quiz]\r\n"
                              "rate=2.5\r\n"
                              "count=8\r\n"
                              "countUpdatable=1\r\n",
                              old);
    // Releasing the old table before the reads shows that the carried values live in the fresh
    // table's block.
    old->Release();  // carried values were copied
    EXPECT_EQ(SIniCfgGetInt(fresh, 0, 0), 20);     // flag 1
    EXPECT_STREQ(SIniCfgGetStr(fresh, 0, 1), "Old");  // flag 0
    EXPECT_EQ(SIniCfgGetInt(fresh, 0, 2), 6);      // any non-zero number counts
    EXPECT_FLOAT_EQ(SIniCfgGetFloat(fresh, 1, 0), 1.5f);  // no companion
    EXPECT_EQ(SIniCfgGetInt(fresh, 1, 2), 8);
    fresh->Release();
}

TEST(IniConfig, TablesThatCannotLoad)
{
    // No text.
    ILogicCfg* cfg = LeagueCreator().Create();
    EXPECT_FALSE(cfg->Parse(nullptr));
    // Parsing still fails after ReadFile of a path that is not in the working folder.
    cfg->ReadFile();  // the path does not exist here
    EXPECT_FALSE(cfg->Parse(nullptr));
    cfg->Release();

    // No keys declared: the data block would be empty.
    SIniConfigCreator empty("x");
    empty.AddSection("S");
    cfg = empty.Create();
    // A section with no keys gives an empty data block, so ParseText fails and the size is 0.
    EXPECT_FALSE(static_cast<SIniConfigHelper*>(cfg)->ParseText("[S]\r\na=1\r\n"));
    EXPECT_EQ(cfg->GetMemSize(), 0u);
    cfg->Release();
}

TEST(IniConfig, ParseTextAndReadFile)
{
    ILogicCfg* cfg = LeagueCreator().Create();
    auto* ini = static_cast<SIniConfigHelper*>(cfg);
    const char text[] = "[League]\r\ncreate_lv=4\r\n";
    // ParseText parses the caller's buffer directly. A null pointer fails.
    EXPECT_TRUE(ini->ParseText(text));
    EXPECT_EQ(SIniCfgGetInt(cfg, 0, 0), 4);
    EXPECT_FALSE(ini->ParseText(nullptr));
    cfg->Release();

    zktest::TempDir dir;
    zktest::WriteFile(dir / "settings/League.ini", "[League]\r\ncreate_lv=33\r\ntitle=abc\r\n");
    // The file is written as settings/League.ini and looked up as Settings/league.ini, so ReadFile
    // must find it whatever the case of both parts.
    TestIniCreator onDisk((dir.path() + "/Settings/league.ini").c_str());
    onDisk.AddSection("League");
    onDisk.AddIntKey("create_lv");
    onDisk.AddStrKey("title", 15);
    cfg = onDisk.Create();
    cfg->ReadFile();
    ASSERT_TRUE(cfg->Parse(nullptr));
    // Once Parse has run, the text read by ReadFile is no longer held.
    EXPECT_FALSE(static_cast<SIniConfigHelper*>(cfg)->HasText());
    EXPECT_EQ(SIniCfgGetInt(cfg, 0, 0), 33);
    EXPECT_STREQ(SIniCfgGetStr(cfg, 0, 1), "abc");
    cfg->Release();
}

} // namespace
