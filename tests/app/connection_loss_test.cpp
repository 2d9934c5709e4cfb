// What the game log tells the user when the server's connection ends without
// the player asking: the wired client (the real network client, login module
// and core) against the scripted game server on 127.0.0.1, which closes
// during the login, sends what cannot be read, or is killed in the game.
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "login/login_mgr.h"
#include "sys/clock.h"
#include "tests/app/game_log_file.h"
#include "tests/app/wired_client.h"
#include "tests/core/game_peer.h"

namespace {

using zktest::GamePeer;

// The scripts count the disconnects they hear, and have the head display
// the client shows and hides as the connection ends (script errors go to the
// game log too, where they would stand after the line under test).
constexpr const char* kCountDisconnects = R"(
disconnects = 0
OnCoreEvent = { Disconnect = function(code) disconnects = disconnects + 1 end }
HeadInfo = { SetSceneObjsVisible = function(visible) end }
)";

constexpr const char* kLost = "Connection to ";
constexpr const char* kNoConnection = "Login: no connection to ";

class ConnectionLoss : public zktest::WiredClient {
protected:
    void SetUp() override
    {
        PrepareGameFolder();
        gameLog = std::make_unique<zktest::GameLogFile>();
        StartClient((std::string(zktest::kKeepFirstRole) + kCountDisconnects).c_str());
    }
    void TearDown() override
    {
        zktest::WiredClient::TearDown();
        gameLog.reset();
        plat::ClearTestClock();
    }

    // The login as the login screen starts it.
    bool StartLogin(int port)
    {
        return Eval("LoginMgr:StartLogin('127.0.0.1', " + std::to_string(port) + ", 'tester', 'pw')") == "nil";
    }
    static std::string Where(int port) { return "\"127.0.0.1\":" + std::to_string(port); }
    // A server that goes away may close or reset the connection, depending
    // on what of ours it had not read yet.
    static bool IsGoneReason(const std::string& reason)
    {
        return reason == "the server closed the connection" || reason == SErrnoText(ECONNRESET);
    }

    std::unique_ptr<zktest::GameLogFile> gameLog;
};

// The server takes the login request and closes: the line after "waiting
// for the server's answer" says the connection was lost and why, and the
// login is back at the start.
TEST_F(ConnectionLoss, AServerThatClosesDuringTheLoginIsTheLastLine)
{
    GamePeer server(R"({"timeout": 10, "steps": [{"expect": {"login": true}}, {"close": true}]})");
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(StartLogin(server.port()));
    ASSERT_TRUE(TickUntil([&] { return !gameLog->Starting(kLost).empty() && LoginState() == 0; }))
        << server.Record();
    const std::string lost = std::string(kLost) + Where(server.port()) + " lost: ";
    const std::vector<std::string> lines = gameLog->Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ("Login: connected to " + Where(server.port()) +
                  " and sent the login request; waiting for the server's answer",
              lines[lines.size() - 2]);
    EXPECT_EQ(0u, lines.back().rfind(lost, 0)) << lines.back();
    EXPECT_TRUE(IsGoneReason(lines.back().substr(lost.size()))) << lines.back();
    EXPECT_EQ(1u, gameLog->Starting(kLost).size());
    EXPECT_EQ("1", Eval("return disconnects"));
}

// A server that answers the login with what the client cannot read: a
// length word no frame can have, or a message of the wrong length for its
// id. Each ends the connection with one line that says which.
TEST_F(ConnectionLoss, AnUnreadableFrameIsLoggedWithWhatWasWrong)
{
    const struct {
        const char* send;
        const char* reason;
    } cases[] = {
        {R"({"raw": "ffffffff0d"})",
         "the server sent a frame length of 4294967295 bytes, more than the largest message of 8192 bytes"},
        {R"({"body": "0400"})",
         "the server sent a message that cannot be read (message 4 of 2 bytes: not the fixed length of its id)"},
    };
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.send);
        GamePeer server(std::string(R"({"timeout": 10, "steps": [{"expect": {"login": true}}, {"send": [)") +
                        c.send + R"(]}, {"wait_close": true}]})");
        ASSERT_TRUE(server.ok()) << server.error();
        ASSERT_TRUE(StartLogin(server.port()));
        ASSERT_TRUE(TickUntil([&] { return gameLog->Starting(kLost).size() > seen && LoginState() == 0; }))
            << server.Record();
        ++seen;
        EXPECT_EQ(std::string(kLost) + Where(server.port()) + " lost: " + c.reason, gameLog->Last());
        EXPECT_EQ(seen, gameLog->Starting(kLost).size()) << "said once";
        EXPECT_TRUE(server.WaitRecord("c0 peer-closed")) << server.Record();
    }
}

// The server is killed while the avatar is in the game: the loss is one
// line, the scripts hear the disconnect, and the automatic login that
// follows logs its failed connects as the first login does: the first, then
// every tenth.
TEST_F(ConnectionLoss, AServerKilledInTheGameIsLoggedAndTheLoginAgainSaysWhyItFails)
{
    auto server = std::make_unique<GamePeer>(zktest::EnterWithAvatarScenario(R"({"wait_close": true})"));
    ASSERT_TRUE(server->ok()) << server->error();
    const int port = server->port();
    ASSERT_TRUE(EnterWithAvatar(port)) << server->Record();
    EXPECT_TRUE(gameLog->Starting(kLost).empty());

    server.reset();   // SIGTERM: the server process ends
    ASSERT_TRUE(TickUntil([&] { return !gameLog->Starting(kLost).empty(); }));
    const std::string lost = std::string(kLost) + Where(port) + " lost: ";
    const std::string line = gameLog->Starting(kLost)[0];
    EXPECT_EQ(0u, line.rfind(lost, 0)) << line;
    EXPECT_TRUE(IsGoneReason(line.substr(lost.size()))) << line;
    EXPECT_EQ("1", Eval("return disconnects"));

    // The login again, with the stored account: nothing listens any more.
    ASSERT_TRUE(TickUntil([&] { return !gameLog->Starting(kNoConnection).empty(); }));
    EXPECT_EQ(1, LoginState());
    // The tries from here on are driven by the clock, a second a pass.
    plat::SetTestClock(plat::TickCount(), plat::UnixTime());
    ASSERT_TRUE(TickUntil(
        [&] {
            plat::AdvanceTestClock(SClientLoginMgr::kConnectIntervalMs + 1);
            return gameLog->Starting(kNoConnection).size() >= 2;
        },
        30000));
    const std::string failed = std::string(kNoConnection) + Where(port) +
                               ": connection refused (nothing listens at that port); try ";
    EXPECT_EQ(gameLog->Starting(kNoConnection), (std::vector<std::string>{
                                                    failed + "1, trying again every second",
                                                    failed + "11, trying again every second",
                                                }));
    EXPECT_EQ(1u, gameLog->Starting(kLost).size()) << "the loss is said once";
    EXPECT_EQ(1, LoginState());
}

} // namespace
