// Opens the input as a pack archive and reads every member it can name,
// "(attributes)" included, whole and in pieces that start and end inside
// sectors.
//
// Built with ZK_FUZZ_PLAIN_TABLES the input holds its hash and block tables
// in plain and the harness enciphers them the way archives are written
// before the reader sees the file: mutations then change table entries
// instead of scrambling whole tables.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pak/pack_archive.h"

namespace {

// Names the seed archives (fuzz/make_seeds.py) store their members under.
const char* const kNames[] = {
    "(attributes)", "./a.txt", "./b.bin", "./c/d.dat", "./e.txt",
};

// Largest number of bytes read from one member: a sector table may repeat
// the same stored bytes for many sectors.
constexpr uint32_t kReadCap = 1u << 18;

#ifdef ZK_FUZZ_PLAIN_TABLES

uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Store32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The writer's side of the table cipher (tools/spk_writer.py holds the
// reference): the mixing table, the path hash for the key texts and the
// word-by-word encipherment.
struct Cipher {
    uint32_t mix[1280];
    uint32_t hashKey = 0;
    uint32_t blockKey = 0;

    Cipher()
    {
        uint32_t x = 0x5EED2B0Bu;
        for (uint32_t& v : mix) {
            x += 0x9E3779B9u;
            uint32_t z = x;
            z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
            z = (z ^ (z >> 13)) * 0xC2B2AE35u;
            v = z ^ (z >> 16);
        }
        hashKey = KeyOf("zk-hash-keys");
        blockKey = KeyOf("zk-block-keys");
    }

    uint32_t KeyOf(const char* text) const
    {
        uint32_t s1 = 0x7FED7FEDu, s2 = 0xEEEEEEEEu;
        for (const char* p = text; *p; ++p) {
            uint32_t c = static_cast<unsigned char>(*p);
            if (c >= 'a' && c <= 'z')
                c -= 0x20;
            s1 = mix[3 * 256 + c] ^ (s1 + s2);
            s2 = c + s1 + s2 + (s2 << 5) + 3;
        }
        return s1;
    }

    void Encipher(uint8_t* data, size_t n, uint32_t key) const
    {
        uint32_t k = key, s = 0x3C6EF372u;
        for (size_t i = 0; i + 4 <= n; i += 4) {
            s += mix[1024 + (k & 0xFF)];
            const uint32_t plain = Load32(data + i);
            Store32(data + i, plain ^ (k + s));
            k = ((k << 7) | (k >> 25)) ^ (plain + 0x9E3779B9u);
            s = s + plain + (s << 3) + 1;
        }
    }
};

// Enciphers the tables the header at the first 512-aligned magic names, as
// far as they lie inside the input.
void EncipherTables(std::vector<uint8_t>& file)
{
    static const Cipher cipher;
    const size_t size = file.size();
    for (size_t base = 0; base + 68 <= size; base += 512) {
        const uint8_t* h = file.data() + base;
        if (Load32(h) != 0x1A4B5053u)
            continue;
        const uint64_t hashPos = base + (uint64_t(h[44] | h[45] << 8) << 32) + Load32(h + 20);
        const uint64_t blockPos = base + (uint64_t(h[46] | h[47] << 8) << 32) + Load32(h + 24);
        const uint64_t hashCount = Load32(h + 28);
        const uint64_t blockCount = std::min<uint64_t>(Load32(h + 32), hashCount);
        if (hashPos < size)
            cipher.Encipher(file.data() + hashPos, std::min<uint64_t>(hashCount * 16, size - hashPos),
                            cipher.hashKey);
        if (blockPos < size)
            cipher.Encipher(file.data() + blockPos, std::min<uint64_t>(blockCount * 16, size - blockPos),
                            cipher.blockKey);
        return;
    }
}

#endif

void ReadMember(SPakMember* m)
{
    // All ones is also a member size a block may claim.
    const uint32_t size = SArcGetFileSize(m, nullptr);
    SPakVersionRecord record;
    SArcGetMemberVersion(m, &record);

    // Whole, from the start (a member larger than the cap is read in part).
    const uint32_t first = std::min(size, kReadCap);
    std::vector<uint8_t> buf(first ? first : 1);
    uint32_t got = 0;
    if (SArcReadMember(m, buf.data(), &got, first) && got != first)
        std::abort();
    if (got > first)
        std::abort();

    // Odd pieces from inside the first sectors and near the end: partial
    // sectors through the cache, whole ones straight through.
    const uint32_t pieces[] = {1, 7, 511, 513, 1000, 4097};
    uint32_t pos = size > 3 ? size / 3 : 0;
    uint32_t total = 0;
    for (uint32_t len : pieces) {
        if (SArcSeekMember(m, nullptr, 0, static_cast<int32_t>(pos & 0x7FFFFFFF)) == kPakInvalidPosition)
            break;
        std::vector<uint8_t> piece(len);
        got = 0;
        SArcReadMember(m, piece.data(), &got, len);
        if (got > len)
            std::abort();
        total += len;
        if (total > kReadCap)
            break;
        pos += 509;
    }
    if (SArcSeekMember(m, nullptr, 2, -5) != kPakInvalidPosition) {
        uint8_t tail[16];
        SArcReadMember(m, tail, &got, sizeof tail);
        if (got > 5)
            std::abort();
    }
    SArcTellMember(m, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = zkfuzz::RunDir() + "/input.spk";
#ifdef ZK_FUZZ_PLAIN_TABLES
    std::vector<uint8_t> file(data, data + size);
    EncipherTables(file);
    zkfuzz::WriteWholeFile(path, file.data(), file.size());
#else
    zkfuzz::WriteWholeFile(path, data, size);
#endif

    SPakArchive* archive = nullptr;
    if (!SArcOpenArchive(kPakOpenRead, path.c_str(), &archive))
        return 0;
    int own = 0;
    for (const char* name : kNames) {
        SArcHasMember(archive, name);
        SPakMember* m = nullptr;
        if (!SArcOpenMember(archive, name, &m, own ^= 1))
            continue;
        ReadMember(m);
        if (!SArcCloseMember(m))
            std::abort();
    }
    if (!SArcCloseArchive(archive))
        std::abort();
    return 0;
}
