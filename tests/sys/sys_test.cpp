#include "sys/clock.h"
#include "sys/last_error.h"
#include "sys/loose_path.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(Clock, TestClockWrapsAndDifferencesStayCorrect)
{
    plat::SetTestClock(0xFFFFFF00u, 1000);
    uint32_t start = plat::TickCount();
    plat::AdvanceTestClock(0x200);
    uint32_t now = plat::TickCount();
    EXPECT_EQ(now, 0x100u);
    EXPECT_EQ(plat::TicksSince(now, start), 0x200u);
    EXPECT_EQ(plat::UnixTime(), 1000);
    plat::ClearTestClock();
    EXPECT_GT(plat::UnixTime(), 1600000000);
}

TEST(LastError, PerThreadAndMappedFromErrno)
{
    plat::SetLastError(plat::kErrAccessDenied);
    std::thread([] {
        EXPECT_EQ(plat::GetLastError(), 0u);
        plat::SetLastError(plat::kErrFileExists);
    }).join();
    EXPECT_EQ(plat::GetLastError(), 5u);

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

    struct { std::string ask; bool found; std::string expect; } cases[] = {
        {"Settings/Npc/Motion.TXT", true, "Settings/Npc/Motion.TXT"},
        {"settings/npc/motion.txt", true, "Settings/Npc/Motion.TXT"},
        {"SETTINGS\\NPC\\MOTION.txt", true, "Settings/Npc/Motion.TXT"},
        {"settings\\\\npc//motion.txt", true, "Settings/Npc/Motion.TXT"},
        {"./settings/./npc/motion.txt", true, "./Settings/./Npc/Motion.TXT"},
        {"settings/npc/other.txt", false, ""},
        {"nothing/npc/motion.txt", false, ""},
    };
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
    EXPECT_EQ(out, dir.path() + "/Settings/Npc/Motion.TXT");
    // A new file keeps the existing folders' spelling.
    EXPECT_EQ(plat::MapLoosePath("settings\\NPC\\new.txt"), "Settings/Npc/new.txt");
    EXPECT_EQ(plat::MapLoosePath("settings/newdir/new.txt"), "Settings/newdir/new.txt");
}

TEST(LoosePath, CaseFoldingIgnoresLocaleAndNonAscii)
{
    EXPECT_TRUE(plat::EqualsNoCase("ABC.txt", "abc.TXT"));
    EXPECT_FALSE(plat::EqualsNoCase("\xC4", "\xE4"));   // Latin-1 letters are left alone
    EXPECT_FALSE(plat::EqualsNoCase("ab", "abc"));
}
