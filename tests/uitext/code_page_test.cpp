// Code-page conversions checked against Python's codecs: the ANSI page (GBK)
// both ways, the named-page path with its growing buffers, dropped bytes and
// empty results.
#include <gtest/gtest.h>

#include "tests/uitext/uitext_test_util.h"
#include "uitext/code_page.h"

namespace {

using namespace uitext_test;

class CodePage : public ::testing::Test {
protected:
    void SetUp() override { UseGbk(); }
};

std::u16string Wide(const char16_t* p) { return p ? std::u16string(p) : std::u16string(); }

TEST_F(CodePage, AnsiPageMatchesPython)
{
    const std::string gbk = PeerSample("GBK", 300, 7);
    const std::u16string want = PeerDecode("GBK", gbk);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(SAnsiToUtf16(gbk), want);
    EXPECT_EQ(SUtf16ToAnsi(want), gbk);
    EXPECT_EQ(PeerEncode("GBK", want), gbk);
}

TEST_F(CodePage, AnsiPageMarksWhatItCannotConvert)
{
    // A byte that starts no character becomes U+FFFD, as Python's "replace".
    const std::string bad = std::string("A\xD6\xD0") + "\xFF" + "\xCE\xC4" + "B";
    EXPECT_EQ(SAnsiToUtf16(bad), PeerDecode("GBK", bad, "replace"));
    // A lead byte cut off by the end.
    EXPECT_EQ(SAnsiToUtf16("x\xD6"), u"x\uFFFD");
    // Characters GBK has no place for become '?', one per character, a
    // surrogate pair included; a lone surrogate too.
    EXPECT_EQ(SUtf16ToAnsi(u"a\U0001F600b\u0E01c"), "a?b?c");
    EXPECT_EQ(SUtf16ToAnsi(std::u16string(u"x") + char16_t(0xDC00) + u"y"), "x?y");
    EXPECT_EQ(SUtf16ToAnsi(std::u16string(u"x") + char16_t(0xD800)), "x?");
    EXPECT_EQ(SAnsiToUtf16(""), u"");
    EXPECT_EQ(SUtf16ToAnsi(u""), "");
}

TEST_F(CodePage, SystemPathGrowsTheLabelBufferOnce)
{
    SCodePagePair pair(1024);
    const std::string gbk = PeerSample("GBK", 2000, 11);
    const std::u16string want = PeerDecode("GBK", gbk);
    ASSERT_EQ(want.size(), 2000u);
    const char16_t* first = pair.AnsiToWide(gbk.c_str(), "");
    EXPECT_EQ(Wide(first), want);
    EXPECT_GT(pair.WideCapacity(), 1024u);
    EXPECT_EQ(pair.WideCapacity(), 4000u) << "twice the units needed";
    // A shorter conversion reuses the grown buffer.
    const char16_t* second = pair.AnsiToWide("short", "");
    EXPECT_EQ(second, first);
    EXPECT_EQ(Wide(second), u"short");
    EXPECT_EQ(pair.WideCapacity(), 4000u);

    // And back: the 8-bit buffer grows the same way.
    const char* back = pair.WideToAnsi(want.data(), want.size(), "");
    EXPECT_EQ(std::string(back), gbk);
    EXPECT_GE(pair.AnsiCapacity(), gbk.size() + 1);
    // Only the given number of units is converted on the system path.
    EXPECT_EQ(std::string(pair.WideToAnsi(u"abcdef", 3, "")), "abc");
}

TEST_F(CodePage, NamedPathDoublesUntilTheTextFits)
{
    SCodePagePair pair(128);
    const std::string gbk = PeerSample("GBK", 1500, 5);
    const std::u16string want = PeerDecode("GBK", gbk);
    EXPECT_EQ(Wide(pair.AnsiToWide(gbk.c_str(), "GBK")), want);
    EXPECT_EQ(pair.WideCapacity(), 2048u) << "128 doubled until 1,500 units and the 0 fit";
    EXPECT_EQ(std::string(pair.WideToAnsi(want.c_str(), 0, "GBK")), gbk) << "the named path ignores the length";
    EXPECT_EQ(pair.AnsiCapacity() & (pair.AnsiCapacity() - 1), 0u) << "a doubled size";
    EXPECT_EQ(PeerEncode("GBK", want), gbk);
}

TEST_F(CodePage, NamedPathDropsAnInvalidMiddleByte)
{
    SCodePagePair pair(16);
    const std::string good = std::string("ab\xD6\xD0") + "\xCE\xC4" + "cd";
    const std::string bad = std::string("ab\xD6\xD0") + "\xFF" + "\xCE\xC4" + "cd";
    const std::u16string want = PeerDecode("GBK", good);
    EXPECT_EQ(Wide(pair.AnsiToWide(bad.c_str(), "GBK")), want);
    EXPECT_EQ(PeerDecode("GBK", bad, "ignore"), want);
    // An invalid byte after which nothing can be read still keeps what came
    // before it: the input's own NUL ends the text.
    EXPECT_EQ(Wide(pair.AnsiToWide("xy\xFF", "GBK")), u"xy");
}

TEST_F(CodePage, EmptyResults)
{
    SCodePagePair pair(64);
    struct Case {
        const char* what;
        const char16_t* wide;
        const char* page;
        const char* ansi;   // expected
    } cases[] = {
        {"unknown page, wide to 8-bit", u"abc", "NO-SUCH-PAGE-42", ""},
        {"unmappable character", u"ab\U0001F600cd", "GBK", ""},
        {"Thai in GBK", u"\u0E01", "GBK", ""},
        {"empty text", u"", "GBK", ""},
        {"empty text, system page", u"", "", ""},
        {"plain text", u"abc", "GBK", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(std::string(pair.WideToAnsi(c.wide, SUtf16Length(c.wide), c.page)), c.ansi);
    }
    EXPECT_EQ(Wide(pair.AnsiToWide("abc", "NO-SUCH-PAGE-42")), u"");
    EXPECT_EQ(Wide(pair.AnsiToWide("", "GBK")), u"");
    EXPECT_EQ(Wide(pair.AnsiToWide(nullptr, "")), u"");
    EXPECT_EQ(std::string(pair.WideToAnsi(nullptr, 3, "")), "");
}

TEST_F(CodePage, ASecondConversionOverwritesTheFirst)
{
    const char16_t* a = SAnsiToWide("first", "");
    const std::u16string kept(a);
    const char16_t* b = SAnsiToWide("second", "GBK");
    EXPECT_EQ(a, b) << "one buffer per direction";
    EXPECT_EQ(kept, u"first");
    EXPECT_EQ(Wide(b), u"second");
    const char* x = SWideToAnsi(u"one", 3, "");
    const char* y = SWideToAnsi(u"two", 3, "");
    EXPECT_EQ(x, y);
    EXPECT_STREQ(y, "two");
}

TEST_F(CodePage, SettingNamesTheAnsiPage)
{
    ::setenv("ZK_CODEPAGE", "UTF-8", 1);
    EXPECT_EQ(SAnsiToUtf16("\xE4\xB8\xAD"), u"\u4E2D");
    EXPECT_EQ(SUtf16ToAnsi(u"\u4E2D"), "\xE4\xB8\xAD");
    ::setenv("ZK_CODEPAGE", "NO-SUCH-PAGE-42", 1);
    EXPECT_EQ(SAnsiToUtf16("a\xD6\xD0"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(SUtf16ToAnsi(u"a\u4E2D"), "a?");
    UseGbk();
    EXPECT_EQ(SAnsiToUtf16("\xD6\xD0"), u"\u4E2D");
}

} // namespace
