#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

class IErrorReportView;
class IUiManager;

// The error report: after a failed start-up, a quit that follows a UI error,
// or a crash, the client composes one report log from its logs and a few
// machine facts and shows the report dialog, which uploads the files to the
// configured address (a round every 500 ms, at most six failed rounds) and
// shows the report name under which support finds the report.
//
// Failure keys (texts in section "Quorvane" of "./paks/appstring.ini"):
// "PAKFILE_INIT_FAILED", "GRAPHIC_INIT_FAILED", "LOGIC_INIT_FAILED",
// "GAMEUI_INIT_FAILED", "OCCURED_ERROR", "GAME_DUMP".
//
// Secrets: the launch password is never written by this code, and every
// occurrence of it is removed from the lines copied into the report log.
// Names built from command-line text keep only [A-Za-z0-9_-].

struct SErrorReportConfig {
    // The application's game log stream (its state decides whether the game
    // log is copied); null counts as a failed stream.
    std::ostream* gameLog = nullptr;
    std::string gameLogPath = "vmc_game.log";
    std::string graphicLogPath = "vmc_graphic.log";
    std::string appStringPath = "./paks/appstring.ini";
    std::string dumpNamePart;     // the dump-name argument of the command line
    std::string reportName;       // SStartupSettings::reportName
    // SStartupSettings::dumpUrl: the prefix of the remote names. An FTP
    // address may end in "/:port" after its folder; the file name then goes
    // before the port ("ftp://u:pw@host/dumps/:2121" sends a.dmp to
    // "ftp://u:pw@host/dumps/a.dmp:2121").
    std::string dumpUrl;
    std::string errorDir;         // SStartupSettings::errorDir (local prefix)
    // The launch password: removed from the report log, and handed to the UI
    // logger (IUiLogger::SetSecret) so that no UI error line carries it.
    std::string password;
    // Minimises the main window before the dialog shows (may be empty).
    std::function<void()> minimiseMainWindow;
    // Makes the dialog's view for one report; empty: the console view.
    std::function<IErrorReportView*()> makeView;
    // The pause between upload rounds.
    uint32_t retryPauseMs = 500;
};

// Sets what the report needs; call it once the start-up settings are read
// and before the crash filter is installed (the crash reporter is a copy of
// the process made at installation). Later calls replace it.
void SConfigureErrorReport(const SErrorReportConfig& config);
// The UI manager while it exists (null once released): the report asks the
// scripts to print their error trace into the game log.
void SSetErrorReportUiManager(IUiManager* ui);

// "VMC_" + the reduced dump-name part + "_" + the report name + ".log".
std::string SReportLogName();

// Writes the report log (see the .cpp for its layout). False when it cannot
// be created.
bool ComposeReportLog(const char* dumpName);

// One line per package file: "<path> CRC:<crc32> GetResult:<1|0>\n", in a
// fixed order, read straight from disk.
std::string GetPackageCrcText();

// Shows the dialog for `failureKey` with the files to upload (second may be
// empty) and returns when it is closed. A view that cannot be shown skips
// the dialog. A `detail` (what failed, e.g. the script that did not run)
// follows the key's text in the message.
void ShowErrorReport(const char* failureKey, const char* firstFile, const char* secondFile,
                     const std::string& detail = {});

// A start-up failure or a quit after a UI error: the report log with the
// dump name "No dump", uploaded alone.
void ReportStartupFailure(const char* failureKey, const std::string& detail = {});

// The crash filter's callback (give it to SInstallDumpFilter): the report
// log for that dump, then the dialog with "GAME_DUMP", the dump first and the
// report log second.
void SCrashCallback(const char* dumpFile);

// `text` with every occurrence of `secret` replaced by "***" (unchanged for
// an empty secret).
std::string RemoveSecret(const std::string& text, const std::string& secret);
