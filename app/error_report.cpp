/*
 * Builds and uploads the error report. A crash or failed start-up first writes one report log: it
 * asks the UI scripts for their error trace, flushes the game log, then copies the graphic log and
 * the game log with the launch password masked, and appends free memory and the package CRCs. It
 * then opens a dialog that uploads the files in rounds until they are all sent or the rounds run
 * out. Configuration lives in one global guarded by a mutex; each entry point works on its own
 * copy taken at the start.
 */
#include "app/error_report.h"

#include <sys/sysinfo.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>

#include "base/crash_filter.h"
#include "base/crc32.h"
#include "pak/ini_file.h"
#include "base/upload.h"
#include "platform/report/report_view.h"
#include "sys/loose_path.h"
#include "platform/ui/ui_manager.h"

namespace {

std::mutex g_configLock;
SErrorReportConfig g_config;
std::atomic<IUiManager*> g_uiManager{nullptr};

// Returns a copy made under the lock, so a report keeps one consistent configuration even if
// SConfigureErrorReport runs again meanwhile.
SErrorReportConfig Config()
{
    std::lock_guard<std::mutex> hold(g_configLock);
    return g_config;
}

const char kLogHead[] = "******************************Log Head******************************";
const char kLogHeadEnd[] = "******************************Log Head End******************************";
const char kGraphicFailed[] = "******************************Load graphic log failed******************************";
const char kGraphicHead[] = "******************************graphic log******************************";
const char kGameFailed[] =
    "******************************Load logic and ui log failed******************************";
const char kGameHead[] = "******************************logic and ui log******************************";
const char kBreakLine[] = "******************************break line******************************";
const char kOtherInfo[] = "******************************other information******************************";

const char* const kPackageFiles[] = {
    "./misc/motion.cfg", "./misc/quest.cfg",      "./misc/scui.cfg",  "./misc/item.cfg",
    "./misc/movie.cfg",  "./misc/scriptres.cfg",  "./misc/spawn.cfg", "./misc/dlg.cfg",
    "./misc/revive.cfg", "./misc/trap.cfg",       "./misc/npcres.cfg",
};

// The available physical memory in bytes.
uint64_t AvailableMemory()
{
    // Each /proc/meminfo line reads as "Name: value kB"; the name and number come from the
    // extraction, and getline swallows the unit and the line end.
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    uint64_t kb = 0;
    std::string unit;
    while (meminfo >> name >> kb) {
        std::getline(meminfo, unit);
        if (name == "MemAvailable:")
            return kb * 1024;
    }
    // Used when no MemAvailable line was found: free RAM in units of mem_unit bytes; 0 when both
    // sources fail.
    struct sysinfo info {};
    if (::sysinfo(&info) == 0)
        return static_cast<uint64_t>(info.freeram) * info.mem_unit;
    return 0;
}

// Copies every line of `path` into `out`, without the secret. False when
// the file cannot be opened.
bool CopyLines(const std::string& path, std::ostream& out, const std::string& secret)
{
    std::string onDisk;
    if (!plat::ResolveLoosePath(path, &onDisk))
        return false;
    std::ifstream in(onDisk, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        // Drops a trailing carriage return so lines from CRLF files do not end up doubled in the
        // report.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Masking is done per line, so the password is found only where it sits whole on one line.
        out << RemoveSecret(line, secret) << '\n';
    }
    return true;
}

// The texts of the dialog, from the string file (missing texts are empty).
class ReportTexts {
public:
    explicit ReportTexts(const std::string& path)
    {
        std::string onDisk;
        if (!plat::ResolveLoosePath(path, &onDisk))
            return;
        std::ifstream in(onDisk, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A read that stopped at end of file still counts as loaded; a missing file leaves
        // m_loaded false and every Get returns an empty text.
        m_loaded = in.good() || in.eof();
        if (m_loaded)
            m_ini.Parse(data.data(), data.size());
    }
    std::string Get(const char* key) const
    {
        char buffer[256] = {};   // at most 255 characters, as the dialog takes them
        if (!m_loaded || !m_ini.GetString("Quorvane", key, buffer, sizeof buffer))
            return {};
        return buffer;
    }

private:
    SIniCtrl m_ini;
    bool m_loaded = false;
};

// The remote name of a file: the address prefix and the file name. An FTP
// address gives its port after the path ("ftp://user:pw@host/dir/:2121");
// the file name goes before that port, so a report can reach a server on
// another port than 21.
std::string RemoteName(const std::string& prefix, const std::string& file)
{
    if (GetUploadScheme(prefix.c_str()) == kSchemeFtp) {
        size_t colon = prefix.rfind(':');
        size_t slash = prefix.rfind('/');
        if (colon != std::string::npos && slash != std::string::npos && colon == slash + 1 &&
            colon + 1 < prefix.size() &&
            prefix.find_first_not_of("0123456789", colon + 1) == std::string::npos)
            return prefix.substr(0, colon) + file + prefix.substr(colon);
    }
    return prefix + file;
}

} // namespace

void SConfigureErrorReport(const SErrorReportConfig& config)
{
    {
        std::lock_guard<std::mutex> hold(g_configLock);
        g_config = config;
    }
    // The UI's error lines go to the game log too: keep the password out.
    GetUiLogger()->SetSecret(config.password.c_str());
}

void SSetErrorReportUiManager(IUiManager* ui)
{
    g_uiManager.store(ui);
}

// Matches are replaced left to right without overlap: text "a pw b pw" with secret "pw" becomes "a
// *** b ***". The search resumes after each match.
std::string RemoveSecret(const std::string& text, const std::string& secret)
{
    if (secret.empty())
        return text;
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t hit = text.find(secret, pos);
        if (hit == std::string::npos)
            break;
        out.append(text, pos, hit - pos);
        out += "***";
        pos = hit + secret.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string SReportLogName()
{
    SErrorReportConfig config = Config();
    // Both parts go through ReduceDumpName first; a dump-name part "x" and report name "R1" would
    // give "VMC_x_R1.log" if reducing left them unchanged.
    return "VMC_" + ReduceDumpName(config.dumpNamePart) + "_" + ReduceDumpName(config.reportName) + ".log";
}

std::string GetPackageCrcText()
{
    std::string text;
    for (const char* path : kPackageFiles) {
        uint32_t crc = 0;
        // A file that cannot be read shows as "CRC:0 GetResult:0", whatever partial value the call
        // left behind.
        int result = SCrc32File(path, &crc) ? 1 : 0;
        if (result == 0)
            crc = 0;
        char line[1024];
        std::snprintf(line, sizeof line, "%s CRC:%u GetResult:%d\n", path, crc, result);
        text += line;
    }
    return text;
}

bool ComposeReportLog(const char* dumpName)
{
    SErrorReportConfig config = Config();
    // The scripts print their trace before the flush, so the game log copied below already holds
    // it.
    if (IUiManager* ui = g_uiManager.load())
        ui->DoString("print(Zenkar.ErrorFunc('DumpError'))");
    if (config.gameLog != nullptr)
        config.gameLog->flush();

    // Truncates any report log left by an earlier run.
    std::ofstream out(plat::MapLoosePath(SReportLogName()), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;

    out << kLogHead << '\n';
    out << "Dump Name: " << (dumpName != nullptr ? dumpName : "") << '\n';
    out << kLogHeadEnd << '\n';

    {
        std::string onDisk;
        std::ifstream probe;
        // Probing the file first decides between the failure marker and the copied section.
        if (!plat::ResolveLoosePath(config.graphicLogPath, &onDisk) ||
            (probe.open(onDisk, std::ios::binary), !probe)) {
            out << kGraphicFailed << '\n';
        } else {
            probe.close();
            out << kGraphicHead << '\n';
            CopyLines(config.graphicLogPath, out, config.password);
            out << kBreakLine << '\n' << '\n';
        }
    }

    // Whether the game log is copied depends on the stream's state, not on whether the file at
    // gameLogPath exists.
    if (config.gameLog == nullptr || config.gameLog->fail()) {
        out << kGameFailed << '\n';
    } else {
        out << kGameHead << '\n';
        CopyLines(config.gameLogPath, out, config.password);
        out << kBreakLine << '\n' << '\n';
    }

    out << kOtherInfo << '\n';
    const uint64_t bytes = AvailableMemory();
    // Example: 2147483648 bytes prints as "2147483648 Bytes = 2097152.00 KB = 2048.00 MB".
    const float kb = static_cast<float>(bytes) / 1024.0f;
    const float mb = kb / 1024.0f;
    char memory[160];
    std::snprintf(memory, sizeof memory, "Remaining memory: %" PRIu64 " Bytes = %.2f KB = %.2f MB", bytes,
                  static_cast<double>(kb), static_cast<double>(mb));
    out << memory << '\n';
    out << "Package crc: " << GetPackageCrcText() << '\n';
    out << kBreakLine << '\n' << '\n';
    out.close();
    // Returns true even when a log copy failed partway, because those failures are shown by the
    // section markers.
    return true;
}

void ShowErrorReport(const char* failureKey, const char* firstFile, const char* secondFile,
                     const std::string& detail)
{
    SErrorReportConfig config = Config();
    // The report's state for this dialog.
    const std::string key = failureKey != nullptr ? failureKey : "";
    const std::string first = firstFile != nullptr ? firstFile : "";
    const std::string second = secondFile != nullptr ? secondFile : "";
    int32_t attempts = 0;
    bool firstSent = false;

    if (config.minimiseMainWindow)
        config.minimiseMainWindow();

    // The unique_ptr deletes the view after Close, and also on the early return when Open fails.
    std::unique_ptr<IErrorReportView> view(config.makeView ? config.makeView() : SCreateConsoleReportView());
    if (!view || !view->Open())
        return;

    const ReportTexts texts(config.appStringPath);
    // The key's text, followed by a space and the detail when one is given; an unknown key or a
    // missing string file gives an empty text.
    view->SetItemText(kReportExplain, detail.empty() ? texts.Get(key.c_str()) : texts.Get(key.c_str()) + " " + detail);
    // The button stays disabled while sending, and is enabled only once the loop ends with
    // FINISHED or SEND_FAILED.
    view->EnableItem(kReportButton, false);
    view->SetItemText(kReportButton, texts.Get("SENDING"));
    view->SetItemText(kReportName, config.reportName);
    view->SetCaption(texts.Get("CAPTION"));
    view->SetItemText(kReportHint, texts.Get("LTEXT"));

    while (true) {
        view->Wait(config.retryPauseMs);

        SFileTransmit* uploader = new SFileTransmit();
        bool failed = false;
        // Once the first file is sent it is not sent again; later rounds retry only the second. If
        // the first file fails, the second is not tried in that round.
        if (!firstSent) {
            firstSent = uploader->Send(RemoteName(config.dumpUrl, first).c_str(), (config.errorDir + first).c_str());
            failed = !firstSent;
        }
        if (!failed && !second.empty())
            failed = !uploader->Send(RemoteName(config.dumpUrl, second).c_str(), (config.errorDir + second).c_str());
        uploader->Release();

        if (!failed) {
            view->SetItemText(kReportButton, texts.Get("FINISHED"));
            view->EnableItem(kReportButton, true);
            break;
        }
        ++attempts;
        // The loop ends at the sixth failed round. In between, the status shows a count that falls
        // from 4 to 0.
        if (attempts > 5) {
            view->SetItemText(kReportButton, texts.Get("SEND_FAILED"));
            view->EnableItem(kReportButton, true);
            break;
        }
        view->SetItemText(kReportStatus, texts.Get("RETRY_MSG") + std::to_string(5 - attempts));
    }
    // Blocks until the player presses the enabled button, so the dialog stays up after both
    // success and failure.
    view->WaitForButton();
    view->Close();
}

void ReportStartupFailure(const char* failureKey, const std::string& detail)
{
    ComposeReportLog("No dump");
    const std::string log = SReportLogName();
    // The empty second name means only the report log is uploaded.
    ShowErrorReport(failureKey, log.c_str(), "", detail);
}

void SCrashCallback(const char* dumpFile)
{
    ComposeReportLog(dumpFile);
    const std::string log = SReportLogName();
    // Uploaded in this order: the dump file first, then the report log built for it.
    ShowErrorReport("GAME_DUMP", dumpFile, log.c_str());
}
