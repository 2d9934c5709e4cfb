#include "base/log.h"

#include "sys/clock.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

const std::string kBlanks(19, ' ');

using zktest::ScopedTimeZone;

// Fixed clock and zone, a log file in a private folder.
class LogTest : public testing::Test {
protected:
    LogTest() : m_zone("UTC0") { plat::SetTestClock(1000, 1367913849); }  // 2013-05-07 08:04:09 UTC
    ~LogTest() override { plat::ClearTestClock(); }
    std::string LogPath() const { return m_dir / "test.log"; }
    std::string Contents() const { return zktest::ReadFile(LogPath()); }

    zktest::TempDir m_dir;
    ScopedTimeZone m_zone;
};

// The stamp of an entry is the local time of the moment it is written.
TEST(LogTime, StampFollowsTheLocalZone)
{
    struct Case {
        const char* zone;
        int64_t time;
        const char* expected;
    } cases[] = {
        {"CST-8", 0, "1970-01-01 08:00:00"},
        {"UTC0", 1367913849, "2013-05-07 08:04:09"},
        {"EST5", 1367913849, "2013-05-07 03:04:09"},
        {"UTC0", 946684799, "1999-12-31 23:59:59"},
        {"NZST-12", 946684799, "2000-01-01 11:59:59"},
    };
    zktest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.time);
        ScopedTimeZone zone(c.zone);
        plat::SetTestClock(0, c.time);
        {
            SLog log((dir / "time.log").c_str());
            log.PutCString("t").EndLine(0);
        }
        plat::ClearTestClock();
        EXPECT_EQ(std::string(c.expected) + " -> t\n", zktest::ReadFile(dir / "time.log"));
    }
}

TEST_F(LogTest, EntriesAndContinuationLines)
{
    {
        SLog log(LogPath().c_str());
        ASSERT_TRUE(log.HasFile());
        log.PutCString("x").EndLine(0);
        log.PutCString("y").EndLine(1);
        log.EndLine(0);
        log.PutCString("n=").PutInt32(-3).PutCString(" h=").PutHexBytes("\x01\xFE", 2).EndLine(0);
        EXPECT_EQ("2013-05-07 08:04:09 -> x\n" + kBlanks + " -> y\n2013-05-07 08:04:09 -> \n"
                  "2013-05-07 08:04:09 -> n=-3 h=01FE\n",
                  Contents()) << "each entry is flushed as it is written";
    }
}

TEST_F(LogTest, PrintfWritesAWholeEntryAndPutTextNothing)
{
    SLog log(LogPath().c_str());
    EXPECT_EQ(0, log.PutText("ignored"));
    EXPECT_EQ(0, log.WriteStdString("ignored too"));
    log.Printf("%s %d", "count", 12);
    plat::SetTestClock(2000, 1367913849 + 61);
    log.Printf("next");
    EXPECT_EQ("2013-05-07 08:04:09 -> count 12\n2013-05-07 08:05:10 -> next\n", Contents());
}

TEST_F(LogTest, DisabledLogKeepsOnlyHexNumbers)
{
    SLog log(LogPath().c_str());
    log.SetEnabled(0);
    log.PutCString("a").PutInt32(1).PutHexBytes("\x01", 1).PutHexNumber("\x02\x03", 2);
    log.EndLine(0);
    EXPECT_EQ("", Contents());
    EXPECT_EQ("0302", log.GetText()) << "hex numbers are added in any case";
    log.SetEnabled(1);
    log.EndLine(0);
    EXPECT_EQ("2013-05-07 08:04:09 -> 0302\n", Contents());
}

TEST_F(LogTest, BinaryModeAddsNothing)
{
    SLog log(LogPath().c_str());
    log.SetBinary(1);
    log.PutCString("a").PutInt32(7);
    log.EndLine(0);
    EXPECT_EQ("2013-05-07 08:04:09 -> \n", Contents());
}

TEST_F(LogTest, OpeningEmptiesTheFile)
{
    zktest::WriteFile(LogPath(), "old entries\nmore\n");
    SLog log(LogPath().c_str());
    EXPECT_EQ("", Contents());
    log.PutCString("new").EndLine(0);
    EXPECT_EQ("2013-05-07 08:04:09 -> new\n", Contents());
}

// A log file that cannot be opened is said once on standard error, with
// the folder it was meant for and the reason; its entries are lost (and say
// nothing more). No path opens nothing and says nothing.
TEST_F(LogTest, UnopenableFileIsSaidOnceAndLosesItsEntries)
{
    zktest::WriteFile(m_dir / "plain", "a file where a folder should be");
    ASSERT_EQ(0, ::mkdir((m_dir / "taken.log").c_str(), 0700));
    const std::string missing = m_dir / "missing/dir/test.log";
    const std::string underFile = m_dir / "plain/test.log";
    const std::string folder = m_dir / "taken.log";
    const struct {
        const char* path;
        std::string said;
    } cases[] = {
        {missing.c_str(), "cannot write the log file \"test.log\" in " + m_dir / "missing/dir" + ": " +
                              std::strerror(ENOENT) + "; its lines are lost\n"},
        {underFile.c_str(), "cannot write the log file \"test.log\" in " + m_dir / "plain" + ": " +
                                std::strerror(ENOTDIR) + "; its lines are lost\n"},
        {folder.c_str(), "cannot write the log file \"taken.log\" in " + m_dir.path() + ": " +
                             std::strerror(EISDIR) + "; its lines are lost\n"},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(no path)");
        testing::internal::CaptureStderr();
        SLog log(c.path);
        EXPECT_FALSE(log.HasFile());
        log.PutCString("lost").EndLine(0);
        log.PutCString("lost too").EndLine(0);
        EXPECT_EQ("", log.GetText()) << "the pending line is still cleared";
        EXPECT_EQ(c.said, testing::internal::GetCapturedStderr());
    }
}

// A relative name is said with the folder it was meant for: the working
// folder, whole.
TEST_F(LogTest, RelativeNameIsSaidWithTheWorkingFolder)
{
    ASSERT_EQ(0, ::mkdir((m_dir / "vmc_game.log").c_str(), 0700));
    zktest::ScopedCwd cwd(m_dir.path());
    SLogFileStream file;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.Open("vmc_game.log"));
    EXPECT_EQ("cannot write the log file \"vmc_game.log\" in " + m_dir.path() + ": " + std::strerror(EISDIR) +
                  "; its lines are lost\n",
              testing::internal::GetCapturedStderr());
    EXPECT_FALSE(file.is_open());
    EXPECT_TRUE(file.fail());
    EXPECT_TRUE(file.Open("./other.log"));
    EXPECT_TRUE(file.is_open());
    file << "a line\n" << std::flush;
    EXPECT_TRUE(file.good());
    EXPECT_EQ("a line\n", zktest::ReadFile(m_dir / "other.log"));
}

// A log file that stops taking lines (a full disk: the device that is
// always full) is said once on standard error, whichever log it is and
// however its lines are written; the lines after it are lost.
TEST_F(LogTest, FullDiskIsSaidOnce)
{
    ASSERT_EQ(0, ::symlink("/dev/full", (m_dir / "full.log").c_str()));
    zktest::ScopedCwd cwd(m_dir.path());
    const std::string said = "cannot write the log file \"full.log\" in " + m_dir.path() + ": " +
                             std::strerror(ENOSPC) + "; its later lines are lost\n";
    const struct {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"time-stamped log",
         [] {
             SLog log("full.log");
             for (int i = 0; i < 3; ++i)
                 log.PutCString("entry").EndLine(0);
         }},
        {"stream, flushed per line",
         [] {
             SLogFileStream log;
             ASSERT_TRUE(log.Open("full.log"));
             for (int i = 0; i < 3; ++i)
                 log << "line " << i << '\n' << std::flush;
             EXPECT_TRUE(log.fail());
         }},
        {"stream, one write larger than its buffer",
         [] {
             SLogFileStream log;
             ASSERT_TRUE(log.Open("full.log"));
             log << std::string(100000, 'x');
             log << "more\n" << std::flush;
         }},
        {"stream, flushed only when closed",
         [] {
             SLogFileStream log;
             ASSERT_TRUE(log.Open("full.log"));
             log << "short line\n";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        c.write();
        EXPECT_EQ(said, testing::internal::GetCapturedStderr());
    }
}

// A log that believes a debugger is attached: entries also go to stderr.
class WatchedLog : public SLog {
public:
    using SLog::SLog;
protected:
    bool DebuggerAttached() const override { return true; }
};

TEST_F(LogTest, AttachedDebuggerGetsTheSameEntries)
{
    WatchedLog log(LogPath().c_str());
    testing::internal::CaptureStderr();
    log.PutCString("x").EndLine(0);
    log.PutCString("y").EndLine(1);
    std::string mirrored = testing::internal::GetCapturedStderr();
    EXPECT_EQ("2013-05-07 08:04:09 -> x\n" + kBlanks + " -> y\n", mirrored);
    EXPECT_EQ(mirrored, Contents());
}

// The global log is built before main and empties "./vmc_update.log" in the
// working directory of the start. A child run of this program, started in a
// folder holding an old log, writes one entry.
TEST(GlobalLog, StartEmptiesTheFileInTheWorkingDirectory)
{
    if (std::getenv("ZK_GLOBAL_LOG_CHILD") != nullptr) {
        SGlobalLog().PutCString("child entry").EndLine(0);
        return;
    }
    zktest::TempDir dir;
    zktest::WriteFile(dir / "vmc_update.log", "stale line one\nstale line two\n");
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    zktest::CommandResult run = zktest::RunCommand(
        {"/bin/sh", "-c",
         "cd \"$1\" && ZK_GLOBAL_LOG_CHILD=1 TZ=UTC0 exec \"$2\" --gtest_filter=GlobalLog.*", "sh",
         dir.path(), self});
    ASSERT_EQ(0, run.exitCode) << run.out;
    std::string text = zktest::ReadFile(dir / "vmc_update.log");
    ASSERT_EQ(35u, text.size()) << text;  // one entry: 19 + 4 + 11 + newline
    EXPECT_EQ(" -> child entry\n", text.substr(19));
    EXPECT_EQ(std::string::npos, text.find("stale"));

    // A folder where the log should be: the start says so on standard error.
    zktest::TempDir blocked;
    ASSERT_EQ(0, ::mkdir((blocked / "vmc_update.log").c_str(), 0700));
    zktest::CommandResult said = zktest::RunCommand(
        {"/bin/sh", "-c",
         "cd \"$1\" && ZK_GLOBAL_LOG_CHILD=1 exec \"$2\" --gtest_filter=GlobalLog.* 2>&1 >/dev/null", "sh",
         blocked.path(), self});
    ASSERT_EQ(0, said.exitCode) << said.out;
    EXPECT_EQ("cannot write the log file \"vmc_update.log\" in " + blocked.path() + ": " + std::strerror(EISDIR) +
                  "; its lines are lost\n",
              said.out);
}

} // namespace
