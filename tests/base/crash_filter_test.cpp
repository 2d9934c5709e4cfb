/*
 * Tests the crash dump filter. Name reduction and dump file naming are tested as pure functions.
 * The filter is then tested end to end by forking and execing zk_crash_child, which lives beside
 * this test binary, once per misbehaviour mode. Each run checks the wait status, the single .dmp
 * file in the child's working directory and its text sections, and the marker file its callback
 * writes. Separate tests check that a null name is refused and that the debugger probe notices a
 * ptrace tracer.
 */
#include "base/crash_filter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Letters, digits, '-' and '_' are kept; every other byte, including '/', '.', NUL and each UTF-8
// byte, becomes '_'.
TEST(CrashDumpName, ReducedToPlainCharacters)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"VMCVL_abc_", "VMCVL_abc_"},
        {"VMCVL_A-z09_", "VMCVL_A-z09_"},
        {"VMCVL_../../etc/x_", "VMCVL_______etc_x_"},
        {"a b.c\\d:e", "a_b_c_d_e"},
        {"\xe4\xb8\xad", "___"},   // UTF-8 bytes are replaced one by one
        {std::string("a\0b", 3), "a_b"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReduceDumpName(c.in), c.out) << c.in;
    // Cut so that name, address and extension fit in one file name.
    EXPECT_EQ(ReduceDumpName(std::string(300, 'n')), std::string(235, 'n'));
    EXPECT_EQ(DumpFileName(std::string(300, 'n'), 1).size(), 255u);
}

TEST(CrashDumpName, NameAddressAndExtension)
{
    // The address is written as 16 zero-padded upper-case hexadecimal digits.
    EXPECT_EQ(DumpFileName("VMCVL_abc_", 0x1234ABCDull), "VMCVL_abc_000000001234ABCD.dmp");
    EXPECT_EQ(DumpFileName("VMCVL_x/y_", 0xFEDCBA9876543210ull), "VMCVL_x_y_FEDCBA9876543210.dmp");
}

// ---------------------------------------------------------------------------

std::string ChildPath()
{
    // The child program is looked up in the directory of the running test binary.
    return fs::read_symlink("/proc/self/exe").parent_path() / "zk_crash_child";
}

// Runs the crash child and returns its wait status.
int RunChild(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::string path = ChildPath();
    argv.push_back(path.data());
    // execv needs mutable char pointers, so the arguments are copied and must outlive the exec.
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    // In the child, execv returns only on failure; _exit then skips the forked copy's
    // test-framework cleanup.
    if (pid == 0) {
        // Under AddressSanitizer: no alternate stacks of its own, so the
        // overflow cases depend on the handler's.
        ::setenv("ASAN_OPTIONS", "use_sigaltstack=0", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // Retried on EINTR so that a signal does not lose the child's status.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

using zktest::Lines;

// The path of the mapping in the dump's memory map that holds `address`.
std::string MappingOf(const std::string& dump, unsigned long long address)
{
    // The search starts at the "[memory map]" section. It returns the path, from the first '/' to
    // the end of the line, of the first "lo-hi" range with lo <= address < hi. It returns empty if
    // there is no section, no matching range or no path.
    size_t at = dump.find("[memory map]\n");
    if (at == std::string::npos)
        return {};
    std::istringstream in(dump.substr(at));
    for (std::string line; std::getline(in, line);) {
        unsigned long long lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx", &lo, &hi) != 2 || address < lo || address >= hi)
            continue;
        size_t slash = line.find('/');
        return slash == std::string::npos ? std::string() : line.substr(slash);
    }
    return {};
}

struct CrashCase {
    const char* mode;
    // signal is the expected terminating signal; dump and callback say whether a dump file and a
    // marker should appear.
    int signal;          // 0: the program ends normally
    bool dump;
    bool callback;
};

// Names each parameter by its mode in test output.
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.mode; }

class CrashChildTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashChildTest, LeavesNamedDumpAndRunsCallbackElsewhere)
{
    const CrashCase& c = GetParam();
    ASSERT_TRUE(fs::exists(ChildPath())) << ChildPath();
    zktest::TempDir dir;
    const std::string crashDir = fs::canonical(dir.path());
    const std::string marker = dir / "marker.txt";

    // The name "VMCVL_a/../b c_" must reduce to "VMCVL_a____b_c_": the four bytes "/../" and the
    // space each become '_'.
    int status = RunChild({c.mode, crashDir, "VMCVL_a/../b c_", marker});
    if (c.signal) {
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    std::vector<std::string> dumps;
    // All of the temporary directory is searched, so a dump left in the wrong place is still
    // counted.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        std::string name = entry.path().filename();
        if (name.find(".dmp") != std::string::npos)
            dumps.push_back(name);
    }
    if (!c.dump) {
        EXPECT_TRUE(dumps.empty());
    } else {
        ASSERT_EQ(dumps.size(), 1u);
        // "VMCVL_a____b_c_" + 16 upper-case hexadecimal digits + ".dmp"
        const std::string prefix = "VMCVL_a____b_c_";
        ASSERT_EQ(dumps[0].size(), prefix.size() + 16 + 4) << dumps[0];
        EXPECT_EQ(dumps[0].substr(0, prefix.size()), prefix);
        EXPECT_EQ(dumps[0].substr(prefix.size() + 16), ".dmp");
        const std::string pcHex = dumps[0].substr(prefix.size(), 16);
        EXPECT_EQ(pcHex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << pcHex;
        const std::string dump = zktest::ReadFile(dir / dumps[0]);
        // The dump text must carry the signal and the same instruction address as its file name.
        EXPECT_NE(dump.find("signal: " + std::to_string(c.signal) + " "), std::string::npos) << dump;
        EXPECT_NE(dump.find("instruction address: 0x" + pcHex + "\n"), std::string::npos) << dump;
        size_t bt = dump.find("[backtrace]\n");
        ASSERT_NE(bt, std::string::npos);
        EXPECT_NE(dump.find("zk_crash_child", bt), std::string::npos) << "no frame of the program";
        EXPECT_NE(dump.find("[end]\n"), std::string::npos);
        if (std::string(c.mode) == "null") {
            EXPECT_NE(dump.find("fault address: 0x0000000000000000\n"), std::string::npos);
            // The address in the name is the faulting instruction, in the program's code.
            std::string mapping = MappingOf(dump, std::stoull(pcHex, nullptr, 16));
            EXPECT_EQ(fs::path(mapping).filename(), "zk_crash_child") << mapping;
        }

        if (c.callback) {
            // The callback ran in the crashed process's working directory and
            // found the dump there by the name it was given.
            ASSERT_TRUE(fs::exists(marker));
            std::vector<std::string> lines = Lines(zktest::ReadFile(marker));
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[0], dumps[0]);
            EXPECT_EQ(lines[1], crashDir);
            EXPECT_EQ(lines[2], "dump present");
        }
    }
    // No callback, or no dump to report, means the marker must never be written.
    if (!c.callback || !c.dump) {
        EXPECT_FALSE(fs::exists(marker));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CrashChildTest,
    ::testing::Values(CrashCase{"null", SIGSEGV, true, true},
                      CrashCase{"abort", SIGABRT, true, true},
                      CrashCase{"overflow", SIGSEGV, true, true},
                      CrashCase{"thread-overflow", SIGSEGV, true, true},
                      CrashCase{"keep", SIGSEGV, true, true},
                      CrashCase{"nocallback", SIGSEGV, true, false},
                      // No dump written (its folder is gone): no callback either.
                      CrashCase{"nodump", SIGSEGV, false, false},
                      // A normal end: no dump, the reporter leaves quietly.
                      CrashCase{"exit", 0, false, false}),
    [](const auto& info) {
        // Test parameter names allow only letters, digits and underscores, so "thread-overflow"
        // becomes "thread_overflow".
        std::string name = info.param.mode;
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

TEST(CrashFilter, NullNameIsRefused)
{
    EXPECT_EQ(SInstallDumpFilter(nullptr, nullptr), 0);
}

TEST(CrashFilter, DebuggerProbeSeesATracer)
{
    // The tracing is done in a throwaway child. Exit 10 means the probe saw a debugger too early,
    // 11 means it missed the tracer, and 20 means ptrace is forbidden, so the test is skipped.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (SIsDebuggerAttached() != 0)
            ::_exit(10);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(20);   // tracing not permitted here
        ::_exit(SIsDebuggerAttached() == 1 ? 0 : 11);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 20)
        GTEST_SKIP() << "ptrace is not permitted";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
