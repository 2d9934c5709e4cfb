/*
 * Checks a little-endian byte reader over a fixed buffer. Each case makes a fresh reader, skips to
 * an offset and reads one field, and its expected value and Ok flag show how fields are put
 * together and how a read past the end fails. Once a read fails, the reader reports no bytes left
 * and every later read gives 0. Text reads and null input are checked the same way.
 */
#include "base/le_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const uint8_t kBytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xff, 0xff, 0xfe, 0xff, 0xff, 0xff};

// One read at a given offset and what it must give.
struct ReadCase {
    const char* name;
    uint32_t skip;
    // Selects the reader method the switch below calls; any value above 3 falls to the default and
    // reads an I32.
    int kind;  // 0 U8, 1 U16, 2 U32, 3 I16, 4 I32
    int64_t expected;
    bool ok;
};

TEST(LeReader, FieldsAreLittleEndianAndShortReadsFailStickily)
{
    // kBytes holds 13 bytes, so a U32 at offset 10 has only 3 to read, a U16 at 13 has none, and
    // skipping to 14 overshoots before any read.
    const ReadCase cases[] = {
        {"u8", 0, 0, 0x01, true},
        {"u16", 1, 1, 0x1234, true},
        {"u32", 3, 2, 0x12345678, true},
        {"i16 negative", 7, 3, -1, true},
        {"i32 negative", 9, 4, -2, true},
        {"u32 one byte short", 10, 2, 0, false},
        {"u16 at the end", 13, 1, 0, false},
        {"skip past the end", 14, 0, 0, false},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader per case keeps one case's sticky failure from leaking into the next.
        SLeReader r(kBytes, sizeof(kBytes));
        r.Skip(c.skip);
        int64_t got = 0;
        switch (c.kind) {
        case 0: got = r.U8(); break;
        case 1: got = r.U16(); break;
        case 2: got = r.U32(); break;
        case 3: got = r.I16(); break;
        default: got = r.I32(); break;
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(r.Ok(), c.ok);
        // The error sticks: later reads that would fit give 0 as well.
        if (!c.ok) {
            EXPECT_EQ(r.Remaining(), 0u);
            EXPECT_EQ(r.U8(), 0u);
            EXPECT_FALSE(r.Ok());
        }
    }
}

TEST(LeReader, TextsStopAtTheirEndAndNeverOverrun)
{
    const uint8_t fixed[] = {'a', 'b', 'c', 'd', 'e', 'x'};
    SLeReader r(fixed, sizeof(fixed));
    EXPECT_EQ(r.FixedText(5), "abcd");  // no NUL in the field: cut to 4
    char buf[2] = {'z', 'z'};
    EXPECT_FALSE(r.FixedText(buf, 2));  // one byte left
    EXPECT_EQ(buf[0], 'z');
    EXPECT_FALSE(r.Ok());

    const uint8_t texts[] = {'h', 'i', 0, 0, 'n', 'o'};
    SLeReader t(texts, sizeof(texts));
    EXPECT_EQ(t.CText(31), "hi");
    EXPECT_EQ(t.CText(31), "");
    EXPECT_TRUE(t.Ok());
    EXPECT_EQ(t.CText(31), "");  // unterminated
    EXPECT_FALSE(t.Ok());

    SLeReader longer(texts, sizeof(texts));
    EXPECT_EQ(longer.CText(1), "");  // longer than allowed
    EXPECT_FALSE(longer.Ok());
}

TEST(LeReader, NullOrEmptyInputIsShortAtOnce)
{
    // A null pointer counts as no bytes even with a length of 8, so the first read already fails.
    SLeReader empty(nullptr, 8);
    EXPECT_EQ(empty.Remaining(), 0u);
    EXPECT_EQ(empty.U32(), 0u);
    EXPECT_FALSE(empty.Ok());
    std::vector<uint8_t> out(4, 9);
    SLeReader four(kBytes, 4);
    // Reading exactly the four bytes given succeeds and leaves Remaining at 0 without setting the
    // error.
    EXPECT_TRUE(four.Bytes(out.data(), 4));
    EXPECT_EQ(out[1], 0x34);
    EXPECT_TRUE(four.Ok());
    EXPECT_EQ(four.Remaining(), 0u);
}

}  // namespace
