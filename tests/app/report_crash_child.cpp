// A client-like program that crashes on purpose, for the error report tests.
//
//   report_crash_child <dir> <dump url> <dump name> <password>
//
// Works in <dir>: writes a game log that mentions the password, configures
// the error report (console view, short pauses), installs the crash filter
// with the report's crash callback and writes through a null pointer. The
// reporter process then composes the report log and uploads the dump and
// the log to <dump url>.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/error_report.h"
#include "base/crash_filter.h"
#include "tests/support/crash_now.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: report_crash_child <dir> <dump url> <dump name> <password>\n");
        return 2;
    }
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (::chdir(argv[1]) != 0)
        return 3;

    static std::ofstream gameLog("vmc_game.log", std::ios::trunc);
    gameLog << "Begin init application." << std::endl;
    gameLog << "auto login with " << argv[4] << " failed" << std::endl;

    SErrorReportConfig config;
    config.gameLog = &gameLog;
    config.dumpNamePart = argv[3];
    config.reportName = "crashtest";
    config.dumpUrl = argv[2];
    config.password = argv[4];
    config.retryPauseMs = 10;
    SConfigureErrorReport(config);

    const std::string dumpName = "VMCVL_" + std::string(argv[3]) + "_";
    if (!SInstallDumpFilter(dumpName.c_str(), SCrashCallback))
        return 4;
    SKeepDumpFilter();
    CrashWritingThroughNull();
    return 5;
}
