#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The archives' mixing table and their word cipher. Archives written for the
// client use the same table, seed and word step; the writer in tools/ holds
// the other copy.
namespace zk_pak {

constexpr uint32_t kMixSeed = 0x5EED2B0B;
constexpr uint32_t kCipherSeed = 0x3C6EF372;

constexpr std::array<uint32_t, 1280> MakeMixTable()
{
    std::array<uint32_t, 1280> table{};
    uint32_t x = kMixSeed;
    for (uint32_t& v : table) {
        x += 0x9E3779B9u;
        uint32_t z = x;
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        v = z ^ (z >> 16);
    }
    return table;
}

inline constexpr std::array<uint32_t, 1280> kMix = MakeMixTable();

// Deciphers the first n / 4 little-endian words of `data` in place; a tail
// of fewer than four bytes is left as it is.
void Decipher(uint8_t* data, size_t n, uint32_t key);

// Deciphers the back-to-back sectors of `data` (`length` bytes, sectors of
// `sectorSize` bytes, the last possibly shorter): the first with `key`, each
// next one with the key plus one more. The bytes are exactly those of
// Decipher on each sector, whichever way below does the work.
void DecipherSectors(uint8_t* data, uint64_t length, uint32_t sectorSize, uint32_t key);

// The ways DecipherSectors can go, for tests that hold each one against
// Decipher. Each word depends on the one before it, so one sector alone is
// bound by that chain's latency: the faster ways decipher independent
// sectors side by side, in plain registers or in wide vector registers.
enum class CipherWay {
    kOneByOne,   // Decipher on each sector
    kSideBySide, // groups of four sectors in plain registers
    kWide,       // groups of 16, 32 or 64 sectors in 512-bit registers
};

// Whether this processor can go `way`.
bool CanDecipherWay(CipherWay way);

// DecipherSectors made to go `way` where the sectors allow it; false (and
// nothing done) when the processor cannot.
bool DecipherSectorsWay(CipherWay way, uint8_t* data, uint64_t length, uint32_t sectorSize, uint32_t key);

} // namespace zk_pak
