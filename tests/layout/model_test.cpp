/*
 * Tests the layout data model without a renderer: SLOElemInfo setters and their range checks,
 * parsing colours into an SLOColorQuad and converting them back to ARGB, caret lengths and format
 * comparison, rectangle helpers, SLOFreeSpace bookkeeping, SLOWString and the text conversion
 * helpers. Each test builds values directly and checks them against numbers worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "layout/lo_elem.h"
#include "layout/lo_freespace.h"

namespace {

TEST(LayoutModel, ElementRecordSetters)
{
    SLOElemInfo e;
    EXPECT_EQ(e.GetElemType(), LOET_TEXT);
    EXPECT_EQ(e.attr.nVAlign, LOVA_BOTTOM);
    EXPECT_EQ(e.GetFontSize(), 10);
    // 7 is not a known type, so the setter leaves LOET_TEXT; 2 is accepted and reads as LOET_END.
    e.SetElemType(7);
    EXPECT_EQ(e.GetElemType(), LOET_TEXT);
    e.SetElemType(2);
    EXPECT_EQ(e.GetElemType(), LOET_END);

    // 25 is out of range and leaves 0; 11 is accepted.
    e.SetGameObjType(25);
    EXPECT_EQ(e.GetGameObjType(), 0);
    e.SetGameObjType(11);
    EXPECT_EQ(e.GetGameObjType(), 11);
    e.SetGameObjIdByIdx(5, 99);
    EXPECT_EQ(e.GetGameObjIdByIdx(5), 99u);
    // Only indices 0 to 5 are valid; writes to 6 and -1 change nothing, and reads of them return
    // 0.
    e.SetGameObjIdByIdx(6, 1);
    e.SetGameObjIdByIdx(-1, 1);
    EXPECT_EQ(e.GetGameObjIdByIdx(6), 0u);
    EXPECT_EQ(e.GetGameObjIdByIdx(-1), 0u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(e.GetGameObjIdByIdx(i), 0u) << i;

    // Only the low byte of 300 is kept: 300 - 256 = 44.
    e.SetFontSize(300);
    EXPECT_EQ(e.GetFontSize(), 44);
    // ResetForReuse clears the size to 0, unlike the constructor's 10.
    e.ResetForReuse();
    EXPECT_EQ(e.GetFontSize(), 0);
    EXPECT_EQ(e.GetGameObjType(), 0);
}

TEST(LayoutModel, ColourNumbers)
{
    SLOElemInfo e;
    // Red 0xFF reads as 1.0 and green 0x80 as 128 / 255 = 0.502; alpha reads 1.0 even though the
    // top byte is 0, while Get16HexColor returns the number unchanged.
    e.SetColorNum(0x00FF8000u);
    const SLOColor& c = e.attr.color.corner[3];
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_NEAR(c.g, 0.502f, 0.001f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_EQ(e.Get16HexColor(), 0x00FF8000u) << "kept as given";
    EXPECT_EQ(e.attr.bColorNotOwn, 1) << "not changed by the setters";

    // An alpha of 128 becomes the top byte 0x80.
    e.SetColor("255,0,0,128");
    EXPECT_EQ(e.Get16HexColor(), 0x80FF0000u);

    // Components are clamped to 0..255: an undivided value does not spill
    // into its neighbour's byte, a huge or NaN one is defined.
    struct ClampCase {
        const char* text;
        uint32_t argb;
    };
    const ClampCase cases[] = {
        {"2", 0xFFFFFFFFu},                // one number is stored undivided: red 2.0
        {"300,0,0,255", 0xFFFF0000u},      // red 300/255 above 1
        {"1e30,0,0,255", 0xFFFF0000u},
        {"-5,0,0,255", 0xFF000000u},
        {"nan,0,0,255", 0xFF000000u},
        {"0,0,0", 0xFF000000u},
    };
    for (const ClampCase& k : cases) {
        e.SetColor(k.text);
        EXPECT_EQ(e.Get16HexColor(), k.argb) << k.text;
    }
    // Infinities clamp to the ends of the byte range.
    EXPECT_EQ(LOComponentByte(std::numeric_limits<float>::infinity()), 255);
    EXPECT_EQ(LOComponentByte(-std::numeric_limits<float>::infinity()), 0);
}

TEST(LayoutModel, LengthsAndFormat)
{
    SLOElemInfo text;
    text.text.Assign(u"hello");
    // A text element has one caret stop per unit, so "hello" gives 5.
    EXPECT_EQ(text.CaretLength(), 5u);
    SLOElemInfo des = text;
    des.SetShowDes(1);
    EXPECT_EQ(des.CaretLength(), 1u);
    EXPECT_EQ(des.ShownText().Str(), u"hello") << "empty description: the text";
    des.description.Assign(u"d");
    EXPECT_EQ(des.ShownText().Str(), u"d");
    SLOElemInfo pic;
    // A picture counts as one caret stop, whatever its name's length.
    pic.SetElemType(LOET_PIC);
    pic.text.Assign(u"icon");
    EXPECT_EQ(pic.CaretLength(), 1u);

    // Colour, font size, show-description and type each make two formats differ.
    SLOElemInfo other = text;
    EXPECT_TRUE(LOSameFormat(text, other));
    other.SetColor("255,0,0,255");
    EXPECT_FALSE(LOSameFormat(text, other));
    other = text;
    other.SetFontSize(12);
    EXPECT_FALSE(LOSameFormat(text, other));
    EXPECT_FALSE(LOSameFormat(text, des));
    EXPECT_FALSE(LOSameFormat(text, pic));
}

TEST(LayoutModel, RectangleGeometry)
{
    EXPECT_EQ(LOIntersect({0, 0, 10, 10}, {10, 0, 5, 5}), (SLORect{})) << "touching is not overlapping";
    EXPECT_EQ(LOIntersect({0, 0, 10, 10}, {5, 5, 10, 10}), (SLORect{5, 5, 5, 5}));
    EXPECT_EQ(LOUnion({0, 0, 10, 10}, {5, 20, 10, 10}), (SLORect{0, 0, 15, 30}));
    // A rectangle on an earlier row comes first whatever its x; on the same row, the smaller x
    // comes first.
    EXPECT_TRUE(LOReadingBefore({5, 0, 1, 1}, {0, 1, 1, 1}));
    EXPECT_TRUE(LOReadingBefore({0, 1, 1, 1}, {5, 1, 1, 1}));

    std::vector<SLORect> out;
    // Column split: pieces above and below the hole that are as wide as the hole, then full-height
    // strips to the left and right, in the order top, left, right, bottom.
    EXPECT_TRUE(LOSubtractColumns({0, 0, 20, 20}, {5, 5, 10, 10}, out));
    EXPECT_EQ(out, (std::vector<SLORect>{{5, 0, 10, 5}, {0, 0, 5, 20}, {15, 0, 5, 20}, {5, 15, 10, 5}}));
    out.clear();
    // Row split: full-width strips above and below, with the side pieces between them.
    EXPECT_TRUE(LOSubtractRows({0, 0, 20, 20}, {5, 5, 10, 10}, out));
    EXPECT_EQ(out, (std::vector<SLORect>{{0, 0, 20, 5}, {0, 5, 5, 10}, {15, 5, 5, 10}, {0, 15, 20, 5}}));
    out.clear();
    // A hole that misses the rectangle returns false and the rectangle unchanged.
    EXPECT_FALSE(LOSubtractRows({0, 0, 20, 20}, {30, 30, 5, 5}, out));
    EXPECT_EQ(out, (std::vector<SLORect>{{0, 0, 20, 20}}));

    // Huge values from markup do not overflow the edges.
    const SLORect huge{INT32_MAX - 5, 0, INT32_MAX, 10};
    // x + w would pass INT32_MAX, so Right stops at INT32_MAX.
    EXPECT_EQ(huge.Right(), INT32_MAX);
}

TEST(LayoutModel, FreeSpace)
{
    SLOFreeSpace f;
    EXPECT_FALSE(f.IsFree());
    f.Reset({0, 0, 0, 10});
    EXPECT_FALSE(f.IsFree()) << "a rectangle without width holds no space";
    f.Reset({0, 0, 100, 50});
    // After a 40 x 20 corner is removed, the row front is the 60 x 20 strip to its right, and the
    // column front is the full 50-high strip from x 40.
    f.Subtract({0, 0, 40, 20});
    EXPECT_EQ(f.FrontRow(), (SLORect{40, 0, 60, 20}));
    EXPECT_EQ(f.FrontColumn(), (SLORect{40, 0, 60, 50}));
    f.Subtract({0, 0, 100, 50});
    EXPECT_FALSE(f.IsFree());
    EXPECT_EQ(f.FrontRow(), (SLORect{}));
}

TEST(LayoutModel, WideStrings)
{
    SLOWString s(u"abcdef");
    // Sub takes the first and last index, both included: (1, 3) gives "bcd", a last index past the
    // end is clamped, and a last index below the first, or a first index at the end, gives an
    // empty string.
    EXPECT_EQ(s.Sub(1, 3).Str(), u"bcd");
    EXPECT_EQ(s.Sub(4, 100).Str(), u"ef");
    EXPECT_TRUE(s.Sub(3, 2).Empty());
    EXPECT_TRUE(s.Sub(6, 9).Empty());
    // An insert position past the length is ignored; position 6, equal to the length, appends.
    s.Insert(10, u"x");
    EXPECT_EQ(s.Str(), u"abcdef");
    s.Insert(6, u"g");
    EXPECT_EQ(s.Str(), u"abcdefg");
    // Index 7 equals the length, and there both At and CStr give the terminating zero.
    EXPECT_EQ(s.At(7), u'\0');
    EXPECT_EQ(s.CStr()[7], u'\0');
    s.AssignRepeated(3, u'*');
    EXPECT_EQ(s.Str(), u"***");
    // A null pointer assigns an empty string.
    s.Assign(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(s.Empty());

    // Byte-order marks from a conversion are dropped; a swapped one swaps
    // the units after it up to the next mark.
    EXPECT_EQ(LODropByteOrderMarks(u"\uFEFFab"), u"ab");
    EXPECT_EQ(LODropByteOrderMarks(u"x\uFFFE\u6100\u6200\uFEFFc"), u"xabc");
    EXPECT_EQ(LOAnsiToUtf16("ab"), u"ab");
}

}  // namespace
