/*
 * Tests CRC-32 through SCrc32Update and SCrc32File. Update carries a running value that the caller
 * seeds with 0xFFFFFFFF and inverts at the end, as the Crc helper does, so calls can be chained
 * over pieces. The results are checked against known answers and against Python's zlib.crc32 for
 * files at sizes around the file reader's 1023-byte pieces. Further cases cover empty, missing and
 * loosely named paths and folders.
 */
#include "base/crc32.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The caller owns the seed and the final inversion; SCrc32Update only advances the running value.
uint32_t Crc(const std::string& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    SCrc32Update(data.data(), data.size(), &crc);
    return ~crc;
}

using zktest::RandomBytes;

} // namespace

TEST(Crc32, KnownValuesAndPiecewiseUpdates)
{
    EXPECT_EQ(Crc(""), 0u);
    EXPECT_EQ(Crc("abc"), 0x352441C2u);
    // 0xCBF43926 is the standard CRC-32 check value for "123456789".
    EXPECT_EQ(Crc("123456789"), 0xCBF43926u);

    // Feeding the bytes in uneven pieces gives the same CRC as one call.
    std::string data = RandomBytes(5000, 7);
    uint32_t crc = 0xFFFFFFFFu;
    // Step sizes run 1, 4, 13, 40, 121, 364, then 72 (1092 % 1021 + 1), so pieces of many
    // different lengths occur.
    for (size_t pos = 0, step = 1; pos < data.size(); pos += step, step = step * 3 % 1021 + 1)
        SCrc32Update(data.data() + pos, std::min(step, data.size() - pos), &crc);
    EXPECT_EQ(~crc, Crc(data));
}

TEST(Crc32, AgreesWithZlibOverFiles)
{
    // Sizes around the 1,023-byte read pieces of SCrc32File.
    zktest::TempDir dir;
    // Sizes sit just below, at and just above one and two 1023-byte pieces, plus one large file.
    const size_t sizes[] = {1, 255, 1022, 1023, 1024, 2046, 2047, 70000};
    std::vector<std::string> args = {"-c",
        "import sys, zlib\n"
        "for p in sys.argv[1:]:\n"
        "    print(zlib.crc32(open(p, 'rb').read()))\n"};
    std::vector<std::string> datas;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        datas.push_back(RandomBytes(sizes[i], static_cast<unsigned>(i + 1)));
        std::string path = dir / ("f" + std::to_string(i) + ".bin");
        zktest::WriteFile(path, datas.back());
        args.push_back(path);
    }
    std::vector<std::string> argv = {zktest::PythonPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Python prints one unsigned decimal CRC per file, in argument order.
    zktest::CommandResult r = zktest::RunCommand(argv);
    ASSERT_EQ(r.exitCode, 0);
    std::istringstream in(r.out);
    for (size_t i = 0; i < datas.size(); ++i) {
        uint32_t expected = 0;
        ASSERT_TRUE(in >> expected) << i;
        EXPECT_EQ(Crc(datas[i]), expected) << "size " << sizes[i];
        // Seeded with a non-zero value so that an unwritten result is noticed.
        uint32_t fromFile = 1;
        EXPECT_TRUE(SCrc32File((dir / ("f" + std::to_string(i) + ".bin")).c_str(), &fromFile));
        EXPECT_EQ(fromFile, expected) << "size " << sizes[i];
    }
}

TEST(Crc32, FileEdgeCases)
{
    zktest::TempDir dir;
    zktest::WriteFile(dir / "empty.bin", "");
    zktest::WriteFile(dir / "Sub/Mixed.BIN", "abc");
    // A successful call on an empty file must overwrite 123 with 0.
    uint32_t result = 123;
    EXPECT_TRUE(SCrc32File((dir / "empty.bin").c_str(), &result));
    EXPECT_EQ(result, 0u);
    result = 123;
    EXPECT_FALSE(SCrc32File((dir / "missing.bin").c_str(), &result));
    EXPECT_EQ(result, 0u);
    // Names are matched the loose-file way.
    EXPECT_TRUE(SCrc32File((dir.path() + "\\sub\\mixed.bin").c_str(), &result));
    EXPECT_EQ(result, 0x352441C2u);
    // A folder is not a file.
    result = 123;
    // Opening a folder fails and also zeroes the result.
    EXPECT_FALSE(SCrc32File(dir.path().c_str(), &result));
    EXPECT_EQ(result, 0u);
}
