#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/test_support.h"

// Local servers for tests of HTTP and FTP transfers. Each object starts its
// server on 127.0.0.1 (never another address) on a free port, with all of its
// files (configuration, logs, served folder) in a private TempDir, and stops
// it (SIGTERM, SIGKILL after 5 s, then waitpid) when it goes away. A server
// that could not start reports ok() == false and error() says why:
//
//     zktest::NginxServer web;
//     ASSERT_TRUE(web.ok()) << web.error();
//     zktest::WriteFile(web.root() + "/a.bin", "data");
//     ... fetch web.Url("/a.bin") ...
//
// The objects are neither copied nor moved; make one per test.
namespace zktest {

// One child process (internal building block of the servers below).
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts argv (no shell). When `readPort` is set the program must print
    // the port it listens on as the first line of its standard output; that
    // port is stored. Otherwise standard output goes to /dev/null.
    bool Start(const std::vector<std::string>& argv, bool readPort, std::string* error);
    // Waits until 127.0.0.1:port accepts a connection (or the child ends).
    bool WaitAccepting(int port, std::string* error);
    void Stop();
    bool Running() const { return m_pid > 0; }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// nginx (Debian's nginx-light) serving the files under root() over HTTP/1.1,
// with byte ranges. Runs in the foreground as one process, so it works the
// same as root and as a normal user.
class NginxServer {
public:
    struct Options {
        bool allowPut = false;       // PUT stores the body under root() (201/204)
        std::string serverConfig;    // extra directives inside the server block
    };
    NginxServer() : NginxServer(Options{}) {}
    explicit NginxServer(const Options& options);

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    int port() const { return m_process.Port(); }
    const std::string& root() const { return m_root; }   // empty at start
    // "http://127.0.0.1:<port>" + path (path starts with "/").
    std::string Url(const std::string& path) const;
    std::string ErrorLog() const;                        // nginx's error log so far

private:
    TempDir m_dir;
    std::string m_root;
    ServerProcess m_process;
    bool m_ok = false;
    std::string m_error;
};

// tools/http_fault_server.py: a small HTTP/1.1 server that misbehaves on
// purpose (the modes are described in the script). GET serves root();
// every PUT is recorded and can be read back with Puts().
class FaultHttpServer {
public:
    enum class Mode {
        Normal,        // GET with ranges (206), PUT answered 201
        Range200,      // GET ignores Range: 200 with the whole file
        ShortBody,     // GET announces the full length, sends half, closes
        WrongLength,   // GET announces half the length, sends everything, closes
        Drop,          // every request: connection closed without an answer
        Put500,        // PUT: body read and recorded, answered 500
    };
    explicit FaultHttpServer(Mode mode = Mode::Normal);

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    int port() const { return m_process.Port(); }
    const std::string& root() const { return m_root; }
    std::string Url(const std::string& path) const;   // as NginxServer::Url

    struct Put {
        std::string path;      // request target as sent
        std::string headers;   // "Name: value" lines
        std::string body;      // the body as received (chunked bodies decoded)
    };
    // The PUT requests received so far, in the order they arrived.
    std::vector<Put> Puts() const;

private:
    TempDir m_dir;
    std::string m_root;
    std::string m_record;
    ServerProcess m_process;
    bool m_ok = false;
    std::string m_error;
};

// tools/ftp_server.py (pyftpdlib) with one user whose home is root().
// Passive mode only; the user may list, read, store and make folders but not
// delete or rename.
class FtpServer {
public:
    explicit FtpServer(const std::string& user = "tester", const std::string& password = "s3cret");

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    int port() const { return m_process.Port(); }
    const std::string& root() const { return m_root; }
    const std::string& user() const { return m_user; }
    const std::string& password() const { return m_password; }
    // "ftp://<user>:<password>@127.0.0.1:<port>" + path (the usual URL form).
    std::string Url(const std::string& path) const;

private:
    TempDir m_dir;
    std::string m_root;
    std::string m_user;
    std::string m_password;
    ServerProcess m_process;
    bool m_ok = false;
    std::string m_error;
};

} // namespace zktest
