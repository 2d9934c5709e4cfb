/*
 * Checks that each way of deciphering a run of sectors gives the same bytes as calling Decipher on
 * one sector at a time. OneByOne builds the expected result and Noise builds the input. Every case
 * is run through kOneByOne, kSideBySide and kWide, skipping any way CanDecipherWay refuses, and
 * then through DecipherSectors with no way chosen.
 */
#include "pak/sector_cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The fast ways of deciphering runs of sectors against Decipher on each
// sector: the archive tests check Decipher itself against the writer.

namespace {

// The bytes depend only on the seed, so a case's input is the same on every run.
std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> out(n);
    uint32_t x = seed;
    for (uint8_t& b : out) {
        // A multiply-add step in uint32, which wraps modulo 2^32.
        x = x * 1103515245u + 12345u;
        // The cast keeps bits 23 to 30 of the state, leaving out its low bits.
        b = static_cast<uint8_t>(x >> 23);
    }
    return out;
}

// Takes the data by value, so the caller's raw bytes stay as they were.
std::vector<uint8_t> OneByOne(std::vector<uint8_t> data, uint32_t ss, uint32_t key)
{
    // Sector i gets key + i, which wraps in uint32: key 0xFFFFFFE0 over 64 sectors ends at 0x1F.
    // The last call is cut to the bytes left, so 301 bytes are one call of 301 and 0 bytes make no
    // call.
    for (size_t at = 0, i = 0; at < data.size(); at += ss, ++i)
        zk_pak::Decipher(data.data() + at, std::min<size_t>(ss, data.size() - at), key + static_cast<uint32_t>(i));
    return data;
}

TEST(SectorCipher, EveryWayGivesTheBytesOfOneSectorAtATime)
{
    struct Case {
        const char* label;
        uint32_t sectorSize;
        size_t length;
        uint32_t key;
    } cases[] = {
        {"nothing", 512, 0, 1},
        {"less than a word", 512, 3, 7},
        {"one short sector", 512, 301, 7},
        {"three sectors", 512, 3 * 512, 0x12345678},
        {"16 sectors", 512, 16 * 512, 0xFFFFFFF0},  // keys wrap past zero
        {"32 sectors and a short one", 512, 32 * 512 + 130, 99},
        {"53 sectors: every group size, then one by one", 512, 53 * 512, 5},
        {"128 sectors: one 64 KB read", 512, 128 * 512, 0xDEADBEEF},
        {"64 sectors: one group of four registers", 512, 64 * 512, 0xFFFFFFE0},  // keys wrap past zero
        {"127 sectors: groups of 64, 32, 16, then four, then one", 512, 127 * 512, 11},
        {"65 sectors of 1 KB and a short one", 1024, 65 * 1024 + 777, 0x80000000},
        {"large sectors", 4096, 37 * 4096 + 4095, 42},
        {"sectors not a multiple of 64 bytes", 100, 40 * 100 + 2, 3},
    };
    const zk_pak::CipherWay ways[] = {zk_pak::CipherWay::kOneByOne, zk_pak::CipherWay::kSideBySide,
                                      zk_pak::CipherWay::kWide};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> raw = Noise(c.length, c.key);
        const std::vector<uint8_t> expect = OneByOne(raw, c.sectorSize, c.key);
        for (zk_pak::CipherWay way : ways) {
            SCOPED_TRACE(static_cast<int>(way));
            // kOneByOne and kSideBySide are always present, so only kWide can be skipped here.
            if (!zk_pak::CanDecipherWay(way))
                continue;  // the processor lacks it; the others still run
            std::vector<uint8_t> data = raw;
            ASSERT_TRUE(zk_pak::DecipherSectorsWay(way, data.data(), data.size(), c.sectorSize, c.key));
            EXPECT_TRUE(data == expect);
        }
        std::vector<uint8_t> data = raw;
        // The entry point that chooses its own way must give the same bytes.
        zk_pak::DecipherSectors(data.data(), data.size(), c.sectorSize, c.key);
        EXPECT_TRUE(data == expect);
    }
}

TEST(SectorCipher, PlainWaysAreAlwaysThere)
{
    EXPECT_TRUE(zk_pak::CanDecipherWay(zk_pak::CipherWay::kOneByOne));
    EXPECT_TRUE(zk_pak::CanDecipherWay(zk_pak::CipherWay::kSideBySide));
}

} // namespace
