#pragma once
#include "base/output.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>

// A log file as an output stream, for every log file of the client: the
// time-stamped logs below and the game log, which several parts write into
// as a std::ostream. Opening empties the file (or makes it). A file that
// cannot be opened (no such folder, a folder or file in the way, no room, no
// right to write) is said on standard error, with the folder it was meant
// for and the system's reason:
//   cannot write the log file "vmc_game.log" in /games/zenkar: Is a directory; its lines are lost
// A file that stops taking what is written (a full disk) is said once:
//   cannot write the log file "vmc_game.log" in /games/zenkar: No space left on device; its later lines are lost
// and the stream fails, so the lines after it are lost without more words.
class SLogFileStream : public std::ostream {
public:
    SLogFileStream();
    ~SLogFileStream() override;
    SLogFileStream(const SLogFileStream&) = delete;
    SLogFileStream& operator=(const SLogFileStream&) = delete;

    // Opens `path` for writing, emptied (binary when asked); false, said on
    // standard error, when it cannot be opened. A null path opens nothing
    // and says nothing.
    bool Open(const char* path, bool binary = false);
    bool is_open() const { return m_buffer.is_open(); }
    void close();

private:
    // The file's buffer: every write that reaches the file is checked.
    class Buffer : public std::filebuf {
    public:
        std::string path;
        std::atomic<bool> said{false};

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char_type* text, std::streamsize count) override;
        int sync() override;

    private:
        void SayOnce(int error);
    };
    Buffer m_buffer;
};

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
    // or written is said on standard error (SLogFileStream); the log then
    // has no file and its entries reach only an attached debugger. A null
    // path opens nothing and says nothing.
    explicit SLog(const char* path);
    ~SLog() override;
    SLog(const SLog&) = delete;
    SLog& operator=(const SLog&) = delete;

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
    SLogFileStream m_file;
    SDebugOutput m_debug;
    int32_t m_bEnabled = 1;
};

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

