#include "config/tab_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/ini_config.h"
#include "tests/support/test_support.h"

namespace {

// Joins lines with CR LF, the tables' line ending.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

// A creator that can declare float columns, which no table of the client
// declares but the parse and the getters know.
class TestCreator : public STabConfigCreator {
public:
    using STabConfigCreator::STabConfigCreator;
    void AddFloatColumn(const char* name) { AddColumn(name, kCfgColFloat); }
};

// Loads a table from a text through a fresh version, as the manager does.
class TabTable {
public:
    TabTable(STabConfigCreator& creator, const std::string& text, ILogicCfg* previous = nullptr)
    {
        m_cfg = creator.Create();
        auto* tab = static_cast<STabConfigHelper*>(m_cfg);
        char* copy = new char[text.size() + 1];
        std::memcpy(copy, text.c_str(), text.size() + 1);
        tab->SetText(copy, true);
        m_ok = m_cfg->Parse(previous);
    }
    ~TabTable() { m_cfg->Release(); }
    TabTable(const TabTable&) = delete;
    TabTable& operator=(const TabTable&) = delete;

    bool ok() const { return m_ok; }
    ILogicCfg* cfg() const { return m_cfg; }

private:
    ILogicCfg* m_cfg = nullptr;
    bool m_ok = false;
};

enum { kId, kName, kLevel, kMissing, kRate };

TestCreator& ItemCreator()
{
    static TestCreator creator = [] {
        TestCreator c("./settings/item.txt");
        c.AddIntColumn("Id");
        c.AddStrColumn("Name");
        c.AddIntColumn("Level");
        c.AddStrColumn("NotInFile");
        c.AddFloatColumn("Rate");
        return c;
    }();
    return creator;
}

// ---------------------------------------------------------------- declaration

TEST(TabConfigCreator, ColumnsTakeConsecutiveAlignedCells)
{
    STabConfigCreator c("./settings/a.txt");
    c.AddIntColumn("A");
    c.AddStrColumn("B");
    c.AddIntColumn("C");
    const SCfgSchema& s = c.GetSchema();
    ASSERT_EQ(s.columns.size(), 3u);
    EXPECT_EQ(s.rowSize, 3 * kCfgCellSize);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.columns[i].offset, i * kCfgCellSize);
        EXPECT_EQ(s.columns[i].size, kCfgCellSize);
    }
    EXPECT_EQ(s.columns[1].type, kCfgColStr);
    // A cell holds a whole address: a text never goes through 32 bits.
    EXPECT_GE(kCfgCellSize, static_cast<int32_t>(sizeof(const char*)));

    STabConfigCreator family("");
    family.SetPath("./settings/player/names/gen3.txt");
    EXPECT_EQ(family.GetPath(), "./settings/player/names/gen3.txt");
}

// Creators of one family share the declared columns: each reads its table
// by them, and a column added to one goes to its own copy, leaving the
// declaration and the other creators as they were.
TEST(TabConfigCreator, SharedColumnsReadTablesAndCopyOnAdd)
{
    STabConfigCreator declared("");
    declared.AddIntColumn("Id");
    declared.AddStrColumn("Name");
    STabConfigCreator a("./settings/a.txt"), b("./settings/b.txt");
    a.ShareSchema(declared);
    b.ShareSchema(declared);
    EXPECT_EQ(&a.GetSchema(), &declared.GetSchema());
    EXPECT_EQ(&b.GetSchema(), &declared.GetSchema());

    TabTable t(a, Lines({"Name\tId", "0\t0", "Sword\t7"}));
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(SCfgGetRowCount(t.cfg()), 1);
    EXPECT_EQ(SCfgGetInt(0, t.cfg(), 0), 7);
    EXPECT_STREQ(SCfgGetStr(1, t.cfg(), 0), "Sword");

    b.AddIntColumn("Level");
    ASSERT_EQ(b.GetSchema().columns.size(), 3u);
    EXPECT_EQ(b.GetSchema().columns[1].name, "Name");
    EXPECT_EQ(b.GetSchema().columns[2].offset, 2 * kCfgCellSize);
    EXPECT_EQ(b.GetSchema().rowSize, 3 * kCfgCellSize);
    EXPECT_EQ(declared.GetSchema().columns.size(), 2u);
    EXPECT_EQ(&a.GetSchema(), &declared.GetSchema());
}

// ---------------------------------------------------------------- parse

TEST(TabConfig, CellsAreConvertedOnceByDeclaredColumn)
{
    // File columns in another order, an undeclared column, a repeated
    // header (the first wins) and cells that are empty or absent.
    const std::string text = Lines({
        "Level\tName\tExtra\tId\tRate\tId",
        "0\t0\t0\t0\t0\t0",
        "10\tSword\tx\t1\t0.5\t99",
        "\t\t\t2\t",
        "12abc\tBow\t\tabc\t-1.25",
        " -7\tA b\tc",
    });
    TabTable t(ItemCreator(), text);
    ASSERT_TRUE(t.ok());
    ILogicCfg* cfg = t.cfg();
    ASSERT_EQ(SCfgGetRowCount(cfg), 4);

    struct Row {
        int32_t id;
        const char* name;
        int32_t level;
        float rate;
    };
    const Row want[] = {
        {1, "Sword", 10, 0.5f},
        {2, "", -1, 0.0f},         // empty cells: -1, "", 0.0
        {0, "Bow", 12, -1.25f},    // "abc" reads 0, "12abc" reads 12
        {-1, "A b", -7, 0.0f},     // absent cells
    };
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(SCfgGetInt(kId, cfg, r), want[r].id);
        EXPECT_STREQ(SCfgGetStr(kName, cfg, r), want[r].name);
        EXPECT_EQ(SCfgGetInt(kLevel, cfg, r), want[r].level);
        EXPECT_STREQ(SCfgGetStr(kMissing, cfg, r), "");  // declared, not in the file
        EXPECT_FLOAT_EQ(SCfgGetFloat(kRate, cfg, r), want[r].rate);
    }
}

TEST(TabConfig, FilesThatCannotLoad)
{
    STabConfigCreator noColumns("x");
    struct Case {
        const char* what;
        STabConfigCreator* creator;
        std::string text;
        bool ok;
        int rows;
    };
    const Case cases[] = {
        {"header only", &ItemCreator(), Lines({"Id\tName"}), false, 0},
        {"empty file", &ItemCreator(), "", false, 0},
        {"header and flags, no data", &ItemCreator(), Lines({"Id\tName", "0\t0"}), true, 0},
        {"no columns and no data", &noColumns, Lines({"Id", "0"}), false, 0},
        {"no columns, some data", &noColumns, Lines({"Id", "0", "1"}), true, 1},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        TabTable t(*tc.creator, tc.text);
        EXPECT_EQ(t.ok(), tc.ok);
        EXPECT_EQ(SCfgGetRowCount(t.cfg()), tc.rows);
    }

    // No text at all: no file, or a file that is not there.
    ILogicCfg* cfg = ItemCreator().Create();
    EXPECT_FALSE(cfg->Parse(nullptr));
    cfg->ReadFile();
    EXPECT_FALSE(cfg->Parse(nullptr));
    cfg->Release();
}

TEST(TabConfig, ReadFileTakesTheWholeFileByItsLoosePath)
{
    zktest::TempDir dir;
    zktest::WriteFile(dir / "settings/Item.txt", Lines({"Id\tName", "0\t0", "7\tAxe"}));
    TestCreator c((dir.path() + "\\settings\\item.txt").c_str());  // Windows spelling, other case
    c.AddIntColumn("Id");
    c.AddStrColumn("Name");
    ILogicCfg* cfg = c.Create();
    cfg->ReadFile();
    EXPECT_TRUE(static_cast<STabConfigHelper*>(cfg)->HasText());
    ASSERT_TRUE(cfg->Parse(nullptr));
    EXPECT_FALSE(static_cast<STabConfigHelper*>(cfg)->HasText());  // the text is freed
    EXPECT_EQ(SCfgGetInt(0, cfg, 0), 7);
    EXPECT_STREQ(SCfgGetStr(1, cfg, 0), "Axe");
    cfg->Release();
}

TEST(TabConfig, TextLentByABundleIsNotFreed)
{
    std::string bundle = Lines({"Id\tName", "0\t0", "3\tCap"});
    ILogicCfg* cfg = ItemCreator().Create();
    static_cast<STabConfigHelper*>(cfg)->SetText(bundle.data(), false);
    ASSERT_TRUE(cfg->Parse(nullptr));
    cfg->Release();
    // The text still belongs to its owner (ASan would report a bad free).
    EXPECT_EQ(bundle.substr(0, 2), "Id");
}

TEST(TabConfig, TextsOfEveryLengthStayWholeAcrossArenaBlocks)
{
    // Enough texts to fill several 4,096-byte blocks, and texts longer than
    // a block, each readable whole through its cell.
    std::vector<std::string> lines = {"Id\tName", "0\t0"};
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) {
        std::string name(static_cast<size_t>((i * 37) % 120 + 1), static_cast<char>('a' + i % 26));
        if (i == 100)
            name = std::string(4095, 'x');  // fills a block with its NUL
        if (i == 200)
            name = std::string(10000, 'y');  // longer than a block
        names.push_back(name);
        lines.push_back(std::to_string(i) + "\t" + name);
    }
    STabConfigCreator c("x");
    c.AddIntColumn("Id");
    c.AddStrColumn("Name");
    TabTable t(c, Lines(lines));
    ASSERT_TRUE(t.ok());
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(SCfgGetInt(0, t.cfg(), i), i);
        ASSERT_EQ(std::string(SCfgGetStr(1, t.cfg(), i)), names[static_cast<size_t>(i)]) << i;
    }
}

TEST(TabConfig, GettersAnswerEmptyOutsideTheTable)
{
    TabTable t(ItemCreator(), Lines({"Id\tName\tLevel\tRate", "0", "5\tGem\t3\t2.5"}));
    ASSERT_TRUE(t.ok());
    ILogicCfg* cfg = t.cfg();
    SIniConfigCreator iniCreator("x");
    ILogicCfg* ini = iniCreator.Create();

    struct Case {
        const char* what;
        ILogicCfg* table;
        int32_t column;
        int32_t row;
    };
    const Case cases[] = {
        {"row -1", cfg, kId, -1},
        {"row past the end", cfg, kId, 1},
        {"column -1", cfg, -1, 0},
        {"column past the end", cfg, 5, 0},
        {"no table", nullptr, kId, 0},
        {"an INI table", ini, kId, 0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        EXPECT_EQ(SCfgGetInt(tc.column, tc.table, tc.row), -1);
        EXPECT_STREQ(SCfgGetStr(tc.column, tc.table, tc.row), "");
        EXPECT_EQ(SCfgGetFloat(tc.column, tc.table, tc.row), 0.0f);
        SCfgRow view;
        EXPECT_EQ(SCfgGetRow(tc.table, tc.row, &view), tc.table == cfg && tc.row == 0);
    }
    // A column of another type reads as empty.
    EXPECT_EQ(SCfgGetInt(kName, cfg, 0), -1);
    EXPECT_STREQ(SCfgGetStr(kId, cfg, 0), "");
    EXPECT_EQ(SCfgGetFloat(kId, cfg, 0), 0.0f);
    EXPECT_EQ(SCfgGetInt(kRate, cfg, 0), -1);
    ini->Release();
}

TEST(TabConfig, RowViewsAndInMemoryWrites)
{
    TabTable t(ItemCreator(), Lines({"Id\tName\tLevel", "0", "1\tA\t5", "2\tB\t6"}));
    ASSERT_TRUE(t.ok());
    ILogicCfg* cfg = t.cfg();

    SCfgSetInt(kLevel, cfg, 1, 60);
    SCfgSetInt(kName, cfg, 1, 70);   // not an integer column: nothing
    SCfgSetInt(kLevel, cfg, 2, 80);  // no such row: nothing
    SCfgSetInt(kLevel, cfg, -1, 80);
    EXPECT_EQ(SCfgGetInt(kLevel, cfg, 0), 5);
    EXPECT_EQ(SCfgGetInt(kLevel, cfg, 1), 60);
    EXPECT_STREQ(SCfgGetStr(kName, cfg, 1), "B");

    SCfgRow view;
    ASSERT_TRUE(SCfgGetRow(cfg, 1, &view));
    EXPECT_EQ(SCfgRow::GetInt(kId, view), 2);
    EXPECT_EQ(SCfgRow::GetInt(kLevel, view), 60);
    EXPECT_STREQ(SCfgRow::GetStr(kName, view), "B");
    EXPECT_EQ(SCfgRow::GetInt(kName, view), -1);
    EXPECT_STREQ(SCfgRow::GetStr(kId, view), "");
    EXPECT_EQ(SCfgRow::GetInt(9, view), -1);
    EXPECT_EQ(SCfgRow::GetInt(-1, view), -1);
    EXPECT_FALSE(SCfgGetRow(cfg, 2, &view));

    const SCfgRow empty;
    EXPECT_EQ(SCfgRow::GetInt(kId, empty), -1);
    EXPECT_STREQ(SCfgRow::GetStr(kName, empty), "");
}

TEST(TabConfig, MemSizeCountsTheRowsInWholeKilobytes)
{
    std::vector<std::string> lines = {"Id\tName\tLevel\tNotInFile\tRate", "0"};
    for (int i = 0; i < 30; ++i)
        lines.push_back(std::to_string(i));
    TabTable t(ItemCreator(), Lines(lines));
    ASSERT_TRUE(t.ok());
    // 30 rows of 5 cells of 8 bytes: 1,200 bytes, rounded up.
    EXPECT_EQ(t.cfg()->GetMemSize(), 2048u);
}

// ---------------------------------------------------------------- reload

TEST(TabConfig, ReloadCarriesFixedColumnsAndTakesNewRows)
{
    STabConfigCreator c("x");
    c.AddIntColumn("Flag1");
    c.AddIntColumn("Flag0");
    c.AddStrColumn("FlagEmpty");
    c.AddIntColumn("Flag2");
    c.AddStrColumn("Name1");
    const std::string oldText = Lines({
        "Flag1\tFlag0\tFlagEmpty\tFlag2\tName1",
        "1\t0\t\t2\t1",
        "10\t20\told0\t40\tn0",
        "11\t21\told1\t41\tn1",
    });
    const std::string newText = Lines({
        "Flag1\tFlag0\tFlagEmpty\tFlag2\tName1",
        "1\t0\t\t2\t1",
        "110\t120\tnew0\t140\tm0",
        "111\t121\tnew1\t141\tm1",
        "112\t122\tnew2\t142\tm2",
    });
    auto* old = new TabTable(c, oldText);
    ASSERT_TRUE(old->ok());
    TabTable fresh(c, newText, old->cfg());
    ASSERT_TRUE(fresh.ok());
    delete old;  // carried texts were copied, not borrowed

    ILogicCfg* cfg = fresh.cfg();
    ASSERT_EQ(SCfgGetRowCount(cfg), 3);
    // Rows that existed: only the columns flagged 1 take the new values.
    EXPECT_EQ(SCfgGetInt(0, cfg, 0), 110);
    EXPECT_EQ(SCfgGetInt(1, cfg, 0), 20);
    EXPECT_STREQ(SCfgGetStr(2, cfg, 1), "old1");
    EXPECT_EQ(SCfgGetInt(3, cfg, 1), 41);
    EXPECT_STREQ(SCfgGetStr(4, cfg, 1), "m1");
    // The row beyond the old count takes every new value.
    EXPECT_EQ(SCfgGetInt(1, cfg, 2), 122);
    EXPECT_STREQ(SCfgGetStr(2, cfg, 2), "new2");
    EXPECT_EQ(SCfgGetInt(3, cfg, 2), 142);

    // A shorter file drops the rows beyond its count; kept values come from
    // the same row numbers.
    TabTable shorter(c, Lines({"Flag1\tFlag0", "1\t0", "9\t9"}), cfg);
    ASSERT_TRUE(shorter.ok());
    EXPECT_EQ(SCfgGetRowCount(shorter.cfg()), 1);
    EXPECT_EQ(SCfgGetInt(0, shorter.cfg(), 0), 9);
    EXPECT_EQ(SCfgGetInt(1, shorter.cfg(), 0), 20);
    EXPECT_STREQ(SCfgGetStr(2, shorter.cfg(), 0), "old0");
}

// A table class of its own: a creator that makes it and a parse that
// post-processes the rows.
class DoubledLevels : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    bool Parse(ILogicCfg* previous) override
    {
        if (!STabConfigHelper::Parse(previous))
            return false;
        for (int32_t r = 0; r < GetRowCount(); ++r)
            SCfgSetInt(1, this, r, 2 * SCfgGetInt(1, this, r));
        return true;
    }
};

class DoubledLevelsCreator : public STabConfigCreator {
public:
    DoubledLevelsCreator() : STabConfigCreator("x")
    {
        AddIntColumn("Id");
        AddIntColumn("Level");
    }
    ILogicCfg* Create() override { return new DoubledLevels(GetPath(), &GetSchema()); }
};

TEST(TabConfig, DerivedTablesPostProcessTheirRows)
{
    DoubledLevelsCreator c;
    TabTable t(c, Lines({"Id\tLevel", "0\t0", "1\t4", "2\t5"}));
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(SCfgGetInt(1, t.cfg(), 0), 8);
    EXPECT_EQ(SCfgGetInt(1, t.cfg(), 1), 10);
}

// A table class whose own check refuses the rows without a note of its own.
class RefusesEveryRow : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    bool Parse(ILogicCfg* previous) override { return STabConfigHelper::Parse(previous) && GetRowCount() == 0; }
};

class RefusesEveryRowCreator : public STabConfigCreator {
public:
    RefusesEveryRowCreator() : STabConfigCreator("./settings/skill.txt") { AddIntColumn("Id"); }
    ILogicCfg* Create() override { return new RefusesEveryRow(GetPath(), &GetSchema()); }
};

// Every failure names the file and, when its text came from a pack or a
// bundle, where it lay; a check that noted nothing is named by its file too.
TEST(TabConfig, FailuresNameTheFileAndWhereItLay)
{
    RefusesEveryRowCreator c;
    const struct {
        const char* what;
        const char* text;   // null: no text
        const char* source;
        const char* failure;
    } cases[] = {
        {"from a pack, refused by the table's check", "Id\r\n0\r\n1\r\n", " (in pack ./paks/a.spk)",
         "./settings/skill.txt (in pack ./paks/a.spk): the table could not be read or parsed"},
        {"loose, refused by the table's check", "Id\r\n0\r\n1\r\n", "",
         "./settings/skill.txt: the table could not be read or parsed"},
        {"from a bundle, cut short", "Id\r\n", " (in the bundle ./misc/item.cfg)",
         "./settings/skill.txt (in the bundle ./misc/item.cfg): 1 line(s); a table needs its header line and its "
         "update-flag line (truncated?)"},
        {"no text", nullptr, "", "cannot read ./settings/skill.txt: not found"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        ILogicCfg* cfg = c.Create();
        if (tc.text) {
            char* copy = new char[std::strlen(tc.text) + 1];
            std::memcpy(copy, tc.text, std::strlen(tc.text) + 1);
            static_cast<STabConfigHelper*>(cfg)->SetText(copy, true, tc.source);
        }
        EXPECT_FALSE(cfg->Parse(nullptr));
        EXPECT_EQ(cfg->DescribeFailure(), tc.failure);
        cfg->Release();
    }
}

} // namespace
