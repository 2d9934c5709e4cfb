// The label parser and the text translator: the labels of each kind, the
// wide-character split that keeps a double-byte character whole, and the
// translator's round trips between tagged pieces and element records.
#include <gtest/gtest.h>

#include "tests/uitext/uitext_test_util.h"
#include "uitext/label_parser.h"
#include "uitext/translator.h"

namespace {

using namespace uitext_test;

class Labels : public ::testing::Test {
protected:
    // UseGbk puts the ANSI page back to GBK before each test, so a ParseText call with page ""
    // reads its bytes as GBK even after a test that changed the setting.
    void SetUp() override { UseGbk(); }
};

TEST_F(Labels, EachKind)
{
    // values lists the expected data values from index 0 on, and any index past its size is
    // expected to read 0. A null content skips the content check, while "" expects an empty
    // content, as for "<M=3|x|Town>", where the unreadable x also reads as 0.
    struct Case {
        const char* label;
        int32_t type;
        std::vector<int64_t> values;   // values 0.. (the rest 0)
        const char* content;           // null: not checked
    } cases[] = {
        {"<I=1001|2|0|0|5|1>", SLT_Item, {1001, 2, 0, 0, 5, 1}, nullptr},
        {"I=1001|2", SLT_None, {}, nullptr},
        {"<I =5>", SLT_None, {}, nullptr},
        {"<Q=abc>", SLT_Quest, {0}, nullptr},
        {"<Q=12>", SLT_Quest, {12}, nullptr},
        {"<M=3|120|Town Gate>", SLT_Map, {3, 120}, "Town"},
        {"<M=3|x|Town>", SLT_Map, {3, 0}, ""},
        {"<CT=Hello|FF00FF00|1>", SLT_ColorText, {0xFF00FF00, 1}, "Hello"},
        {"<S=|3|4>", SLT_Skill, {0, 0}, ""},
        {"<S=Fire|3|4>", SLT_Skill, {3, 4}, "Fire"},
        {"<URL=Home|1a|FFFFFFFF>", SLT_URL, {0x1A, 0xFFFFFFFF}, "Home"},
        {"<PL=Some One|x>", SLT_Player, {}, "Some One|x"},
        {"<SC=1|2|3|4|5|6|7>", SLT_Script, {1, 2, 3, 4, 5, 6}, nullptr},
        {"<SND=-1>", SLT_Sound, {0xFFFFFFFF}, nullptr},
        {"<P=1|2|3>", SLT_Position, {1, 2, 3, 0}, nullptr},
        {"< <C=4294967295", SLT_Countenance, {0xFFFFFFFF}, nullptr},
        {"<N=7>tail ignored", SLT_Npc, {7}, nullptr},
        {"<Z=1>", SLT_None, {}, nullptr},
        {"<i=1>", SLT_None, {}, nullptr},
        {"<I=>", SLT_None, {}, nullptr},
        {"", SLT_None, {}, nullptr},
    };
    // Every label is parsed with page "" and indices 0 to 5 are compared. For example, "<SND=-1>"
    // expects 0xFFFFFFFF, which is -1 read back as unsigned 32 bits, and "<Q=abc>" expects 0 for
    // its unreadable number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SUILableInfo* info = SUILableParser::Instance()->ParseText(c.label, "");
        EXPECT_EQ(info->m_Type, c.type);
        for (int i = 0; i < 6; ++i) {
            // The cast to uint32_t keeps the low 32 bits of the int64_t, so 0xFFFFFFFF stays
            // 4294967295 and a case with no listed value compares against 0.
            const uint32_t want = i < static_cast<int>(c.values.size()) ? static_cast<uint32_t>(c.values[i]) : 0;
            EXPECT_EQ(info->GetDataAsUInt(i), want) << "value " << i;
        }
        if (c.content != nullptr) {
            EXPECT_EQ(info->m_Content, c.content);
        }
    }
}

// ParseText hands back the same record on every call, so the second parse overwrites the first
// one's type and values in place. The item label sets no content, so "Town" from the map label
// stays. An index past the data (6) reads as -1 signed, and a negative index reads as 0 unsigned.
TEST_F(Labels, RecordIsSharedAndContentStays)
{
    SUILableParser* p = SUILableParser::Instance();
    SUILableInfo* first = p->ParseText("<M=3|120|Town Gate>", "");
    SUILableInfo* second = p->ParseText("<I=1|2>", "");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->m_Type, SLT_Item);
    EXPECT_EQ(second->m_Content, "Town") << "an item label leaves the content alone";
    EXPECT_EQ(second->GetDataAsInt(6), -1);
    EXPECT_EQ(second->GetDataAsUInt(-1), 0u);
    // This parse changes the record that second still points at, and its value 4294967295 reads as
    // -1 through the signed getter.
    p->ParseText("<SND=4294967295>", "");
    EXPECT_EQ(second->GetDataAsInt(0), -1);
    EXPECT_EQ(second->GetDataAsUInt(0), 4294967295u);
}

// Both 0x81 and 0xB0 are followed here by 0x7C, the '|' that separates fields, so splitting byte
// by byte would cut each character in half and shift the values after it.
TEST_F(Labels, DoubleByteTrailBarStaysWhole)
{
    // Find GBK characters whose second byte is '|' (0x7C) with Python.
    const std::u16string chars = PeerDecode("GBK", "\x81\x7C\xB0\x7C");
    // Two units from four bytes confirms that Python's GBK reads each pair as one character.
    ASSERT_EQ(chars.size(), 2u);
    const std::string text = "\x81\x7C" "a\xB0\x7C";   // two such characters and an 'a'
    // Page "" goes through the ANSI page that SetUp set to GBK, while "GBK" takes the named path,
    // and both must keep the characters whole.
    for (const char* page : {"", "GBK"}) {
        SCOPED_TRACE(page[0] ? page : "ANSI page");
        SUILableInfo* info = SUILableParser::Instance()->ParseText(("<CT=" + text + "|FF0000|2>").c_str(), page);
        EXPECT_EQ(info->m_Type, SLT_ColorText);
        EXPECT_EQ(info->m_Content, text);
        // The colour field is read as hex, so "FF0000" gives 0xFF0000.
        EXPECT_EQ(info->GetDataAsUInt(0), 0xFF0000u);
        EXPECT_EQ(info->GetDataAsUInt(1), 2u);
        info = SUILableParser::Instance()->ParseText(("<S=" + text + "|7|8>").c_str(), page);
        EXPECT_EQ(info->m_Type, SLT_Skill);
        EXPECT_EQ(info->m_Content, text);
        EXPECT_EQ(info->GetDataAsUInt(0), 7u);
        EXPECT_EQ(info->GetDataAsUInt(1), 8u);
    }
}

// ------------------------------------------------------------ translator

class Translator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The translator is one shared instance, so SetCodePage("") undoes any page an earlier
        // test left behind, such as ISO-8859-1.
        UseGbk();
        t = SUITranslator::Instance();
        t->SetCodePage("");
    }
    // The 0xFF bytes stand where '<' and '>' stand in the input: ElemInfoToText writes a
    // game-object piece between them.
    std::string Frame(const std::string& body) { return "\xFF" + body + "\xFF"; }
    SUITranslator* t = nullptr;
};

TEST_F(Translator, RoundTrips)
{
    // kind is the element type ("hello" gives 1 and the game-object labels give 0), type the
    // game-object type, id0 the first id, and out the text written back.
    struct Case {
        const char* in;
        int32_t kind;
        int32_t type;
        int32_t id0;
        std::string out;
    } cases[] = {
        {"hello", 1, 0, 0, "hello"},
        {"<Q=1203>", 0, LOGOT_Quest, 1203, Frame("Q=1203")},
        {"<X=1>", 1, 0, 0, ""},
        {" a=b", 1, 0, 0, ""},
        {"a=b", 1, 0, 0, "a=b"},
        {"<CI=5|1|0|0|0|0>", 0, LOGOT_Item, 5, Frame("CI=5|1|0|0|0|0|4278190080")},
        {"<CI=4294967295|0|0|0|0|0>", 0, LOGOT_Item, -1, Frame("CI=4294967295|0|0|0|0|0|4278190080")},
        {"<CI=1001|2|0|0|0|0|4294901760>", 0, LOGOT_Item, 1001, Frame("CI=1001|2|0|0|0|0|4294901760")},
        {"<I=7|8>", 0, LOGOT_Item, 7, Frame("CI=7|8|0|0|0|0|0")},
        {"<Q=4294967295>", 0, LOGOT_Quest, 0, Frame("Q=0")},
        {"<Q=-5>", 0, LOGOT_Quest, -5, Frame("Q=4294967291")},
        {"<G=7|Guild Hall>", 0, LOGOT_Group, 7, Frame("G=7|Guild Hall")},
        {"<power=1|2|3>", 0, LOGOT_Power, 1, Frame("power=1|2|3|")},
        {"<P=3|120|45|0>", 0, LOGOT_Pos, 3, Frame("P=3|120|45|0")},
        {"<CR=1|2|3|255|Wolf>", 0, LOGOT_Creature, 1, Frame("CR=1|2|3|255|Wolf")},
        {"<MT=4|5|6>", 0, LOGOT_Mount, 4, Frame("MT=4|5|6|4278190080|")},
        {"<ACH=4294967295>", 0, LOGOT_Achvmnt, -1, Frame("ACH=4294967295")},
        {"<T=9>", 0, LOGOT_Title, 9, Frame("T=9")},
        {"<C=3>", 0, LOGOT_Countenance, 3, Frame("C=3")},
        {"<PL=5|Name>", 0, LOGOT_Player, 5, ""},
        {"<replay=5>", 0, LOGOT_Replay, 5, ""},
    };
    // Worked cases: "<CI=5|1|0|0|0|0>" gains a seventh field 4278190080 (0xFF000000), while
    // "<I=7|8>" is written as CI with 0 there. "<Q=4294967295>" gives id 0, but "<Q=-5>" keeps -5
    // and writes it as 4294967291, which is 2^32 minus 5. "<X=1>" and " a=b" become plain text
    // that writes as empty, and PL and replay pieces are not written at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const SLOElemInfo& e = t->TextToElemInfo(c.in);
        EXPECT_EQ(e.GetElemType(), c.kind);
        EXPECT_EQ(e.GetGameObjType(), c.type);
        EXPECT_EQ(e.GetGameObjIdByIdx(0), c.id0);
        EXPECT_EQ(std::string(t->ElemInfoToText(e)), c.out);
    }
    // The written piece reads back to the same element with '<' and '>'.
    const SLOElemInfo& item = t->TextToElemInfo("<CI=4294967295|0|0|0|0|0>");
    std::string text = t->ElemInfoToText(item);
    // Swapping the two 0xFF frame bytes for '<' and '>' makes the written piece valid input again.
    text.front() = '<';
    text.back() = '>';
    const SLOElemInfo& again = t->TextToElemInfo(text.c_str());
    EXPECT_EQ(again.GetGameObjIdByIdx(0), -1);
    EXPECT_EQ(again.Get16HexColor(), 0xFF000000u);
    const SLOElemInfo& g = t->TextToElemInfo("<G=7|Guild Hall>");
    // The text after the group id becomes the description.
    EXPECT_EQ(std::u16string(g.m_Description.View()), u"Guild Hall");
}

TEST_F(Translator, FramedTextLosesItsFFBytes)
{
    // A single-byte page where 0xFF is a character: a player's group name
    // holding it must not close the piece early.
    t->SetCodePage("ISO-8859-1");
    // In ISO-8859-1, U+00FF encodes to byte 0xFF, the same as the frame byte, so the expected text
    // drops both and the "<Q=1>" inside stays part of the name.
    SLOElemInfo e;
    e.SetGameObjType(LOGOT_Group);
    e.SetGameObjIdByIdx(0, 7);
    e.m_Description.Assign(u"ab\u00FF<Q=1>\u00FFcd");
    EXPECT_EQ(std::string(t->ElemInfoToText(e)), Frame("G=7|ab<Q=1>cd"));
    // Plain text is not framed and stays as it is.
    SLOElemInfo plain;
    plain.m_Text.Assign(u"x\u00FFy");
    EXPECT_EQ(std::string(t->ElemInfoToText(plain)), "x\xFFy");
}

TEST_F(Translator, Readers)
{
    // The return value counts what was read: the command plus its first parameter gives 2, with
    // the double space skipped and the words after the parameter ignored.
    EXPECT_EQ(t->ParseCommand("/w  Someone hello there"), 2);
    EXPECT_STREQ(t->GetCommand(), "w");
    EXPECT_STREQ(t->GetParam(), "Someone");
    EXPECT_EQ(t->ParseCommand(std::string(256, 'x').c_str()), 0);
    EXPECT_STREQ(t->GetCommand(), "w") << "a text too long leaves both as they were";
    // A command with no parameter returns 1 and clears the parameter, text without '/' returns 0
    // and clears the command, and an empty text returns -1.
    EXPECT_EQ(t->ParseCommand("/quit"), 1);
    EXPECT_STREQ(t->GetParam(), "");
    EXPECT_EQ(t->ParseCommand("hello"), 0);
    EXPECT_STREQ(t->GetCommand(), "");
    EXPECT_EQ(t->ParseCommand(""), -1);

    // ParseItemType returns a reference to one shared record, and fields missing from the text
    // become -1. That is why it shows Level 4 after the later parse.
    const SUITranslator::SItemType& it = t->ParseItemType("3|2");
    EXPECT_EQ(it.Genre, 3);
    EXPECT_EQ(it.Detail, 2);
    EXPECT_EQ(it.Particular, -1);
    EXPECT_EQ(it.Level, -1);
    t->ParseItemType("1|2|3|4");
    EXPECT_EQ(it.Level, 4);
}

TEST_F(Translator, WideSearchAndSplit)
{
    const std::string zhong = "\xD6\xD0", wen = "\xCE\xC4";   // two GBK characters
    for (const char* page : {"", "GBK"}) {
        SCOPED_TRACE(page[0] ? page : "ANSI page");
        t->SetCodePage(page);
        // Offsets are in bytes: two GBK characters take 4 bytes, so "ab" is found at 4, and one
        // character plus 'x' puts wen at 3.
        EXPECT_EQ(t->FindSubStr((zhong + wen + "ab").c_str(), "ab"), 4);
        EXPECT_EQ(t->FindSubStr((zhong + "x" + wen).c_str(), wen.c_str()), 3);
        EXPECT_EQ(t->FindSubStr("abc", "zz"), -1);
        EXPECT_EQ(std::string(t->GetLeftString((zhong + "|" + wen).c_str(), "|")), zhong);
        // An empty separator gives an empty left part, and a separator that is not found gives the
        // whole text.
        EXPECT_EQ(std::string(t->GetLeftString("abc", "")), "");
        EXPECT_EQ(std::string(t->GetLeftString("abc", "z")), "abc");
    }
    // A trail byte equal to '|' is no separator.
    t->SetCodePage("");
    const std::string barTrail = "\x81\x7C";
    // "\x81\x7C" is one character whose trail byte is '|', so the split must step over it and stop
    // at the real '|' after 'x'.
    EXPECT_EQ(std::string(t->GetLeftString((barTrail + "x|y").c_str(), "|")), barTrail + "x");
}

TEST_F(Translator, ElementTextAccess)
{
    const SLOElemInfo& e = t->TextToElemInfo("\xD6\xD0" "ab");
    // The count is in characters, not bytes: one GBK character and "ab" make 3. Index 3 is past
    // the end and reads 0.
    EXPECT_EQ(t->GetElemInfoUIntCount(e), 3);
    EXPECT_EQ(t->ElemInfoToUIntByIdx(e, 0), 0x4E2D);
    EXPECT_EQ(t->ElemInfoToUIntByIdx(e, 2), u'b');
    EXPECT_EQ(t->ElemInfoToUIntByIdx(e, 3), 0);
    EXPECT_EQ(std::string(t->GetAnsiContext(e)), "\xD6\xD0" "ab");
    // GetTmpElem clears its scratch element on each call. Font size reads 0 here, where a new
    // SLOElemInfo starts at 10, so a value set between calls does not survive.
    SLOElemInfo& scratch = t->GetTmpElem();
    EXPECT_EQ(scratch.GetFontSize(), 0);
    EXPECT_EQ(scratch.GetElemType(), 1);
    scratch.SetFontSize(12);
    EXPECT_EQ(t->GetTmpElem().GetFontSize(), 0) << "cleared for reuse";
}

TEST_F(Translator, DateParts)
{
    // ScopedTimeZone keeps the TZ change inside this test. A time of -1 gives year 0.
    zktest::ScopedTimeZone tz("UTC0");
    EXPECT_EQ(t->GetYear(1331337600), 2012);   // 2012-03-10 00:00 UTC
    EXPECT_EQ(t->GetMonth(1331337600), 3);
    EXPECT_EQ(t->GetDay(1331337600), 10);
    EXPECT_EQ(t->GetYear(-1), 0);
    // In POSIX TZ syntax "CST-8" means eight hours east of UTC.
    zktest::ScopedTimeZone east("CST-8");
    EXPECT_EQ(t->GetDay(1331337600 - 3600), 10) << "23:00 UTC is the next day at +8";
}

} // namespace
