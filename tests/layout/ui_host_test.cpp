// The layout engine as the UI's rich text: a window's markup laid out through
// the UI's painter, and drawn through it.
#include "layout/lo_ui_host.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The cell painter of the UI that records what it is asked to draw and
// knows a few pictures.
class UiHostRecordingPainter final : public IUiTextPainter {
public:
    struct Drawn {
        std::string op;
        std::u16string text;
        SUiRect rc;
        uint32_t argb = 0;
        bool underline = false;
    };

    int32_t UnitWidth(char16_t unit, const SUiFont& font) override { return cells.UnitWidth(unit, font); }
    int32_t LineHeight(const SUiFont& font) override { return cells.LineHeight(font); }
    void PictureSize(std::u16string_view name, int32_t* width, int32_t* height) override
    {
        auto it = pictures.find(std::u16string(name));
        *width = it != pictures.end() ? it->second.first : 0;
        *height = it != pictures.end() ? it->second.second : 0;
    }
    void DrawText(std::u16string_view text, const SUiFont& font, const SUiRect& rc, uint32_t argb, float alpha,
                  const SUiRect& clip, bool underline) override
    {
        drawn.push_back(Drawn{"text", std::u16string(text), rc, argb, underline});
    }
    void DrawPicture(std::u16string_view name, const SUiRect& rc, uint32_t argb, float alpha,
                     const SUiRect& clip) override
    {
        drawn.push_back(Drawn{"picture", std::u16string(name), rc, argb, false});
    }
    void DrawCaret(int32_t x, int32_t y, const SUiFont& font, uint32_t argb, const SUiRect& clip) override
    {
        drawn.push_back(Drawn{"caret", u"", SUiRect{x, y, 0, 0}, argb, false});
    }

    SUiCellPainter cells;
    std::map<std::u16string, std::pair<int32_t, int32_t>> pictures;
    std::vector<Drawn> drawn;
};

// The UI's own cell font: narrow units half the size rounded up, wide and
// full-width units the size, controls and the second half of a surrogate
// pair nothing; a line is the size and a quarter.
TEST(UiHostCellPainter, MeasuresInCells)
{
    SUiCellPainter p;
    struct Case {
        char16_t unit;
        uint8_t size;
        int32_t width;
    };
    const Case cases[] = {
        {u'a', 10, 5}, {u'a', 11, 6}, {u' ', 10, 5}, {u'\n', 10, 0}, {0x4E2D, 10, 10}, {0xAC00, 12, 12},
        {0xFF01, 10, 10}, {0xD83D, 10, 10}, {0xDE00, 10, 0}, {0x00E9, 10, 5}, {u'a', 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.unit));
        EXPECT_EQ(p.UnitWidth(c.unit, SUiFont{"", c.size, -1}), c.width);
    }
    EXPECT_EQ(p.LineHeight(SUiFont{"", 10, -1}), 12);
    EXPECT_EQ(p.LineHeight(SUiFont{"", 16, -1}), 20);
    int32_t w = -1;
    int32_t h = -1;
    p.PictureSize(u"set:ui image:frame", &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// A window's markup laid out on the cell font (size 10: 5 pixels a narrow
// unit, 10 a wide one, lines 12 high): the lines and the text's extent.
TEST(UiHostRichText, LaysOutTheWindowsMarkup)
{
    struct Case {
        const char* name;
        std::string markup;
        SUiRichTextLayout want;
    };
    const std::string gbkMiddle = "\xD6\xD0";   // one wide character in the system code page
    std::string sixWide;
    for (int i = 0; i < 6; ++i)
        sixWide += gbkMiddle;
    const Case cases[] = {
        {"one short line", "<P w=200><Seg f=wrap><Obj>hello</Obj></Seg></P>", {1, 1, 25, 12}},
        // 19 units do not fit into 60 pixels: the words wrap, a space stays
        // at the end of the first line.
        {"words wrap", "<P w=60><Seg f=wrap><Obj>aaaa bbbb cccc dddd</Obj></Seg></P>", {1, 2, 50, 24}},
        {"a newline ends its line", "<P w=200><Seg f=wrap><Obj>ab\ncd</Obj></Seg></P>", {1, 2, 10, 24}},
        // Ideographs may break between any two of them.
        {"wide characters", "<P w=40><Seg f=wrap><Obj>" + sixWide + "</Obj></Seg></P>", {1, 2, 40, 24}},
        // Each wrapping segment takes its band; the extra line height adds
        // to its lines and the margins to the extent.
        {"two segments", "<P w=200 mr=7 mb=3><Seg f=wrap le=2><Obj>one</Obj></Seg><Seg f=wrap><Obj>two</Obj></Seg></P>",
         {2, 2, 22, 29}},
        {"nothing", "", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SUiCellPainter painter;
        std::unique_ptr<IUiRichText> text = SGetLayoutRichTextFactory()->Create(&painter);
        ASSERT_NE(text, nullptr);
        const SUiRichTextLayout got = text->SetMarkup(c.markup.c_str());
        EXPECT_EQ(got.segments, c.want.segments);
        EXPECT_EQ(got.lines, c.want.lines);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
    }
}

// New markup takes the place of the window's old text, and the page is the
// new markup's.
TEST(UiHostRichText, NewMarkupReplacesTheOldText)
{
    SUiCellPainter painter;
    std::unique_ptr<IUiRichText> text = SGetLayoutRichTextFactory()->Create(&painter);
    EXPECT_EQ(text->SetMarkup("<P w=30><Seg f=wrap><Obj>aaa bbb ccc</Obj></Seg></P>").lines, 3);
    const SUiRichTextLayout again = text->SetMarkup("<P><Seg f=wrap><Obj>aaa bbb ccc</Obj></Seg></P>");
    EXPECT_EQ(again.segments, 1);
    EXPECT_EQ(again.lines, 1);
    EXPECT_EQ(again.width, 55);
}

// Drawing reaches the painter at the window's place: texts in their colour
// (the first corner, 0xAARRGGBB) and underline, pictures at the size the
// painter gives them; the caret of a read-only window is never drawn.
TEST(UiHostRichText, DrawsThroughThePainter)
{
    UiHostRecordingPainter painter;
    painter.pictures[u"icon"] = {16, 14};
    std::unique_ptr<IUiRichText> text = SGetLayoutRichTextFactory()->Create(&painter);
    text->SetMarkup("<P w=200><Seg><Obj c=255,0,0,255 ul=true>ab</Obj><Obj t=pic>icon</Obj>"
                    "<Obj cn=00ff00>cd</Obj></Seg></P>");
    text->Render(10, 20, 1.0f);
    ASSERT_EQ(painter.drawn.size(), 3u);
    const auto& first = painter.drawn[0];
    EXPECT_EQ(first.op, "text");
    EXPECT_EQ(first.text, u"ab");
    // Bottom-aligned in a line as high as the picture.
    EXPECT_EQ(first.rc.x, 10);
    EXPECT_EQ(first.rc.y, 22);
    EXPECT_EQ(first.rc.w, 10);
    EXPECT_EQ(first.rc.h, 12);
    EXPECT_EQ(first.argb, 0xFFFF0000u);
    EXPECT_TRUE(first.underline);
    const auto& icon = painter.drawn[1];
    EXPECT_EQ(icon.op, "picture");
    EXPECT_EQ(icon.text, u"icon");
    EXPECT_EQ(icon.rc.x, 20);
    EXPECT_EQ(icon.rc.y, 20);
    EXPECT_EQ(icon.rc.w, 16);
    EXPECT_EQ(icon.rc.h, 14);
    EXPECT_EQ(painter.drawn[2].text, u"cd");
    EXPECT_EQ(painter.drawn[2].rc.x, 36);
    EXPECT_EQ(painter.drawn[2].argb, 0xFF00FF00u);
    EXPECT_FALSE(painter.drawn[2].underline);

    painter.drawn.clear();
    text->Render(0, 0, 0.0f);   // a window faded out draws nothing
    EXPECT_TRUE(painter.drawn.empty());
}

TEST(UiHostRichText, NoObjectWithoutAPainter)
{
    EXPECT_EQ(SGetLayoutRichTextFactory()->Create(nullptr), nullptr);
}

} // namespace
