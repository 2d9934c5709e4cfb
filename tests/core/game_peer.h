#pragma once
// tools/game_server.py run from a test: a scripted game server on 127.0.0.1
// with a record of everything it saw (see the script's description in the
// tool). Header-only so that every test program of the core can use it.
//
//     GamePeer server(R"({"steps": [{"expect": {"request": "ReqX"}}]})");
//     ASSERT_TRUE(server.ok()) << server.error();
//     ... connect to 127.0.0.1:server.port() ...
//     EXPECT_TRUE(server.WaitRecord("c0 step 0 ok"));
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/servers.h"
#include "tests/support/test_support.h"

namespace zktest {

// Polls `done` every millisecond until it answers true or `ms` pass.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The lines of a text, without their line ends; a last line without one is
// left out (it may still be written).
inline std::vector<std::string> CompleteLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

class GamePeer {
public:
    explicit GamePeer(const std::string& scriptJson)
    {
        WriteFile(m_dir / "script.json", scriptJson);
        WriteFile(m_dir / "record.txt", "");
        m_ok = m_process.Start({PythonPath(), SourceDir() + "/tools/game_server.py", "--script",
                                m_dir / "script.json", "--record", m_dir / "record.txt"},
                               true, &m_error);
    }

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    int port() const { return m_process.Port(); }

    std::string Record() const { return ReadFile(m_dir / "record.txt"); }

    std::vector<std::string> RecordLines() const { return CompleteLines(Record()); }

    // Waits until a line of the record contains `text`.
    bool WaitRecord(const std::string& text, int ms = 5000) const
    {
        return WaitUntil([&] { return Record().find(text) != std::string::npos; }, ms);
    }

    // The descriptions of the frames received so far ("request Name u3", ...).
    std::vector<std::string> Received() const
    {
        std::vector<std::string> out;
        for (const std::string& line : RecordLines()) {
            size_t bar = line.find(" | ");
            if (line.find(" recv ") != std::string::npos && bar != std::string::npos)
                out.push_back(line.substr(bar + 3));
        }
        return out;
    }

    // The hex bodies of the frames received so far.
    std::vector<std::string> ReceivedHex() const
    {
        std::vector<std::string> out;
        for (const std::string& line : RecordLines()) {
            size_t at = line.find(" recv ");
            size_t bar = line.find(" | ");
            if (at != std::string::npos && bar != std::string::npos)
                out.push_back(line.substr(at + 6, bar - at - 6));
        }
        return out;
    }

private:
    TempDir m_dir;
    ServerProcess m_process;
    bool m_ok = false;
    std::string m_error;
};

} // namespace zktest
