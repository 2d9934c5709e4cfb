// The tooltip generator and its elements: description texts read and written
// back, the element parsers, and the list operations with their ownership.
#include <gtest/gtest.h>

#include <memory>

#include "uitext/tooltip.h"

namespace {

struct GeneratorDeleter {
    // The generator is given back through Release rather than delete, and releasing it also clears
    // STooltipGenerator::Current.
    void operator()(STooltipGenerator* g) const { g->Release(); }
};
using GeneratorPtr = std::unique_ptr<STooltipGenerator, GeneratorDeleter>;

// Each test gets the current generator, and the deleter releases it when the test ends.
GeneratorPtr Fresh() { return GeneratorPtr(SGetTooltipGenerator()); }

TEST(Tooltip, DescriptionTexts)
{
    struct Case {
        const char* text;
        // written always starts with a Layout entry, with the colour in lower-case hex and
        // 0|ff000000 when none was read. active tells whether a Layout entry was read.
        const char* written;   // GeneratorFormateStr afterwards
        int elems;
        bool active;
    } cases[] = {
        {"", "##Layout=0|ff000000##", 0, false},
        {"##Layout=2|FF102030##FixedAttr=0|100|0|5##", "##Layout=2|ff102030##FixedAttr=0|100|0|5##", 1, true},
        {"FixedAttr=1|5|0|0##FixedAttr=2|6|0|0", "##Layout=0|ff000000##FixedAttr=1|5|0|0##FixedAttr=2|6|0|0##", 2,
         false},
        {"a#b##c", "##Layout=0|ff000000##", 0, false},
        {"####", "##Layout=0|ff000000##", 0, false},
        {"Layout 3|FF0000FF", "##Layout=3|ff0000ff##", 0, true},
        {"Layout= =3|1", "##Layout=3|1##", 0, true},
        {"Layout=", "##Layout=0|ff000000##", 0, false},
        {"Layout", "##Layout=0|ff000000##", 0, false},
        {"layout=1|0", "##Layout=0|ff000000##", 0, false},
        {"Layout=300|80FF0000", "##Layout=44|80ff0000##", 0, true},
        {"Layout=1|0##Layout=2", "##Layout=2|0##", 0, true},
        {"RangeAttr=4|10|0|20|0|16###FixedAttr=3|1|2|3", "##Layout=0|ff000000##RangeAttr=4|10|0|20|0|16##", 1, false},
        {"FixedAttr=25|9|0|1##Nope=1", "##Layout=0|ff000000##FixedAttr=-1|9|0|1##", 1, false},
    };
    // One generator serves every case, so each ParseTooltip must replace what the previous case
    // left.
    GeneratorPtr g = Fresh();
    ASSERT_NE(g, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases show that "Layout 3|..." is accepted without '=' but "layout" in lower case is
        // not, a height of 300 is held to 44, and a later Layout entry replaces an earlier one.
        // Unknown entries such as "Nope" are dropped, attribute type 25 is written as -1, and the
        // "#FixedAttr" left by "###" is not read.
        g->ParseTooltip(c.text);
        EXPECT_EQ(g->GetElemCount(), static_cast<uint32_t>(c.elems));
        EXPECT_EQ(g->GetLayoutElem()->IsActive(), c.active);
        const std::string written = g->GeneratorFormateStr();
        EXPECT_EQ(written, c.written);
        // Reading the written text gives the same text again, now active.
        g->ParseTooltip(written.c_str());
        EXPECT_EQ(std::string(g->GeneratorFormateStr()), written);
        EXPECT_TRUE(g->GetLayoutElem()->IsActive());
    }
}

TEST(Tooltip, Entries)
{
    struct Case {
        const char* text;
        std::vector<std::string> entries;
    } cases[] = {
        {"a#b##c", {"a#b", "c"}},
        {"abc#", {"abc"}},
        {"####", {}},
        {"##x##", {"x"}},
        {"x###y", {"x", "#y"}},
        {"#x", {"#x"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> got;
        // "##" separates entries, and no empty entry comes from a leading or trailing "##". A
        // single '#' stays inside an entry, "###" splits after its first two signs, and one '#' at
        // the very end is dropped.
        STooltipGenerator::SplitEntries(c.text, &got);
        EXPECT_EQ(got, c.entries);
    }
}

TEST(Tooltip, LayoutMarkup)
{
    SLayoutElem e;
    // An element never parsed is inactive and writes no markup.
    EXPECT_EQ(e.GenerateLayoutBegin(), "");
    EXPECT_EQ(e.GenerateLayoutEnd(), "");
    e.Parse("300|80FF0000");
    EXPECT_EQ(e.GetLineExtHeight(), 44);
    EXPECT_EQ(e.GetColor(), 0x80FF0000u);
    // c= gives the ARGB colour as r,g,b,a, so 0x80FF0000 becomes 255,0,0,128.
    EXPECT_EQ(e.GenerateLayoutBegin(), "<Seg f=wrap le=44 c=255,0,0,128><Obj>");
    EXPECT_EQ(e.GenerateLayoutEnd(), "</Obj></Seg>");
    e.Reset();
    // Even an unreadable text makes the element active after a reset, with height 0 and alpha 255.
    e.Parse("x");
    EXPECT_TRUE(e.IsActive());
    EXPECT_EQ(e.GenerateLayoutBegin(), "<Seg f=wrap le=0 c=0,0,0,255><Obj>");
    e.SetColor(0);
    EXPECT_EQ(e.Generate(), "Layout=0|0");
}

TEST(Tooltip, AttributeElements)
{
    SFixedAttrElem f;
    f.Parse("7|25|10|3");
    EXPECT_EQ(f.GetAttrType(), 7);
    EXPECT_EQ(f.GetValue(), 25);
    EXPECT_EQ(f.GetPcnt(), 10);
    EXPECT_EQ(f.GetDescID(), 3);
    EXPECT_EQ(f.Generate(), "FixedAttr=7|25|10|3");
    // A rejected attribute type keeps the earlier type, but the value still takes the new 9.
    f.Parse("25|9|0|1");
    EXPECT_EQ(f.GetAttrType(), 7) << "25 is no attribute type";
    EXPECT_EQ(f.GetValue(), 9);
    f.Parse("4294967295|1");
    EXPECT_EQ(f.GetAttrType(), 7) << "a number beyond 32 bits is no attribute type either";

    SRangeAttrElem r;
    r.SetHighValue(99);
    r.SetDescID(4);
    // Only the fields given are overwritten, so the high value and description id set before the
    // parse stay.
    r.Parse("5|10");
    EXPECT_EQ(r.GetAttrType(), 5);
    EXPECT_EQ(r.GetLowValue(), 10);
    EXPECT_EQ(r.GetLowPcnt(), 0);
    EXPECT_EQ(r.GetHighValue(), 99);
    EXPECT_EQ(r.GetDescID(), 4);
    EXPECT_EQ(r.Generate(), "RangeAttr=5|10|0|99|0|4");
    EXPECT_EQ(r.GetElemType(), ZNK_ElemType_RangeAttr);
}

TEST(Tooltip, ListOperations)
{
    GeneratorPtr g = Fresh();
    g->ParseTooltip("FixedAttr=1|1|0|0##FixedAttr=2|2|0|0##RangeAttr=3|3|0|4|0|0");
    ASSERT_EQ(g->GetElemCount(), 3u);
    EXPECT_EQ(g->GetElem(3), nullptr);

    // Removed elements stay valid, go back in, and are never in twice.
    STooltipElement* second = g->RemoveElem(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g->RemoveElem(5), nullptr);
    EXPECT_EQ(g->GetElemCount(), 2u);
    EXPECT_EQ(g->DetachedCount(), 1u);
    EXPECT_TRUE(g->Holds(second));
    // InsertElem takes an index from 0 up to the count, and putting an element back takes it off
    // the detached list.
    g->InsertElem(3, second);   // beyond the count: nothing
    EXPECT_EQ(g->GetElemCount(), 2u);
    g->InsertElem(2, second);   // equal to the count: appended
    EXPECT_EQ(g->GetElem(2), second);
    EXPECT_EQ(g->DetachedCount(), 0u);
    // An element already in the list and the layout element are both refused.
    g->PushBackElem(second);
    g->PushBackElem(g->GetLayoutElem());
    EXPECT_EQ(g->GetElemCount(), 3u) << "an element in the list and the layout element are refused";

    // A null element counts but is skipped when written and cleared.
    g->PushBackElem(nullptr);
    EXPECT_EQ(g->GetElemCount(), 4u);
    EXPECT_EQ(g->GetElem(3), nullptr);
    // The written order shows the reinserted element at the end, and the null entry writes
    // nothing.
    EXPECT_EQ(std::string(g->GeneratorFormateStr()),
              "##Layout=0|ff000000##FixedAttr=1|1|0|0##RangeAttr=3|3|0|4|0|0##FixedAttr=2|2|0|0##");

    g->DeleteElem(0);
    EXPECT_EQ(g->GetElemCount(), 3u);
    // An index past the count deletes nothing.
    g->DeleteElem(9);
    EXPECT_EQ(g->GetElemCount(), 3u);

    // A removed element outlives a new parse and comes back.
    STooltipElement* kept = g->RemoveElem(0);
    g->ParseTooltip("FixedAttr=9|9|9|9");
    // Holds can be narrowed to an element type: the kept element is the RangeAttr.
    EXPECT_TRUE(g->Holds(kept, ZNK_ElemType_RangeAttr));
    EXPECT_FALSE(g->Holds(kept, ZNK_ElemType_FixedAttr));
    g->PushBackElem(kept);
    EXPECT_EQ(std::string(g->GeneratorFormateStr()), "##Layout=0|ff000000##FixedAttr=9|9|9|9##RangeAttr=3|3|0|4|0|0##");
    g->SetLineExtHeight(5);
    g->SetColor(0x11223344);
    EXPECT_EQ(g->GetLayoutElem()->GetLineExtHeight(), 5);
    // Height and colour set through the generator do not mark the layout element active.
    EXPECT_FALSE(g->GetLayoutElem()->IsActive());

    // Left detached at the end: freed with the generator (ASan checks).
    g->RemoveElem(0);
}

TEST(Tooltip, SingleInstance)
{
    // SGetTooltipGenerator gives the same instance until Release. After that, Current is null and
    // the next call gives an empty generator.
    STooltipGenerator* a = SGetTooltipGenerator();
    EXPECT_EQ(SGetTooltipGenerator(), a);
    EXPECT_EQ(STooltipGenerator::Current(), a);
    a->Release();
    EXPECT_EQ(STooltipGenerator::Current(), nullptr);
    STooltipGenerator* b = SGetTooltipGenerator();
    EXPECT_EQ(b->GetElemCount(), 0u);
    b->Release();
}

} // namespace
