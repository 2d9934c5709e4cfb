/*
 * Unit tests for the path, file, folder, text and time helpers from base/file_utils.h, run against
 * real files in a temporary folder for each test. Path and text tests run case tables through each
 * helper and check both the return value and what was written into the caller's buffer. File tests
 * open handles through SOpenFile and record them in the FileTest fixture so TearDown closes them;
 * after each failure they check plat::GetLastError. Folder tests build trees with
 * zktest::WriteFile and symlinks, then check what SMakeDirs, SDeletePath and SCopyFileOrDir leave
 * on disk. Time tests set the process time zone through a scoped guard before converting, because
 * every expected value depends on it.
 */
#include "base/file_utils.h"

#include "sys/last_error.h"
#include "tests/support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Uses lstat, so a symlink is seen as itself and not followed. A dangling link counts as existing,
// which the link-deletion tests rely on to show the link entry itself is gone.
bool Exists(const std::string& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// True only when lstat succeeds and the entry itself is a symlink, whatever it points to.
bool IsLink(const std::string& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// readlink does not add a terminator, so the string is built from the returned count. A failed
// call gives an empty string, and a target longer than 512 bytes would come back cut at 512.
std::string LinkTarget(const std::string& p)
{
    char buf[512];
    ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// Sorts the names after collecting them, so ElementsAre can compare in a fixed order however the
// folder happens to list its entries.
std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    // Calls the overload that takes a one-argument callable and ignores its result, so a folder
    // that cannot be listed just gives an empty list.
    SForEachFile(dir.c_str(), [&](const char* n) { names.push_back(n); });
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------- paths

struct JoinCase {
    // Name appended onto dir; dir is changed in place.
    const char* name;
    const char* dir;
    const char* expected;
    // Expected return of the in-place SJoinPath: 1 when joined, 0 when refused.
    int result;
};

TEST(PathTest, JoinPath)
{
    // Backslashes in either part become slashes, and a leading separator on the name is not
    // doubled: "\\c.txt" onto "a\\" gives "a/c.txt". An empty dir is refused and stays empty,
    // while an empty name still adds a separator: "" onto "dir" gives "dir/".
    const JoinCase cases[] = {
        {"a.txt", "./x", "./x/a.txt", 1},
        {"a.txt", "./x/", "./x/a.txt", 1},
        {"/a.txt", "./x/", "./x/a.txt", 1},
        {"/a.txt", "./x", "./x/a.txt", 1},
        {"a.txt", "", "", 0},
        {"b\\c.txt", "a\\", "a/b/c.txt", 1},
        {"\\c.txt", "a\\", "a/c.txt", 1},
        {"", "dir", "dir/", 1},
    };
    for (const JoinCase& c : cases) {
        char dir[256];
        // The case strings are literals and SJoinPath writes into dir, so each case needs its own
        // writable copy.
        std::strcpy(dir, c.dir);
        EXPECT_EQ(SJoinPath(c.name, dir), c.result) << c.name << " onto " << c.dir;
        EXPECT_STREQ(dir, c.expected) << c.name << " onto " << c.dir;
        // The std::string overload takes dir first and name second, and returns the joined path.
        // It is checked only when dir is non-empty, because the empty-dir case has no joined
        // result to compare.
        if (*c.dir) {
            EXPECT_EQ(SJoinPath(std::string(c.dir), std::string(c.name)), c.expected);
        }
    }
}

TEST(PathTest, JoinPathRejectsNullAndResultsThatDoNotFit)
{
    char dir[256] = "dir";
    // A null name or a null dir is refused, and the buffer keeps its old text.
    EXPECT_EQ(SJoinPath(nullptr, dir), 0);
    EXPECT_EQ(SJoinPath("a", nullptr), 0);
    EXPECT_STREQ(dir, "dir");

    char small[8] = "abc";
    EXPECT_EQ(SJoinPath("defg", small, sizeof small), 0);  // "abc/defg" needs 9 bytes
    EXPECT_STREQ(small, "abc");
    // "abc/def" is 7 characters plus the terminator, which fills all 8 bytes exactly.
    EXPECT_EQ(SJoinPath("def", small, sizeof small), 1);
    EXPECT_STREQ(small, "abc/def");
}

// One case for both SGetDirPart and SGetParentDir on the same path.
struct DirPartCase {
    const char* path;
    // Folder part with its trailing slash; a bare file name or an empty path gives "./".
    const char* dirPart;
    const char* parent;  // null: no parent
};

TEST(PathTest, DirPartAndParentDir)
{
    // The parent is the folder part without its trailing slash. "/c.txt" has parent "" and still
    // succeeds. A path with no folder has no parent, so the call fails and leaves the buffer
    // alone.
    const DirPartCase cases[] = {
        {"a/b/c.txt", "a/b/", "a/b"},
        {"c.txt", "./", nullptr},
        {"a\\b\\c.txt", "a/b/", "a/b"},
        {"/c.txt", "/", ""},
        {"a/b/", "a/b/", "a/b"},
        {"", "./", nullptr},
    };
    for (const DirPartCase& c : cases) {
        // The "untouched" sentinel shows whether a call wrote anything.
        char dst[256] = "untouched";
        EXPECT_EQ(SGetDirPart(dst, c.path), 1) << c.path;
        EXPECT_STREQ(dst, c.dirPart) << c.path;

        char parent[256] = "untouched";
        // SGetDirPart succeeds for every case here, and SGetParentDir only where the path has a
        // folder.
        EXPECT_EQ(SGetParentDir(parent, c.path), c.parent ? 1 : 0) << c.path;
        EXPECT_STREQ(parent, c.parent ? c.parent : "untouched") << c.path;
    }
}

TEST(PathTest, DirPartHonoursCapacity)
{
    // Four bytes hold three characters plus a terminator. "abcd/" needs 6 bytes and "abcd" needs
    // 5, so both calls are refused and "xyz" stays; "abc" needs exactly 4 and fits.
    char dst[4] = "xyz";
    EXPECT_EQ(SGetDirPart(dst, "abcd/e", sizeof dst), 0);
    EXPECT_STREQ(dst, "xyz");
    EXPECT_EQ(SGetParentDir(dst, "abcd/e", sizeof dst), 0);
    EXPECT_STREQ(dst, "xyz");
    EXPECT_EQ(SGetParentDir(dst, "abc/e", sizeof dst), 1);
    EXPECT_STREQ(dst, "abc");
}

TEST(PathTest, CopyPathTurnsSlashesAndCutsAtCapacity)
{
    char dst[256];
    EXPECT_EQ(SCopyPath("a\\b\\c", dst), 1);
    EXPECT_STREQ(dst, "a/b/c");

    // With no size given, a 300-character path is cut to 255 characters and the call still returns
    // 1, so cutting does not count as failure.
    std::string longPath(300, 'p');
    EXPECT_EQ(SCopyPath(longPath.c_str(), dst), 1);
    EXPECT_EQ(std::strlen(dst), 255u);

    char small[4];
    // Backslashes are converted first, then the copy stops after three characters to leave room
    // for the terminator: "a/b".
    EXPECT_EQ(SCopyPath("a\\bcdef", small, sizeof small), 1);
    EXPECT_STREQ(small, "a/b");
    EXPECT_EQ(SCopyPath(nullptr, dst), 0);

    SToSlashes(nullptr);  // ignored
}

// Lookups accept backslashes and letters in any case. A path that runs through a regular file is
// missing, and a dangling link counts as present.
TEST(PathTest, PathExists)
{
    zktest::TempDir tmp;
    zktest::WriteFile(tmp / "Data/File.txt", "x");
    // The relative target "nowhere" does not exist, so the link dangles.
    ASSERT_EQ(::symlink("nowhere", (tmp / "dangling").c_str()), 0);
    struct Case {
        std::string path;
        int expected;
    } cases[] = {
        {tmp / "Data/File.txt", 1},
        {tmp / "data\\file.TXT", 1},   // "\" and another case, as data name files
        {tmp / "Data", 1},
        {tmp / "Data/missing.txt", 0},
        {tmp / "missing/File.txt", 0},
        {tmp / "Data/File.txt/below", 0},  // a file is not a folder
        {tmp / "dangling", 1},         // the link itself is there
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SPathExists(c.path.c_str()), c.expected) << c.path;
    EXPECT_EQ(SPathExists(nullptr), 0);
}

// Two calls with the same prefix must give different names. Each name is the prefix, a varying
// middle and ".tmp", in a folder other than /tmp. The call creates the file with mode 0600 inside
// a folder with mode 0700.
TEST(PathTest, TempNamesArePrivateAndUnpredictable)
{
    char a[256], b[256];
    ASSERT_EQ(SMakeTempName(a, "pak"), 1);
    ASSERT_EQ(SMakeTempName(b, "pak"), 1);
    EXPECT_STRNE(a, b) << "the same prefix must not give the same name";

    std::string name = a;
    // Splits at the last slash into the folder and the base name.
    std::string folder = name.substr(0, name.rfind('/'));
    std::string base = name.substr(name.rfind('/') + 1);
    EXPECT_THAT(base, ::testing::StartsWith("pak"));
    EXPECT_THAT(base, ::testing::EndsWith(".tmp"));
    // Checks that the middle of the name is not a fixed run of zeros.
    EXPECT_NE(base, "pak00000000.tmp");

    struct stat st;
    ASSERT_EQ(::lstat(a, &st), 0) << "the file is created by the call";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is private to this user";
    EXPECT_NE(folder, "/tmp");

    // A prefix that contains a path component is refused, and the buffer is cleared to "".
    EXPECT_EQ(SMakeTempName(a, "../escape"), 0);
    EXPECT_STREQ(a, "");
    char tiny[8];
    // Eight bytes cannot hold the folder plus the name, so the call is refused.
    EXPECT_EQ(SMakeTempName(tiny, "x", sizeof tiny), 0);
    EXPECT_EQ(SMakeTempName(nullptr, "x"), 0);
}

// ---------------------------------------------------------------- files

class FileTest : public ::testing::Test {
protected:
    // Closes every handle that Track recorded, so an assertion that stops a test midway still
    // releases its descriptors.
    void TearDown() override
    {
        for (SFileHandle h : m_open)
            SCloseFile(h);
    }
    // Returns the handle unchanged and records only valid ones. A test that closes a handle itself
    // must clear m_open, or TearDown closes it a second time.
    SFileHandle Track(SFileHandle h)
    {
        if (h != kInvalidFileHandle)
            m_open.push_back(h);
        return h;
    }
    // A fresh temporary folder, because gtest builds a new fixture for each test.
    zktest::TempDir m_tmp;
    std::vector<SFileHandle> m_open;
};

// Maps each open failure to its error: a missing file in an existing folder, a missing folder or a
// path through a file, a folder opened as a file, and a missing file with write and truncate.
TEST_F(FileTest, OpenFailuresSetTheLastError)
{
    zktest::WriteFile(m_tmp / "dir/file.bin", "data");
    struct Case {
        std::string path;
        uint32_t flags;
        uint32_t error;
    } cases[] = {
        {m_tmp / "dir/missing.bin", kOpenRead, plat::kErrFileNotFound},
        {m_tmp / "nodir/file.bin", kOpenRead, plat::kErrPathNotFound},
        {m_tmp / "dir/file.bin/x", kOpenRead, plat::kErrPathNotFound},
        {m_tmp / "dir", kOpenRead, plat::kErrAccessDenied},
        {m_tmp / "dir", kOpenWrite, plat::kErrAccessDenied},
        {m_tmp / "dir/new.bin", kOpenWrite | kOpenTruncate, plat::kErrFileNotFound},
    };
    for (const Case& c : cases) {
        // Clearing the error first keeps a leftover value from making the check pass.
        plat::SetLastError(0);
        // Wrapped in Track so that an unexpected success is still closed.
        EXPECT_EQ(Track(SOpenFile(c.flags, c.path.c_str())), kInvalidFileHandle) << c.path;
        EXPECT_EQ(plat::GetLastError(), c.error) << c.path;
    }
    EXPECT_FALSE(Exists(m_tmp / "dir/new.bin")) << "opening never creates a file";
    EXPECT_EQ(SOpenFile(kOpenRead, nullptr), kInvalidFileHandle);
}

TEST_F(FileTest, OpenAcceptsBackslashesAndAnyCase)
{
    zktest::WriteFile(m_tmp / "Paks/Data.PAK", "abc");
    // On disk the file is "Paks/Data.PAK"; here it is reached with backslashes and lower case.
    std::string loose = m_tmp.path() + "\\paks\\data.pak";
    SFileHandle h = Track(SOpenFile(kOpenRead, loose.c_str()));
    ASSERT_NE(h, kInvalidFileHandle);
    char buf[8] = {};
    uint32_t n = 0;
    EXPECT_EQ(SReadFile(h, buf, &n, sizeof buf), 1);
    EXPECT_EQ(n, 3u);
    EXPECT_STREQ(buf, "abc");
}

// Every step shares one file position. Origin 0 counts from the start, 1 from the current position
// and 2 from the end, and SSeekFile returns the new position.
TEST_F(FileTest, ReadWriteSeekSizeAndEof)
{
    std::string path = m_tmp / "f.bin";
    zktest::WriteFile(path, "0123456789");
    SFileHandle h = Track(SOpenFile(kOpenRead | kOpenWrite, path.c_str()));
    ASSERT_NE(h, kInvalidFileHandle);

    EXPECT_EQ(SGetFileSize(h), 10);
    EXPECT_EQ(SIsEof(h), 0);
    char buf[16] = {};
    uint32_t n = 99;
    EXPECT_EQ(SReadFile(h, buf, &n, 4), 1);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(STellFile(h), 4);

    // A negative distance moves backwards.
    EXPECT_EQ(SSeekFile(h, 1, -3), 1);
    // Position 4 minus 3 is 1, so the two bytes read are "12".
    EXPECT_EQ(SReadFile(h, buf, &n, 2), 1);
    EXPECT_EQ(std::string(buf, 2), "12");
    // Size 10 minus 1 gives 9; the two-byte read then gets only one byte and still returns 1.
    EXPECT_EQ(SSeekFile(h, 2, -1), 9);
    EXPECT_EQ(SReadFile(h, buf, &n, 2), 1);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(buf[0], '9');
    // EOF is reported once the position reaches the file size.
    EXPECT_EQ(SIsEof(h), 1);

    // Reading at the end succeeds with nothing read.
    n = 99;
    EXPECT_EQ(SReadFile(h, buf, &n, 4), 1);
    EXPECT_EQ(n, 0u);

    // Writing past the end grows the file.
    EXPECT_EQ(SWriteFile(h, "AB", &n, 2), 1);
    // 10 bytes plus 2 written at the end gives a size of 12.
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(SGetFileSize(h), 12);

    // A position before the start is refused and the position kept.
    plat::SetLastError(0);
    // A target of -1 from the start is refused with -1, and the position stays at 12.
    EXPECT_EQ(SSeekFile(h, 0, -1), -1);
    EXPECT_EQ(plat::GetLastError(), 131u);
    EXPECT_EQ(STellFile(h), 12);
    // Origin 7 is outside 0 to 2 and is reported as an invalid parameter.
    EXPECT_EQ(SSeekFile(h, 7, 0), -1);
    EXPECT_EQ(plat::GetLastError(), plat::kErrInvalidParameter);

    // Closing before reading the path back makes the written bytes visible on disk. Clearing
    // m_open stops TearDown from closing the handle again.
    EXPECT_EQ(SCloseFile(h), 1);
    m_open.clear();
    EXPECT_EQ(zktest::ReadFile(path), "0123456789AB");
}

TEST_F(FileTest, OffsetsBeyondFourGigabytes)
{
    std::string path = m_tmp / "big.bin";
    zktest::WriteFile(path, "");
    SFileHandle h = Track(SOpenFile(kOpenRead | kOpenWrite, path.c_str()));
    ASSERT_NE(h, kInvalidFileHandle);
    // far is 5 × 2^30 + 7 = 5368709127, beyond 32 bits, so positions must be carried in 64 bits
    // the whole way.
    const int64_t far = (int64_t{5} << 30) + 7;
    EXPECT_EQ(SSeekFile(h, 0, far), far);
    uint32_t n = 0;
    ASSERT_EQ(SWriteFile(h, "z", &n, 1), 1);
    // Seeking past the end of an empty file and writing one byte makes the size far + 1.
    EXPECT_EQ(SGetFileSize(h), far + 1);
    // Moving back by far + 1 from the current position lands at 0; 2 with -1 then gives far.
    EXPECT_EQ(SSeekFile(h, 1, -(far + 1)), 0);
    EXPECT_EQ(SSeekFile(h, 2, -1), far);
    char c = 0;
    EXPECT_EQ(SReadFile(h, &c, &n, 1), 1);
    EXPECT_EQ(c, 'z');
}

TEST_F(FileTest, TruncateFlagEmptiesOnlyWithWrite)
{
    std::string path = m_tmp / "t.bin";
    zktest::WriteFile(path, "keep");
    // Truncate without write leaves the content as it was.
    EXPECT_NE(Track(SOpenFile(kOpenRead | kOpenTruncate, path.c_str())), kInvalidFileHandle);
    EXPECT_EQ(zktest::ReadFile(path), "keep");
    // Write without truncate also keeps the content.
    EXPECT_NE(Track(SOpenFile(kOpenWrite, path.c_str())), kInvalidFileHandle);
    EXPECT_EQ(zktest::ReadFile(path), "keep");
    EXPECT_NE(Track(SOpenFile(kOpenWrite | kOpenTruncate, path.c_str())), kInvalidFileHandle);
    EXPECT_EQ(zktest::ReadFile(path), "");
}

// A read-only handle refuses writes and a write-only handle refuses reads. In both cases the count
// is zeroed and the file is left as it was.
TEST_F(FileTest, AccessOutsideTheOpenModeIsDenied)
{
    std::string path = m_tmp / "m.bin";
    zktest::WriteFile(path, "data");
    SFileHandle r = Track(SOpenFile(kOpenRead, path.c_str()));
    SFileHandle w = Track(SOpenFile(kOpenWrite, path.c_str()));
    ASSERT_NE(r, kInvalidFileHandle);
    ASSERT_NE(w, kInvalidFileHandle);
    uint32_t n = 7;
    char buf[4];
    plat::SetLastError(0);
    EXPECT_EQ(SWriteFile(r, "x", &n, 1), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(plat::GetLastError(), plat::kErrAccessDenied);
    n = 7;
    plat::SetLastError(0);
    EXPECT_EQ(SReadFile(w, buf, &n, 1), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(plat::GetLastError(), plat::kErrAccessDenied);
    EXPECT_EQ(zktest::ReadFile(path), "data");
}

TEST_F(FileTest, InvalidHandleAndNullBuffer)
{
    const SFileHandle h = kInvalidFileHandle;
    // SFileHandle{0} with all bits flipped is the invalid handle, so the check depends on the
    // handle's integer type.
    EXPECT_EQ(h, ~SFileHandle{0}) << "the invalid handle has all bits set";
    char buf[4];
    uint32_t n = 5;
    // Every call on the invalid handle fails and zeroes the count: -1 from seek, tell and size, 1
    // from SIsEof and 0 from close.
    EXPECT_EQ(SReadFile(h, buf, &n, 4), 0);
    EXPECT_EQ(n, 0u);
    n = 5;
    EXPECT_EQ(SWriteFile(h, buf, &n, 4), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(SSeekFile(h, 0, 0), -1);
    EXPECT_EQ(STellFile(h), -1);
    EXPECT_EQ(SGetFileSize(h), -1);
    EXPECT_EQ(SIsEof(h), 1);
    EXPECT_EQ(SCloseFile(h), 0);

    std::string path = m_tmp / "n.bin";
    zktest::WriteFile(path, "abc");
    SFileHandle f = Track(SOpenFile(kOpenRead, path.c_str()));
    n = 5;
    // A null buffer fails even on a valid handle, and the count is still zeroed.
    EXPECT_EQ(SReadFile(f, nullptr, &n, 1), 0);
    EXPECT_EQ(n, 0u);
}

// The existing "Sub" folder is found under "SUB" and the new file goes there. An existing file is
// emptied, and a missing folder is not created but reported as a path error.
TEST_F(FileTest, CreateFileMakesOrEmptiesTheFile)
{
    zktest::WriteFile(m_tmp / "Sub/old.txt", "old");
    std::string created = m_tmp.path() + "\\SUB\\new.txt";
    SFileHandle h = Track(SCreateFile(created.c_str()));
    ASSERT_NE(h, kInvalidFileHandle);
    EXPECT_TRUE(Exists(m_tmp / "Sub/new.txt")) << "an existing folder is used under any case";
    EXPECT_NE(Track(SCreateFile((m_tmp / "Sub/old.txt").c_str())), kInvalidFileHandle);
    EXPECT_EQ(zktest::ReadFile(m_tmp / "Sub/old.txt"), "");
    plat::SetLastError(0);
    EXPECT_EQ(SCreateFile((m_tmp / "none/x.txt").c_str()), kInvalidFileHandle);
    EXPECT_EQ(plat::GetLastError(), plat::kErrPathNotFound);
}

// ---------------------------------------------------------------- folders

TEST(FolderTest, MakeDirs)
{
    zktest::TempDir tmp;
    std::string deep = tmp / "a/b/c";
    // With a second argument of 0, every missing level of a/b/c is made.
    EXPECT_EQ(SMakeDirs(deep.c_str(), 0), 1);
    EXPECT_TRUE(Exists(deep));

    plat::SetLastError(0);
    // A folder that already exists answers 0 and sets AlreadyExists, even though it is there.
    EXPECT_EQ(SMakeDirs(deep.c_str(), 0), 0) << "an existing folder answers 0";
    EXPECT_EQ(plat::GetLastError(), plat::kErrAlreadyExists);

    zktest::WriteFile(deep + "/keep.txt", "x");
    // A second argument of 1 removes the folder's contents and reports success.
    EXPECT_EQ(SMakeDirs(deep.c_str(), 1), 1) << "deleteFirst empties the folder";
    EXPECT_FALSE(Exists(deep + "/keep.txt"));

    // A trailing separator still reports the folder it made.
    EXPECT_EQ(SMakeDirs((tmp / "x\\y\\").c_str(), 0), 1);
    // The folder made from the trailing-separator path is checked under its slash form.
    EXPECT_TRUE(Exists(tmp / "x/y"));

    // Parents that exist under another case are used, not duplicated.
    EXPECT_EQ(SMakeDirs((tmp / "A/B/new").c_str(), 0), 1);
    EXPECT_TRUE(Exists(tmp / "a/b/new"));
    // No upper-case "A" tree is created next to the existing "a".
    EXPECT_FALSE(Exists(tmp / "A"));

    EXPECT_EQ(SMakeDirs(nullptr, 0), 0);
}

TEST(FolderTest, ForEachFileListsEntriesWithoutDots)
{
    zktest::TempDir tmp;
    zktest::WriteFile(tmp / "d/a", "1");
    zktest::WriteFile(tmp / "d/b", "2");
    struct Seen {
        std::vector<std::string> names;
    } seen;
    auto cb = [](const char* name, void* ctx) { static_cast<Seen*>(ctx)->names.push_back(name); };
    // The form with a context pointer passes that pointer through to the callback and returns 1 on
    // success.
    EXPECT_EQ(SForEachFile((tmp / "d").c_str(), cb, &seen), 1);
    EXPECT_THAT(seen.names, UnorderedElementsAre("a", "b"));

    // The second listing appends to the same Seen, so two names from each call make 4.
    EXPECT_EQ(SForEachFile((tmp / "D").c_str(), cb, &seen), 1) << "folder found under any case";
    EXPECT_EQ(seen.names.size(), 4u);

    // Writing a file and then unlinking it leaves an empty folder behind, since WriteFile creates
    // the missing folders.
    zktest::WriteFile(tmp / "empty/.keep", "");
    ::unlink((tmp / "empty/.keep").c_str());
    EXPECT_THAT(Names(tmp / "empty"), ElementsAre());

    plat::SetLastError(0);
    // A missing folder is a path error. A null path or a null callback is refused.
    EXPECT_EQ(SForEachFile((tmp / "missing").c_str(), cb, &seen), 0);
    EXPECT_EQ(plat::GetLastError(), plat::kErrPathNotFound);
    EXPECT_EQ(SForEachFile(nullptr, cb, &seen), 0);
    EXPECT_EQ(SForEachFile((tmp / "d").c_str(), nullptr, &seen), 0);
}

// The file lookup ignores case. A whole tree is removed even with nested folders and a mode-0444
// file inside it. A second delete of the same path reports FileNotFound.
TEST(FolderTest, DeleteTreeAndFile)
{
    zktest::TempDir tmp;
    zktest::WriteFile(tmp / "t/a.txt", "a");
    zktest::WriteFile(tmp / "t/sub/deeper/b.txt", "b");
    zktest::WriteFile(tmp / "t/ro.txt", "r");
    ::chmod((tmp / "t/ro.txt").c_str(), 0444);
    zktest::WriteFile(tmp / "single.txt", "s");

    EXPECT_EQ(SDeletePath((tmp / "SINGLE.TXT").c_str()), 1);
    EXPECT_FALSE(Exists(tmp / "single.txt"));
    EXPECT_EQ(SDeletePath((tmp / "t").c_str()), 1);
    EXPECT_FALSE(Exists(tmp / "t"));

    plat::SetLastError(0);
    EXPECT_EQ(SDeletePath((tmp / "t").c_str()), 0);
    EXPECT_EQ(plat::GetLastError(), plat::kErrFileNotFound);
    EXPECT_EQ(SDeletePath(nullptr), 0);
}

// Only the link entries go; the files they point to stay.
TEST(FolderTest, DeleteRemovesLinksNotTheirTargets)
{
    zktest::TempDir tmp;
    zktest::WriteFile(tmp / "outside/precious.txt", "keep");
    zktest::WriteFile(tmp / "tree/file.txt", "x");
    ASSERT_EQ(::symlink((tmp / "outside").c_str(), (tmp / "tree/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink((tmp / "outside/precious.txt").c_str(), (tmp / "tree/filelink").c_str()), 0);
    ASSERT_EQ(::symlink((tmp / "outside").c_str(), (tmp / "toplink").c_str()), 0);

    // A link given directly, with or without a trailing separator.
    EXPECT_EQ(SDeletePath((tmp / "toplink/").c_str()), 1);
    // The trailing separator on "toplink/" does not make the delete follow the link: the link is
    // gone and its target's file keeps "keep".
    EXPECT_FALSE(Exists(tmp / "toplink"));
    EXPECT_EQ(zktest::ReadFile(tmp / "outside/precious.txt"), "keep");

    // Links inside a tree.
    EXPECT_EQ(SDeletePath((tmp / "tree").c_str()), 1);
    EXPECT_FALSE(Exists(tmp / "tree"));
    // Nothing in the folder the links pointed at was removed.
    EXPECT_THAT(Names(tmp / "outside"), ElementsAre("precious.txt"));
    EXPECT_EQ(zktest::ReadFile(tmp / "outside/precious.txt"), "keep");
}

// Without overwrite, an existing destination is refused with FileExists and left as it was. The
// source is found in any case, and mode bits 0640 are carried over. A missing source reports
// FileNotFound and creates no destination.
TEST(FolderTest, CopyFile)
{
    zktest::TempDir tmp;
    zktest::WriteFile(tmp / "src.txt", "new");
    zktest::WriteFile(tmp / "dst.txt", "old");
    ::chmod((tmp / "src.txt").c_str(), 0640);

    plat::SetLastError(0);
    EXPECT_EQ(SCopyFileOrDir((tmp / "src.txt").c_str(), (tmp / "dst.txt").c_str(), 0), 0);
    EXPECT_EQ(plat::GetLastError(), plat::kErrFileExists);
    EXPECT_EQ(zktest::ReadFile(tmp / "dst.txt"), "old");

    EXPECT_EQ(SCopyFileOrDir((tmp / "SRC.txt").c_str(), (tmp / "dst.txt").c_str(), 1), 1);
    EXPECT_EQ(zktest::ReadFile(tmp / "dst.txt"), "new");
    struct stat st;
    ASSERT_EQ(::stat((tmp / "dst.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    EXPECT_EQ(SCopyFileOrDir((tmp / "src.txt").c_str(), (tmp / "fresh.txt").c_str(), 0), 1);
    EXPECT_EQ(zktest::ReadFile(tmp / "fresh.txt"), "new");

    plat::SetLastError(0);
    EXPECT_EQ(SCopyFileOrDir((tmp / "none.txt").c_str(), (tmp / "x.txt").c_str(), 1), 0);
    EXPECT_EQ(plat::GetLastError(), plat::kErrFileNotFound);
    EXPECT_FALSE(Exists(tmp / "x.txt"));
}

TEST(FolderTest, CopyOntoItselfKeepsTheData)
{
    zktest::TempDir tmp;
    zktest::WriteFile(tmp / "f.txt", "precious");
    // "F.TXT" resolves to the same file, so the copy is refused instead of emptying the source.
    EXPECT_EQ(SCopyFileOrDir((tmp / "f.txt").c_str(), (tmp / "F.TXT").c_str(), 1), 0);
    EXPECT_EQ(zktest::ReadFile(tmp / "f.txt"), "precious");

    zktest::WriteFile(tmp / "d/a.txt", "a");
    // A folder copied onto itself is refused, and so is a copy into its own subfolder; neither
    // changes anything.
    EXPECT_EQ(SCopyFileOrDir((tmp / "d").c_str(), (tmp / "d").c_str(), 1), 0);
    EXPECT_EQ(zktest::ReadFile(tmp / "d/a.txt"), "a");
    EXPECT_EQ(SCopyFileOrDir((tmp / "d").c_str(), (tmp / "d/inner").c_str(), 0), 0);
    EXPECT_FALSE(Exists(tmp / "d/inner"));
}

// Empty subfolders are copied too. Without overwrite, one existing file stops the copy with 0 and
// that file is kept. With overwrite, the destination tree is replaced and files only it had are
// removed.
TEST(FolderTest, CopyTree)
{
    zktest::TempDir tmp;
    zktest::WriteFile(tmp / "src/a.txt", "a");
    zktest::WriteFile(tmp / "src/sub/b.txt", "b");
    ASSERT_EQ(::mkdir((tmp / "src/empty").c_str(), 0755), 0);

    EXPECT_EQ(SCopyFileOrDir((tmp / "src").c_str(), (tmp / "dst").c_str(), 0), 1);
    EXPECT_EQ(zktest::ReadFile(tmp / "dst/a.txt"), "a");
    EXPECT_EQ(zktest::ReadFile(tmp / "dst/sub/b.txt"), "b");
    EXPECT_TRUE(Exists(tmp / "dst/empty"));

    // Without overwrite, existing files in the destination stop the copy.
    zktest::WriteFile(tmp / "dst/a.txt", "changed");
    EXPECT_EQ(SCopyFileOrDir((tmp / "src").c_str(), (tmp / "dst").c_str(), 0), 0);
    EXPECT_EQ(zktest::ReadFile(tmp / "dst/a.txt"), "changed");

    // With overwrite the destination tree is replaced.
    zktest::WriteFile(tmp / "dst/extra.txt", "e");
    EXPECT_EQ(SCopyFileOrDir((tmp / "src").c_str(), (tmp / "dst").c_str(), 1), 1);
    EXPECT_EQ(zktest::ReadFile(tmp / "dst/a.txt"), "a");
    EXPECT_FALSE(Exists(tmp / "dst/extra.txt"));
}

TEST(FolderTest, CopyKeepsLinksAsLinks)
{
    zktest::TempDir tmp;
    zktest::WriteFile(tmp / "outside/secret.txt", "secret");
    zktest::WriteFile(tmp / "src/a.txt", "a");
    ASSERT_EQ(::symlink((tmp / "outside").c_str(), (tmp / "src/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", (tmp / "src/rel").c_str()), 0);

    // Links are recreated with the same target text: an absolute target stays absolute and "a.txt"
    // stays relative.
    EXPECT_EQ(SCopyFileOrDir((tmp / "src").c_str(), (tmp / "dst").c_str(), 0), 1);
    EXPECT_TRUE(IsLink(tmp / "dst/dirlink"));
    EXPECT_EQ(LinkTarget(tmp / "dst/dirlink"), tmp / "outside");
    EXPECT_TRUE(IsLink(tmp / "dst/rel"));
    EXPECT_EQ(LinkTarget(tmp / "dst/rel"), "a.txt");
    // The copy did not follow the folder link into "outside".
    EXPECT_THAT(Names(tmp / "outside"), ElementsAre("secret.txt"));

    // A link given as the source is copied as a link.
    EXPECT_EQ(SCopyFileOrDir((tmp / "src/dirlink").c_str(), (tmp / "copied").c_str(), 0), 1);
    EXPECT_TRUE(IsLink(tmp / "copied"));
}

TEST(FolderTest, CopyNeverWritesThroughADestinationLink)
{
    zktest::TempDir tmp;
    zktest::WriteFile(tmp / "victim.txt", "victim");
    zktest::WriteFile(tmp / "src.txt", "payload");
    ASSERT_EQ(::symlink((tmp / "victim.txt").c_str(), (tmp / "dst.txt").c_str()), 0);

    // A destination that is a link counts as existing, so without overwrite the copy is refused.
    EXPECT_EQ(SCopyFileOrDir((tmp / "src.txt").c_str(), (tmp / "dst.txt").c_str(), 0), 0);
    // With overwrite, the link is replaced by a regular file and the file it pointed at keeps its
    // content.
    EXPECT_EQ(SCopyFileOrDir((tmp / "src.txt").c_str(), (tmp / "dst.txt").c_str(), 1), 1);
    EXPECT_FALSE(IsLink(tmp / "dst.txt"));
    EXPECT_EQ(zktest::ReadFile(tmp / "dst.txt"), "payload");
    EXPECT_EQ(zktest::ReadFile(tmp / "victim.txt"), "victim");

    // A destination folder that is a link to elsewhere is not copied into.
    zktest::WriteFile(tmp / "tree/x.txt", "x");
    ASSERT_EQ(::mkdir((tmp / "elsewhere").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((tmp / "elsewhere").c_str(), (tmp / "dlink").c_str()), 0);
    // A destination folder link is refused even though "dlink" resolves to an existing folder, and
    // nothing is copied into it.
    EXPECT_EQ(SCopyFileOrDir((tmp / "tree").c_str(), (tmp / "dlink").c_str(), 0), 0);
    EXPECT_THAT(Names(tmp / "elsewhere"), ElementsAre());
}

TEST(FolderTest, CopyReportsEntriesItCannotCopy)
{
    zktest::TempDir tmp;
    zktest::WriteFile(tmp / "src/a.txt", "a");
    ASSERT_EQ(::mkfifo((tmp / "src/pipe").c_str(), 0600), 0);
    // The fifo is neither opened (which would block) nor counted as copied.
    EXPECT_EQ(SCopyFileOrDir((tmp / "src").c_str(), (tmp / "dst").c_str(), 0), 0);
    EXPECT_EQ(zktest::ReadFile(tmp / "dst/a.txt"), "a");
    EXPECT_FALSE(Exists(tmp / "dst/pipe"));
}

// ---------------------------------------------------------------- text

TEST(TextTest, StrToLowerIsAsciiOnly)
{
    // The non-ASCII bytes in the middle must pass through unchanged while A, C and Z are lowered.
    char text[] = "AbC-\xC4\xD6\xB0\xA1Z";
    SStrToLower(text);
    EXPECT_STREQ(text, "abc-\xC4\xD6\xB0\xA1z") << "bytes of double-byte text stay as they are";
    // A null pointer is ignored.
    SStrToLower(nullptr);
}

struct SplitStrCase {
    const char* text;
    char sep;
    // Number of parts SSplitStr reports.
    int count;
    std::vector<std::string> parts;
};

TEST(TextTest, SplitStr)
{
    // Six fields stop at five parts, and the fifth keeps "e:f" unsplit. Empty fields are kept,
    // empty text gives one empty part, and a '\0' separator leaves the whole text as one part.
    const SplitStrCase cases[] = {
        {"a:b:c:d:e:f", ':', 5, {"a", "b", "c", "d", "e:f"}},
        {"abc", ':', 1, {"abc"}},
        {"", ':', 1, {""}},
        {"a::b", ':', 3, {"a", "", "b"}},
        {":", ':', 2, {"", ""}},
        {"a:b", '\0', 1, {"a:b"}},
    };
    for (const SplitStrCase& c : cases) {
        // Parts are written into a fixed buffer whose shape comes from the library's constants.
        char parts[kSplitParts][kPathBufSize];
        EXPECT_EQ(SSplitStr(c.text, c.sep, parts), c.count) << c.text;
        for (size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(std::string(parts[i]), c.parts[i]) << c.text << " part " << i;
    }
    char parts[kSplitParts][kPathBufSize];
    EXPECT_EQ(SSplitStr(nullptr, ':', parts), 0);
    EXPECT_EQ(SSplitStr("a", ':', nullptr), 0);

    // A 400-character first part is cut to kPathBufSize - 1 characters, and the part after it is
    // still found.
    std::string longPart(400, 'x');
    EXPECT_EQ(SSplitStr((longPart + ":y").c_str(), ':', parts), 2);
    EXPECT_EQ(std::strlen(parts[0]), kPathBufSize - 1);
    EXPECT_STREQ(parts[1], "y");
}

struct SplitStringCase {
    const char* text;
    const char* separators;
    std::vector<std::string> expected;
};

TEST(TextTest, SplitString)
{
    // Runs of separators count as one and empty fields are dropped, so ",,," gives nothing. An
    // empty text still gives one empty string, and an empty separator set keeps the whole text.
    const SplitStringCase cases[] = {
        {",a,,b,", ",", {"a", "b"}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {",,,", ",", {}},
        {"a b\tc", " \t", {"a", "b", "c"}},
        {"a, b;c", ",; ", {"a", "b", "c"}},
        {"a,b", "", {"a,b"}},
    };
    for (const SplitStringCase& c : cases) {
        std::vector<std::string> out;
        SplitString(c.text, c.separators, out);
        EXPECT_EQ(out, c.expected) << "'" << c.text << "'";
    }
    std::vector<std::string> out = {"kept"};
    SplitString(std::string("x,y"), std::string(","), out);
    // Parts are appended after whatever the list already holds.
    EXPECT_THAT(out, ElementsAre("kept", "x", "y")) << "the list is appended to";
    SplitString(nullptr, ",", out);
    // A null text adds nothing.
    EXPECT_EQ(out.size(), 3u);
}

TEST(TextTest, BytesToHex)
{
    // Each byte becomes two upper-case hex digits, and the return value is the number of
    // characters written.
    const unsigned char bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    char buf[256];
    EXPECT_EQ(SBytesToHex(buf, 4, bytes), 8);
    EXPECT_STREQ(buf, "000FA5FF");
    EXPECT_EQ(SBytesToHex(buf, 0, bytes), 0);
    EXPECT_STREQ(buf, "");

    char small[8] = "xxxxxxx";
    // Four bytes need 8 digits plus a terminator. With 8 bytes of room the call returns 0 and
    // leaves an empty string, not partial digits.
    EXPECT_EQ(SBytesToHex(small, 4, bytes, sizeof small), 0) << "9 bytes needed";
    EXPECT_STREQ(small, "");
    char exact[9];
    EXPECT_EQ(SBytesToHex(exact, 4, bytes, sizeof exact), 8);
    EXPECT_STREQ(exact, "000FA5FF");
}

struct QuadCase {
    const char* text;
    int result;
    // Checked only when result is 1.
    int32_t values[4];
};

TEST(TextTest, ParseIntQuad)
{
    // Exactly four comma-separated integers are needed. Space and a sign may come before a number,
    // but a space before a comma fails. Text after the fourth number is ignored. Values out of
    // range are clamped to the 32-bit limits.
    const QuadCase cases[] = {
        {"1,2,3,4", 1, {1, 2, 3, 4}},
        {"1,2,3", 0, {}},
        {"1, 2, 3, 4x", 1, {1, 2, 3, 4}},
        {"  -7,+8,\t9,-0", 1, {-7, 8, 9, 0}},
        {"1 ,2,3,4", 0, {}},
        {"1,,3,4", 0, {}},
        {"a,2,3,4", 0, {}},
        {"", 0, {}},
        {"2147483647,-2147483648,99999999999,-99999999999", 1, {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}},
        {"1.5,2,3,4", 0, {}},
    };
    for (const QuadCase& c : cases) {
        // The sentinel values show that a failed parse writes nothing, not even the numbers read
        // before the error.
        int32_t v[4] = {11, 22, 33, 44};
        EXPECT_EQ(SParseIntQuad(c.text, v), c.result) << c.text;
        if (c.result) {
            EXPECT_THAT(v, ElementsAre(c.values[0], c.values[1], c.values[2], c.values[3])) << c.text;
        } else {
            EXPECT_THAT(v, ElementsAre(11, 22, 33, 44)) << c.text << ": untouched on failure";
        }
    }
    int32_t v[4];
    EXPECT_EQ(SParseIntQuad(nullptr, v), 0);
    EXPECT_EQ(SParseIntQuad("1,2,3,4", nullptr), 0);
}

// ---------------------------------------------------------------- time

class TimeTest : public ::testing::Test {
protected:
    // The zone of the test; the previous one comes back when it ends.
    void UseZone(const char* tz)
    {
        // Dropping the old guard first restores the zone it saved, so the new guard records the
        // zone from before the test and the test ends back on it.
        m_zone.reset();
        m_zone.emplace(tz);
    }
    // Empty until UseZone is called; destroyed with the fixture, which puts the previous zone
    // back.
    std::optional<zktest::ScopedTimeZone> m_zone;
};

TEST_F(TimeTest, FormatTimeInUtcPlusEight)
{
    UseZone("CST-8");  // POSIX form: eight hours east of UTC, no daylight saving
    struct Case {
        int64_t t;
        const char* text;
    } cases[] = {
        {0, "1970-01-01 08:00:00"},
        {1367885049, "2013-05-07 08:04:09"},
        {951782400 - 8 * 3600, "2000-02-29 00:00:00"},
        {4102444799 - 8 * 3600, "2099-12-31 23:59:59"},
        {int64_t{1} << 32, "2106-02-07 14:28:16"},
    };
    // The cases cover the epoch shown at +8, a leap day, the last second of 2099, and 2^32 =
    // 4294967296, which lands in 2106.
    for (const Case& c : cases) {
        char buf[256];
        // Returns the buffer it was given.
        EXPECT_EQ(SFormatTime(buf, c.t), buf);
        EXPECT_STREQ(buf, c.text) << c.t;
    }
    char small[11];
    // Eleven bytes hold the ten characters of "1970-01-01" plus a terminator, so the output stops
    // after the date.
    SFormatTime(small, 0, sizeof small);
    EXPECT_STREQ(small, "1970-01-01");
}

TEST_F(TimeTest, FromTimeFillsTheRecord)
{
    UseZone("CST-8");
    SDateTime dt;
    dt.FromTime(1367885049);  // Tuesday 2013-05-07 08:04:09 local
    EXPECT_EQ(dt.m_nYear, 2013);
    EXPECT_EQ(dt.m_nMonth, 5);
    EXPECT_EQ(dt.m_nDay, 7);
    EXPECT_EQ(dt.m_nHour, 8);
    EXPECT_EQ(dt.m_nMinute, 4);
    EXPECT_EQ(dt.m_nSecond, 9);
    // Tuesday gives 2.
    EXPECT_EQ(dt.m_nWeekday, 2);
}

TEST_F(TimeTest, ToTimeRoundTrip)
{
    // The times include 86399, the last second of the first day, and a leap day. Each is
    // round-tripped in zones east of, at, and west of UTC.
    const int64_t times[] = {0, 86399, 951782400, 1367885049, 1700000000, 4102444799};
    for (const char* zone : {"CST-8", "UTC0", "EST5"}) {
        UseZone(zone);
        for (int64_t t : times) {
            SDateTime dt;
            dt.FromTime(t);
            EXPECT_EQ(dt.ToTime(), t) << zone << " " << t;
            dt.m_nWeekday = 5;  // not used
            EXPECT_EQ(dt.ToTime(), t) << zone << " " << t;
        }
    }
}

TEST_F(TimeTest, ToTimeTreatsRecordsAsStandardTime)
{
    // POSIX rule: standard time is UTC+1, and daylight time runs from the last Sunday of March to
    // the last Sunday of October at 03:00.
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    SDateTime winter;
    winter.FromTime(1700000000);  // November: standard time
    EXPECT_EQ(winter.ToTime(), 1700000000);
    SDateTime summer;
    summer.FromTime(1690000000);  // July: daylight saving time in force
    // In July the record holds the UTC+2 clock. ToTime reads it as UTC+1, so the result is 3600
    // seconds later than the input.
    EXPECT_EQ(summer.ToTime(), 1690000000 + 3600) << "the record is read as standard time";
}

} // namespace
