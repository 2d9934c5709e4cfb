// The element record shared by the translator and the layout: setters with
// their limits, colours as numbers and texts, and the UTF-16 string.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/uitext/uitext_test_util.h"
#include "uitext/lo_elem_info.h"

namespace {

TEST(ElemInfo, SettersKeepTheirLimits)
{
    SLOElemInfo e;
    EXPECT_EQ(e.GetElemType(), 1);
    EXPECT_EQ(e.GetFontSize(), 10);
    EXPECT_EQ(e.m_nVAlign, 1);
    e.SetElemType(7);
    EXPECT_EQ(e.GetElemType(), 1);
    e.SetElemType(2);
    EXPECT_EQ(e.GetElemType(), 2);
    e.SetGameObjType(25);
    EXPECT_EQ(e.GetGameObjType(), 0);
    e.SetGameObjType(19);
    EXPECT_EQ(e.GetGameObjType(), 19);
    e.SetGameObjIdByIdx(6, 9);
    e.SetGameObjIdByIdx(-1, 9);
    e.SetGameObjIdByIdx(5, 9);
    EXPECT_EQ(e.GetGameObjIdByIdx(6), 0);
    EXPECT_EQ(e.GetGameObjIdByIdx(5), 9);
    e.SetFontSize(300);
    EXPECT_EQ(e.GetFontSize(), 44);
    e.ResetForReuse();
    EXPECT_EQ(e.GetFontSize(), 0);
    EXPECT_EQ(e.GetGameObjIdByIdx(5), 0);
}

TEST(ElemInfo, Colours)
{
    SLOElemInfo e;
    e.SetColorNum(0x00FF8000u);
    EXPECT_FLOAT_EQ(e.m_Color.corner[3].r, 1.0f);
    EXPECT_NEAR(e.m_Color.corner[3].g, 0.502f, 0.001f);
    EXPECT_FLOAT_EQ(e.m_Color.corner[3].b, 0.0f);
    EXPECT_FLOAT_EQ(e.m_Color.corner[3].a, 1.0f);
    EXPECT_EQ(e.Get16HexColor(), 0x00FF8000u) << "the top byte stays as given";

    struct Case {
        const char* text;
        uint32_t argb;
    } cases[] = {
        {"255,0,0,128", 0x80FF0000u},
        {"0,255,0", 0xFF00FF00u},
        {"0.5", 0xFF80FFFFu},            // one number: stored as read, not divided
        {"", 0xFFFFFFFFu},
        {"x", 0xFFFFFFFFu},
        {"1000,-5,255,255", 0xFFFF00FFu}, // components held to 0..255
        {"2,2", 0xFFFFFFFFu},             // 2.0 as read: 510.5, held to 255
        {" 10, 20,30,40", 0x280A141Eu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.SetColor(c.text);
        EXPECT_EQ(e.Get16HexColor(), c.argb);
    }
    EXPECT_EQ(SColorByte(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(SColorByte(1e30f), 255u);
    EXPECT_EQ(SColorByte(-1e30f), 0u);

    SLOColorQuad a, b;
    b.SetAll(SLOColor{1.0f, 1.0f, 0.999f, 1.0f});
    EXPECT_TRUE(SSameColorBytes(a, b));
    b.SetAll(SLOColor{1.0f, 1.0f, 0.99f, 1.0f});
    EXPECT_FALSE(SSameColorBytes(a, b));
}

TEST(ElemInfo, WideString)
{
    uitext_test::UseGbk();
    SLOWString s(u"hello");
    EXPECT_EQ(s.Length(), 5u);
    EXPECT_EQ(s.At(5), 0);
    EXPECT_EQ(s.CStr()[5], 0);
    s.Insert(9, u"x");
    EXPECT_EQ(s.View(), u"hello");
    s.Insert(5, u"!");
    s.Insert(0, u">");
    EXPECT_EQ(s.View(), u">hello!");
    s.Append(u'?');
    EXPECT_EQ(s.Sub(1, 5).View(), u"hello");
    EXPECT_EQ(s.Sub(5, 100).View(), u"o!?");
    EXPECT_TRUE(s.Sub(3, 2).Empty());
    EXPECT_TRUE(s.Sub(8, 9).Empty());
    EXPECT_EQ(SLOWString().AssignRepeated(3, u'*').View(), u"***");
    EXPECT_EQ(SLOWString().AssignAnsi("\xD6\xD0" "a").View(), u"\u4E2Da");
    EXPECT_TRUE(SLOWString(u"ab") == SLOWString(u"ab"));

    // Byte-order marks out of the page conversion (UTF-8 here, which
    // carries them through): 0xFEFF dropped, 0xFFFE dropped and swapping
    // the units after it until the next 0xFEFF.
    ::setenv("ZK_CODEPAGE", "UTF-8", 1);
    const std::string bom = "\xEF\xBB\xBF";      // U+FEFF
    const std::string rev = "\xEF\xBF\xBE";      // U+FFFE
    const std::string swapped = "\xE4\xB8\x80";  // U+4E00 swaps to U+004E 'N'
    EXPECT_EQ(SLOWString().AssignAnsi(bom + "a" + rev + swapped + bom + swapped).View(), u"aN\u4E00");
    uitext_test::UseGbk();
}

} // namespace
