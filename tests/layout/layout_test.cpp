/*
 * Checks where SLayout places text and pictures, using the fixed metrics of FakeLayoutRenderer:
 * 8-pixel ASCII units, 16-pixel lines and the picture sizes set in the fixture. Most tests parse
 * markup and lay it out through Lay, then read rcLayout rectangles from the document's segments,
 * so every expected number follows by arithmetic from those metrics. Some tests call LayoutSegment
 * directly after loading free space by hand, or edit the text and selection before laying out
 * again. Two tests time 60,000-unit inputs with Seconds.
 */
#include "layout/lo_layout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/layout/fake_renderer.h"

namespace {

// A layout object on the fixed-metric fake, with a picture table.
struct LayoutFixture : ::testing::Test {
    // renderer is declared before layout, so it is built first and destroyed last, and the pointer
    // layout holds stays valid for the layout's whole life.
    LayoutFixture() : layout(&renderer)
    {
        // "wide" is wider than the 200-pixel pages used below, "tall" (20) is higher than a
        // 16-pixel text line, and "huge" (50) is higher than the 20-pixel free space in the
        // free-space test.
        renderer.pictures[u"wide"] = SLORect{0, 0, 300, 50};
        renderer.pictures[u"tall"] = SLORect{0, 0, 10, 20};
        renderer.pictures[u"small"] = SLORect{0, 0, 10, 12};
        renderer.pictures[u"huge"] = SLORect{0, 0, 10, 50};
    }

    // Reads and lays out; returns the content height.
    int32_t Lay(const std::string& markup)
    {
        layout.ParseMarkup(markup.c_str());
        return layout.LayoutDocument();
    }
    // at() throws when an index is out of range, so a missing segment or element fails the test
    // instead of reading past the vector.
    const SLayoutElement& Elem(size_t seg, size_t i) { return layout.Document().segs.at(seg).elems.at(i); }
    const SLORect& Rect(size_t seg, size_t i) { return Elem(seg, i).attr.rcLayout; }

    FakeLayoutRenderer renderer;
    SLayout layout;
};

TEST_F(LayoutFixture, HorizontalAlignmentOffsets)
{
    struct AlignCase {
        const char* tha;
        int32_t x;
    };
    // The free width is 100 - 60 = 40, so right alignment offsets by 40 and centre alignment by
    // 20.
    for (const AlignCase& c : {AlignCase{"left", 0}, AlignCase{"right", 40}, AlignCase{"center", 20}}) {
        Lay(std::string("<D w=100><Seg f=wrap tha=") + c.tha + "><O t=pic pw=60 ph=16>p</O></Seg></D>");
        EXPECT_EQ(Rect(0, 0), (SLORect{c.x, 0, 60, 16})) << c.tha;
    }
    // Text: 5 units of 8 in 100.
    Lay("<D w=100><Seg f=wrap tha=center><O>abcde</O></Seg></D>");
    // The text is 5 x 8 = 40 wide, so centring gives (100 - 40) / 2 = 30.
    EXPECT_EQ(Rect(0, 0), (SLORect{30, 0, 40, 16}));
}

TEST_F(LayoutFixture, VerticalAlignmentOffsets)
{
    Lay("<D w=200><Seg f=wrap><O t=pic>tall</O><O t=pic tva=bottom>small</O><O t=pic tva=center>small</O>"
        "<O t=pic tva=top>small</O></Seg></D>");
    EXPECT_EQ(Rect(0, 0).y, 0);
    // "tall" sets a line height of 20, so a 12-high picture sits at 20 - 12 = 8 when
    // bottom-aligned and at 4 when centred.
    EXPECT_EQ(Rect(0, 1).y, 8) << "bottom: 20 - 12";
    EXPECT_EQ(Rect(0, 2).y, 4) << "center: half of that";
    EXPECT_EQ(Rect(0, 3).y, 0) << "top";
    // The line box spans the four 10-wide pictures (40) and the tallest height (20).
    EXPECT_EQ(Elem(0, 3).attr.rcLine, (SLORect{0, 0, 40, 20}));
}

TEST_F(LayoutFixture, ATooWideWordIsCutWhereTheRendererSays)
{
    // The 20 units are 160 wide, which is more than 100; FitChars allows 12 units (96), and the
    // other 8 (64) go on the line at y 16.
    Lay("<D w=100><Seg f=wrap><O>abcdefghijklmnopqrst</O></Seg></D>");
    ASSERT_EQ(layout.Document().segs[0].elems.size(), 2u);
    EXPECT_EQ(Elem(0, 0).text.Str(), u"abcdefghijkl") << "12 units of 8 fit into 100";
    EXPECT_EQ(Rect(0, 0), (SLORect{0, 0, 96, 16}));
    EXPECT_EQ(Elem(0, 1).text.Str(), u"mnopqrst");
    EXPECT_EQ(Rect(0, 1), (SLORect{0, 16, 64, 16}));
}

TEST_F(LayoutFixture, ASpaceStaysAtTheLineEnd)
{
    Lay("<D w=100><Seg f=wrap><O>aaaaaaaaaa bbbbb</O></Seg></D>");
    ASSERT_EQ(layout.Document().segs[0].elems.size(), 2u);
    EXPECT_EQ(Elem(0, 0).text.Str(), u"aaaaaaaaaa ");
    EXPECT_EQ(Elem(0, 1).text.Str(), u"bbbbb");
    EXPECT_EQ(Rect(0, 1).y, 16);

    // The space itself does not fit: it stays on the first line without width.
    Lay("<D w=100><Seg f=wrap><O>aaaa aaaaaaa bb</O></Seg></D>");
    ASSERT_EQ(layout.Document().segs[0].elems.size(), 2u);
    EXPECT_EQ(Elem(0, 0).text.Str(), u"aaaa aaaaaaa ");
    EXPECT_EQ(Rect(0, 0).w, 96);
    EXPECT_EQ(Elem(0, 1).text.Str(), u"bb");
}

TEST_F(LayoutFixture, AWidePictureIsCutOnAnEmptyLine)
{
    // On an empty line, the 300-wide picture is cut to the 200-pixel page and keeps its 50-pixel
    // height.
    Lay("<D w=200><Seg f=wrap><O t=pic>wide</O></Seg></D>");
    EXPECT_EQ(Rect(0, 0), (SLORect{0, 0, 200, 50}));
    Lay("<D w=200><Seg f=wrap><O>ab</O><O t=pic>wide</O></Seg></D>");
    EXPECT_EQ(Rect(0, 1), (SLORect{0, 16, 200, 50})) << "after text it goes to the next line";
}

TEST_F(LayoutFixture, SegmentWidthLimit)
{
    // sw=80 limits the segment, not the page: "aaaa bbbb " is exactly 10 x 8 = 80 and fits, and
    // "cccc" (32) starts the next line.
    Lay("<D w=2000><Seg f=wrap sw=80><O>aaaa bbbb cccc</O></Seg></D>");
    ASSERT_EQ(layout.Document().segs[0].elems.size(), 2u);
    EXPECT_EQ(Elem(0, 0).text.Str(), u"aaaa bbbb ");
    EXPECT_EQ(Rect(0, 1), (SLORect{0, 16, 32, 16}));
}

TEST_F(LayoutFixture, FlowNoneSegmentsStandSideBySide)
{
    // With f=none, the second segment starts where the first ends, at 3 x 8 = 24.
    Lay("<D w=200><Seg f=none><O>abc</O></Seg><Seg f=none><O>de</O></Seg></D>");
    EXPECT_EQ(Rect(0, 0), (SLORect{0, 0, 24, 16}));
    EXPECT_EQ(Rect(1, 0), (SLORect{24, 0, 16, 16}));
    // Flow wrap puts the next segment below, inside the margin.
    const int32_t h = Lay("<D w=200 ml=20><Seg f=wrap><O>abc</O></Seg><Seg f=wrap><O>de</O></Seg></D>");
    EXPECT_EQ(Rect(0, 0), (SLORect{20, 0, 24, 16}));
    EXPECT_EQ(Rect(1, 0), (SLORect{20, 16, 16, 16}));
    EXPECT_EQ(h, 32);
}

TEST_F(LayoutFixture, ANewlineCutsTheElementAndEndsTheLine)
{
    // The newline stays at the end of the first piece; "cd" (16 wide) starts line two, and "e"
    // follows it at x 16.
    Lay("<D w=200><Seg f=none><O>ab\ncd</O><O c=1,2,3>e</O></Seg></D>");
    ASSERT_EQ(layout.Document().segs[0].elems.size(), 3u);
    EXPECT_EQ(Elem(0, 0).text.Str(), u"ab\n");
    EXPECT_EQ(Rect(0, 1), (SLORect{0, 16, 16, 16}));
    EXPECT_EQ(Rect(0, 2), (SLORect{16, 16, 8, 16}));
}

TEST_F(LayoutFixture, OneEndMarkerAfterAFinalNewline)
{
    // The two extra LayoutDocument calls check that laying out again does not add a second end
    // marker.
    layout.SetEndMarkerMode(1);
    Lay("<D><Seg f=wrap><O>ab\n</O></Seg></D>");
    layout.LayoutDocument();
    layout.LayoutDocument();
    const auto& elems = layout.Document().segs[0].elems;
    ASSERT_EQ(elems.size(), 2u);
    EXPECT_TRUE(elems[1].IsEndMarker());
    EXPECT_EQ(elems[1].attr.rcLayout.y, 16);
    // GetLength counts only "ab\n", which is 3 units.
    EXPECT_EQ(layout.GetLength(), 3) << "the end marker is not text";
}

TEST_F(LayoutFixture, ExtentsAndEmptySegments)
{
    // The expected sizes are sums: one 16-pixel line plus mb 5 gives 21, the 32-pixel text plus mr
    // 7 gives 39, and the 300-pixel page plus mr 7 gives 307.
    Lay("<D w=300 mr=7 mb=5><Seg f=wrap><O>abcd</O></Seg><Seg f=wrap></Seg></D>");
    SLORect r;
    layout.GetExtents(r, 0);
    EXPECT_EQ(r, (SLORect{0, 0, 300, 21}));
    layout.GetExtents(r, 1);
    EXPECT_EQ(r, (SLORect{0, 0, 39, 21}));
    layout.GetFullExtents(r);
    EXPECT_EQ(r, (SLORect{0, 0, 307, 21}));
}

TEST_F(LayoutFixture, LongElementsNeedNoFixedBuffer)
{
    // 60,000 units: one word cut line by line, and words with spaces; the
    // element's own string is cut, measured and drawn.
    const std::string word(60000, 'a');
    double t = Seconds([&] { Lay("<D w=2000 h=100000><Seg f=wrap><O>" + word + "</O></Seg></D>"); });
    EXPECT_LT(t, 60.0);
    const auto& elems = layout.Document().segs[0].elems;
    // 2000 / 8 = 250 units fit on each line, and 60000 / 250 = 240 lines, so the last piece is at
    // y 239 x 16.
    ASSERT_EQ(elems.size(), 240u) << "250 units of 8 in 2000";
    size_t total = 0;
    for (const SLayoutElement& e : elems)
        total += e.text.Length();
    // The lengths sum to the input length, so cutting neither lost nor duplicated a unit.
    EXPECT_EQ(total, 60000u);
    EXPECT_EQ(elems.back().attr.rcLayout.y, 239 * 16);

    std::string words;
    // Repeats the 8-unit word 7500 times, which gives exactly 60,000 units.
    while (words.size() < 60000)
        words += "abcdefg ";
    t = Seconds([&] { Lay("<D w=2000 h=100000><Seg f=wrap><O>" + words + "</O></Seg></D>"); });
    EXPECT_LT(t, 60.0);
    // Clears the earlier records so the sum counts only this render's text calls.
    renderer.calls.clear();
    layout.Render(0, 0, 0, 0, 1.0f);
    size_t drawn = 0;
    for (const FakeDrawCall& c : renderer.calls)
        drawn += c.text.size();
    // Every input unit is drawn exactly once across all text calls.
    EXPECT_EQ(drawn, words.size());
}

TEST_F(LayoutFixture, EveryPassOfTheLineLoopRemovesFreeSpace)
{
    // Row and column fronts that do not overlap, and an element that fits in
    // neither: p is dropped and layout ends.
    layout.ParseMarkup("<D><Seg f=wrap><O t=pic>huge</O></Seg></D>");
    // The arguments are a row front and a column front that do not overlap; the 50-high picture
    // fits neither 20-high rectangle, so the segment stays empty instead of looping.
    layout.FreeSpace().Assign({{200, 0, 100, 20}}, {{0, 0, 100, 20}});
    SLayoutSeg& seg = layout.Document().segs[0];
    layout.LayoutSegment(seg, 0);
    EXPECT_EQ(seg.rc, (SLORect{}));

    // The row front starts above the floor and misses the column front.
    layout.ParseMarkup("<D><Seg f=wrap><O>abcdefghijklm</O></Seg></D>");
    // The first line takes 12 units (96 of 100); "m" then lands in the column front at x 200 and
    // drops to y 16, because the row front at x 400 begins at y 8, above the first line's bottom.
    layout.FreeSpace().Assign({{0, 0, 100, 16}, {400, 8, 50, 50}}, {{0, 0, 100, 16}, {200, 8, 50, 100}});
    SLayoutSeg& seg2 = layout.Document().segs[0];
    layout.LayoutSegment(seg2, 0);
    ASSERT_EQ(seg2.elems.size(), 2u);
    EXPECT_EQ(seg2.elems[0].attr.rcLayout, (SLORect{0, 0, 96, 16}));
    EXPECT_EQ(seg2.elems[1].attr.rcLayout, (SLORect{200, 16, 8, 16}));
}

TEST_F(LayoutFixture, APageNarrowerThanOneUnitMakesNoEmptyPieces)
{
    // A 4-pixel page cannot hold one 8-pixel unit; FitChars returns 0 and the element is kept
    // whole instead of being cut into empty pieces.
    Lay("<D w=4><Seg f=wrap><O>ab</O></Seg></D>");
    ASSERT_EQ(layout.Document().segs[0].elems.size(), 1u);
    EXPECT_EQ(Elem(0, 0).text.Str(), u"ab");
    EXPECT_EQ(layout.Document().segs[0].rc, (SLORect{}));
}

TEST_F(LayoutFixture, TextBeforeTheCaretBecomesWhatTheCodePageHolds)
{
    Lay("<D><Seg f=wrap><O>ab</O></Seg></D>");
    // Puts the caret after "ab", so the insert adds the pair and "c" there; the caret ends after 2
    // + 3 = 5 units.
    layout.SetSelection(2, 2);
    SLOElemInfo typed;
    typed.text.Assign(std::u16string_view(u"\xD83D\xDE00" "c"));  // a character GBK has no place for
    layout.InsertElement(typed);
    EXPECT_EQ(Elem(0, 0).text.Str(), u"ab\xD83D\xDE00" "c");
    layout.LayoutDocument();
    // Layout turns the pair into a single "?", so the text shrinks from 5 units to 4.
    EXPECT_EQ(Elem(0, 0).text.Str(), u"ab?c");
    int32_t anchor = 0;
    int32_t caret = 0;
    layout.GetSelection(anchor, caret);
    EXPECT_EQ(caret, 4) << "one unit lost before the caret";
    EXPECT_EQ(anchor, 4);
}

TEST_F(LayoutFixture, AZeroWidthPageKeepsTheLastFreeSpace)
{
    Lay("<D w=100><Seg f=wrap><O>ab</O></Seg></D>");
    // With width 0, layout uses the space the previous layout left, which starts below the first
    // 16-pixel line.
    layout.SetWidth(0);
    layout.LayoutDocument();
    EXPECT_EQ(Rect(0, 0), (SLORect{0, 16, 16, 16})) << "laid into what the last layout left";
}

}  // namespace
