#include "pak/sector_cipher.h"

#include <algorithm>

#include "base/byte_order.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZK_WIDE_CIPHER 1
#if !defined(__clang__)
// GCC 12's vector headers start some results from an undefined register on
// purpose, which its own uninitialised-use warning then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#endif

namespace zk_pak {
namespace {

constexpr uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// Sectors deciphered side by side in plain registers. Sector j lies at
// data + j * stride and uses the key key + j; n bytes of each.
template <int Lanes>
void DecipherLanes(uint8_t* data, size_t stride, size_t n, uint32_t key)
{
    uint32_t k[Lanes], s[Lanes];
    for (int j = 0; j < Lanes; ++j) {
        k[j] = key + static_cast<uint32_t>(j);
        s[j] = kCipherSeed;
    }
    for (size_t i = 0; i + 4 <= n; i += 4) {
        for (int j = 0; j < Lanes; ++j) {
            uint8_t* p = data + static_cast<size_t>(j) * stride + i;
            s[j] += kMix[1024 + (k[j] & 0xFF)];
            const uint32_t plain = LoadLe32(p) ^ (k[j] + s[j]);
            StoreLe32(p, plain);
            k[j] = Rotl(k[j], 7) ^ (plain + 0x9E3779B9u);
            s[j] = s[j] + plain + (s[j] << 3) + 1;
        }
    }
}

#ifdef ZK_WIDE_CIPHER

// 16 words of each of 16 sectors: v[j] holds words of sector j on entry and
// word j of every sector on return (and back again when called twice).
__attribute__((target("avx512f"))) inline void Transpose16(__m512i* v)
{
    __m512i t[16], u[16];
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm512_unpacklo_epi32(v[2 * i], v[2 * i + 1]);
        t[2 * i + 1] = _mm512_unpackhi_epi32(v[2 * i], v[2 * i + 1]);
    }
    for (int i = 0; i < 4; ++i) {
        u[4 * i + 0] = _mm512_unpacklo_epi64(t[4 * i], t[4 * i + 2]);
        u[4 * i + 1] = _mm512_unpackhi_epi64(t[4 * i], t[4 * i + 2]);
        u[4 * i + 2] = _mm512_unpacklo_epi64(t[4 * i + 1], t[4 * i + 3]);
        u[4 * i + 3] = _mm512_unpackhi_epi64(t[4 * i + 1], t[4 * i + 3]);
    }
    // Each 128-bit lane of u now holds a 4 x 4 block; move the blocks.
    for (int c = 0; c < 4; ++c) {
        const __m512i x0 = _mm512_shuffle_i32x4(u[c], u[4 + c], 0x44);
        const __m512i x1 = _mm512_shuffle_i32x4(u[c], u[4 + c], 0xEE);
        const __m512i y0 = _mm512_shuffle_i32x4(u[8 + c], u[12 + c], 0x44);
        const __m512i y1 = _mm512_shuffle_i32x4(u[8 + c], u[12 + c], 0xEE);
        v[c] = _mm512_shuffle_i32x4(x0, y0, 0x88);
        v[4 + c] = _mm512_shuffle_i32x4(x0, y0, 0xDD);
        v[8 + c] = _mm512_shuffle_i32x4(x1, y1, 0x88);
        v[12 + c] = _mm512_shuffle_i32x4(x1, y1, 0xDD);
    }
}

// Sectors deciphered 16 to a register, `Chains` registers in turn so that
// one chain's latency is filled by the others: 16 * Chains back-to-back
// sectors of `ss` bytes (a multiple of 64) from `data`, the first with `key`.
// The 256-entry key table is looked up with register permutes, not memory.
// Each 64-byte column of the sectors is turned so that a register holds one
// word of 16 sectors, parked in `words` while the chains run over it, and
// turned back.
template <int Chains>
__attribute__((target("avx512f"))) void DecipherWide(uint8_t* data, size_t ss, uint32_t key)
{
    // The table plus one, with the running sum one short: the sum's "+ 1"
    // then rides on the lookup and costs no instruction of its own.
    const __m512i one = _mm512_set1_epi32(1);
    __m512i table[16];
    for (int g = 0; g < 16; ++g)
        table[g] = _mm512_add_epi32(_mm512_loadu_si512(kMix.data() + 1024 + 16 * g), one);
    const __m512i golden = _mm512_set1_epi32(static_cast<int>(0x9E3779B9u));
    const __m512i bit5 = _mm512_set1_epi32(0x20), bit6 = _mm512_set1_epi32(0x40), bit7 = _mm512_set1_epi32(0x80);
    __m512i k[Chains], s[Chains];
    for (int c = 0; c < Chains; ++c) {
        k[c] = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(key + 16u * static_cast<uint32_t>(c))),
                                _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        s[c] = _mm512_set1_epi32(static_cast<int>(kCipherSeed - 1));
    }
    alignas(64) uint8_t words[Chains][16][64];
    for (size_t at = 0; at < ss; at += 64) {
        for (int c = 0; c < Chains; ++c) {
            __m512i v[16];
            for (int j = 0; j < 16; ++j)
                v[j] = _mm512_loadu_si512(data + (static_cast<size_t>(c) * 16 + j) * ss + at);
            Transpose16(v);
            for (int j = 0; j < 16; ++j)
                _mm512_store_si512(words[c][j], v[j]);
        }
        // Kept as a loop: unrolled, the parked words crowd the registers
        // the table and the chains need.
#pragma GCC unroll 1
        for (int w = 0; w < 16; ++w) {
            for (int c = 0; c < Chains; ++c) {
                // kMix[1024 + (k & 0xFF)] + 1: bits 0-4 pick within a pair
                // of registers, bits 5-7 pick the pair.
                const __m512i kk = k[c];
                __m512i r[8];
                for (int g = 0; g < 8; ++g)
                    r[g] = _mm512_permutex2var_epi32(table[2 * g], kk, table[2 * g + 1]);
                const __mmask16 m5 = _mm512_test_epi32_mask(kk, bit5);
                const __mmask16 m6 = _mm512_test_epi32_mask(kk, bit6);
                const __mmask16 m7 = _mm512_test_epi32_mask(kk, bit7);
                for (int g = 0; g < 4; ++g)
                    r[g] = _mm512_mask_blend_epi32(m5, r[2 * g], r[2 * g + 1]);
                r[0] = _mm512_mask_blend_epi32(m6, r[0], r[1]);
                r[1] = _mm512_mask_blend_epi32(m6, r[2], r[3]);
                const __m512i mix = _mm512_mask_blend_epi32(m7, r[0], r[1]);

                const __m512i sum = _mm512_add_epi32(s[c], mix);
                const __m512i plain = _mm512_xor_si512(_mm512_load_si512(words[c][w]), _mm512_add_epi32(kk, sum));
                _mm512_store_si512(words[c][w], plain);
                k[c] = _mm512_xor_si512(_mm512_rol_epi32(kk, 7), _mm512_add_epi32(plain, golden));
                s[c] = _mm512_add_epi32(_mm512_add_epi32(sum, plain), _mm512_slli_epi32(sum, 3));
            }
        }
        for (int c = 0; c < Chains; ++c) {
            __m512i v[16];
            for (int j = 0; j < 16; ++j)
                v[j] = _mm512_load_si512(words[c][j]);
            Transpose16(v);
            for (int j = 0; j < 16; ++j)
                _mm512_storeu_si512(data + (static_cast<size_t>(c) * 16 + j) * ss + at, v[j]);
        }
    }
}

bool HasWide()
{
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}

#else

bool HasWide() { return false; }

#endif

} // namespace

void Decipher(uint8_t* data, size_t n, uint32_t key)
{
    uint32_t k = key, s = kCipherSeed;
    for (size_t i = 0; i + 4 <= n; i += 4) {
        s += kMix[1024 + (k & 0xFF)];
        uint32_t plain = LoadLe32(data + i) ^ (k + s);
        StoreLe32(data + i, plain);
        k = Rotl(k, 7) ^ (plain + 0x9E3779B9u);
        s = s + plain + (s << 3) + 1;
    }
}

bool CanDecipherWay(CipherWay way)
{
    return way != CipherWay::kWide || HasWide();
}

bool DecipherSectorsWay(CipherWay way, uint8_t* data, uint64_t length, uint32_t sectorSize, uint32_t key)
{
    if (!CanDecipherWay(way))
        return false;
    const uint64_t ss = sectorSize;
    if (ss == 0)
        return true;
    const uint64_t whole = length / ss;
    uint64_t i = 0;
    auto keyOf = [key](uint64_t sector) { return key + static_cast<uint32_t>(sector); };
#ifdef ZK_WIDE_CIPHER
    if (way == CipherWay::kWide && ss % 64 == 0) {
        for (; i + 64 <= whole; i += 64)
            DecipherWide<4>(data + i * ss, ss, keyOf(i));
        for (; i + 32 <= whole; i += 32)
            DecipherWide<2>(data + i * ss, ss, keyOf(i));
        for (; i + 16 <= whole; i += 16)
            DecipherWide<1>(data + i * ss, ss, keyOf(i));
    }
#endif
    if (way != CipherWay::kOneByOne) {
        for (; i + 4 <= whole; i += 4)
            DecipherLanes<4>(data + i * ss, ss, ss, keyOf(i));
    }
    for (; i * ss < length; ++i)
        Decipher(data + i * ss, static_cast<size_t>(std::min<uint64_t>(ss, length - i * ss)), keyOf(i));
    return true;
}

void DecipherSectors(uint8_t* data, uint64_t length, uint32_t sectorSize, uint32_t key)
{
    DecipherSectorsWay(HasWide() ? CipherWay::kWide : CipherWay::kSideBySide, data, length, sectorSize, key);
}

} // namespace zk_pak
