#pragma once
#include "base/output.h"

#include <cstdint>
#include <fstream>
#include <string>

// The time-stamped log. Puts grow a pending line; EndLine writes it as one
// entry:
//   2013-05-07 08:04:09 -> text        (flag 0: a new entry, local time)
//                       -> more text   (flag != 0: 19 blanks, continuation)
// Each entry is flushed to the file at once, and mirrored to the debugger's
// output (standard error) while a debugger is attached to the process.
// A log belongs to the thread that writes it.
class SLog : public SStrOutput {
public:
    // Opens `path` for writing, emptying it. A file that cannot be opened
    // is said once on standard error (SOpenLogFile); the log then has no
    // file and its entries reach only an attached debugger. A null path
    // opens nothing and says nothing.
    explicit SLog(const char* path);
    ~SLog() override;

    int WriteStdString(const std::string& text) override;  // does nothing
    int PutText(const char* text) override;                 // does nothing
    // A whole entry: formats the text onto the pending line and ends it.
    int Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    SOutput& EndLine(int32_t flag = 0) override;

    // These add to the pending line only while the log is enabled.
    SOutput& PutHexBytes(const void* data, uint32_t length) override;
    SOutput& PutFloat(float value) override;
    SOutput& PutUInt64(uint64_t value) override;
    SOutput& PutInt64(int64_t value) override;
    SOutput& PutUInt32(uint32_t value) override;
    SOutput& PutInt32(int32_t value) override;
    SOutput& PutUInt16(uint16_t value) override;
    SOutput& PutInt16(int16_t value) override;
    SOutput& PutUInt8(uint8_t value) override;
    SOutput& PutInt8(int8_t value) override;
    SOutput& PutCString(const char* text) override;
    SOutput& PutStdString(const std::string& text) override;

    int32_t IsEnabled() const { return m_bEnabled; }
    void SetEnabled(int32_t enabled) { m_bEnabled = enabled ? 1 : 0; }
    bool HasFile() const { return m_file.is_open() && m_file.good(); }

protected:
    // Whether entries go to the debugger too; asked at every entry (the
    // system's answer is reused for up to a second).
    virtual bool DebuggerAttached() const;

private:
    std::ofstream m_file;
    std::string m_path;
    bool m_bWriteFailed = false;   // said once on standard error
    SDebugOutput m_debug;
    int32_t m_bEnabled = 1;
};

// Opens a log file of the client for writing (emptied; binary when asked).
// When it cannot be opened (no such folder, a folder or file in the way, no
// room, no right to write) it says so on standard error, once per call, with
// the folder it was meant for and the system's reason:
//   cannot write the log file "vmc_game.log" in /games/zenkar: Is a directory; its lines are lost
// and answers false.
bool SOpenLogFile(std::ofstream& file, const char* path, bool binary = false);

// The system's text of an errno value ("Is a directory"), as the C library
// words it; "error N" for a value it has no text for.
std::string SErrnoText(int error);

// The standard error line for a log file that could not be opened or
// written (`error` an errno value); `what` says what is lost.
std::string SUnwritableLogText(const char* path, int error, const char* what);

// The process's log, "./vmc_update.log" relative to the working directory
// at start-up, emptied then. It is built among the static initialisers of
// any program that uses it, and closed at exit.
SLog& SGlobalLog();

// Builds the global log (run by a static initialiser; later calls do nothing).
void SInitGlobalLog();

