// The command line into the launch record, the names built from it, and the
// launcher started after a restart.
#include "app/launch_params.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using namespace std::string_literals;

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

struct ArgsCase {
    std::vector<const char*> argv;   // without the program
    std::string host, port, account, password, download;
    int32_t mode;
};

TEST(LaunchParams, CommandLineCases)
{
    const ArgsCase cases[] = {
        {{}, "", "", "", "", "", kStartNormal},
        {{"127.0.0.1:5000"}, "127.0.0.1", "5000", "", "", "", kStartNormal},
        {{"10.0.0.1:7000 more text"}, "10.0.0.1", "7000", "", "", "", kStartNormal},
        {{"gamehost"}, "gamehost", "gamehost", "", "", "", kStartNormal},
        {{"gamehost more"}, "gamehost more", "gamehost", "", "", "", kStartNormal},
        {{"game host:99"}, "game host", "99", "", "", "", kStartNormal},
        {{"h:"}, "h", "", "", "", "", kStartNormal},
        {{":5000"}, "", "5000", "", "", "", kStartNormal},
        {{"h:1:2"}, "h", "1:2", "", "", "", kStartNormal},
        {{""}, "", "", "", "", "", kStartNormal},
        {{"h:1", "s", "v", "d", "acc", "pw"}, "h", "1", "acc", "pw", "", kStartNormal},
        {{"h:1", "s", "v", "d", "acc", "pw", "http://dl", "WEB"}, "h", "1", "acc", "pw", "http://dl", kStartWeb},
        {{"h:1", "s", "v", "d", "", "", "", "Tiny"}, "h", "1", "", "", "", kStartTiny},
        {{"h:1", "s", "v", "d", "", "", "", "normal"}, "h", "1", "", "", "", kStartNormal},
        {{"h:1", "s", "v", "d", "", "", "", ""}, "h", "1", "", "", "", kStartNormal},
        {{"h:1", "s", "v", "d", "", "", "", "webby"}, "h", "1", "", "", "", kStartNormal},
        {{"h:1", "s", "v", "d", "a", "p", "x", "web", "tiny", "ninth"}, "h", "1", "a", "p", "x", kStartWeb},
    };
    for (const ArgsCase& c : cases) {
        std::vector<const char*> argv = {"zkclient"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        SLaunchParams p;
        p.account = "stale";
        SParseLaunchArgs(static_cast<int>(argv.size()), argv.data(), &p);
        EXPECT_EQ(c.host, p.host);
        EXPECT_EQ(c.port, p.port);
        EXPECT_EQ(c.account, p.account);
        EXPECT_EQ(c.password, p.password);
        EXPECT_EQ(c.download, p.downloadAddress);
        EXPECT_EQ(!c.download.empty(), p.HasDownloadAddress());
        EXPECT_EQ(c.mode, p.startMode);
        // The login extras keep their initial values.
        EXPECT_EQ(-1, p.isAdult);
        EXPECT_EQ(0u, p.gameId);
        EXPECT_TRUE(p.sign.empty());
    }
}

TEST(LaunchParams, PositionsFillTheirFields)
{
    const char* argv[] = {"zk", "h:1", "Server", "1.2", "dump", "acc", "pw", "dl", "tiny"};
    SLaunchParams p;
    SParseLaunchArgs(9, argv, &p);
    EXPECT_EQ("Server", p.serverName);
    EXPECT_EQ("1.2", p.versionText);
    EXPECT_EQ("dump", p.dumpName);
}

TEST(LaunchParams, PortIsANumberOnlyWhenValid)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"5000", 5000}, {"1", 1}, {"65535", 65535}, {"0", 0},   {"65536", 0}, {"", 0},
        {"-1", 0},      {"+80", 0}, {" 80", 0},     {"80 ", 0}, {"8o", 0},    {"000080", 0},
        {"99999999999", 0}, {"1'); x()--", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(value, SValidPort(text)) << text;
}

TEST(LaunchParams, NamePartsKeepOnlyPlainBytes)
{
    EXPECT_EQ("abcXYZ09_-", SSafeNamePart("abcXYZ09_-"));
    EXPECT_EQ("etcpasswd", SSafeNamePart("../../etc/passwd"));
    EXPECT_EQ("ab", SSafeNamePart("a\0\n\\ /.;$`'\"*?b"s));
    EXPECT_EQ("", SSafeNamePart("\xe4\xb8\xad"));
}

// Waits for a file that a started process writes.
std::string WaitForFile(const std::string& path)
{
    for (int i = 0; i < 500; ++i) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && st.st_size > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return zktest::ReadFile(path);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST(Launcher, StartedFromTheProgramFolderWithAnArgumentVector)
{
    zktest::TempDir dir;
    // A folder name that a shell would split and expand.
    const std::string folder = dir / "game dir;$(touch pwned)";
    const std::string out = dir / "ran.txt";
    zktest::WriteFile(folder + "/" + kLauncherName,
                      "#!/bin/sh\nprintf '%s|%s|' \"$#\" \"$0\" > '" + out + "'\npwd >> '" + out + "'\n");
    ASSERT_EQ(0, chmod((folder + "/" + kLauncherName).c_str(), 0700));
    // Another launcher in the working directory must not be the one started.
    zktest::ScopedCwd cwd(dir.path());
    zktest::WriteFile(dir / kLauncherName, "#!/bin/sh\necho wrong > wrong.txt\n");
    chmod((dir / kLauncherName).c_str(), 0700);

    ASSERT_TRUE(SStartLauncherIn(folder));
    EXPECT_EQ("0|" + folder + "/" + kLauncherName + "|" + dir.path() + "\n", WaitForFile(out));
    struct stat st;
    EXPECT_NE(0, stat((dir / "pwned").c_str(), &st));
    EXPECT_NE(0, stat((dir / "wrong.txt").c_str(), &st));
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

TEST(Launcher, MissingOrNotExecutableIsNotStarted)
{
    zktest::TempDir dir;
    EXPECT_FALSE(SStartLauncherIn(""));
    EXPECT_FALSE(SStartLauncherIn(dir.path()));
    zktest::WriteFile(dir / kLauncherName, "#!/bin/sh\n");
    chmod((dir / kLauncherName).c_str(), 0600);
    EXPECT_FALSE(SStartLauncherIn(dir.path()));
    mkdir((dir / "sub").c_str(), 0700);
    mkdir((dir / "sub/" + kLauncherName).c_str(), 0700);
    EXPECT_FALSE(SStartLauncherIn(dir / "sub"));
}

TEST(Launcher, ProgramFolderIsThisProgramsFolder)
{
    const std::string folder = SProgramFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st;
    EXPECT_EQ(0, stat((folder + "/test_app").c_str(), &st));
}

} // namespace
