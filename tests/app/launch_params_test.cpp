// The command line into the launch record, its check and the answers that
// end the process at once, the client program's exit status, the names
// built from the command line, and the launcher started after a restart.
#include "app/launch_params.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace std::string_literals;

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
        {"-1", 0},      {"+80", 0}, {" 80", 0},     {"80 ", 0}, {"8o", 0},    {"000080", 80},
        {"007000", 7000}, {"00000000000065535", 65535}, {"000", 0}, {"065536", 0},
        {"99999999999", 0}, {"1'); x()--", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(value, SValidPort(text)) << text;
}

// What the command line asks for, and what is wrong with one the client
// cannot start with: each fault is named. Every argument may be left off; a
// start without a server address or an account says what the login does.
TEST(LaunchParams, CheckNamesWhatIsWrong)
{
    const std::string account31(31, 'a'), account32(32, 'a');
    const std::string text255(255, 'x'), text256(256, 'x');
    const std::string waitsForBoth = "no server address and no account given: the login waits for the UI scripts "
                                     "to give them";
    const std::string waitsForAddress = "no server address given: the login waits for the UI scripts to give one";
    const std::string waitsForAccount = "no account given: the login waits for the UI scripts to give one";
    struct Case {
        std::vector<std::string> argv;   // without the program
        ELaunchRequest request;
        std::string problem;             // kBad: the problem; kStart: the note
    };
    const Case cases[] = {
        {{"--help"}, ELaunchRequest::kHelp, ""},
        {{"--help", "more"}, ELaunchRequest::kHelp, ""},
        {{"--version"}, ELaunchRequest::kVersion, ""},
        {{"-h"}, ELaunchRequest::kBad, "unknown option -h"},
        {{"--verbose", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "unknown option --verbose"},
        // Any number of arguments, from none to all eight.
        {{}, ELaunchRequest::kStart, waitsForBoth},
        {{""}, ELaunchRequest::kStart, waitsForBoth},
        {{"", "s", "v", "d", "", ""}, ELaunchRequest::kStart, waitsForBoth},
        {{"", "s", "v", "d", "a", "p"}, ELaunchRequest::kStart, waitsForAddress},
        {{"h:7000"}, ELaunchRequest::kStart, waitsForAccount},
        {{"h:7000", "s", "v", "d"}, ELaunchRequest::kStart, waitsForAccount},
        {{"h:7000", "s", "v", "d", "", "p"}, ELaunchRequest::kStart, waitsForAccount},
        {{"h:7000", "s", "v", "d", "a"}, ELaunchRequest::kStart, ""},
        {{"h:7000", "s", "v", "d", "a", "p"}, ELaunchRequest::kStart, ""},
        {{"h:7000 more", "s", "v", "d", "a", "p", "", "normal"}, ELaunchRequest::kStart, ""},
        {{"h:7000", "s", "v", "d", "a", "p", "dl", "web", "ninth"}, ELaunchRequest::kStart, ""},
        // The port: a whole number from 1 to 65535, leading zeros allowed.
        {{"h:1", "s", "v", "d", "a", "p"}, ELaunchRequest::kStart, ""},
        {{"h:65535", "s", "v", "d", "a", "p"}, ELaunchRequest::kStart, ""},
        {{"h:007000", "s", "v", "d", "a", "p"}, ELaunchRequest::kStart, ""},
        {{"h:abc", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the port \"abc\" is not a number"},
        {{"h:abc"}, ELaunchRequest::kBad, "the port \"abc\" is not a number"},
        {{"h:-1", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the port \"-1\" is not a number"},
        {{"h:7000x"}, ELaunchRequest::kBad, "the port \"7000x\" is not a number"},
        {{"h:1'); x()--"}, ELaunchRequest::kBad, "the port \"1');\" is not a number"},
        {{"h:0", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the port 0 is outside 1 to 65535"},
        {{"h:65536", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the port 65536 is outside 1 to 65535"},
        {{"h:99999"}, ELaunchRequest::kBad, "the port 99999 is outside 1 to 65535"},
        {{"h:99999", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the port 99999 is outside 1 to 65535"},
        // An address the login cannot reach.
        {{"gamehost", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the server address \"gamehost\" is not HOST:PORT"},
        {{"7000"}, ELaunchRequest::kBad, "the server address \"7000\" is not HOST:PORT"},
        {{":7000", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the server address \":7000\" has no host"},
        {{"h:", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad, "the server address \"h:\" has no port"},
        {{"h: 7000"}, ELaunchRequest::kBad, "the server address \"h: 7000\" has no port"},
        {{"h:1:2"}, ELaunchRequest::kBad, "the port \"1:2\" is not a number"},
        {{"[::1]:7000", "s", "v", "d", "a", "p"}, ELaunchRequest::kBad,
         "the server address \"[::1]:7000\" is an IPv6 address; the client takes an IPv4 address or a host name, "
         "as HOST:PORT"},
        {{"::1"}, ELaunchRequest::kBad,
         "the server address \"::1\" is an IPv6 address; the client takes an IPv4 address or a host name, "
         "as HOST:PORT"},
        {{"fe80::1:7000 more"}, ELaunchRequest::kBad,
         "the server address \"fe80::1:7000 more\" is an IPv6 address; the client takes an IPv4 address or a host "
         "name, as HOST:PORT"},
        // Texts longer than their fields.
        {{"h:7000", "s", "v", "d", account31, "p"}, ELaunchRequest::kStart, ""},
        {{"h:7000", "s", "v", "d", account32, "p"}, ELaunchRequest::kBad,
         "the account is 32 bytes long; at most 31 fit"},
        {{"", "s", "v", "d", account32}, ELaunchRequest::kBad, "the account is 32 bytes long; at most 31 fit"},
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
        SCOPED_TRACE(argv.size());
        SLaunchParams p;
        const SLaunchCheck check = SCheckLaunchArgs(static_cast<int>(argv.size()), argv.data(), &p);
        EXPECT_EQ(c.request, check.request);
        EXPECT_EQ(c.request == ELaunchRequest::kBad ? c.problem : "", check.problem);
        EXPECT_EQ(c.request == ELaunchRequest::kStart ? c.problem : "", check.note);
        if (c.request == ELaunchRequest::kStart) {
            // The record is filled as without the check.
            EXPECT_EQ(c.argv.size() > 4 ? c.argv[4] : "", p.account);
        }
    }
}

// The answers that end the process before the application starts: what
// goes to which stream and the exit status.
TEST(LaunchParams, AnswersHelpVersionAndABadCommandLine)
{
    zktest::TempDir folder;
    const std::string account32(32, 't');
    const std::string usage = SLaunchUsage("zkclient");
    EXPECT_EQ(0u, usage.rfind("usage: zkclient [HOST:PORT [SERVER-NAME [VERSION [DUMP-NAME [ACCOUNT [PASSWORD "
                              "[DOWNLOAD-ADDRESS [START-MODE]]]]]]]]\n",
                              0));
    const std::string help = SLaunchHelp("zkclient");
    EXPECT_EQ(0u, help.rfind(usage, 0));
    const std::string helpHint = "; zkclient --help lists the arguments\n";
    struct Case {
        std::vector<const char*> argv;
        bool versionFile;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {{"/opt/game/zkclient", "--help"}, false, 0, help, ""},
        {{"zkclient", "--version"}, true, 0, "zkclient 3.1.4.15\n", ""},
        {{"zkclient", "--version"}, false, kExitStartFailed, "",
         "zkclient: no version: " + folder.path() + "/version.ini cannot be read\n"},
        {{"zkclient", "h:x", "s", "v", "d", "a", "p"}, false, kExitBadCommandLine, "",
         "zkclient: the port \"x\" is not a number\n" + usage},
        {{"zkclient", "h:99999"}, false, kExitBadCommandLine, "",
         "zkclient: the port 99999 is outside 1 to 65535\n" + usage},
        {{"zkclient", "h:7000", "s", "v", "d", account32.c_str()}, false, kExitBadCommandLine, "",
         "zkclient: the account is 32 bytes long; at most 31 fit\n" + usage},
        {{"zkclient", "h:7000", "s", "v", "d", "a", "p"}, false, -1, "", ""},
        // A start without what the login needs says what the client does then.
        {{"zkclient"}, false, -1, "",
         "zkclient: no server address and no account given: the login waits for the UI scripts to give them" +
             helpHint},
        {{"/opt/game/zkclient", "h:7000", "s", "v", "d"}, false, -1, "",
         "zkclient: no account given: the login waits for the UI scripts to give one" + helpHint},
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

// The client program as the tests run it: a home of its own, no display,
// `window` as ZK_WINDOW, both output streams kept, and killed when it has
// not ended after two minutes.
zktest::CommandOptions ClientOptions(const std::string& folder, const std::string& home,
                                     const std::string& window = "headless")
{
    zktest::CommandOptions options;
    options.folder = folder;
    options.environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "ZK_WINDOW=" + window, "DISPLAY",
                           "WAYLAND_DISPLAY"};
    options.keepErr = true;
    options.limitMs = 120000;
    return options;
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

    zktest::CommandResult Run(std::vector<std::string> args, const std::string& window = "headless")
    {
        args.insert(args.begin(), program);
        return zktest::RunCommand(args, ClientOptions(work.path(), work.path(), window));
    }

    zktest::TempDir game, work;
    std::string program;
};

// A command line the client cannot start with ends the process at once with
// status 2, what is wrong and the usage on standard error; --help and
// --version answer on standard output with status 0. (What each fault says
// is the check's table above.)
TEST_F(ClientProgram, CommandLineAnswersAndTheirExitStatus)
{
    zktest::WriteFile(game / "version.ini",
                      "[Version]\r\nMajorVersion=1\r\nMinorVersion=0\r\nRevisionVersion=2\r\nBuildVersion=7\r\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {{"--help"}, 0, SLaunchHelp("zkclient"), ""},
        {{"--version"}, 0, "zkclient 1.0.2.7\n", ""},
        {{"127.0.0.1:99999", "Sample Server", "1.0.0", "sample", "tester", "pw"}, kExitBadCommandLine, "",
         "zkclient: the port 99999 is outside 1 to 65535\n" + SLaunchUsage("zkclient")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const zktest::CommandResult run = Run(c.args);
        EXPECT_EQ(c.status, run.exitCode);
        EXPECT_EQ(c.out, run.out);
        EXPECT_EQ(c.err, run.err);
        // Answered before the application: no game log was begun.
        EXPECT_FALSE(std::filesystem::exists(work / "vmc_game.log"));
    }
}

// A full command line, but the program's folder holds no game data: the
// pack stage fails, the error report names it, and the process ends with
// status 1 rather than 0. A ZK_WINDOW value the client does not take is
// named once on standard error, and the window is chosen as without it.
TEST_F(ClientProgram, AStartWhoseDataCannotBeOpenedEndsWithStatusOne)
{
    const zktest::CommandResult run =
        Run({"127.0.0.1:7000", "Sample Server", "1.0.0", "sample", "tester", "pw", "", "normal"}, "headles");
    EXPECT_EQ(kExitStartFailed, run.exitCode) << run.out << run.err;
    EXPECT_NE(std::string::npos, zktest::ReadFile(work / "vmc_game.log").find("Begin init application.\n"));
    EXPECT_EQ(std::string::npos, zktest::ReadFile(work / "vmc_game.log").find("Init application succeed."));
    const std::string warning = "window: ZK_WINDOW=\"headles\" is not taken (\"headless\", or unset for a window "
                                "where there is a display); the display decides\n";
    const size_t at = run.err.find(warning);
    EXPECT_NE(std::string::npos, at) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find(warning, at + 1)) << run.err;
}

// Started by hand, or by a launcher that passes less than a login needs,
// the client runs in its game: with no arguments, and with the first four
// only. It says on standard error what the login waits for, the sample UI
// waits without a script error, and SIGTERM then ends it with status 0.
TEST(ClientInTheSampleGame, StartsWithoutALoginAndSaysWhatTheLoginWaitsFor)
{
    zktest::TempDir game, home;
    const zktest::CommandResult prepared = zktest::RunCommand(
        {zktest::PythonPath(), zktest::SourceDir() + "/sample/prepare.py", game.path(), ZK_CLIENT_PROGRAM});
    ASSERT_EQ(0, prepared.exitCode);
    const std::string helpHint = "; zkclient --help lists the arguments\n";
    struct Case {
        std::vector<std::string> args;
        std::string note;          // standard error's first line
        std::string scriptLine;    // the sample UI's, once it waits (the script log is standard error)
    };
    const Case cases[] = {
        {{},
         "zkclient: no server address and no account given: the login waits for the UI scripts to give them" +
             helpHint,
         "[sample ui] \"no server address from the client: the login waits\"\n"},
        {{"127.0.0.1:7000", "Sample Server", "1.0.0", "sample"},
         "zkclient: no account given: the login waits for the UI scripts to give one" + helpHint,
         "[sample ui] \"no account from the client: the login waits\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        std::vector<std::string> argv = {game / "zkclient"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        zktest::CommandOptions options = ClientOptions(game.path(), home.path());
        options.stopWhen = [&](const zktest::CommandResult& sofar) {
            return sofar.err.find(c.scriptLine) != std::string::npos;
        };
        const zktest::CommandResult run = zktest::RunCommand(argv, options);
        // Still running when the UI waited, and ended by SIGTERM as usual.
        EXPECT_TRUE(run.stopped) << run.out << run.err;
        EXPECT_EQ(0, run.exitCode) << run.err;
        EXPECT_EQ(0u, run.err.find(c.note)) << run.err;
        EXPECT_EQ(std::string::npos, run.err.find(c.note, 1)) << run.err;
        const std::string gameLog = zktest::ReadFile(game / "vmc_game.log");
        for (const std::string& text : {run.out, run.err, gameLog}) {
            EXPECT_EQ(std::string::npos, text.find("[Client] Error")) << text;
            EXPECT_EQ(std::string::npos, text.find("stack traceback")) << text;
        }
    }
}

// Waits for the line a started process writes last (the file then ends in
// a line end); empty when it does not come.
std::string WaitForFile(const std::string& path)
{
    std::string text;
    zktest::WaitFor([&] {
        text = zktest::ReadFile(path);
        return !text.empty() && text.back() == '\n';
    });
    return text;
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
