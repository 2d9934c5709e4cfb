/*
 * Test helpers that run on real processes, folders and sockets: temporary folders that delete
 * themselves, whole-file reads and writes, and scoped guards that put back the working folder, TZ,
 * LOCPATH and the C locale. RunCommand starts a program with posix_spawn through SpawnPiped, then
 * one poll loop feeds its input and drains its output so no pipe fills up. RunTool first sends the
 * request to a single long-lived Python host over a length-prefixed pipe protocol. If that host
 * cannot serve, RunTool falls back to RunCommand. A host spawn or RunCommand call sets SIGPIPE to
 * be ignored for the whole process, so a write to a closed pipe fails with an error instead of
 * ending the test.
 */
#include "tests/support/test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <locale.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/byte_order.h"
#include "base/hex_text.h"

namespace zktest {

// Uses TMPDIR when it is set and not empty, else /tmp. mkdtemp rewrites the XXXXXX in place, so it
// needs a writable, NUL-terminated copy of the template. A failure throws instead of leaving an
// object with no folder.
TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/zktest.XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = buf.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; if removal fails, the folder is
    // left behind.
    std::filesystem::remove_all(m_path, ec);
}

// Plain concatenation with no normalising, so dir / "a/b.txt" gives "<path>/a/b.txt".
std::string TempDir::operator/(const std::string& rel) const { return m_path + "/" + rel; }

void WriteFile(const std::string& path, const std::string& data)
{
    std::filesystem::path p(path);
    // A bare file name has no parent path. create_directories without an error_code throws on
    // failure.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    // trunc replaces any earlier content, and binary keeps the bytes exactly as given.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        throw std::runtime_error("cannot write " + path);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool AgeFolder(const std::string& path)
{
    struct timespec times[2];
    // Both the access time and the modification time are set to the current time minus 3600
    // seconds. Flag 0 follows a symbolic link to its target.
    if (::clock_gettime(CLOCK_REALTIME, &times[0]) != 0)
        return false;
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened inserts no characters, so the result is an empty string rather
    // than an error.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

namespace {

// The test's environment with `changes` applied ("NAME=value" sets, "NAME"
// removes).
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes)
{
    // Drops every inherited entry whose name matches any change, whether it sets or removes, then
    // appends only the changes that contain '='. Example: environ {PATH=/bin, HOME=/h} with
    // changes {"HOME", "LANG=C"} gives {PATH=/bin, LANG=C}.
    std::vector<std::string> env;
    // An entry without '=' makes find return npos, so the whole entry is its name.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool changed = false;
        for (const std::string& c : changes)
            changed = changed || nameOf(c) == nameOf(entry);
        if (!changed)
            env.push_back(entry);
    }
    for (const std::string& c : changes)
        if (c.find('=') != std::string::npos)
            env.push_back(c);
    return env;
}

// Starts argv[0] with the arguments (no shell), its standard input and
// output on pipes: *toChild and *fromChild are this side's ends; with
// `errFromChild` standard error too. `options` (may be null) gives the
// working folder and the environment's changes. The pid, or -1 with nothing
// left open. posix_spawn rather than fork: the sanitizers' shadow memory
// makes a forked copy of a test program costly, and many cases run a peer.
pid_t SpawnPiped(const std::vector<std::string>& argv, int* toChild, int* fromChild,
                 const CommandOptions* options = nullptr, int* errFromChild = nullptr)
{
    // Every end starts at -1, so closeAll can tell opened ends from unopened ones at any failure
    // point.
    int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    const int count = errFromChild != nullptr ? 3 : 2;
    const auto closeAll = [&] {
        for (auto& p : pipes)
            for (int& fd : p)
                if (fd >= 0) {
                    ::close(fd);
                    fd = -1;
                }
    };
    // O_CLOEXEC keeps every pipe end out of exec'd programs. The dup2 file actions create
    // descriptors 0, 1 and 2 without that flag, so only those survive into the child.
    for (int i = 0; i < count; ++i)
        if (::pipe2(pipes[i], O_CLOEXEC) != 0) {
            closeAll();
            return -1;
        }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // envText owns the strings that env points into, so it must stay alive until posix_spawn
    // returns.
    std::vector<std::string> envText;
    std::vector<char*> env;
    char** envp = environ;
    if (options != nullptr && !options->environment.empty()) {
        envText = ChangedEnvironment(options->environment);
        for (std::string& e : envText)
            env.push_back(e.data());
        env.push_back(nullptr);
        envp = env.data();
    }
    posix_spawn_file_actions_t actions;
    pid_t pid = -1;
    if (::posix_spawn_file_actions_init(&actions) == 0) {
        // The child's standard input becomes the read end of pipe 0, and its standard output the
        // write end of pipe 1.
        bool ready = ::posix_spawn_file_actions_adddup2(&actions, pipes[0][0], 0) == 0 &&
                     ::posix_spawn_file_actions_adddup2(&actions, pipes[1][1], 1) == 0;
        if (ready && count == 3)
            ready = ::posix_spawn_file_actions_adddup2(&actions, pipes[2][1], 2) == 0;
        // addchdir_np is a glibc extension. If it cannot be queued, ready is false and the spawn
        // is skipped.
        if (ready && options != nullptr && !options->folder.empty())
            ready = ::posix_spawn_file_actions_addchdir_np(&actions, options->folder.c_str()) == 0;
        // posix_spawn does not search PATH, so argv[0] must be a path to the program.
        if (!ready || ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp) != 0)
            pid = -1;
        ::posix_spawn_file_actions_destroy(&actions);
    }
    // The child's ends.
    for (int* fd : {&pipes[0][0], &pipes[1][1], &pipes[2][1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    // On failure this side's ends are closed too, so the caller gets -1 with no descriptors to
    // clean up.
    if (pid <= 0) {
        closeAll();
        return -1;
    }
    *toChild = pipes[0][1];
    *fromChild = pipes[1][0];
    if (errFromChild != nullptr)
        *errFromChild = pipes[2][0];
    return pid;
}

} // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input)
{
    // keepErr stays false, so the child's standard error is inherited and goes to the test's log.
    CommandOptions options;
    options.input = input;
    return RunCommand(argv, options);
}

CommandResult RunCommand(const std::vector<std::string>& argv, const CommandOptions& options)
{
    CommandResult result;
    // An empty argv or a failed spawn returns the default result: exit code -1, no output.
    if (argv.empty())
        return result;
    int toChild = -1, fromChild = -1, errFromChild = -1;
    const pid_t pid = SpawnPiped(argv, &toChild, &fromChild, &options, options.keepErr ? &errFromChild : nullptr);
    if (pid < 0)
        return result;
    // Feed input and drain output together so neither side blocks on a full pipe.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string& input = options.input;
    size_t written = 0;
    // Closing at once lets the child see end of input straight away instead of waiting on an open
    // pipe.
    if (input.empty()) {
        ::close(toChild);
        toChild = -1;
    }
    // A watched program is also checked for its end: a process it started
    // may keep its output open after it.
    const bool watched = options.stopWhen != nullptr || options.limitMs > 0;
    // The deadline matters only when limitMs > 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.limitMs);
    int status = 0;
    bool reaped = false;
    char buf[65536];
    // EINTR leaves the descriptor open to be retried at the next poll. End of file or any other
    // error closes it and marks it -1; once both output ends are -1, the loop ends.
    const auto readInto = [&](int* fd, std::string* text) {
        const ssize_t r = ::read(*fd, buf, sizeof buf);
        if (r > 0) {
            text->append(buf, static_cast<size_t>(r));
        } else if (r == 0 || errno != EINTR) {
            ::close(*fd);
            *fd = -1;
        }
    };
    // Input still unwritten when both outputs have closed is dropped, and its pipe is closed after
    // the loop.
    while (fromChild >= 0 || errFromChild >= 0) {
        pollfd fds[3];
        int n = 0;
        int outAt = -1, errAt = -1, inAt = -1;
        if (fromChild >= 0) {
            outAt = n;
            fds[n++] = {fromChild, POLLIN, 0};
        }
        if (errFromChild >= 0) {
            errAt = n;
            fds[n++] = {errFromChild, POLLIN, 0};
        }
        if (toChild >= 0) {
            inAt = n;
            fds[n++] = {toChild, POLLOUT, 0};
        }
        // Once the program has ended, what it wrote is read without waiting.
        const int ready = ::poll(fds, static_cast<nfds_t>(n), reaped ? 0 : watched ? 5 : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // After the child is reaped, a poll with nothing ready means its output is drained. The
        // loop leaves even if a descendant still holds the pipes open.
        if (reaped && ready == 0)
            break;
        // POLLERR and POLLHUP are included so that, once the reader has gone, the write fails
        // (SIGPIPE is ignored) and the input end is closed.
        if (inAt >= 0 && (fds[inAt].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = ::write(toChild, input.data() + written, input.size() - written);
            if (w > 0)
                written += static_cast<size_t>(w);
            // A short write only advances `written`; the rest goes out on a later round.
            if (w < 0 || written == input.size()) {
                ::close(toChild);
                toChild = -1;
            }
        }
        if (outAt >= 0 && (fds[outAt].revents & (POLLIN | POLLHUP | POLLERR)))
            readInto(&fromChild, &result.out);
        if (errAt >= 0 && (fds[errAt].revents & (POLLIN | POLLHUP | POLLERR)))
            readInto(&errFromChild, &result.err);
        // An unwatched program is waited for only after the loop, once its output has closed.
        if (!watched || reaped)
            continue;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            continue;
        }
        // stopped guards against sending SIGTERM twice. The loop then continues until the output
        // closes or the child is reaped.
        if (options.stopWhen && !result.stopped && options.stopWhen(result)) {
            ::kill(pid, SIGTERM);
            result.stopped = true;
        }
        // Sent at most once; after SIGKILL the loop still drains and reaps as usual.
        if (options.limitMs > 0 && !result.killed && std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            result.killed = true;
        }
    }
    for (int fd : {toChild, fromChild, errFromChild})
        if (fd >= 0)
            ::close(fd);
    // Blocking wait, retried on EINTR.
    if (!reaped)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A program ended by a signal, including the SIGKILL from limitMs, reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Both values are macros fixed when this file is built.
std::string SourceDir() { return ZK_SOURCE_DIR; }
std::string PythonPath() { return ZK_PYTHON; }

namespace {

// One interpreter that runs the peers of this test program
// (tools/peer_host.py, whose header gives the frames): a peer then costs a
// call instead of an interpreter's start. A peer the host cannot run (the
// host failed, or the caller is a forked copy of the program, which must not
// share the host's pipes) starts a program of its own, as before.
class PeerHost {
public:
    ~PeerHost()
    {
        // The host is the child of the process that started it. A forked copy that inherits this
        // object neither closes the shared pipes nor waits for a process that is not its own.
        if (m_owner == ::getpid())
            Stop();
    }

    bool Run(const std::vector<std::string>& argv, const std::string& input, CommandResult* result)
    {
        // The host has one pipe pair, so requests from several threads go one at a time.
        std::lock_guard<std::mutex> lock(m_mutex);
        // The host starts on the first call. After a failure, m_failed prevents another start, and
        // every later call returns false so the caller runs the program itself.
        if (m_pid <= 0 && !m_failed && !Start())
            Fail();
        if (m_pid <= 0 || m_owner != ::getpid())
            return false;
        char folder[4096];
        // The host runs the peer in the caller's working folder. A path longer than the buffer
        // sends the call to the fallback instead.
        if (!::getcwd(folder, sizeof folder))
            return false;
        // Request layout: the argument count (including argv[0]), the folder, argv[1] onward, then
        // the environment and the input. Every number is 4 bytes little-endian, and every string
        // is prefixed with its length. argv[0], the interpreter, is counted but not sent.
        std::string request;
        PutNumber(&request, static_cast<uint32_t>(argv.size()));
        PutBlob(&request, folder);
        for (size_t i = 1; i < argv.size(); ++i)
            PutBlob(&request, argv[i]);
        std::string environment;
        // Each entry is followed by a NUL, so {"A=1","B=2"} becomes "A=1\0B=2\0".
        for (char** e = environ; *e; ++e) {
            environment += *e;
            environment += '\0';
        }
        PutBlob(&request, environment);
        PutBlob(&request, input);
        // Reply: a 4-byte status, a 4-byte output length, then that many output bytes. Standard
        // error is not returned, so result->err stays empty.
        char head[8];
        if (!WriteAll(request) || !ReadAll(head, sizeof head)) {
            // Any broken exchange retires the host for the rest of the process.
            Fail();
            return false;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(head);
        // Read as signed so a negative status passes through unchanged.
        const int32_t status = static_cast<int32_t>(LoadLe32(bytes));
        std::string out(LoadLe32(bytes + 4), '\0');
        if (!ReadAll(out.data(), out.size())) {
            Fail();
            return false;
        }
        result->exitCode = status;
        result->out = std::move(out);
        return true;
    }

private:
    static void PutNumber(std::string* out, uint32_t v)
    {
        uint8_t bytes[4];
        // Least significant byte first: 5 is stored as 05 00 00 00.
        StoreLe32(bytes, v);
        out->append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    static void PutBlob(std::string* out, const std::string& data)
    {
        // Length prefix first, so the string may contain NULs.
        PutNumber(out, static_cast<uint32_t>(data.size()));
        *out += data;
    }

    bool Start()
    {
        // Only standard input and output are piped; the host's standard error goes to the test's
        // log.
        const pid_t pid =
            SpawnPiped({PythonPath(), SourceDir() + "/tools/peer_host.py"}, &m_to, &m_from);
        if (pid < 0)
            return false;
        // A host that ends while a request is written must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        m_pid = pid;
        // Recorded so Run and the destructor can detect a forked copy of this process.
        m_owner = ::getpid();
        return true;
    }

    // The peers still run, each as a program of its own; the message says
    // why this test program has become slow.
    void Fail()
    {
        // Runs at most once per process: after it, m_failed blocks Start and m_pid stays -1.
        Stop();
        m_failed = true;
        std::fprintf(stderr, "test support: the peer host failed; peers now start one by one\n");
    }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::close(m_to);
        ::close(m_from);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
        m_pid = -1;
    }

    bool WriteAll(const std::string& data)
    {
        size_t done = 0;
        while (done < data.size()) {
            // Writes can be partial, so the loop resumes at `done`. With SIGPIPE ignored, a host
            // that has gone makes this fail with an error.
            const ssize_t n = ::write(m_to, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    bool ReadAll(char* data, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(m_from, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            // 0 means the host closed its output before the promised byte count, which is a
            // failure like any read error.
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    std::mutex m_mutex;
    pid_t m_pid = -1;
    pid_t m_owner = -1;
    int m_to = -1;
    int m_from = -1;
    bool m_failed = false;
};

} // namespace

CommandResult RunTool(const std::string& script, const std::vector<std::string>& args,
                      const std::string& input)
{
    // A function-local static, built on first use with thread-safe initialisation and destroyed at
    // exit, where its destructor stops the host.
    static PeerHost host;
    std::vector<std::string> argv{PythonPath(), SourceDir() + "/tools/" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    CommandResult result;
    if (host.Run(argv, input, &result))
        return result;
    // The fallback spawns a fresh interpreter; its standard error passes through.
    return RunCommand(argv, input);
}

ScopedCwd::ScopedCwd(const std::string& dir)
{
    char buf[4096];
    // If getcwd fails, m_old stays empty and the destructor does not move back.
    if (::getcwd(buf, sizeof buf))
        m_old = buf;
    // Throwing here skips the destructor, which is harmless because the working folder has not
    // changed.
    if (::chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot chdir to " + dir);
}

ScopedCwd::~ScopedCwd()
{
    // A failed return is ignored, because a destructor must not throw.
    if (!m_old.empty() && ::chdir(m_old.c_str()) != 0) {
    }
}

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    // m_had distinguishes TZ being unset from TZ being set to an empty string, so the destructor
    // can restore the exact earlier state.
    if (const char* old = std::getenv("TZ")) {
        m_old = old;
        m_had = true;
    }
    ::setenv("TZ", zone, 1);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_had)
        ::setenv("TZ", m_old.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

LoopbackPort::LoopbackPort(bool listening)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address has port 0, so bind lets the kernel pick a free port, and getsockname
    // reads back which one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Any failed step leaves m_port at 0. A socket that was created stays in m_fd and is closed by
    // the destructor.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        (listening && ::listen(m_fd, 4) != 0))
        return;
    m_port = ntohs(a.sin_port);
}

LoopbackPort::~LoopbackPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WaitFor(const std::function<bool()>& condition, int limitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        // One last check after the deadline counts a condition that became true during the final
        // sleep. A limit of 0 still checks at least twice.
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

namespace {

bool LocaleLoads(const std::string& name)
{
    // newlocale tests whether the locale loads without changing the process's current locale.
    locale_t loc = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return false;
    ::freelocale(loc);
    return true;
}

} // namespace

ScopedLocale::ScopedLocale(const std::string& name)
{
    // An installed locale needs nothing changed, so m_dir stays null and the destructor only
    // resets to "C".
    if (LocaleLoads(name)) {
        m_available = true;
        return;
    }
    // localedef needs the "language.charset" form: "de_DE.UTF-8" becomes -i de_DE -f UTF-8,
    // written to <tempdir>/de_DE.UTF-8. A name without a dot stays unavailable.
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return;
    m_dir = std::make_unique<TempDir>();
    const CommandResult made = RunCommand(
        {"/usr/bin/localedef", "-i", name.substr(0, dot), "-f", name.substr(dot + 1), *m_dir / name});
    if (made.exitCode != 0)
        return;
    if (const char* old = std::getenv("LOCPATH")) {
        m_oldPath = old;
        m_hadPath = true;
    }
    ::setenv("LOCPATH", m_dir->path().c_str(), 1);
    // Asked through setlocale: newlocale keeps a copy of LOCPATH it never
    // frees, which the leak checker of the sanitizer build reports.
    m_available = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    // The check above switched the process's locale; it goes back to "C" so the test itself
    // chooses when to use the locale.
    std::setlocale(LC_ALL, "C");
}

ScopedLocale::~ScopedLocale()
{
    std::setlocale(LC_ALL, "C");
    // A null m_dir means LOCPATH was never touched.
    if (m_dir == nullptr)
        return;
    if (m_hadPath)
        ::setenv("LOCPATH", m_oldPath.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
}

int64_t LocalStamp(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime decide from the zone whether daylight saving time applies. mktime also
    // normalises out-of-range fields, so month 13 becomes January of the next year. The result
    // depends on TZ, which ScopedTimeZone can fix for a test.
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

std::string ToHex(const void* data, size_t length)
{
    // Sized up front at two characters a byte, so the bytes 0x0A 0xFF become "0aff".
    std::string out(2 * length, '\0');
    WriteHexDigits(out.data(), data, length, kLowerHexDigits);
    return out;
}

std::string ToHex(const std::string& bytes) { return ToHex(bytes.data(), bytes.size()); }

std::string FromHex(const std::string& hex)
{
    std::string out;
    // Each pair is parsed by std::stoi in base 16, so "4a61" gives the bytes 0x4A and 0x61. With
    // odd length, "abc" yields only 0xAB.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each '\n' but keeps any '\r'. "a\n\nb" gives {"a", "", "b"}, and a final
    // newline adds no empty line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string RandomBytes(size_t n, uint32_t seed)
{
    // mt19937's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
    // platform. Only the low 8 bits of each 32-bit output are used.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

} // namespace zktest
