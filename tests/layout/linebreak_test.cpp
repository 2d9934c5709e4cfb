/*
 * Tests ComputeLineBreaks and LookupCharClasses. ComputeLineBreaks fills one SLOCharAttr per
 * UTF-16 unit with a break type (nBreak), a white-space flag and a grapheme-stop flag;
 * LookupCharClasses maps a code point to its line-break and grapheme classes. The break cases list
 * nBreak after each unit: in every case the last unit reads 3, forced breaks also read 3, 2 marks
 * an allowed break and 0 no break. The class checks pin the table to Unicode 5.0 assignments.
 */
#include "layout/lo_linebreak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct BreakCase {
    const char* name;
    std::u16string text;
    std::vector<int32_t> breaks;  // break type after each unit
};

std::vector<SLOCharAttr> Analyse(const std::u16string& text)
{
    // The vector has one record per unit because the function writes exactly text.size() records.
    std::vector<SLOCharAttr> attrs(text.size());
    ComputeLineBreaks(text.data(), text.size(), attrs.data());
    return attrs;
}

TEST(LineBreaks, BreakTypesOfTheCases)
{
    // Only a surrogate pair's second half carries the break after the pair; its first half reads
    // 0.
    const BreakCase cases[] = {
        {"one unit", u"a", {3}},
        {"space before a letter", u"a b", {0, 2, 3}},
        {"two ideographs", u"\u4E2D\u6587", {2, 3}},
        {"soft hyphen before a letter", u"a\u00ADb", {0, 1, 3}},
        {"CR LF", u"\r\n", {0, 3}},
        {"hard break before AL is replaced by the pair table", u"a\nb", {0, 2, 3}},
        {"CR before AL", u"a\rb", {0, 2, 3}},
        {"hard break before CL stays forced", u"a\n)", {0, 3, 3}},
        {"text starting with LF", u"\nb", {2, 3}},
        {"two Thai letters", u"\u0E01\u0E02", {2, 3}},
        {"OP before a letter", u"(a", {0, 3}},
        {"letters and numbers", u"ab12", {0, 0, 0, 3}},
        {"ideograph then closing punctuation", u"\u4E2D\u3002", {0, 3}},
        {"lone low surrogate taken as AL", u"a\xDC00" "b", {0, 0, 3}},
        // A pair is one character: the break before it is recorded on the
        // unit before the pair and never between its halves.
        {"surrogate pair after an ideograph", u"\u4E2D\xD840\xDC00", {2, 0, 3}},
        {"surrogate pair then an ideograph", u"\xD840\xDC00\u4E2D", {0, 2, 3}},
        {"pair after a space", u"a \xD840\xDC00", {0, 2, 0, 3}},
    };
    for (const BreakCase& c : cases) {
        const auto attrs = Analyse(c.text);
        std::vector<int32_t> got;
        for (const SLOCharAttr& a : attrs)
            got.push_back(a.nBreak);
        EXPECT_EQ(got, c.breaks) << c.name;
    }
}

TEST(LineBreaks, WhiteSpaceAndGraphemes)
{
    // The flags are per unit: in "a b", only index 1 (the space) is white.
    auto a = Analyse(u"a b");
    EXPECT_EQ(a[1].bWhite, 1);
    EXPECT_EQ(a[0].bWhite, 0);
    a = Analyse(u"\nb");
    EXPECT_EQ(a[0].bWhite, 1) << "a first LF counts as BK";
    a = Analyse(u"x\xD840\xDC00");
    EXPECT_EQ(a[2].bGrapheme, 0) << "no cursor stop inside a pair";
    EXPECT_EQ(a[1].bGrapheme, 1);
    // The units are e, U+0301, CR, LF, U+1100, U+1161; bGrapheme at index i marks a cursor stop
    // before unit i.
    a = Analyse(u"e\u0301\r\n\u1100\u1161");
    EXPECT_EQ(a[1].bGrapheme, 0) << "no stop before Extend";
    EXPECT_EQ(a[3].bGrapheme, 0) << "CR LF stays together";
    EXPECT_EQ(a[5].bGrapheme, 0) << "Hangul L V stays together";
    EXPECT_EQ(a[2].bGrapheme, 1);

    std::vector<SLOCharAttr> none;
    // With a length of 0, nothing is read or written, so a null records pointer is accepted.
    ComputeLineBreaks(u"", 0, none.data());  // nothing happens
}

TEST(LineBreaks, ClassesAreUnicode50s)
{
    struct ClassCase {
        uint32_t cp;
        int lineBreak;
        const char* why;
    };
    // Classes that later Unicode versions added or changed map back to what 5.0 assigned;
    // unassigned and out-of-range code points read as AL.
    const ClassCase cases[] = {
        {0x231A, LB_AL, "ID in later versions"},
        {0x3041, LB_NS, "CJ in later versions"},
        {0x200D, LB_CM, "ZWJ in later versions"},
        {0x05D0, LB_AL, "HL in later versions"},
        {0x1F600, LB_AL, "unassigned in 5.0"},
        {0x2614, LB_AL, "AI taken as AL"},
        {0x0E01, LB_SA, "Thai"},
        {0x4E2D, LB_ID, "ideograph"},
        {0xAC00, LB_H2, "Hangul LV syllable"},
        {0xD800, LB_SG, "surrogate"},
        {0x00AD, LB_BA, "soft hyphen"},
        {0x0085, LB_AL, "NL taken as AL"},
        {0xFFFC, LB_AL, "CB taken as AL"},
        {0x110000, LB_AL, "beyond Unicode"},
    };
    for (const ClassCase& c : cases) {
        int lb = -1;
        int gb = -1;
        LookupCharClasses(c.cp, lb, gb);
        EXPECT_EQ(lb, c.lineBreak) << std::hex << c.cp << " " << c.why;
    }
    // The grapheme class is checked separately for a combining mark, an LVT syllable and CR; CR
    // also reads as LB_CR.
    int lb = 0;
    int gb = 0;
    LookupCharClasses(0x0301, lb, gb);
    EXPECT_EQ(gb, GB_EXTEND);
    LookupCharClasses(0xAC01, lb, gb);
    EXPECT_EQ(gb, GB_LVT);
    LookupCharClasses(0x000D, lb, gb);
    EXPECT_EQ(gb, GB_CR);
    EXPECT_EQ(lb, LB_CR);
}

}  // namespace
