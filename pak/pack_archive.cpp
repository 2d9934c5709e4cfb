#include "pak/pack_archive.h"
#include "pak/sector_cipher.h"

#include "base/byte_order.h"
#include "sys/last_error.h"
#include "sys/loose_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

// ---- Format constants ------------------------------------------------------

constexpr uint32_t kMagic = 0x1A4B5053;
constexpr uint32_t kHeaderSize = 68;
constexpr uint16_t kMinFormatVersion = 3;
constexpr uint64_t kHeaderAlign = 512;
constexpr uint32_t kHashEntrySize = 16;
constexpr uint32_t kBlockEntrySize = 16;
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;
constexpr uint32_t kDeletedSlot = 0xFFFFFFFEu;
// 512 << 22 is the largest sector size that fits 32 bits.
constexpr uint16_t kMaxSectorShift = 22;

constexpr uint8_t kMethodPlainCopy = 0x40;
constexpr uint8_t kKnownMethods = kMethodPlainCopy;

constexpr uint32_t kAttributesMaxVersion = 101;
constexpr uint32_t kAttrCrc = 1, kAttrTime = 2, kAttrMd5 = 4, kAttrVersion = 8;
constexpr uint32_t kVersionRecordSize = 20;

constexpr uint32_t kArchiveTag = 0x43524150;  // marks a live SPakArchive
constexpr uint32_t kMemberTag = 0x4D4D4150;   // marks a live SPakMember

// ---- Mixing table and cipher -----------------------------------------------

using zk_pak::Decipher;
using zk_pak::DecipherSectors;
using zk_pak::kCipherSeed;
using zk_pak::kMix;

constexpr uint32_t kScrambleWord = 0x5A17C3E9;
constexpr char kHashTableKeyText[] = "zk-hash-keys";
constexpr char kBlockTableKeyText[] = "zk-block-keys";
static_assert(sizeof kHashTableKeyText - 1 == 12 && sizeof kBlockTableKeyText - 1 == 13);

constexpr uint32_t AsciiUpper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? c - 0x20u : c;
}

constexpr uint32_t PathHash(const char* text, uint32_t block)
{
    uint32_t seed1 = 0x7FED7FEDu, seed2 = 0xEEEEEEEEu;
    for (const char* p = text; *p; ++p) {
        uint32_t c = AsciiUpper(static_cast<unsigned char>(*p));
        seed1 = kMix[block * 256 + c] ^ (seed1 + seed2);
        seed2 = c + seed1 + seed2 + (seed2 << 5) + 3;
    }
    return seed1;
}

constexpr uint32_t kHashTableKey = PathHash(kHashTableKeyText, 3);
constexpr uint32_t kBlockTableKey = PathHash(kBlockTableKeyText, 3);

// The program's own scramble: the first word only, its own inverse.
void Unscramble(uint8_t* data, size_t n)
{
    if (n >= 4)
        StoreLe32(data, LoadLe32(data) ^ kScrambleWord);
}

uint32_t MemberKey(uint32_t indexHash, uint32_t dataOffset, uint32_t fileSize)
{
    return (indexHash + dataOffset) ^ fileSize;
}

// The key of a sector offset table that was stored enciphered without its
// member saying so: the first entry is known (the table's size), which fixes
// the key for each possible low byte; the second entry must then describe a
// plausible first sector. Returns the member key (table key + 1), 0 if none.
uint32_t DeriveKeyFromTable(const uint8_t* raw, uint64_t tableBytes, uint32_t sectorSize)
{
    if (tableBytes < 8)
        return 0;
    const uint32_t expected0 = static_cast<uint32_t>(tableBytes);
    const uint32_t target = LoadLe32(raw) ^ expected0;
    for (uint32_t low = 0; low < 256; ++low) {
        uint32_t k = target - kCipherSeed - kMix[1024 + low];
        if ((k & 0xFF) != low)
            continue;
        uint8_t probe[8];
        std::memcpy(probe, raw, sizeof probe);
        Decipher(probe, sizeof probe, k);
        uint32_t e0 = LoadLe32(probe), e1 = LoadLe32(probe + 4);
        if (e0 == expected0 && e1 >= e0 && e1 - e0 <= sectorSize && k + 1 != 0)
            return k + 1;
    }
    return 0;
}

// ---- File access -----------------------------------------------------------
// Kept small so it can move onto the shared file helpers.

void SetPakError(uint32_t code) { plat::SetLastError(code); }

// Opens an existing file; -1 with the Windows error set.
int OpenArchiveFile(const std::string& path, bool write)
{
    // Members with their own handle open the archive again each time: the
    // name as written first, other letter cases only when it is not there.
    const int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    std::string onDisk = plat::ToForwardSlashes(path);
    int fd = onDisk.empty() ? -1 : ::open(onDisk.c_str(), flags);
    if (fd < 0 && (onDisk.empty() || errno == ENOENT || errno == ENOTDIR)) {
        if (!plat::ResolveLoosePath(path, &onDisk)) {
            plat::SetLastError(plat::kErrFileNotFound);
            return -1;
        }
        fd = ::open(onDisk.c_str(), flags);
    }
    if (fd < 0) {
        plat::SetLastErrorFromErrno();
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        plat::SetLastError(plat::kErrAccessDenied);
        return -1;
    }
    return fd;
}

bool FileSizeOf(int fd, uint64_t* size)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0 || st.st_size < 0)
        return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Reads up to n bytes at pos; returns the bytes read (short at the end of
// the file), or -1 on an I/O error.
int64_t ReadAt(int fd, uint64_t pos, void* buf, size_t n)
{
    if (pos > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return 0;
    auto* out = static_cast<uint8_t*>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(pos + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

bool ReadExactly(int fd, uint64_t pos, void* buf, size_t n)
{
    return ReadAt(fd, pos, buf, n) == static_cast<int64_t>(n);
}

struct HashEntry {
    uint32_t indexHash = 0;
    uint32_t nameA = 0;
    uint32_t nameB = 0;
    uint32_t block = 0;
};

struct BlockEntry {
    uint32_t offset = 0;
    uint32_t storedSize = 0;
    uint32_t fileSize = 0;
    uint32_t flags = 0;
};

struct Header {
    uint32_t magic = 0;
    uint32_t headerSize = 0;
    uint16_t formatVersion = 0;
    uint16_t sectorShift = 0;
    uint64_t dataEnd = 0;
    uint32_t hashTableOffset = 0;
    uint32_t blockTableOffset = 0;
    uint32_t hashEntries = 0;
    uint32_t blockEntries = 0;
    uint64_t highTableOffset = 0;
    uint16_t hashOffsetHigh = 0;
    uint16_t blockOffsetHigh = 0;
};

Header ParseHeader(const uint8_t* p)
{
    Header h;
    h.magic = LoadLe32(p);
    h.headerSize = LoadLe32(p + 4);
    h.formatVersion = LoadLe16(p + 8);
    h.sectorShift = LoadLe16(p + 10);
    h.dataEnd = LoadLe64(p + 12);
    h.hashTableOffset = LoadLe32(p + 20);
    h.blockTableOffset = LoadLe32(p + 24);
    h.hashEntries = LoadLe32(p + 28);
    h.blockEntries = LoadLe32(p + 32);
    h.highTableOffset = LoadLe64(p + 36);
    h.hashOffsetHigh = LoadLe16(p + 44);
    h.blockOffsetHigh = LoadLe16(p + 46);
    return h;
}

} // namespace

struct SPakArchive {
    uint32_t tag = kArchiveTag;
    std::string path;               // as given; reopened for own handles
    int fd = -1;
    bool writable = false;
    uint64_t fileSize = 0;
    uint64_t base = 0;
    uint64_t hashPos = 0;
    uint64_t blockPos = 0;
    uint64_t highPos = 0;           // 0: no high word table
    uint32_t sectorSize = 0;
    Header header;
    uint32_t blockCount = 0;        // block entries, cut to the hash entries
    std::vector<HashEntry> hashTable;
    std::vector<BlockEntry> blockTable;   // hash entries long, unread ones zero
    std::vector<uint16_t> highWords;      // hash entries long
    bool hasAttributes = false;
    uint32_t attrArrays = 0;
    std::vector<uint32_t> attrCrc;
    std::vector<uint64_t> attrTime;
    std::vector<std::array<uint8_t, 16>> attrMd5;
    std::vector<SPakVersionRecord> attrVersion;
    bool modified = false;          // never set by the reader

    ~SPakArchive()
    {
        tag = 0;
        if (fd >= 0)
            ::close(fd);
    }
};

struct SPakMember {
    uint32_t tag = kMemberTag;
    SPakArchive* archive = nullptr;
    HashEntry hash;
    BlockEntry block;
    uint16_t highWord = 0;
    uint32_t flags = 0;             // the block's flags; may gain kPakBlockEncrypted
    int ownFd = -1;
    uint32_t key = 0;               // 0 = none yet
    uint64_t dataPos = 0;
    uint32_t sectorCount = 0;
    std::vector<uint32_t> sectorTable;
    bool tableLoaded = false;
    std::vector<uint8_t> sectorBuffer;
    uint32_t position = 0;
    bool cacheValid = false;
    uint32_t cacheStart = 0;
    uint32_t cacheLength = 0;
    uint32_t cacheOffset = 0;
    std::vector<uint8_t> cache;
    uint32_t hashIndex = 0;
    uint32_t blockIndex = 0;
    const uint32_t* attrCrc = nullptr;
    const uint64_t* attrTime = nullptr;
    const std::array<uint8_t, 16>* attrMd5 = nullptr;
    const SPakVersionRecord* attrVersion = nullptr;

    ~SPakMember()
    {
        tag = 0;
        if (ownFd >= 0)
            ::close(ownFd);
    }

    int Fd() const { return ownFd >= 0 ? ownFd : archive->fd; }
};

namespace {

bool IsArchive(const SPakArchive* a) { return a && a->tag == kArchiveTag; }
bool IsMember(const SPakMember* m) { return m && m->tag == kMemberTag && IsArchive(m->archive); }

// Sizes the vector, reporting an allocation failure instead of throwing.
template <typename T>
bool Resize(std::vector<T>& v, size_t n)
{
    try {
        v.assign(n, T{});
        return true;
    } catch (const std::bad_alloc&) {
        SetPakError(kPakErrNoMemory);
        return false;
    }
}

const HashEntry* FindEntry(const SPakArchive* a, const char* name)
{
    const uint32_t count = a->header.hashEntries;
    if (count == 0)
        return nullptr;
    const uint32_t nameA = SPakHashNameA(name), nameB = SPakHashNameB(name);
    uint32_t slot = SPakHashIndex(name) & (count - 1);
    for (uint32_t walked = 0; walked < count; ++walked) {
        const HashEntry& e = a->hashTable[slot];
        if (e.block == kEmptySlot)
            break;
        if (e.nameA == nameA && e.nameB == nameB && e.block != kDeletedSlot)
            return &e;
        slot = (slot + 1 == count) ? 0 : slot + 1;
    }
    return nullptr;
}

// Builds a member for `name`; null with the error set.
SPakMember* OpenMember(SPakArchive* a, const char* name, bool ownHandle)
{
    const HashEntry* entry = FindEntry(a, name);
    if (!entry || entry->block >= a->blockCount) {
        SetPakError(kPakErrNotFound);
        return nullptr;
    }
    const BlockEntry& block = a->blockTable[entry->block];
    if (!(block.flags & kPakBlockExists)) {
        SetPakError(kPakErrNotFound);
        return nullptr;
    }
    if (block.flags & kPakBlockUnsupported) {
        SetPakError(kPakErrNotSupported);
        return nullptr;
    }
    SPakMember* m = new (std::nothrow) SPakMember;
    if (!m) {
        SetPakError(kPakErrNoMemory);
        return nullptr;
    }
    m->archive = a;
    m->hash = *entry;
    m->block = block;
    m->hashIndex = static_cast<uint32_t>(entry - a->hashTable.data());
    m->blockIndex = entry->block;
    m->highWord = a->highWords[entry->block];
    m->flags = block.flags;
    m->sectorCount = static_cast<uint32_t>((uint64_t(block.fileSize) + a->sectorSize - 1) / a->sectorSize);
    m->dataPos = a->base + (uint64_t(m->highWord) << 32) + block.offset;
    if (m->flags & kPakBlockEncrypted)
        m->key = MemberKey(entry->indexHash, block.offset, block.fileSize);
    if (ownHandle) {
        m->ownFd = OpenArchiveFile(a->path, false);
        if (m->ownFd < 0) {
            delete m;
            return nullptr;
        }
    }
    if (a->hasAttributes) {
        const uint32_t i = m->blockIndex;
        if (a->attrArrays & kAttrCrc)
            m->attrCrc = &a->attrCrc[i];
        if (a->attrArrays & kAttrTime)
            m->attrTime = &a->attrTime[i];
        if (a->attrArrays & kAttrMd5)
            m->attrMd5 = &a->attrMd5[i];
        if (a->attrArrays & kAttrVersion)
            m->attrVersion = &a->attrVersion[i];
    }
    return m;
}

bool UndoSectorCipher(SPakMember* m, uint8_t* data, size_t n, uint32_t keyOffset)
{
    if (m->flags & kPakBlockScrambled) {
        Unscramble(data, n);
        return true;
    }
    if (m->key == 0)
        return false;
    Decipher(data, n, m->key + keyOffset);
    return true;
}

// UndoSectorCipher over back-to-back sectors: `length` bytes from sector
// `firstSector` on, every sector whole but possibly the last.
bool UndoSectorsCipher(SPakMember* m, uint8_t* data, uint64_t length, uint32_t firstSector)
{
    const uint32_t ss = m->archive->sectorSize;
    if (m->flags & kPakBlockScrambled) {
        for (uint64_t at = 0; at < length; at += ss)
            Unscramble(data + at, static_cast<size_t>(std::min<uint64_t>(ss, length - at)));
        return true;
    }
    if (m->key == 0)
        return false;
    DecipherSectors(data, length, ss, m->key + firstSector);
    return true;
}

// Whether deciphering the member's sectors can succeed: an enciphered
// member needs a key unless it uses the scramble.
bool CanUndoCipher(const SPakMember* m)
{
    return !(m->flags & kPakBlockEncrypted) || (m->flags & kPakBlockScrambled) || m->key != 0;
}

// Undoes and checks the sector offset table of a member stored in sectors,
// as read from the archive (`raw`, (sector count + 1) * 4 bytes).
bool TakeSectorTable(SPakMember* m, std::vector<uint8_t>& raw)
{
    const SPakArchive* a = m->archive;
    const uint64_t entries = uint64_t(m->sectorCount) + 1;
    const uint64_t tableBytes = entries * 4;
    if (LoadLe32(raw.data()) != tableBytes)
        m->flags |= kPakBlockEncrypted;
    if (m->flags & kPakBlockEncrypted) {
        if (m->key == 0 && !(m->flags & kPakBlockScrambled))
            m->key = DeriveKeyFromTable(raw.data(), tableBytes, a->sectorSize);
        if (!UndoSectorCipher(m, raw.data(), raw.size(), 0xFFFFFFFFu))
            return false;
    }
    // The first entry is the table's own size; anything else means a wrong
    // key or a damaged table, whose offsets must not be used.
    if (LoadLe32(raw.data()) != tableBytes)
        return false;
    if (!Resize(m->sectorTable, static_cast<size_t>(entries)))
        return false;
    for (size_t i = 0; i < entries; ++i)
        m->sectorTable[i] = LoadLe32(raw.data() + i * 4);
    m->tableLoaded = true;
    return true;
}

// Reads, undoes and checks the sector offset table of a member stored in
// sectors.
bool LoadSectorTable(SPakMember* m)
{
    const SPakArchive* a = m->archive;
    const uint64_t tableBytes = (uint64_t(m->sectorCount) + 1) * 4;
    if (m->dataPos > a->fileSize || tableBytes > a->fileSize - m->dataPos)
        return false;
    std::vector<uint8_t> raw;
    if (!Resize(raw, static_cast<size_t>(tableBytes)))
        return false;
    if (!ReadExactly(m->Fd(), m->dataPos, raw.data(), raw.size()))
        return false;
    return TakeSectorTable(m, raw);
}

// A member whose sectors are all stored whole is its offset table followed
// by the file's bytes, so its first read from the start takes both with one
// call, the bytes straight into `dest`. True when the table is loaded and
// says so for the `length` bytes now in `dest` (still enciphered when the
// member is); otherwise the caller reads the sectors as usual.
bool LoadTableWithFirstBytes(SPakMember* m, uint8_t* dest, uint32_t length)
{
    const SPakArchive* a = m->archive;
    const uint32_t ss = a->sectorSize;
    const uint32_t fileSize = m->block.fileSize;
    const uint64_t tableBytes = (uint64_t(m->sectorCount) + 1) * 4;
    if (uint64_t(m->block.storedSize) != tableBytes + fileSize || m->dataPos > a->fileSize ||
        tableBytes + length > a->fileSize - m->dataPos)
        return false;
    std::vector<uint8_t> raw;
    if (!Resize(raw, static_cast<size_t>(tableBytes)))
        return false;
    struct iovec parts[2] = {{raw.data(), raw.size()}, {dest, length}};
    const ssize_t want = static_cast<ssize_t>(raw.size() + length);
    ssize_t got;
    do
        got = ::preadv(m->Fd(), parts, 2, static_cast<off_t>(m->dataPos));
    while (got < 0 && errno == EINTR);
    if (got != want || !TakeSectorTable(m, raw))
        return false;
    for (uint64_t i = 0; i * ss < length; ++i) {
        if (m->sectorTable[i] != tableBytes + i * ss ||
            m->sectorTable[i + 1] != tableBytes + std::min<uint64_t>((i + 1) * ss, fileSize))
            return false;
    }
    return true;
}

// Reads whole sectors from the sector-aligned `start`; `length` must cover
// whole sectors or reach the end of the member. Returns the bytes produced,
// 0 on failure. Never writes more than `length` bytes to `dest`.
uint32_t ReadSectors(SPakMember* m, uint32_t start, uint8_t* dest, uint32_t length)
{
    const SPakArchive* a = m->archive;
    const uint32_t ss = a->sectorSize;
    const uint32_t fileSize = m->block.fileSize;
    if (start % ss != 0 || length == 0 || start >= fileSize)
        return 0;
    length = std::min(length, fileSize - start);
    if (length % ss != 0 && uint64_t(start) + length != fileSize)
        return 0;
    if ((m->flags & kPakBlockSectors) && !m->tableLoaded) {
        if (start == 0 && LoadTableWithFirstBytes(m, dest, length)) {
            if ((m->flags & kPakBlockEncrypted) && !UndoSectorsCipher(m, dest, length, 0))
                return 0;
            return length;
        }
        if (!m->tableLoaded && !LoadSectorTable(m))
            return 0;
    }

    const uint32_t first = start / ss;
    const uint32_t count = static_cast<uint32_t>((uint64_t(length) + ss - 1) / ss);

    const bool enciphered = (m->flags & kPakBlockEncrypted) != 0;
    if (!(m->flags & kPakBlockSectors)) {
        const uint64_t pos = m->dataPos + start;
        if (pos > a->fileSize || length > a->fileSize - pos)
            return 0;
        if (!ReadExactly(m->Fd(), pos, dest, length))
            return 0;
        if (enciphered && !UndoSectorsCipher(m, dest, length, first))
            return 0;
        return length;
    }

    // Sectors stored whole (stored size = expected size) are copies of the
    // file; consecutive ones lie back to back, so a run of them is read with
    // one call straight into `dest` and deciphered there. Any other sector
    // goes through the sector buffer on its own.
    uint32_t produced = 0;
    uint32_t runFirst = first;   // first sector of the pending run
    uint32_t runBytes = 0;       // its bytes; 0 = no run pending
    auto flushRun = [&]() {
        if (runBytes == 0)
            return true;
        if (!CanUndoCipher(m))
            return false;
        uint8_t* out = dest + produced;
        if (!ReadExactly(m->Fd(), m->dataPos + m->sectorTable[runFirst], out, runBytes))
            return false;
        if (enciphered && !UndoSectorsCipher(m, out, runBytes, runFirst))
            return false;
        produced += runBytes;
        runBytes = 0;
        return true;
    };
    for (uint32_t i = first; i < first + count; ++i) {
        const uint32_t expected = std::min<uint32_t>(ss, fileSize - i * ss);
        const uint32_t from = m->sectorTable[i], to = m->sectorTable[i + 1];
        // Every entry is checked against the sector size and the file before
        // its sector is read. The sectors before a damaged one still reach
        // `dest`, as when every sector was read on its own.
        if (to < from || to - from > ss || m->dataPos + to > a->fileSize) {
            flushRun();
            return 0;
        }
        const uint32_t stored = to - from;
        if (stored == expected) {
            if (runBytes == 0)
                runFirst = i;
            runBytes += stored;
            continue;
        }
        if (!flushRun())
            return 0;
        if (m->sectorBuffer.size() < stored && !Resize(m->sectorBuffer, stored))
            return 0;
        if (!ReadExactly(m->Fd(), m->dataPos + from, m->sectorBuffer.data(), stored))
            return 0;
        if (enciphered && !UndoSectorCipher(m, m->sectorBuffer.data(), stored, i))
            return 0;
        if (stored < expected) {
            // A packed sector must unpack to exactly its expected size.
            if (SArcDecompress(m->sectorBuffer.data(), stored, dest + produced, expected) != expected)
                return 0;
        } else {
            std::memcpy(dest + produced, m->sectorBuffer.data(), expected);
        }
        produced += expected;
    }
    if (!flushRun())
        return 0;
    return produced;
}

// Makes the cache hold the sector that starts at `sectorStart`.
bool FillCache(SPakMember* m, uint32_t sectorStart)
{
    if (m->cacheValid && m->cacheStart == sectorStart)
        return true;
    m->cacheValid = false;
    const uint32_t length = std::min(m->archive->sectorSize, m->block.fileSize - sectorStart);
    // No stored form expands data, so a sector larger than the whole
    // archive cannot be real; refuse it before allocating.
    if (length > m->archive->fileSize)
        return false;
    if (m->cache.size() < length && !Resize(m->cache, length))
        return false;
    if (ReadSectors(m, sectorStart, m->cache.data(), length) != length)
        return false;
    m->cacheValid = true;
    m->cacheStart = sectorStart;
    m->cacheLength = length;
    m->cacheOffset = 0;
    return true;
}

bool LoadAttributes(SPakArchive* a)
{
    SPakMember* m = OpenMember(a, kPakAttributesName, false);
    if (!m)
        return false;
    bool ok = false;
    do {
        uint8_t head[8];
        uint32_t got = 0;
        if (!SArcReadMember(m, head, &got, sizeof head)) {
            SetPakError(kPakErrTruncatedTable);
            break;
        }
        if (LoadLe32(head) >= kAttributesMaxVersion) {
            SetPakError(kPakErrBadArchive);
            break;
        }
        const uint32_t arrays = LoadLe32(head + 4);
        const uint32_t n = a->blockCount;
        const uint32_t fileSize = m->block.fileSize;
        // Every present array must fit the member before anything is sized.
        uint64_t need = 8;
        if (arrays & kAttrCrc)
            need += uint64_t(n) * 4;
        if (arrays & kAttrTime)
            need += uint64_t(n) * 8;
        if (arrays & kAttrMd5)
            need += uint64_t(n) * 16;
        if (arrays & kAttrVersion)
            need += uint64_t(n) * kVersionRecordSize;
        if (need > fileSize) {
            SetPakError(kPakErrTruncatedTable);
            break;
        }
        std::vector<uint8_t> body;
        if (!Resize(body, static_cast<size_t>(need - 8)))
            break;
        if (!body.empty() && !SArcReadMember(m, body.data(), &got, static_cast<uint32_t>(body.size()))) {
            SetPakError(kPakErrTruncatedTable);
            break;
        }
        const uint8_t* p = body.data();
        if (arrays & kAttrCrc) {
            if (!Resize(a->attrCrc, n))
                break;
            for (uint32_t i = 0; i < n; ++i, p += 4)
                a->attrCrc[i] = LoadLe32(p);
        }
        if (arrays & kAttrTime) {
            if (!Resize(a->attrTime, n))
                break;
            for (uint32_t i = 0; i < n; ++i, p += 8)
                a->attrTime[i] = LoadLe64(p);
        }
        if (arrays & kAttrMd5) {
            if (!Resize(a->attrMd5, n))
                break;
            for (uint32_t i = 0; i < n; ++i, p += 16)
                std::memcpy(a->attrMd5[i].data(), p, 16);
        }
        if (arrays & kAttrVersion) {
            if (!Resize(a->attrVersion, n))
                break;
            for (uint32_t i = 0; i < n; ++i, p += kVersionRecordSize) {
                SPakVersionRecord& r = a->attrVersion[i];
                r.a = LoadLe32(p);
                r.b = LoadLe32(p + 4);
                r.c = LoadLe32(p + 8);
                r.d = LoadLe32(p + 12);
                r.reserved = LoadLe32(p + 16);
            }
        }
        a->attrArrays = arrays & (kAttrCrc | kAttrTime | kAttrMd5 | kAttrVersion);
        ok = true;
    } while (false);
    delete m;
    if (!ok) {
        a->attrCrc.clear();
        a->attrTime.clear();
        a->attrMd5.clear();
        a->attrVersion.clear();
        a->attrArrays = 0;
    }
    a->hasAttributes = ok;
    return ok;
}

// Steps 2 to 8 of opening: header, tables. false with the error set.
bool LoadTables(SPakArchive* a)
{
    // The header sits at the first 512-aligned offset holding the magic.
    uint8_t raw[kHeaderSize];
    for (uint64_t pos = 0;; pos += kHeaderAlign) {
        if (ReadAt(a->fd, pos, raw, sizeof raw) != static_cast<int64_t>(sizeof raw)) {
            SetPakError(kPakErrBadArchive);
            return false;
        }
        if (LoadLe32(raw) == kMagic) {
            a->base = pos;
            break;
        }
    }
    a->header = ParseHeader(raw);
    const Header& h = a->header;
    if (h.formatVersion < kMinFormatVersion || h.headerSize != kHeaderSize) {
        SetPakError(kPakErrNotSupported);
        return false;
    }
    // A sector size beyond 32 bits is not an archive this reader can address.
    if (h.sectorShift > kMaxSectorShift) {
        SetPakError(kPakErrNotSupported);
        return false;
    }
    a->sectorSize = 512u << h.sectorShift;

    const uint64_t size = a->fileSize;
    a->hashPos = a->base + (uint64_t(h.hashOffsetHigh) << 32) + h.hashTableOffset;
    a->blockPos = a->base + (uint64_t(h.blockOffsetHigh) << 32) + h.blockTableOffset;
    if (a->hashPos > size || a->blockPos > size) {
        SetPakError(kPakErrBadArchive);
        return false;
    }
    if (h.highTableOffset != 0) {
        if (h.highTableOffset > size - a->base) {
            SetPakError(kPakErrBadArchive);
            return false;
        }
        a->highPos = a->base + h.highTableOffset;
    }

    const uint32_t hashCount = h.hashEntries;
    a->blockCount = std::min(h.blockEntries, hashCount);

    // The hash table must lie wholly inside the file before it is sized.
    const uint64_t hashBytes = uint64_t(hashCount) * kHashEntrySize;
    if (hashBytes > size - a->hashPos) {
        SetPakError(kPakErrTruncatedTable);
        return false;
    }
    std::vector<uint8_t> buf;
    if (!Resize(buf, static_cast<size_t>(hashBytes)) || !Resize(a->hashTable, hashCount) ||
        !Resize(a->blockTable, hashCount) || !Resize(a->highWords, hashCount))
        return false;
    if (!ReadExactly(a->fd, a->hashPos, buf.data(), buf.size())) {
        SetPakError(kPakErrTruncatedTable);
        return false;
    }
    // Lookups start at the index hash masked with count - 1, so the count
    // must be a power of two. It is checked once the table is known to fit:
    // a count whose table runs past the file reports the short table.
    if ((hashCount & (hashCount - 1)) != 0) {
        SetPakError(kPakErrBadArchive);
        return false;
    }
    Decipher(buf.data(), buf.size(), kHashTableKey);
    for (uint32_t i = 0; i < hashCount; ++i) {
        const uint8_t* p = buf.data() + uint64_t(i) * kHashEntrySize;
        a->hashTable[i] = {LoadLe32(p), LoadLe32(p + 4), LoadLe32(p + 8), LoadLe32(p + 12)};
    }

    // The block table may be cut short by the end of the file; the entries
    // not read stay zero (free blocks).
    const uint64_t blockBytes = uint64_t(a->blockCount) * kBlockEntrySize;
    std::fill(buf.begin(), buf.end(), 0);
    const int64_t got = a->blockCount ? ReadAt(a->fd, a->blockPos, buf.data(), static_cast<size_t>(blockBytes)) : 0;
    if (got <= 0) {
        SetPakError(kPakErrTruncatedTable);
        return false;
    }
    const size_t blockRead = static_cast<size_t>(got);
    bool enciphered = false;
    for (size_t i = 0; i + kBlockEntrySize <= blockRead; i += kBlockEntrySize)
        enciphered |= buf[i + 12] != 0;
    if (enciphered)
        Decipher(buf.data(), blockRead, kBlockTableKey);
    for (uint32_t i = 0; i < a->blockCount; ++i) {
        const uint8_t* p = buf.data() + uint64_t(i) * kBlockEntrySize;
        a->blockTable[i] = {LoadLe32(p), LoadLe32(p + 4), LoadLe32(p + 8), LoadLe32(p + 12)};
    }

    if (a->highPos != 0) {
        const size_t highBytes = size_t(a->blockCount) * 2;
        if (!ReadExactly(a->fd, a->highPos, buf.data(), highBytes)) {
            SetPakError(kPakErrTruncatedTable);
            return false;
        }
        for (uint32_t i = 0; i < a->blockCount; ++i)
            a->highWords[i] = LoadLe16(buf.data() + size_t(i) * 2);
    }
    return true;
}

} // namespace

// ---- Path hashes -----------------------------------------------------------

uint32_t SPakHashIndex(const char* text) { return text ? PathHash(text, 0) : 0; }
uint32_t SPakHashNameA(const char* text) { return text ? PathHash(text, 1) : 0; }
uint32_t SPakHashNameB(const char* text) { return text ? PathHash(text, 2) : 0; }

SPathHashes SGetPathHashes(const char* text)
{
    return {SPakHashIndex(text), SPakHashNameA(text), SPakHashNameB(text)};
}

int SNormalizePath(char* dest, size_t capacity, const char* src, int cutTrailingSlash)
{
    if (!dest || !src) {
        if (dest && capacity)
            dest[0] = '\0';
        return 0;
    }
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 >= capacity)
            return false;
        dest[n++] = c;
        return true;
    };
    bool fits = put('.') && put('/');
    const char* p = src;
    if (*p == '.')
        ++p;
    if (*p == '/' || *p == '\\')
        ++p;
    for (; fits && *p; ++p) {
        char c = *p;
        if (c == '\r' || c == '\n')
            continue;
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
        fits = put(c);
    }
    if (!fits) {
        if (capacity)
            dest[0] = '\0';
        return 0;
    }
    if (cutTrailingSlash && n > 0 && dest[n - 1] == '/')
        --n;
    dest[n] = '\0';
    return 1;
}

// ---- Archives --------------------------------------------------------------

int SArcOpenArchive(uint32_t mode, const char* path, SPakArchive** archive)
{
    if (archive)
        *archive = nullptr;
    if (!archive || !path || !*path) {
        SetPakError(kPakErrInvalidArgument);
        return 0;
    }
    SPakArchive* a = new (std::nothrow) SPakArchive;
    if (!a) {
        SetPakError(kPakErrNoMemory);
        return 0;
    }
    try {
        a->path = path;
    } catch (const std::bad_alloc&) {
        delete a;
        SetPakError(kPakErrNoMemory);
        return 0;
    }
    a->writable = (mode & 2) != 0;
    a->fd = OpenArchiveFile(a->path, a->writable);
    if (a->fd < 0) {
        delete a;
        return 0;
    }
    if (!FileSizeOf(a->fd, &a->fileSize)) {
        plat::SetLastErrorFromErrno();
        delete a;
        return 0;
    }
    if (!LoadTables(a)) {
        delete a;
        return 0;
    }
    // An archive without a usable "(attributes)" member is still an archive.
    LoadAttributes(a);
    *archive = a;
    return 1;
}

int SArcCloseArchive(SPakArchive* archive)
{
    if (!IsArchive(archive)) {
        SetPakError(kPakErrInvalidArgument);
        return 0;
    }
    delete archive;
    return 1;
}

const char* SArcGetArchivePath(const SPakArchive* archive)
{
    return IsArchive(archive) ? archive->path.c_str() : "";
}

int SArcHasMember(SPakArchive* archive, const char* name)
{
    if (!IsArchive(archive) || !name || !*name) {
        SetPakError(kPakErrInvalidArgument);
        return 0;
    }
    if (!FindEntry(archive, name)) {
        SetPakError(kPakErrNotFound);
        return 0;
    }
    return 1;
}

int SArcOpenMember(SPakArchive* archive, const char* name, SPakMember** member, int ownHandle)
{
    if (member)
        *member = nullptr;
    if (!member || !IsArchive(archive) || !name || !*name) {
        SetPakError(kPakErrInvalidArgument);
        return 0;
    }
    SPakMember* m = OpenMember(archive, name, ownHandle != 0);
    if (!m)
        return 0;
    *member = m;
    return 1;
}

int SArcCloseMember(SPakMember* member)
{
    if (!IsMember(member)) {
        SetPakError(kPakErrInvalidArgument);
        return 0;
    }
    delete member;
    return 1;
}

int SArcReadMember(SPakMember* member, void* buffer, uint32_t* countRead, uint32_t length)
{
    if (countRead)
        *countRead = 0;
    if (!IsMember(member) || (!buffer && length)) {
        SetPakError(kPakErrInvalidArgument);
        return 0;
    }
    if (length == 0)
        return 1;
    SPakMember* m = member;
    const uint32_t fileSize = m->block.fileSize;
    const uint32_t ss = m->archive->sectorSize;
    if (m->position >= fileSize) {
        SetPakError(kPakErrShortRead);
        return 0;
    }
    const uint32_t want = std::min(length, fileSize - m->position);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t pos = m->position;
    uint32_t done = 0;
    bool ok = true;

    // A partial first sector comes through the cache.
    if (pos % ss != 0) {
        const uint32_t sectorStart = pos - pos % ss;
        ok = FillCache(m, sectorStart);
        if (ok) {
            const uint32_t offset = pos - sectorStart;
            const uint32_t n = std::min(want, m->cacheLength - offset);
            std::memcpy(out, m->cache.data() + offset, n);
            m->cacheOffset = offset + n;
            done += n;
            pos += n;
        }
    }
    // Whole sectors go straight into the caller's buffer.
    if (ok && want - done > ss) {
        const uint32_t whole = (want - done) / ss * ss;
        ok = ReadSectors(m, pos, out + done, whole) == whole;
        if (ok) {
            done += whole;
            pos += whole;
        }
    }
    // The rest through the cache, which stays on that sector.
    if (ok && done < want) {
        ok = FillCache(m, pos);
        if (ok) {
            const uint32_t n = want - done;
            std::memcpy(out + done, m->cache.data(), n);
            m->cacheOffset = n;
            done += n;
            pos += n;
        }
    }
    if (!ok) {
        SetPakError(kPakErrReadFailed);
        return 0;
    }
    m->position = pos;
    if (countRead)
        *countRead = done;
    if (done < length) {
        SetPakError(kPakErrShortRead);
        return 0;
    }
    return 1;
}

uint32_t SArcSeekMember(SPakMember* member, int32_t* high, uint32_t method, int32_t distance)
{
    if (!IsMember(member) || (high && *high != 0)) {
        SetPakError(kPakErrInvalidArgument);
        return kPakInvalidPosition;
    }
    int64_t target;
    switch (method) {
    case 0: target = distance; break;
    case 1: target = int64_t(member->position) + distance; break;
    case 2: target = int64_t(member->block.fileSize) + distance; break;
    default:
        SetPakError(kPakErrInvalidArgument);
        return kPakInvalidPosition;
    }
    if (target < 0)
        target = 0;
    // The position is 32 bits and its all-ones value means failure.
    if (target >= int64_t(kPakInvalidPosition)) {
        SetPakError(kPakErrInvalidArgument);
        return kPakInvalidPosition;
    }
    const uint32_t pos = static_cast<uint32_t>(target);
    const uint32_t ss = member->archive->sectorSize;
    if (member->cacheValid && pos - pos % ss == member->cacheStart)
        member->cacheOffset = pos - member->cacheStart;
    else
        member->cacheValid = false;
    member->position = pos;
    return pos;
}

uint32_t SArcTellMember(SPakMember* member, int32_t* high)
{
    if (!IsMember(member)) {
        SetPakError(kPakErrInvalidArgument);
        return kPakInvalidPosition;
    }
    if (high)
        *high = 0;
    return member->position;
}

uint32_t SArcGetFileSize(SPakMember* member, int32_t* high)
{
    if (!IsMember(member)) {
        SetPakError(kPakErrInvalidArgument);
        return kPakInvalidPosition;
    }
    if (high)
        *high = 0;
    return member->block.fileSize;
}

int SArcGetMemberVersion(SPakMember* member, SPakVersionRecord* record)
{
    if (!IsMember(member) || !record) {
        SetPakError(kPakErrInvalidArgument);
        return 0;
    }
    if (!member->attrVersion) {
        SetPakError(kPakErrNoVersion);
        return 0;
    }
    *record = *member->attrVersion;
    return 1;
}

uint32_t SArcDecompress(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize)
{
    if (!in || !out || inSize == 0) {
        SetPakError(kPakErrInvalidArgument);
        return 0;
    }
    if (inSize == outSize) {
        std::memcpy(out, in, outSize);
        return outSize;
    }
    const uint8_t mask = in[0];
    if (mask & ~kKnownMethods) {
        SetPakError(kPakErrInvalidArgument);
        return 0;
    }
    uint32_t produced = 0;
    if (mask & kMethodPlainCopy)
        produced = std::min(inSize - 1, outSize);
    if (produced == 0) {
        SetPakError(kPakErrNothingUnpacked);
        return 0;
    }
    std::memcpy(out, in + 1, produced);
    return produced;
}
