#pragma once
// Shared bits of the debugger tests: a running server on 127.0.0.1 with a
// free port, and the Python debugger client (tools/dbg_client.py) run as a
// subprocess with a time-out.
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "script/script_dbg.h"
#include "script/script_dbg_svr.h"
#include "tests/support/test_support.h"

namespace zkdbg_test {

constexpr const char* kUser = "dev";
constexpr const char* kPassword = "pw";

// A started server whose login is kUser / kPassword. Declare it before the
// environments that register with it: they must leave before it goes.
struct RunningServer {
    SScriptDbgPasswordChecker checker{kUser, kPassword};
    SScriptRemoteDbgSvr* server = new SScriptRemoteDbgSvr();
    bool started = false;
    uint16_t port = 0;
    RunningServer()
    {
        server->SetLoginChecker(&checker);
        started = server->Start("127.0.0.1", 0);
        port = server->GetListenPort();
    }
    ~RunningServer() { server->Release(); }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;
};

// Runs the client with the JSON steps and returns what it printed. The client
// limits its own run; the extra margin here only guards against a client
// that could not even start.
inline std::string RunClient(uint16_t port, const std::string& steps, int timeoutSeconds = 15)
{
    zktest::CommandResult r = zktest::RunTool(
        "dbg_client.py",
        {"--port", std::to_string(port), "--timeout", std::to_string(timeoutSeconds)}, steps);
    return r.out;
}

// The client on its own thread, for tests whose script thread must run
// Lua meanwhile.
class AsyncClient {
public:
    AsyncClient(uint16_t port, std::string steps, int timeoutSeconds = 15)
        : m_future(std::async(std::launch::async, [port, steps, timeoutSeconds] {
              return RunClient(port, steps, timeoutSeconds);
          }))
    {
    }
    bool Done() const
    {
        return m_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // The output; "(client still running)" when it did not end in time.
    std::string Output(int seconds = 25)
    {
        if (m_future.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready)
            return "(client still running)";
        return m_future.get();
    }

private:
    std::future<std::string> m_future;
};

using zktest::WaitFor;

} // namespace zkdbg_test
