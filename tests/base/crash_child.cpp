// A program that crashes on purpose, for the tests of the crash handler.
//
//   crash_child <mode> <dir> <name> <marker>
//
// Installs the handler with <name> in the directory it was started in, then
// changes to <dir> (so the dump must land where the crash happens) and
// misbehaves as <mode> says. The crash callback writes <marker> (an absolute
// path): the dump name it got, its working directory, and "dump present" or
// "dump missing" for that name.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "base/crash_filter.h"
#include "tests/support/crash_now.h"

namespace {

const char* g_marker = nullptr;

void WriteMarker(const char* dumpFile)
{
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        std::strcpy(cwd, "?");
    std::FILE* f = std::fopen(g_marker, "w");
    if (!f)
        return;
    std::fprintf(f, "%s\n%s\n%s\n", dumpFile, cwd,
                 ::access(dumpFile, R_OK) == 0 ? "dump present" : "dump missing");
    std::fclose(f);
}

// The overflow the tests provoke; kept out of the sanitizers' reach so that
// the hardware, not a sanitizer report, ends the program.
__attribute__((noinline, no_sanitize("address", "undefined"))) int Recurse(int depth)
{
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (depth == -1)   // never: keeps the recursion from being folded away
        return 0;
    return Recurse(depth + 1) + pad[0];
}

void OtherHandler(int) { std::_Exit(3); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: crash_child <mode> <dir> <name> <marker>\n");
        return 2;
    }
    const std::string mode = argv[1];
    g_marker = argv[4];

    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);

    if (!SInstallDumpFilter(argv[3], mode == "nocallback" ? nullptr : WriteMarker))
        return 4;
    SKeepDumpFilter();
    if (::chdir(argv[2]) != 0)
        return 5;

    if (mode == "null" || mode == "nocallback") {
        CrashWritingThroughNull();
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "overflow") {
        return Recurse(0);
    } else if (mode == "thread-overflow") {
        int result = 0;
        std::thread t([&] {
            InstallCrashAltStack();
            result = Recurse(0);
        });
        t.join();
        return result;
    } else if (mode == "nodump") {
        // The working directory is gone: the dump cannot be written.
        if (::mkdir("gone", 0700) != 0 || ::chdir("gone") != 0 || ::rmdir("../gone") != 0)
            return 6;
        CrashWritingThroughNull();
    } else if (mode == "keep") {
        // Other code takes over SIGSEGV; keeping the filter takes it back.
        ::signal(SIGSEGV, OtherHandler);
        SKeepDumpFilter();
        CrashWritingThroughNull();
    } else if (mode == "exit") {
        return 0;
    } else {
        return 2;
    }
    return 7;
}
