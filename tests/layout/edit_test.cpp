/*
 * Tests the editing and drawing of SLayout text against a fake renderer that records every draw
 * call. A test parses markup into segments of elements and lays them out. It then edits through
 * the selection (set, insert, delete, caret moves) and reads the results back as element texts,
 * selection pairs, caret points and recorded calls. The expected coordinates take a narrow
 * character as 8 units wide, a wide one as 16, and a line as 16 high.
 */
#include "layout/lo_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/layout/fake_renderer.h"

namespace {

struct EditFixture : ::testing::Test {
    // The renderer is declared before the layout, so it is constructed before the layout takes its
    // address. Naming the selection image makes a selection show up as an "image" call.
    EditFixture() : layout(&renderer) { layout.SetSelectionImage(SLOWString(u"sel")); }

    // Parses and then lays out, the order each test relies on before it reads positions or draws.
    void Lay(const std::string& markup)
    {
        layout.ParseMarkup(markup.c_str());
        layout.LayoutDocument();
    }
    // The element texts of every segment in order, so a merge or a split shows as a change in the
    // list.
    std::vector<std::u16string> Texts()
    {
        std::vector<std::u16string> out;
        for (const SLayoutSeg& s : layout.Document().segs) {
            for (const SLayoutElement& e : s.elems)
                out.push_back(e.text.Str());
        }
        return out;
    }
    std::vector<std::u16string> Drawn(const std::string& op)
    {
        std::vector<std::u16string> out;
        for (const FakeDrawCall& c : renderer.calls) {
            if (c.op == op)
                out.push_back(c.text);
        }
        return out;
    }
    SLOElemInfo TextElem(const std::u16string& text, const char* colour = nullptr)
    {
        SLOElemInfo e;
        e.text.Assign(std::u16string_view(text));
        if (colour != nullptr)
            e.SetColor(colour);
        return e;
    }
    // Anchor first and caret second, as GetSelection fills them; MoveCaretDown with extend moves
    // only the second.
    std::pair<int32_t, int32_t> Selection()
    {
        int32_t a = 0;
        int32_t c = 0;
        layout.GetSelection(a, c);
        return {a, c};
    }

    FakeLayoutRenderer renderer;
    SLayout layout;
};

// Twenty narrow characters in one element of a 400-wide document: one line of 160 units.
constexpr const char* kTwenty = "<D w=400><Seg f=wrap><O>abcdefghijklmnopqrst</O></Seg></D>";

TEST_F(EditFixture, SetSelectionCutsToTheText)
{
    Lay(kTwenty);
    // Both ends are clamped into 0..20.
    layout.SetSelection(5, 500);
    EXPECT_EQ(Selection(), std::make_pair(5, 20));
    SLOPoint pt;
    layout.GetCaretPos(pt);
    EXPECT_EQ(pt, (SLOPoint{160, 0})) << "after the last element";
    // A negative start clamps to 0. Character 4 starts at 4 * 8 = 32.
    layout.SetSelection(-3, 4);
    EXPECT_EQ(Selection(), std::make_pair(0, 4));
    EXPECT_EQ(layout.GetCharPos(4), (SLOPoint{32, 0}));
}

TEST_F(EditFixture, InsertionJoinsOrSplits)
{
    Lay("<D><Seg f=wrap><O>hello world</O></Seg></D>");
    // Plain text inserted at 2 merges into the element of the same colour, moves the caret past
    // the two new characters to 4, and marks the layout stale.
    layout.SetSelection(2, 2);
    layout.InsertElement(TextElem(u"XY"));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"heXYllo world"}));
    EXPECT_EQ(Selection(), std::make_pair(4, 4));
    EXPECT_EQ(layout.NeedsLayout(), 1);

    // Another colour in the middle: three elements.
    layout.InsertElement(TextElem(u"R", "255,0,0,255"));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"heXY", u"R", u"llo world"}));
    EXPECT_EQ(Selection(), std::make_pair(5, 5));

    // At the end of the red element a white one joins the following element.
    layout.InsertElement(TextElem(u"z"));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"heXY", u"R", u"zllo world"}));

    // A selection is deleted first.
    layout.SetSelection(0, 4);
    layout.InsertElement(TextElem(u"Q"));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Q", u"R", u"zllo world"}));

    // No segment: nothing to insert into.
    layout.Clear();
    layout.InsertElement(TextElem(u"x"));
    EXPECT_EQ(layout.GetLength(), 0);
}

TEST_F(EditFixture, DeletionAcrossElements)
{
    Lay("<D><Seg f=wrap><O c=255,0,0,255>abc</O><O c=0,255,0,255>defg</O><O>hi</O></Seg></D>");
    // The ends may come in either order. 0..5 removes abc and de, and the emptied red element
    // disappears, leaving fg at x 0 and hi at x 16.
    layout.SetSelection(5, 0);
    layout.DeleteSelection();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"fg", u"hi"}));
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
    EXPECT_EQ(layout.Document().segs[0].elems[1].attr.rcLayout.x, 16) << "laid out again";

    // 1..3 spans both remaining elements and deletes g and h; the caret lands at the start of the
    // deleted range.
    layout.SetSelection(1, 3);
    layout.DeleteSelection();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"f", u"i"}));
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
}

TEST_F(EditFixture, PasswordModeMeasuresAsterisks)
{
    Lay("<D><Seg f=wrap><O>\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4</O></Seg></D>");  // four wide characters
    ASSERT_EQ(layout.GetLength(), 4);
    layout.SetSelection(3, 3);
    SLOPoint pt;
    layout.GetCaretPos(pt);
    EXPECT_EQ(pt.x, 48) << "three wide characters of 16";

    // After the switch to password mode, Relayout is needed before caret positions use the 8-unit
    // asterisk.
    layout.SetPasswordChar('*');
    layout.SetPasswordMode(1);
    layout.Relayout();
    layout.SetSelection(3, 3);
    layout.GetCaretPos(pt);
    EXPECT_EQ(pt.x, 24) << "three asterisks of 8";

    renderer.calls.clear();
    layout.Render(0, 0, 0, 0, 1.0f);
    EXPECT_EQ(Drawn("text"), (std::vector<std::u16string>{u"****"}));

    // Every part of a selection is drawn with the password character too.
    layout.SetSelection(1, 3);
    renderer.calls.clear();
    layout.Render(0, 0, 0, 0, 1.0f);
    EXPECT_EQ(Drawn("text"), (std::vector<std::u16string>{u"*", u"**", u"*"}));

    layout.SetPasswordChar('\xA1');
    layout.SetSelection(0, 0);
    renderer.calls.clear();
    layout.Render(0, 0, 0, 0, 1.0f);
    EXPECT_EQ(Drawn("text"), (std::vector<std::u16string>{u"\xFFA1\xFFA1\xFFA1\xFFA1"})) << "sign-extended";
}

TEST_F(EditFixture, CaretMovesAndHover)
{
    // Three lines of 4, 6 and 2 characters: indexes 0..3, 4..9 and 10..11, with the newlines at 3
    // and 9.
    Lay("<D w=400><Seg f=wrap><O>abc\n</O><O>defgh\n</O><O>ij</O></Seg></D>");
    layout.SetSelection(1, 1);
    layout.MoveCaretUp(0);
    EXPECT_EQ(Selection(), std::make_pair(1, 1)) << "first element: stays";
    layout.SetSelection(9, 10);
    layout.MoveCaretDown(0);
    EXPECT_EQ(Selection(), std::make_pair(10, 10)) << "last element: stays, selection dropped";
    // From column 1 of the second line, up lands on column 1 of the first. With extend set, down
    // keeps the anchor at 1 and moves the caret to 5.
    layout.SetSelection(5, 5);
    layout.MoveCaretUp(0);
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
    layout.MoveCaretDown(1);
    EXPECT_EQ(Selection(), std::make_pair(1, 5));
    layout.SetSelection(5, 5);
    layout.MoveCaretToElementEnd(0);
    EXPECT_EQ(Selection(), std::make_pair(9, 9)) << "before the newline";

    // y 20 is on the second line, and x 20 lies past two 8-unit characters, giving 4 + 2 = 6.
    // PlaceCaretAt at 21 is 5 units into the third character, more than half of 8, so it rounds on
    // to 7.
    EXPECT_EQ(layout.CharIndexAt(20, 20), 6) << "two units left of 20 on the second line";
    layout.PlaceCaretAt(21, 20, 0);
    EXPECT_EQ(Selection(), std::make_pair(7, 7)) << "past half of the third unit";
    // A point far to the right on the third line extends the selection to that line's end, index
    // 12.
    layout.PlaceCaretAt(1000, 40, 1);
    EXPECT_EQ(Selection(), std::make_pair(7, 12));

    // UpdateHover answers 1 only when the hovered element changes, so the same point twice answers
    // 0 the second time.
    EXPECT_EQ(layout.UpdateHover(2, 18), 1);
    EXPECT_EQ(layout.UpdateHover(2, 18), 0);
    EXPECT_EQ(layout.Document().segs[0].elems[1].attr.bHovered, 1);
    SLOElemInfo info;
    EXPECT_EQ(layout.GetElementAt(2, 18, info), 1);
    EXPECT_EQ(info.text.Str(), u"defgh\n");
    EXPECT_EQ(layout.GetElementAt(0, 16, info), 0) << "edges are outside";
}

TEST_F(EditFixture, UnescapeNewlines)
{
    // Each escaped newline becomes a real newline in place, shortening the string by one each
    // time. A doubled backslash is left as it is.
    char text[] = "a\\nb\\\\c\\n";
    layout.UnescapeNewlines(text);
    EXPECT_STREQ(text, "a\nb\\\\c\n");
    char one[] = "x\\ny";
    layout.UnescapeNewlines(one);
    EXPECT_EQ(std::strlen(one), 3u);
    // A null pointer is accepted.
    layout.UnescapeNewlines(nullptr);
}

TEST_F(EditFixture, AlphaThreshold)
{
    Lay(kTwenty);
    // An alpha of 0.04 draws nothing at all, while 0.05 draws the text.
    layout.Render(0, 0, 0, 0, 0.04f);
    EXPECT_TRUE(renderer.calls.empty());
    layout.Render(0, 0, 0, 0, 0.05f);
    EXPECT_EQ(renderer.Count("text"), 1u);
}

TEST_F(EditFixture, RevealCount)
{
    Lay("<D><Seg f=wrap><O>ab</O><O c=255,0,0,255>cdefg</O></Seg></D>");
    struct RevealCase {
        int32_t reveal;
        std::vector<std::u16string> texts;
    };
    // The reveal count limits the drawn characters across elements: 3 shows ab and one character
    // of the red element, 0 shows nothing, and -1 shows everything.
    const RevealCase cases[] = {
        {0, {}},
        {3, {u"ab", u"c"}},
        {-1, {u"ab", u"cdefg"}},
    };
    for (const RevealCase& c : cases) {
        layout.SetRevealCount(c.reveal);
        renderer.calls.clear();
        layout.Render(0, 0, 0, 0, 1.0f);
        EXPECT_EQ(Drawn("text"), c.texts) << c.reveal;
    }
    layout.SetRevealCount(3);
    renderer.calls.clear();
    // The cut element starts after two 8-unit characters, so its x is 10 + 16 = 26, and it is one
    // character wide.
    layout.Render(10, 5, 0, 0, 1.0f);
    ASSERT_EQ(renderer.calls.size(), 2u);
    EXPECT_EQ(renderer.calls[1].rc, (SLORect{26, 5, 8, 16})) << "narrowed to the cut text, moved by x, y";
}

TEST_F(EditFixture, ClipFullLines)
{
    Lay("<D cfl=true w=400><Seg f=wrap><O>ab\n</O><O>cd</O></Seg></D>");
    // The clip holds 24 units, so the second 16-high line (16 to 32) is cut. With the document's
    // cfl set, that line is left out entirely.
    layout.SetClipRect(SLORect{0, 0, 400, 24});
    layout.Render(0, 0, 0, 0, 1.0f);
    EXPECT_EQ(Drawn("text"), (std::vector<std::u16string>{u"ab\n"})) << "the cut line is not drawn";
}

TEST_F(EditFixture, SelectionInTheMiddleOfAnElement)
{
    Lay("<D><Seg f=wrap><O>abcdefg</O></Seg></D>");
    layout.SetSelectionColor(SLOColorQuad::Uniform(LOColorFromArgb(0xFF0000FF, true)));
    // Selecting 2..4 splits the element into three drawn pieces, and the selection image covers
    // characters 2 and 3 at x 16, 16 units wide.
    layout.SetSelection(2, 4);
    layout.Render(0, 0, 0.7f, 0, 1.0f);
    EXPECT_EQ(Drawn("text"), (std::vector<std::u16string>{u"ab", u"cd", u"efg"}));
    ASSERT_EQ(Drawn("image"), (std::vector<std::u16string>{u"sel"}));
    const FakeDrawCall* image = nullptr;
    for (const FakeDrawCall& c : renderer.calls) {
        EXPECT_EQ(c.c, 0.0f) << "c is replaced by 0 with a selection";
        if (c.op == "image")
            image = &c;
    }
    EXPECT_EQ(image->rc, (SLORect{16, 0, 16, 16}));
    EXPECT_EQ(LOColorToArgb(image->color.corner[0]), 0xFF0000FFu);
}

TEST_F(EditFixture, HoverColourAndCaret)
{
    // The hovered element is drawn in its hover colour rather than the layout's text colour. The
    // caret after two characters sits at x 3 + 16 and takes the text colour.
    Lay("<D><Seg f=wrap><O c=255,0,0,255 hc=0,0,255,255>link</O></Seg></D>");
    layout.UpdateHover(5, 5);
    layout.SetCaretVisible(1);
    layout.SetTextColor(SLOColorQuad::Uniform(LOColorFromArgb(0xFF00FF00, true)));
    layout.SetSelection(2, 2);
    layout.Render(3, 4, 0, 0, 1.0f);
    ASSERT_EQ(renderer.calls.size(), 2u);
    EXPECT_EQ(LOColorToArgb(renderer.calls[0].color.corner[0]), 0xFF0000FFu) << "the hover colour";
    EXPECT_EQ(renderer.calls[1].op, "caret");
    EXPECT_EQ(renderer.calls[1].rc.x, 3 + 16);
    EXPECT_EQ(renderer.calls[1].rc.y, 4);
    EXPECT_EQ(LOColorToArgb(renderer.calls[1].color.corner[0]), 0xFF00FF00u);
}

TEST_F(EditFixture, ClearAndRelease)
{
    Lay(kTwenty);
    EXPECT_EQ(layout.HasContent(), 1);
    // Release answers 0 and drops the content. Clear afterwards also resets the length, the
    // selection and the element list.
    EXPECT_EQ(layout.Release(), 0);
    EXPECT_EQ(layout.HasContent(), 0);
    Lay(kTwenty);
    layout.SetSelection(3, 3);
    layout.Clear();
    EXPECT_EQ(layout.GetLength(), 0);
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
    std::vector<SLOElemInfo> elems;
    layout.GetElements(elems);
    EXPECT_TRUE(elems.empty());
}

}  // namespace
