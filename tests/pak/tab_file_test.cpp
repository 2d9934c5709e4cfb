/*
 * Tests the tab-separated table reader STabCtrl and STabFile, which loads one from a file and
 * which Dump takes as an STabCtrl. Parse ends a row at CR LF or a lone CR, splits cells at TAB,
 * stops at a NUL and cuts lines to 32,767 characters. It removes blanks only from the header row.
 * The getters use 1-based rows and columns and report what lies outside the table as failure.
 * FindColumn searches the header row, and GetIntByName finds the column first and then converts
 * the cell. Load parses a whole file and keeps the old rows when it fails.
 */
#include "pak/tab_file.h"
#include "pak/pakfile.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The whole table as texts, read through the public getters only: a column
// past the end of a row leaves the text pointer alone, an empty cell sets it
// to "".
Rows Dump(const STabCtrl& tab)
{
    // The marker is matched by address, not by text, so a cell that really reads "untouched" still
    // counts as a cell.
    static const char kUntouched[] = "untouched";
    Rows rows;
    for (int r = 1; r <= tab.GetRowCount(); ++r) {
        std::vector<std::string> cells;
        // Walks columns until GetCell leaves the pointer alone, which happens one past the row's
        // last cell.
        for (int c = 1;; ++c) {
            const char* text = kUntouched;
            // The result is ignored because an empty cell returns false but still sets the text to
            // "".
            tab.GetCell(r, c, &text);
            if (text == kUntouched)
                break;
            cells.emplace_back(text);
        }
        rows.push_back(cells);
    }
    return rows;
}

struct ParseCase {
    const char* name;
    std::string text;
    Rows rows;
};

// Makes gtest print a case by its name rather than by its bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class TabParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TabParse, SplitsLinesAndCells)
{
    const ParseCase& c = GetParam();
    STabCtrl tab;
    EXPECT_TRUE(tab.Parse(c.text.data(), c.text.size()));
    EXPECT_EQ(Dump(tab), c.rows);
    // The row count must agree with the rows Dump found.
    EXPECT_EQ(tab.GetRowCount(), static_cast<int>(c.rows.size()));
}

// A lone CR ends the row, so in "h\r\tv" the TAB opens a second row whose first cell is empty.
// NulEndsText is built with an explicit length of 11 so that its NUL is kept, and parsing stops
// there even though the size goes further. A NUL would otherwise end the C string early.
INSTANTIATE_TEST_SUITE_P(
    LinesAndCells, TabParse,
    ::testing::Values(
        ParseCase{"CrLf", "a\tb\r\nc\r\n", {{"a", "b"}, {"c"}}},
        ParseCase{"NoFinalLineEnd", "a\tb\r\nc", {{"a", "b"}, {"c"}}},
        // An LF alone is cell text: multi-line texts in data cells keep
        // their lines, and a text whose lines end in LF alone is one row.
        ParseCase{"LfAlone", "a\tb\nc\nd\n", {{"a", "b\nc\nd\n"}}},
        ParseCase{"LfInsideDataCell", "h\r\nline one\nline two\tx\r\n",
                  {{"h"}, {"line one\nline two", "x"}}},
        // Only an LF after a CR belongs to the line end; any other byte
        // starts the next row and is kept.
        ParseCase{"CrAlone", "x\ryz", {{"x"}, {"yz"}}},
        ParseCase{"CrBeforeTab", "h\r\tv", {{"h"}, {"", "v"}}},
        ParseCase{"MixedEnds", "h\r\n1\n2\r3", {{"h"}, {"1\n2"}, {"3"}}},
        ParseCase{"CrThenCrLf", "h\r\r\nx", {{"h"}, {""}, {"x"}}},
        ParseCase{"LfThenCr", "h\n\rx", {{"h\n"}, {"x"}}},
        ParseCase{"LfCrLf", "h\n\r\nx", {{"h\n"}, {"x"}}},
        ParseCase{"EmptyLineInMiddle", "h\r\n\r\n1\r\n", {{"h"}, {""}, {"1"}}},
        ParseCase{"OnlyLineEnd", "\r\n", {{""}}},
        ParseCase{"Empty", "", {}},
        ParseCase{"EmptyMiddleCell", "h\r\n5\t\t7", {{"h"}, {"5", "", "7"}}},
        ParseCase{"TrailingTab", "h\r\na\t", {{"h"}, {"a", ""}}},
        ParseCase{"OnlyTabs", "h\r\n\t\t", {{"h"}, {"", "", ""}}},
        ParseCase{"RowsOfDifferentWidth", "a\tb\tc\r\n1\r\n1\t2\t3\t4",
                  {{"a", "b", "c"}, {"1"}, {"1", "2", "3", "4"}}},
        // Blanks go from the header row only.
        ParseCase{"HeaderBlanks", "Max Level\t Name \r\n a b \t c",
                  {{"MaxLevel", "Name"}, {" a b ", " c"}}},
        // No byte-order mark is recognised.
        ParseCase{"ByteOrderMark", "\xEF\xBB\xBFid\tname\r\n1\t2",
                  {{"\xEF\xBB\xBFid", "name"}, {"1", "2"}}},
        ParseCase{"NulEndsText", std::string("h\r\nab\0cd\r\nx", 11), {{"h"}, {"ab"}}},
        ParseCase{"HighBytes", "\xC3\xA9t\xC3\xA9\r\n\xB0\xA1\t\xFF",
                  {{"\xC3\xA9t\xC3\xA9"}, {"\xB0\xA1", "\xFF"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TabParse, NulTerminatedTextEqualsSizedBuffer)
{
    STabCtrl a, b;
    // The lone CR after "one" starts a third row, so there are 3 rows.
    const char text[] = "id\tname\r\n1\tone\r2\ttwo";
    EXPECT_TRUE(a.Parse(text));
    // Leaving out the terminator must not change the result.
    EXPECT_TRUE(b.Parse(text, sizeof(text) - 1));
    EXPECT_EQ(Dump(a), Dump(b));
    EXPECT_EQ(a.GetRowCount(), 3);
}

TEST(TabParse, SizedBufferIsNotReadPastItsEnd)
{
    // No terminator inside the given size: the parser must stop at the size
    // (ASan catches a read of the byte past it).
    const std::string text = "h\r\nabc";
    // A copy with no terminator, so any read past size() leaves the buffer.
    std::vector<char> exact(text.begin(), text.end());
    STabCtrl tab;
    EXPECT_TRUE(tab.Parse(exact.data(), exact.size()));
    EXPECT_EQ(Dump(tab), (Rows{{"h"}, {"abc"}}));

    // A CR as the very last byte must not look for its LF beyond the end.
    std::vector<char> cr = {'h', '\r'};
    // A trailing CR ends row "h" and adds no empty row after it.
    STabCtrl tab2;
    EXPECT_TRUE(tab2.Parse(cr.data(), cr.size()));
    EXPECT_EQ(Dump(tab2), (Rows{{"h"}}));
}

TEST(TabParse, SecondParseAppendsRowsWithoutStrippingThem)
{
    STabCtrl tab;
    // The second Parse does not treat its first line as a header: "C D" keeps its blank, while "A
    // B" became "AB".
    tab.Parse("A B\r\n1\r\n");
    tab.Parse("C D\r\n2");
    EXPECT_EQ(Dump(tab), (Rows{{"AB"}, {"1"}, {"C D"}, {"2"}}));
}

TEST(TabParse, ManyRowsAndCells)
{
    std::string text = "id\tvalue\r\n";
    for (int i = 0; i < 5000; ++i)
        text += std::to_string(i) + "\t" + std::string(static_cast<size_t>(i % 50), 'v') + "\r\n";
    STabCtrl tab;
    ASSERT_TRUE(tab.Parse(text.c_str()));
    // 5000 data rows plus the header row.
    ASSERT_EQ(tab.GetRowCount(), 5001);
    // Samples i = 0, 499, ..., 4990. The row for i is i + 2, because rows start at 1 and row 1 is
    // the header.
    for (int i = 0; i < 5000; i += 499) {
        int id = -1;
        EXPECT_TRUE(tab.GetIntByName(i + 2, "id", &id));
        EXPECT_EQ(id, i);
        EXPECT_EQ(tab.GetCellLen(i + 2, 2), i % 50);
    }
}

// A line keeps at most 32,767 characters; longer lines are cut and the
// following lines are read as usual.
TEST(TabLineLimit, LongLinesAreCutAtTheLimit)
{
    struct Case {
        size_t length;
        int expectedLen;
    };
    // Lengths up to 32,767 are kept whole, and any longer one is cut to 32,767.
    const Case cases[] = {{32766, 32766}, {32767, 32767}, {32768, 32767}, {100000, 32767}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text = "h\r\n" + std::string(c.length, 'x') + "\r\nnext\tline\r\n";
        STabCtrl tab;
        EXPECT_TRUE(tab.Parse(text.c_str()));
        ASSERT_EQ(tab.GetRowCount(), 3);
        EXPECT_EQ(tab.GetCellLen(2, 1), c.expectedLen);
        // The cut-off rest of the long line does not become a row of its own: the third row is
        // still "next", "line".
        EXPECT_EQ(Dump(tab)[2], (std::vector<std::string>{"next", "line"}));
    }
}

TEST(TabLineLimit, CutFallsInsideTheCellsOfALongLine)
{
    // 32,760 x, a TAB and 100 y: the line is cut after 6 y.
    const std::string text = std::string(32760, 'x') + "\t" + std::string(100, 'y');
    STabCtrl tab;
    tab.Parse(text.c_str());
    EXPECT_EQ(tab.GetCellLen(1, 1), 32760);
    EXPECT_EQ(tab.GetCellLen(1, 2), 6);
}

class TabLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Row 2 has an empty fourth cell after its trailing TAB, row 3 has three cells with an
        // empty second one, and row 4 has four cells.
        ASSERT_TRUE(tab.Parse("ID\tMax Level\tName\tNote\r\n"
                              "1\t60\tsword\t\r\n"
                              "5\t\t7\r\n"
                              "abcdef\t-12\tx\tfourth\r\n"));
    }
    STabCtrl tab;
};

TEST_F(TabLookup, FindColumnMatchesHeaderCellsWithoutBlanksAndCase)
{
    const struct {
        const char* name;
        int column;
    } cases[] = {
        {"ID", 1},         {"MaxLevel", 2}, {"Name", 3},  {"Note", 4},
        {"Max Level", -1}, {"maxlevel", -1}, {"id", -1},  {"Missing", -1},
        {"", -1},          {"Max", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tab.FindColumn(c.name), c.column);
    }
    // A null name is refused rather than read.
    EXPECT_EQ(tab.FindColumn(nullptr), -1);
}

TEST(TabFindColumn, EmptyTableAndEmptyHeaderCell)
{
    STabCtrl empty;
    // With no header row, nothing matches, not even "".
    EXPECT_EQ(empty.FindColumn("a"), -1);
    EXPECT_EQ(empty.FindColumn(""), -1);

    STabCtrl tab;
    tab.Parse("a\t\tb\r\n");
    // An empty header cell matches the empty name.
    EXPECT_EQ(tab.FindColumn(""), 2);
    EXPECT_EQ(tab.FindColumn("b"), 3);

    // The first equal cell wins.
    STabCtrl twice;
    twice.Parse("x\ty\tx");
    EXPECT_EQ(twice.FindColumn("x"), 1);
}

TEST_F(TabLookup, GetCellOutsideTheTableLeavesTheTextPointer)
{
    const struct {
        int row, column;
    } cases[] = {{0, 1}, {-1, 1}, {5, 1}, {INT_MAX, 1}, {1, 0}, {1, -3}, {1, 5}, {3, 4}, {INT_MIN, INT_MIN}};
    static const char kMine[] = "mine";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        const char* text = kMine;
        int size = 99;
        EXPECT_FALSE(tab.GetCell(c.row, c.column, &text, &size));
        EXPECT_EQ(text, kMine);
        // The size is set to 0 even on failure.
        EXPECT_EQ(size, 0);
    }
}

TEST_F(TabLookup, GetCellOfEmptyAndFullCells)
{
    const char* text = nullptr;
    int size = 99;
    // An empty cell gives false, yet the text is "" and not null.
    EXPECT_FALSE(tab.GetCell(3, 2, &text, &size));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(size, 0);

    EXPECT_TRUE(tab.GetCell(4, 1, &text, &size));
    EXPECT_STREQ(text, "abcdef");
    // The size counts the terminator: "abcdef" gives 7.
    EXPECT_EQ(size, 7);

    EXPECT_TRUE(tab.GetCell(4, 2, &text));   // the size is optional
    EXPECT_STREQ(text, "-12");
}

TEST_F(TabLookup, GetStringCopiesIntoTheCallersCapacity)
{
    const struct {
        int row, column, bufferSize;
        bool result;
        const char* text;
    } cases[] = {
        {4, 1, 4, true, "abc"},      {4, 1, 6, true, "abcde"},  {4, 1, 7, true, "abcdef"},
        {4, 1, 64, true, "abcdef"},  {4, 1, 1, true, ""},       {3, 2, 16, false, ""},
        {9, 1, 16, false, ""},       {1, 2, 16, true, "MaxLevel"}, {1, 2, 5, true, "MaxL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " into " << c.bufferSize);
        // The 8 extra '#' bytes past the capacity catch any write beyond it.
        std::vector<char> buffer(static_cast<size_t>(c.bufferSize) + 8, '#');
        EXPECT_EQ(tab.GetString(c.row, c.column, buffer.data(), c.bufferSize), c.result);
        EXPECT_STREQ(buffer.data(), c.text);
        // Nothing is written past the capacity.
        for (size_t i = static_cast<size_t>(c.bufferSize); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '#') << i;
        // On failure, the whole capacity is filled with zeros.
        if (!c.result) {
            for (int i = 0; i < c.bufferSize; ++i)
                ASSERT_EQ(buffer[static_cast<size_t>(i)], 0) << i;
        }
    }
}

TEST_F(TabLookup, GetStringRefusesAnUnusableBuffer)
{
    char buffer[4] = {'#', '#', '#', '#'};
    // A capacity of 0 or below, or a null buffer, fails before anything is written.
    EXPECT_FALSE(tab.GetString(4, 1, buffer, 0));
    EXPECT_FALSE(tab.GetString(4, 1, buffer, -5));
    EXPECT_FALSE(tab.GetString(4, 1, nullptr, 16));
    EXPECT_EQ(std::string(buffer, 4), "####");
}

TEST_F(TabLookup, GetCellLenAndColumnFour)
{
    // Unlike GetCell's size, this length leaves out the terminator: 6, not 7.
    EXPECT_EQ(tab.GetCellLen(4, 1), 6);
    EXPECT_EQ(tab.GetCellLen(3, 2), 0);     // empty
    EXPECT_EQ(tab.GetCellLen(3, 4), 0);     // missing
    EXPECT_EQ(tab.GetCellLen(0, 1), 0);

    // Row 1 is the header row, so its fourth cell is readable too.
    EXPECT_STREQ(tab.GetCellCol4(1), "Note");
    ASSERT_NE(tab.GetCellCol4(2), nullptr);  // empty fourth cell: "" not null
    EXPECT_STREQ(tab.GetCellCol4(2), "");
    EXPECT_EQ(tab.GetCellCol4(3), nullptr);  // three cells only
    EXPECT_STREQ(tab.GetCellCol4(4), "fourth");
    EXPECT_EQ(tab.GetCellCol4(0), nullptr);
    EXPECT_EQ(tab.GetCellCol4(5), nullptr);
}

TEST_F(TabLookup, GetIntByNameFindsTheColumnThenReadsTheCell)
{
    const struct {
        int row;
        const char* name;
        bool result;
        int value;
    } cases[] = {
        {2, "MaxLevel", true, 60}, {4, "MaxLevel", true, -12}, {3, "MaxLevel", false, 0},
        {3, "Name", true, 7},      {2, "Name", true, 0},       {4, "ID", true, 0},
        {2, "Missing", false, 0},  {9, "ID", false, 0},        {2, "Note", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.name);
        int value = 1234;
        EXPECT_EQ(tab.GetIntByName(c.row, c.name, &value), c.result);
        EXPECT_EQ(value, c.value);
    }
}

TEST(TabNumbers, DecimalConversionOfCellTexts)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"+5", 5},
        {"-17", -17},
        {"  -17x", -17},
        {"\v\f-3", -3},
        {"3.9", 3},
        {"1e3", 1},
        {"0x1F", 0},
        {"abc", 0},
        {"-", 0},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {"1 000", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        STabCtrl tab;
        // Each text becomes the cell in row 2 under header "v".
        tab.Parse((std::string("v\r\n") + c.text).c_str());
        int value = 1234;
        EXPECT_TRUE(tab.GetIntByName(2, "v", &value));
        EXPECT_EQ(value, c.value);
    }
}

class TabLoad : public ::testing::Test {
protected:
    // Each test gets its own temporary folder.
    zktest::TempDir dir;
};

TEST_F(TabLoad, ReadsAWholeFile)
{
    zktest::WriteFile(dir / "settings/item.txt", "ID\tName\r\n1\tsword\r\n2\tshield\r\n");
    STabFile tab;
    ASSERT_TRUE(tab.Load((dir / "settings/item.txt").c_str()));
    EXPECT_EQ(Dump(tab), (Rows{{"ID", "Name"}, {"1", "sword"}, {"2", "shield"}}));
}

TEST_F(TabLoad, MultiLineTextStaysInItsCell)
{
    zktest::WriteFile(dir / "t.txt", "ID\tText\r\n1\tfirst line\nsecond line\r\n2\tone\r\n");
    STabFile tab;
    ASSERT_TRUE(tab.Load((dir / "t.txt").c_str()));
    EXPECT_EQ(tab.GetRowCount(), 3);
    const char* text = nullptr;
    EXPECT_TRUE(tab.GetCell(2, 2, &text));
    EXPECT_STREQ(text, "first line\nsecond line");
    int id = 0;
    EXPECT_TRUE(tab.GetIntByName(3, "ID", &id));
    EXPECT_EQ(id, 2);
}

TEST_F(TabLoad, WindowsStylePathIsFoundWhateverTheCase)
{
    zktest::WriteFile(dir / "Settings/Item.txt", "a\r\n");
    STabFile tab;
    // The path uses backslashes and a different case from the file on disk, yet it is found.
    EXPECT_TRUE(tab.Load((dir.path() + "\\settings\\ITEM.TXT").c_str()));
    EXPECT_EQ(tab.GetRowCount(), 1);
}

TEST_F(TabLoad, EmptyFileLoadsWithNoRows)
{
    zktest::WriteFile(dir / "empty.txt", "");
    STabFile tab;
    EXPECT_TRUE(tab.Load((dir / "empty.txt").c_str()));
    EXPECT_EQ(tab.GetRowCount(), 0);
    // No rows also means no header row to search.
    EXPECT_EQ(tab.FindColumn("a"), -1);
}

TEST_F(TabLoad, FailuresLeaveTheTableAsItWas)
{
    zktest::WriteFile(dir / "sub/x.txt", "x");
    // Larger than 32 bits: refused by its size, before any read. The file is
    // sparse, so it costs no disk space.
    const std::string huge = dir / "huge.txt";
    {
        const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // 0x100000000 + 10 bytes is 10 bytes over 4 GiB.
        ASSERT_EQ(::ftruncate(fd, 0x100000000LL + 10), 0);
        ::close(fd);
    }
    const std::string paths[] = {
        dir / "missing.txt",
        dir / "missing/x.txt",
        dir / "sub",          // a folder opens but cannot be read
        huge,
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        STabFile tab;
        // Rows parsed beforehand must survive the failed Load.
        tab.Parse("keep\r\n1");
        EXPECT_FALSE(tab.Load(path.c_str()));
        EXPECT_EQ(Dump(tab), (Rows{{"keep"}, {"1"}}));
    }
    STabFile tab;
    // A null path fails.
    EXPECT_FALSE(tab.Load(nullptr));
}

TEST_F(TabLoad, WholeFileReadAddsOneTerminator)
{
    const std::string data("a\0b\r\n", 5);
    zktest::WriteFile(dir / "f.bin", data);
    std::unique_ptr<char[]> out;
    size_t size = 0;
    // The second argument is passed as null here. The returned size leaves out the terminator the
    // reader adds.
    ASSERT_TRUE(SReadWholePakfile((dir / "f.bin").c_str(), nullptr, &out, &size));
    ASSERT_EQ(size, data.size());
    EXPECT_EQ(std::string(out.get(), size), data);
    // The byte at index size is the added NUL.
    EXPECT_EQ(out[size], 0);

    // The text still ends at its first NUL when parsed.
    STabFile tab;
    ASSERT_TRUE(tab.Load((dir / "f.bin").c_str()));
    EXPECT_EQ(Dump(tab), (Rows{{"a"}}));
}

} // namespace
