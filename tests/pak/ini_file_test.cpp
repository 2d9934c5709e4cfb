/*
 * Tests for the INI store SIniCtrl and its file loader SIniFile. Text goes in through Parse,
 * either as a C string or as a sized buffer, and comes back out through GetString, GetInt and
 * GetFloat by section and key. The tests cover how name hashes, section headers, blanks, comments,
 * line ends and the byte-order mark shape those lookups, and the limits on lines and section
 * names. They also pin how numbers convert whatever the locale. Each Parse replaces the whole
 * store, and a Load that fails leaves the previous content readable.
 */
#include "pak/ini_file.h"
#include "pak/tab_file.h"

#include "tests/support/data_fault_capture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The value of a key, or "<missing>".
std::string Value(const SIniCtrl& ini, const char* section, const char* key)
{
    // 8,192 bytes is more than any value these tests store, the 2,046-character lines included, so
    // GetString never cuts a value read through this helper.
    std::vector<char> buffer(8192, '#');
    // A false return means the section or key was not found; mapping it to "<missing>" keeps that
    // apart from an empty value, which comes back as "".
    if (!ini.GetString(section, key, buffer.data(), static_cast<int>(buffer.size())))
        return "<missing>";
    return buffer.data();
}

TEST(IniHashName, KnownValues)
{
    const struct {
        const char* text;
        uint32_t hash;
    } cases[] = {
        {"", 0x12345678u},
        {"abc", 0xEDCD2E32u},
        {"[MAIN]", 0xE59D5FCBu},
        {"[Game]", 0xEB29425Au},
        {"Version", 0xD34F592Du},
        // Bytes from 0x80 up count as negative.
        {"\xC4\xE3\xBA\xC3", 0xED9D91D8u},
    };
    // Each failure names the text that was hashed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SIniHashName(c.text), c.hash);
    }
}

// Lookup compares hashes only, so the later line overwrites the earlier one and both names read
// the value of "ca".
TEST(IniHashName, NamesWithEqualHashesAreTheSameKey)
{
    // "aP" and "ca" hash alike; the store tells names apart by hash only.
    ASSERT_EQ(SIniHashName("aP"), SIniHashName("ca"));
    SIniCtrl ini;
    ini.Parse("aP=1\r\nca=2\r\n");
    EXPECT_EQ(Value(ini, "MAIN", "aP"), "2");
    EXPECT_EQ(Value(ini, "MAIN", "ca"), "2");
}

// One text and one lookup per case; the name becomes the generated test's name through the lambda
// at the end of the instantiation.
struct LookupCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    const char* value;   // "<missing>" when the lookup fails
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsTheValue)
{
    const LookupCase& c = GetParam();
    SIniCtrl ini;
    // The size is passed so that texts with an embedded NUL reach Parse whole; the NulEnds cases
    // then show that parsing stops at the NUL anyway.
    EXPECT_TRUE(ini.Parse(c.text.data(), c.text.size()));
    EXPECT_EQ(Value(ini, c.section, c.key), c.value);
}

// Lines before any header belong to MAIN, and a later "[MAIN]" continues it. A lookup by bare name
// or by bracketed name finds the same section. Blanks and tabs are removed from section and key
// names in the text but not from the name looked up, so "Dump URL" is stored as "DumpURL", while
// its value keeps the leading blank. Names are case-sensitive, text after "]" joins the section
// name, and only a line starting with ";" or "#" is a comment.
INSTANTIATE_TEST_SUITE_P(
    SectionsAndKeys, IniLookup,
    ::testing::Values(
        LookupCase{"MainByBareName", "Version=3\r\n", "MAIN", "Version", "3"},
        LookupCase{"MainByBracketedName", "Version=3\r\n", "[MAIN]", "Version", "3"},
        LookupCase{"MainContinuedBySectionLine", "x=1\r\n[MAIN]\r\ny=2", "MAIN", "x", "1"},
        LookupCase{"MainContinuedBySectionLine2", "x=1\r\n[MAIN]\r\ny=2", "MAIN", "y", "2"},
        LookupCase{"SectionBlanksRemoved", "[ Game ]\r\nDump URL = x\r\n", "Game", "DumpURL", " x"},
        LookupCase{"SectionBracketedLookup", "[ Game ]\r\nDump URL = x\r\n", "[Game]", "DumpURL", " x"},
        LookupCase{"LookupKeyKeepsBlanks", "[ Game ]\r\nDump URL = x\r\n", "Game", "Dump URL", "<missing>"},
        LookupCase{"LookupSectionKeepsBlanks", "[ Game ]\r\nDump URL = x\r\n", "[ Game ]", "DumpURL", "<missing>"},
        LookupCase{"KeyCaseMatters", "[Game]\r\nKey=1\r\n", "Game", "key", "<missing>"},
        LookupCase{"SectionCaseMatters", "[Game]\r\nKey=1\r\n", "game", "Key", "<missing>"},
        LookupCase{"CommentAfterSectionJoinsName", "[Game] ; note\r\na=1\r\n", "Game", "a", "<missing>"},
        LookupCase{"CommentAfterSectionJoinsName2", "[Game] ; note\r\na=1\r\n", "[Game];note", "a", "1"},
        LookupCase{"LastRepeatWins", "[S]\r\na=1\r\na=2\r\n", "S", "a", "2"},
        LookupCase{"RepeatedSectionContinues", "[S]\r\na=1\r\n[T]\r\nb=2\r\n[S]\r\nc=3", "S", "a", "1"},
        LookupCase{"RepeatedSectionContinues2", "[S]\r\na=1\r\n[T]\r\nb=2\r\n[S]\r\nc=3", "S", "c", "3"},
        LookupCase{"KeysStayInTheirSection", "[S]\r\na=1\r\n[T]\r\nb=2", "T", "a", "<missing>"},
        LookupCase{"EmptyValue", "a=\r\n", "MAIN", "a", ""},
        LookupCase{"NoEqualsSign", "flag\r\n", "MAIN", "flag", ""},
        LookupCase{"ValueKeptExactly", "k= v ; not a comment \t\r\n", "MAIN", "k", " v ; not a comment \t"},
        LookupCase{"FirstEqualsSplits", "a=b=c", "MAIN", "a", "b=c"},
        LookupCase{"TabsLeaveKeys", "\ta\tb =1", "MAIN", "ab", "1"},
        LookupCase{"LeadingBlankIsAKeyLine", " b=1\r\n;c=2\r\n#d=3\r\n", "MAIN", "b", "1"},
        LookupCase{"SemicolonComment", " b=1\r\n;c=2\r\n#d=3\r\n", "MAIN", ";c", "<missing>"},
        LookupCase{"HashComment", " b=1\r\n;c=2\r\n#d=3\r\n", "MAIN", "#d", "<missing>"},
        LookupCase{"IndentedSectionIsAKey", " [S]\r\na=1", "S", "a", "<missing>"},
        LookupCase{"IndentedSectionIsAKey2", " [S]\r\na=1", "MAIN", "[S]", ""},
        LookupCase{"CrAloneEndsLine", "a=1\rb=2", "MAIN", "b", "2"},
        LookupCase{"CrLfEndsLine", "a=1\r\nb=2\r\n", "MAIN", "a", "1"},
        // A text without any CR ends its lines at LF (files written on
        // Linux); where CRs end the lines, a bare LF is part of its line.
        LookupCase{"LfEndsLine", "a=1\nb=2\n", "MAIN", "a", "1"},
        LookupCase{"LfEndsLine2", "a=1\nb=2\n", "MAIN", "b", "2"},
        LookupCase{"LfFileWithSections", "[S]\na=1\n[T]\nb=2\n", "S", "a", "1"},
        LookupCase{"LfFileWithSections2", "[S]\na=1\n[T]\nb=2\n", "T", "b", "2"},
        LookupCase{"LfAfterCrLfStartsTheNextLine", "a=1\r\n\nb=2", "MAIN", "\nb", "2"},
        LookupCase{"LfAfterCrLfStartsTheNextLine2", "a=1\r\n\nb=2", "MAIN", "b", "<missing>"},
        LookupCase{"BareLfInCrLfTextStaysInTheValue", "a=1\r\nb=2\nc=3\rd=4", "MAIN", "b", "2\nc=3"},
        LookupCase{"BareLfInCrLfTextStaysInTheValue2", "a=1\r\nb=2\nc=3\rd=4", "MAIN", "c", "<missing>"},
        LookupCase{"BareLfInCrLfTextStaysInTheValue3", "a=1\r\nb=2\nc=3\rd=4", "MAIN", "d", "4"},
        LookupCase{"OneCrAnywhereKeepsBareLfInLines", "a=1\nb=2\nc=3\r", "MAIN", "a", "1\nb=2\nc=3"},
        LookupCase{"LfBeforeCrStaysInItsLine", "a=1\n\rb=2", "MAIN", "b", "2"},
        LookupCase{"LfBeforeCrStaysInItsLine2", "a=1\n\rb=2", "MAIN", "a", "1\n"},
        // A UTF-8 byte-order mark before the first line is no part of it.
        LookupCase{"ByteOrderMarkBeforeSection", "\xEF\xBB\xBF[Login]\r\nAesKey=k\r\n", "Login", "AesKey", "k"},
        LookupCase{"ByteOrderMarkBeforeKey", "\xEF\xBB\xBFVersion=3\n", "MAIN", "Version", "3"},
        LookupCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", "MAIN", "", "<missing>"},
        LookupCase{"ByteOrderMarkOnlyAtTheStart", "a=1\r\n\xEF\xBB\xBF[S]\r\nb=2", "MAIN", "\xEF\xBB\xBF[S]", ""},
        LookupCase{"CutByteOrderMarkIsText", "\xEF\xBB[S]\r\nb=2", "MAIN", "b", "2"},
        LookupCase{"NulEndsText", std::string("a=1\r\nb=2\0\r\nc=3", 14), "MAIN", "c", "<missing>"},
        LookupCase{"NulEndsValue", std::string("a=1\r\nb=2\0\r\nc=3", 14), "MAIN", "b", "2"},
        LookupCase{"EmptyKeyName", "=v", "MAIN", "", "v"},
        LookupCase{"Empty", "", "MAIN", "a", "<missing>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A line holds at most 2,046 characters; longer lines are skipped whole.
TEST(IniLineLimit, LinesOf2047CharactersAreSkipped)
{
    // The length counts "k=" plus the value but not the CR LF, so 2,046 is the longest line still
    // read.
    const struct {
        size_t lineLength;
        bool read;
    } cases[] = {{2045, true}, {2046, true}, {2047, false}, {2048, false}, {100000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lineLength);
        // For a length of 2,046 this gives 2,044 'v', and "k=" brings the line to exactly 2,046
        // characters.
        const std::string value(c.lineLength - 2, 'v');   // "k=" + value
        const std::string text = "k=" + value + "\r\nnext=1\r\n";
        SIniCtrl ini;
        ini.Parse(text.c_str());
        EXPECT_EQ(Value(ini, "MAIN", "k"), c.read ? value : "<missing>");
        // The following line is read in every case, so a skipped long line does not swallow the
        // next one.
        EXPECT_EQ(Value(ini, "MAIN", "next"), "1");
    }
}

TEST(IniLineLimit, LongSectionLineIsSkippedToo)
{
    // "[" + 2,046 + "]" makes a 2,048-character header, which is skipped, so "a" stays in MAIN.
    const std::string text = "[" + std::string(2046, 's') + "]\r\na=1\r\n";
    SIniCtrl ini;
    ini.Parse(text.c_str());
    EXPECT_EQ(Value(ini, "MAIN", "a"), "1");
}

// The section is stored in its bracketed form, cut to 127 characters, which is "[" followed by 126
// 'n'. A lookup name gets the same treatment: 126 'n' become "[" + 126 + "]" (128 characters), cut
// back to 127, which matches. 125 'n' become "[...]" of exactly 127 characters ending in "]",
// which does not match.
TEST(IniSectionNames, LongNamesAreCutTo127Characters)
{
    const std::string longName(200, 'n');
    const std::string text = "[" + longName + "]\r\na=1\r\n";
    SIniCtrl ini;
    ini.Parse(text.c_str());
    const struct {
        std::string lookup;
        const char* value;
    } cases[] = {
        {"[" + longName + "]", "1"},             // cut the same way
        {"[" + longName.substr(0, 126), "1"},     // exactly the stored name
        {longName.substr(0, 126), "1"},           // "[" + 126 characters
        {longName, "1"},                          // cut after "[" + 126
        {longName.substr(0, 125), "<missing>"},  // "[...]" of 127 differs
        {std::string(5000, 'n'), "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lookup.size());
        EXPECT_EQ(Value(ini, c.lookup.c_str(), "a"), c.value);
    }
}

// 125 characters plus both brackets is exactly 127, so the name is stored whole, and a name one
// character shorter no longer matches it.
TEST(IniSectionNames, NameOf125CharactersFitsItsBrackets)
{
    const std::string name(125, 'q');
    const std::string text = "[" + name + "]\r\na=1\r\n";
    SIniCtrl ini;
    ini.Parse(text.c_str());
    EXPECT_EQ(Value(ini, name.c_str(), "a"), "1");
    EXPECT_EQ(Value(ini, name.substr(0, 124).c_str(), "a"), "<missing>");
}

// The second Parse drops "a" entirely, and parsing an empty text leaves no keys at all.
TEST(IniParse, EachParseReplacesTheContent)
{
    SIniCtrl ini;
    ini.Parse("[S]\r\na=1\r\n");
    ini.Parse("[S]\r\nb=2\r\n");
    EXPECT_EQ(Value(ini, "S", "a"), "<missing>");
    EXPECT_EQ(Value(ini, "S", "b"), "2");
    ini.Parse("");
    EXPECT_EQ(Value(ini, "S", "b"), "<missing>");
}

TEST(IniParse, SizedBufferIsNotReadPastItsEnd)
{
    // The last byte is a CR: the LF test must stay inside the buffer.
    std::vector<char> exact = {'a', '=', '1', '\r'};
    SIniCtrl ini;
    EXPECT_TRUE(ini.Parse(exact.data(), exact.size()));
    EXPECT_EQ(Value(ini, "MAIN", "a"), "1");

    // The last line has no line end; its value runs to the buffer's end and reads "xy".
    std::vector<char> value = {'[', 'S', ']', '\r', '\n', 'k', '=', 'x', 'y'};
    EXPECT_TRUE(ini.Parse(value.data(), value.size()));
    EXPECT_EQ(Value(ini, "S", "k"), "xy");
}

TEST(IniParse, ManySectionsAndKeysSpanArenaBlocks)
{
    // This builds 1,600 keys whose values run from 0 to 390 'v' followed by the section number, so
    // each value is unique to its section.
    std::string text;
    for (int s = 0; s < 40; ++s) {
        text += "[Sec" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 40; ++k)
            text += "key" + std::to_string(k) + "=" + std::string(static_cast<size_t>(k * 10), 'v') +
                    std::to_string(s) + "\r\n";
    }
    SIniCtrl ini;
    ASSERT_TRUE(ini.Parse(text.c_str()));
    // The loops sample sections 0, 7, …, 35 and keys 0, 9, …, 36, enough to show that no entry is
    // lost or mixed up with another section.
    for (int s = 0; s < 40; s += 7) {
        for (int k = 0; k < 40; k += 9) {
            const std::string sec = "Sec" + std::to_string(s), key = "key" + std::to_string(k);
            EXPECT_EQ(Value(ini, sec.c_str(), key.c_str()),
                      std::string(static_cast<size_t>(k * 10), 'v') + std::to_string(s));
        }
    }
}

class IniGetters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "ten" is exactly ten characters for testing the capacity edges, "word" is not a number,
        // and "n" is negative.
        ini.Parse("[S]\r\n"
                  "ten=0123456789\r\n"
                  "empty=\r\n"
                  "word=abc\r\n"
                  "n=-42\r\n");
    }
    SIniCtrl ini;
};

// The capacity counts the terminator. With 11 all ten characters fit, with 10 only nine do, and
// with 1 only the terminator is written. Capacities of 0 and -1 still report the key as found but
// write nothing.
TEST_F(IniGetters, GetStringCopiesIntoTheCallersCapacity)
{
    const struct {
        const char* key;
        int bufferSize;
        bool result;
        const char* text;   // null: buffer untouched
    } cases[] = {
        {"ten", 4, true, "012"},  {"ten", 11, true, "0123456789"}, {"ten", 10, true, "012345678"},
        {"ten", 1, true, ""},     {"empty", 8, true, ""},          {"missing", 8, false, nullptr},
        {"ten", 0, true, nullptr}, {"ten", -1, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " into " << c.bufferSize);
        std::vector<char> buffer(32, '#');
        // The final NUL lets EXPECT_STREQ stop inside the buffer even where GetString wrote
        // nothing.
        buffer.back() = 0;
        EXPECT_EQ(ini.GetString("S", c.key, buffer.data(), c.bufferSize), c.result);
        if (c.text) {
            EXPECT_STREQ(buffer.data(), c.text);
            // This proves GetString writes at most bufferSize bytes. With a capacity of 4, "012\0"
            // fills bytes 0 to 3, and bytes 4 to 30 must still hold '#'.
            for (size_t i = static_cast<size_t>(c.bufferSize); i + 1 < buffer.size(); ++i)
                ASSERT_EQ(buffer[i], '#') << i;
        } else {
            EXPECT_EQ(buffer[0], '#');
        }
    }
    // A found key with a null destination still returns true.
    EXPECT_TRUE(ini.GetString("S", "ten", nullptr, 16));
    char buffer[4] = "##";
    // A null section or key returns false and leaves the caller's buffer as it was.
    EXPECT_FALSE(ini.GetString(nullptr, "ten", buffer, 4));
    EXPECT_FALSE(ini.GetString("S", nullptr, buffer, 4));
    EXPECT_STREQ(buffer, "##");
}

// Any found key converts and returns true, even a non-number ("word" gives 0). The default is
// written only when the lookup fails, which includes a null section or key, and the call then
// returns false.
TEST_F(IniGetters, MissingKeysGiveTheDefaultExistingOnesTheirNumber)
{
    int32_t i = 0;
    float f = 0;
    EXPECT_TRUE(ini.GetInt("S", "n", &i, 99));
    EXPECT_EQ(i, -42);
    EXPECT_TRUE(ini.GetInt("S", "empty", &i, 99));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(ini.GetInt("S", "word", &i, 99));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(ini.GetInt("S", "missing", &i, 99));
    EXPECT_EQ(i, 99);
    EXPECT_FALSE(ini.GetInt("T", "n", &i, 98));
    EXPECT_EQ(i, 98);
    EXPECT_FALSE(ini.GetInt(nullptr, "n", &i, 97));
    EXPECT_EQ(i, 97);
    EXPECT_FALSE(ini.GetInt("S", nullptr, &i, 96));
    EXPECT_EQ(i, 96);

    EXPECT_TRUE(ini.GetFloat("S", "empty", &f, 2.5f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(ini.GetFloat("S", "missing", &f, 2.5f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_FALSE(ini.GetFloat(nullptr, nullptr, &f, 3.5f));
    EXPECT_EQ(f, 3.5f);
}

// The integer read stops at ".", and out-of-range values clamp to INT32_MAX or INT32_MIN. For the
// prefix cases, 30 zeros + "12" is 32 characters; the integer read converts the first 31, leaving
// "0…01", which gives 1. 62 zeros + "12" is 64 characters; the float read converts the first 63,
// which gives 1.0.
TEST(IniNumbers, DecimalConversions)
{
    const struct {
        std::string text;
        int32_t i;
        float f;
    } cases[] = {
        {"3", 3, 3.0f},
        {"-7 apples", -7, -7.0f},
        {"  12", 12, 12.0f},
        {"+8", 8, 8.0f},
        {"1.5", 1, 1.5f},
        {".5", 0, 0.5f},
        {"-2.25e1", -2, -22.5f},
        {"1,5", 1, 1.0f},           // the C locale's decimal point only
        {"abc", 0, 0.0f},
        {"2147483647", INT32_MAX, 2147483647.0f},
        {"2147483648", INT32_MAX, 2147483648.0f},
        {"-2147483649", INT32_MIN, -2147483649.0f},
        {"99999999999999999999", INT32_MAX, 1e20f},
        // Only the first 31 (int) or 63 (float) characters are converted.
        {std::string(30, '0') + "12", 1, 12.0f},
        {std::string(62, '0') + "12", 0, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SIniCtrl ini;
        // With no header the key lands in MAIN.
        ini.Parse(("v=" + c.text).c_str());
        // These starting values differ from every expected result, so a conversion that left them
        // untouched would fail.
        int32_t i = 1234;
        float f = 1234.0f;
        EXPECT_TRUE(ini.GetInt("MAIN", "v", &i, -1));
        EXPECT_TRUE(ini.GetFloat("MAIN", "v", &f, -1.0f));
        EXPECT_EQ(i, c.i);
        EXPECT_FLOAT_EQ(f, c.f);
    }
}

TEST(IniNumbers, OutOfRangeFloats)
{
    SIniCtrl ini;
    // 1e60 and -1e60 become plus and minus infinity, and 1e-60 becomes 0. The default of 1 in the
    // third call shows that the 0 was actually written.
    ini.Parse("big=1e60\r\nneg=-1e60\r\ntiny=1e-60\r\n");
    float f = 0;
    EXPECT_TRUE(ini.GetFloat("MAIN", "big", &f, 0));
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(ini.GetFloat("MAIN", "neg", &f, 0));
    EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(ini.GetFloat("MAIN", "tiny", &f, 1));
    EXPECT_EQ(f, 0.0f);
}

// Numbers in data files are written with "." whatever the player's locale.
TEST(IniNumbers, UserLocaleDoesNotChangeTheConversions)
{
    zktest::ScopedLocale german("de_DE.UTF-8");
    // The test skips when the comma locale cannot be built or selected, since it would then prove
    // nothing.
    if (!german.Available() || std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no comma-decimal locale can be built here";
    // The locale took: the C library itself now reads "1,5" as 1.5.
    EXPECT_EQ(std::strtod("1,5", nullptr), 1.5);

    SIniCtrl ini;
    ini.Parse("f=1.5\r\ng=1,5\r\ni=-12\r\n");
    float f = 0;
    int32_t i = 0;
    EXPECT_TRUE(ini.GetFloat("MAIN", "f", &f, 0));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(ini.GetFloat("MAIN", "g", &f, 0));
    // The comma still ends the number, as it does in the C locale.
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(ini.GetInt("MAIN", "i", &i, 0));
    EXPECT_EQ(i, -12);

    STabCtrl tab;
    // The header row names column "v", and row 2 is the data line beneath it.
    tab.Parse("v\r\n 1.234,5");
    int v = 0;
    EXPECT_TRUE(tab.GetIntByName(2, "v", &v));
    // The tab store's integer read skips the leading blank and stops at ".", giving 1.
    EXPECT_EQ(v, 1);
}

class IniLoad : public ::testing::Test {
protected:
    // Each test gets its own temporary directory.
    zktest::TempDir dir;
};

TEST_F(IniLoad, ReadsAWholeFile)
{
    zktest::WriteFile(dir / "gamesettings.ini", "Version=3\r\n[Game]\r\nDump URL = x\r\n");
    SIniFile ini;
    ASSERT_TRUE(ini.Load((dir / "gamesettings.ini").c_str()));
    int32_t v = 0;
    EXPECT_TRUE(ini.GetInt("MAIN", "Version", &v, -1));
    EXPECT_EQ(v, 3);
    // Value takes an SIniCtrl, so a loaded SIniFile is read through the same getters.
    EXPECT_EQ(Value(ini, "Game", "DumpURL"), " x");
}

TEST_F(IniLoad, EmptyFileLoadsWithNoKeys)
{
    zktest::WriteFile(dir / "empty.ini", "");
    SIniFile ini;
    // The store is filled first, so the test shows that loading an empty file replaces the old
    // content rather than keeping "a".
    ini.Parse("a=1");
    EXPECT_TRUE(ini.Load((dir / "empty.ini").c_str()));
    EXPECT_EQ(Value(ini, "MAIN", "a"), "<missing>");
}

// A file that is there but cannot be read is reported, naming it; a
// missing one is the caller's to judge (most INI files are optional).
TEST_F(IniLoad, FailuresLeaveTheStoreAsItWas)
{
    zktest::WriteFile(dir / "sub/x.ini", "x=1");
    const std::string huge = dir / "huge.ini";
    {
        const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Truncating to 0x100000000 bytes (4 GiB) makes a sparse file of exactly the size that the
        // loader reports as too large, without writing any data.
        ASSERT_EQ(::ftruncate(fd, 0x100000000LL), 0);
        ::close(fd);
    }
    const struct {
        std::string path;
        std::string fault;   // empty: nothing reported
    } cases[] = {
        {dir / "missing.ini", ""},
        {dir / "sub", "Cannot read " + std::string(dir / "sub") + ": "},
        {huge, "Cannot read " + huge + ": 4 GB or larger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        zktest::DataFaultCapture faults;
        SIniFile ini;
        // The store is filled first so each failed Load can be shown to keep "keep".
        ini.Parse("keep=1");
        EXPECT_FALSE(ini.Load(c.path.c_str()));
        EXPECT_EQ(Value(ini, "MAIN", "keep"), "1");
        if (c.fault.empty()) {
            EXPECT_EQ(faults.Lines(), std::vector<std::string>{});
        } else {
            ASSERT_EQ(faults.Lines().size(), 1u);
            // rfind with position 0 is a prefix test. The directory case fixes only "Cannot read
            // <path>: ", leaving the system's reason text unpinned.
            EXPECT_EQ(faults.Lines()[0].rfind(c.fault, 0), 0u) << faults.Lines()[0];
        }
    }
}

// A file written with LF line ends, or saved with a byte-order mark, reads
// like its plain CR LF twin.
TEST_F(IniLoad, LineEndsAndByteOrderMarkReadAlike)
{
    // The bare-CR file shows that CR alone also ends lines when read from disk.
    const std::string lines[] = {"[Login]", "AesKey=00112233445566778899aabbccddeeff", "[Game]", "DumpURL=x"};
    const struct {
        const char* name;
        const char* bom;
        const char* lineEnd;
    } cases[] = {
        {"crlf.ini", "", "\r\n"},
        {"lf.ini", "", "\n"},
        {"cr.ini", "", "\r"},
        {"bom_crlf.ini", "\xEF\xBB\xBF", "\r\n"},
        {"bom_lf.ini", "\xEF\xBB\xBF", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.bom;
        // Every line, the last included, gets the line end, and the byte-order mark goes only
        // before the first.
        for (const std::string& line : lines)
            text += line + c.lineEnd;
        zktest::WriteFile(dir / c.name, text);
        SIniFile ini;
        ASSERT_TRUE(ini.Load((dir / c.name).c_str()));
        EXPECT_EQ(Value(ini, "Login", "AesKey"), "00112233445566778899aabbccddeeff");
        EXPECT_EQ(Value(ini, "Game", "DumpURL"), "x");
    }
}

} // namespace
