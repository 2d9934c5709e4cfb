/*
 * Tests how markup is read. SLayoutParser::ParseDocument turns tagged text into an SLODocument of
 * segments and elements, LOHandDownSegmentDefaults fills element fields from their segment, and
 * SLayout::ParseMarkup wraps both and resets the page. Most cases go through Read, and each
 * MarkupCase pairs markup with a check run under SCOPED_TRACE. The parser's five regular
 * expressions are compared with a reference script on random markup, and very large or malformed
 * input must finish in bounded time or give an empty document.
 */
#include "layout/lo_parser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/regexp.h"
#include "layout/lo_layout.h"
#include "tests/support/test_support.h"
#include "tests/layout/fake_renderer.h"

namespace {

// Reads only the first corner of the colour quad.
uint32_t Argb(const SLOColorQuad& q)
{
    return LOColorToArgb(q.corner[0]);
}

// Applies the hand-down step after parsing, so elements without their own colour or size show the
// segment's values.
SLODocument Read(const std::string& markup)
{
    SLODocument doc;
    SLayoutParser::Instance().ParseDocument(markup, doc);
    LOHandDownSegmentDefaults(doc);
    return doc;
}

TEST(LayoutMarkup, SegmentsElementsAndHandedDownColour)
{
    const SLODocument doc = Read(
        "<Doc w=300><Seg f=wrap c=255,0,0,255><Obj>first</Obj><Obj c=0,255,0,255>second</Obj></Seg></Doc>");
    ASSERT_EQ(doc.segs.size(), 1u);
    const SLayoutSeg& s = doc.segs[0];
    EXPECT_EQ(s.nFlow, LOFLOW_WRAP);
    ASSERT_EQ(s.elems.size(), 2u);
    // c=255,0,0,255 gives ARGB 0xFFFF0000: alpha 255 goes in the top byte, then red.
    EXPECT_EQ(Argb(s.elems[0].attr.color), 0xFFFF0000u) << "handed down from the segment";
    EXPECT_EQ(Argb(s.elems[0].attr.hoverColor), 0xFFFF0000u);
    EXPECT_EQ(Argb(s.elems[1].attr.color), 0xFF00FF00u) << "its own";
    EXPECT_EQ(s.elems[0].text.Str(), u"first");
    // The second element sets no size, and the segment sets none either, so it gets the default
    // 10.
    EXPECT_EQ(s.elems[1].attr.nFontSize, 10) << "the segment's size";
    EXPECT_EQ(doc.nWidth, 300);
}

// Each case: markup, and a check of the document read from it.
struct MarkupCase {
    const char* name;
    std::string markup;
    void (*check)(const SLODocument&);
};

TEST(LayoutMarkup, EdgeCases)
{
    // Expected values here: an unset page width reads 2000 and an unset height 10000, while a
    // negative or non-numeric width reads 0; fs=300 keeps 300 - 256 = 44; six-digit cn gives alpha
    // 0 on a segment but opaque on an element.
    const MarkupCase cases[] = {
        {"a bare segment is taken as the root", "<Seg f=wrap><Obj>x y</Obj></Seg>",
         [](const SLODocument& d) { EXPECT_EQ(d.segs.size(), 0u); }},
        {"no attribute and no blank fails the presence test", "<Doc><Seg><Obj>ab</Obj></Seg></Doc>",
         [](const SLODocument& d) { EXPECT_EQ(d.segs.size(), 0u); }},
        {"one segment attribute passes it", "<Doc><Seg f=none><Obj>ab</Obj></Seg></Doc>",
         [](const SLODocument& d) { EXPECT_EQ(d.segs.size(), 1u); }},
        {"no tag pair", "plain text", [](const SLODocument& d) { EXPECT_EQ(d.segs.size(), 0u); }},
        {"page width -5", "<Doc w=-5></Doc>", [](const SLODocument& d) { EXPECT_EQ(d.nWidth, 0); }},
        {"page width not a number", "<Doc w=abc></Doc>", [](const SLODocument& d) { EXPECT_EQ(d.nWidth, 0); }},
        {"page height not a number", "<Doc h=abc></Doc>",
         [](const SLODocument& d) { EXPECT_EQ(d.nHeight, 10000); }},
        {"margins and clip-full-lines", "<Doc ml=3 mr=-4 mt=5 mb=6 cfl=true></Doc>",
         [](const SLODocument& d) {
             EXPECT_EQ(d.nMarginL, 3);
             // mr=-4 reads as 0, like the negative page width.
             EXPECT_EQ(d.nMarginR, 0);
             EXPECT_EQ(d.nMarginT, 5);
             EXPECT_EQ(d.nMarginB, 6);
             EXPECT_EQ(d.bClipFullLines, 1);
         }},
        {"segment cn of six digits is transparent", "<D><Seg cn=FF0000><O>a</O></Seg></D>",
         [](const SLODocument& d) { EXPECT_EQ(Argb(d.segs[0].color), 0x00FF0000u); }},
        {"element cn is opaque", "<D><Seg f=none><O cn=FF0000>a</O></Seg></D>",
         [](const SLODocument& d) { EXPECT_EQ(Argb(d.segs[0].elems[0].attr.color), 0xFFFF0000u); }},
        {"segment c with three numbers", "<D><Seg c=0,0,255><O>a</O></Seg></D>",
         [](const SLODocument& d) { EXPECT_EQ(Argb(d.segs[0].color), 0xFF0000FFu); }},
        {"segment c with one number is not divided", "<D><Seg c=0.5><O>a</O></Seg></D>",
         [](const SLODocument& d) {
             const SLOColor& c = d.segs[0].color.corner[0];
             // A single number goes into red without being divided by 255, and the other
             // components keep 1.
             EXPECT_FLOAT_EQ(c.r, 0.5f);
             EXPECT_FLOAT_EQ(c.g, 1.0f);
             EXPECT_FLOAT_EQ(c.b, 1.0f);
             EXPECT_FLOAT_EQ(c.a, 1.0f);
         }},
        {"segment fs 300 keeps the low byte", "<D><Seg fs=300><O>a</O></Seg></D>",
         [](const SLODocument& d) { EXPECT_EQ(d.segs[0].nFontSize, 44); }},
        {"segment fs -1 gives 10", "<D><Seg fs=-1 le=7><O>a</O></Seg></D>",
         [](const SLODocument& d) {
             // A negative fs falls back to 10, and the le next to it is still read.
             EXPECT_EQ(d.segs[0].nFontSize, 10);
             EXPECT_EQ(d.segs[0].nLineExtra, 7) << "reading fs changed no other field";
         }},
        {"element fs not a number gives 10", "<D><Seg fs=20><O fs=big>a</O></Seg></D>",
         [](const SLODocument& d) { EXPECT_EQ(d.segs[0].elems[0].attr.nFontSize, 10); }},
        {"justify centres", "<D><Seg tha=justify><O>a</O></Seg></D>",
         [](const SLODocument& d) { EXPECT_EQ(d.segs[0].nHAlign, LOHA_CENTER); }},
        {"unknown words are ignored", "<D><Seg tha=middle f=float><O t=movie>a</O></Seg></D>",
         [](const SLODocument& d) {
             EXPECT_EQ(d.segs[0].nHAlign, LOHA_LEFT);
             EXPECT_EQ(d.segs[0].nFlow, LOFLOW_NONE);
             EXPECT_EQ(d.segs[0].elems[0].attr.nType, LOET_TEXT);
         }},
        {"a picture element", "<D><Seg f=none><O t=pic pw=16 ph=16>icon</O></Seg></D>",
         [](const SLODocument& d) {
             const SLayoutElement& e = d.segs[0].elems[0];
             EXPECT_EQ(e.attr.nType, LOET_PIC);
             EXPECT_EQ(e.attr.nPicW, 16);
             EXPECT_EQ(e.attr.nPicH, 16);
             EXPECT_EQ(e.text.Str(), u"icon");
         }},
        {"an attribute after a tab is ignored", "<D><Seg f=wrap\ttha=right><O>a</O></Seg></D>",
         [](const SLODocument& d) {
             EXPECT_EQ(d.segs[0].nFlow, LOFLOW_WRAP);
             EXPECT_EQ(d.segs[0].nHAlign, LOHA_LEFT);
         }},
        {"names are case-sensitive", "<D W=100><Seg f=none><O>a</O></Seg></D>",
         [](const SLODocument& d) { EXPECT_EQ(d.nWidth, 2000); }},
        {"a segment spelled seg is ignored", "<D><seg f=none><O>a</O></seg><Seg f=none><O>b</O></Seg></D>",
         [](const SLODocument& d) {
             ASSERT_EQ(d.segs.size(), 1u);
             EXPECT_EQ(d.segs[0].elems[0].text.Str(), u"b");
         }},
        {"game objects, ids, description and pictures",
         "<D><Seg f=none><O gt=item id0=7 id5=4294967295 d=desc sd=true bi=back bis=set fi=fore ul=true le=3 "
         "tva=top fgt=boldbordered ff=Face>x</O></Seg></D>",
         [](const SLODocument& d) {
             const SLayoutElement& e = d.segs[0].elems[0];
             // id5 holds 4294967295, the largest uint32, without change.
             EXPECT_EQ(e.attr.nGameObjType, LOGOT_ITEM);
             EXPECT_EQ(e.attr.gameObjIds[0], 7u);
             EXPECT_EQ(e.attr.gameObjIds[5], 4294967295u);
             EXPECT_EQ(e.description.Str(), u"desc");
             EXPECT_EQ(e.attr.bShowDes, 1);
             // The picture name combines bis and bi into the "set:... image:..." form.
             EXPECT_EQ(e.BgPicName().Str(), u"set:set image:back");
             EXPECT_EQ(e.attr.bHasFgPic, 1);
             EXPECT_EQ(e.attr.bUnderline, 1);
             EXPECT_EQ(e.attr.nLineExtra, 3);
             EXPECT_EQ(e.attr.bLineExtraNotOwn, 0);
             EXPECT_EQ(e.attr.nVAlign, LOVA_TOP);
             // fgt=boldbordered maps to glyph type 3.
             EXPECT_EQ(e.attr.nGlyphType, 3);
             EXPECT_STREQ(e.attr.szFace, "Face");
             // sd=true makes the element one caret stop, whatever the length of its text.
             EXPECT_EQ(e.CaretLength(), 1u);
         }},
        {"an unknown game object word gives 0", "<D><Seg f=none><O gt=Item>x</O></Seg></D>",
         [](const SLODocument& d) { EXPECT_EQ(d.segs[0].elems[0].attr.nGameObjType, 0); }},
        {"a newline and a '<' stay in the element text", "<D><Seg f=none><O>a<b\nc</O></Seg></D>",
         [](const SLODocument& d) { EXPECT_EQ(d.segs[0].elems[0].text.Str(), u"a<b\nc"); }},
        {"empty element text", "<D><Seg f=none><O></O></Seg></D>",
         [](const SLODocument& d) {
             ASSERT_EQ(d.segs[0].elems.size(), 1u);
             EXPECT_TRUE(d.segs[0].elems[0].text.Empty());
         }},
        {"a face is cut to 31 characters", "<D><Seg ff=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789><O>a</O></Seg></D>",
         [](const SLODocument& d) {
             // The 36-character face keeps its first 31 characters in the segment, and hand-down
             // copies the same 31 to the element.
             EXPECT_STREQ(d.segs[0].szFace, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
             EXPECT_STREQ(d.segs[0].elems[0].attr.szFace, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
         }},
    };
    for (const MarkupCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(Read(c.markup));
    }
}

TEST(LayoutMarkup, ParseMarkupResetsThePage)
{
    FakeLayoutRenderer r;
    SLayout layout(&r);
    // The width set before parsing is replaced by the parsed page's default of 2000; the return
    // value is the number of segments, and the page is marked as needing layout.
    layout.SetWidth(500);
    EXPECT_EQ(layout.ParseMarkup("<D><Seg f=none><O>a</O></Seg><Seg f=none><O>b</O></Seg></D>"), 2);
    EXPECT_EQ(layout.Document().nWidth, 2000);
    EXPECT_EQ(layout.NeedsLayout(), 1);
    // A null markup pointer reads as no segments.
    EXPECT_EQ(layout.ParseMarkup(nullptr), 0);
}

// ---------------------------------------------------------------------------
// The five patterns split as Python's re does with DOTALL and MULTILINE.

std::string RandomMarkup(std::mt19937& rng)
{
    // The pieces mix whole tags, broken tags, lone angle brackets and equals signs, spaces, tabs,
    // newlines and a pair of high bytes, so the splits meet every kind of separator.
    static const char* const kPieces[] = {
        "<Doc w=300>", "</Doc>", "<Seg f=wrap c=1,2,3,4>", "<Seg>", "</Seg>", "<Obj>", "<Obj t=pic pw=3>",
        "</Obj>", "text", " ", "\n", "\t", "<", ">", "=", " a = b", "x|y", "</", "<Seg\ntha=right >", "\xD6\xD0",
    };
    std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
    // Each random text joins 1 to 30 pieces.
    std::uniform_int_distribution<int> count(1, 30);
    std::string s;
    for (int n = count(rng); n > 0; --n)
        s += kPieces[pick(rng)];
    return s;
}

TEST(LayoutMarkup, PatternSplitsMatchPythonRe)
{
    const char* const patterns[] = {SLayoutParser::kElementPattern, SLayoutParser::kSplitPattern,
                                    SLayoutParser::kAttributePattern, SLayoutParser::kTagNamePattern,
                                    SLayoutParser::kSegmentPattern};
    // The seed is fixed, so every run builds the same 300 texts.
    std::mt19937 rng(20261212);
    std::vector<std::pair<int, std::string>> cases;
    std::string input;
    // 300 texts x 5 patterns gives 1500 cases; each input line holds the pattern and text in hex,
    // so newlines and control bytes cannot break the line-based exchange.
    for (int i = 0; i < 300; ++i) {
        const std::string text = RandomMarkup(rng);
        for (int p = 0; p < 5; ++p) {
            cases.emplace_back(p, text);
            input += zktest::ToHex(patterns[p], std::strlen(patterns[p])) + " " + zktest::ToHex(text) + "\n";
        }
    }
    // The script must answer with one line per input line, in the same order, for the
    // index-by-index comparison below.
    const auto ref = zktest::RunTool("regex_reference.py", {"--groups"}, input);
    ASSERT_EQ(ref.exitCode, 0);
    const std::vector<std::string> lines = zktest::Lines(ref.out);
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // A fresh regexp is made for each case and released once its split is done.
        IRegexp* re = SCreateRegexp(true, patterns[cases[i].first]);
        ASSERT_NE(re, nullptr);
        std::vector<std::string> pieces;
        ASSERT_TRUE(re->SplitOrFail(cases[i].second, pieces));
        re->Release();
        std::string ours;
        for (const std::string& p : pieces)
            ours += (ours.empty() ? "" : " ") + (p.empty() ? std::string("-") : zktest::ToHex(p));
        EXPECT_EQ(ours, lines[i]) << "pattern " << patterns[cases[i].first] << " on " << zktest::ToHex(cases[i].second);
    }
}

// ---------------------------------------------------------------------------
// Hostile markup ends in bounded time, and a library error gives an empty
// document instead of an exception.

TEST(LayoutMarkup, HostileMarkupEndsInBoundedTime)
{
    FakeLayoutRenderer r;
    SLayout layout(&r);
    // 50 KiB of '<' contains no tag pair and must give 0 segments.
    const std::string lessThans(50 * 1024, '<');
    double t = Seconds([&] { EXPECT_EQ(layout.ParseMarkup(lessThans.c_str()), 0); });
    EXPECT_LT(t, 30.0);

    std::string unclosed = "<Doc w=100><Seg f=wrap>";
    // 10,000 element tags that are never closed, inside a segment that is closed.
    for (int i = 0; i < 10000; ++i)
        unclosed += "<Obj c=1,2,3>x";
    unclosed += "</Seg></Doc>";
    t = Seconds([&] { layout.ParseMarkup(unclosed.c_str()); });
    EXPECT_LT(t, 30.0);
    layout.Render(0, 0, 0, 0, 1.0f);  // whatever was read lays out and draws
}

TEST(LayoutMarkup, ALibraryErrorReadsAsAnEmptyDocument)
{
    // Enough unclosed open tags that the split pattern's search exceeds the
    // library's complexity limit.
    std::string markup = "<Doc w=100>";
    // 20,000 unclosed "<a " tags before a single close tag.
    for (int i = 0; i < 20000; ++i)
        markup += "<a ";
    markup += "</b>x";
    SLODocument doc;
    // The width is set to 5 so the check below shows the failed parse reset the document.
    doc.nWidth = 5;
    EXPECT_FALSE(SLayoutParser::Instance().ParseDocument(markup, doc));
    EXPECT_EQ(doc.segs.size(), 0u);
    EXPECT_EQ(doc.nWidth, 2000) << "reset to an empty document";

    FakeLayoutRenderer r;
    SLayout layout(&r);
    // ParseMarkup reports the same failure as 0 segments.
    EXPECT_EQ(layout.ParseMarkup(markup.c_str()), 0);
}

}  // namespace
