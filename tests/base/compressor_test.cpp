/*
 * Tests SMLZOCompressor, a reference-counted ICompressor around LZO1X-1 that owns its compression
 * work area. The fixture makes one compressor per test and requires the final Release to reach 0.
 * Its Compress helper always sizes the output to WorstCaseSize. Round trips run in both directions
 * through the Python tool lzo_reference.py, fed hex lines on stdin, so the streams must
 * interoperate and not merely decode themselves. The remaining tests cover damaged streams,
 * outputs below the worst case, empty input and reference counting.
 */
#include "base/compressor.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zktest::FromHex;
using zktest::Lines;
using zktest::RandomBytes;
using zktest::ToHex;

struct Sample {
    const char* name;
    std::string data;
};

// The order matters: DamagedStreamsFail takes entry 2, the repetitive text of 2000 short lines.
// Zeros compress very well, random bytes not at all, and mixed alternates random runs with a
// 30000-byte zero run.
std::vector<Sample> Samples()
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "player " + std::to_string(i % 37) + " moved to cell " + std::to_string(i * 7 % 101) + "\n";
    std::string mixed = RandomBytes(20000, 3) + std::string(30000, '\0') + RandomBytes(20000, 4);
    return {
        {"one byte", "x"},
        {"short text", "hello, hello, hello world"},
        {"repetitive text", text},
        {"zeros", std::string(300000, '\0')},
        // Random bytes do not compress: the output reaches the worst case,
        // and their hashes spread over the whole dictionary of the work area.
        {"random", RandomBytes(200000, 5)},
        {"mixed", mixed},
    };
}

class Compressor : public ::testing::Test {
protected:
    void SetUp() override { m_lzo = new SMLZOCompressor; }
    // New objects start at a count of 1, so any test that calls AddRef must balance it before this
    // check.
    void TearDown() override { EXPECT_EQ(m_lzo->Release(), 0); }

    // len goes in as the capacity and comes back as the stream size; only those bytes are
    // returned.
    std::string Compress(const std::string& in)
    {
        std::vector<char> out(SMLZOCompressor::WorstCaseSize(uint32_t(in.size())));
        uint32_t len = uint32_t(out.size());
        EXPECT_EQ(m_lzo->Compress(out.data(), &len, in.data(), uint32_t(in.size()), 0), 1);
        return std::string(out.data(), len);
    }

    SMLZOCompressor* m_lzo = nullptr;
};

} // namespace

TEST_F(Compressor, WorkAreaIsWhatTheLibraryAsks)
{
    EXPECT_TRUE(m_lzo->HasWorkArea());
    // The work area must match the library's own LZO1X_1_MEM_COMPRESS, which on 64-bit builds is
    // 131072 bytes.
    EXPECT_EQ(SMLZOCompressor::WorkAreaSize(), uint32_t(LZO1X_1_MEM_COMPRESS));
    if (sizeof(void*) == 8) {
        EXPECT_EQ(SMLZOCompressor::WorkAreaSize(), 131072u) << "64 KB is too small on 64-bit";
    }
    EXPECT_EQ(m_lzo->GetRefCount(), 1);
}

TEST_F(Compressor, PythonDecompressesOurStreams)
{
    const auto samples = Samples();
    std::string cases;
    std::vector<std::string> streams;
    for (const auto& s : samples) {
        streams.push_back(Compress(s.data));
        cases += ToHex(streams.back()) + " " + std::to_string(s.data.size()) + "\n";
    }
    // Each line is "<hex stream> <original size>"; the tool answers one line per case, "ok <hex
    // data>" when it decodes correctly.
    const auto ref = zktest::RunTool("lzo_reference.py", {"decompress"}, cases);
    ASSERT_EQ(ref.exitCode, 0);
    const auto lines = Lines(ref.out);
    ASSERT_EQ(lines.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].name);
        // Even real output, random input included, must stay within the worst-case bound.
        EXPECT_LE(streams[i].size(), SMLZOCompressor::WorstCaseSize(uint32_t(samples[i].data.size())));
        EXPECT_TRUE(lines[i] == "ok " + ToHex(samples[i].data));
    }
}

TEST_F(Compressor, WeDecompressPythonStreams)
{
    const auto samples = Samples();
    std::string cases;
    for (const auto& s : samples)
        cases += ToHex(s.data) + "\n";
    const auto ref = zktest::RunTool("lzo_reference.py", {"compress"}, cases);
    ASSERT_EQ(ref.exitCode, 0);
    const auto lines = Lines(ref.out);
    ASSERT_EQ(lines.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].name);
        const std::string stream = FromHex(lines[i]);
        const size_t size = samples[i].data.size();

        // Exact capacity: succeeds and reports the size.
        std::vector<char> out(size);
        // Capacity in, decompressed size out.
        uint32_t len = uint32_t(size);
        ASSERT_EQ(m_lzo->Decompress(out.data(), &len, stream.data(), uint32_t(stream.size())), 1);
        EXPECT_EQ(len, size);
        EXPECT_TRUE(std::string(out.data(), len) == samples[i].data);

        // One byte short: fails, and the heap buffer of that size is not overrun.
        std::vector<char> small(size - 1 + (size == 1));
        len = uint32_t(size - 1);
        EXPECT_EQ(m_lzo->Decompress(small.data(), &len, stream.data(), uint32_t(stream.size())), 0);
    }
}

TEST_F(Compressor, DamagedStreamsFail)
{
    const std::string data = Samples()[2].data;
    const std::string stream = Compress(data);
    struct Case {
        const char* name;
        std::string input;
    };
    std::string flipped = stream;
    // XOR with 0x5a changes the middle byte of the stream.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5a);
    const std::vector<Case> cases = {
        {"truncated", stream.substr(0, stream.size() / 2)},
        {"missing end marker", stream.substr(0, stream.size() - 3)},
        {"trailing garbage", stream + "xyz"},
        {"empty", ""},
        {"random bytes", RandomBytes(500, 9)},
        {"one flipped byte", flipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> out(data.size());
        uint32_t len = uint32_t(out.size());
        const int32_t rc = m_lzo->Decompress(out.data(), &len, c.input.data(), uint32_t(c.input.size()));
        // Only this case may succeed; the result length must then still fit the capacity.
        if (std::string(c.name) == "one flipped byte" && rc == 1) {
            // A flip may still form a valid stream; it must then stay in bounds.
            EXPECT_LE(len, data.size());
            continue;
        }
        EXPECT_EQ(rc, 0);
        // On failure the capacity left in len must come back unchanged.
        EXPECT_EQ(len, data.size()) << "failure leaves the length alone";
    }
}

TEST_F(Compressor, CompressRefusesAnOutputBelowTheWorstCase)
{
    const std::string data = RandomBytes(5000, 11);
    const uint64_t worst = SMLZOCompressor::WorstCaseSize(uint32_t(data.size()));
    // The bound is n + n/16 + 64 + 3; for 5000 bytes that is 5000 + 312 + 67 = 5379.
    EXPECT_EQ(worst, 5000u + 5000u / 16 + 64 + 3);
    std::vector<char> out(worst - 1);
    uint32_t len = uint32_t(worst - 1);
    // One byte under the bound is refused up front, even though the stream might fit.
    EXPECT_EQ(m_lzo->Compress(out.data(), &len, data.data(), uint32_t(data.size()), 0), 0);
    EXPECT_EQ(len, worst - 1);

    // Empty input compresses to a stream that decompresses to nothing.
    const std::string empty = Compress("");
    EXPECT_FALSE(empty.empty());
    // The capacity is zero; the one-byte sink only supplies a valid pointer.
    char sink[1];
    len = 0;
    EXPECT_EQ(m_lzo->Decompress(sink, &len, empty.data(), uint32_t(empty.size())), 1);
    EXPECT_EQ(len, 0u);
}

TEST_F(Compressor, CountsReferences)
{
    EXPECT_EQ(m_lzo->AddRef(), 2);
    EXPECT_EQ(m_lzo->Release(), 1);
    // Created through the interface pointer so its own count and delete path are used.
    ICompressor* other = new SMLZOCompressor;
    EXPECT_EQ(other->GetRefCount(), 1);
    EXPECT_EQ(other->Release(), 0);  // frees the work area and the object
}
