/*
 * Tests the platform layer: the test clock with its 32-bit tick wrap-around, the per-thread last
 * error and its errno mapping, and the lookup of loose files that matches each path component
 * without regard to ASCII case. The lookup tests build files in a TempDir and enter it with
 * ScopedCwd, so relative paths resolve inside a private folder. AgeFolder sets a folder's time
 * stamps an hour back so that its listing is one the lookup keeps. The tests then check that
 * changes made after a lookup, including ones that leave the time stamp unchanged, are seen by the
 * next lookup.
 */
#include "sys/clock.h"
#include "sys/last_error.h"
#include "sys/loose_path.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <thread>

TEST(Clock, TestClockWrapsAndDifferencesStayCorrect)
{
    // The tick count starts 0x100 below 2^32, so advancing by 0x200 wraps: 0xFFFFFF00 + 0x200 =
    // 0x1_0000_0100, which truncates to 0x100.
    plat::SetTestClock(0xFFFFFF00u, 1000);
    uint32_t start = plat::TickCount();
    plat::AdvanceTestClock(0x200);
    uint32_t now = plat::TickCount();
    EXPECT_EQ(now, 0x100u);
    // The difference is taken modulo 2^32: 0x100 - 0xFFFFFF00 = 0x200, even though now < start.
    EXPECT_EQ(plat::TicksSince(now, start), 0x200u);
    EXPECT_EQ(plat::UnixTime(), 1000);
    plat::ClearTestClock();
    // Once the test clock is cleared, UnixTime reads the real clock again, far above the fixed
    // 1000.
    EXPECT_GT(plat::UnixTime(), 1600000000);
}

TEST(Clock, PausesMoveTheTestClockInsteadOfSleeping)
{
    plat::SetTestClock(0xFFFFFFFEu, 1000);
    // An hour of pauses takes no real time under the test clock.
    plat::SleepMs(3600u * 1000u);
    plat::SleepMs(1);
    // 0xFFFFFFFE + 3600000 + 1 wraps to 3599999, which is 3600 * 1000 - 1.
    EXPECT_EQ(plat::TickCount(), 3600u * 1000u - 1u);
    plat::ClearTestClock();

    const uint32_t before = plat::TickCount();
    plat::SleepMs(5);
    // On the real clock, the pause must take at least the 5 ms asked for.
    EXPECT_GE(plat::TicksSince(plat::TickCount(), before), 5u);
}

TEST(LastError, PerThreadAndMappedFromErrno)
{
    plat::SetLastError(plat::kErrAccessDenied);
    std::thread([] {
        // A new thread starts with 0: the last error is per thread, and the main thread's value is
        // not visible here.
        EXPECT_EQ(plat::GetLastError(), 0u);
        plat::SetLastError(plat::kErrFileExists);
    }).join();
    // The other thread's SetLastError did not overwrite this thread's value.
    EXPECT_EQ(plat::GetLastError(), 5u);

    // errno 0 maps to 0, meaning no error.
    struct { int err; uint32_t code; } cases[] = {
        {ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EEXIST, 80}, {0, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(plat::ErrorFromErrno(c.err), c.code) << c.err;
}

TEST(LoosePath, MatchesEachComponentWithoutCaseAndAcceptsBackslashes)
{
    zktest::TempDir dir;
    zktest::WriteFile(dir / "Settings/Npc/Motion.TXT", "x");
    std::string out;

    // The result keeps the on-disk spelling of each component. Backslashes and doubled separators
    // become a single '/', while "." components are kept as written.
    struct { std::string ask; bool found; std::string expect; } cases[] = {
        {"Settings/Npc/Motion.TXT", true, "Settings/Npc/Motion.TXT"},
        {"settings/npc/motion.txt", true, "Settings/Npc/Motion.TXT"},
        {"SETTINGS\\NPC\\MOTION.txt", true, "Settings/Npc/Motion.TXT"},
        {"settings\\\\npc//motion.txt", true, "Settings/Npc/Motion.TXT"},
        {"./settings/./npc/motion.txt", true, "./Settings/./Npc/Motion.TXT"},
        {"settings/npc/other.txt", false, ""},
        {"nothing/npc/motion.txt", false, ""},
    };
    // Entered after the file is written so the relative cases below resolve inside the temporary
    // folder.
    zktest::ScopedCwd cwd(dir.path());
    for (auto& c : cases) {
        out.clear();
        EXPECT_EQ(plat::ResolveLoosePath(c.ask, &out), c.found) << c.ask;
        if (c.found) {
            EXPECT_EQ(out, c.expect) << c.ask;
        }
    }
    // Absolute paths resolve the same way.
    ASSERT_TRUE(plat::ResolveLoosePath(dir.path() + "/SETTINGS/npc/MOTION.TXT", &out));
    // An absolute prefix is kept as asked; only the components that are matched take the on-disk
    // spelling.
    EXPECT_EQ(out, dir.path() + "/Settings/Npc/Motion.TXT");
    // A new file keeps the existing folders' spelling.
    EXPECT_EQ(plat::MapLoosePath("settings\\NPC\\new.txt"), "Settings/Npc/new.txt");
    EXPECT_EQ(plat::MapLoosePath("settings/newdir/new.txt"), "Settings/newdir/new.txt");
}

TEST(LoosePath, CaseFoldingIgnoresLocaleAndNonAscii)
{
    EXPECT_TRUE(plat::EqualsNoCase("ABC.txt", "abc.TXT"));
    // Only ASCII letters fold, whatever the locale.
    EXPECT_FALSE(plat::EqualsNoCase("\xC4", "\xE4"));   // Latin-1 letters are left alone
    // A prefix is not equal: different lengths never match.
    EXPECT_FALSE(plat::EqualsNoCase("ab", "abc"));
}


TEST(LoosePath, ChangesAfterALookupAreSeenAtTheNextOne)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    zktest::WriteFile(dir / "Data/Item.TXT", "x");
    // Each step changes the folder after a lookup that was answered from its
    // cached listing; the next lookup must see the change.
    struct Step {
        const char* label;
        void (*change)(const std::string& root);
        const char* ask;
        // Every step runs the same pattern: age the folders so their listings are kept, look up to
        // fill them, make the change, then check the next lookup.
        const char* expect;  // null: not found
    } steps[] = {
        {"as it is", [](const std::string&) {}, "data/item.txt", "Data/Item.TXT"},
        {"created", [](const std::string& r) { zktest::WriteFile(r + "/Data/NEW.txt", "n"); }, "DATA/new.TXT",
         "Data/NEW.txt"},
        {"renamed",
         [](const std::string& r) { ASSERT_EQ(::rename((r + "/Data/Item.TXT").c_str(), (r + "/Data/Moved.txt").c_str()), 0); },
         "data/item.txt", nullptr},
        {"renamed, new name", [](const std::string&) {}, "data/MOVED.TXT", "Data/Moved.txt"},
        {"removed", [](const std::string& r) { ASSERT_EQ(::unlink((r + "/Data/Moved.txt").c_str()), 0); },
         "data/moved.txt", nullptr},
        {"a second spelling: the exact one wins",
         [](const std::string& r) { zktest::WriteFile(r + "/Data/new.txt", "m"); }, "Data/new.txt", "Data/new.txt"},
        {"a second spelling: else the smallest", [](const std::string&) {}, "DATA/NEW.TXT", "Data/NEW.txt"},
        {"folder renamed",
         [](const std::string& r) { ASSERT_EQ(::rename((r + "/Data").c_str(), (r + "/Other").c_str()), 0); },
         "data/new.txt", nullptr},
        {"folder renamed, new name", [](const std::string&) {}, "OTHER/new.txt", "Other/new.txt"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        // "." is aged because the first component is looked up in the working folder. Other exists
        // only after the folder-rename step.
        for (const char* folder : {".", "Data", "Other"})
            if (::access((dir / folder).c_str(), F_OK) == 0) {
                ASSERT_TRUE(zktest::AgeFolder(dir / folder));
            }
        std::string out;
        // The results are ignored. These calls only read and keep the listings of the working
        // folder, Data and, once it exists, Other.
        plat::ResolveLoosePath("data/item.txt", &out);  // listings read and kept
        plat::ResolveLoosePath("other/none.txt", &out);
        s.change(dir.path());
        out.clear();
        EXPECT_EQ(plat::ResolveLoosePath(s.ask, &out), s.expect != nullptr) << s.ask;
        if (s.expect) {
            EXPECT_EQ(out, s.expect);
        }
    }
}

// The folder lookup against a plain scan of the folder, for folders whose
// listings fill their index to different degrees (empty, one entry, around
// the first growths, many) and names that fold alike.
TEST(LoosePath, FolderLookupAgreesWithAPlainScanAtEverySize)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    // Every third index gets two spellings, spellings[i % 3] and spellings[(i + 1) % 3]. For i = 0
    // these are "f000.txt" and "F000.TXT"; i = 1 gives only "F001.TXT". Every fifth index, such as
    // i = 4 ("F004.TXT"), is made as a folder.
    const char* const spellings[] = {"f%03d.txt", "F%03d.TXT", "f%03d.TxT"};
    for (int count : {0, 1, 7, 8, 9, 16, 17, 300}) {
        SCOPED_TRACE(count);
        const std::string folder = "d" + std::to_string(count);
        ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            // Every third name also under a second spelling, every fifth a folder.
            for (int s = 0; s < (i % 3 == 0 ? 2 : 1); ++s) {
                char name[32];
                std::snprintf(name, sizeof name, spellings[(i + s) % 3], i);
                if (i % 5 == 4)
                    ASSERT_EQ(::mkdir((dir / (folder + "/" + name)).c_str(), 0755), 0);
                else
                    zktest::WriteFile(dir / (folder + "/" + name), "x");
                names.push_back(name);
            }
        }
        std::vector<std::string> asks = names;
        // Index `count` never exists, so every size also asks for names that are absent; with
        // count 0, these are the only asks.
        for (int i = 0; i <= count; ++i) {  // the other spellings and names that are not there
            char name[32];
            for (const char* spelling : spellings) {
                std::snprintf(name, sizeof name, spelling, i);
                asks.push_back(name);
            }
        }
        ASSERT_TRUE(zktest::AgeFolder(dir / folder));
        // Round 0 reads the aged folder's listing; round 1 must give the same answers from the
        // kept listing.
        for (int round = 0; round < 2; ++round) {  // read, then kept
            for (const std::string& ask : asks) {
                // The expected match is the exact spelling when present, else the smallest in byte
                // order. For the ask "f000.TxT" the names "f000.txt" and "F000.TXT" give
                // "F000.TXT", because 'F' < 'f'.
                std::string expect;
                for (const std::string& name : names)
                    if (plat::EqualsNoCase(name, ask) && (expect.empty() || name == ask ||
                                                          (expect != ask && name < expect)))
                        expect = name;
                struct stat st;
                // lstat does not follow links, so only a regular file under exactly the asked
                // spelling counts.
                const bool isFile = ::lstat((dir / (folder + "/" + ask)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
                std::string found;
                bool isFolder = false;
                // Preset to the opposite of the expected answer so the check proves the call wrote
                // it.
                bool siblingIsFile = !isFile;
                EXPECT_EQ(plat::FindInFolderNoCase(folder, ask, &found, &isFolder, &ask, &siblingIsFile),
                          !expect.empty())
                    << ask;
                // Expected true for every ask, whether or not a match is found.
                EXPECT_TRUE(isFolder);
                EXPECT_EQ(siblingIsFile, isFile) << ask;
                if (!expect.empty()) {
                    EXPECT_EQ(found, expect) << ask;
                }
            }
        }
    }
}

// Whether a name is a regular file is answered from the kept listing, so
// every change of what the name is must reach it.
TEST(LoosePath, FileOrNotFollowsChangesToTheFolder)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    zktest::WriteFile(dir / "Data/a.txt", "a");
    zktest::WriteFile(dir / "Data/target.txt", "t");
    const std::string a = dir / "Data/a.txt";
    struct Step {
        const char* label;
        std::function<void()> change;
        bool isFile;
    } steps[] = {
        {"a file", [] {}, true},
        {"replaced by a folder", [&] { ASSERT_EQ(::unlink(a.c_str()), 0); ASSERT_EQ(::mkdir(a.c_str(), 0755), 0); },
         false},
        {"replaced by a link to a file",
         [&] { ASSERT_EQ(::rmdir(a.c_str()), 0); ASSERT_EQ(::symlink("target.txt", a.c_str()), 0); }, false},
        {"a file again", [&] { ASSERT_EQ(::unlink(a.c_str()), 0); zktest::WriteFile(a, "a"); }, true},
        {"only under another spelling",
         [&] { ASSERT_EQ(::rename(a.c_str(), (dir / "Data/A.TXT").c_str()), 0); }, false},
        {"removed", [&] { ASSERT_EQ(::unlink((dir / "Data/A.TXT").c_str()), 0); }, false},
    };
    const std::string name = "a.txt";
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        // Aged on every step so the lookup below keeps the listing before the change is made.
        ASSERT_TRUE(zktest::AgeFolder(dir / "Data"));
        std::string found;
        bool isFile = false;
        // The name asked for, "other", is absent; the call serves only to fill the listing. The
        // file question is about the sibling name "a.txt".
        plat::FindInFolderNoCase("Data", "other", &found, nullptr, &name, &isFile);  // listing kept
        s.change();
        // Preset to the wrong answer so a call that leaves isFile alone fails the check.
        isFile = !s.isFile;
        plat::FindInFolderNoCase("Data", "other", &found, nullptr, &name, &isFile);
        EXPECT_EQ(isFile, s.isFile);
    }
}

TEST(LoosePath, ForgottenListingsAreReadAgainWhateverTheTimeStamps)
{
    // A change that leaves the folder's time stamp where it was (a coarse
    // file system, or a writer that put it back) is seen once the writer
    // says so.
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    zktest::WriteFile(dir / "Data/a.txt", "a");
    ASSERT_TRUE(zktest::AgeFolder(dir / "Data"));
    struct stat before;
    ASSERT_EQ(::stat((dir / "Data").c_str(), &before), 0);
    std::string out;
    // The lookup misses and keeps Data's listing.
    EXPECT_FALSE(plat::ResolveLoosePath("data/B.txt", &out));
    zktest::WriteFile(dir / "Data/b.txt", "b");
    // Puts Data's time stamps back to their values from before b.txt was written, so the folder
    // looks unchanged.
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "Data").c_str(), times, 0), 0);
    // Without this call, the kept listing from before b.txt was written could answer the next
    // lookup.
    plat::ForgetFolderListings();
    ASSERT_TRUE(plat::ResolveLoosePath("data/B.txt", &out));
    EXPECT_EQ(out, "Data/b.txt");
}

TEST(LoosePath, MissingFileAndMissingFolderAreToldApart)
{
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    zktest::WriteFile(dir / "Data/a.txt", "a");
    // kMissingFolder means some component before the last is absent or is a file. An empty path or
    // one ending in a separator counts as a missing file, even "data/a.txt/" where the file
    // exists.
    struct {
        const char* ask;
        plat::LooseLookup expect;
    } cases[] = {
        {"DATA/A.TXT", plat::LooseLookup::kFound},
        {"data/b.txt", plat::LooseLookup::kMissingFile},
        {"data\\b.txt\\", plat::LooseLookup::kMissingFile},
        {"b.txt", plat::LooseLookup::kMissingFile},
        {"", plat::LooseLookup::kMissingFile},
        {"none/b.txt", plat::LooseLookup::kMissingFolder},
        {"none/more/b.txt", plat::LooseLookup::kMissingFolder},
        {"data/a.txt/b.txt", plat::LooseLookup::kMissingFolder},  // a file on the way
        {"data/a.txt/", plat::LooseLookup::kMissingFile},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(plat::LookUpLoosePath(c.ask, &out), c.expect) << c.ask;
    }
}
