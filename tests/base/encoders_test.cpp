/*
 * Tests the Base64 encoder returned by GetEncryptors, the MD5 IEncrypt object SMD5, and the
 * standalone SMD5 functions. Expected outputs come from encode_reference.py, fed hex lines, and
 * from fixed known answers. Outputs go into heap buffers of exactly the needed size so that
 * AddressSanitizer catches any overrun. Further tests cover capacity limits, rejected arguments,
 * singleton reference counting, which never deletes, and MD5 fed in pieces.
 */
#include "base/encoders.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zktest::Lines;
using zktest::RandomBytes;
using zktest::ToHex;

// Inputs that reach every tail length of Base64 and every padding position
// of MD5 (55, 56 and 64 bytes sit on the padding boundaries).
std::vector<std::string> SampleInputs()
{
    // Every byte value 0 to 255 once, so the whole Base64 alphabet is exercised.
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += char(i);
    return {
        "",
        "a",
        "ab",
        "abc",
        "abcd",
        std::string("\0", 1),
        std::string("\xff\xfe", 2),
        std::string("\x00\x80\xff", 3),
        allBytes,
        std::string(55, 'x'),
        std::string(56, 'x'),
        std::string(63, 'y'),
        std::string(64, 'y'),
        std::string(65, 'y'),
        RandomBytes(1000, 1),
        RandomBytes(100001, 2),
    };
}

// EncodedSize counts the NUL: 3 bytes need 4 characters + 1 = 5. len starts at -1 and must come
// back as the text length without the NUL.
std::string Base64Of(const std::string& in)
{
    std::vector<char> out(size_t(SBase64::EncodedSize(int32_t(in.size()))));
    int32_t len = -1;   // a result only: never read as a capacity
    EXPECT_EQ(GetEncryptors()->Encode(in.data(), int32_t(in.size()), out.data(), &len), 1);
    EXPECT_EQ(out[size_t(len)], '\0');
    return std::string(out.data(), size_t(len));
}

// The MD5 encoder object (nothing in the client fetches the one made
// beside the Base64 singleton; it behaves the same).
IEncrypt* Md5Encoder()
{
    // One static SMD5 serves every test.
    static SMD5 s_md5;
    return &s_md5;
}

// Hashes through the IEncrypt interface: 32 hex characters and a NUL; cap is never written, and
// strnlen stops at the buffer end if no NUL is there.
std::string OpenSslMd5Of(const std::string& in)
{
    char out[33];
    int32_t cap = 33;
    EXPECT_EQ(Md5Encoder()->Encode(in.data(), int32_t(in.size()), out, &cap), 1);
    EXPECT_EQ(cap, 33) << "the MD5 encoder does not store a length";
    return std::string(out, strnlen(out, sizeof out));
}

// SMD5HexDigest writes 32 upper-case hex characters and a NUL.
std::string OwnMd5Of(const std::string& in)
{
    char out[33];
    SMD5HexDigest(in.data(), out, int(in.size()));
    EXPECT_EQ(out[32], '\0');
    return std::string(out, 32);
}

// Decodes with exactly the capacity the result needs, so that any write past
// it is caught by AddressSanitizer on the heap buffer.
struct Decoded {
    // result is 1 on success and 0 on failure; bytes is filled only on success.
    int32_t result;
    std::string bytes;
};

Decoded Base64Decode(const std::string& text, int32_t capacity)
{
    // A capacity of zero or less gives an empty vector, and the dummy byte keeps the output
    // pointer non-null.
    std::vector<char> out(size_t(capacity > 0 ? capacity : 0));
    int32_t len = capacity;
    char dummy = 0;
    const int32_t rc = GetEncryptors()->Decode(text.data(), int32_t(text.size()),
                                               out.empty() ? &dummy : out.data(), &len);
    return {rc, rc == 1 ? std::string(out.data(), size_t(len)) : std::string()};
}

} // namespace

TEST(Encoders, Base64AndMd5AgreeWithPython)
{
    const auto inputs = SampleInputs();
    std::string cases;
    for (const auto& in : inputs)
        cases += ToHex(in) + "\n";
    const auto ref = zktest::RunTool("encode_reference.py", {"encode"}, cases);
    ASSERT_EQ(ref.exitCode, 0);
    const auto lines = Lines(ref.out);
    ASSERT_EQ(lines.size(), inputs.size());

    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("input " + std::to_string(i) + " of " + std::to_string(inputs[i].size()) + " bytes");
        // The tool answers "<base64>\tab<md5 hex>" per input; the tab splits the two.
        const auto tab = lines[i].find('\t');
        ASSERT_NE(tab, std::string::npos);
        const std::string b64 = lines[i].substr(0, tab);
        const std::string md5 = lines[i].substr(tab + 1);

        EXPECT_EQ(Base64Of(inputs[i]), b64);
        EXPECT_EQ(OpenSslMd5Of(inputs[i]), md5);
        EXPECT_EQ(OwnMd5Of(inputs[i]), md5);

        // Python's text decodes back to the input, needing only the exact size.
        const auto back = Base64Decode(b64, int32_t(inputs[i].size()));
        EXPECT_EQ(back.result, 1);
        EXPECT_TRUE(back.bytes == inputs[i]);
    }
}

TEST(Encoders, KnownAnswers)
{
    EXPECT_EQ(Base64Of("abc"), "YWJj");
    EXPECT_EQ(Base64Of("ab"), "YWI=");
    EXPECT_EQ(Base64Of(""), "");
    EXPECT_EQ(Base64Decode("YWI=", 2).bytes, "ab");
    EXPECT_EQ(Base64Decode("YQ==", 1).bytes, "a");
    // MD5 of "abc"; both MD5 paths must give the same upper-case hex.
    EXPECT_EQ(OwnMd5Of("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(OpenSslMd5Of("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Encoders, Base64DecodeAcceptsExactlyWhatStrictPythonAccepts)
{
    // The tool prints "bad", or "ok <hex>" for text that strict Python decoding accepts, and the
    // decoder must agree case by case.
    const std::vector<std::string> texts = {
        "", "YWJj", "YWI=", "YQ==", "YR==", "AAAA", "+/+/", "YWJjYWI=",
        // Damaged: length, alphabet, padding in the wrong place, blanks.
        "Y", "YQ", "YQ=", "YWJ", "YQ===", "Y===", "====", "=AAA", "YQ=a", "YQ==YQ==",
        "YW*j", "YW-j", "YW_j", "Y Q==", " YWJj", "YWJj\n", "YWJj ", std::string("YW\0j", 4),
        "YW\xc3\xa9", "\x80\x81\x82\x83",
    };
    std::string cases;
    for (const auto& t : texts)
        cases += ToHex(t) + "\n";
    const auto ref = zktest::RunTool("encode_reference.py", {"decode"}, cases);
    ASSERT_EQ(ref.exitCode, 0);
    const auto lines = Lines(ref.out);
    ASSERT_EQ(lines.size(), texts.size());

    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("text \"" + texts[i] + "\"");
        // A generous capacity with guard bytes: nothing may be written on failure.
        std::vector<char> out(texts[i].size() + 8, '#');
        int32_t len = int32_t(out.size());
        const int32_t rc = GetEncryptors()->Decode(texts[i].data(), int32_t(texts[i].size()), out.data(), &len);
        if (lines[i] == "bad") {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(len, int32_t(out.size())) << "failure leaves the length alone";
            EXPECT_EQ(std::string(out.begin(), out.end()), std::string(out.size(), '#'));
        } else {
            ASSERT_EQ(rc, 1);
            EXPECT_EQ("ok " + ToHex(std::string(out.data(), size_t(len))), lines[i]);
        }
    }
}

TEST(Encoders, CapacityIsNeverExceeded)
{
    struct Case {
        const char* name;
        bool encode;
        std::string input;
        int32_t capacity;
        int32_t expectResult;
        std::string expectOut;
    };
    // Worked sizes: "abc" needs 4 characters + NUL = 5, so 4 fails; "abcd" needs 8 + 1 = 9, so 8
    // fails; "YWJjYQ==" decodes to 4 bytes, so 3 fails.
    const std::vector<Case> cases = {
        {"encode needs room for the NUL", true, "abc", 4, 0, ""},
        {"encode with exact room", true, "abc", 5, 1, "YWJj"},
        {"encode of nothing needs one byte", true, "", 0, 0, ""},
        {"encode of nothing", true, "", 1, 1, ""},
        {"encode of a partial group", true, "abcd", 8, 0, ""},
        {"decode into the exact result size", false, "YWJjYQ==", 4, 1, "abca"},
        {"decode one byte short", false, "YWJjYQ==", 3, 0, ""},
        {"decode a full group exactly", false, "YWJj", 3, 1, "abc"},
        {"decode a full group one short", false, "YWJj", 2, 0, ""},
        {"decode of nothing into nothing", false, "", 0, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Heap buffer of exactly the capacity: AddressSanitizer catches overruns.
        auto* out = new char[size_t(c.capacity) + 1];
        // For zero capacity, out + 1 is one past the single allocated byte, so any write lands
        // outside the heap block.
        char* buf = c.capacity > 0 ? out : out + 1;  // zero capacity: a pointer to nothing usable
        int32_t len = c.capacity;
        IEncrypt* enc = GetEncryptors();
        const int32_t rc = c.encode ? SBase64::EncodeInto(c.input.data(), int32_t(c.input.size()), buf,
                                                          size_t(c.capacity), &len)
                                    : enc->Decode(c.input.data(), int32_t(c.input.size()), buf, &len);
        EXPECT_EQ(rc, c.expectResult);
        if (rc == 1)
            EXPECT_EQ(std::string(buf, size_t(len)), c.expectOut);
        else
            EXPECT_EQ(len, c.capacity);
        delete[] out;
    }
}

// The encoder's out length is a result: whatever the caller left in it, a
// buffer of SBase64::EncodedSize bytes gets the text and the length comes
// back.
TEST(Encoders, Base64OutLengthIsOnlyWritten)
{
    // Whatever len holds beforehand, negative or huge, it is ignored and overwritten with 8.
    for (const int32_t before : {0, -7, 1, INT32_MAX}) {
        SCOPED_TRACE(before);
        std::vector<char> out(size_t(SBase64::EncodedSize(5)));
        int32_t len = before;
        EXPECT_EQ(GetEncryptors()->Encode("hello", 5, out.data(), &len), 1);
        EXPECT_EQ(len, 8);
        EXPECT_STREQ(out.data(), "aGVsbG8=");
    }
    // EncodedSize(n) is 4 * ceil(n / 3) + 1: 0 gives 1, 3 gives 5, 4 gives 9; negative or
    // oversized input gives -1.
    EXPECT_EQ(SBase64::EncodedSize(0), 1);
    EXPECT_EQ(SBase64::EncodedSize(3), 5);
    EXPECT_EQ(SBase64::EncodedSize(4), 9);
    EXPECT_EQ(SBase64::EncodedSize(-1), -1);
    EXPECT_EQ(SBase64::EncodedSize(INT32_MAX), -1) << "its text would not fit a 32-bit length";
}

TEST(Encoders, RejectsBadArguments)
{
    char out[64];
    int32_t len = sizeof out;
    IEncrypt* b64 = GetEncryptors();
    // Negative lengths, null input and a null length pointer are all refused; MD5 also needs a
    // capacity of at least 33.
    EXPECT_EQ(b64->Encode("abc", -1, out, &len), 0);
    EXPECT_EQ(b64->Decode("YWJj", -4, out, &len), 0);
    EXPECT_EQ(b64->Encode(nullptr, 3, out, &len), 0);
    EXPECT_EQ(b64->Encode("abc", 3, out, nullptr), 0);
    EXPECT_EQ(Md5Encoder()->Encode("abc", 3, out, nullptr), 0);
    len = 32;
    EXPECT_EQ(Md5Encoder()->Encode("abc", 3, out, &len), 0) << "no room for the NUL";
}

TEST(Encoders, SingletonsAnswerConstants)
{
    IEncrypt* b64 = GetEncryptors();
    IEncrypt* md5 = Md5Encoder();
    EXPECT_EQ(GetEncryptors(), b64) << "every fetch returns the same object";
    EXPECT_NE(md5, b64);
    // Counting is a constant: AddRef gives 1, Release gives 0, and the count stays 1 however often
    // it is called.
    for (IEncrypt* e : {b64, md5}) {
        EXPECT_EQ(e->AddRef(), 1);
        EXPECT_EQ(e->Release(), 0);
        EXPECT_EQ(e->Release(), 0) << "a singleton is never deleted";
        EXPECT_EQ(e->GetRefCount(), 1);
        EXPECT_EQ(e->Init(), 1);
        EXPECT_EQ(e->Reserved1(1, 2), 0);
    }
    // Reserved2 differs between the two objects: 0 for Base64 and 1 for MD5.
    EXPECT_EQ(b64->Reserved2(0), 0);
    EXPECT_EQ(md5->Reserved2(0), 1);

    char out[8] = "unused";
    int32_t len = sizeof out;
    // MD5 has no decode: it fails and leaves both the buffer and len untouched.
    EXPECT_EQ(md5->Decode("YWJj", 4, out, &len), 0);
    EXPECT_STREQ(out, "unused");
    EXPECT_EQ(len, int32_t(sizeof out));
}

TEST(Encoders, OwnMd5StreamsAcrossBlockBoundaries)
{
    const std::string data = RandomBytes(300, 7);
    const std::string whole = OwnMd5Of(data);
    // Feeding the same bytes in pieces of every awkward size gives the same digest.
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 129u}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        SMD5Context ctx;
        SMD5Init(&ctx);
        for (size_t at = 0; at < data.size(); at += piece)
            SMD5Update(&ctx, data.data() + at, std::min(piece, data.size() - at));
        // The count holds bytes, 300 here, not bits; the high word stays 0.
        EXPECT_EQ(ctx.m_nCountLow, 300u);
        EXPECT_EQ(ctx.m_nCountHigh, 0u);
        uint8_t digest[16];
        SMD5Final(&ctx, digest);
        char hex[33];
        // The digest is converted to upper-case hex to match SMD5HexDigest.
        static const char kHex[] = "0123456789ABCDEF";
        for (int i = 0; i < 16; ++i) {
            hex[2 * i] = kHex[digest[i] >> 4];
            hex[2 * i + 1] = kHex[digest[i] & 15];
        }
        EXPECT_EQ(std::string(hex, 32), whole);
    }
    // A non-positive length hashes nothing.
    EXPECT_EQ(OwnMd5Of(""), "D41D8CD98F00B204E9800998ECF8427E");
    char out[33];
    // A length of -5 hashes nothing, so the result is the MD5 of empty input.
    SMD5HexDigest("abc", out, -5);
    EXPECT_STREQ(out, "D41D8CD98F00B204E9800998ECF8427E");
}
