/*
 * Checks the pack archive reader against archives that the writer tool builds at test time from
 * JSON manifests, and checks the update pack writer's names and trailer against the reader's path
 * form and the standard CRC. The anonymous namespace holds the shared helpers. Pattern makes
 * repeatable payloads. Member and Join assemble manifest text. Build runs the writer and parses
 * the "key value" lines it prints. Two small guards close archive and member handles on every exit
 * path, including an ASSERT that returns early. Most tests follow one order: write payload files,
 * Build, SArcOpenArchive, SArcOpenMember, then seek and read and compare with the payload.
 */
#include "pak/pack_archive.h"
#include "base/crc32.h"
#include "sys/last_error.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Archives here are written at test time by tools/spk_writer.py, an
// independent producer of the format, so reader and writer check each other.

namespace {

using Info = std::map<std::string, uint64_t>;

// Gives n repeatable pseudo-random bytes: the same n and seed always give the same string, and
// different seeds give different payloads. A sector read from the wrong place or in the wrong
// order therefore shows up as a mismatch.
std::string Pattern(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    // The seed only sets the starting state; every byte after that comes from repeating the step
    // on the next line.
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        // Each byte is taken from bit 23 upward of the 32-bit state, cut down to a char.
        c = static_cast<char>(x >> 23);
    }
    return s;
}

// Runs the writer on `manifest`, writing `dir/name`; returns its layout lines.
Info Build(const zktest::TempDir& dir, const std::string& name, const std::string& manifest)
{
    // A nonzero writer exit is recorded with the manifest as the message, but parsing still goes
    // on over whatever output there was.
    zktest::CommandResult r = zktest::RunTool("spk_writer.py", {"build", dir / name}, manifest);
    EXPECT_EQ(r.exitCode, 0) << manifest;
    Info info;
    std::istringstream in(r.out);
    std::string key;
    uint64_t value = 0;
    // Reads whitespace-separated word/number pairs until one fails to parse; a repeated key keeps
    // its last value. Keys that are never printed read later as 0, because std::map::operator[]
    // inserts a zero.
    while (in >> key >> value)
        info[key] = value;
    return info;
}

// One member of a manifest: `extra` is more JSON fields (without braces).
std::string Member(const std::string& name, const std::string& file, const std::string& extra = "")
{
    std::string s = "{\"name\": \"" + name + "\", \"file\": \"" + file + "\"";
    // Without extra fields the object holds only name and file. Neither name nor file is escaped,
    // so both must be plain JSON-safe text.
    if (!extra.empty())
        s += ", " + extra;
    return s + "}";
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string s;
    // The separator depends on whether the text so far is empty, so an empty vector gives "" and
    // an empty first part gets no comma after it.
    for (const std::string& p : parts)
        s += (s.empty() ? "" : ", ") + p;
    return s;
}

// Closes the archive when the scope ends. Tests build it only after a successful open, so a failed
// ASSERT later in the test still releases the handle.
struct ArchiveCloser {
    SPakArchive* a = nullptr;
    ~ArchiveCloser() { if (a) SArcCloseArchive(a); }
};

// Same as ArchiveCloser, for a member handle; SArcOpenMember writes straight into its field m.
struct MemberCloser {
    SPakMember* m = nullptr;
    ~MemberCloser() { if (m) SArcCloseMember(m); }
};

// Reads the whole member in pieces of the given sizes (cycled).
bool ReadInPieces(SPakMember* m, const std::vector<uint32_t>& pieces, std::string* out)
{
    // The member's full size is the target; the high word is not asked for. A size of 0 skips the
    // loop and returns true.
    uint32_t size = SArcGetFileSize(m, nullptr);
    out->clear();
    for (size_t i = 0; out->size() < size; ++i) {
        // Piece sizes repeat in a cycle and the last one is clamped to what remains, so pieces
        // must not be empty because of the modulo. For 1600 bytes and {10, 600, 1, 511, 1025} the
        // reads are 10, 600, 1, 511 and 478.
        uint32_t want = std::min<uint32_t>(pieces[i % pieces.size()], size - static_cast<uint32_t>(out->size()));
        std::string buf(want, '\0');
        uint32_t got = 0;
        // A failed or short piece stops at once with false, leaving the bytes read so far in out.
        if (!SArcReadMember(m, buf.data(), &got, want) || got != want)
            return false;
        *out += buf;
    }
    return true;
}

// One stored form of a member: tag goes into member and file names, and fields are the manifest
// fields that select the form.
struct Variant {
    const char* tag;
    const char* fields;
};

// Seven forms: plain, sector-compressed, enciphered with and without sectors, the scrambled cipher
// of both, and a cipher with its flag left out. EveryFormAtBothBases crosses each of them with
// every size in kSizes.
const Variant kVariants[] = {
    {"plain", "\"compressed\": false"},
    {"sectors", "\"compressed\": true"},
    {"cipher", "\"compressed\": true, \"encrypt\": true"},
    {"cipherspan", "\"compressed\": false, \"encrypt\": true"},
    {"scramble", "\"compressed\": true, \"encrypt\": true, \"scramble\": true"},
    {"scramblespan", "\"compressed\": false, \"encrypt\": true, \"scramble\": true"},
    {"nokeyflag", "\"compressed\": true, \"cipher_without_flag\": true"},
};

// The sizes sit around the 512-byte sector: empty, tiny, one below, at and one above a sector, two
// sectors, and 1600 and 5000, which both end in a short last sector.
const size_t kSizes[] = {0, 1, 3, 511, 512, 513, 1024, 1600, 5000};

} // namespace

TEST(PakPathHash, AgreesWithWriterAndFoldsAsciiCaseOnly)
{
    // The names include a non-ASCII byte path and a backslash, which are hashed exactly as given
    // and not normalized.
    const std::vector<std::string> names = {
        "./settings/item.txt", "(attributes)", "a", "./Scripts/Main.LUA",
        "\xB5\xC0\xBE\xDF/\xC3\xFB.txt", "./x y/z\\w.ini",
    };
    std::vector<std::string> args = {"hash"};
    args.insert(args.end(), names.begin(), names.end());
    // The writer prints three numbers per name in argument order: index hash, name hash A and name
    // hash B.
    zktest::CommandResult r = zktest::RunTool("spk_writer.py", args);
    ASSERT_EQ(r.exitCode, 0);
    std::istringstream in(r.out);
    for (const std::string& n : names) {
        uint32_t i = 0, a = 0, b = 0;
        // ASSERT stops the loop if the writer printed fewer lines than there are names.
        ASSERT_TRUE(in >> i >> a >> b) << n;
        EXPECT_EQ(SPakHashIndex(n.c_str()), i) << n;
        EXPECT_EQ(SPakHashNameA(n.c_str()), a) << n;
        EXPECT_EQ(SPakHashNameB(n.c_str()), b) << n;
        // The bundled SGetPathHashes must give the same three values as the separate functions.
        SPathHashes h = SGetPathHashes(n.c_str());
        EXPECT_EQ(h.index, i);
        EXPECT_EQ(h.nameA, a);
        EXPECT_EQ(h.nameB, b);
    }
    EXPECT_EQ(SPakHashNameA("./ITEM.TXT"), SPakHashNameA("./item.txt"));
    // The "./" prefix is part of the hashed text, so two spellings of one path hash differently
    // unless they are normalized first.
    EXPECT_NE(SPakHashNameA("./item.txt"), SPakHashNameA("item.txt"));
    // Bytes above 0x7F are not case-mapped: 0xE0 and 0xC0 stay different.
    EXPECT_NE(SPakHashNameA("\xE0"), SPakHashNameA("\xC0"));
}

TEST(PakNormalizePath, PackFormAndCapacity)
{
    // src is the input path; cut, when 1, drops the trailing slash of the result, even the one of
    // a bare "./", so "" with cut 1 gives ".". Cut 0 keeps it.
    struct Case {
        const char* src;
        int cut;
        const char* expected;
    } cases[] = {
        {"Settings\\Item\\A.TXT", 0, "./settings/item/a.txt"},
        {"./scripts/x.lua", 0, "./scripts/x.lua"},
        {"/x", 0, "./x"},
        {".x", 0, "./x"},
        {"dir/", 1, "./dir"},
        {"dir/", 0, "./dir/"},
        {"", 1, "."},
        {"", 0, "./"},
        {"a\r\nb", 0, "./ab"},
        {"\xC4\xE3/\xCA\xC7", 0, "./\xC4\xE3/\xCA\xC7"},  // not lowered
    };
    // Every case must succeed in 256 bytes: backslashes become slashes, ASCII letters are lowered,
    // one leading "/" or "." becomes "./", and CR and LF are removed.
    for (const Case& c : cases) {
        char buf[256];
        ASSERT_EQ(SNormalizePath(buf, sizeof buf, c.src, c.cut), 1) << c.src;
        EXPECT_STREQ(buf, c.expected) << c.src;
    }
    char buf[8];
    // A null source or a null buffer fails with 0.
    EXPECT_EQ(SNormalizePath(buf, sizeof buf, nullptr, 0), 0);
    EXPECT_EQ(SNormalizePath(nullptr, 8, "a", 0), 0);
    // "./abcde" needs 8 bytes with its terminator; one more character does
    // not fit and gives an empty text rather than a cut path.
    EXPECT_EQ(SNormalizePath(buf, sizeof buf, "abcde", 0), 1);
    EXPECT_STREQ(buf, "./abcde");
    EXPECT_EQ(SNormalizePath(buf, sizeof buf, "abcdef", 0), 0);
    EXPECT_STREQ(buf, "");
    // A 2-byte buffer is refused even when the cut result would be only "." and its terminator.
    EXPECT_EQ(SNormalizePath(buf, 2, "", 1), 0);
    EXPECT_EQ(SNormalizePath(buf, 0, "a", 0), 0);
}

// Every stored form, at header offsets 0 and 1024, read whole and in pieces
// that cross sector boundaries.
TEST(PakArchiveRead, EveryFormAtBothBases)
{
    zktest::TempDir dir;
    std::vector<std::string> members;
    std::map<std::string, std::string> expected;
    // 7 forms times 9 sizes gives 63 members. Each payload's seed adds the size to the number of
    // members made so far, so no two payloads are the same.
    for (const Variant& v : kVariants) {
        for (size_t size : kSizes) {
            std::string name = std::string("./m/") + v.tag + "_" + std::to_string(size) + ".bin";
            std::string file = dir / (std::string(v.tag) + std::to_string(size));
            expected[name] = Pattern(size, static_cast<unsigned>(size + expected.size()));
            zktest::WriteFile(file, expected[name]);
            members.push_back(Member(name, file, v.fields));
        }
    }
    for (int base : {0, 1024}) {
        SCOPED_TRACE(base);
        // Each base gives a fresh a.spk in the same directory, built from the same member list.
        std::string manifest = "{\"header_offset\": " + std::to_string(base) +
                               ", \"prefix_fill\": 83, \"attributes\": {}, \"members\": [" + Join(members) + "]}";
        Info info = Build(dir, "a.spk", manifest);
        // The writer reports where the header ended up; the reader must find it there without
        // being told.
        ASSERT_EQ(info["base"], static_cast<uint64_t>(base));

        SPakArchive* a = nullptr;
        ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1) << plat::GetLastError();
        ArchiveCloser closeA{a};
        for (const auto& [name, data] : expected) {
            SCOPED_TRACE(name);
            EXPECT_EQ(SArcHasMember(a, name.c_str()), 1);
            MemberCloser m;
            // The last argument 1 opens the member with its own file handle.
            ASSERT_EQ(SArcOpenMember(a, name.c_str(), &m.m, 1), 1) << plat::GetLastError();
            ASSERT_EQ(SArcGetFileSize(m.m, nullptr), data.size());

            std::string whole(data.size(), '\0');
            // got starts at 7, so a read that leaves it untouched cannot pass by chance.
            uint32_t got = 7;
            EXPECT_EQ(SArcReadMember(m.m, whole.data(), &got, static_cast<uint32_t>(whole.size())), 1);
            EXPECT_EQ(got, data.size());
            EXPECT_TRUE(whole == data);

            // The three patterns cross sector edges in different ways: mixed sizes, 513-byte steps
            // that slide one byte further each sector, and a two-sector piece followed by 7 bytes.
            for (const std::vector<uint32_t>& pieces :
                 {std::vector<uint32_t>{10, 600, 1, 511, 1025}, std::vector<uint32_t>{513},
                  std::vector<uint32_t>{1024, 7}}) {
                // Method 0 seeks from the start. The call returns the new position, so rewinding
                // to 0 must return 0 before each pattern.
                ASSERT_EQ(SArcSeekMember(m.m, nullptr, 0, 0), 0u);
                std::string read;
                EXPECT_TRUE(ReadInPieces(m.m, pieces, &read));
                EXPECT_TRUE(read == data) << pieces.size();
            }
        }
    }
}

TEST(PakArchiveRead, SectorCacheAndDirectReadsAgree)
{
    // With 512-byte sectors: 10 bytes at 500 come from the cached sector 0;
    // 600 bytes at 500 are 12 cached bytes, sector 1 straight into the
    // buffer and 76 bytes of sector 2 through the cache.
    zktest::TempDir dir;
    const std::string data = Pattern(2000, 9);
    zktest::WriteFile(dir / "d", data);
    Build(dir, "a.spk", "{\"members\": [" + Member("./d.bin", dir / "d", "\"encrypt\": true") + "]}");
    SPakArchive* a = nullptr;
    ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1);
    ArchiveCloser closeA{a};
    MemberCloser m;
    // Opened with 0, so no own handle: the member reads through the archive's handle.
    ASSERT_EQ(SArcOpenMember(a, "./d.bin", &m.m, 0), 1);

    struct Step {
        int32_t seek;
        uint32_t length;
    } steps[] = {{500, 10}, {500, 600}, {1100, 12}, {1090, 5}, {0, 2000}, {1023, 2}, {1536, 464}};
    for (const Step& s : steps) {
        ASSERT_EQ(SArcSeekMember(m.m, nullptr, 0, s.seek), static_cast<uint32_t>(s.seek));
        std::string buf(s.length, '\0');
        uint32_t got = 0;
        ASSERT_EQ(SArcReadMember(m.m, buf.data(), &got, s.length), 1) << s.seek;
        EXPECT_EQ(got, s.length);
        EXPECT_TRUE(buf == data.substr(s.seek, s.length)) << s.seek << "+" << s.length;
        // After a read the position must be exactly the seek target plus the length read.
        EXPECT_EQ(SArcTellMember(m.m, nullptr), s.seek + s.length);
    }
}

TEST(PakArchiveRead, LargerSectorsPlainBlockTableAndHighWords)
{
    zktest::TempDir dir;
    const std::string data = Pattern(5000, 3);
    zktest::WriteFile(dir / "d", data);
    // The 4 KiB case elsewhere uses shift 3, so shift 2 gives 2048-byte sectors here. The header
    // sits at 512, the block table is unenciphered, and a high word table is present. One member
    // is enciphered and sector-compressed; the other is plain from the same data.
    Build(dir, "a.spk",
          "{\"header_offset\": 512, \"sector_shift\": 2, \"block_table_plain\": true, "
          "\"high_word_table\": true, \"members\": [" +
              Member("./a.bin", dir / "d", "\"encrypt\": true") + ", " +
              Member("./b.bin", dir / "d", "\"compressed\": false") + "]}");
    SPakArchive* a = nullptr;
    ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1) << plat::GetLastError();
    ArchiveCloser closeA{a};
    for (const char* name : {"./a.bin", "./b.bin"}) {
        MemberCloser m;
        ASSERT_EQ(SArcOpenMember(a, name, &m.m, 0), 1) << name;
        std::string read;
        // 5000 bytes come in pieces of 100, 3000 and 1900 (2047 clamped), and each piece crosses a
        // 2048-byte edge in a different place.
        EXPECT_TRUE(ReadInPieces(m.m, {100, 3000, 2047}, &read)) << name;
        EXPECT_TRUE(read == data) << name;
    }
}

TEST(PakArchiveLookup, NamesDeletedSlotsFreeBlocksAndFlags)
{
    zktest::TempDir dir;
    zktest::WriteFile(dir / "d", "payload");
    // A small table: eight names in eight slots, so probes wrap around and
    // a missing name walks the whole table.
    std::string manifest = "{\"hash_entries\": 8, \"deleted\": [\"./gone.txt\", \"./gone2.txt\"], \"members\": [" +
                           Join({Member("./item.txt", dir / "d"), Member("./free.txt", dir / "d", "\"free\": true"),
                                 Member("./odd.txt", dir / "d", "\"extra_flags\": 256"),
                                 Member("./k1.txt", dir / "d"), Member("./k2.txt", dir / "d"),
                                 Member("./k3.txt", dir / "d")}) +
                           "]}";
    Build(dir, "a.spk", manifest);
    SPakArchive* a = nullptr;
    ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1) << plat::GetLastError();
    ArchiveCloser closeA{a};

    // has is what SArcHasMember returns, opens is what SArcOpenMember returns, and error is the
    // last error expected when the open fails.
    struct Case {
        const char* name;
        int has;
        int opens;
        uint32_t error;
    } cases[] = {
        {"./item.txt", 1, 1, 0},
        {"./ITEM.TXT", 1, 1, 0},       // letter case does not matter
        {"item.txt", 0, 0, kPakErrNotFound},  // but the "./" does
        {"./k3.txt", 1, 1, 0},
        {"./gone.txt", 0, 0, kPakErrNotFound},
        {"./missing.txt", 0, 0, kPakErrNotFound},
        {"./free.txt", 1, 0, kPakErrNotFound},  // its block holds no member
        {"./odd.txt", 1, 0, kPakErrNotSupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SArcHasMember(a, c.name), c.has);
        // The handle starts non-null, so a failed open must set it to nullptr and must not leave
        // it untouched.
        SPakMember* m = reinterpret_cast<SPakMember*>(1);
        // The last error is cleared so that a failing case can only pass if this open set the
        // error itself.
        plat::SetLastError(0);
        EXPECT_EQ(SArcOpenMember(a, c.name, &m, 0), c.opens);
        if (c.opens) {
            ASSERT_NE(m, nullptr);
            std::string buf(7, '\0');
            // A null count pointer is allowed when only success matters.
            EXPECT_EQ(SArcReadMember(m, buf.data(), nullptr, 7), 1);
            EXPECT_EQ(buf, "payload");
            EXPECT_EQ(SArcCloseMember(m), 1);
        } else {
            EXPECT_EQ(m, nullptr);
            EXPECT_EQ(plat::GetLastError(), c.error);
        }
    }
}

TEST(PakArchiveMember, SeekTellAndReadsPastTheEnd)
{
    zktest::TempDir dir;
    const std::string data = Pattern(1000, 5);
    zktest::WriteFile(dir / "d", data);
    Build(dir, "a.spk", "{\"members\": [" + Member("./d.bin", dir / "d") + "]}");
    SPakArchive* a = nullptr;
    ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1);
    ArchiveCloser closeA{a};
    MemberCloser m;
    ASSERT_EQ(SArcOpenMember(a, "./d.bin", &m.m, 0), 1);

    // high starts at 5 so the test can see that it is overwritten with 0 for a member under 4 GiB.
    int32_t high = 5;
    EXPECT_EQ(SArcGetFileSize(m.m, &high), 1000u);
    EXPECT_EQ(high, 0);
    struct Case {
        uint32_t method;
        int32_t distance;
        uint32_t expected;
    } cases[] = {
        {0, 100, 100}, {1, 50, 150}, {1, -200, 0}, {2, -1, 999}, {2, 24, 1024}, {0, -5, 0},
        {3, 0, kPakInvalidPosition},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SArcSeekMember(m.m, nullptr, c.method, c.distance), c.expected) << c.method << " " << c.distance;
        // After a rejected seek nothing is said of the position, so tell is compared only after
        // the valid ones.
        if (c.expected != kPakInvalidPosition) {
            EXPECT_EQ(SArcTellMember(m.m, nullptr), c.expected);
        }
    }
    high = 1;
    // A nonzero high word in the distance is refused with kPakErrInvalidArgument, even though the
    // low distance is 0.
    EXPECT_EQ(SArcSeekMember(m.m, &high, 0, 0), kPakInvalidPosition);
    EXPECT_EQ(plat::GetLastError(), kPakErrInvalidArgument);

    // Reading across the end stores what was read and reports a short read.
    ASSERT_EQ(SArcSeekMember(m.m, nullptr, 2, -10), 990u);
    // The buffer is prefilled with 'x' to show that only the 10 bytes read are written and the
    // other 40 stay as they were.
    std::string buf(50, 'x');
    uint32_t got = 0;
    EXPECT_EQ(SArcReadMember(m.m, buf.data(), &got, 50), 0);
    EXPECT_EQ(plat::GetLastError(), kPakErrShortRead);
    EXPECT_EQ(got, 10u);
    EXPECT_TRUE(buf.substr(0, 10) == data.substr(990));
    EXPECT_EQ(buf.substr(10), std::string(40, 'x'));
    // At and past the end nothing is read.
    got = 9;
    EXPECT_EQ(SArcReadMember(m.m, buf.data(), &got, 1), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(plat::GetLastError(), kPakErrShortRead);
    // A read of 0 bytes succeeds anywhere.
    EXPECT_EQ(SArcReadMember(m.m, buf.data(), &got, 0), 1);
}

TEST(PakArchiveAttributes, VersionRecords)
{
    zktest::TempDir dir;
    zktest::WriteFile(dir / "d", "x");
    const std::string members = Join({Member("./a.txt", dir / "d", "\"version\": [1, 2, 3, 4]"),
                                       Member("./b.txt", dir / "d", "\"version\": [5, 6, 7, 8]")});
    // attributes is the manifest value for the attributes member; hasVersion says whether member b
    // must report a version record.
    struct Case {
        const char* attributes;
        bool hasVersion;
    } cases[] = {
        {"{}", true},
        {"{\"compressed\": true, \"encrypt\": true}", true},
        {"{\"arrays\": 8}", true},
        {"{\"arrays\": 7}", false},          // no version array
        {"{\"version\": 101}", false},       // attributes too new: dropped
        {"null", false},                     // no attributes member
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Every case rebuilds a.spk in place with the same two members and only the attributes
        // changed.
        Build(dir, "a.spk", std::string("{\"attributes\": ") + c.attributes + ", \"members\": [" + members + "]}");
        SPakArchive* a = nullptr;
        ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1) << plat::GetLastError();
        ArchiveCloser closeA{a};
        MemberCloser m;
        // Member b is used so that the record checked is the second member's (5, 6, 7, 8) and not
        // the first one's.
        ASSERT_EQ(SArcOpenMember(a, "./b.txt", &m.m, 0), 1);
        SPakVersionRecord v;
        if (c.hasVersion) {
            ASSERT_EQ(SArcGetMemberVersion(m.m, &v), 1);
            EXPECT_EQ(v.a, 5u);
            EXPECT_EQ(v.b, 6u);
            EXPECT_EQ(v.c, 7u);
            EXPECT_EQ(v.d, 8u);
        } else {
            // With no usable records the call fails with kPakErrNoVersion, not with a generic
            // error.
            EXPECT_EQ(SArcGetMemberVersion(m.m, &v), 0);
            EXPECT_EQ(plat::GetLastError(), kPakErrNoVersion);
        }
    }
}

TEST(PakArchiveAttributes, ShortAttributesMemberIsDropped)
{
    // Arrays announced for every block but the member cut short: the archive
    // opens without version records.
    zktest::TempDir dir;
    zktest::WriteFile(dir / "d", "x");
    // The string is built with an explicit length of 8 so its embedded zero bytes are kept,
    // followed by 20 bytes of value 1.
    zktest::WriteFile(dir / "attr", std::string("\x64\0\0\0\x08\0\0\0", 8) + std::string(20, '\1'));
    Build(dir, "a.spk",
          "{\"members\": [" + Join({Member("./a.txt", dir / "d"), Member("./b.txt", dir / "d"),
                                    Member("(attributes)", dir / "attr")}) + "]}");
    SPakArchive* a = nullptr;
    ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1);
    ArchiveCloser closeA{a};
    MemberCloser m;
    ASSERT_EQ(SArcOpenMember(a, "./a.txt", &m.m, 0), 1);
    SPakVersionRecord v;
    EXPECT_EQ(SArcGetMemberVersion(m.m, &v), 0);
    EXPECT_EQ(plat::GetLastError(), kPakErrNoVersion);
}

TEST(PakArchiveOpen, DamagedHeadersAndTables)
{
    zktest::TempDir dir;
    zktest::WriteFile(dir / "d", Pattern(700, 1));
    const std::string members = Join({Member("./a.bin", dir / "d"), Member("./b.bin", dir / "d")});
    struct Case {
        const char* what;
        const char* fields;
        uint32_t error;
        // cutTail is how many bytes are cut off the end of the built archive before it is opened;
        // 0 leaves it whole.
        uint64_t cutTail = 0;
    } cases[] = {
        {"truncated header", "\"truncate\": 40", kPakErrBadArchive},
        {"header cut after base", "\"header_offset\": 1024, \"truncate\": 1080", kPakErrBadArchive},
        {"no magic", "\"header\": {\"magic\": 0}", kPakErrBadArchive},
        {"header size 64", "\"header\": {\"header_size\": 64}", kPakErrNotSupported},
        {"format version 2", "\"header\": {\"format_version\": 2}", kPakErrNotSupported},
        {"sector shift past 32 bits", "\"header\": {\"sector_shift\": 40}", kPakErrNotSupported},
        // The table size is checked first: a count whose table runs past
        // the file is a short table whatever the count.
        {"hash count not a power of two", "\"header\": {\"hash_entries\": 6}", kPakErrBadArchive},
        {"hash count not a power of two past the file", "\"header\": {\"hash_entries\": 1000}",
         kPakErrTruncatedTable},
        // 2^28 entries of 16 bytes is 4 GiB, 0 in 32-bit arithmetic.
        {"hash count too large", "\"header\": {\"hash_entries\": 268435456}", kPakErrTruncatedTable},
        {"hash count past the file", "\"header\": {\"hash_entries\": 1024}", kPakErrTruncatedTable},
        {"hash count 0", "\"header\": {\"hash_entries\": 0}", kPakErrTruncatedTable},
        {"block count 0", "\"header\": {\"block_entries\": 0}", kPakErrTruncatedTable},
        {"hash table past the end", "\"header\": {\"hash_table_offset\": 100000}", kPakErrBadArchive},
        {"hash table high word", "\"header\": {\"hash_offset_high\": 1}", kPakErrBadArchive},
        {"block table past the end", "\"header\": {\"block_table_offset\": 100000}", kPakErrBadArchive},
        {"block table high word", "\"header\": {\"block_offset_high\": 65535}", kPakErrBadArchive},
        {"high word table past the end", "\"header\": {\"high_table_offset\": 18446744073709551615}",
         kPakErrBadArchive},
        // One byte cut off the end: the last high word is incomplete.
        {"short high word table", "\"high_word_table\": true", kPakErrTruncatedTable, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case's fields override what the writer would normally produce, and the two members
        // stay the same.
        Info info = Build(dir, "a.spk", std::string("{") + c.fields + ", \"members\": [" + members + "]}");
        if (c.cutTail) {
            // The writer's reported file_size is where the cut is measured from.
            ASSERT_EQ(::truncate((dir / "a.spk").c_str(), static_cast<off_t>(info["file_size"] - c.cutTail)), 0);
        }
        // The handle starts non-null, so a failed open must set it to nullptr.
        SPakArchive* a = reinterpret_cast<SPakArchive*>(1);
        plat::SetLastError(0);
        EXPECT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 0);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(plat::GetLastError(), c.error);
    }
}

TEST(PakArchiveOpen, ToleratedOddities)
{
    zktest::TempDir dir;
    const std::string data = Pattern(700, 2);
    zktest::WriteFile(dir / "d", data);
    const std::string members = Join({Member("./a.bin", dir / "d"), Member("./b.bin", dir / "d")});

    // More block entries than hash entries: cut to the hash count.
    Build(dir, "a.spk", "{\"hash_entries\": 4, \"header\": {\"block_entries\": 1000}, \"members\": [" + members + "]}");
    SPakArchive* a = nullptr;
    ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1) << plat::GetLastError();
    SPakMember* m = nullptr;
    EXPECT_EQ(SArcOpenMember(a, "./b.bin", &m, 0), 1);
    // Both handles are closed by hand here because a is reused by the next open below.
    EXPECT_EQ(SArcCloseMember(m), 1);
    EXPECT_EQ(SArcCloseArchive(a), 1);

    // A block table cut by the end of the file: the entries not read are
    // free blocks. A block index at or above the block count is not found.
    Info info = Build(dir, "a.spk", "{\"block_table_plain\": true, \"members\": [" + members + "]}");
    // The file is cut 20 bytes into the block table, so only a.bin's entry is still there.
    ASSERT_EQ(::truncate((dir / "a.spk").c_str(), static_cast<off_t>(info["block_table_pos"] + 20)), 0);
    ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1) << plat::GetLastError();
    ArchiveCloser closeA{a};
    MemberCloser first;
    ASSERT_EQ(SArcOpenMember(a, "./a.bin", &first.m, 0), 1);
    std::string buf(700, '\0');
    EXPECT_EQ(SArcReadMember(first.m, buf.data(), nullptr, 700), 1);
    EXPECT_TRUE(buf == data);
    SPakMember* other = nullptr;
    // b.bin's block entry was cut off and counts as free, so its open fails as not found.
    EXPECT_EQ(SArcOpenMember(a, "./b.bin", &other, 0), 0);
    EXPECT_EQ(plat::GetLastError(), kPakErrNotFound);

    // Only one block entry is declared. b.bin's hash slot is still there, so SArcHasMember reports
    // 1, but its block index is at or above the count, so the open fails.
    Build(dir, "c.spk", "{\"header\": {\"block_entries\": 1}, \"members\": [" + members + "]}");
    SPakArchive* c = nullptr;
    ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "c.spk").c_str(), &c), 1);
    EXPECT_EQ(SArcHasMember(c, "./b.bin"), 1);
    EXPECT_EQ(SArcOpenMember(c, "./b.bin", &other, 0), 0);
    EXPECT_EQ(plat::GetLastError(), kPakErrNotFound);
    // Closed by hand, since only a has a guard.
    SArcCloseArchive(c);
}

// Members whose stored form is damaged open, but reading them fails with
// 31003 and never returns bytes that were not read from the archive.
TEST(PakArchiveMember, DamagedMembersFailToRead)
{
    zktest::TempDir dir;
    const std::string data = Pattern(1500, 4);  // three sectors: 512, 512, 476
    zktest::WriteFile(dir / "d", data);
    struct Case {
        const char* what;
        const char* fields;
        // Before reading, the member is opened with its own handle and the good prefix is read
        // from offset 0.
        uint32_t goodPrefix;  // bytes that still read fine from the start
        const char* archive = "";  // manifest fields of the archive
    } cases[] = {
        {"sector offset far past the end", "\"sector_table_patch\": {\"2\": 2147483647}", 512},
        {"last offset wrapping", "\"sector_table_patch\": {\"3\": 4294967295}", 1024},
        // One 4 KiB sector whose end lies past the file, within the sector size.
        {"sector end past the file", "\"sector_table_patch\": {\"1\": 4000}", 0, "\"sector_shift\": 3, "},
        {"offsets going backwards", "\"sector_table_patch\": {\"2\": 20}", 512},
        {"stored sector above the sector size", "\"sector_table_patch\": {\"1\": 600}", 0},
        {"first offset wrong", "\"sector_table_patch\": {\"0\": 20}", 0},
        {"first offset wrong, enciphered", "\"encrypt\": true, \"sector_table_patch\": {\"0\": 20}", 0},
        {"sector shorter than expected", "\"packed_sectors\": {\"1\": {\"mask\": 64, \"drop\": 2}}", 512},
        {"short sector, enciphered", "\"encrypt\": true, \"packed_sectors\": {\"2\": {\"mask\": 64}}", 1024},
        {"unknown method bits", "\"packed_sectors\": {\"0\": {\"mask\": 72}}", 0},
        {"data offset past the end", "\"block\": {\"data_offset\": 4294967040}", 0},
        {"data offset past the end, span", "\"compressed\": false, \"block\": {\"data_offset\": 4294967040}", 0},
        {"high word past the end", "\"high_word\": 1", 0, "\"high_word_table\": true, "},
        {"file size beyond the data, span", "\"compressed\": false, \"block\": {\"file_size\": 4294967295}", 1024},
        {"file size beyond the data", "\"block\": {\"file_size\": 4294967295}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // c.archive ends with ", " when it is not empty, so it can go in front of "members".
        Build(dir, "a.spk", std::string("{") + c.archive + "\"members\": [" + Member("./d.bin", dir / "d", c.fields) + "]}");
        SPakArchive* a = nullptr;
        ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1) << plat::GetLastError();
        ArchiveCloser closeA{a};
        MemberCloser m;
        ASSERT_EQ(SArcOpenMember(a, "./d.bin", &m.m, 1), 1) << plat::GetLastError();
        const uint32_t size = SArcGetFileSize(m.m, nullptr);

        if (c.goodPrefix) {
            std::string head(c.goodPrefix, '\0');
            EXPECT_EQ(SArcReadMember(m.m, head.data(), nullptr, c.goodPrefix), 1);
            EXPECT_TRUE(head == data.substr(0, c.goodPrefix));
        }
        const uint32_t at = SArcTellMember(m.m, nullptr);
        // Capped at 2000 because a patched file size of 4294967295 would otherwise ask for almost
        // 4 GiB.
        const uint32_t want = std::min<uint32_t>(size - at, 2000);
        std::string rest(want, '\x5A');
        // got starts at 1234, so a failed read must report 0 bytes and must not leave it
        // untouched.
        uint32_t got = 1234;
        plat::SetLastError(0);
        EXPECT_EQ(SArcReadMember(m.m, rest.data(), &got, want), 0);
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(plat::GetLastError(), kPakErrReadFailed);
        // A failed read does not move the position.
        EXPECT_EQ(SArcTellMember(m.m, nullptr), at);
        // Starting 10 bytes before the damage, with at most 600 bytes asked for, the read must
        // fail as a whole: got is 0 and the position stays at at-10.
        if (at >= 10) {
            // Good bytes before the damage do not count either.
            ASSERT_EQ(SArcSeekMember(m.m, nullptr, 0, static_cast<int32_t>(at - 10)), at - 10);
            got = 1234;
            EXPECT_EQ(SArcReadMember(m.m, rest.data(), &got, std::min<uint32_t>(want + 10, 600)), 0);
            EXPECT_EQ(got, 0u);
            EXPECT_EQ(SArcTellMember(m.m, nullptr), at - 10);
        }
        // Reads one byte at a time also fail at the damaged sector.
        bool failed = false;
        // Reads byte by byte from wherever the position now is and stops at the first failure.
        // Good bytes before the damage may still read fine; what matters is that some byte within
        // want fails.
        for (uint32_t i = 0; i < want && !failed; ++i) {
            char ch = 0;
            failed = SArcReadMember(m.m, &ch, &got, 1) == 0;
        }
        EXPECT_TRUE(failed);
    }
}

TEST(PakArchiveMember, DecompressMethods)
{
    const uint8_t in[] = {0x40, 'a', 'b', 'c'};
    uint8_t out[8] = {};
    struct Case {
        std::vector<uint8_t> input;
        uint32_t outSize;
        uint32_t produced;
        uint32_t error;
    } cases[] = {
        {{1, 2, 3}, 3, 3, 0},                        // equal sizes: stored as is
        {{0x40, 'a', 'b', 'c'}, 8, 3, 0},            // plain copy
        {{0x40, 'a', 'b', 'c'}, 2, 2, 0},            // bounded by the output
        {{0x41, 'a', 'b'}, 8, 0, kPakErrInvalidArgument},
        {{0x00, 'a', 'b'}, 8, 0, kPakErrNothingUnpacked},
        {{0x40}, 8, 0, kPakErrNothingUnpacked},
    };
    for (const Case& c : cases) {
        // Cleared so that the success cases must leave the error at 0.
        plat::SetLastError(0);
        EXPECT_EQ(SArcDecompress(c.input.data(), static_cast<uint32_t>(c.input.size()), out, c.outSize), c.produced);
        EXPECT_EQ(plat::GetLastError(), c.error);
    }
    // The copy is checked for content as well as count, with a fresh 8-byte output.
    EXPECT_EQ(SArcDecompress(in, sizeof in, out, 8), 3u);
    EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
}

TEST(PakArchiveOpen, ArgumentsFilesAndHandles)
{
    zktest::TempDir dir;
    SPakArchive* a = reinterpret_cast<SPakArchive*>(1);
    EXPECT_EQ(SArcOpenArchive(kPakOpenRead, nullptr, &a), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(plat::GetLastError(), kPakErrInvalidArgument);
    EXPECT_EQ(SArcOpenArchive(kPakOpenRead, "", &a), 0);
    EXPECT_EQ(plat::GetLastError(), kPakErrInvalidArgument);
    // A missing file passes on the platform's file-not-found code, not a pack error.
    EXPECT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "none.spk").c_str(), &a), 0);
    EXPECT_EQ(plat::GetLastError(), plat::kErrFileNotFound);
    EXPECT_EQ(SArcCloseArchive(nullptr), 0);
    EXPECT_EQ(plat::GetLastError(), kPakErrInvalidArgument);
    EXPECT_EQ(SArcCloseMember(nullptr), 0);
    EXPECT_EQ(SArcHasMember(nullptr, "./a"), 0);
    EXPECT_EQ(plat::GetLastError(), kPakErrInvalidArgument);
    // Tell on a null member returns kPakInvalidPosition and not a position.
    EXPECT_EQ(SArcTellMember(nullptr, nullptr), kPakInvalidPosition);
    SPakVersionRecord v;
    EXPECT_EQ(SArcGetMemberVersion(nullptr, &v), 0);
    EXPECT_EQ(plat::GetLastError(), kPakErrInvalidArgument);
    // A file that is all zeros has no header at any 512-byte step.
    zktest::WriteFile(dir / "zeros.spk", std::string(4096, '\0'));
    EXPECT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "zeros.spk").c_str(), &a), 0);
    EXPECT_EQ(plat::GetLastError(), kPakErrBadArchive);

    const std::string data = Pattern(3000, 6);
    zktest::WriteFile(dir / "d", data);
    // Built under a name in mixed case so that the open below must match it case-insensitively
    // through a backslash separator.
    Build(dir, "Pack.SPK", "{\"members\": [" + Member("./d.bin", dir / "d", "\"encrypt\": true") + "]}");
    // The archive name is matched the loose-file way.
    ASSERT_EQ(SArcOpenArchive(kPakOpenReadWrite, (dir.path() + "\\pack.spk").c_str(), &a), 1);
    ArchiveCloser closeA{a};
    // An empty member name is an invalid argument and not merely not found.
    EXPECT_EQ(SArcHasMember(a, ""), 0);
    EXPECT_EQ(plat::GetLastError(), kPakErrInvalidArgument);
    SPakMember* m = nullptr;
    EXPECT_EQ(SArcOpenMember(a, nullptr, &m, 0), 0);
    EXPECT_EQ(plat::GetLastError(), kPakErrInvalidArgument);

    // Members with handles of their own read from several threads at once.
    std::vector<std::thread> threads;
    // A vector of int and not of bool, so each thread writes its own element without touching bits
    // shared with the others.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        // Each thread opens its own handle, reads the whole member 20 times in pieces of 37, 137,
        // 237 or 337 bytes alternating with 512, and compares every round with the data.
        threads.emplace_back([&, t] {
            SPakMember* own = nullptr;
            // If the open fails, ok[t] stays 0 and the check after join fails.
            if (!SArcOpenMember(a, "./d.bin", &own, 1))
                return;
            std::string read;
            bool good = true;
            for (int round = 0; round < 20 && good; ++round) {
                SArcSeekMember(own, nullptr, 0, 0);
                good = ReadInPieces(own, {static_cast<uint32_t>(37 + t * 100), 512}, &read) && read == data;
            }
            ok[t] = good;
            SArcCloseMember(own);
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));

    // An own handle is a fresh open of the archive file: once the file is
    // gone, that open fails with the file system's error.
    ASSERT_EQ(::unlink((dir / "Pack.SPK").c_str()), 0);
    EXPECT_EQ(SArcOpenMember(a, "./d.bin", &m, 1), 0);
    EXPECT_EQ(plat::GetLastError(), plat::kErrFileNotFound);
    // With 0 no new open of the file is made, so the member still opens and reads in full after
    // the unlink.
    ASSERT_EQ(SArcOpenMember(a, "./d.bin", &m, 0), 1);
    std::string buf(3000, '\0');
    EXPECT_EQ(SArcReadMember(m, buf.data(), nullptr, 3000), 1);
    EXPECT_TRUE(buf == data);
    SArcCloseMember(m);
}

TEST(PakArchiveMember, LastSectorStoredLongerThanTheFileCopiesOnlyTheFile)
{
    // 1,500 bytes: sectors at 16, 528, 1040, ending at 1516. The last entry
    // moved 10 bytes further makes the last stored sector 486 bytes for 476
    // bytes of file: only those 476 may reach the caller's buffer.
    zktest::TempDir dir;
    const std::string data = Pattern(1500, 8);
    zktest::WriteFile(dir / "d", data);
    // The same patch is applied once to the plain sector form and once to the enciphered one.
    for (const char* fields : {"\"sector_table_patch\": {\"3\": 1526}",
                               "\"encrypt\": true, \"sector_table_patch\": {\"3\": 1526}"}) {
        SCOPED_TRACE(fields);
        Build(dir, "a.spk", "{\"members\": [" + Member("./d.bin", dir / "d", fields) + "]}");
        SPakArchive* a = nullptr;
        ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1);
        ArchiveCloser closeA{a};
        MemberCloser m;
        ASSERT_EQ(SArcOpenMember(a, "./d.bin", &m.m, 0), 1);
        std::vector<char> exact(1500);  // exactly sized so ASan sees an overrun
        uint32_t got = 0;
        // The whole member read into an exactly sized buffer must give all 1500 bytes.
        EXPECT_EQ(SArcReadMember(m.m, exact.data(), &got, 1500), 1);
        EXPECT_EQ(got, 1500u);
        EXPECT_TRUE(std::string(exact.begin(), exact.end()) == data);
        std::vector<char> tail(476);
        // Reading the last sector alone from 1024 takes the other path, and it too must copy only
        // 476 bytes.
        ASSERT_EQ(SArcSeekMember(m.m, nullptr, 0, 1024), 1024u);
        EXPECT_EQ(SArcReadMember(m.m, tail.data(), &got, 476), 1);
        EXPECT_TRUE(std::string(tail.begin(), tail.end()) == data.substr(1024));
    }
}

// The update pack writer names its files by the pack path form and hashes;
// it must agree with the reader's, and its trailer with the standard CRC.
TEST(PakUpdatePackPeer, NamesAndTrailerAgreeWithTheReader)
{
    for (const char* path : {"Settings\\Item\\A.TXT", "./scripts/x.lua", "dir/"}) {
        SCOPED_TRACE(path);
        zktest::CommandResult r = zktest::RunTool("update_pack_writer.py", {"name", path});
        ASSERT_EQ(r.exitCode, 0);
        std::map<std::string, std::string> lines;
        std::istringstream in(r.out);
        std::string key, rest;
        // Each line is a key, a space and the rest; substr(1) drops that space, so a value can
        // itself contain spaces.
        while (in >> key && std::getline(in, rest))
            lines[key] = rest.substr(1);
        char form[256];
        // The writer's pack_path must equal the reader's form with cut 0, and its hashes must
        // equal the hashes of that form.
        ASSERT_EQ(SNormalizePath(form, sizeof form, path, 0), 1);
        EXPECT_EQ(lines["pack_path"], form);
        SPathHashes h = SGetPathHashes(form);
        EXPECT_EQ(lines["hashes"], std::to_string(h.index) + " " + std::to_string(h.nameA) + " " +
                                       std::to_string(h.nameB));
    }

    zktest::TempDir dir;
    const std::string data = Pattern(3000, 11);
    zktest::WriteFile(dir / "d", data);
    // The pack is the data file's bytes followed by a 32-byte trailer.
    ASSERT_EQ(zktest::RunTool("update_pack_writer.py", {"pack", dir / "u.ssk", "--data-file", dir / "d"}).exitCode, 0);
    const std::string file = zktest::ReadFile(dir / "u.ssk");
    ASSERT_EQ(file.size(), data.size() + 32);
    EXPECT_EQ(file.substr(0, data.size()), data);
    const std::string trailer = file.substr(data.size());
    // Reads a little-endian 32-bit value at a byte offset within the trailer.
    auto le32 = [&](size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(trailer.data() + at);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    EXPECT_EQ(trailer.substr(0, 4), "KPSM");
    // At offset 20 the trailer holds the data size; at offset 28 it holds the CRC.
    EXPECT_EQ(le32(20), data.size());
    // Standard CRC-32: start with all bits set, run the update, then complement, which is what the
    // trailer must hold.
    uint32_t crc = 0xFFFFFFFFu;
    SCrc32Update(data.data(), data.size(), &crc);
    EXPECT_EQ(le32(28), ~crc);
}

// Whole sectors are read in runs, one call per run; a sector stored any
// other way (packed, or the last one stored longer than the file) ends the
// run and is read on its own. Every span of sectors of a member with one
// such sector must read exactly like the data, or fail when it covers a
// packed sector that cannot unpack.
TEST(PakArchiveRead, RunsOfWholeSectorsAroundOtherSectors)
{
    zktest::TempDir dir;
    constexpr uint32_t kSectors = 9;
    // 8 full sectors plus 300 bytes gives 9 sectors. The offset table then has 10 entries, so the
    // data starts at 40 and ends at 40+4396 = 4436.
    const std::string data = Pattern(8 * 512 + 300, 21);  // the last sector short
    zktest::WriteFile(dir / "d", data);

    // Each cipher form ends with ", " so it can go in front of the odd sector's fields.
    const char* const cipherForms[] = {"", "\"encrypt\": true, ",
                                       "\"encrypt\": true, \"scramble\": true, "};
    struct Odd {
        const char* tag;
        const char* fields;
        // The "last stored longer" patch moves the final table entry from 4436 to 4446, making the
        // last stored sector 10 bytes longer than the file's 300.
        int failing;          // the sector that cannot be read, or -1
        int storedAsIs;       // a whole sector that begins with a method byte
    } odds[] = {
        {"first packed", "\"packed_sectors\": {\"0\": {\"mask\": 64, \"drop\": 2}}", 0, -1},
        {"packed after a run", "\"packed_sectors\": {\"4\": {\"mask\": 64, \"drop\": 2}}", 4, -1},
        {"last packed", "\"packed_sectors\": {\"8\": {\"mask\": 64, \"drop\": 2}}", 8, -1},
        {"last stored longer", "\"sector_table_patch\": {\"9\": 4446}", -1, -1},
        {"method byte, whole size", "\"packed_sectors\": {\"3\": {\"mask\": 64, \"drop\": 1}}", -1, 3},
    };
    std::vector<std::string> members;
    // 3 cipher forms times 5 odd sectors gives 15 members, each named by its two indices.
    for (size_t c = 0; c < std::size(cipherForms); ++c)
        for (size_t o = 0; o < std::size(odds); ++o)
            members.push_back(Member("./m" + std::to_string(c) + "_" + std::to_string(o), dir / "d",
                                     cipherForms[c] + std::string(odds[o].fields)));
    Build(dir, "a.spk", "{\"members\": [" + Join(members) + "]}");
    SPakArchive* a = nullptr;
    ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1) << plat::GetLastError();
    ArchiveCloser closeA{a};

    for (size_t c = 0; c < std::size(cipherForms); ++c) {
        for (size_t o = 0; o < std::size(odds); ++o) {
            const Odd& odd = odds[o];
            SCOPED_TRACE(std::string(cipherForms[c]) + odd.tag);
            std::string want = data;
            if (odd.storedAsIs >= 0) {
                // Stored as it is: the method byte and 511 bytes of the sector.
                const size_t at = size_t(odd.storedAsIs) * 512;
                // Only the sector stored as it is changes: it reads as 0x40 followed by its first
                // 511 bytes, and every other byte stays the data.
                want = data.substr(0, at) + '\x40' + data.substr(at, 511) + data.substr(at + 512);
            }
            MemberCloser m;
            const std::string name = "./m" + std::to_string(c) + "_" + std::to_string(o);
            ASSERT_EQ(SArcOpenMember(a, name.c_str(), &m.m, 1), 1);
            // Every run of consecutive sectors, 9+8+...+1 = 45 spans per member, each read from
            // its first sector's start.
            for (uint32_t first = 0; first < kSectors; ++first) {
                for (uint32_t count = 1; first + count <= kSectors; ++count) {
                    const uint32_t start = first * 512;
                    // The final sector is clamped to the 300 bytes that exist, e.g. first 8, count
                    // 1 gives 4396 - 4096 = 300.
                    const uint32_t length = std::min<uint32_t>(count * 512, uint32_t(data.size()) - start);
                    // A span fails exactly when it covers the sector that cannot unpack; any other
                    // span must match want.
                    const bool fails = odd.failing >= int(first) && odd.failing < int(first + count);
                    ASSERT_EQ(SArcSeekMember(m.m, nullptr, 0, int32_t(start)), start);
                    std::vector<char> buf(length);  // exactly sized so ASan sees an overrun
                    uint32_t got = 99;
                    EXPECT_EQ(SArcReadMember(m.m, buf.data(), &got, length), fails ? 0 : 1)
                        << first << "+" << count;
                    EXPECT_EQ(got, fails ? 0u : length);
                    if (!fails) {
                        EXPECT_TRUE(std::string(buf.begin(), buf.end()) == want.substr(start, length))
                            << first << "+" << count;
                    }
                }
            }
        }
    }
}

// Each sector has its own key (the member key plus its index), so a damaged
// word spoils the rest of its own sector only, whether the sector is read
// inside a run or alone through the cache.
TEST(PakArchiveRead, DamageStaysInItsSector)
{
    zktest::TempDir dir;
    const std::string data = Pattern(12 * 512 + 200, 22);
    zktest::WriteFile(dir / "d", data);
    struct Case {
        const char* fields;
        // The compressed forms have 13 sectors and so a 14-entry table of 4 bytes each; span forms
        // have no table.
        uint32_t tableBytes;  // the sector offset table before the sectors
    } cases[] = {
        {"\"encrypt\": true", 14 * 4},
        {"\"encrypt\": true, \"compressed\": false", 0},
        {"\"encrypt\": true, \"scramble\": true", 14 * 4},
        {"\"encrypt\": true, \"scramble\": true, \"compressed\": false", 0},
    };
    // Byte 100 of sector 5 is damaged; 100 is a multiple of 4, so it falls at the start of a word.
    constexpr uint32_t kDamaged = 5, kAt = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Info info = Build(dir, "a.spk", "{\"members\": [" + Member("./d.bin", dir / "d", c.fields) + "]}");
        {
            std::string image = zktest::ReadFile(dir / "a.spk");
            // The position assumes each earlier sector takes exactly 512 bytes of the image after
            // the offset table. Flipping bit 0x10 changes one stored byte.
            image[info["member.0.data_pos"] + c.tableBytes + kDamaged * 512 + kAt] ^= 0x10;
            zktest::WriteFile(dir / "a.spk", image);
        }
        SPakArchive* a = nullptr;
        ASSERT_EQ(SArcOpenArchive(kPakOpenRead, (dir / "a.spk").c_str(), &a), 1);
        ArchiveCloser closeA{a};
        MemberCloser m;
        ASSERT_EQ(SArcOpenMember(a, "./d.bin", &m.m, 0), 1);

        std::string whole(data.size(), '\0');
        ASSERT_EQ(SArcReadMember(m.m, whole.data(), nullptr, uint32_t(whole.size())), 1);
        const size_t from = kDamaged * 512;
        // Everything before the damaged word reads as the data.
        EXPECT_TRUE(whole.substr(0, from + kAt) == data.substr(0, from + kAt));
        // The 4 bytes of the damaged word must differ from the data; the rest of sector 5 is not
        // checked.
        EXPECT_FALSE(whole.substr(from + kAt, 4) == data.substr(from + kAt, 4));
        // Sector 6 and every sector after it read as the data.
        EXPECT_TRUE(whole.substr(from + 512) == data.substr(from + 512));

        // Through the cache, a sector at a time or less, the same bytes.
        for (const std::vector<uint32_t>& pieces : {std::vector<uint32_t>{100}, std::vector<uint32_t>{512},
                                                    std::vector<uint32_t>{1536, 3}}) {
            ASSERT_EQ(SArcSeekMember(m.m, nullptr, 0, 0), 0u);
            std::string read;
            EXPECT_TRUE(ReadInPieces(m.m, pieces, &read));
            EXPECT_TRUE(read == whole) << pieces[0];
        }
    }
}
