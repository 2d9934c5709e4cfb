// The command line into the launch record, its check and the answers that
// end the process at once, the client program's exit status, the names
// built from the command line, and the launcher started after a restart.
#include "app/launch_params.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

extern char** environ;

#include <gtest/gtest.h>

#include "config/cfg_startup.h"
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

// What the command line asks for, and what is wrong with one the client
// cannot start with: each fault is named.
TEST(LaunchParams, CheckNamesWhatIsWrong)
{
    const std::string account31(31, 'a'), account32(32, 'a');
    const std::string text255(255, 'x'), text256(256, 'x');
    struct Case {
        std::vector<std::string> argv;   // without the program
        ELaunchRequest request;
        std::string problem;
    };
    const Case cases[] = {
        {{}, ELaunchRequest::kBad, "no arguments"},
        {{"--help"}, ELaunchRequest::kHelp, ""},
        {{"--help", "more"}, ELaunchRequest::kHelp, ""},
        {{"--version"}, ELaunchRequest::kVersion, ""},
        {{"-h"}, ELaunchRequest::kBad, "unknown option -h"},
        {{"--verbose", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "unknown option --verbose"},
        {{"h:7000"}, ELaunchRequest::kBad, "too few arguments: 1 given, 6 needed"},
        {{"h:7000", "s", "v", "d", "a"}, ELaunchRequest::kBad, "too few arguments: 5 given, 6 needed"},
        {{"h:7000", "s", "v", "d", "a", "p"}, ELaunchRequest::kStart, ""},
        {{"h:7000", "s", "v", "d", "", ""}, ELaunchRequest::kStart, ""},
        {{"h:7000 more", "s", "v", "d", "a", "p", "", "normal"}, ELaunchRequest::kStart, ""},
        {{"h:1", "s", "v", "d", "a", "p"}, ELaunchRequest::kStart, ""},
        {{"h:65535", "s", "v", "d", "a", "p"}, ELaunchRequest::kStart, ""},
        {{"gamehost", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the server address \"gamehost\" is not HOST:PORT"},
        {{":7000", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the server address \":7000\" is not HOST:PORT"},
        {{"h:", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the port \"\" is not a number"},
        {{"h:abc", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the port \"abc\" is not a number"},
        {{"h:-1", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the port \"-1\" is not a number"},
        {{"h:0", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the port 0 is outside 1 to 65535"},
        {{"h:65536", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the port 65536 is outside 1 to 65535"},
        {{"h:99999", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the port 99999 is outside 1 to 65535"},
        {{"h:7000", "s", "v", "d", account31, "p"}, ELaunchRequest::kStart, ""},
        {{"h:7000", "s", "v", "d", account32, "p"}, ELaunchRequest::kBad,
         "the account is 32 bytes long; at most 31 fit"},
        {{"h:7000", "s", "v", "d", "a", text255}, ELaunchRequest::kStart, ""},
        {{"h:7000", "s", "v", "d", "a", text256}, ELaunchRequest::kBad,
         "the password is 256 bytes long; at most 255 fit"},
        {{"h:7000", text255, "v", "d", "a", "p"}, ELaunchRequest::kStart, ""},
        {{"h:7000", text256, "v", "d", "a", "p"}, ELaunchRequest::kBad,
         "the server name is 256 bytes long; at most 255 fit"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"zkclient"};
        for (const std::string& a : c.argv)
            argv.push_back(a.c_str());
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        SLaunchParams p;
        const SLaunchCheck check = SCheckLaunchArgs(static_cast<int>(argv.size()), argv.data(), &p);
        EXPECT_EQ(c.request, check.request);
        EXPECT_EQ(c.problem, check.problem);
        if (c.request == ELaunchRequest::kStart) {
            EXPECT_EQ(c.argv[4], p.account);   // the record is filled as without the check
        }
    }
}

// The answers that end the process before the application starts: what
// goes to which stream and the exit status.
TEST(LaunchParams, AnswersHelpVersionAndABadCommandLine)
{
    zktest::TempDir folder;
    const std::string usage = SLaunchUsage("zkclient");
    EXPECT_EQ(0u, usage.rfind("usage: zkclient HOST:PORT SERVER-NAME VERSION DUMP-NAME ACCOUNT PASSWORD", 0));
    struct Case {
        std::vector<const char*> argv;
        bool versionFile;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {{"/opt/game/zkclient", "--help"}, false, 0, usage, ""},
        {{"zkclient", "--version"}, true, 0, "zkclient 3.1.4.15\n", ""},
        {{"zkclient", "--version"}, false, kExitStartFailed, "",
         "zkclient: no version: " + folder.path() + "/version.ini cannot be read\n"},
        {{"zkclient"}, false, kExitBadCommandLine, "", "zkclient: no arguments\n" + usage},
        {{"zkclient", "h:x", "s", "v", "d", "a", "p"}, false, kExitBadCommandLine, "",
         "zkclient: the port \"x\" is not a number\n" + usage},
        {{"zkclient", "h:7000", "s", "v", "d", "a", "p"}, false, -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "(none)");
        if (c.versionFile)
            zktest::WriteFile(folder / "version.ini", "[Version]\r\nMajorVersion=3\r\nMinorVersion=1\r\n"
                                                      "RevisionVersion=4\r\nBuildVersion=15\r\n");
        else
            std::remove((folder / "version.ini").c_str());
        std::ostringstream out, err;
        SLaunchParams p;
        EXPECT_EQ(c.status, SAnswerCommandLine(static_cast<int>(c.argv.size()), c.argv.data(), folder.path(), &p,
                                               out, err));
        EXPECT_EQ(c.out, out.str());
        EXPECT_EQ(c.err, err.str());
    }
    // The version numbers are the process's: the next start reads its own.
    SReadLogicVersion((folder / "version.ini").c_str());
}

TEST(LaunchParams, NamePartsKeepOnlyPlainBytes)
{
    EXPECT_EQ("abcXYZ09_-", SSafeNamePart("abcXYZ09_-"));
    EXPECT_EQ("etcpasswd", SSafeNamePart("../../etc/passwd"));
    EXPECT_EQ("ab", SSafeNamePart("a\0\n\\ /.;$`'\"*?b"s));
    EXPECT_EQ("", SSafeNamePart("\xe4\xb8\xad"));
}

struct ProgramRun {
    int status = -1;   // the exit status; -1 when it did not end by itself in time
    std::string out;
    std::string err;
};

// Runs `argv` in `folder` with its own home and no display, standard input
// empty and both output streams kept. A program that does not end within a
// minute is killed (and answers -1).
ProgramRun RunClientProgram(const std::vector<std::string>& argv, const std::string& folder)
{
    ProgramRun run;
    const std::string outPath = folder + "/program.out";
    const std::string errPath = folder + "/program.err";
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "HOME" && name != "XDG_CONFIG_HOME" &&
            name != "ZK_WINDOW")
            envText.push_back(entry);
    }
    envText.push_back("HOME=" + folder);
    envText.push_back("XDG_CONFIG_HOME=" + folder + "/.config");
    envText.push_back("ZK_WINDOW=headless");
    std::vector<char*> env;
    for (std::string& e : envText)
        env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> cargs;
    for (std::string& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    const bool ended = zktest::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = zktest::ReadFile(outPath);
    run.err = zktest::ReadFile(errPath);
    return run;
}

class ClientProgram : public ::testing::Test {
protected:
    // A copy of the client in a folder of its own: the program looks for its
    // data and its version.ini beside itself.
    void SetUp() override
    {
        program = game / "zkclient";
        std::error_code error;
        std::filesystem::copy_file(ZK_CLIENT_PROGRAM, program, error);
        ASSERT_FALSE(error) << error.message();
    }

    ProgramRun Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), program);
        return RunClientProgram(args, work.path());
    }

    zktest::TempDir game, work;
    std::string program;
};

// A command line the client cannot start with ends the process at once with
// status 2, what is wrong and the usage on standard error; --help and
// --version answer on standard output with status 0.
TEST_F(ClientProgram, CommandLineAnswersAndTheirExitStatus)
{
    const std::string usage = SLaunchUsage("zkclient");
    zktest::WriteFile(game / "version.ini",
                      "[Version]\r\nMajorVersion=1\r\nMinorVersion=0\r\nRevisionVersion=2\r\nBuildVersion=7\r\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {{}, kExitBadCommandLine, "", "zkclient: no arguments\n" + usage},
        {{"--help"}, 0, usage, ""},
        {{"--version"}, 0, "zkclient 1.0.2.7\n", ""},
        {{"127.0.0.1:7000", "Sample Server"}, kExitBadCommandLine, "",
         "zkclient: too few arguments: 2 given, 6 needed\n" + usage},
        {{"127.0.0.1:seven", "Sample Server", "1.0.0", "sample", "tester", "pw"}, kExitBadCommandLine, "",
         "zkclient: the port \"seven\" is not a number\n" + usage},
        {{"127.0.0.1:99999", "Sample Server", "1.0.0", "sample", "tester", "pw"}, kExitBadCommandLine, "",
         "zkclient: the port 99999 is outside 1 to 65535\n" + usage},
        {{"127.0.0.1:7000", "Sample Server", "1.0.0", "sample", std::string(32, 't'), "pw"}, kExitBadCommandLine,
         "", "zkclient: the account is 32 bytes long; at most 31 fit\n" + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args[0]);
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(c.status, run.status);
        EXPECT_EQ(c.out, run.out);
        EXPECT_EQ(c.err, run.err);
        // Answered before the application: no game log was begun.
        EXPECT_FALSE(std::filesystem::exists(work / "vmc_game.log"));
    }
}

// A full command line, but the program's folder holds no game data: the
// pack stage fails, the error report names it, and the process ends with
// status 1 rather than 0.
TEST_F(ClientProgram, AStartWhoseDataCannotBeOpenedEndsWithStatusOne)
{
    const ProgramRun run =
        Run({"127.0.0.1:7000", "Sample Server", "1.0.0", "sample", "tester", "pw", "", "normal"});
    EXPECT_EQ(kExitStartFailed, run.status) << run.out << run.err;
    EXPECT_NE(std::string::npos, zktest::ReadFile(work / "vmc_game.log").find("Begin init application.\n"));
    EXPECT_EQ(std::string::npos, zktest::ReadFile(work / "vmc_game.log").find("Init application succeed."));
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
