#include "tests/support/test_support.h"

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/hex_text.h"

namespace zktest {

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
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::operator/(const std::string& rel) const { return m_path + "/" + rel; }

void WriteFile(const std::string& path, const std::string& data)
{
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        throw std::runtime_error("cannot write " + path);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool AgeFolder(const std::string& path)
{
    struct timespec times[2];
    if (::clock_gettime(CLOCK_REALTIME, &times[0]) != 0)
        return false;
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input)
{
    CommandResult result;
    if (argv.empty())
        return result;
    int inPipe[2], outPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        ::close(inPipe[0]);
        ::close(inPipe[1]);
        return result;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(inPipe[0], 0);
        ::dup2(outPipe[1], 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    if (pid < 0) {
        ::close(inPipe[1]);
        ::close(outPipe[0]);
        return result;
    }
    // Feed input and drain output together so neither side blocks on a full pipe.
    std::signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    bool inOpen = true;
    if (input.empty()) {
        ::close(inPipe[1]);
        inOpen = false;
    }
    char buf[65536];
    for (;;) {
        pollfd fds[2];
        int n = 0;
        fds[n++] = {outPipe[0], POLLIN, 0};
        if (inOpen)
            fds[n++] = {inPipe[1], POLLOUT, 0};
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (inOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = ::write(inPipe[1], input.data() + written, input.size() - written);
            if (w > 0)
                written += static_cast<size_t>(w);
            if (w < 0 || written == input.size()) {
                ::close(inPipe[1]);
                inOpen = false;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t r = ::read(outPipe[0], buf, sizeof buf);
            if (r > 0)
                result.out.append(buf, static_cast<size_t>(r));
            else if (r == 0 || errno != EINTR)
                break;
        }
    }
    if (inOpen)
        ::close(inPipe[1]);
    ::close(outPipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string SourceDir() { return ZK_SOURCE_DIR; }
std::string PythonPath() { return ZK_PYTHON; }

CommandResult RunTool(const std::string& script, const std::vector<std::string>& args,
                      const std::string& input)
{
    std::vector<std::string> argv{PythonPath(), SourceDir() + "/tools/" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, input);
}

ScopedCwd::ScopedCwd(const std::string& dir)
{
    char buf[4096];
    if (::getcwd(buf, sizeof buf))
        m_old = buf;
    if (::chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot chdir to " + dir);
}

ScopedCwd::~ScopedCwd()
{
    if (!m_old.empty() && ::chdir(m_old.c_str()) != 0) {
    }
}

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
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

bool WaitFor(const std::function<bool()>& condition, int limitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

namespace {

bool LocaleLoads(const std::string& name)
{
    locale_t loc = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return false;
    ::freelocale(loc);
    return true;
}

} // namespace

ScopedLocale::ScopedLocale(const std::string& name)
{
    if (LocaleLoads(name)) {
        m_available = true;
        return;
    }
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
    std::setlocale(LC_ALL, "C");
}

ScopedLocale::~ScopedLocale()
{
    std::setlocale(LC_ALL, "C");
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
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

std::string ToHex(const void* data, size_t length)
{
    std::string out(2 * length, '\0');
    WriteHexDigits(out.data(), data, length, kLowerHexDigits);
    return out;
}

std::string ToHex(const std::string& bytes) { return ToHex(bytes.data(), bytes.size()); }

std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

} // namespace zktest
