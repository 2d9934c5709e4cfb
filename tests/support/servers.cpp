/*
 * Runs local test servers as child processes and waits until they can be used. ServerProcess forks
 * and execs a program without a shell, optionally reads the port the child prints as its first
 * stdout line, then repeatedly tries to connect until the loopback port accepts, and stops the
 * child with SIGTERM followed by SIGKILL. NginxServer picks a port in advance, writes its
 * configuration into the temp directory and retries up to five times when that port turns out to
 * be taken. FaultHttpServer and FtpServer start Python scripts on port 0 and use the port they
 * report, and Puts reads back the files the fault server writes for each PUT.
 */
#include "tests/support/servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace zktest {

namespace {

using Clock = std::chrono::steady_clock;
// Used separately for reading the port line and for waiting on connections, so one start can take
// up to twice this long.
constexpr auto kStartTimeout = std::chrono::seconds(15);

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A port that was free a moment ago (for servers that cannot bind port 0
// and report it). The caller retries when another process takes it first.
int PickFreePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // Binding port 0 lets the kernel choose a free port, which getsockname reads back; the socket
    // is then closed, so the port is free again but another process may take it before the server
    // binds it.
    sockaddr_in a = Loopback(0);
    int port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool Accepts(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a = Loopback(port);
    // A single connection attempt; a refused connection returns false and the caller tries again
    // later.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

} // namespace

bool ServerProcess::Start(const std::vector<std::string>& argv, bool readPort, std::string* error)
{
    // Any earlier child of this object is stopped first, so calling Start again never leaves two
    // children running.
    Stop();
    // Both pipe ends are close-on-exec; dup2 in the child gives the write end a new descriptor 1
    // without that flag, so only stdout reaches the server program.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        *error = ErrnoText("pipe");
        return false;
    }
    // The pointers refer into the caller's argv strings, which stay alive until execv in the
    // child.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // If /dev/null cannot be opened, the child keeps its own descriptors 0 and 1 in place of it.
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // The parent's pid is taken before fork so the child can tell whether its parent already died.
    const pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid == 0) {
        // The server must not outlive a test program that dies.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended between fork and prctl, the death signal would never be sent, so the
        // child exits instead of running unwatched.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(devNull >= 0 ? devNull : 0, 0);
        ::dup2(readPort ? out[1] : (devNull >= 0 ? devNull : 1), 1);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (devNull >= 0)
        ::close(devNull);
    // The write end was closed in the parent above, so a child that exits without printing makes
    // read return 0 at once rather than waiting out the timeout.
    if (pid < 0) {
        ::close(out[0]);
        *error = ErrnoText("fork");
        return false;
    }
    m_pid = pid;
    // The port stays 0 unless it is read from the child below or set by WaitAccepting.
    m_port = 0;
    if (!readPort) {
        ::close(out[0]);
        return true;
    }

    std::string line;
    const auto deadline = Clock::now() + kStartTimeout;
    // Reads until a newline arrives; each poll waits only for the time left, and interrupted poll
    // or read calls are simply retried.
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{out[0], POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        char buf[64];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        line.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    size_t end = line.find('\n');
    // Only the text before the first newline counts: "8123\n" gives 8123, while "oops\n" or output
    // with no newline gives 0 and the start fails.
    int port = end == std::string::npos ? 0 : std::atoi(line.substr(0, end).c_str());
    if (port <= 0 || port > 65535) {
        *error = argv[0] + " did not report its port (got \"" + line + "\")";
        // A child that did not report a usable port is killed, so no stray server is left behind.
        Stop();
        return false;
    }
    m_port = port;
    return true;
}

bool ServerProcess::WaitAccepting(int port, std::string* error)
{
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        int status = 0;
        // waitpid with WNOHANG returns the pid once the child has exited and reaps it; m_pid is
        // cleared so that Stop never signals a pid that was already reaped.
        if (m_pid <= 0 || ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            *error = "the server ended before it accepted connections";
            return false;
        }
        if (Accepts(port)) {
            m_port = port;
            return true;
        }
        // With a 20 ms pause, the 15 s limit allows roughly 750 connection attempts.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *error = "the server did not accept connections in time";
    // A child that is still running but never accepted connections is stopped here.
    Stop();
    return false;
}

void ServerProcess::Stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        // A waitpid error other than EINTR means there is no such child left to wait for, so the
        // loop stops.
        if (r == m_pid || (r < 0 && errno != EINTR))
            break;
        if (Clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            // After SIGKILL the wait blocks until the child is reaped, retrying when a signal
            // interrupts it.
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
}

// ---------------------------------------------------------------------------

NginxServer::NginxServer(const Options& options) : m_root(m_dir / "root")
{
    // The served folder must exist before nginx starts, since the configuration names it as root.
    std::filesystem::create_directories(m_root);
    const std::string dir = m_dir.path();
    // Each attempt uses a freshly picked port; an nginx that fails to bind exits, WaitAccepting
    // reports that, and the loop tries again, keeping only the last attempt's error.
    for (int attempt = 0; attempt < 5 && !m_ok; ++attempt) {
        int port = PickFreePort();
        if (port == 0) {
            m_error = "no free port";
            return;
        }
        // Every path the configuration sets (pid, error log, temp folders, root) lies inside the
        // private directory.
        std::string conf =
            "master_process off;\n"       // one process: no user switch when run as root
            "worker_processes 1;\n"
            "pid " + dir + "/nginx.pid;\n"
            "error_log " + dir + "/error.log warn;\n"
            "events { worker_connections 64; }\n"
            "http {\n"
            "  access_log off;\n"
            "  default_type application/octet-stream;\n"
            "  client_body_temp_path " + dir + "/body;\n"
            "  proxy_temp_path " + dir + "/proxy;\n"
            "  fastcgi_temp_path " + dir + "/fastcgi;\n"
            "  uwsgi_temp_path " + dir + "/uwsgi;\n"
            "  scgi_temp_path " + dir + "/scgi;\n"
            "  server {\n"
            "    listen 127.0.0.1:" + std::to_string(port) + ";\n"
            "    server_name localhost;\n"
            "    root " + m_root + ";\n"
            "    client_max_body_size 0;\n"
            "    location / {\n" +
            (options.allowPut ? "      dav_methods PUT;\n      create_full_put_path on;\n" : "") +
            "    }\n" +
            options.serverConfig + "\n"
            "  }\n"
            "}\n";
        WriteFile(dir + "/nginx.conf", conf);
        std::vector<std::string> argv{"/usr/sbin/nginx",  "-p", dir + "/",
                                      "-c",               dir + "/nginx.conf",
                                      "-e",               dir + "/error.log",
                                      "-g",               "daemon off;"};
        // A failure to create the pipe or to fork ends the attempts at once; a failure to exec
        // only shows up later as a child that ended in WaitAccepting.
        if (!m_process.Start(argv, false, &m_error))
            return;
        m_ok = m_process.WaitAccepting(port, &m_error);
    }
    // nginx's own error log is appended so that a failed start explains itself.
    if (!m_ok)
        m_error += "\n" + ErrorLog();
}

std::string NginxServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

std::string NginxServer::ErrorLog() const { return ReadFile(m_dir / "error.log"); }

// ---------------------------------------------------------------------------

namespace {

const char* ModeName(FaultHttpServer::Mode mode)
{
    switch (mode) {
    case FaultHttpServer::Mode::Normal: return "normal";
    case FaultHttpServer::Mode::Range200: return "range200";
    case FaultHttpServer::Mode::ShortBody: return "short";
    case FaultHttpServer::Mode::WrongLength: return "wronglength";
    case FaultHttpServer::Mode::Drop: return "drop";
    case FaultHttpServer::Mode::Put500: return "put500";
    }
    // Reached only for a value outside the listed enumerators.
    return "normal";
}

} // namespace

FaultHttpServer::FaultHttpServer(Mode mode) : m_root(m_dir / "root"), m_record(m_dir / "record")
{
    std::filesystem::create_directories(m_root);
    std::filesystem::create_directories(m_record);
    // With --port 0 the script binds any free port and prints it, so Start reads the port back
    // (readPort is true).
    std::vector<std::string> argv{PythonPath(), SourceDir() + "/tools/http_fault_server.py",
                                  "--port", "0", "--mode", ModeName(mode),
                                  "--root", m_root, "--record", m_record};
    // WaitAccepting runs only after Start succeeds, because it needs the port Start just read.
    m_ok = m_process.Start(argv, true, &m_error) && m_process.WaitAccepting(m_process.Port(), &m_error);
}

std::string FaultHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

std::vector<FaultHttpServer::Put> FaultHttpServer::Puts() const
{
    // The server writes put-<n>.meta and then put-<n>.body, each renamed into
    // place whole, so a record is complete once its body exists.
    std::vector<Put> puts;
    // Records are numbered from 1 and the scan stops at the first missing body, so a gap in the
    // numbers ends the list.
    for (int n = 1;; ++n) {
        std::string base = m_record + "/put-" + std::to_string(n);
        if (!std::filesystem::exists(base + ".body"))
            break;
        Put put;
        std::string meta = ReadFile(base + ".meta");
        size_t eol = meta.find('\n');
        std::string first = meta.substr(0, eol);
        size_t space = first.find(' ');
        // The path is everything after the first space of the first meta line, e.g. "PUT /a.bin"
        // gives "/a.bin"; a first line with no space is taken whole, and the remaining lines
        // become the headers.
        put.path = space == std::string::npos ? first : first.substr(space + 1);
        put.headers = eol == std::string::npos ? std::string() : meta.substr(eol + 1);
        put.body = ReadFile(base + ".body");
        puts.push_back(std::move(put));
    }
    return puts;
}

// ---------------------------------------------------------------------------

FtpServer::FtpServer(const std::string& user, const std::string& password)
    : m_root(m_dir / "root"), m_user(user), m_password(password)
{
    std::filesystem::create_directories(m_root);
    std::vector<std::string> argv{PythonPath(), SourceDir() + "/tools/ftp_server.py",
                                  "--port", "0", "--user", m_user, "--password", m_password,
                                  "--root", m_root};
    m_ok = m_process.Start(argv, true, &m_error) && m_process.WaitAccepting(m_process.Port(), &m_error);
}

std::string FtpServer::Url(const std::string& path) const
{
    // The user and password are inserted exactly as given, without escaping.
    return "ftp://" + m_user + ":" + m_password + "@127.0.0.1:" + std::to_string(port()) + path;
}

} // namespace zktest
