#include "pak/data_fault.h"
#include "pak/ini_file.h"
#include "pak/tab_file.h"
#include "pak/pakfile.h"
#include "pak/pak_manager.h"
#include "sys/last_error.h"
#include "tests/pak/pak_test_util.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Archives and update packs come from the peers in tools/, written from the
// formats; the tree lives in a private folder that is the working directory.

namespace {

std::string Pattern(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 7;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    return s;
}

using zktest::ToHex;

std::string PeerUpdatePackName(const std::string& path)
{
    zktest::CommandResult r = zktest::RunTool("update_pack_writer.py", {"name", path});
    std::istringstream in(r.out);
    std::string key, value;
    while (in >> key >> value) {
        if (key == "update_pack")
            return value;
    }
    ADD_FAILURE() << "no name for " << path;
    return "";
}

class PakfileTest : public ::testing::Test {
protected:
    PakfileTest() : cwd(dir.path()) {}
    ~PakfileTest() override
    {
        SSetPakfileMgr(nullptr);
        if (mgr)
            mgr->Release();
    }

    // paks/main.spk with the members (JSON objects without the list), and a
    // manager over it.
    void Start(const std::vector<std::string>& members, int local = 0)
    {
        std::string json = "{\"members\": [";
        for (size_t i = 0; i < members.size(); ++i)
            json += (i ? ", " : "") + members[i];
        json += "]}";
        zktest::WriteFile(dir / "paks/main.spk", "");
        ASSERT_EQ(zktest::RunTool("spk_writer.py", {"build", dir / "paks/main.spk"}, json).exitCode, 0);
        zktest::WriteFile(dir / "paklist.txt", "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n"
                                               "[AutoDownloadDir]\n\n[Paks]\nmain.spk\n\n[Local]\n" +
                                                   std::to_string(local) + "\n");
        mgr = SCreatePakfileMgr();
        ASSERT_EQ(mgr->Init("./paklist.txt", 0, nullptr), 1);
        SSetPakfileMgr(mgr);
    }

    void UpdatePack(const std::string& path, const std::string& data)
    {
        const std::string file = dir / PeerUpdatePackName(path);
        zktest::WriteFile(file + ".data", data);
        ASSERT_EQ(zktest::RunTool("update_pack_writer.py", {"pack", file, "--data-file", file + ".data"}).exitCode, 0);
        ::unlink((file + ".data").c_str());
    }

    zktest::TempDir dir;
    zktest::ScopedCwd cwd;
    IPakfileMgr* mgr = nullptr;
};

std::string Member(const std::string& name, const std::string& data, const std::string& extra = "")
{
    return "{\"name\": \"" + name + "\", \"hex\": \"" + ToHex(data) + "\"" + (extra.empty() ? "" : ", " + extra) + "}";
}

// Reads the whole file in pieces of the given sizes (cycled); false when a
// read fails before the end.
bool ReadInPieces(SPakfile& f, const std::vector<uint32_t>& pieces, std::string* out)
{
    const uint32_t size = f.GetSize(nullptr);
    out->clear();
    for (size_t i = 0; out->size() < size; ++i) {
        uint32_t want = std::min<uint32_t>(pieces[i % pieces.size()], size - static_cast<uint32_t>(out->size()));
        std::string buf(want, '\0');
        uint32_t got = 0;
        if (!f.Read(buf.data(), want, &got) || got != want)
            return false;
        *out += buf;
    }
    return f.IsEof() == 1;
}

// ---------------------------------------------------------------- paths

TEST(LoosePath, SlashesTurnedAndOverlongRefused)
{
    char buf[16];
    EXPECT_EQ(SMakeLoosePath("a\\B\\c.txt", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "a/B/c.txt");
    EXPECT_EQ(SMakeLoosePath("0123456789abcdef", buf, sizeof buf), 0);  // no room for the NUL
    EXPECT_EQ(SMakeLoosePath("0123456789abcde", buf, sizeof buf), 1);
    EXPECT_EQ(SMakeLoosePath(nullptr, buf, sizeof buf), 0);
}

// ---------------------------------------------------------------- loose files

TEST(PakfileLoose, SeekMovesBothWays)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    zktest::WriteFile(dir / "f.bin", Pattern(100, 1));
    SPakfile f;
    ASSERT_EQ(f.Open("f.bin", nullptr, kPakfileRead, 1), 1);
    EXPECT_EQ(f.GetKind(), SPakfile::kLoose);

    struct Step {
        int32_t distance;
        bool withHigh;
        int32_t high;
        uint32_t method;
        uint32_t expected;
        int32_t expectedHigh;
    };
    const Step steps[] = {
        {10, false, 0, 0, 10, 0},
        {-4, false, 0, 1, 6, 0},            // backwards, not 4 GB forwards
        {-10, false, 0, 2, 90, 0},
        {-200, false, 0, 1, kPakfileInvalid, 0},  // before the start
        {5, true, 0, 0, 5, 0},
        {-1, true, -1, 2, 99, 0},           // the 64-bit distance -1
        {3, true, 0, 1, 102, 0},            // past the end is allowed
        {0, true, 1, 0, 0, 1},              // 4 GB: high part 1
    };
    for (const Step& s : steps) {
        int32_t high = s.high;
        const uint32_t pos = f.Seek(s.distance, s.withHigh ? &high : nullptr, s.method);
        EXPECT_EQ(pos, s.expected) << s.distance << " from " << s.method;
        if (s.withHigh && pos != kPakfileInvalid) {
            EXPECT_EQ(high, s.expectedHigh);
        }
    }
    int32_t high = -7;
    EXPECT_EQ(f.Tell(&high), 0u);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(f.IsEof(), 1);
    EXPECT_EQ(f.Seek(0, nullptr, 7), kPakfileInvalid);
}

TEST(PakfileLoose, ReadWriteAndAccess)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    zktest::WriteFile(dir / "Data/File.TXT", "0123456789");

    SPakfile f;
    ASSERT_EQ(f.Open("data\\file.txt", nullptr, kPakfileRead, 1), 1);  // found the Windows way
    EXPECT_EQ(f.Open("data\\file.txt", nullptr, kPakfileRead, 1), 0);  // already open
    char buf[16] = {};
    uint32_t got = 99;
    EXPECT_EQ(f.Read(buf, 16, &got), 1);  // short reads succeed
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(f.Read(buf, 16, &got), 1);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(f.Write("x", 1, &got), 0);  // opened for reading only
    f.Close();
    EXPECT_FALSE(f.IsOpen());

    // Reading and writing: the file is not emptied by the open.
    ASSERT_EQ(f.Open("data/file.txt", nullptr, kPakfileRead | kPakfileWrite, 1), 1);
    EXPECT_EQ(f.GetSize(nullptr), 10u);
    EXPECT_EQ(f.Seek(0, nullptr, 2), 10u);
    EXPECT_EQ(f.Write("ab", 2, &got), 1);
    EXPECT_EQ(got, 2u);
    f.Close();
    EXPECT_EQ(zktest::ReadFile(dir / "Data/File.TXT"), "0123456789ab");
}

TEST(PakfileLoose, CreateMakesFoldersAndRespectsOverwrite)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    {
        SPakfile f;
        ASSERT_EQ(f.Create("out\\deep\\a.txt", 0), 1);
        uint32_t n = 0;
        EXPECT_EQ(f.Write("hello", 5, &n), 1);
        EXPECT_EQ(f.Seek(0, nullptr, 0), 0u);
        char buf[5];
        EXPECT_EQ(f.Read(buf, 5, &n), 1);
        EXPECT_EQ(std::string(buf, n), "hello");
    }
    EXPECT_EQ(zktest::ReadFile(dir / "out/deep/a.txt"), "hello");

    SPakfile f;
    EXPECT_EQ(f.Create("out/deep/a.txt", 0), 0);
    EXPECT_EQ(plat::GetLastError(), plat::kErrFileExists);
    EXPECT_EQ(zktest::ReadFile(dir / "out/deep/a.txt"), "hello");
    // An existing folder of another case is used, not doubled.
    ASSERT_EQ(f.Create("OUT/Deep/a.txt", 1), 1);
    EXPECT_EQ(f.GetSize(nullptr), 0u);
    f.Close();
    EXPECT_EQ(zktest::ReadFile(dir / "out/deep/a.txt"), "");
}

TEST(PakfileLoose, ClosedObjectAnswersFailure)
{
    SPakfile f;
    int32_t high = 0;
    uint32_t n = 5;
    EXPECT_EQ(f.GetSize(&high), kPakfileInvalid);
    EXPECT_EQ(f.Seek(0, nullptr, 0), kPakfileInvalid);
    EXPECT_EQ(f.Tell(nullptr), kPakfileInvalid);
    EXPECT_EQ(f.IsEof(), 1);
    char c;
    EXPECT_EQ(f.Read(&c, 1, &n), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(f.Write(&c, 1, nullptr), 0);
    EXPECT_EQ(f.Open(nullptr, nullptr, kPakfileRead, 1), 0);
    EXPECT_EQ(f.Open("nothing/here.txt", nullptr, kPakfileRead, 1), 0);
    EXPECT_EQ(f.GetKind(), SPakfile::kNone);
}

// ---------------------------------------------------------------- members

TEST_F(PakfileTest, MembersReadInAnyPieces)
{
    const std::string plain = Pattern(3000, 2);
    const std::string sectors = Pattern(2600, 3);
    const std::string ciphered = Pattern(1700, 4);
    const std::string scrambled = Pattern(1100, 5);
    Start({Member("./d/plain.bin", plain, "\"compressed\": false"), Member("./d/sectors.bin", sectors),
           Member("./d/ciphered.bin", ciphered, "\"encrypt\": true"),
           Member("./d/scrambled.bin", scrambled, "\"encrypt\": true, \"scramble\": true")});
    const std::vector<std::vector<uint32_t>> splits = {{100000}, {1}, {500, 13}, {512}, {600, 1000, 7}};
    for (auto [path, want] : std::vector<std::pair<const char*, const std::string*>>{
             {"d/plain.bin", &plain}, {"d/sectors.bin", &sectors},
             {"d/ciphered.bin", &ciphered}, {"D\\Scrambled.BIN", &scrambled}}) {
        for (const auto& pieces : splits) {
            SPakfile f;
            ASSERT_EQ(f.Open(path, nullptr, kPakfileRead, 1), 1) << path;
            EXPECT_EQ(f.GetKind(), SPakfile::kMember);
            std::string got;
            EXPECT_TRUE(ReadInPieces(f, pieces, &got)) << path;
            EXPECT_TRUE(got == *want) << path << " in pieces of " << pieces[0];
        }
    }
}

TEST_F(PakfileTest, MemberEdges)
{
    Start({Member("./m.txt", "0123456789")});
    SPakfile f;
    ASSERT_EQ(f.Open("m.txt", nullptr, kPakfileRead, 1), 1);
    int32_t high = -1;
    EXPECT_EQ(f.GetSize(&high), 10u);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(f.Seek(-3, nullptr, 2), 7u);
    EXPECT_EQ(f.IsEof(), 0);
    char buf[8] = {};
    uint32_t got = 0;
    // Past the end: the bytes there are stored, but the read fails.
    EXPECT_EQ(f.Read(buf, 8, &got), 0);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(f.IsEof(), 1);
    high = 1;
    EXPECT_EQ(f.Seek(0, &high, 0), kPakfileInvalid);  // members are below 4 GB
    EXPECT_EQ(f.Seek(-20, nullptr, 1), 0u);            // clamped at the start
    EXPECT_EQ(f.Write("x", 1, &got), 0);
    EXPECT_EQ(got, 0u);
    f.Close();
    EXPECT_EQ(f.GetKind(), SPakfile::kNone);
    // The manager can shut down: the member gave its hold back.
    mgr->Shutdown();
}

TEST_F(PakfileTest, HeapObjectReleasedClosesItsMember)
{
    Start({Member("./m.txt", "abc")});
    SPakfile* f = new SPakfile;
    ASSERT_EQ(f->Open("m.txt", nullptr, kPakfileRead, 0), 1);
    EXPECT_EQ(f->AddRef(), 2);
    EXPECT_EQ(f->Release(), 1);
    EXPECT_EQ(f->Release(), 0);
    mgr->Shutdown();
}

// ---------------------------------------------------------------- update packs

TEST_F(PakfileTest, UpdatePackEdges)
{
    Start({Member("./settings/u.txt", "old")});
    UpdatePack("settings/u.txt", "0123456789");
    SPakfile f;
    ASSERT_EQ(f.Open("./Settings/U.txt", nullptr, kPakfileRead, 1), 1);
    EXPECT_EQ(f.GetKind(), SPakfile::kUpdatePack);
    int32_t high = -1;
    EXPECT_EQ(f.GetSize(&high), 10u);
    EXPECT_EQ(high, 0);
    // From the end means from the end of the data: the trailer is never read.
    EXPECT_EQ(f.Seek(0, nullptr, 2), 10u);
    EXPECT_EQ(f.IsEof(), 1);
    char buf[40];
    uint32_t got = 99;
    EXPECT_EQ(f.Read(buf, 40, &got), 1);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(f.Seek(-4, nullptr, 1), 6u);
    EXPECT_EQ(f.Read(buf, 40, &got), 1);
    EXPECT_EQ(std::string(buf, got), "6789");
    EXPECT_EQ(f.Seek(-1, nullptr, 0), kPakfileInvalid);
    EXPECT_EQ(f.Seek(5, nullptr, 0), 5u);
    EXPECT_EQ(f.Tell(&high), 5u);
    EXPECT_EQ(f.Write("x", 1, &got), 0);
}

TEST_F(PakfileTest, UpdatePackThatShrankHasNoSize)
{
    Start({Member("./settings/other.txt", "x")});
    UpdatePack("settings/u.txt", "0123456789");
    SPakfile f;
    ASSERT_EQ(f.Open("settings/u.txt", nullptr, kPakfileRead, 1), 1);
    EXPECT_EQ(f.GetSize(nullptr), 10u);
    // Replaced under the reader by something shorter than a trailer: no
    // size, no data, and not a size of some bytes below zero.
    ASSERT_EQ(::truncate((dir / PeerUpdatePackName("settings/u.txt")).c_str(), 5), 0);
    EXPECT_EQ(f.GetSize(nullptr), kPakfileInvalid);
    EXPECT_EQ(plat::GetLastError(), kPakErrBadArchive);
    char buf[8];
    uint32_t got = 0;
    EXPECT_EQ(f.Read(buf, 8, &got), 0);
    EXPECT_EQ(f.Seek(0, nullptr, 2), kPakfileInvalid);
    EXPECT_EQ(f.IsEof(), 1);
}

// Loose files at the top of a data folder are opened on what the update
// pack's search learnt from the folder's listing; deeper ones, other
// spellings and links take the full open. Either way only files open, with
// the access asked for, and a file turned into a folder is refused even
// when the listing that knew it as a file was kept.
TEST_F(PakfileTest, LooseFilesOpenAsFilesWhicheverWayTheyAreFound)
{
    Start({Member("./other/m.txt", "member")});
    zktest::WriteFile(dir / "data/a.txt", "aaa");
    zktest::WriteFile(dir / "data/sub/b.txt", "bbb");
    ASSERT_EQ(::symlink("a.txt", (dir / "data/file-link").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (dir / "data/folder-link").c_str()), 0);
    ASSERT_TRUE(zktest::AgeFolder(dir / "data"));  // its listing is kept
    struct {
        const char* path;
        const char* expect;  // null: refused
    } cases[] = {
        {"data/a.txt", "aaa"},         {"data\\a.txt", "aaa"},      {"DATA/A.TXT", "aaa"},
        {"./data/a.txt", "aaa"},       {"data//a.txt", "aaa"},       {"data/sub/b.txt", "bbb"},
        {"data/file-link", "aaa"},     {"data/sub", nullptr},        {"data/SUB", nullptr},
        {"data/folder-link", nullptr}, {"data/none.txt", nullptr},
    };
    for (int round = 0; round < 2; ++round) {  // listings read, then kept ones
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.path) + " round " + std::to_string(round));
            const std::string got = paktest::ReadAll(c.path);
            EXPECT_EQ(got, c.expect ? c.expect : "<none>");
        }
    }
    SPakfile dirAsFile;
    EXPECT_EQ(dirAsFile.Open("data/sub", nullptr, kPakfileRead, 1), 0);
    EXPECT_EQ(plat::GetLastError(), plat::kErrAccessDenied);

    // The access asked for is the access given.
    struct {
        uint32_t access;
        bool reads, writes;
    } modes[] = {
        {kPakfileRead, true, false},
        {kPakfileWrite, false, true},
        {kPakfileRead | kPakfileWrite, true, true},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.access);
        zktest::WriteFile(dir / "data/a.txt", "aaa");
        SPakfile f;
        ASSERT_EQ(f.Open("data/a.txt", nullptr, m.access, 1), 1);
        EXPECT_EQ(f.GetKind(), SPakfile::kLoose);
        char buf[8];
        uint32_t got = 0;
        EXPECT_EQ(f.Read(buf, sizeof buf, &got) == 1 && got == 3, m.reads);
        EXPECT_EQ(f.Write("w", 1, &got), m.writes ? 1 : 0);
        f.Close();
        EXPECT_EQ(zktest::ReadFile(dir / "data/a.txt"), m.writes ? (m.reads ? "aaaw" : "waa") : "aaa");
    }

    // A file replaced by a folder after its listing was kept.
    zktest::WriteFile(dir / "data/a.txt", "aaa");
    ASSERT_TRUE(zktest::AgeFolder(dir / "data"));
    ASSERT_EQ(paktest::ReadAll("data/a.txt"), "aaa");
    ASSERT_EQ(::unlink((dir / "data/a.txt").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "data/a.txt").c_str(), 0755), 0);
    EXPECT_EQ(paktest::ReadAll("data/a.txt"), "<none>");
    EXPECT_EQ(plat::GetLastError(), plat::kErrAccessDenied);
}

// A pack cut short or garbled still opens (its header and hash table are
// whole), but files whose block entries were lost cannot be read: the
// failure names the pack and the file, not "not found". A file that another
// source serves is read from there.
TEST(PakfileDamagedPack, FailureNamesThePack)
{
    enum class Damage { kCut16, kGarbledEnd, kFlags };
    const struct {
        const char* what;
        Damage damage;
        const char* why;   // start of the failure, before " (in pack ...)"
    } cases[] = {
        {"16 bytes cut off the end", Damage::kCut16,
         "damaged pack (it lists the file, but the file's block entry holds none: cut short or garbled?)"},
        {"its last bytes garbled", Damage::kGarbledEnd, "damaged pack ("},
        {"member flags it does not support", Damage::kFlags,
         "damaged pack (header size, version, sector size or member flags not supported)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zktest::TempDir dir;
        zktest::ScopedCwd cwd(dir.path());
        // The last member's block entry is the last 16 bytes of the pack.
        const std::string json =
            std::string("{\"members\": [{\"name\": \"./settings/first.txt\", \"text\": \"whole\"}, "
                        "{\"name\": \"./data/middle.txt\", \"text\": \"packed\"}, "
                        "{\"name\": \"./settings/last.txt\", \"text\": \"lost\"") +
            (c.damage == Damage::kFlags ? ", \"extra_flags\": 256" : "") + "}]}";
        const std::string pack = dir / "paks/main.spk";
        zktest::WriteFile(pack, "");
        ASSERT_EQ(zktest::RunTool("spk_writer.py", {"build", pack}, json).exitCode, 0);
        std::string bytes = zktest::ReadFile(pack);
        if (c.damage == Damage::kCut16)
            bytes.resize(bytes.size() - 16);
        if (c.damage == Damage::kGarbledEnd)
            for (size_t i = bytes.size() - 4; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        zktest::WriteFile(pack, bytes);
        zktest::WriteFile(dir / "paklist.txt", "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n"
                                               "[AutoDownloadDir]\n\n[Paks]\nmain.spk\n\n[Local]\n0\n");
        SSmtPtr<IPakfileMgr> mgr(SCreatePakfileMgr());
        ASSERT_EQ(mgr->Init("./paklist.txt", 0, nullptr), 1);
        mgr->AddOnlyInPak("settings/");
        SSetPakfileMgr(mgr.Get());

        std::unique_ptr<char[]> text;
        size_t size = 0;
        std::string why;
        EXPECT_FALSE(SReadWholePakfile("./settings/last.txt", nullptr, &text, &size, &why));
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        const std::string inPack = " (in pack ./paks/main.spk)";
        ASSERT_GE(why.size(), inPack.size());
        EXPECT_EQ(why.substr(why.size() - inPack.size()), inPack) << why;
        // Damage is no missing file: optional readers do not pass it over.
        EXPECT_FALSE(SIsMissingFileError(plat::GetLastError()));

        // What the pack does hold whole still reads; a file it does not hold
        // is simply not found.
        EXPECT_EQ(paktest::ReadAll("./settings/first.txt"), "whole");
        why.clear();
        EXPECT_FALSE(SReadWholePakfile("./settings/none.txt", nullptr, &text, &size, &why));
        EXPECT_EQ(why, "not found");
        SSetPakfileMgr(nullptr);
    }
}

TEST(PakfileNoManager, OnlyLooseFiles)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    ASSERT_EQ(SGetPakfileMgr(), nullptr);
    zktest::WriteFile(dir / "settings/a.txt", "loose");
    SPakfile f;
    ASSERT_EQ(f.Open("settings/a.txt", nullptr, kPakfileRead, 1), 1);
    EXPECT_EQ(f.GetKind(), SPakfile::kLoose);
}

} // namespace

// The tab and INI readers take their files through the pack file object: an
// archive member, an update pack over it, and in non-local mode never the
// loose copy of a pack-only path.
TEST_F(PakfileTest, TablesAndIniFilesReadThroughThePacks)
{
    Start({Member("./settings/item.txt", "Id\tName\r\n1\tsword\r\n"),
           Member("./settings/game.ini", "[Game]\r\nLevel=7\r\n", "\"encrypt\": true")});
    mgr->AddOnlyInPak("settings/");
    zktest::WriteFile(dir / "settings/item.txt", "Id\tName\r\n1\tloose\r\n");

    STabFile tab;
    ASSERT_TRUE(tab.Load("Settings\\Item.txt"));
    char buf[32];
    ASSERT_TRUE(tab.GetString(2, 2, buf, sizeof buf));
    EXPECT_STREQ(buf, "sword");

    SIniFile ini;
    ASSERT_TRUE(ini.Load("./settings/game.ini"));
    int32_t level = 0;
    EXPECT_TRUE(ini.GetInt("Game", "Level", &level, 0));
    EXPECT_EQ(level, 7);

    UpdatePack("./settings/item.txt", "Id\tName\r\n1\tnewer\r\n");
    STabFile updated;
    ASSERT_TRUE(updated.Load("./settings/item.txt"));
    ASSERT_TRUE(updated.GetString(2, 2, buf, sizeof buf));
    EXPECT_STREQ(buf, "newer");

    STabFile missing;
    EXPECT_FALSE(missing.Load("./settings/none.txt"));
    EXPECT_EQ(missing.GetRowCount(), 0);
}
