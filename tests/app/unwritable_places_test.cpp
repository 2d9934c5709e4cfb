// The client started where it cannot write its logs or keep its settings:
// it says so on standard error at the start, once for each. The tests run
// as root, where permission bits stop no write, so what stands in the way
// is real: a folder where a log file should be, a file where the settings
// folder's parent should be.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(UnwritablePlaces, TheClientSaysOnStandardErrorWhatItCannotWrite)
{
    zktest::TempDir home;
    zktest::TempDir game;
    zktest::WriteFile(home / "blocker", "a file where a folder should be");
    ASSERT_EQ(0, ::mkdir((game / "vmc_update.log").c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((game / "vmc_game.log").c_str(), 0700));
    // A full command line to an address where nothing listens: the start
    // fails on the empty game folder, and the client ends. Only standard
    // error is kept.
    const zktest::CommandResult run = zktest::RunCommand(
        {"/bin/sh", "-c",
         "cd \"$1\" && LC_ALL=C HOME=\"$2\" XDG_CONFIG_HOME=\"$2/blocker/config\" exec timeout 120 \"$3\" 127.0.0.1:1 "
         "'Sample Server' 1.0.0 sample tester pw '' normal 2>&1 >/dev/null",
         "sh", game.path(), home.path(), ZK_CLIENT_PROGRAM});
    ASSERT_NE(124, run.exitCode) << "the client did not end\n" << run.out;
    for (const std::string& line : {
             "cannot write the log file \"vmc_update.log\" in " + game.path() + ": Is a directory; its lines are lost\n",
             "cannot write the log file \"vmc_game.log\" in " + game.path() + ": Is a directory; its lines are lost\n",
             "cannot write the settings folder " + home.path() + "/blocker/config/zenkar-client: Not a directory; "
             "the settings of this run are not kept\n",
         })
        EXPECT_EQ(1u, CountOf(run.out, line)) << line << "\n" << run.out;
}

// The game log on a full disk (the device that is always full): the first
// line that does not reach the file is said once, as for the core's log, and
// the client goes on without its lines (here to the end of its start, which
// fails on the empty game folder and writes more lines to the game log).
TEST(UnwritablePlaces, AFullDiskUnderTheGameLogIsSaidOnce)
{
    zktest::TempDir game;
    ASSERT_EQ(0, ::symlink("/dev/full", (game / "vmc_game.log").c_str()));
    const zktest::CommandResult run = zktest::RunCommand(
        {"/bin/sh", "-c",
         "cd \"$1\" && LC_ALL=C HOME=\"$1\" XDG_CONFIG_HOME=\"$1/config\" exec timeout 120 \"$2\" 127.0.0.1:1 "
         "'Sample Server' 1.0.0 sample tester pw '' normal 2>&1 >/dev/null",
         "sh", game.path(), ZK_CLIENT_PROGRAM});
    ASSERT_NE(124, run.exitCode) << "the client did not end\n" << run.out;
    const std::string line = "cannot write the log file \"vmc_game.log\" in " + game.path() +
                             ": No space left on device; its later lines are lost\n";
    EXPECT_EQ(1u, CountOf(run.out, line)) << line << "\n" << run.out;
}

} // namespace
