/*
 * Tests the file-bundle loader through its public functions. Each test writes bundles with
 * bundle_writer.py via MakeBundle, loads them into numbered slots from disk or from memory, and
 * checks lookups, entry bounds, counts and the fault lines a load reports. A bundle is a 4-byte
 * header followed by records of a stored path, its NUL, a 4-byte size and the data; the loader
 * serves the records before any damage. The fixture frees every slot in TearDown, so no test sees
 * another's bundles. ExpectEntriesInside reads every byte of every entry so the address sanitizer
 * can catch a range that leaves the buffer.
 */
#include "config/res_bundle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pak/pak_manager.h"
#include "tests/support/data_fault_capture.h"
#include "tests/support/test_support.h"

namespace {

using zktest::RunTool;
using zktest::TempDir;

// Writes a bundle with tools/bundle_writer.py (arguments after the output
// file, as the tool takes them).
std::string MakeBundle(const TempDir& dir, const std::string& name, const std::vector<std::string>& args)
{
    // The tool runs as "write <output> <args...>", so the caller's flags follow the output path
    // unchanged and the bundle lands in the test's temporary directory.
    std::string out = dir / name;
    std::vector<std::string> argv{"write", out};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = RunTool("bundle_writer.py", argv);
    // An EXPECT rather than an ASSERT, since gtest's ASSERT macros only work in functions
    // returning void; on failure the path is still returned and the load that follows fails
    // visibly.
    EXPECT_EQ(r.exitCode, 0) << "bundle_writer failed for " << name;
    return out;
}

std::string EntryText(const SBundleEntry* e)
{
    return e ? std::string(e->data, e->size) : std::string("<none>");
}

// Every entry of the slot lies inside the slot's buffer; touching each byte
// lets the address sanitizer catch a read past the file.
void ExpectEntriesInside(int slot)
{
    size_t size = 0;
    // The buffer starts with the 4-byte header, so no entry may begin before buf + 4.
    const char* buf = SGetBundleBuffer(slot, &size);
    SForEachBundledFile(slot, [&](uint32_t, const SBundleEntry& e) {
        // A failed ASSERT here only leaves this callback, but it stops the remaining checks from
        // using a null buffer.
        ASSERT_NE(buf, nullptr);
        EXPECT_GE(e.data, buf + 4);
        // Offset and size are added in 64 bits, so a huge size cannot wrap around and slip under
        // the bound.
        EXPECT_LE(uint64_t(e.data - buf) + e.size, uint64_t(size));
        // The sum exists only to read every byte; the cast to void marks it as deliberately
        // unused.
        unsigned sum = 0;
        for (uint32_t i = 0; i < e.size; ++i)
            sum += static_cast<unsigned char>(e.data[i]);
        (void)sum;
    });
}

class BundleTest : public ::testing::Test {
protected:
    // Frees every slot, the UI scripts' slot included, which SFreeFileBundles alone leaves loaded.
    void TearDown() override { SFreeAllFileBundles(); }
    TempDir dir;
};

TEST_F(BundleTest, LookupNormalisesThePath)
{
    // The lookups must hold for the writer's default layout and for its --plain one.
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "scrambled");
        std::vector<std::string> args{"--text", "./settings/map/spawn/3.txt", "spawn three",
                                      "--text", "Scripts\\Task\\1.lua", "print(1)",
                                      "--text", "readme", "top"};
        if (plain)
            args.push_back("--plain");
        // The second pass loads into the same slot, so a count of 3 also shows that the first
        // bundle's entries were replaced rather than added to.
        ASSERT_TRUE(SLoadFileBundle(MakeBundle(dir, "a.cfg", args).c_str(), kBundleSpawn));
        EXPECT_EQ(SGetBundledFileCount(kBundleSpawn), 3u);

        // Paths that differ only in letter case, slash direction, a leading "./", "/" or ".\" or a
        // trailing CR LF find the same entry; a trailing slash, another name or an empty path find
        // nothing.
        const struct {
            const char* path;
            const char* text;
        } cases[] = {
            {"Settings\\Map\\Spawn\\3.txt", "spawn three"},
            {"./settings/map/spawn/3.txt", "spawn three"},
            {"/SETTINGS/map/spawn/3.txt", "spawn three"},
            {"settings/map/spawn/3.txt\r\n", "spawn three"},
            {"./scripts/task/1.lua", "print(1)"},
            {"README", "top"},
            {".\\readme", "top"},
            {"settings/map/spawn/4.txt", "<none>"},
            {"./settings/map/spawn/3.txt/", "<none>"},
            {"", "<none>"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(EntryText(SFindBundledFile(kBundleSpawn, c.path)), c.text) << c.path;
        // Another slot does not see them.
        EXPECT_EQ(SFindBundledFile(kBundleTrap, "readme"), nullptr);
    }
}

TEST_F(BundleTest, KeysAgreeWithTheWriter)
{
    // A path with backslashes and capitals and a binary entry given in hex, so the key of each
    // kind of path must agree with the one the writer computes.
    std::string file = MakeBundle(dir, "k.cfg",
                                  {"--text", "a/b.txt", "1", "--text", "Motion\\X.sct", "22",
                                   "--hex", "bin.dat", "00ff00"});
    ASSERT_TRUE(SLoadFileBundle(file.c_str(), kBundleMotion));
    // The list command prints one line per record: the key in hex, a tab, then the size in
    // decimal.
    auto listed = RunTool("bundle_writer.py", {"list", file});
    ASSERT_EQ(listed.exitCode, 0);
    std::map<uint32_t, uint32_t> fromTool;
    std::istringstream in(listed.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string key, size;
        std::getline(cells, key, '\t');
        std::getline(cells, size, '\t');
        fromTool[uint32_t(std::stoul(key, nullptr, 16))] = uint32_t(std::stoul(size));
    }
    std::map<uint32_t, uint32_t> ours;
    SForEachBundledFile(kBundleMotion, [&](uint32_t key, const SBundleEntry& e) { ours[key] = e.size; });
    // Comparing whole maps checks that the key sets are identical and that each key carries the
    // same size.
    EXPECT_EQ(ours, fromTool);
    // The hex cell 00ff00 gives three bytes with a NUL at each end; the explicit length keeps
    // those NULs, and the upper-case lookup shows that the key ignores case.
    EXPECT_EQ(EntryText(SFindBundledFile(kBundleMotion, "BIN.DAT")), std::string("\0\xff\0", 3));
}

TEST_F(BundleTest, HeaderOnlyShortAndMissingFiles)
{
    // A bundle of exactly 4 bytes loads with no entries.
    ASSERT_TRUE(SLoadFileBundle(MakeBundle(dir, "empty.cfg", {}).c_str(), kBundleQuest));
    EXPECT_TRUE(SIsBundleLoaded(kBundleQuest));
    EXPECT_EQ(SGetBundledFileCount(kBundleQuest), 0u);
    EXPECT_EQ(SFindBundledFile(kBundleQuest, "x"), nullptr);

    // Shorter than the header, or missing: not loaded, and what the slot
    // held before is gone.
    for (const char* bytes : {"", "Z", "ZK\x01"}) {
        // Refilled on every pass, since the previous pass's failed load has already emptied the
        // slot.
        ASSERT_TRUE(SLoadFileBundle(MakeBundle(dir, "one.cfg", {"--text", "x", "1"}).c_str(), kBundleQuest));
        std::string path = dir / "short.cfg";
        // The contents are 0, 1 and 3 bytes long, each short of the 4-byte header; the failure
        // message prints that length.
        zktest::WriteFile(path, bytes);
        EXPECT_FALSE(SLoadFileBundle(path.c_str(), kBundleQuest)) << std::strlen(bytes);
        EXPECT_FALSE(SIsBundleLoaded(kBundleQuest));
        EXPECT_EQ(SFindBundledFile(kBundleQuest, "x"), nullptr);
    }
    EXPECT_FALSE(SLoadFileBundle((dir / "missing.cfg").c_str(), kBundleQuest));
    // A null path is refused in the same way as a missing file.
    EXPECT_FALSE(SLoadFileBundle(nullptr, kBundleQuest));
}

TEST_F(BundleTest, LaterRecordWithTheSamePathWins)
{
    // "Same.txt" and "./same.txt" normalise to one key, so three records give two entries, and the
    // later record's data is served.
    ASSERT_TRUE(SLoadFileBundle(MakeBundle(dir, "d.cfg", {"--text", "Same.txt", "first", "--text",
                                                           "./same.txt", "second", "--text", "other",
                                                           "o"})
                                    .c_str(),
                                kBundleDlg));
    EXPECT_EQ(SGetBundledFileCount(kBundleDlg), 2u);
    EXPECT_EQ(EntryText(SFindBundledFile(kBundleDlg, "same.txt")), "second");
}

TEST_F(BundleTest, BadSlotsAndLongPaths)
{
    // The 260-character path is stored in the bundle but lies beyond the lookup limit; the
    // 253-character path sits right at it.
    std::string longName(260, 'a');
    std::string file = MakeBundle(dir, "l.cfg", {"--text", longName, "long", "--text", std::string(253, 'b'), "fits"});
    // -1, 16 and 1000 lie outside the slots 0 to 15; every slot function must refuse them, and
    // freeing such a slot must simply return.
    for (int slot : {-1, 16, 1000}) {
        EXPECT_FALSE(SLoadFileBundle(file.c_str(), slot));
        EXPECT_FALSE(SLoadBundleBytes("ZK\0\0", 4, slot));
        EXPECT_EQ(SFindBundledFile(slot, "x"), nullptr);
        EXPECT_EQ(SGetBundledFileCount(slot), 0u);
        SFreeFileBundle(slot);
    }
    // 15 is the highest slot, and it loads like any other.
    ASSERT_TRUE(SLoadFileBundle(file.c_str(), 15));
    EXPECT_EQ(SGetBundledFileCount(15), 2u);
    // "./" and 253 characters make 255: still looked up; above that: none.
    EXPECT_EQ(EntryText(SFindBundledFile(15, std::string(253, 'B').c_str())), "fits");
    // Stored in the bundle (the count is 2) but too long to look up, so it is never found.
    EXPECT_EQ(SFindBundledFile(15, longName.c_str()), nullptr);
    EXPECT_EQ(SFindBundledFile(15, nullptr), nullptr);
}

// Damaged bundles: the records before the damage are served, the damaged one
// and everything after it are not, and no entry reaches outside the file.
TEST_F(BundleTest, DamagedBundlesStayInsideTheFile)
{
    // Every case starts with this intact record, so each one checks that damage later in the file
    // leaves the earlier records usable.
    const std::vector<std::string> good{"--text", "good.txt", "good data"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = good;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // With ten data bytes, --truncate -3 cuts into the data and -12 removes the data and two bytes
    // of the 4-byte size. On an empty entry, -4 removes the whole size field and leaves the record
    // ending at its NUL. --size writes a size that differs from the data, and --raw with an empty
    // path stores a record that is skipped while the walk goes on.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<const char*, const char*>> found;  // path, text or "<none>"
    } cases[] = {
        {"truncated in the data", with({"--text", "cut.txt", "0123456789", "--truncate", "-3"}),
         {{"good.txt", "good data"}, {"cut.txt", "<none>"}}},
        {"truncated in the size", with({"--text", "cut.txt", "0123456789", "--truncate", "-12"}),
         {{"good.txt", "good data"}, {"cut.txt", "<none>"}}},
        {"truncated after the NUL", with({"--text", "cut.txt", "", "--truncate", "-4"}),
         {{"good.txt", "good data"}, {"cut.txt", "<none>"}}},
        {"no NUL in the last path", with({"--text", "nonul.txt", "", "--no-nul", "--truncate", "-4"}),
         {{"good.txt", "good data"}, {"nonul.txt", "<none>"}}},
        {"huge size", with({"--text", "huge.txt", "abc", "--size", "0xFFFFFFFF", "--text", "after.txt", "x"}),
         {{"good.txt", "good data"}, {"huge.txt", "<none>"}, {"after.txt", "<none>"}}},
        {"size one past the end", with({"--text", "over.txt", "abc", "--size", "4"}),
         {{"good.txt", "good data"}, {"over.txt", "<none>"}}},
        // Offset + 5 + size wraps to a small number in 32 bits: a walk in 32
        // bits would go backwards into the header.
        {"size wraps in 32 bits", with({"--text", "wrap.txt", "abc", "--size", "0xFFFFFFF0", "--text", "after.txt", "x"}),
         {{"good.txt", "good data"}, {"wrap.txt", "<none>"}, {"after.txt", "<none>"}}},
        {"empty entry at the end", with({"--text", "zero.txt", ""}),
         {{"good.txt", "good data"}, {"zero.txt", ""}}},
        {"empty entry in the middle", with({"--text", "zero.txt", "", "--text", "after.txt", "x"}),
         {{"good.txt", "good data"}, {"zero.txt", ""}, {"after.txt", "x"}}},
        {"empty stored path", with({"--text", "", "x", "--raw", "--text", "after.txt", "y"}),
         {{"good.txt", "good data"}, {"after.txt", "y"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses one slot and one file name, and each load replaces the last;
        // ExpectEntriesInside runs before the lookups, so an entry out of range is caught even
        // when no lookup reaches it.
        ASSERT_TRUE(SLoadFileBundle(MakeBundle(dir, "bad.cfg", c.args).c_str(), kBundleItem));
        ExpectEntriesInside(kBundleItem);
        for (const auto& [path, text] : c.found)
            EXPECT_EQ(EntryText(SFindBundledFile(kBundleItem, path)), text) << path;
    }
}

// Odd file sizes around the header (read from memory: exact-size buffers).
TEST_F(BundleTest, EveryPrefixOfABundleIsSafe)
{
    // Three records, the middle one empty, so the prefixes end inside a path, a size, empty data
    // and non-empty data.
    std::string file = MakeBundle(dir, "p.cfg", {"--text", "a.txt", "alpha", "--text", "b.txt", "", "--text",
                                                 "c.txt", "gamma"});
    std::string bytes = zktest::ReadFile(file);
    for (size_t n = 0; n <= bytes.size(); ++n) {
        // A vector of exactly n bytes means that any read past the prefix leaves the allocation,
        // where the address sanitizer can see it.
        std::vector<char> exact(bytes.begin(), bytes.begin() + n);
        bool ok = SLoadBundleBytes(exact.data(), n, 12);
        // Any prefix of at least the 4-byte header loads and serves the whole records it contains;
        // a shorter prefix fails.
        EXPECT_EQ(ok, n >= 4) << n;
        // After a failed load the slot is empty and the walk visits nothing.
        ExpectEntriesInside(12);
    }
    // The last pass loaded the whole file, so all three records are present.
    EXPECT_EQ(SGetBundledFileCount(12), 3u);
    EXPECT_EQ(EntryText(SFindBundledFile(12, "c.txt")), "gamma");
}

// Using an entry as text keeps every byte of it, and the bundle itself is
// never changed by a reader.
TEST_F(BundleTest, TextCopyKeepsTheLastByteAndTheBundle)
{
    ASSERT_TRUE(SLoadFileBundle(MakeBundle(dir, "t.cfg", {"--text", "settings/a.txt", "id\tname\r\n1\tx",
                                                          "--text", "settings/empty.txt", "",
                                                          "--text", "settings/b.txt", "z"})
                                    .c_str(),
                                kBundleRevive));
    size_t size = 0;
    const char* buf = SGetBundleBuffer(kBundleRevive, &size);
    // A copy of every bundle byte, compared at the end to show that copying and duplicating
    // entries write nothing into the buffer.
    const std::string before(buf, size);

    // Pre-filled, so the test shows that the copy replaces the string's contents rather than
    // appending to them.
    std::string text = "old contents";
    ASSERT_TRUE(SCopyBundledText(SFindBundledFile(kBundleRevive, "Settings\\A.txt"), &text));
    // The tab and the CR LF inside the entry survive, and so does its final character.
    EXPECT_EQ(text, "id\tname\r\n1\tx");
    // c_str() must end with a NUL right after the last copied byte.
    EXPECT_EQ(text.c_str()[text.size()], '\0');
    ASSERT_TRUE(SCopyBundledText(SFindBundledFile(kBundleRevive, "settings/empty.txt"), &text));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(SCopyBundledText(SFindBundledFile(kBundleRevive, "settings/b.txt"), &text));
    EXPECT_EQ(text, "z");
    // A lookup miss passes a null entry, and the copy then returns false.
    EXPECT_FALSE(SCopyBundledText(SFindBundledFile(kBundleRevive, "settings/c.txt"), &text));
    for (const char* path : {"settings/a.txt", "settings/empty.txt", "settings/b.txt"}) {
        const SBundleEntry* e = SFindBundledFile(kBundleRevive, path);
        // The duplicate is held by unique_ptr<char[]>, which releases it with delete[].
        std::unique_ptr<char[]> dup(SDupBundledText(e));
        ASSERT_NE(dup, nullptr);
        // Built from the C string, so it stops at the first NUL; the duplicate must be non-null
        // even for the empty entry and must hold the entry's bytes followed by a terminator.
        EXPECT_EQ(std::string(dup.get()), std::string(e->data, e->size)) << path;
    }
    EXPECT_EQ(SDupBundledText(nullptr), nullptr);

    // A null size pointer is accepted when only the buffer is wanted.
    EXPECT_EQ(std::string(SGetBundleBuffer(kBundleRevive, nullptr), size), before);
    EXPECT_EQ(EntryText(SFindBundledFile(kBundleRevive, "settings/a.txt")), "id\tname\r\n1\tx");
}

// Nine start-up bundles, each holding <name>.txt with its name as text; slots gives the slot each
// one is expected in, in the same order.
TEST_F(BundleTest, StartupSetAndFreeing)
{
    const char* names[] = {"motion", "quest", "npcres", "revive", "spawn", "trap", "movie", "dlg", "item"};
    const int slots[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};
    for (const char* n : names)
        MakeBundle(dir, std::string("misc/") + n + ".cfg", {"--text", std::string(n) + ".txt", n});
    // The start-up set is read from ./misc relative to the working directory, so the test works
    // inside the temporary directory for as long as cwd lives.
    zktest::ScopedCwd cwd(dir.path());

    // Fills the UI scripts' slot first, so the loose-file call is seen to empty that slot as well.
    ASSERT_TRUE(SLoadBundleBytes("ZK\0\0", 4, kBundleScui));
    // Loose-file mode reads nothing (and starts from empty slots).
    ASSERT_TRUE(SLoadFileBundles(true));
    for (int s = 0; s < kBundleSlotCount; ++s)
        EXPECT_FALSE(SIsBundleLoaded(s)) << s;
    EXPECT_EQ(SFindBundledFile(kBundleMotion, "motion.txt"), nullptr);

    // In bundle mode each name must land in its own slot, and the slots not in that list stay
    // empty.
    ASSERT_TRUE(SLoadFileBundles(false));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(EntryText(SFindBundledFile(slots[i], (std::string(names[i]) + ".txt").c_str())), names[i]);
    for (int s : {8, 10, 11, 12, 13, 14, 15})
        EXPECT_FALSE(SIsBundleLoaded(s)) << s;

    // The start-up bundles go; the UI scripts' slot stays until the end.
    ASSERT_TRUE(SLoadFileBundle("./misc/dlg.cfg", kBundleScui));
    SFreeFileBundles();
    for (int s : slots)
        EXPECT_FALSE(SIsBundleLoaded(s)) << s;
    EXPECT_EQ(EntryText(SFindBundledFile(kBundleScui, "dlg.txt")), "dlg");
    const char* data = nullptr;
    uint32_t length = 0;
    // DLG.txt matches dlg.txt in the UI scripts' slot regardless of case; motion.txt is not found
    // once its bundle has been freed.
    ASSERT_TRUE(SFindUiBundledScript("DLG.txt", &data, &length));
    EXPECT_EQ(std::string(data, length), "dlg");
    EXPECT_FALSE(SFindUiBundledScript("motion.txt", &data, &length));
    // Only the full release empties the UI scripts' slot.
    SFreeAllFileBundles();
    EXPECT_FALSE(SFindUiBundledScript("DLG.txt", &data, &length));
    EXPECT_EQ(SFindBundledFile(kBundleScui, "dlg.txt"), nullptr);

    // A missing start-up bundle fails the set, named.
    {
        zktest::DataFaultCapture faults;
        // The working directory is the temporary one, so this removes the trap bundle written
        // above.
        std::remove("misc/trap.cfg");
        EXPECT_FALSE(SLoadFileBundles(false));
        // spawn comes before trap in the set and is still loaded; the trap slot is not, and
        // exactly one fault line names the file.
        EXPECT_TRUE(SIsBundleLoaded(kBundleSpawn));
        EXPECT_FALSE(SIsBundleLoaded(kBundleTrap));
        EXPECT_EQ(faults.Lines(), std::vector<std::string>{"Cannot read bundle ./misc/trap.cfg: not found"});
    }
    // One whose last record runs past its end loads with the records before
    // it, and the set goes on: said once, with the byte where the walk ended.
    MakeBundle(dir, "misc/trap.cfg", {"--text", "trap.txt", "trap", "--text", "cut.txt", "0123456789", "--truncate", "-3"});
    zktest::DataFaultCapture faults;
    EXPECT_TRUE(SLoadFileBundles(false));
    EXPECT_EQ(EntryText(SFindBundledFile(kBundleTrap, "trap.txt")), "trap");
    EXPECT_EQ(EntryText(SFindBundledFile(kBundleItem, "item.txt")), "item");
    // The first record takes the header's 4 bytes, 11 for "./trap.txt" and its NUL, 4 for the size
    // and 4 for "trap", which is 23. The second would add 10 + 4 + 10 = 24, and less the 3 cut
    // bytes the file is 44.
    EXPECT_EQ(faults.Lines(), std::vector<std::string>{"Bundle ./misc/trap.cfg: the walk over its records ended at "
                                                       "byte 23 of 44, where a record would run past the end of the "
                                                       "file; it serves the 1 file before that byte"});
}

// What loading a bundle answers, and what the user is told: every fault
// names the file. The records before a record that would run past the end
// are served, and the bundle loads; the bytes in memory load the same.
TEST_F(BundleTest, LoadOutcomesNameTheFile)
{
    // Two whole records: 4 + 8 + 4 + 5 = 21 bytes up to the end of a.txt, then 8 + 4 + 4 = 16 for
    // b.txt, 37 bytes in all.
    const std::string whole = MakeBundle(dir, "whole.cfg", {"--text", "a.txt", "alpha", "--text", "b.txt", "beta"});
    // The second record is cut: it starts at byte 4 + 8 ("./a.txt" and its
    // NUL) + 4 + 5 = 21.
    const std::string cut =
        MakeBundle(dir, "cut.cfg", {"--text", "a.txt", "alpha", "--text", "b.txt", "beta", "--truncate", "-2"});
    // Three zero bytes after the last record: an empty path and its NUL,
    // and no room for a size.
    const std::string padded = dir / "padded.cfg";
    // Appending keeps both records intact, so all three extra bytes lie past byte 37 of the 40.
    zktest::WriteFile(padded, zktest::ReadFile(whole) + std::string(3, '\0'));
    // Two bytes, short of the 4-byte header.
    zktest::WriteFile(dir / "short.cfg", "ZK");
    const struct {
        const char* name;
        std::string path;
        bool loaded;
        std::string fault;   // empty: nothing reported
    } cases[] = {
        {"whole", whole, true, ""},
        {"truncated", cut, true,
         "Bundle " + cut + ": the walk over its records ended at byte 21 of 35, where a record would run past the "
         "end of the file; it serves the 1 file before that byte"},
        {"three zero bytes appended", padded, true,
         "Bundle " + padded + ": the walk over its records ended at byte 37 of 40, where a record would run past "
         "the end of the file; it serves the 2 files before that byte"},
        {"missing", dir / "gone.cfg", false, "Cannot read bundle " + std::string(dir / "gone.cfg") + ": not found"},
        {"shorter than its header", dir / "short.cfg", false,
         "Cannot read bundle " + std::string(dir / "short.cfg") + ": 2 bytes, shorter than its 4-byte header (truncated?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zktest::DataFaultCapture faults;
        // One slot is reused for every case, so each load replaces the previous one, whether it
        // succeeded or not.
        EXPECT_EQ(SLoadFileBundle(c.path.c_str(), kBundleScui), c.loaded);
        EXPECT_EQ(SIsBundleLoaded(kBundleScui), c.loaded);
        // Exactly the one expected line, or none at all, so no fault may be reported twice.
        EXPECT_EQ(faults.Lines(), c.fault.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.fault});
        if (c.loaded) {
            EXPECT_EQ(EntryText(SFindBundledFile(kBundleScui, "a.txt")), "alpha");
        }
        // Except for the missing file, the same bytes are loaded from memory into another slot and
        // must give the same result and the same entry count.
        if (c.path != dir / "gone.cfg") {
            const std::string bytes = zktest::ReadFile(c.path);
            EXPECT_EQ(SLoadBundleBytes(bytes.data(), bytes.size(), kBundleQuest), c.loaded);
            EXPECT_EQ(SGetBundledFileCount(kBundleQuest), SGetBundledFileCount(kBundleScui));
        }
    }
    // A slot's file name comes from the slot, under ./misc, whatever was last loaded into it; a
    // slot without one, or an invalid slot, gives an empty string.
    EXPECT_STREQ(SBundleFileOfSlot(kBundleScui), "./misc/scui.cfg");
    EXPECT_STREQ(SBundleFileOfSlot(kBundleItem), "./misc/item.cfg");
    EXPECT_STREQ(SBundleFileOfSlot(12), "");
    EXPECT_STREQ(SBundleFileOfSlot(-1), "");
}

// Without an argument the pack list's local mode decides.
TEST_F(BundleTest, LocalModeComesFromThePackManager)
{
    // The bundles exist on disk, so only the local-mode setting decides whether they are read.
    for (const char* n : {"motion", "quest", "npcres", "revive", "spawn", "trap", "movie", "dlg", "item"})
        MakeBundle(dir, std::string("misc/") + n + ".cfg", {"--text", "x.txt", n});
    zktest::ScopedCwd cwd(dir.path());
    for (int local : {0, 1}) {
        SCOPED_TRACE(local);
        // A minimal pack list with an empty [Paks] section and [Local] set to the loop's value.
        zktest::WriteFile("paklist.txt", "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n"
                                         "[AutoDownloadDir]\ndl\n[Paks]\n\n[Local]\n" +
                                             std::to_string(local) + "\n");
        IPakfileMgr* mgr = SCreatePakfileMgr();
        ASSERT_TRUE(mgr->Init("./paklist.txt", kPakMgrOpenRead, nullptr));
        SSetPakfileMgr(mgr);
        // With no argument the loader follows the registered manager: local 1 leaves the item
        // bundle unread, local 0 loads it.
        EXPECT_TRUE(SLoadFileBundles());
        EXPECT_EQ(EntryText(SFindBundledFile(kBundleItem, "x.txt")), local ? "<none>" : "item");
        SFreeAllFileBundles();
        // The manager is unregistered before Shutdown and Release, so the global pointer never
        // names a released manager.
        SSetPakfileMgr(nullptr);
        mgr->Shutdown();
        mgr->Release();
    }
    // No manager: the bundles are read.
    EXPECT_TRUE(SLoadFileBundles());
    EXPECT_EQ(EntryText(SFindBundledFile(kBundleMotion, "x.txt")), "motion");
}

} // namespace
