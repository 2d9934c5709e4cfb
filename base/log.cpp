/*
 * Writes the client's log files and reports, on standard error, a log file that cannot be opened
 * or written. SLogFileStream is a std::ostream over its own filebuf, whose overflow, xsputn and
 * sync catch the first failed write after each Open and say it once. SLog gathers puts into a
 * pending line, and EndLine stamps that line, writes it to the file with a flush, mirrors it to
 * the debugger output while one is attached, and clears it. The global log is built by a static
 * initialiser, which empties its file before main runs.
 */
#include "base/log.h"

#include "base/crash_filter.h"
#include "base/file_utils.h"
#include "sys/clock.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Nineteen blanks stand in for the time stamp on a continuation entry, so its arrow lines up under
// the arrow of the entry above; the assertion keeps the width at 19.
constexpr char kContinuation[] = "                   ";  // as wide as a time stamp
static_assert(sizeof kContinuation - 1 == 19);

const char* const kGlobalLogPath = "./vmc_update.log";

} // namespace

namespace {

// An error of 0 is reported as EIO, so the line always gives the system a reason, even when the
// failed call left errno unset.
void SayOnStandardError(const char* path, int error, const char* what)
{
    const std::string line = SUnwritableLogText(path, error != 0 ? error : EIO, what);
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

// The base stream is built with no buffer and pointed at m_buffer afterwards, because members are
// built after the base, so m_buffer does not exist yet while the base is being built.
SLogFileStream::SLogFileStream() : std::ostream(nullptr) { rdbuf(&m_buffer); }

SLogFileStream::~SLogFileStream()
{
    // Lines still buffered are written (and a failure said) while the
    // buffer is whole.
    close();
}

bool SLogFileStream::Open(const char* path, bool binary)
{
    if (path == nullptr)
        return false;
    // Closing first flushes and closes any file opened earlier, so opening the stream again does
    // not leak the old file or drop its lines.
    close();
    m_buffer.path = path;
    // Each newly opened file may report its own first write failure.
    m_buffer.said.store(false);
    // errno is cleared so that, on failure, the reason given comes from this open and not from an
    // earlier call.
    errno = 0;
    if (m_buffer.open(path, std::ios::out | std::ios::trunc | (binary ? std::ios::binary : std::ios::openmode{}))) {
        // Clearing the state lifts a badbit left by an earlier failed open or close, so the stream
        // takes writes again.
        clear();
        return true;
    }
    setstate(std::ios::badbit);
    SayOnStandardError(path, errno, "its lines are lost");
    return false;
}

void SLogFileStream::close()
{
    // A close whose final flush fails marks the stream bad; the failure itself has already been
    // said through sync or overflow.
    if (m_buffer.is_open() && !m_buffer.close())
        setstate(std::ios::badbit);
}

void SLogFileStream::Buffer::SayOnce(int error)
{
    // The exchange lets one caller through for each opened file, even when several threads fail at
    // the same moment.
    if (!is_open() || said.exchange(true))
        return;
    SayOnStandardError(path.c_str(), error, "its later lines are lost");
}

SLogFileStream::Buffer::int_type SLogFileStream::Buffer::overflow(int_type c)
{
    // errno is cleared before each buffer call, so the reason given belongs to this write.
    errno = 0;
    const int_type result = std::filebuf::overflow(c);
    if (traits_type::eq_int_type(result, traits_type::eof()))
        SayOnce(errno);
    return result;
}

std::streamsize SLogFileStream::Buffer::xsputn(const char_type* text, std::streamsize count)
{
    errno = 0;
    const std::streamsize written = std::filebuf::xsputn(text, count);
    // A short count means the file took only part of the text, and that counts as a failure too.
    if (written < count)
        SayOnce(errno);
    return written;
}

int SLogFileStream::Buffer::sync()
{
    errno = 0;
    const int result = std::filebuf::sync();
    if (result != 0)
        SayOnce(errno);
    return result;
}

// Tracing "logs/x.log" with /srv/game as the working folder: name becomes "x.log", folder becomes
// "logs", and since that is relative it becomes "/srv/game/logs". A bare "x.log" gives the working
// folder itself, and a null path gives an empty name.
std::string SUnwritableLogText(const char* path, int error, const char* what)
{
    // The folder the file was meant for, whole: a relative name is read
    // against the folder the client was started in.
    std::string name = path != nullptr ? path : "";
    std::string folder;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        folder = name.substr(0, slash);
        name = name.substr(slash + 1);
    }
    if (folder.empty() || folder[0] != '/') {
        char cwd[4096] = {};
        // When getcwd fails, "." stands in for the working folder.
        const std::string here = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
        folder = folder.empty() || folder == "." ? here : here + "/" + folder;
    }
    return "cannot write the log file \"" + name + "\" in " + folder + ": " + SErrnoText(error) + "; " + what;
}

std::string SErrnoText(int error)
{
    char text[128] = {};
    // The GNU strerror_r answers a pointer, to its own text or to `text`.
    const char* said = ::strerror_r(error, text, sizeof text);
    // When the C library gives back no text, or empty text, the caller gets "error N".
    return said != nullptr && said[0] != '\0' ? said : "error " + std::to_string(error);
}

SLog::SLog(const char* path)
{
    // The file is opened in binary mode, so each '\n' reaches the file unchanged.
    m_file.Open(path, true);
}

SLog::~SLog() = default;

int SLog::WriteStdString(const std::string&) { return 0; }

int SLog::PutText(const char*) { return 0; }

int SLog::Printf(const char* format, ...)
{
    char text[kFormatBytes];
    va_list args;
    va_start(args, format);
    uint32_t length = FormatText(text, sizeof text, format, args);
    va_end(args);
    // The returned count is what Write answered; the line is always ended as a new, stamped entry.
    int written = Write(text, length);
    EndLine(0);
    return written;
}

SOutput& SLog::EndLine(int32_t flag)
{
    // A disabled log writes nothing and leaves the pending text untouched.
    if (!m_bEnabled)
        return *this;
    char stamp[80];  // room for any int the fields could hold
    if (flag)
        std::snprintf(stamp, sizeof stamp, "%s", kContinuation);
    else
        SFormatTime(stamp, plat::UnixTime(), sizeof stamp);

    if (m_file.is_open()) {
        m_file << stamp << " -> " << m_strText << '\n';
        // Each entry is flushed on its own, so the file holds it even if the process stops before
        // the next entry.
        m_file.flush();
    }
    if (DebuggerAttached()) {
        if (flag) {
            // The debugger copy gets blanks one at a time, matching the width of the file's
            // continuation.
            for (size_t i = 0; i < sizeof kContinuation - 1; ++i)
                m_debug.PutCString(" ");
        } else {
            m_debug.PutCString(stamp);
        }
        m_debug.PutCString(" -> ");
        m_debug.PutStdString(m_strText);
        m_debug.EndLine(0);
    }
    // The pending text is cleared only after both destinations have it.
    m_strText.clear();
    return *this;
}

// Asking the system whether a debugger is attached costs more than writing
// the entry, so the answer is reused for a second: a debugger attached
// meanwhile sees the entries from then on.
bool SLog::DebuggerAttached() const
{
    using Clock = std::chrono::steady_clock;
    constexpr int64_t kReuseNs = 1000000000;
    // The stored time is one more than the clock reading, so a clock that reads 0 still counts as
    // asked.
    static std::atomic<int64_t> s_askedAt{0};  // steady clock + 1, 0 = never
    static std::atomic<bool> s_attached{false};
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    const int64_t askedAt = s_askedAt.load(std::memory_order_acquire);
    // Threads that both find the answer stale may both ask the system; each stores its own answer
    // and time.
    if (askedAt != 0 && now + 1 - askedAt < kReuseNs)
        return s_attached.load(std::memory_order_relaxed);
    const bool attached = SIsDebuggerAttached() != 0;
    s_attached.store(attached, std::memory_order_relaxed);
    s_askedAt.store(now + 1, std::memory_order_release);
    return attached;
}

// Each Put forwards to the SStrOutput version only while the log is enabled, and always returns
// the log so calls can be chained.
#define ZK_LOG_PUT(call) \
    if (m_bEnabled)      \
        SStrOutput::call; \
    return *this

SOutput& SLog::PutHexBytes(const void* data, uint32_t length) { ZK_LOG_PUT(PutHexBytes(data, length)); }
SOutput& SLog::PutFloat(float value) { ZK_LOG_PUT(PutFloat(value)); }
SOutput& SLog::PutUInt64(uint64_t value) { ZK_LOG_PUT(PutUInt64(value)); }
SOutput& SLog::PutInt64(int64_t value) { ZK_LOG_PUT(PutInt64(value)); }
SOutput& SLog::PutUInt32(uint32_t value) { ZK_LOG_PUT(PutUInt32(value)); }
SOutput& SLog::PutInt32(int32_t value) { ZK_LOG_PUT(PutInt32(value)); }
SOutput& SLog::PutUInt16(uint16_t value) { ZK_LOG_PUT(PutUInt16(value)); }
SOutput& SLog::PutInt16(int16_t value) { ZK_LOG_PUT(PutInt16(value)); }
SOutput& SLog::PutUInt8(uint8_t value) { ZK_LOG_PUT(PutUInt8(value)); }
SOutput& SLog::PutInt8(int8_t value) { ZK_LOG_PUT(PutInt8(value)); }
SOutput& SLog::PutCString(const char* text) { ZK_LOG_PUT(PutCString(text)); }
SOutput& SLog::PutStdString(const std::string& text) { ZK_LOG_PUT(PutStdString(text)); }

#undef ZK_LOG_PUT

SLog& SGlobalLog()
{
    // A function-local static is built once on first use, even when several threads make the first
    // call together.
    static SLog log(kGlobalLogPath);
    return log;
}

void SInitGlobalLog() { SGlobalLog(); }

namespace {

// The log exists (and its file is emptied) before main runs.
const bool g_globalLogBuilt = (SInitGlobalLog(), true);

} // namespace
