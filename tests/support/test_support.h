#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Helpers shared by the tests: private temp folders, small files, the
// Python peers in tools/ run on Debian's interpreter, and the small text and
// byte helpers that compare our results with theirs.
namespace zktest {

// A fresh folder (mkdtemp, mode 0700) removed with everything in it when the
// object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    // path() + "/" + rel
    std::string operator/(const std::string& rel) const;
private:
    std::string m_path;
};

// Writes `data` to `path`, creating the parent folders.
void WriteFile(const std::string& path, const std::string& data);
std::string ReadFile(const std::string& path);
// Puts the modification time of `path` an hour back: a folder changed that
// long ago has a listing the loose-file lookup keeps. False on failure.
bool AgeFolder(const std::string& path);

struct CommandResult {
    int exitCode = -1;      // -1 when the program could not run or ended by a signal
    std::string out;        // standard output
    std::string err;        // standard error, when CommandOptions::keepErr
    bool stopped = false;   // CommandOptions::stopWhen held and the program was sent SIGTERM
    bool killed = false;    // still running at CommandOptions::limitMs and killed
};

// How RunCommand runs a program; the defaults run it as the test runs.
struct CommandOptions {
    std::string input;                      // fed on standard input (then closed)
    std::string folder;                     // the working folder; empty: the test's
    // Changes to the test's environment: "NAME=value" sets, "NAME" removes.
    std::vector<std::string> environment;
    bool keepErr = false;                   // keep standard error in the result, else it passes through
    // Checked with the output so far whenever some arrives and every few
    // milliseconds while the program runs: once it holds, the program gets
    // SIGTERM (and `stopped` is set) and is waited for.
    std::function<bool(const CommandResult& sofar)> stopWhen;
    int limitMs = 0;                        // > 0: a program still running then is killed
};

// Runs argv[0] with the arguments (no shell) and returns its exit code and
// output. Input and output pass through pipes, fed and drained together.
CommandResult RunCommand(const std::vector<std::string>& argv, const CommandOptions& options);
// The same with only standard input given; standard error passes through to
// the test's log.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input = {});

// Runs tools/<script> with Debian's python3.
CommandResult RunTool(const std::string& script, const std::vector<std::string>& args,
                      const std::string& input = {});

std::string SourceDir();   // the repository's root
std::string PythonPath();  // /usr/bin/python3

// Changes the working directory for the lifetime of the object.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir);
    ~ScopedCwd();
private:
    std::string m_old;
};

// Sets TZ for the lifetime of the object and puts the previous zone back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
private:
    std::string m_old;
    bool m_had = false;
};

// A socket on 127.0.0.1 at a free port, closed when the object goes: bound
// only (every connect to it is refused) or listening without ever accepting
// (the kernel completes a connect; nobody answers). port() is 0 when the
// socket could not be made.
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening);
    ~LoopbackPort();
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    uint16_t port() const { return m_port; }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// Waits until the condition holds, checking it every millisecond; false
// when it still does not hold after `limitMs` (generous: a loaded machine
// or a sanitizer build is slow, and a passing wait costs nothing).
bool WaitFor(const std::function<bool()>& condition, int limitMs = 10000);

// Makes a locale ("de_DE.UTF-8") usable for the lifetime of the object:
// the installed one when there is one, else one built by localedef into a
// private folder that LOCPATH names meanwhile. Available() is false when
// neither works; the test then skips visibly. The C library's locale is
// "C" again afterwards.
class ScopedLocale {
public:
    explicit ScopedLocale(const std::string& name);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool Available() const { return m_available; }
private:
    std::unique_ptr<TempDir> m_dir;
    std::string m_oldPath;
    bool m_hadPath = false;
    bool m_available = false;
};

// The Unix time of a local date and time of the current zone (daylight
// saving time as the zone has it then).
int64_t LocalStamp(int year, int month, int day, int hour, int minute, int second);

// Lower-case hex of the bytes, two digits a byte.
std::string ToHex(const void* data, size_t length);
std::string ToHex(const std::string& bytes);
// The bytes of a hex text (either case); a trailing odd digit is ignored.
std::string FromHex(const std::string& hex);
// The lines of a text, without their line ends ("a\nb\n" -> {"a", "b"}).
std::vector<std::string> Lines(const std::string& text);
// n bytes from a Mersenne twister seeded with `seed`: the same bytes on
// every run.
std::string RandomBytes(size_t n, uint32_t seed);

} // namespace zktest
