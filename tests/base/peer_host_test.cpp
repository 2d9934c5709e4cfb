// The test peers run in one interpreter per test program (tools/peer_host.py):
// a peer must see and give what it would as a program of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// AsProgram appends this path to the tools directory, so ".." climbs from there to the probe
// script.
const char* const kProbe = "../tests/support/peer_probe.py";

// The same run as a program of its own.
zktest::CommandResult AsProgram(const std::vector<std::string>& args, const std::string& input = {})
{
    // The probe runs under its own Python process, the reference the hosted run must match.
    std::vector<std::string> argv{zktest::PythonPath(), zktest::SourceDir() + "/tools/" + kProbe};
    argv.insert(argv.end(), args.begin(), args.end());
    return zktest::RunCommand(argv, input);
}

TEST(PeerHost, ARunGivesWhatTheProgramGives)
{
    // A fresh working directory for both runs, so anything the probe shows of its directory
    // matches.
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    ::setenv("ZK_PROBE", "set by the test", 1);
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
    } cases[] = {
        {{"show"}, "", 0},
        {{"show", "3", "two words"}, std::string("in\0put\xff", 7), 3},
        {{"show", "-1"}, "", 255},
        {{"bytes"}, "", 0},
        {{"message"}, "", 1},
        {{"raise"}, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        // The same arguments and input go to the hosted run and the separate run; both must agree
        // on the exit status and on stdout.
        const zktest::CommandResult hosted = zktest::RunTool(kProbe, c.args, c.input);
        const zktest::CommandResult alone = AsProgram(c.args, c.input);
        EXPECT_EQ(hosted.exitCode, c.status);
        EXPECT_EQ(alone.exitCode, c.status);
        EXPECT_EQ(hosted.out, alone.out);
    }
    ::unsetenv("ZK_PROBE");
    // After the variable is removed, hosted and separate runs must still match, so the host reads
    // the environment at each run.
    EXPECT_EQ(zktest::RunTool(kProbe, {"show"}).out, AsProgram({"show"}).out) << "the variable is gone";
}

TEST(PeerHost, WhatAToolChangesIsPutBackAfterItsRun)
{
    const std::string pid = zktest::RunTool(kProbe, {"pid"}).out;
    // The same pid from two runs shows that both ran in one host process.
    EXPECT_EQ(zktest::RunTool(kProbe, {"pid"}).out, pid) << "both ran in the host";

    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    ::setenv("ZK_PROBE", "kept", 1);
    ASSERT_EQ(zktest::RunTool(kProbe, {"change"}).exitCode, 0);
    const zktest::CommandResult next = zktest::RunTool(kProbe, {"show"});
    ::unsetenv("ZK_PROBE");
    // The run after "change" must still see its own argv, the test's directory, the variable's
    // value and the usual first path entry.
    EXPECT_NE(next.out.find("argv ['show']\n"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find("cwd " + dir.path() + "\n"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find("probe kept\n"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find("path0 support\n"), std::string::npos) << next.out;
}

} // namespace
