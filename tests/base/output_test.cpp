/*
 * Tests the SOutput sinks by running tables of cases, each a lambda that writes to a fresh sink,
 * and comparing the sink's text with the expected string under a SCOPED_TRACE label. A
 * default-built sink renders values as C formatting would. A sink built with 1 writes raw
 * little-endian bytes and length-prefixed strings. Further tests cover hex length limits,
 * all-or-nothing writes to a fixed memory buffer, and text-only sinks that drop everything once
 * switched to binary.
 */
#include "base/output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Mem = SMemOutput<1024>;

TEST(OutputText, TypedPutsRenderWithTheCRules)
{
    // PutHexNumber reads the bytes as a little-endian number and prints the high byte first, so
    // {0x01, 0x02} gives "0201".
    const uint8_t two[] = {0x01, 0x02};
    // PutHexBytes prints bytes in the order given, so this table gives "00AB7FF0", with leading
    // zero digits kept and letters in upper case.
    const uint8_t mixed[] = {0x00, 0xAB, 0x7F, 0xF0};
    struct Case {
        const char* name;
        std::function<void(SOutput&)> put;
        std::string expected;
    } cases[] = {
        {"int32", [](SOutput& o) { o.PutInt32(-5); }, "-5"},
        {"uint32", [](SOutput& o) { o.PutUInt32(0xFFFFFFFFu); }, "4294967295"},
        {"int8", [](SOutput& o) { o.PutInt8(static_cast<int8_t>(0xFF)); }, "-1"},
        {"uint8", [](SOutput& o) { o.PutUInt8(0xFF); }, "255"},
        {"int16", [](SOutput& o) { o.PutInt16(static_cast<int16_t>(0x8000)); }, "-32768"},
        {"uint16", [](SOutput& o) { o.PutUInt16(0x8000); }, "32768"},
        {"int64", [](SOutput& o) { o.PutInt64(INT64_MIN); }, "-9223372036854775808"},
        {"uint64", [](SOutput& o) { o.PutUInt64(UINT64_MAX); }, "18446744073709551615"},
        {"float", [](SOutput& o) { o.PutFloat(1.5f); }, "1.500000"},
        {"hex number", [&](SOutput& o) { o.PutHexNumber(two, 2); }, "0201"},
        {"hex bytes", [&](SOutput& o) { o.PutHexBytes(mixed, 4); }, "00AB7FF0"},
        {"c string", [](SOutput& o) { o.PutCString("ab"); }, "ab"},
        {"null c string", [](SOutput& o) { o.PutCString(nullptr); }, ""},
        {"std string", [](SOutput& o) { o.PutStdString("xyz"); }, "xyz"},
        {"text", [](SOutput& o) { o.PutText("t"); }, "t"},
        {"printf", [](SOutput& o) { o.Printf("%s=%03d", "k", 7); }, "k=007"},
        {"chain", [](SOutput& o) { o.PutCString("n=").PutInt32(3).PutCString(";"); }, "n=3;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink per case keeps one case's output from running into the next.
        Mem out;
        c.put(out);
        EXPECT_EQ(c.expected, out.GetString());
    }
}

TEST(OutputBinary, TypedPutsWriteRawLittleEndianBytes)
{
    const uint8_t two[] = {0x01, 0x02};
    struct Case {
        const char* name;
        std::function<void(SOutput&)> put;
        std::string expected;
    } cases[] = {
        {"c string", [](SOutput& o) { o.PutCString("ab"); }, std::string("\x02\0\0\0ab", 6)},
        {"std string", [](SOutput& o) { o.PutStdString(std::string("a\0b", 3)); }, std::string("\x03\0\0\0a\0b", 7)},
        {"empty string", [](SOutput& o) { o.PutStdString(""); }, std::string("\0\0\0\0", 4)},
        {"end line", [](SOutput& o) { o.EndLine(0); }, "\n"},
        {"int32", [](SOutput& o) { o.PutInt32(-2); }, "\xFE\xFF\xFF\xFF"},
        {"uint16", [](SOutput& o) { o.PutUInt16(0x1234); }, "\x34\x12"},
        {"int8", [](SOutput& o) { o.PutInt8(-1); }, "\xFF"},
        {"uint64", [](SOutput& o) { o.PutUInt64(0x0102030405060708ull); }, "\x08\x07\x06\x05\x04\x03\x02\x01"},
        {"float", [](SOutput& o) { o.PutFloat(1.5f); }, std::string("\0\0\xC0\x3F", 4)},
        {"hex number as given", [&](SOutput& o) { o.PutHexNumber(two, 2); }, "\x01\x02"},
        {"hex bytes as given", [&](SOutput& o) { o.PutHexBytes(two, 2); }, "\x01\x02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 1 puts the sink in binary mode. In that mode EndLine writes one '\n', and 1.5f is
        // written as its IEEE bits 0x3FC00000 in little-endian order.
        Mem out(1);
        c.put(out);
        EXPECT_EQ(c.expected, out.GetString());
    }
}

TEST(OutputHex, LengthLimits)
{
    // 8193 bytes is one more than the longest binary length the next table accepts.
    std::vector<uint8_t> bytes(8193, 0xA5);
    struct Case {
        int binary;
        uint32_t length;
        uint32_t expectedBytes;
    } cases[] = {
        {0, 4096, 8192},  // two digits a byte fill the whole format buffer
        {0, 4097, 0},
        {1, 8192, 8192},
        {1, 8193, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.binary << "/" << c.length);
        // The 20000-byte buffer is larger than any accepted output, so only the format limit
        // decides: in text mode 4096 bytes give 8192 digits, while 4097 would give 8194 and write
        // nothing.
        SMemOutput<20000> number(c.binary), plain(c.binary);
        number.PutHexNumber(bytes.data(), c.length);
        plain.PutHexBytes(bytes.data(), c.length);
        EXPECT_EQ(c.expectedBytes, number.GetUsed());
        EXPECT_EQ(c.expectedBytes, plain.GetUsed());
        if (!c.binary && c.expectedBytes) {
            EXPECT_EQ("A5A5", plain.GetString().substr(0, 4));
        }
    }
}

// Mem holds 1024 bytes. After 1020 only 4 are left, so a 5-byte write returns 0 and adds nothing,
// while a 4-byte write fills the buffer exactly.
TEST(OutputMemory, WritesAreAllOrNothing)
{
    Mem out;
    std::string filler(1020, 'f');
    ASSERT_EQ(1020, out.Write(filler.data(), 1020));
    EXPECT_EQ(0, out.Write("12345", 5));
    EXPECT_EQ(1020u, out.GetUsed());
    EXPECT_EQ(4, out.Write("1234", 4));
    EXPECT_EQ(1024u, out.GetUsed());
    EXPECT_EQ(0, out.Write("x", 1));
    out.EndLine(0);
    EXPECT_EQ(1024u, out.GetUsed()) << "a line end that does not fit is refused";
}

// Lines built one after another read back as one C string: the NUL that
// ends each line is not left between the lines.
TEST(OutputMemory, MultiLineTextIsOneCString)
{
    Mem out;
    out.PutCString("first").EndLine(0);
    out.PutCString("second ").PutInt32(2).EndLine(0);
    EXPECT_STREQ("first\nsecond 2\n", out.GetBuffer());
    // "first\n" is 6 bytes and "second 2\n" is 9; the terminating NUL is not counted in GetUsed.
    EXPECT_EQ(15u, out.GetUsed());
    out.PutCString("tail");
    EXPECT_STREQ("first\nsecond 2\ntail", out.GetBuffer()) << "text without a line end is terminated too";

    // With exactly two bytes left the line end still fits, NUL included.
    SMemOutput<6> small;
    // "abcd" leaves 2 of the 6 bytes, enough for '\n' and its NUL.
    small.PutCString("abcd").EndLine(0);
    EXPECT_STREQ("abcd\n", small.GetBuffer());
}

TEST(OutputSinks, TextOnlySinksRefuseBinaryMode)
{
    SStrOutput text;
    text.PutCString("a").PutInt32(1).EndLine(0);
    text.Printf("%s", "b");
    EXPECT_EQ("a1\nb", text.GetText()) << "the line end's NUL is not kept";
    // SStrOutput keeps text only up to the first NUL but returns the full length it was given.
    EXPECT_EQ(3, text.Write("xy\0z", 3)) << "reports the length given";
    EXPECT_EQ("a1\nbxy", text.GetText()) << "stops at the NUL";
    EXPECT_EQ(2, text.Write("pqrs", 2)) << "never reads past the length";
    EXPECT_EQ("a1\nbxypq", text.GetText());

    // Once binary is set, Write returns 0 and typed puts leave the text unchanged.
    text.SetBinary(1);
    EXPECT_EQ(0, text.Write("z", 1));
    text.PutInt32(5).PutCString("q");
    EXPECT_EQ("a1\nbxypq", text.GetText());

    SDebugOutput debug;
    // SDebugOutput writes to stderr, so its text is checked through gtest's stderr capture.
    testing::internal::CaptureStderr();
    debug.PutCString("dbg ").PutUInt8(7).EndLine(0);
    debug.SetBinary(1);
    EXPECT_EQ(0, debug.Write("hidden", 6));
    EXPECT_EQ("dbg 7\n", testing::internal::GetCapturedStderr());
}

} // namespace
