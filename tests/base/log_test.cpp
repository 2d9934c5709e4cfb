#include "base/log.h"

#include "sys/clock.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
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

TEST_F(LogTest, UnopenableFileLosesEntriesQuietly)
{
    const std::string missing = m_dir / "missing/dir/test.log";
    for (const char* path : {missing.c_str(), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(path ? path : "(no path)");
        SLog log(path);
        EXPECT_FALSE(log.HasFile());
        log.PutCString("lost").EndLine(0);
        EXPECT_EQ("", log.GetText()) << "the pending line is still cleared";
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
}

} // namespace
